/*
 * Builds and drives a window with a category tree on the left and the records of the chosen
 * category on the right. A node change stores the category in TypeId and calls openCategoryList,
 * for which the protected steps here supply the condition, the sort order and the reopening of the
 * query. OpenedTypeId and QueryCurrent record what the open list was built for, so that
 * listIsCurrent can tell whether it still fits. The widgets come from buildCategoryList, their
 * settings from startCategoryList and the nodes from buildCategoryTree, in that order. A find
 * resets the recorded state and so forces a fresh list.
 */
#include "archive/CategoryListFormUnit.h"

#include "components/SelectArchivesTypeFormUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "frame/PrintEntryUnit.h"
#include "frame/ZQFormStepsUnit.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/PickListUnit.h"
#include "lib/SharedSettingsUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQThreadUnit.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScopeGuard>

namespace {

// Serves both as the whole condition line when nothing is restricted and as the prefix that
// runFind puts before the dialog's condition text.
const QString kFindCaption = QStringLiteral("查找条件：");
const QString kFieldTable = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");

constexpr int kTreeWidth = 220;
// Height of the condition line and of the band under the list alike; resizeEvent takes it off
// twice to get the grid's height.
constexpr int kLineHeight = 22;

// The tree's pictures: 0 a closed folder (a collapsed node), 1 an open one (an expanded node);
// the tree gives a node without children picture 2, which is the closed folder as well.
QIcon folderPicture(bool open)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x9a, 0x6b, 0x00));
    p.setBrush(QColor(0xf0, 0xc0, 0x40));
    p.drawRoundedRect(QRectF(1.5, 3.5, 6, 3), 1, 1);   // the tab
    p.drawRect(QRectF(1.5, 5.5, 13, 8.5));
    if (open) {
        p.setBrush(QColor(0xfb, 0xe0, 0x8a));
        // The lighter front flap is slanted and painted last, over the body, which is what tells
        // the open folder from the closed one at 16 pixels.
        const QPointF front[] = {{3.5, 8.5}, {15.5, 8.5}, {13.5, 14}, {1.5, 14}};
        p.drawPolygon(front, 4);
    }
    return QIcon(pixmap);
}

} // namespace

TCategoryListForm::TCategoryListForm(QWidget *owner) : TZQDForm(owner) {}

TCategoryListForm::~TCategoryListForm() = default;

void TCategoryListForm::buildCategoryList(bool fieldUpdates, const std::function<QWidget *(QWidget *pane)> &makeCover,
                                          const QString &findCaption, const QString &progressCaption)
{
    Button_Move = ToolBar1->addButton(QStringLiteral("关闭F12"), QStringLiteral("Button_Move"));
    // Runs after addButton so that the new close button gets the common width too.
    for (ui::ToolButton *b : ToolBar1->buttons())
        b->setFixedWidth(55);

    QyArchiveType = new db::Query(this);
    QyArchiveType->setObjectName(QStringLiteral("QyArchiveType"));
    ui::setOwner(QyArchiveType, this);
    // No database is named yet: reopenCategoryList sets it and opens the query each time the list
    // is read.
    QyArchiveType->sql().setText(QStringLiteral("SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE"));

    QyFieldName = new TZQQuery(this);
    QyFieldName->setObjectName(QStringLiteral("QyFieldName"));
    QyFieldName->sql().setText(QStringLiteral("SELECT * FROM ") + kFieldTable + QStringLiteral(" ORDER BY FIELD_ORDER"));
    QyFieldName->setCachedUpdates(true);
    UPFieldName = new db::UpdateSql(this);
    UPFieldName->setObjectName(QStringLiteral("UPFieldName"));
    ui::setOwner(UPFieldName, this);
    // The list is cut at comma plus space, so that separator has to stay exact, also across the
    // line ends of the literal. FIELD_NAME, for example, becomes "FIELD_NAME = :FIELD_NAME" for
    // the update and ":FIELD_NAME" for the insert.
    const QString columns = QStringLiteral(
        "FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_WIDTH, FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, "
        "FIELD_ORDER_TYPE, FIELD_ORDER, FIELD_ITERATION");
    QStringList sets, values;
    for (const QString &c : columns.split(QStringLiteral(", "))) {
        sets << c + QStringLiteral(" = :") + c;
        values << QStringLiteral(":") + c;
    }
    // FIELD_NAME is itself among the columns being set, so the row has to be found by its old
    // value; with the new one a renamed field would not match its stored row.
    if (fieldUpdates)
        UPFieldName->modifySql().setText(QStringLiteral("update ") + kFieldTable + QStringLiteral(" set ")
                                         + sets.join(QStringLiteral(", "))
                                         + QStringLiteral(" where FIELD_NAME = :OLD_FIELD_NAME"));
    UPFieldName->insertSql().setText(QStringLiteral("insert into ") + kFieldTable + QStringLiteral(" (") + columns
                                     + QStringLiteral(") values (") + values.join(QStringLiteral(", ")) + QStringLiteral(")"));
    if (fieldUpdates)
        UPFieldName->deleteSql().setText(QStringLiteral("delete from ") + kFieldTable
                                         + QStringLiteral(" where FIELD_NAME = :OLD_FIELD_NAME"));
    QyFieldName->setUpdateObject(UPFieldName);

    // The panes get no geometry here. resizeEvent places them and uses the pointers unchecked, so
    // this method has to run in the constructor, before the first resize event arrives.
    PanelTree = new ui::Panel(Panel1);
    ui::setName(PanelTree, QStringLiteral("PanelTree"));
    PanelTree->setBevelOuter(ui::Bevel::None);
    ZQTreeView = new TZQTreeView(PanelTree);
    ZQTreeView->setObjectName(QStringLiteral("ZQTreeView"));
    ZQTreeView->setColor(0xF7F797);
    ZQTreeView->setReadOnly(true);
    ZQTreeView->setRootIsDecorated(false);
    ZQTreeView->setIndentation(27);
    ZQTreeView->SetColor = true;
    ZQTreeView->SelectColor = ui::clBlack;
    ZQTreeView->Images = {folderPicture(false), folderPicture(true), folderPicture(false)};

    PanelList = new ui::Panel(Panel1);
    ui::setName(PanelList, QStringLiteral("PanelList"));
    PanelList->setBevelOuter(ui::Bevel::None);
    Panel4 = new ui::Panel(PanelList);
    ui::setName(Panel4, QStringLiteral("Panel4"));
    ZQ3DLabel1 = new TZQ3DLabel(Panel4);
    ZQ3DLabel1->setObjectName(QStringLiteral("ZQ3DLabel1"));
    ZQ3DLabel1->SetAutoSize(false);
    ZQ3DLabel1->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    ZQ3DLabel1->SetCaption(kFindCaption);
    // Made before the grid on the same parent: Qt stacks later siblings on top, so the grid covers
    // this widget while visible. makeCover must return a widget, since resizeEvent sets its
    // geometry without a null check.
    ListCover = makeCover(PanelList);
    DBGrid1 = new TZQNDBGrid(PanelList);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DS);
    ui::setWidgetColor(DBGrid1, 0xFFACFF);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setFooterRowCount(1);
    DBGrid1->OnDblClick = [this](QObject *s) { DBGrid1DblClick(s); };
    DBGrid1->OnRightClick = [this](dbui::DBGrid *, QPoint) { DBGrid1->RestoreDefaultLayout(); };
    Query->DBNGride = DBGrid1;
    Query->ZQDS = DS;

    Panel3 = new ui::Panel(PanelList);
    ui::setName(Panel3, QStringLiteral("Panel3"));

    FindFormDialog = NewFindFormDialog(this, findCaption,
        [this](QString &v, QString &id, QString &f) { FindFormDialogPopupWindow(v, id, f); });
    ui::setOwner(FindFormDialog, this);

    ZQThread = new TZQThread(this);
    ZQThread->setObjectName(QStringLiteral("ZQThread"));
    ZQThread->Caption = progressCaption;

    // The lambdas call virtual methods, so each event reaches the derived window's own handler
    // although the wiring is done here.
    DS->OnStateChange = [this](QObject *s) { DSStateChange(s); };
    button_find->OnClick = [this](QObject *s) { button_findClick(s); };
    button_print->OnClick = [this](QObject *s) { button_printClick(s); };
    Button_Other->OnClick = [this](QObject *s) { Button_OtherClick(s); };
    Button_Move->OnClick = [this](QObject *s) { Button_MoveClick(s); };

    connect(ZQTreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *n) { ZQTreeViewCollapsing(n); });
    ZQTreeView->OnExpanding = [this](QObject *s, QTreeWidgetItem *n, bool &allow) { ZQTreeViewExpanding(s, n, allow); };
    ZQTreeView->OnChangeNode = [this](QObject *s, QTreeWidgetItem *n) { ZQTreeViewChange(s, n); };
}

void TCategoryListForm::resizeEvent(QResizeEvent *e)
{
    TZQDForm::resizeEvent(e);
    const int w = Panel1->width(), h = Panel1->height();
    PanelTree->setGeometry(0, 0, kTreeWidth, h);
    ZQTreeView->setGeometry(0, 0, kTreeWidth, h);
    // Whatever the tree leaves goes to the list, and the clamps keep sizes from turning negative
    // in a very small window. With Panel1 at 1000 x 600 the list pane is 780 wide, the band starts
    // at 578, and the grid runs from 22 with a height of 556.
    PanelList->setGeometry(kTreeWidth, 0, std::max(0, w - kTreeWidth), h);
    const int lw = PanelList->width(), lh = PanelList->height();
    Panel4->setGeometry(0, 0, lw, kLineHeight);
    Panel3->setGeometry(0, std::max(0, lh - kLineHeight), lw, kLineHeight);
    const QRect list(0, kLineHeight, lw, std::max(0, lh - 2 * kLineHeight));
    DBGrid1->setGeometry(list);
    ListCover->setGeometry(list);
    // Both calls come last because they follow the new panel sizes: showConditionLine reads the
    // width Panel4 has just been given.
    Panel3Resize();
    showConditionLine();
}

// ---- creation and showing -------------------------------------------------------------------

void TCategoryListForm::FormCreate(QObject *sender)
{
    // The limits are strict so that the fixed size stays at least one pixel each way. A client
    // area of 1280 x 900 gives a window of 1270 x 865; without a usable area the window gets a
    // default size and stays resizable.
    if (MainClientHeight > 35 && MainClientWidth > 10)
        setFixedSize(MainClientWidth - 10, MainClientHeight - 35);
    else
        resize(1014, 733);
    TZQDForm::FormCreate(sender);
}

void TCategoryListForm::startCategoryList(const QString &layoutFormKey, const QString &findTable)
{
    SizeArchiveFieldArrays(Fields);
    SetupListGrid(DBGrid1, true, layoutFormKey, QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE"));
    ComposeName = QStringLiteral("档案管理");
    FindCaption = kFindCaption;
    ColourFindFormDialog(FindFormDialog);
    FindFormDialog->AllDataSql = findTable;
    AutoNumbered = IsSettingOn(QStringLiteral("档案编号"));
    Query->SetStatusEditValue(QStringLiteral("未审核"));
    ReadFileServerSettings();

    ZQTreeView->HookTreeEvents();
    // While this is set, ZQTreeViewChange notes the node but opens no list, so building the tree
    // does not start a query for a node that merely becomes current.
    TreeLoading = true;
    TypeId = ArchiveTypeRootId;
    ZQTreeView->RootName = QStringLiteral("档案类别");
    ZQTreeView->RootId = TypeId;
    ZQTreeView->DataBaseName = DossaroSQLDataBase;
    ZQTreeView->SetLevelSql(1, QString(), 0, QString(), QStringLiteral("A"), QString());
}

void TCategoryListForm::buildCategoryTree()
{
    ZQTreeView->BuildTree();
    // SelectedNode is a plain pointer into the tree, so it is taken anew after each build. It
    // stays null if there is no root, a case buildTypeCondition handles separately.
    SelectedNode = ZQTreeView->RootNode();
    if (SelectedNode)
        ZQTreeView->setCurrentItem(SelectedNode);
}

void TCategoryListForm::FormDestroy(QObject *sender)
{
    TZQDForm::FormDestroy(sender);
    Fields.SortCaptions.clear();
    Fields.SortFields.clear();
    // The pointer is cleared after the release so that a second pass through here does not free
    // the chooser again.
    if (TypeChooser) {
        TypeChooser->free();
        TypeChooser = nullptr;
    }
}

void TCategoryListForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    // Each key appears once in the table, so one key press fires at most one button; other keys
    // fall through the loop without effect.
    const std::pair<int, QWidget *> keys[] = {
        {Qt::Key_F5, button_add},   {Qt::Key_F6, button_edit},   {Qt::Key_F7, button_delete},
        {Qt::Key_F8, button_save},  {Qt::Key_F9, button_cancel}, {Qt::Key_F10, button_find},
        {Qt::Key_F11, button_print}, {Qt::Key_F12, Button_Move}};
    for (const auto &[k, button] : keys)
        if (key == k)
            FireFunctionButton(button, this);
}

// ---- the tree -------------------------------------------------------------------------------

void TCategoryListForm::ZQTreeViewCollapsing(QTreeWidgetItem *node)
{
    if (node)
        ZQTreeView->SetNodeImages(node, 0, 0);
}

void TCategoryListForm::ZQTreeViewChange(QObject *, QTreeWidgetItem *node)
{
    if (node) {
        // Node, id and name are set before the list is asked for, because buildTypeCondition and
        // listIsCurrent work from these fields and take no arguments for them.
        SelectedNode = node;
        TypeId = ZQTreeView->GetNodeId(node);
        TypeName = ZQTreeView->GetNodeName(node);
        if (!TreeLoading)
            openCategoryList();
    } else {
        Query->CloseData();
        TypeId = ArchiveTypeRootId;
        TypeName.clear();
        SelectedNode = nullptr;
    }
}

// ---- find, the list and its printout --------------------------------------------------------

bool TCategoryListForm::runFind()
{
    // A cancelled dialog leaves FindWhere and FindCaption as they were, so the condition in force
    // stays valid for the open list.
    if (!FindFormDialog->Execute())
        return false;
    if (FindFormDialog->IsAllData()) {
        FindWhere.clear();
        FindCaption = kFindCaption;
    } else {
        // The dialog's pieces are joined with nothing between them, so each has to bring its own
        // connective and spaces. The parentheses keep an OR inside from binding to a term placed
        // next to the condition.
        FindWhere = QStringLiteral("(") + FindFormDialog->Conditions().join(QString()) + QStringLiteral(")");
        FindCaption = kFindCaption + FindFormDialog->ConditionText();
    }
    return true;
}

void TCategoryListForm::runFirstFind(const QString &noRowCondition)
{
    if (!runFind()) {
        // At the first show there is no earlier condition to fall back on, so a cancelled dialog
        // gets the caller's condition instead of an unrestricted list.
        FindWhere = noRowCondition;
        FindCaption = QStringLiteral("查找条件：不显示资料");
    }
}

void TCategoryListForm::button_findClick(QObject *)
{
    if (!runFind())
        return;
    // Emptying OpenedTypeId makes buildTypeCondition build again even for the same category, and
    // emptying SortOrder makes chooseSortOrder ask again. QueryCurrent is dropped because the open
    // rows belong to the previous find condition.
    OpenedTypeId.clear();
    SortOrder.clear();
    showConditionLine();
    QueryCurrent = false;
    openCategoryList();
}

void TCategoryListForm::FindFormDialogPopupWindow(QString &value, QString &id, QString &fieldName)
{
    PickTextFieldValue(value, id, fieldName, false);
}

bool TCategoryListForm::listIsCurrent() const
{
    // Three things must agree: the query is open, it was built for the current category, and no
    // find has changed the condition since. The last is tracked by QueryCurrent, which
    // button_findClick clears and reopenCategoryList sets.
    return Query->GetActive() && OpenedTypeId == TypeId && QueryCurrent;
}

void TCategoryListForm::buildTypeCondition(bool limitToRegions)
{
    if (!SelectedNode) {
        // This case is written on each call, whatever OpenedTypeId says, and the bound values are
        // dropped because the text holds no parameter.
        TypeCondition = QStringLiteral("ARCHIVE_TYPE_ID = 'A'");
        TypeParams.clear();
    } else if (TypeId != OpenedTypeId) {
        // Reached only for a category other than the last one built; otherwise TypeCondition and
        // TypeParams stay together as they are.
        const int level = ui::TreeView::level(SelectedNode);
        TypeParams.clear();
        if (level >= 1) {
            // Relies on ids growing by three characters per level, with a child's id starting with
            // its parent's. At level 2 the first 6 characters of a record's category are compared
            // with the 6-character TypeId, which takes in the category itself and all below it.
            TypeCondition = QStringLiteral(" SUBSTRING(ARCHIVE_TYPE_ID ,1,  ") + QString::number(3 * level)
                            + QStringLiteral(") = :TYPEID");
            TypeParams.insert(QStringLiteral("TYPEID"), TypeId);
        } else if (!limitToRegions) {
            // An empty text stands for no restriction, so a caller putting together a WHERE clause
            // has to allow for it.
            TypeCondition.clear();
        } else {
            // Rights are held for first-level categories, hence the comparison of the first three
            // characters only; a record deeper in the tree is admitted through its first-level
            // ancestor.
            TypeCondition = QStringLiteral(" SUBSTRING(ARCHIVE_TYPE_ID,1,3) IN (SELECT ARCHIVE_TYPE_ID FROM "
                                           "SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = :USERID)");
            TypeParams.insert(QStringLiteral("USERID"), CurrentUserId);
        }
    }
    // Noted before the list is opened, so this alone does not prove that rows are there;
    // listIsCurrent also asks whether the query is active.
    OpenedTypeId = TypeId;
}

void TCategoryListForm::chooseSortOrder()
{
    // With fewer than two sort fields there is nothing to choose and the question is skipped. The
    // result, the fallback included, stays in SortOrder, so the user is not asked again until
    // button_findClick clears it.
    if (SortOrder.isEmpty() && Fields.SortCaptions.size() >= 2)
        SortOrder = ChooseOrderBy(Fields.SortCaptions, Fields.SortFields, QString(), QStringLiteral("排序方式选择"));
    if (SortOrder.isEmpty())
        SortOrder = QStringLiteral(" ORDER BY ARCHIVE_ID");
}

void TCategoryListForm::reopenCategoryList(const QString &statement, const std::function<void()> &beforeOpen)
{
    Query->disableControls();
    // The guard also runs when a statement below throws, so the controls do not stay disabled. The
    // layout is applied only to an open query, and LayoutApplied is reset first so that
    // ApplyLayout does its work again for the new columns.
    auto enabled = qScopeGuard([this] {
        Query->enableControls();
        if (Query->GetActive()) {
            DBGrid1->LayoutApplied = false;
            DBGrid1->ApplyLayout();
        }
    });
    // The list is closed first and the type names are read in full before it opens again, so
    // that neither waits for the other's rows.
    Query->CloseData();
    QyArchiveType->close();
    QyArchiveType->setDatabaseName(DossaroSQLDataBase);
    QyArchiveType->open();
    QyArchiveType->last();
    Query->setParamCheck(true);
    // The statement has to contain TypeCondition whenever TypeParams has entries, since each key
    // (TYPEID or USERID) is looked up below as a parameter of this text.
    Query->sql().setText(statement + SortOrder);
    for (auto it = TypeParams.cbegin(); it != TypeParams.cend(); ++it)
        Query->paramByName(it.key()).setAsString(it.value().toString());
    // Called once the text and the category's values are in place, so the callback can still bind
    // parameters of its own. The test is needed because calling an empty std::function throws.
    if (beforeOpen)
        beforeOpen();
    Query->OpenData();
    // Not reached if opening throws, so a failed attempt does not mark the list as current.
    QueryCurrent = true;
}

void TCategoryListForm::printCategoryList(const QString &masterDataSetSpec, bool listKeepsRow)
{
    if (!SelectedNode) {
        MessageWarn(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    if (!PrintEntryAvailable())
        return;
    TPrintRequest request = ArchiveListPrintRequest(Fields, Query, masterDataSetSpec);
    if (listKeepsRow)
        request.ListQuery = Query;
    // The grid does not follow the cursor while the printout reads the rows; the guard turns the
    // controls on again on every way out, an exception included.
    Query->disableControls();
    auto enabled = qScopeGuard([this] { Query->enableControls(); });
    OpenPrintEntry(request);
}

void TCategoryListForm::showConditionLine()
{
    ZQ3DLabel1->SetCaption(FindCaption);
    // Leaves 5 pixels at each side and 3 above and below: 3 + 16 + 3 makes up the 22 of the line.
    ZQ3DLabel1->setGeometry(5, 3, std::max(0, Panel4->width() - 10), kLineHeight - 6);
}
