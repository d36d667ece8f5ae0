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

#include "archive/CategoryListFormUnit.h"

#include <QPointer>

namespace dbui { struct CellPaint; class DBGrid; }

class TArchiveForm : public TCategoryListForm {
    Q_OBJECT
public:
    explicit TArchiveForm(QWidget *owner = nullptr);
    ~TArchiveForm() override;

    // ---- components (besides the base's)
    ui::Panel *PanelShow;           // "正在处理数据......" behind the grid
    ui::Panel *Panel5;              // the record buttons under the list
    ui::SpeedButton *SpeedButton1, *SpeedButton3, *SpeedButton4, *SpeedButton2;

    // ---- set by the opener before the window is shown (with FindWhere and FindCaption)
    bool PresetFilter = false;

    // ---- the window's state
    TCheckDataArray &DuplicateRules = CheckRules;

    // The list's statement without its sort order, and its values.
    QString ListCondition() const;
    QString ListStatement() const;

    // ---- creation, showing, closing
    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;

    // ---- the list
    void OpenMasterQuery();
    void FirstFind();
    void ZQTreeViewExpanding(QObject *sender, QTreeWidgetItem *node, bool &allow) override;
    void button_printClick(QObject *sender) override;
    void DBGrid1ApplyCellAttr(dbui::DBGrid *grid, dbui::CellPaint &cell);
    void DSStateChange(QObject *sender) override;
    void Panel3Resize() override;
    void QueryAfterInsert(db::Query &query);

    // ---- the configuration
    void SeedDefaultFields();
    void ApplyFieldOrder();
    void ReloadFieldArrays();
    void BuildCheckArray();
    void Button_OtherClick(QObject *sender) override;
    void SetFieldLayout();
    void SetReminderField();

    // ---- record commands
    void button_addClick(QObject *sender) override;
    void button_editClick(QObject *sender) override;
    void DBGrid1DblClick(QObject *sender) override;
    void SpeedButton1Click(QObject *sender);
    void SpeedButton2Click(QObject *sender);
    void SpeedButton3Click(QObject *sender);
    void SpeedButton4Click(QObject *sender);
    void button_checkClick(QObject *sender) override;
    void button_deleteClick(QObject *sender) override;
    void QueryBeforeDelete(db::Query &query);
    void button_saveClick(QObject *sender) override;
    void button_cancelClick(QObject *sender) override;
    void Button_MoveClick(QObject *sender) override;
    void BatchReview();
    void BatchMove();
    void BatchDelete();

protected:
    void openCategoryList() override;

private:
    void buildComponents();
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
