#pragma once
// TIntoArchiveForm "EXCEL资料导入管理窗口": the intake manager over the staging store. On its left
// the category tree, on its right the staged records of the selected category and its
// sub-categories that match the current find condition, in the chosen sort order; above the
// list the condition line, below it the note that verified records move to the archive. The
// tool bar imports a workbook, edits, deletes, finds, moves through the rows, runs the batch
// command (verify all, delete all), verifies the current record, prints, moves a record to
// another category and closes.
//
// A child window of the main window, registered as "IntoArchiveForm" (RegisterIntakeWindows);
// the open one is IntakeWindow, through which the staging record dialog verifies.

#include "archive/CategoryListFormUnit.h"
#include "intake/IntakeFieldsUnit.h"

#include <QPointer>
#include <memory>

class TStagedVerifier;

// What a verification works on: the staged record is the current row of Staged.
struct TVerifyBindings {
    TZQQuery *Staged = nullptr;
    QString TypeId;                 // sets the numbering scope of the duplicate checks
    TZQQuery *Target = nullptr;     // the archive query that matches no row
    TCheckDataArray Rules;          // shared with the target
    TZQThread *Progress = nullptr;
};

class TIntoArchiveForm : public TCategoryListForm {
    Q_OBJECT
public:
    explicit TIntoArchiveForm(QWidget *owner = nullptr);
    ~TIntoArchiveForm() override;

    // ---- components (besides the base's; button_close moves)
    TZQQuery *QyInto;               // verified records are appended here
    TZQQuery *QyPicture, *QyFile;   // their pictures and documents
    TZQNDBGrid *DBGridShow;         // in front while the list is opened again
    ui::Label *Label1;

    // ---- the window's state
    TIntakeCaptions Captions;
    // The folder the files named by staged records are taken from (asked when a verification
    // starts; the folder of the last imported workbook at first).
    QString BaseFolder;

    QString ListCondition() const;
    QString ListStatement() const;

    // ---- creation, showing, closing
    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;

    // ---- the list
    void OpenStagingQuery();
    void FirstFind();
    void ZQTreeViewExpanding(QObject *sender, QTreeWidgetItem *node, bool &allow) override;
    void button_printClick(QObject *sender) override;
    void DSStateChange(QObject *sender) override;
    void Panel3Resize() override;

    // ---- the configuration
    void SeedDefaultFields();
    void ApplyFieldOrder();
    void ReloadFieldArrays();
    void BuildCheckArray();

    // ---- record commands
    void button_addClick(QObject *sender) override;
    void button_editClick(QObject *sender) override;
    // A row verified or deleted on another desktop meanwhile is not there to delete: the user is
    // told and the list read again.
    void button_deleteClick(QObject *sender) override;
    void DBGrid1DblClick(QObject *sender) override;
    void button_closeClick(QObject *sender) override;   // "移动"
    void Button_MoveClick(QObject *sender) override;    // "关闭F12"

    // ---- verification
    void button_checkClick(QObject *sender) override;
    void Button_OtherClick(QObject *sender) override;
    // Verifies the current row of the bindings' staged dataset into the archive with its
    // pictures and documents; true when the record was verified (its staged row deleted).
    // The files are taken from inside BaseFolder (askFolder: ask for it first when the record
    // names files).
    bool VerifyStagedRecord(const TVerifyBindings &bindings, bool askFolder = true);
    // Asks for the folder the staged records' files are taken from; false when cancelled.
    bool ChooseBaseFolder();
    void BatchVerify();
    void BatchDelete();
    TStagedVerifier &Verifier();

protected:
    void openCategoryList() override;

private:
    void buildComponents();
    TSelectArchivesTypeForm *typeChooser();
    void openRecordDialog(bool startInEdit);
    bool treeIsEmpty() const;
    void reopenList();
    std::unique_ptr<TStagedVerifier> m_verifier;
};

// The open intake manager, or none.
extern QPointer<TIntoArchiveForm> IntakeWindow;
