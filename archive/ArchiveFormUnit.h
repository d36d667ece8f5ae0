#pragma once
// TArchiveForm "档案资料录入编辑窗口": the archive management window. On its left the archive-type
// tree, on its right the list of the archive records of the selected type and its sub-types that
// the user's region rights let him see and that match the current find condition, in the chosen
// sort order. Above the list the condition line; below it the buttons of the current record's
// detail records, documents, pictures and lend records. The tool bar adds, edits, deletes,
// runs the batch command (review, move, delete), moves, finds, moves through the rows, opens the
// settings, reviews, prints and closes.
//
// A child window of the main window, registered as "ArchiveForm" (RegisterArchiveWindows). The
// opener sets FileServerClient, the main tool bar and menu and, for the start-up reminder,
// FindWhere, FindCaption and PresetFilter, before the window is shown.

#include "archive/ArchiveFieldsUnit.h"
#include "frame/ZQDFormUnit.h"

#include <QPointer>
#include <QVariantMap>

class QTreeWidgetItem;
class TFindFormDialog;
class TSelectArchivesTypeForm;
class TZQ3DLabel;
class TZQNDBGrid;
class TZQThread;
class TZQTreeView;
namespace db { class Query; class UpdateSql; }
namespace dbui { struct CellPaint; class DBGrid; }

class TArchiveForm : public TZQDForm {
    Q_OBJECT
public:
    explicit TArchiveForm(QWidget *owner = nullptr);
    ~TArchiveForm() override;

    // ---- components (besides the base's tool bar, Query, UpdateSQL1 and DS)
    ui::ToolButton *Button_Move;    // "关闭F12"
    db::Query *QyArchiveType;       // the type names the list looks up
    TZQQuery *QyFieldName;          // the field configuration rows
    db::UpdateSql *UPFieldName;
    ui::Panel *PanelTree;
    TZQTreeView *ZQTreeView;
    ui::Panel *PanelList;
    ui::Panel *Panel4;              // the condition line
    TZQ3DLabel *ZQ3DLabel1;
    ui::Panel *PanelShow;           // "正在处理数据......" behind the grid
    TZQNDBGrid *DBGrid1;
    ui::Panel *Panel3, *Panel5;     // the record buttons under the list
    ui::SpeedButton *SpeedButton1, *SpeedButton3, *SpeedButton4, *SpeedButton2;
    TFindFormDialog *FindFormDialog;
    TZQThread *ZQThread;

    // ---- set by the opener before the window is shown
    bool PresetFilter = false;
    QString FindWhere;
    QString FindCaption;

    // ---- the window's state
    bool AutoNumbered = false;
    bool TreeLoading = true;
    QString TypeId;
    QString TypeName;
    QTreeWidgetItem *SelectedNode = nullptr;
    QString OpenedTypeId;
    QString TypeCondition;          // with its values bound (TypeParams)
    QVariantMap TypeParams;
    bool QueryCurrent = false;
    QString SortOrder;
    TSelectArchivesTypeForm *TypeChooser = nullptr;
    TArchiveFieldArrays Fields;     // descriptors, print fields, sort lists
    TCheckDataArray &DuplicateRules = CheckRules;

    // The list's statement without its sort order, and its values.
    QString ListCondition() const;
    QString ListStatement() const;

    // ---- creation, showing, closing
    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void FormDestroy(QObject *sender) override;
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift) override;

    // ---- the list
    void OpenMasterQuery();
    void FirstFind();
    void ZQTreeViewExpanding(QObject *sender, QTreeWidgetItem *node, bool &allow);
    void ZQTreeViewCollapsing(QTreeWidgetItem *node);
    void ZQTreeViewChange(QObject *sender, QTreeWidgetItem *node);
    void button_findClick(QObject *sender);
    void FindFormDialogPopupWindow(QString &value, QString &id, QString &fieldName);
    void button_printClick(QObject *sender);
    void DBGrid1ApplyCellAttr(dbui::DBGrid *grid, dbui::CellPaint &cell);
    void DSStateChange(QObject *sender);
    void Panel3Resize();
    void QueryAfterInsert(db::Query &query);

    // ---- the configuration
    void SeedDefaultFields();
    void ApplyFieldOrder();
    void ReloadFieldArrays();
    void BuildCheckArray();
    void Button_OtherClick(QObject *sender);
    void SetFieldLayout();
    void SetReminderField();

    // ---- record commands
    void button_addClick(QObject *sender) override;
    void button_editClick(QObject *sender) override;
    void DBGrid1DblClick(QObject *sender);
    void SpeedButton1Click(QObject *sender);
    void SpeedButton2Click(QObject *sender);
    void SpeedButton3Click(QObject *sender);
    void SpeedButton4Click(QObject *sender);
    void button_checkClick(QObject *sender) override;
    void button_deleteClick(QObject *sender) override;
    void QueryBeforeDelete(db::Query &query);
    void button_saveClick(QObject *sender) override;
    void button_cancelClick(QObject *sender) override;
    void Button_MoveClick(QObject *sender);
    void BatchReview();
    void BatchMove();
    void BatchDelete();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void buildComponents();
    void showConditionLine();
    int nodeLevel(QTreeWidgetItem *node) const;
    bool seesEveryType() const;
    void openRecordDialog(bool add, bool edit);
    TSelectArchivesTypeForm *typeChooser();
    bool moveCurrentRecord(const QString &typeId, const QString &typeName);
    void updateRecordButtons();
    void updateSettingsButton();
    bool openList(ui::SpeedButton *button, const QString &emptyMessage,
                  const std::function<void(const struct TArchiveListHandOver &)> &hook, bool documents,
                  const QString &uploadCaption);
    QString m_composedCondition;   // the condition the list was opened with
};
