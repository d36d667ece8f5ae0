#pragma once
// TUserForm "使用软件用户管理窗口": the users who may log on (SYS_USER_TABLE), each user's rights
// per program (SYS_RIGHT_TABLE) and each user's first-level archive categories
// (SYS_USER_REGION_RIGHT_TABLE), on three pages; the users printout previews in TPrevForm.
//
// A new user gets the initial password (the machine setting "DossaroInitialPassword", "706"
// when it is missing) as a hash, like every password; the window never shows a password.
// Deleting a user deletes his rights and category rights in the same transaction.

#include "frame/ZQDFormUnit.h"

#include <memory>

class TZQDBEdit;
class TZQDBComboBox;
class TZQDBComboEdit;
class TZQDBLookupListBox;
class TZQDBLookupComboBox;
class TZQEdit;
class TZQNDBGrid;
class TZQPageControl;
class TZQTreeView;
class TFindSimpleFormDialog;
class QTreeWidgetItem;
namespace report { class Report; }
namespace dbui { struct CellPaint; class DBGrid; }

// The initial password of new users.
QString InitialUserPassword();

class TUserForm : public TZQDForm {
    Q_OBJECT
public:
    explicit TUserForm(QWidget *owner = nullptr);

    TZQPageControl *PageControl1;
    QWidget *SheetUser, *SheetUserRight, *TabSheet1, *SheetCompanyRight;
    // Users page.
    ui::Panel *Panel2;
    TZQDBEdit *ZQDBEdit1, *ZQDBEdit2, *ZQDBEdit3;
    TZQDBComboBox *ZQDBComboBox1;
    TZQNDBGrid *DBGrid1;
    // Rights page.
    TZQDBLookupListBox *ZQDBListBoxUser, *ZQDBListBoxProgram;
    TZQDBLookupComboBox *ZQDBComboBoxCompose;
    ui::Panel *Panel6;
    ui::SpeedButton *SpeedButton3, *SpeedButton4;
    ui::GroupBox *GroupBox1;
    ui::CheckBox *CB1, *CB2, *CB3, *CB4, *CB5, *CB6;
    // Category page.
    TZQTreeView *ZQTreeView;
    TZQEdit *ZQEdit61;
    TZQDBComboEdit *ZQComboEdit2;
    TZQDBEdit *ZQDBEdit8, *ZQDBEdit9;
    TZQNDBGrid *DBGrid2;
    // Data.
    TZQQuery *SYS_COMPOSE_TABLEQuery, *SYS_PROGRAM_TABLEQuery, *QyRight;
    TZQDataSource *SYS_COMPOSE_TABLE_DS, *SYS_PROGRAM_TABLE_DS, *DSRight;
    db::UpdateSql *UpRight;
    TFindSimpleFormDialog *FindSimpleFormDialog;
    TFieldsDataArray RightFieldsRules;
    TCheckDataArray RightCheckRules;
    TInsertDataArray RightInsertRules;

    // The rights page's choice (user, group, program ids) and its flags.
    QString ChosenUserId, ChosenGroupId, ChosenProgramId;
    bool RightsLoaded = false, UpdatingBoxes = false, UserClicked = false, ProgramClicked = false;
    bool BuildingTree = false;
    QString CurrentTypeId = QStringLiteral("G001");
    std::shared_ptr<report::Report> LastReport;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void FormClose(QObject *sender, ui::CloseAction &action) override;
    void PageControl1Change(QObject *sender);
    void button_addClick(QObject *sender) override;
    void button_editClick(QObject *sender) override;
    void button_saveClick(QObject *sender) override;
    void button_deleteClick(QObject *sender) override;
    void button_findClick(QObject *sender);
    void button_printClick(QObject *sender);
    void DSStateChange(QObject *sender);
    void DBGrid1ApplyCellAttr(dbui::DBGrid *grid, dbui::CellPaint &cell);

    void ZQDBListBoxUserClick(QObject *sender);
    void ZQDBListBoxProgramClick(QObject *sender);
    void ZQDBComboBoxComposeClick(QObject *sender);
    void CheckSelect();
    void checked_cancel();
    void checked_enabled();
    void BoxClick(ui::CheckBox *box);
    // Whether the chosen user is still there (told when another administrator deleted him since
    // the list was read: a right written for him would go to the next user given his number).
    bool ChosenUserThere();
    void SpeedButton3Click(QObject *sender);
    void SpeedButton4Click(QObject *sender);

    void ZQTreeViewExpanding(QObject *sender, QTreeWidgetItem *node, bool &allow);
    void ZQTreeViewChange(QObject *sender, QTreeWidgetItem *node);
    void OpenTypeRights();
    void QyRightAfterInsert(db::Query &query);
    void DSRightStateChange(QObject *sender);
    bool PickRightUser(bool force);

    // The page shown: 0 users, 1 rights, 3 category rights.
    int ActivePage() const;

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutPages();
    void buildUserPage();
    void buildRightsPage();
    void buildCategoryPage();
    void setBox(ui::CheckBox *box, bool checked);
    int boxColumn(ui::CheckBox *box) const;
};
