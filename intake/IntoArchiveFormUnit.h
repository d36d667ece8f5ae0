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

#include "archive/ArchiveFieldsUnit.h"
#include "frame/ZQDFormUnit.h"
#include "intake/IntakeFieldsUnit.h"

#include <QPointer>
#include <QVariantMap>
#include <memory>

class QTreeWidgetItem;
class TFindFormDialog;
class TSelectArchivesTypeForm;
class TStagedVerifier;
class TZQ3DLabel;
class TZQNDBGrid;
class TZQThread;
class TZQTreeView;
namespace db { class Query; class UpdateSql; }

// What a verification works on: the staged record is the current row of Staged.
struct TVerifyBindings {
    TZQQuery *Staged = nullptr;
    QString TypeId;                 // sets the numbering scope of the duplicate checks
    TZQQuery *Target = nullptr;     // the archive query that matches no row
    TCheckDataArray Rules;          // shared with the target
    TZQThread *Progress = nullptr;
};

class TIntoArchiveForm : public TZQDForm {
    Q_OBJECT
public:
    explicit TIntoArchiveForm(QWidget *owner = nullptr);
    ~TIntoArchiveForm() override;

    // ---- components (besides the base's tool bar, Query, UpdateSQL1 and DS)
    ui::ToolButton *Button_Move;    // "关闭F12" (button_close moves)
    db::Query *QyArchiveType;
    TZQQuery *QyFieldName;
    db::UpdateSql *UPFieldName;
    TZQQuery *QyInto;               // verified records are appended here
    TZQQuery *QyPicture, *QyFile;   // their pictures and documents
    ui::Panel *PanelTree;
    TZQTreeView *ZQTreeView;
    ui::Panel *PanelList;
    ui::Panel *Panel4;
    TZQ3DLabel *ZQ3DLabel1;
    TZQNDBGrid *DBGridShow;         // in front while the list is opened again
    TZQNDBGrid *DBGrid1;
    ui::Panel *Panel3;
    ui::Label *Label1;
    TFindFormDialog *FindFormDialog;
    TZQThread *ZQThread;

    // ---- the window's state
    bool AutoNumbered = false;
    bool TreeLoading = true;
    QString TypeId;
    QString TypeName;
    QTreeWidgetItem *SelectedNode = nullptr;
    QString OpenedTypeId;
    QString TypeCondition;          // with its values bound (TypeParams)
    QVariantMap TypeParams;
    QString FindWhere;
    QString FindCaption;
    QString SortOrder;
    bool QueryCurrent = false;
    TSelectArchivesTypeForm *TypeChooser = nullptr;
    TArchiveFieldArrays Fields;
    TIntakeCaptions Captions;
    // The folder the files named by staged records are taken from (asked when a verification
    // starts; the folder of the last imported workbook at first).
    QString BaseFolder;

    QString ListCondition() const;
    QString ListStatement() const;

    // ---- creation, showing, closing
    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void FormDestroy(QObject *sender) override;
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift) override;

    // ---- the list
    void OpenStagingQuery();
    void FirstFind();
    void ZQTreeViewExpanding(QObject *sender, QTreeWidgetItem *node, bool &allow);
    void ZQTreeViewChange(QObject *sender, QTreeWidgetItem *node);
    void button_findClick(QObject *sender);
    void FindFormDialogPopupWindow(QString &value, QString &id, QString &fieldName);
    void button_printClick(QObject *sender);
    void DSStateChange(QObject *sender);
    void Panel3Resize();

    // ---- the configuration
    void SeedDefaultFields();
    void ApplyFieldOrder();
    void ReloadFieldArrays();
    void BuildCheckArray();

    // ---- record commands
    void button_addClick(QObject *sender) override;
    void button_editClick(QObject *sender) override;
    void DBGrid1DblClick(QObject *sender);
    void button_closeClick(QObject *sender) override;   // "移动"
    void Button_MoveClick(QObject *sender);             // "关闭F12"

    // ---- verification
    void button_checkClick(QObject *sender) override;
    void Button_OtherClick(QObject *sender);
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
    void resizeEvent(QResizeEvent *e) override;

private:
    void buildComponents();
    void showConditionLine();
    TSelectArchivesTypeForm *typeChooser();
    void openRecordDialog(bool startInEdit);
    bool treeIsEmpty() const;
    void reopenList();
    std::unique_ptr<TStagedVerifier> m_verifier;
};

// The open intake manager, or none.
extern QPointer<TIntoArchiveForm> IntakeWindow;
