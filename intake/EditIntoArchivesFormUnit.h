#pragma once
// TEditIntoArchivesForm "临时档案资料录入编辑窗口": the modal dialog in which one staged record is
// viewed, edited, added, deleted or verified into the archive. It works on the intake manager's
// list query (EditDataSet), so moving through records here moves the manager's list; its
// editors are laid out by the configurable field panel, with the two path rows below the note
// row when files are imported. Verification goes through the open manager (IntakeWindow).
//
// The manager creates it, sets the fields below (and EditDataSet, Rights, FileServerClient of
// the base), shows it modally and frees it. The numbering scopes it writes into the shared rule
// arrays stay after it closes; the focus target it gives the first rule does not.

#include "archive/RecordDialogUnit.h"

#include <QPointer>

class TSelectArchivesTypeForm;
class TZQDBComboEdit;
class TZQThread;
namespace ui { class Label; }

class TEditIntoArchivesForm : public TArchiveRecordDialog {
    Q_OBJECT
public:
    explicit TEditIntoArchivesForm(QWidget *owner = nullptr);

    ui::Button *Button_Type;                  // "档案类别选择"
    ui::Label *Label30, *Label31;             // "文件路径", "图片路径"
    TZQDBComboEdit *ZQDBComboEdit_Picture;    // ARCHIVE_FILE_DIR (the "文件路径" row)
    TZQDBComboEdit *ZQDBComboEdit_File;       // ARCHIVE_PICTURE_DIR (the "图片路径" row)

    TSelectArchivesTypeForm *TypeChooser = nullptr;   // the manager's, never freed here
    TInsertDataArray InsertRules;                     // shared with the manager's queries
    QPointer<TZQQuery> IntoQuery;                     // the archive query verification appends to
    QString TypeId;
    QString TypeName;
    TZQThread *ProgressThread = nullptr;
    // The manager's captions of the number and the name (the required-value messages).
    QString ArchiveIdCaption = QStringLiteral("档案编号");
    QString ArchiveNameCaption = QStringLiteral("档案名称");

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void Button_addClick(QObject *sender) override;
    void button_editClick(QObject *sender) override;
    void button_saveClick(QObject *sender) override;
    void button_OkClick(QObject *sender) override;
    void button1_firstClick(QObject *sender) override;
    void button1_priorClick(QObject *sender) override;
    void button1_nextClick(QObject *sender) override;
    void button1_lastClick(QObject *sender) override;
    void Button_TypeClick(QObject *sender);
    void DSStateChange(QObject *sender);
    void ZQDBComboEdit_PictureButtonClick(QObject *sender);
    void ZQDBComboEdit_FileButtonClick(QObject *sender);

    // Places the path rows under the note row, wherever the compaction moved it.
    void PlacePathRows();
    // Writes the numbering scope of the category into the number's rule and counter (and, with
    // warnings, into the ask-only rules); false after "错误的档案类别" when mode 2 has no category.
    bool ApplyNumberingScope(const QString &typeId, bool warnings);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void showTypePath(const QString &typeId);
    void showRowTypePath(bool orTypeId);
    void chooseFolder(TZQDBComboEdit *editor);
};
