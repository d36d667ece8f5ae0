/*
 * Manages the users, their rights per program and their rights per archive category, on the pages
 * of one window. The user and category pages edit rows through the base form's tool bar:
 * PageControl1Change points ActiveQuery and ActiveDataSet at the page's query, and the button
 * handlers add their own checks around the base class's. The rights page has no save step; a
 * change of a box is written at once. The constructor builds queries before pages, FormCreate adds
 * rules and opens the data, and FormShow prepares the rights and the values for new rows.
 */
#include "frame/admin/UserFormUnit.h"

#include "components/OwnPrintForm.h"
#include "components/SelectFormUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "components/ZQTreeViewUnit.h"
#include "frame/ZQPageControlUnit.h"
#include "frame/admin/AdminCommon.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/FindSimpleFormUnit.h"
#include "lib/PasswordHashUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "lib/ZQRegUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/report/Report.h"
#include "platform/settings/MachineSettings.h"
#include "platform/ui/Component.h"

#include <QResizeEvent>
#include <QScopeGuard>

using namespace admin;

namespace {

// These are the page control's indexes, so they must follow the order of the addPage calls in the
// constructor; ActivePage() returns the raw index and is compared with them.
enum Page { UserPage = 0, RightsPage = 1, ReportPage = 2, CategoryPage = 3 };

// Whether a user or category is still there (another administrator may have deleted it since the
// window read it); no row is locked.
bool rowThere(const QString &table, const QString &keyColumn, const QString &id)
{
    // Starts as false, so a row counts as gone unless the read reports it.
    bool present = false;
    ReadRowForChange(DossaroSQLDataBase, table, keyColumn, keyColumn, id, &present, QString());
    return present;
}
bool userThere(const QString &userId)
{
    return rowThere(QStringLiteral("SYS_USER_TABLE"), QStringLiteral("USE_ID"), userId);
}

// These texts are what the database holds in SYS_USER and in the right columns, and they are
// compared literally after trimming. Another wording here would no longer match stored rows.
const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");

// The grid layout tables of the windows, whose rows of deleted users are purged at close.
const char *const kLayoutTables[] = {
    "SYS_SELECT_ARCHIVE_PICTURE_TABLE", "SYS_ARCHIVE_DBGRID_TABLE", "SYS_SELECT_ARCHIVE_FILE_TABLE",
    "SYS_SELECT_ARCHIVE_DETAIL_FILE_TABLE", "SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE", "SYS_ARCHIVE_DETAIL_TABLE",
    "SYS_ARCHIVE_LEND_TABLE", "SYS_QUERY_ARCHIVE_LEND_TABLE", "SYS_QUERY_ARCHIVE_DETAIL_TABLE"};

ui::Label *topLabel(QWidget *parent, const QString &text, int left, int top, int width)
{
    auto *l = new ui::Label(parent, text);
    ui::setBounds(l, left, top, width, 20);
    return l;
}

} // namespace

// The machine's registry setting wins when the key opens and the value is not empty; otherwise the
// built-in default applies. FormShow hashes the result into the insert rules, so a changed setting
// takes effect the next time the window is shown.
QString InitialUserPassword()
{
    settings::RegistryKey key;
    if (key.open(ZQRegistryKey, false)) {
        const QString v = key.readString(QStringLiteral("DossaroInitialPassword"));
        if (!v.isEmpty())
            return v;
    }
    return QStringLiteral("706");
}

TUserForm::TUserForm(QWidget *owner) : TZQDForm(owner)
{
    setObjectName(QStringLiteral("UserForm"));
    setCaption(QStringLiteral("使用软件用户管理窗口"));
    setClientSize(800, 570);
    Button_Other->setVisible(false);
    button_check->setVisible(false);

    PageControl1 = new TZQPageControl(Panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    SheetUser = PageControl1->addPage(QStringLiteral("用户列表"), QStringLiteral("SheetUser"));
    SheetUserRight = PageControl1->addPage(QStringLiteral("用户权限"), QStringLiteral("SheetUserRight"));
    TabSheet1 = PageControl1->addPage(QStringLiteral("用户报表"), QStringLiteral("TabSheet1"));
    SheetCompanyRight = PageControl1->addPage(QStringLiteral("档案类别权限"), QStringLiteral("SheetCompanyRight"));
    // Only the tab is hidden. The page keeps its index 2, and so the category page stays at 3 as
    // the enumeration expects.
    PageControl1->setTabVisible(ReportPage, false);
    SheetUser->installEventFilter(this);
    PageControl1->DataSource1 = DS;

    Query->SetTableName(QStringLiteral("SYS_USER_TABLE"));
    Query->ActiveControl = QStringLiteral("ZQDBEdit1");
    Query->ZQDS = DS;
    // Names the columns that inserts and updates write, and USE_ID as the column that identifies a
    // row. A column that is to be saved has to be listed here as well as in FieldsRules.
    SetTableUpdateSql(*UpdateSQL1, QStringLiteral("SYS_USER_TABLE"),
                      {QStringLiteral("USE_ID"), QStringLiteral("USE_NAME"), QStringLiteral("USE_PASSWORD"),
                       QStringLiteral("SYS_USER"), QStringLiteral("STOP_RIGHT"), QStringLiteral("NOTE"),
                       QStringLiteral("CREATE_NAME"), QStringLiteral("CREATE_DATE"), QStringLiteral("EDIT_NAME"),
                       QStringLiteral("EDIT_DATE")},
                      {QStringLiteral("USE_ID")});

    SYS_COMPOSE_TABLEQuery = new TZQQuery(this);
    SYS_COMPOSE_TABLEQuery->setObjectName(QStringLiteral("SYS_COMPOSE_TABLEQuery"));
    ui::setOwner(SYS_COMPOSE_TABLEQuery, this);
    SYS_COMPOSE_TABLEQuery->sql().setText(QStringLiteral("SELECT  *  FROM  SYS_COMPOSE_TABLE "));
    SYS_COMPOSE_TABLE_DS = new TZQDataSource(this);
    SYS_COMPOSE_TABLE_DS->setObjectName(QStringLiteral("SYS_COMPOSE_TABLE_DS"));
    SYS_COMPOSE_TABLE_DS->setDataSet(SYS_COMPOSE_TABLEQuery);
    SYS_PROGRAM_TABLEQuery = new TZQQuery(this);
    SYS_PROGRAM_TABLEQuery->setObjectName(QStringLiteral("SYS_PROGRAM_TABLEQuery"));
    ui::setOwner(SYS_PROGRAM_TABLEQuery, this);
    // The COMPOSE_ID parameter is filled in ZQDBComboBoxComposeClick, which closes and reopens
    // this query for each program group chosen.
    SYS_PROGRAM_TABLEQuery->sql().setText(
        QStringLiteral("SELECT  *  FROM  SYS_PROGRAM_TABLE   WHERE COMPOSE_ID = :COMPOSE_ID"));
    SYS_PROGRAM_TABLE_DS = new TZQDataSource(this);
    SYS_PROGRAM_TABLE_DS->setObjectName(QStringLiteral("SYS_PROGRAM_TABLE_DS"));
    SYS_PROGRAM_TABLE_DS->setDataSet(SYS_PROGRAM_TABLEQuery);

    // The category rights of one first-level category; the user's name comes from the users table.
    QyRight = new TZQQuery(this);
    QyRight->setObjectName(QStringLiteral("QyRight"));
    ui::setOwner(QyRight, this);
    QyRight->setCachedUpdates(true);
    QyRight->SetTableName(QStringLiteral("SYS_USER_REGION_RIGHT_TABLE"), true);
    QyRight->sql().setText(QStringLiteral(
        "SELECT U.USE_NAME, R.USE_ID, R.NOTE, R.CREATE_NAME, R.CREATE_DATE, R.EDIT_NAME, R.EDIT_DATE, "
        "R.ARCHIVE_TYPE_ID FROM SYS_USER_REGION_RIGHT_TABLE R LEFT JOIN SYS_USER_TABLE U ON U.USE_ID = R.USE_ID "
        "WHERE R.ARCHIVE_TYPE_ID = :ARCHIVE_TYPE_ID ORDER BY R.USE_ID"));
    QyRight->ActiveControl = QStringLiteral("ZQComboEdit2");
    UpRight = new db::UpdateSql(this);
    UpRight->setObjectName(QStringLiteral("UpRight"));
    // USE_NAME is left out on purpose: it comes from the joined users table and is no column of
    // the rights table. A right is identified by user and category together, so both columns form
    // the key.
    SetTableUpdateSql(*UpRight, QStringLiteral("SYS_USER_REGION_RIGHT_TABLE"),
                      {QStringLiteral("USE_ID"), QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("NOTE"),
                       QStringLiteral("EDIT_NAME"), QStringLiteral("EDIT_DATE"), QStringLiteral("CREATE_NAME"),
                       QStringLiteral("CREATE_DATE")},
                      {QStringLiteral("USE_ID"), QStringLiteral("ARCHIVE_TYPE_ID")});
    QyRight->setUpdateObject(UpRight);
    DSRight = new TZQDataSource(this);
    DSRight->setObjectName(QStringLiteral("DSRight"));
    DSRight->setDataSet(QyRight);
    QyRight->ZQDS = DSRight;
    DSRight->ActiveColor = true;
    // The category page edits its rows with the window's tool bar.
    DSRight->ButtonAdd = button_add;
    DSRight->ButtonEdit = button_edit;
    DSRight->ButtonDelete = button_delete;
    DSRight->ButtonSave = button_save;
    DSRight->ButtonCancel = button_cancel;
    DSRight->ButtonFind = button_find;
    DSRight->ButtonFirst = button_First;
    DSRight->ButtonPrior = button_Prior;
    DSRight->ButtonNext = button_next;
    DSRight->ButtonLast = button_Last;
    PageControl1->DataSource2 = DSRight;

    FindSimpleFormDialog = new TFindSimpleFormDialog(this);
    FindSimpleFormDialog->setObjectName(QStringLiteral("FindSimpleFormDialog"));

    // The builders bind their controls to DS, DSRight and the program data sources, and hand the
    // grids to the queries. They therefore have to run after all of those exist.
    buildUserPage();
    buildRightsPage();
    buildCategoryPage();

    // Connected after the pages are built, because the handler touches controls of several pages,
    // such as the user list and the category tree.
    PageControl1->OnChange = [this](QObject *s) { PageControl1Change(s); };
    DS->OnStateChange = [this](QObject *s) { DSStateChange(s); };
    DSRight->OnStateChange = [this](QObject *s) { DSRightStateChange(s); };
    QyRight->AfterInsert = [this](db::Query &q) { QyRightAfterInsert(q); };
    button_find->OnClick = [this](QObject *s) { button_findClick(s); };
    button_print->OnClick = [this](QObject *s) { button_printClick(s); };
}

void TUserForm::buildUserPage()
{
    Panel2 = new ui::Panel(SheetUser);
    ui::setName(Panel2, QStringLiteral("Panel2"));
    Panel2->setBevelOuter(ui::Bevel::Lowered);
    ZQDBEdit1 = LabelledEdit(Panel2, QStringLiteral("ZQDBEdit1"), QStringLiteral("用户编号"), 10, 12, 60, 120, DS,
                             QStringLiteral("USE_ID"));
    ZQDBEdit1->setCharCase(ui::CharCase::Upper);
    ZQDBEdit2 = LabelledEdit(Panel2, QStringLiteral("ZQDBEdit2"), QStringLiteral("用户姓名"), 220, 12, 60, 150, DS,
                             QStringLiteral("USE_NAME"));
    PlainLabel(Panel2, QStringLiteral("用户状态"), 460, 12, 60);
    ZQDBComboBox1 = new TZQDBComboBox(Panel2, ui::ComboStyle::DropDownList);
    ui::setName(ZQDBComboBox1, QStringLiteral("ZQDBComboBox1"));
    ui::setBounds(ZQDBComboBox1, 526, 12, 100, 21);
    ZQDBComboBox1->setDataSource(DS);
    ZQDBComboBox1->setDataField(QStringLiteral("STOP_RIGHT"));
    ZQDBEdit3 = LabelledEdit(Panel2, QStringLiteral("ZQDBEdit3"), QStringLiteral("备注"), 10, 44, 60, 616, DS,
                             QStringLiteral("NOTE"));
    setTabOrder(ZQDBEdit1, ZQDBEdit2);
    setTabOrder(ZQDBEdit2, ZQDBComboBox1);
    setTabOrder(ZQDBComboBox1, ZQDBEdit3);
    DBGrid1 = new TZQNDBGrid(SheetUser);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DS);
    DBGrid1->LayoutFormName = QStringLiteral("UserForm");
    // This is one of the tables in kLayoutTables, so FormClose removes from it the layouts of
    // users who no longer exist.
    DBGrid1->LayoutTableName = QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE");
    DBGrid1->LayoutDatabaseName = DossaroSQLDataBase;
    DBGrid1->OnApplyCellAttr = [this](dbui::DBGrid *g, dbui::CellPaint &c) { DBGrid1ApplyCellAttr(g, c); };
    Query->DBNGride = DBGrid1;
}

void TUserForm::buildRightsPage()
{
    topLabel(SheetUserRight, QStringLiteral("用户列表"), 10, 6, 180);
    ZQDBListBoxUser = new TZQDBLookupListBox(SheetUserRight);
    ZQDBListBoxUser->setObjectName(QStringLiteral("ZQDBListBoxUser"));
    // The list shares DS with the user grid. CheckSelect therefore takes the user's number from
    // the current row of Query and not from the name shown in the list.
    ZQDBListBoxUser->setListSource(DS);
    ZQDBListBoxUser->setKeyField(QStringLiteral("USE_NAME"));
    ZQDBListBoxUser->setListField(QStringLiteral("USE_NAME"));
    ui::setTag(ZQDBListBoxUser, 2);
    ZQDBListBoxUser->OnClick = [this](QObject *s) { ZQDBListBoxUserClick(s); };

    topLabel(SheetUserRight, QStringLiteral("程序组"), 210, 6, 180);
    ZQDBComboBoxCompose = new TZQDBLookupComboBox(SheetUserRight);
    ZQDBComboBoxCompose->setObjectName(QStringLiteral("ZQDBComboBoxCompose"));
    ZQDBComboBoxCompose->setListSource(SYS_COMPOSE_TABLE_DS);
    ZQDBComboBoxCompose->setKeyField(QStringLiteral("COMPOSE_NAME"));
    ZQDBComboBoxCompose->setListField(QStringLiteral("COMPOSE_NAME"));
    ui::setTag(ZQDBComboBoxCompose, 2);
    ZQDBComboBoxCompose->OnChange = [this](QObject *s) { ZQDBComboBoxComposeClick(s); };
    topLabel(SheetUserRight, QStringLiteral("程序列表"), 210, 58, 180);
    ZQDBListBoxProgram = new TZQDBLookupListBox(SheetUserRight);
    ZQDBListBoxProgram->setObjectName(QStringLiteral("ZQDBListBoxProgram"));
    ZQDBListBoxProgram->setListSource(SYS_PROGRAM_TABLE_DS);
    ZQDBListBoxProgram->setKeyField(QStringLiteral("PROGRAM_NAME"));
    ZQDBListBoxProgram->setListField(QStringLiteral("PROGRAM_NAME"));
    ui::setTag(ZQDBListBoxProgram, 2);
    ZQDBListBoxProgram->OnClick = [this](QObject *s) { ZQDBListBoxProgramClick(s); };

    Panel6 = new ui::Panel(SheetUserRight);
    ui::setName(Panel6, QStringLiteral("Panel6"));
    Panel6->setBevelOuter(ui::Bevel::Lowered);
    // Disabled until a user and a program are chosen; checked_enabled opens the panel and
    // checked_cancel shuts it again.
    Panel6->setEnabled(false);
    SpeedButton3 = new ui::SpeedButton(Panel6, QStringLiteral("全选"));
    ui::setName(SpeedButton3, QStringLiteral("SpeedButton3"));
    ui::setBounds(SpeedButton3, 12, 10, 70, 25);
    SpeedButton4 = new ui::SpeedButton(Panel6, QStringLiteral("反选"));
    ui::setName(SpeedButton4, QStringLiteral("SpeedButton4"));
    ui::setBounds(SpeedButton4, 92, 10, 70, 25);
    SpeedButton3->OnClick = [this](QObject *s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](QObject *s) { SpeedButton4Click(s); };
    GroupBox1 = new ui::GroupBox(Panel6, QStringLiteral("权限"));
    ui::setName(GroupBox1, QStringLiteral("GroupBox1"));
    ui::setBounds(GroupBox1, 12, 44, 150, 200);
    // Each entry carries the address of the member that is to receive the new box, so one loop can
    // create the boxes and set CB1 to CB6.
    struct Box {
        ui::CheckBox **box;
        const char *name;
        const char *caption;
    };
    // The order is the order on screen, with CB6 above CB5. The tops start at 22 and grow by 28,
    // so the six boxes stand at 22, 50, 78, 106, 134 and 162.
    const Box boxes[] = {{&CB1, "CB1", " 编辑"}, {&CB2, "CB2", " 浏览"}, {&CB3, "CB3", " 打印"},
                         {&CB4, "CB4", " 审核"}, {&CB6, "CB6", " 管理"}, {&CB5, "CB5", " 资料"}};
    int top = 22;
    for (const Box &b : boxes) {
        auto *cb = new ui::CheckBox(GroupBox1, QString::fromUtf8(b.caption));
        ui::setName(cb, QString::fromLatin1(b.name));
        ui::setBounds(cb, 20, top, 110, 22);
        top += 28;
        *b.box = cb;
        // The box is captured by value so that the shared handler knows which one changed; the
        // sender is not used.
        cb->OnClick = [this, cb](QObject *) { BoxClick(cb); };
    }
    const QStringList help{
        QStringLiteral("1. 有审核权限的可以修改档案的状态，有管理权限的可以打开全部档案类别的资料,状态是已审核的单据不能修改和删除。"),
        QStringLiteral("2 .有资料权限的操作人员可以提取和浏览电子文档和图片资料，有编辑和资料权限的可以保存和删除电子文档和图片资料。"),
        QStringLiteral("3. 授权方法： 先用鼠标点击一个用户(该用户名称上必须出现蓝道)，再在程序组下拉框中选择一个程序组，在程序列表中用鼠标点击"),
        QStringLiteral("一个程序名称(该程序名称上必须出现蓝道)，最后再用鼠标点击旁边的操作权限，")};
    for (int i = 0; i < help.size(); ++i) {
        auto *l = new ui::Label(SheetUserRight, help[i]);
        // layoutPages finds these labels by the prefix "LabelHelp". A label named otherwise would
        // not be placed.
        ui::setName(l, QStringLiteral("LabelHelp%1").arg(i + 1));
        l->setStyleSheet(QStringLiteral("color: #000080;"));
    }
}

void TUserForm::buildCategoryPage()
{
    ZQTreeView = new TZQTreeView(SheetCompanyRight);
    ZQTreeView->setObjectName(QStringLiteral("ZQTreeView"));
    ZQTreeView->Images = TreePictures();
    ZQTreeView->OnExpanding = [this](QObject *s, QTreeWidgetItem *n, bool &a) { ZQTreeViewExpanding(s, n, a); };
    ZQTreeView->OnChangeNode = [this](QObject *s, QTreeWidgetItem *n) { ZQTreeViewChange(s, n); };
    PlainLabel(SheetCompanyRight, QStringLiteral("档案类别"), 270, 10, 60);
    ZQEdit61 = new TZQEdit(SheetCompanyRight);
    ZQEdit61->setObjectName(QStringLiteral("ZQEdit61"));
    ZQEdit61->setReadOnly(true);
    ui::setTag(ZQEdit61, 100);
    PlainLabel(SheetCompanyRight, QStringLiteral("用户名称"), 270, 40, 60);
    ZQComboEdit2 = new TZQDBComboEdit(SheetCompanyRight);
    ZQComboEdit2->setObjectName(QStringLiteral("ZQComboEdit2"));
    ZQComboEdit2->SetDataSource(DSRight);
    ZQComboEdit2->SetDataField(QStringLiteral("USE_NAME"));
    // Typing is switched off because a right needs the user's number as well as the name.
    // PickRightUser writes both fields from one chosen row, so they cannot drift apart.
    ZQComboEdit2->SetDirectInput(false);
    ZQComboEdit2->SetButtonWidth(19);
    ZQComboEdit2->SetGlyphKind(gkEllipsis);
    ZQComboEdit2->SetButtonEnabled(true);
    // The button passes true and so opens the list even when there is just one user. The select
    // event below passes false, which takes a single user without asking and hands the result back
    // through value.
    ZQComboEdit2->OnButtonClick = [this](QObject *) { PickRightUser(true); };
    ZQComboEdit2->OnSelect = [this](bool &value) { value = PickRightUser(false); };
    PlainLabel(SheetCompanyRight, QStringLiteral("用户编号"), 530, 40, 60);
    ZQDBEdit8 = new TZQDBEdit(SheetCompanyRight);
    ZQDBEdit8->setObjectName(QStringLiteral("ZQDBEdit8"));
    ZQDBEdit8->setDataSource(DSRight);
    ZQDBEdit8->setDataField(QStringLiteral("USE_ID"));
    ui::setTag(ZQDBEdit8, 3);
    // The width of 0 is provisional: layoutPages gives this edit its 360 pixels.
    ZQDBEdit9 = LabelledEdit(SheetCompanyRight, QStringLiteral("ZQDBEdit9"), QStringLiteral("备注"), 270, 70, 60, 0,
                             DSRight, QStringLiteral("NOTE"));
    setTabOrder(ZQComboEdit2, ZQDBEdit9);
    DBGrid2 = new TZQNDBGrid(SheetCompanyRight);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setDataSource(DSRight);
    DBGrid2->LayoutFormName = QStringLiteral("UserForm");
    DBGrid2->LayoutTableName = QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE");
    DBGrid2->LayoutDatabaseName = DossaroSQLDataBase;
    QyRight->DBNGride = DBGrid2;
    auto *note = new ui::Label(SheetCompanyRight,
                               QStringLiteral("如果员工没有某个档案类别权限,该档案类别就不显示,有管理权限的有全部档案类别权限。"));
    // layoutPages looks this label up by its name, as it is not kept in a member.
    ui::setName(note, QStringLiteral("LabelNote"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: red;"));
}

void TUserForm::resizeEvent(QResizeEvent *e)
{
    TZQDForm::resizeEvent(e);
    PageControl1->setGeometry(2, 2, Panel1->width() - 4, Panel1->height() - 4);
    layoutPages();
}

bool TUserForm::eventFilter(QObject *watched, QEvent *event)
{
    // The pages get their size from the page control once it lays them out.
    if (watched == SheetUser && event->type() == QEvent::Resize)
        layoutPages();
    return TZQDForm::eventFilter(watched, event);
}

// Places the controls of all pages from the size of the user page alone, and treats the page as at
// least 600 by 300 so that the subtractions below stay positive. For a page of 780 by 500 the user
// grid gets 772 by 412. Both lists of the rights page end at 378, and the four help lines start at
// 388 and end at 482.
void TUserForm::layoutPages()
{
    const QSize page = SheetUser->size();
    const int w = qMax(page.width(), 600), h = qMax(page.height(), 300);
    Panel2->setGeometry(4, 4, w - 8, 76);
    DBGrid1->setGeometry(4, 84, w - 8, h - 88);

    ZQDBListBoxUser->setGeometry(10, 28, 180, h - 150);
    ZQDBComboBoxCompose->setGeometry(210, 28, 200, 22);
    ZQDBListBoxProgram->setGeometry(210, 80, 200, h - 202);
    Panel6->setGeometry(430, 28, 176, 256);
    int top = h - 112;
    // children() returns the labels in the order they were created, which keeps the numbered help
    // lines in sequence, 24 pixels apart.
    for (QObject *c : SheetUserRight->children())
        if (auto *l = qobject_cast<QLabel *>(c); l && l->objectName().startsWith(QLatin1String("LabelHelp"))) {
            l->setGeometry(10, top, w - 20, 22);
            top += 24;
        }

    ZQTreeView->setGeometry(4, 4, 256, h - 8);
    ZQEdit61->setGeometry(336, 10, 180, 21);
    ZQComboEdit2->setGeometry(336, 40, 180, 21);
    ZQDBEdit8->setGeometry(596, 40, 100, 21);
    ZQDBEdit9->setGeometry(336, 70, 360, 21);
    DBGrid2->setGeometry(266, 100, w - 270, h - 150);
    if (auto *note = SheetCompanyRight->findChild<QLabel *>(QStringLiteral("LabelNote")))
        note->setGeometry(266, h - 44, w - 270, 40);
}

int TUserForm::ActivePage() const
{
    return PageControl1->activePageIndex();
}

void TUserForm::FormCreate(QObject *sender)
{
    TZQDForm::FormCreate(sender);
    // One list of rules serves Query, DBGrid1 and the find dialog, so a change here shows in all
    // three places.
    FieldsRules = {Column(QStringLiteral("USE_ID"), QStringLiteral("用户编号"), QStringLiteral("C"), true, true, QStringLiteral("T")),
                   Column(QStringLiteral("USE_NAME"), QStringLiteral("用户姓名"), QStringLiteral("C"), true, true, QStringLiteral("T")),
                   Column(QStringLiteral("SYS_USER"), QStringLiteral("是否系统用户"), QStringLiteral("C"), false, false),
                   Column(QStringLiteral("STOP_RIGHT"), QStringLiteral("用户状态"), QStringLiteral("C"), true, true,
                          QStringLiteral("B"), QStringLiteral("有效;停用")),
                   Column(QStringLiteral("NOTE"), QStringLiteral("备注"), QStringLiteral("C"), false, true),
                   Column(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), QStringLiteral("C"), false, true),
                   Column(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), QStringLiteral("D"), false, true),
                   Column(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), QStringLiteral("C"), false, true),
                   Column(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), QStringLiteral("D"), false, true),
                   Column(QStringLiteral("USE_PASSWORD"), QStringLiteral("用户口令"), QStringLiteral("C"), false, false)};
    // The number and the name must both be unique. Each rule names the edit it belongs to, which
    // the constructor has already created.
    CheckRules = {UniqueRule(QStringLiteral("SELECT USE_ID FROM SYS_USER_TABLE WHERE "), {QStringLiteral("USE_ID")},
                             QStringLiteral("用户编号重复"), ZQDBEdit1),
                  UniqueRule(QStringLiteral("SELECT USE_NAME FROM SYS_USER_TABLE WHERE "), {QStringLiteral("USE_NAME")},
                             QStringLiteral("用户名称重复"), ZQDBEdit2)};
    RightFieldsRules = {
        Column(QStringLiteral("USE_NAME"), QStringLiteral("用户姓名"), QStringLiteral("C"), true, true),
        Column(QStringLiteral("USE_ID"), QStringLiteral("用户编号"), QStringLiteral("C"), true, true),
        Column(QStringLiteral("NOTE"), QStringLiteral("备注"), QStringLiteral("C"), false, true),
        Column(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), QStringLiteral("C"), false, true),
        Column(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), QStringLiteral("D"), false, true),
        Column(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), QStringLiteral("C"), false, true),
        Column(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), QStringLiteral("D"), false, true),
        Column(QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("C"), true, false)};
    // Index 0 has to remain the USE_NAME column: it is edited through the combo edit with its user
    // list. Inserting a column before it would attach the control to the wrong field.
    RightFieldsRules[0].EditControl = ZQComboEdit2;
    // The pair is checked and not the user alone: a user may have rights on many categories, but
    // just one row for each.
    RightCheckRules = {UniqueRule(QStringLiteral("SELECT USE_ID FROM SYS_USER_REGION_RIGHT_TABLE WHERE "),
                                  {QStringLiteral("USE_ID"), QStringLiteral("ARCHIVE_TYPE_ID")},
                                  QStringLiteral("该档案类别已有该用户权限记录,记录重复"), ZQComboEdit2)};
    Query->SetFieldsData(FieldsRules);
    Query->SetCheckData(CheckRules);
    DBGrid1->SetFieldsData(FieldsRules);
    DBGrid1->SetRowFill(true);
    DBGrid1->LayoutUserId = CurrentUserId;
    QyRight->SetFieldsData(RightFieldsRules);
    QyRight->SetCheckData(RightCheckRules);
    QyRight->SqlType = DefaultSqlType;
    QyRight->setDatabaseName(DossaroSQLDataBase);
    DBGrid2->SetFieldsData(RightFieldsRules);
    DBGrid2->SetRowFill(true);
    DBGrid2->LayoutUserId = CurrentUserId;
    ZQDBComboBox1->setItems({QStringLiteral("有效"), QStringLiteral("停用")});
    FindSimpleFormDialog->SetFieldsData(FieldsRules);
    FindSimpleFormDialog->SqlType = DefaultSqlType;
    for (TZQQuery *q : {SYS_COMPOSE_TABLEQuery, SYS_PROGRAM_TABLEQuery}) {
        q->SqlType = DefaultSqlType;
        q->setDatabaseName(DossaroSQLDataBase);
    }
    SelectHead = QStringLiteral("SELECT * FROM SYS_USER_TABLE WHERE ");
    OrderBy = QStringLiteral(" ORDER BY USE_ID");
    Query->sql().setText(QStringLiteral("SELECT * FROM SYS_USER_TABLE ORDER BY USE_ID"));
    Query->OpenData();
    SYS_COMPOSE_TABLEQuery->OpenData();
    PageControl1->HookChanging();
    FindSimpleFormDialog->AllDataSql = QStringLiteral("SELECT * FROM SYS_USER_TABLE   ") + QStringLiteral(" ORDER BY USE_ID");
    PageControl1->setCurrentIndex(UserPage);
    ZQTreeView->DataBaseName = DossaroSQLDataBase;
    ZQTreeView->HookTreeEvents();
    // "G001" stands for the root in several places: here, as the fallback in CurrentTypeId and
    // OpenTypeRights, and as PRIOR_ID in the query of ZQTreeViewExpanding. They have to change
    // together.
    ZQTreeView->RootId = QStringLiteral("G001");
    ZQTreeView->RootName = QStringLiteral("档案类别");
    ZQTreeView->SetLevelSql(1, QString(), 0, QString(), QStringLiteral("A"), QString());
}

void TUserForm::FormShow(QObject *sender)
{
    TZQDForm::FormShow(sender);
    FindSimpleFormDialog->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    FindSimpleFormDialog->ColorNotOnFocus = ui::Color(DefaultEditColor);
    FindSimpleFormDialog->Color = ui::Color(DefaultEditColor);
    // The window grants its user everything; who may open it is the menu's decision.
    for (int i = 0; i <= 4; ++i)
        Rights[size_t(i)] = 1;
    DS->RightAdd = true;
    DS->RightEdit = Rights[0] == 1;
    DS->RightDelete = Rights[0] == 1;
    DS->RightPrint = Rights[4] == 1;
    for (ui::ToolButton *b : {button_add, button_edit, button_delete, button_print})
        b->setEnabled(true);

    // The list is assigned anew at each show before the stamps are appended, so showing the window
    // again does not pile up duplicates. The hash is made here once, and users added during this
    // showing get the same stored value.
    InsertRules = {FixedValue(QStringLiteral("USE_PASSWORD"), HashPassword(InitialUserPassword()))};
    AddCreateStamps(InsertRules);
    InsertRules.append(FixedValue(QStringLiteral("STOP_RIGHT"), QStringLiteral("有效")));
    // New users are ordinary ones. The saving, deleting and painting code treats a row as a system
    // administrator only when this column holds the yes text.
    InsertRules.append(FixedValue(QStringLiteral("SYS_USER"), kNo));
    EditRules = EditStamps();
    Query->SetInsertData(InsertRules);
    Query->SetEditData(EditRules);
    // Emptied first for the same reason as InsertRules: AddCreateStamps adds to what is already in
    // the list.
    RightInsertRules = {};
    AddCreateStamps(RightInsertRules);
    QyRight->SetInsertData(RightInsertRules);
    QyRight->SetEditData(EditRules);
    SetupQuery(QyRight);
    SetupDataSource(DSRight);
}

// After the base class has closed, one DELETE runs for each layout table. The subquery refers to
// the outer row through the table's own name, so layouts of users still in SYS_USER_TABLE stay.
void TUserForm::FormClose(QObject *sender, ui::CloseAction &action)
{
    TZQDForm::FormClose(sender, action);
    // The stored grid layouts of users that are gone.
    for (const char *table : kLayoutTables)
        ExecSql(DossaroSQLDataBase, QStringLiteral("DELETE FROM ") + QString::fromLatin1(table)
                                        + QStringLiteral(" WHERE NOT EXISTS (SELECT U.USE_ID FROM SYS_USER_TABLE U WHERE U.USE_ID = ")
                                        + QString::fromLatin1(table) + QStringLiteral(".USE_ID)"));
}

void TUserForm::PageControl1Change(QObject *)
{
    switch (ActivePage()) {
    case UserPage:
        // The base form's button handlers work on these two pointers, so they must follow the page
        // before a button is used. The rights page leaves them alone and disables the buttons
        // instead.
        ActiveQuery = Query;
        ActiveDataSet = Query;
        button_add->setEnabled(Rights[0] == 1);
        button_edit->setEnabled(Rights[0] == 1);
        button_delete->setEnabled(Rights[0] == 1);
        button_save->setEnabled(false);
        button_cancel->setEnabled(false);
        button_find->setEnabled(true);
        button_print->setEnabled(Rights[4] == 1);
        break;
    case RightsPage:
        // The users page may have added, renamed or removed users since the list was read.
        ZQDBListBoxUser->reloadList();
        for (ui::ToolButton *b : {button_add, button_edit, button_delete, button_save, button_cancel, button_find,
                                  button_print})
            b->setEnabled(false);
        break;
    case CategoryPage:
        // The tree is built on the first visit only; later visits keep its nodes and the
        // selection.
        if (!ZQTreeView->RootNode()) {
            // Building the tree and selecting the root both change the current node. While this
            // flag is set, ZQTreeViewChange notes the id but opens no rights, so the query is
            // opened once, by the call below.
            BuildingTree = true;
            CurrentTypeId = QStringLiteral("G001");
            ZQTreeView->BuildTree();
            if (QTreeWidgetItem *root = ZQTreeView->RootNode()) {
                ZQTreeView->setCurrentItem(root);
                CurrentTypeId = ZQTreeView->GetNodeId(root);
            }
        }
        BuildingTree = false;
        OpenTypeRights();
        button_print->setEnabled(false);
        ActiveQuery = QyRight;
        ActiveDataSet = QyRight;
        // OpenTypeRights returns early when the category's rights are already open, and then no
        // state change occurs. This call reports the state in any case, now that the page has
        // become active.
        DSRight->StateChanged();
        break;
    default:
        break;
    }
}

void TUserForm::button_addClick(QObject *sender)
{
    // A category right needs a category, and the root is none. QyRightAfterInsert takes the id
    // from the selected node, so the check has to come before the base class inserts the row.
    if (ActivePage() == CategoryPage) {
        QTreeWidgetItem *node = ZQTreeView->currentItem();
        if (!node || node == ZQTreeView->RootNode()) {
            MessageWarn(QStringLiteral("必须选择一个档案类别节点"));
            return;
        }
    }
    TZQDForm::button_addClick(sender);
    // Remembered for button_saveClick, which tells the administrator about the initial password
    // only after a new user was saved.
    AddingRow = true;
}

void TUserForm::button_editClick(QObject *sender)
{
    TZQDForm::button_editClick(sender);
    // The base class may leave the query out of edit mode, so the state is tested afterwards.
    // USE_ID is the value by which the rights tables refer to the user; changing it in an edit
    // would cut those rows off, so the field is locked and greyed.
    if (ActivePage() == UserPage && Query->state() == db::dsEdit) {
        ZQDBEdit1->setReadOnly(true);
        ZQDBEdit1->setColor(ui::Color(DefaultColor));
        ZQDBEdit1->ColorNotOnFocus = ui::Color(DefaultColor);
    }
}

void TUserForm::button_saveClick(QObject *sender)
{
    // A system administrator cannot be stopped. The choice is put back to "有效" in the box and in
    // the field, and the save then goes on, so other changes to the row are not lost.
    if (ActivePage() == UserPage && Query->active() && !Query->isEmpty()
        && Query->fieldByName(QStringLiteral("SYS_USER")).asString().trimmed() == kYes
        && ZQDBComboBox1->text() == QStringLiteral("停用")) {
        MessageWarn(QStringLiteral("该用户是系统管理员,不能被停用"));
        ZQDBComboBox1->setText(QStringLiteral("有效"));
        if (Query->state() == db::dsEdit || Query->state() == db::dsInsert)
            Query->fieldByName(QStringLiteral("STOP_RIGHT")).setAsString(QStringLiteral("有效"));
    }
    // A category right of a category or user deleted on another desktop since the page was read
    // would go to the next category or user given that id: both are looked for in the save's
    // transaction.
    enum class Gone { None, User, Category };
    // Holds records which row is missing and Refuse reads it to choose the message. Both capture
    // this variable by reference, while the two ids are captured by value as they stand before the
    // save.
    Gone gone = Gone::None;
    if (ActivePage() == CategoryPage && QyRight->active()
        && (QyRight->state() == db::dsInsert || QyRight->state() == db::dsEdit)) {
        const QString user = QyRight->fieldByName(QStringLiteral("USE_ID")).asString();
        const QString type = QyRight->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString();
        QyRight->LockedCheck.Holds = [&gone, user, type] {
            // The user is looked for first, so when both rows are gone the message is the one
            // about the user.
            if (!userThere(user))
                gone = Gone::User;
            else if (!rowThere(QStringLiteral("ZQ_ARCHIVE_TYPE_TABLE"), QStringLiteral("ARCHIVE_TYPE_ID"), type))
                gone = Gone::Category;
            return gone == Gone::None;
        };
        QyRight->LockedCheck.Refuse = [&gone] {
            MessageWarn(gone == Gone::Category ? QStringLiteral("错误的档案类别") : zqquery::RowGoneMessage);
        };
    }
    // Drops the two callbacks on the way out, also when the save throws. They refer to a local
    // variable, and a later save of QyRight must not call them after that variable has ceased to
    // exist.
    auto once = qScopeGuard([this] { QyRight->LockedCheck = {}; });
    TZQDForm::button_saveClick(sender);
    // Needs all three: the users page, a row started with the add button, and a save that
    // succeeded. An ordinary edit therefore says nothing about passwords.
    if (ActivePage() == UserPage && AddingRow && ActiveQuery->LastOperationOk)
        MessageWarn(QStringLiteral("新用户已设置初始口令，请该用户登录后修改自己的口令"));
    AddingRow = false;
}

void TUserForm::button_deleteClick(QObject *sender)
{
    if (!Query->active() || Query->isEmpty())
        return;
    // Category rights have nothing hanging on them and take the base class's way. The code below
    // concerns users and what belongs to them.
    if (ActivePage() != UserPage) {
        TZQDForm::button_deleteClick(sender);
        return;
    }
    if (Query->fieldByName(QStringLiteral("SYS_USER")).asString().trimmed() == kYes) {
        MessageWarn(QStringLiteral("该用户是系统管理员，不能被删除"));
        return;
    }
    if (!MessageAsk(QStringLiteral("请确认是否删除")))
        return;
    // The user's rights and category rights go with him, in one transaction: a user made later
    // with the same number starts with none.
    const QString userId = Query->fieldByName(QStringLiteral("USE_ID")).asString();
    // Taken from Query itself, so that the two direct statements and the deletion of the user's
    // row through Query run on the same connection and inside the same transaction.
    db::Database *database = Query->database();
    database->startTransaction();
    try {
        const SqlParams user{{QStringLiteral("ID"), userId}};
        database->execute(QStringLiteral("DELETE FROM SYS_RIGHT_TABLE WHERE USE_ID = :ID"), user.named());
        database->execute(QStringLiteral("DELETE FROM SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = :ID"), user.named());
        // The user has already confirmed above; a second question here would also keep the
        // transaction open while it waited for an answer.
        Query->NoDeleteConfirm = true;
        Query->DeleteData();
        database->commit();
    } catch (...) {
        // Brings back the rights already deleted when a later statement fails, then passes the
        // exception on to the caller.
        database->rollback();
        throw;
    }
}

void TUserForm::button_findClick(QObject *)
{
    if (!FindSimpleFormDialog->Execute())
        return;
    // When all data is asked for, the prepared statement without a WHERE is used, since an empty
    // condition after WHERE would be no valid SQL. Otherwise the dialog's condition is set between
    // the head and the sort order.
    const QString sql = FindSimpleFormDialog->IsAllData()
                            ? FindSimpleFormDialog->AllDataSql
                            : QStringLiteral("SELECT * FROM SYS_USER_TABLE WHERE ") + FindSimpleFormDialog->Condition()
                                  + QStringLiteral(" ORDER BY USE_ID");
    OpenWithProgress(*Query, sql);
}

void TUserForm::button_printClick(QObject *)
{
    if (!Query->active())
        return;
    // The report is kept in a member because the preview handler below reads it through this. The
    // five column widths add up to 1800 in the report's units.
    LastReport = ListReport(QStringLiteral("用户列表"), QString(),
                            {{QStringLiteral("用户编号"), QStringLiteral("USE_ID"), 300},
                             {QStringLiteral("用户姓名"), QStringLiteral("USE_NAME"), 400},
                             {QStringLiteral("用户状态"), QStringLiteral("STOP_RIGHT"), 250},
                             {QStringLiteral("注册日期"), QStringLiteral("CREATE_DATE"), 300},
                             {QStringLiteral("备注"), QStringLiteral("NOTE"), 550}},
                            Query, 38);
    // Repeats the 38 rows given to ListReport above for each page that starts; the two numbers
    // belong together. Both handlers are set before prepare(), so that they are in place when the
    // pages are made.
    LastReport->OnStartPage = [](report::Report &r, int) { r.RowsPerPage = 38; };
    LastReport->OnPreview = [this](report::Report &) {
        OpenGridPreview(this, LastReport, Query,
                        {{QStringLiteral("USE_ID"), QStringLiteral("用户编号")},
                         {QStringLiteral("USE_NAME"), QStringLiteral("用户姓名")},
                         {QStringLiteral("STOP_RIGHT"), QStringLiteral("用户状态")},
                         {QStringLiteral("NOTE"), QStringLiteral("备注")},
                         {QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期")}},
                        true);
    };
    LastReport->prepare();
    LastReport->preview();
}

void TUserForm::DSStateChange(QObject *)
{
    const db::DataSetState s = DS->state();
    // While a row is being edited or inserted, moUpDn is taken out and moEnter alone remains; in
    // the other states both apply.
    ZQChild->Options = (s == db::dsEdit || s == db::dsInsert) ? int(moEnter) : (moEnter | moUpDn);
}

void TUserForm::DBGrid1ApplyCellAttr(dbui::DBGrid *, dbui::CellPaint &cell)
{
    db::Field *sys = Query->findField(QStringLiteral("SYS_USER"));
    if (!sys || cell.row < 0)
        return;
    // The value is read by the row being painted and not from the current record, because the grid
    // paints many rows while Query stands on one. Rows of ordinary users keep their normal
    // colours.
    if (Query->rowValue(cell.row, *sys).toString().trimmed() != kYes)
        return;
    // A selected cell changes its font colour only, so the grid's selection background stays
    // visible.
    if (cell.selected) {
        cell.fontColor = ui::toQColor(ui::Color(0xE6FFE6));
    } else {
        cell.background = ui::toQColor(ui::Color(0xD6FFC8));
        cell.fontColor = Qt::black;
    }
}

// ---- rights page -------------------------------------------------------------------------------

void TUserForm::ZQDBListBoxUserClick(QObject *)
{
    // Both lists have to be clicked before any rights are loaded. A list can have a current row
    // without the administrator having chosen it, so a current row alone is not taken as a choice.
    UserClicked = true;
    CheckSelect();
}

void TUserForm::ZQDBListBoxProgramClick(QObject *)
{
    ProgramClicked = true;
    CheckSelect();
}

void TUserForm::ZQDBComboBoxComposeClick(QObject *)
{
    if (ZQDBComboBoxCompose->currentIndex() < 0 || !SYS_COMPOSE_TABLEQuery->active()
        || SYS_COMPOSE_TABLEQuery->isEmpty()) {
        checked_cancel();
        return;
    }
    // The query is closed before its parameter changes and then reopened, so the program list
    // shows the programs of the newly chosen group.
    SYS_PROGRAM_TABLEQuery->CloseData();
    SYS_PROGRAM_TABLEQuery->paramByName(QStringLiteral("COMPOSE_ID"))
        .setValue(SYS_COMPOSE_TABLEQuery->fieldByName(QStringLiteral("COMPOSE_ID")).asInteger());
    SYS_PROGRAM_TABLEQuery->OpenData();
    // A complete earlier choice opens the boxes first. CheckSelect then replaces that choice with
    // the rows now current, or shuts the panel when the new group leaves no program selected.
    if (!ChosenUserId.trimmed().isEmpty() && !ChosenGroupId.trimmed().isEmpty() && !ChosenProgramId.trimmed().isEmpty())
        checked_enabled();
    else
        checked_cancel();
    CheckSelect();
}

void TUserForm::CheckSelect()
{
    if (!UserClicked || !ProgramClicked)
        return;
    // All sources must have a current row before fields are read from them. Otherwise the boxes
    // are cleared and disabled, so they cannot show rights of an earlier choice.
    if (ZQDBListBoxUser->currentRow() < 0 || ZQDBListBoxProgram->currentRow() < 0 || !SYS_PROGRAM_TABLEQuery->active()
        || SYS_PROGRAM_TABLEQuery->isEmpty() || Query->isEmpty()) {
        checked_cancel();
        return;
    }
    const QString user = Query->fieldByName(QStringLiteral("USE_ID")).asString().trimmed();
    const QString group = SYS_COMPOSE_TABLEQuery->fieldByName(QStringLiteral("COMPOSE_ID")).asString().trimmed();
    const QString program = SYS_PROGRAM_TABLEQuery->fieldByName(QStringLiteral("PROGRAM_ID")).asString().trimmed();
    // Clicking the same user and program again changes nothing, so the rights are not read a
    // second time.
    if (user == ChosenUserId && group == ChosenGroupId && program == ChosenProgramId)
        return;
    ChosenUserId = user;
    ChosenGroupId = group;
    ChosenProgramId = program;
    checked_enabled();
}

void TUserForm::checked_cancel()
{
    // Clearing a checked box runs BoxClick just as a click does. With this flag set the handler
    // returns at once; without it, clearing the display would withdraw the user's stored rights.
    UpdatingBoxes = true;
    Panel6->setEnabled(false);
    for (ui::CheckBox *b : {CB1, CB2, CB3, CB4, CB5, CB6}) {
        b->setEnabled(true);
        b->setChecked(false);
    }
    UpdatingBoxes = false;
}

// Maps a box to the column number that GetRight and SetRight expect. The numbers do not follow the
// box names: CB6 is 1 and CB2 is 3, while 2 belongs to no box. BoxClick uses the literal 3 for
// CB2, so the two places must agree.
int TUserForm::boxColumn(ui::CheckBox *box) const
{
    if (box == CB1) return 0;
    if (box == CB6) return 1;
    if (box == CB2) return 3;
    if (box == CB3) return 4;
    if (box == CB4) return 5;
    if (box == CB5) return 6;
    return -1;
}

// Loads the boxes for the chosen user and program in two passes. The first enables the boxes the
// program offers, the second ticks those the user holds. Both run under UpdatingBoxes, so loading
// writes nothing back.
void TUserForm::checked_enabled()
{
    UpdatingBoxes = true;
    for (ui::CheckBox *b : {CB1, CB2, CB3, CB4, CB5, CB6})
        b->setChecked(false);
    Panel6->setEnabled(true);
    // Pairs each box with the program column that says whether the right exists for that program.
    // If VERIFY_RIGHT holds "是", CB4 can be used; with another value it stays disabled and
    // unticked.
    const std::pair<ui::CheckBox *, const char *> offered[] = {
        {CB1, "ADD_RIGHT"}, {CB2, "BROWSE_RIGHT"}, {CB3, "PRINT_RIGHT"},
        {CB4, "VERIFY_RIGHT"}, {CB5, "CURRENCY_RIGHT"}, {CB6, "EDIT_RIGHT"}};
    const bool program = SYS_PROGRAM_TABLEQuery->active() && !SYS_PROGRAM_TABLEQuery->isEmpty();
    for (const auto &[box, column] : offered)
        box->setEnabled(program
                        && SYS_PROGRAM_TABLEQuery->fieldByName(QString::fromLatin1(column)).asString().trimmed() == kYes);
    UpdatingBoxes = false;
    // BoxClick ignores changes while this is false. It becomes true only at the end, so if one of
    // the checks below returns early, the boxes are not connected to stored rights.
    RightsLoaded = false;

    if (ChosenUserId.trimmed().isEmpty()) {
        MessageWarn(QStringLiteral("用户编号为空"));
        return;
    }
    if (ChosenGroupId.trimmed().isEmpty()) {
        MessageWarn(QStringLiteral("程序组编号为空"));
        return;
    }
    if (ChosenProgramId.trimmed().isEmpty()) {
        MessageWarn(QStringLiteral("程序编号为空"));
        return;
    }
    const QString user = Query->fieldByName(QStringLiteral("USE_ID")).asString();
    UpdatingBoxes = true;
    for (ui::CheckBox *b : {CB1, CB2, CB3, CB4, CB5, CB6}) {
        // Asks whether the box would be enabled with the panel enabled, which depends on the box
        // and the group box and not on the panel or the windows around it. Rights that the program
        // does not offer are not read.
        if (!b->isEnabledTo(Panel6))
            continue;
        QString value;
        ZQChild->GetRight(ChosenGroupId.toInt(), ChosenProgramId.toInt(), value, boxColumn(b), user);
        b->setChecked(value == kYes);
    }
    UpdatingBoxes = false;
    RightsLoaded = true;
}

// A box that already has the wanted state is left alone, so no right is written for it. This is
// also what ends the recursion when BoxClick sets CB2.
void TUserForm::setBox(ui::CheckBox *box, bool checked)
{
    // A change of state runs the box's handler (toggled), as a click does.
    if (box->isChecked() != checked)
        box->setChecked(checked);
}

// Asked before rights are written, so that none are stored under the number of a user deleted in
// the meantime. The administrator is told, and the callers then drop the change.
bool TUserForm::ChosenUserThere()
{
    if (userThere(Query->fieldByName(QStringLiteral("USE_ID")).asString()))
        return true;
    MessageWarn(zqquery::RowGoneMessage);
    return false;
}

void TUserForm::BoxClick(ui::CheckBox *box)
{
    // Changes made by the program while it loads or resets the boxes stop here; only changes made
    // after the rights were loaded are written.
    if (!RightsLoaded || UpdatingBoxes)
        return;
    if (!ChosenUserThere()) {
        // The box has already changed when this handler runs, so it is turned back to match the
        // stored right. The flag keeps that reversal from being handled as another click.
        UpdatingBoxes = true;
        box->setChecked(!box->isChecked());
        UpdatingBoxes = false;
        return;
    }
    const QString user = Query->fieldByName(QStringLiteral("USE_ID")).asString();
    const int group = ChosenGroupId.toInt(), program = ChosenProgramId.toInt();
    if (box == CB2) {
        // Browsing cannot be taken away while editing, printing or reviewing is granted.
        if (!CB1->isChecked() && !CB3->isChecked() && !CB4->isChecked()) {
            ZQChild->SetRight(group, program, CB2->isChecked() ? kYes : kNo, 3, user);
        } else {
            // Example: CB1 is ticked and CB2 is cleared by the user. Setting CB2 again runs this
            // handler a second time; there setBox finds the box ticked and does nothing, and the
            // right is written as yes. The line below then writes the same value once more.
            setBox(CB2, true);
            ZQChild->SetRight(group, program, kYes, 3, user);
        }
        return;
    }
    ZQChild->SetRight(group, program, box->isChecked() ? kYes : kNo, boxColumn(box), user);
    // Granting one of these three rights grants browsing too. If CB2 was clear, its own handler
    // runs and writes column 3, so nothing more needs to be stored here.
    if ((box == CB1 || box == CB3 || box == CB4) && box->isChecked())
        setBox(CB2, true);
}

void TUserForm::SpeedButton3Click(QObject *)
{
    // Asked once in advance so that a missing user gives a single message. BoxClick repeats the
    // check for each box that changes.
    if (RightsLoaded && !ChosenUserThere())
        return;
    // Boxes the program offers are ticked and the others cleared. Each box that changes writes its
    // right through BoxClick.
    for (ui::CheckBox *b : {CB1, CB3, CB4, CB2, CB5, CB6})
        setBox(b, b->isEnabledTo(Panel6));
}

void TUserForm::SpeedButton4Click(QObject *)
{
    if (RightsLoaded && !ChosenUserThere())
        return;
    // CB2 comes after the three rights that require it, so its own inversion is judged by their
    // new state. With CB1 and CB2 ticked and all boxes offered, CB1 goes off and CB3 and CB4 go
    // on; clearing CB2 is then refused, as those two need it, and it stays ticked.
    for (ui::CheckBox *b : {CB1, CB3, CB4, CB2, CB5, CB6})
        if (b->isEnabledTo(Panel6))
            setBox(b, !b->isChecked());
}

// ---- category page -----------------------------------------------------------------------------

void TUserForm::ZQTreeViewExpanding(QObject *, QTreeWidgetItem *node, bool &)
{
    // Cleared for whichever node is expanding and set again for the root only. Nodes under the
    // root thus get no level query, and the tree stays at first-level categories, the level at
    // which rights are kept.
    ZQTreeView->ClearLevelSql();
    if (node == ZQTreeView->RootNode())
        ZQTreeView->SetLevelSql(0,
            QStringLiteral("SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = 'G001'"),
            0, QString(), QString(), QStringLiteral(" ORDER BY ORDER_ID"));
}

void TUserForm::ZQTreeViewChange(QObject *, QTreeWidgetItem *node)
{
    if (node) {
        // The id is noted even while the tree is being built, because QyRightAfterInsert falls
        // back on it; opening the rights waits until building is over.
        CurrentTypeId = ZQTreeView->GetNodeId(node);
        if (!BuildingTree)
            OpenTypeRights();
    } else {
        // Without a node there is no category whose rights could be shown, so the rows go and the
        // id returns to the root's.
        QyRight->CloseData();
        CurrentTypeId = QStringLiteral("G001");
    }
}

// Shows the rights of the category selected in the tree. A node at whatever depth is traced to its
// first-level category, whose name and id are used; for the root or no selection the name is empty
// and the root's id is used.
void TUserForm::OpenTypeRights()
{
    if (ActivePage() != CategoryPage)
        return;
    QTreeWidgetItem *node = ZQTreeView->currentItem();
    const bool category = node && node != ZQTreeView->RootNode();
    const QString id = category ? ZQTreeView->GetTopLevelId(node) : QStringLiteral("G001");
    ZQEdit61->setText(category ? ZQTreeView->GetTopLevelName(node) : QString());
    // Keeps the open rows when the category is the same as before, as happens on returning to the
    // page. Closing and reopening would lose the current row.
    if (QyRight->active() && QyRight->paramByName(QStringLiteral("ARCHIVE_TYPE_ID")).value().toString() == id)
        return;
    QyRight->CloseData();
    // Set between closing and opening, so that the query runs with the new category.
    QyRight->paramByName(QStringLiteral("ARCHIVE_TYPE_ID")).setValue(id);
    QyRight->OpenData();
}

// Fills in the category, which no control on the page shows. It is part of the row's key and is
// found in the same way as in OpenTypeRights, so a new right belongs to the category whose rows
// are on screen.
void TUserForm::QyRightAfterInsert(db::Query &q)
{
    QTreeWidgetItem *node = ZQTreeView->currentItem();
    q.fieldByName(QStringLiteral("ARCHIVE_TYPE_ID"))
        .setAsString(node && node != ZQTreeView->RootNode() ? ZQTreeView->GetTopLevelId(node) : CurrentTypeId);
}

// Locks the tree during an edit or insert. Selecting another category would make OpenTypeRights
// close QyRight while a row is still unsaved.
void TUserForm::DSRightStateChange(QObject *)
{
    const db::DataSetState s = DSRight->state();
    ZQTreeView->setEnabled(s != db::dsInsert && s != db::dsEdit);
}

// Lets the administrator choose the user of the category right being edited. The result is true
// when a list was read but no user was taken, because it was empty or the dialog was not
// confirmed. It is false after a user was taken, and also when no row is being edited, in which
// case nothing is opened.
bool TUserForm::PickRightUser(bool force)
{
    if (QyRight->state() != db::dsInsert && QyRight->state() != db::dsEdit)
        return false;
    auto *picker = ui::createForm<TSelectForm>(nullptr);
    picker->Query_Select->setDatabaseName(DossaroSQLDataBase);
    picker->Query_Select->sql().setText(QStringLiteral("SELECT USE_ID,USE_NAME FROM SYS_USER_TABLE ORDER BY USE_ID"));
    picker->Query_Select->open();
    picker->DBGrid->setColor(ui::Color(DefaultEditColor));
    picker->Query_Select->fieldByName(QStringLiteral("USE_ID")).setDisplayLabel(QStringLiteral("用户编号"));
    picker->Query_Select->fieldByName(QStringLiteral("USE_NAME")).setDisplayLabel(QStringLiteral("用户姓名"));
    bool take = false;
    bool handled = true;
    if (picker->Query_Select->isEmpty()) {
        MessageWarn(QStringLiteral("用户资料数据库不能找不到符合条件的用户记录"));
    } else if (picker->Query_Select->recordCount() == 1 && !force) {
        // A single user is taken without showing the list, since there is nothing to choose. With
        // force set, the list opens even then.
        take = true;
    } else {
        take = picker->showModal() == ui::mrOk;
        handled = !take;
    }
    if (take) {
        const QString id = picker->Query_Select->fieldByName(QStringLiteral("USE_ID")).asString();
        const QString name = picker->Query_Select->fieldByName(QStringLiteral("USE_NAME")).asString();
        // The name is written for display only, as UpRight does not save it; USE_ID is the value
        // that is stored. Both come from the same row of the list.
        QyRight->fieldByName(QStringLiteral("USE_NAME")).setAsString(name);
        QyRight->fieldByName(QStringLiteral("USE_ID")).setAsString(id);
        ZQComboEdit2->setText(name);
        // The focus goes on to the note, the next field the administrator can fill in.
        ZQDBEdit9->setFocus();
        handled = false;
    }
    // The picker was created without an owner, so it is freed here on each path that created it.
    // The id and name were copied into strings and fields before this.
    picker->free();
    return handled;
}
