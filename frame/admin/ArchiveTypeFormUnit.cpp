/*
 * Edits a tree of archive categories, up to four levels deep, and prints it as an outline. The
 * selected tree node sets CurrentNode and CurrentTypeId, and OpenCurrentType loads that category's
 * record into Query, which the edits show through DS. Adding, saving and deleting wrap the base
 * form's button handlers: they prepare rules or checks first, let the base do the work and then
 * bring the tree in line with the outcome. Ids are built from the parent's id plus a three-digit
 * group, and what was drawn or tested before is tested again under a lock, since others may change
 * the table meanwhile. Printing fills QyPrint with outline lines and hands it to ListReport.
 */
#include "frame/admin/ArchiveTypeFormUnit.h"

#include "components/OwnPrintForm.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "frame/admin/AdminCommon.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/NumberingLockUnit.h"
#include "lib/ZQFun.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/report/Report.h"

#include <QResizeEvent>
#include <QScopeGuard>

using namespace admin;

namespace {

// Top categories carry this value as PRIOR_ID, but it is no part of their own ids: they are "001",
// "002" and so on, which is why the code swaps it for an empty prefix wherever an id is built.
const QString kRoot = ArchiveTypeRootId;
// The text breaks off after the equals sign on purpose; the parent's id is supplied afterwards, as
// with kCount below.
const QString kChildren = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString kCount = QStringLiteral("SELECT Count(ARCHIVE_TYPE_ID) FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString kTooManyChildren = QStringLiteral("该档案类别已有999个下级档案类别，不能再增加");

// The largest three-digit group right after the prefix among the ids of a query's first column.
int largestGroup(const QString &sql, const SqlParams &params, int prefixLength)
{
    int largest = 0;
    std::unique_ptr<db::Query> q = OpenSql(DossaroSQLDataBase, sql, params);
    for (q->first(); !q->eof(); q->next()) {
        // With a prefix of length 3, "001002" gives "002", and so does the deeper id "001002003",
        // so descendants count for the group they belong to.
        const QString group = q->field(0).asString().trimmed().mid(prefixLength, 3);
        bool ok = false;
        const int n = group.toInt(&ok);
        // Ids with no full three-digit group after the prefix are skipped, such as the parent's
        // own id, which leaves an empty rest. With no usable id the result is 0.
        if (ok && group.size() == 3)
            largest = qMax(largest, n);
    }
    return largest;
}

} // namespace

// Finds the group number for a new child of the parent. It takes the highest number in use plus
// one, so gaps are not filled: children 001 and 004 with a staged record under 006 give 7. A
// result of 0 means that 999 is taken, and callers must treat it as a refusal.
int NextCategoryGroup(const QString &parentId)
{
    const QString prefix = parentId == kRoot ? QString() : parentId;
    const int children = largestGroup(
        QStringLiteral("SELECT ARCHIVE_TYPE_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = :PARENT"),
        {{QStringLiteral("PARENT"), parentId}}, prefix.size());
    // Records of the staging store keep the id of the category they were imported into.
    const int staged = largestGroup(
        QStringLiteral("SELECT DISTINCT ARCHIVE_TYPE_ID FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID LIKE :PREFIX"),
        {{QStringLiteral("PREFIX"), prefix + QLatin1Char('%')}}, prefix.size());
    const int next = qMax(children, staged) + 1;
    return next > 999 ? 0 : next;
}

// Gives the blanks that line up names behind numbers of different length, where w is the digit
// count of the largest number. With w = 2, number 7 gets one blank, so "7. " is as wide as "12.";
// for w = 1 or above 3 nothing is added.
QString OutlineNumberPad(int w, int i)
{
    if (w == 2)
        return i < 10 ? QStringLiteral(" ") : QString();
    if (w == 3)
        return i < 10 ? QStringLiteral("  ") : i < 100 ? QStringLiteral(" ") : QString();
    return {};
}

TArchiveTypeForm::TArchiveTypeForm(QWidget *owner) : TZQDForm(owner)
{
    setObjectName(QStringLiteral("ArchiveTypeForm"));
    setCaption(QStringLiteral("档案类别录入编辑窗口"));
    setClientSize(760, 520);
    button_find->setVisible(false);
    Button_Other->setVisible(false);
    button_check->setVisible(false);

    Panel4 = new ui::Panel(Panel1);
    ui::setName(Panel4, QStringLiteral("Panel4"));
    Panel4->setBevelOuter(ui::Bevel::Lowered);
    ZQTreeView = new TZQTreeView(Panel4);
    ZQTreeView->setObjectName(QStringLiteral("ZQTreeView"));
    ZQTreeView->Images = TreePictures();

    Panel5 = new ui::Panel(Panel1);
    ui::setName(Panel5, QStringLiteral("Panel5"));
    Panel5->setBevelOuter(ui::Bevel::Lowered);
    ZQDBEdit3 = LabelledEdit(Panel5, QStringLiteral("ZQDBEdit3"), QStringLiteral("序号"), 10, 20, 60, 80, DS,
                             QStringLiteral("ORDER_ID"));
    ZQDBEdit3->EditType = etInteger;
    ZQDBEdit1 = LabelledEdit(Panel5, QStringLiteral("ZQDBEdit1"), QStringLiteral("档案类别"), 10, 55, 60, 300, DS,
                             QStringLiteral("ARCHIVE_TYPE_NAME"));
    ZQDBEdit2 = LabelledEdit(Panel5, QStringLiteral("ZQDBEdit2"), QStringLiteral("备注"), 10, 90, 60, 300, DS,
                             QStringLiteral("NOTE"));
    setTabOrder(ZQDBEdit3, ZQDBEdit1);
    setTabOrder(ZQDBEdit1, ZQDBEdit2);

    Panel3 = new ui::Panel(Panel1);
    ui::setName(Panel3, QStringLiteral("Panel3"));
    Panel3->setBevelOuter(ui::Bevel::Lowered);
    ZQDBEdit4 = LabelledEdit(Panel3, QStringLiteral("ZQDBEdit4"), QStringLiteral("修改人员"), 10, 15, 60, 110, DS,
                             QStringLiteral("EDIT_NAME"));
    ZQDBEdit5 = LabelledEdit(Panel3, QStringLiteral("ZQDBEdit5"), QStringLiteral("修改日期"), 200, 15, 60, 110, DS,
                             QStringLiteral("EDIT_DATE"));
    ZQDBEdit6 = LabelledEdit(Panel3, QStringLiteral("ZQDBEdit6"), QStringLiteral("建档人员"), 10, 48, 60, 110, DS,
                             QStringLiteral("CREATE_NAME"));
    ZQDBEdit7 = LabelledEdit(Panel3, QStringLiteral("ZQDBEdit7"), QStringLiteral("建档日期"), 200, 48, 60, 110, DS,
                             QStringLiteral("CREATE_DATE"));
    for (TZQDBEdit *e : {ZQDBEdit4, ZQDBEdit5, ZQDBEdit6, ZQDBEdit7})
        ui::setTag(e, 4);
    Label5 = new ui::Label(Panel1, QStringLiteral("一级档案分类可以定义档案的字段名称和数量，不同类别的档案可以有不同的字段。"));
    ui::setName(Label5, QStringLiteral("Label5"));
    Label5->setWordWrap(true);
    Label5->setStyleSheet(QStringLiteral("color: red;"));

    Query->SetTableName(QStringLiteral("ZQ_ARCHIVE_TYPE_TABLE"));
    Query->ActiveControl = QStringLiteral("ZQDBEdit1");
    Query->ZQDS = DS;
    // A deleted category takes its users' category rights with it, in the same transaction.
    Query->DetailTable = QStringLiteral("SYS_USER_REGION_RIGHT_TABLE");
    Query->KeyValue = QStringLiteral("ARCHIVE_TYPE_ID");
    Query->DetailDError = QStringLiteral("档案类别权限");
    // The key column is also among the columns written, so the row is found by the id it had when
    // read (:OLD_ARCHIVE_TYPE_ID) and not by the current one.
    SetTableUpdateSql(*UpdateSQL1, QStringLiteral("ZQ_ARCHIVE_TYPE_TABLE"),
                      {QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("PRIOR_ID"),
                       QStringLiteral("ORDER_ID"), QStringLiteral("NOTE"), QStringLiteral("CREATE_NAME"),
                       QStringLiteral("CREATE_DATE"), QStringLiteral("EDIT_NAME"), QStringLiteral("EDIT_DATE")},
                      {QStringLiteral("ARCHIVE_TYPE_ID")});
    Query->AfterInsert = [this](db::Query &q) { QueryAfterInsert(q); };
    DS->OnStateChange = [this](QObject *s) { DSStateChange(s); };

    // QyPrint serves as a scratch list for the printout: with cached updates its appended rows
    // stay in memory, and this form does not apply them to the table.
    QyPrint = new db::Query(this);
    QyPrint->setObjectName(QStringLiteral("QyPrint"));
    ui::setOwner(QyPrint, this);
    QyPrint->setDatabaseName(DossaroSQLDataBase);
    QyPrint->setCachedUpdates(true);
    QyPrint->sql().setText(QStringLiteral("SELECT  *  FROM  ZQ_ARCHIVE_NODE_NAME_TABLE WHERE ORDER_ID = :ORDER_ID"));

    ZQTreeView->OnExpanding = [this](QObject *s, QTreeWidgetItem *n, bool &a) { ZQTreeViewExpanding(s, n, a); };
    ZQTreeView->OnChangeNode = [this](QObject *s, QTreeWidgetItem *n) { ZQTreeViewChange(s, n); };
    connect(ZQTreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *n) { ZQTreeViewCollapsing(n); });
    button_print->OnClick = [this](QObject *s) { button_printClick(s); };
}

// The tree keeps a fixed width of 300 and the right-hand panels share the rest: a Panel1 of 752
// leaves them 752 - 314 = 438, with a margin of 4 at the right edge.
void TArchiveTypeForm::resizeEvent(QResizeEvent *e)
{
    TZQDForm::resizeEvent(e);
    const int w = Panel1->width(), h = Panel1->height();
    const int treeWidth = 300;
    Panel4->setGeometry(4, 4, treeWidth, h - 8);
    ZQTreeView->setGeometry(2, 2, treeWidth - 4, h - 12);
    Panel5->setGeometry(treeWidth + 10, 4, w - treeWidth - 14, 130);
    Panel3->setGeometry(treeWidth + 10, 140, w - treeWidth - 14, 82);
    Label5->setGeometry(treeWidth + 14, 232, w - treeWidth - 22, 44);
}

void TArchiveTypeForm::FormCreate(QObject *sender)
{
    TZQDForm::FormCreate(sender);
    FieldsRules = {Column(QStringLiteral("ORDER_ID"), QStringLiteral("序号"), QStringLiteral("C"), true, true),
                   Column(QStringLiteral("ARCHIVE_TYPE_ID"), QStringLiteral("记录编号"), QStringLiteral("C"), false, true),
                   Column(QStringLiteral("ARCHIVE_TYPE_NAME"), QStringLiteral("档案类别"), QStringLiteral("C"), true, true,
                          QStringLiteral("T")),
                   Column(QStringLiteral("NOTE"), QStringLiteral("备注"), QStringLiteral("C"), false, true),
                   Column(QStringLiteral("CREATE_NAME"), QStringLiteral("建档人员"), QStringLiteral("C"), false, true),
                   Column(QStringLiteral("CREATE_DATE"), QStringLiteral("建档日期"), QStringLiteral("D"), false, true),
                   Column(QStringLiteral("EDIT_NAME"), QStringLiteral("修改人员"), QStringLiteral("C"), false, true),
                   Column(QStringLiteral("EDIT_DATE"), QStringLiteral("修改日期"), QStringLiteral("D"), false, true)};
    // button_saveClick reaches this rule as CheckRules[0] and puts PRIOR_ID back as its key field,
    // so it has to stay the first rule and PRIOR_ID its first field. Together the two fields make
    // an order number unique among siblings, not in the whole table.
    CheckRules = {UniqueRule(QStringLiteral("SELECT ARCHIVE_TYPE_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE "),
                             {QStringLiteral("PRIOR_ID"), QStringLiteral("ORDER_ID")}, QStringLiteral("序号重复"),
                             ZQDBEdit3)};
    Query->SetFieldsData(FieldsRules);
    Query->SetCheckData(CheckRules);
    ComposeName = QStringLiteral("档案管理");
    ProgramName = QStringLiteral("档案类别资料录入编辑");
    ZQTreeView->HookTreeEvents();
    // The outline lines carry ORDER_ID 1, while this opens the query for 0: what is needed from
    // the table is its field layout, to which the lines are then appended.
    QyPrint->paramByName(QStringLiteral("ORDER_ID")).setValue(0);
    QyPrint->open();
    // OrderBy and CurrentTypeId must be set before the root is selected below, because
    // OpenCurrentType builds its statement from both.
    OrderBy = QStringLiteral(" ORDER BY ORDER_ID");
    CurrentTypeId = kRoot;
    ZQTreeView->RootId = kRoot;
    ZQTreeView->RootName = QStringLiteral("档案类别");
    ZQTreeView->DataBaseName = DossaroSQLDataBase;
    ZQTreeView->SetLevelSql(1, QString(), 0, QString(), QStringLiteral("A"), QString());
    ZQTreeView->BuildTree();
    // CurrentNode is set and the record opened explicitly, so the form does not depend on
    // setCurrentItem reporting a change. If it did report one, OpenCurrentType finds the record
    // already loaded and returns.
    if (QTreeWidgetItem *root = ZQTreeView->RootNode()) {
        ZQTreeView->setCurrentItem(root);
        CurrentNode = root;
        OpenCurrentType();
    }
}

// The insert and edit rules are built on show, so the stamps take the user and date of that
// moment. Both counters start without a scope; button_addClick finds them by field name and fills
// it in for the chosen parent.
void TArchiveTypeForm::FormShow(QObject *sender)
{
    TZQDForm::FormShow(sender);
    InsertRules = {Counter(QStringLiteral("ARCHIVE_TYPE_ID"), 3)};
    AddCreateStamps(InsertRules);
    InsertRules.append(Counter(QStringLiteral("ORDER_ID"), 0));
    EditRules = EditStamps();
    Query->SetInsertData(InsertRules);
    Query->SetEditData(EditRules);
    ZQTreeView->setFocus();
}

// Prepares the statements for reading a node's children just before it opens. Slot 0 lists the
// children and slot 1 counts those below them; both are cleared first, since the level decides
// which of them are set.
void TArchiveTypeForm::ZQTreeViewExpanding(QObject *, QTreeWidgetItem *node, bool &)
{
    ZQTreeView->ClearLevelSql();
    const int level = ui::TreeView::level(node);
    if (level == 0) {
        ZQTreeView->SetLevelSql(0, kChildren + QStringLiteral("'G001'"), 0, QString(), QString(),
                                QStringLiteral(" ORDER BY ORDER_ID"));
        ZQTreeView->SetLevelSql(1, kCount, 0, QString(), QStringLiteral("C"), QString());
    } else {
        ZQTreeView->SetLevelSql(0, kChildren, 0, QString(), QStringLiteral("C"), QStringLiteral(" ORDER BY ORDER_ID"));
        // No count is set when a node on level 4 opens, as button_addClick lets no category be
        // added below that level.
        if (level < 4)
            ZQTreeView->SetLevelSql(1, kCount, 0, QString(), QStringLiteral("C"), QString());
    }
}

// Follows the selection. A node without a record, or no node, closes the query and clears
// CurrentNode, which the button handlers take as nothing selected; CurrentTypeId falls back to the
// root so that it does not name the category left behind.
void TArchiveTypeForm::ZQTreeViewChange(QObject *, QTreeWidgetItem *node)
{
    if (node && TZQTreeView::NodeRecord(node)) {
        CurrentNode = node;
        CurrentTypeId = ZQTreeView->GetNodeId(node);
        OpenCurrentType();
    } else {
        Query->CloseData();
        CurrentTypeId = kRoot;
        CurrentNode = nullptr;
    }
}

void TArchiveTypeForm::ZQTreeViewCollapsing(QTreeWidgetItem *node)
{
    ZQTreeView->SetNodeImages(node, 0, 0);
}

// No edit on the form shows PRIOR_ID, so the parent is entered here; without it the new category
// would hang under no node and the order rule could not compare it with its siblings.
void TArchiveTypeForm::QueryAfterInsert(db::Query &q)
{
    q.fieldByName(QStringLiteral("PRIOR_ID")).setAsString(CurrentTypeId);
}

// The tree's panel is locked while a row is added or edited. The save takes CurrentTypeId as the
// parent of a new category, so the selection must not move before the row is saved or cancelled.
void TArchiveTypeForm::DSStateChange(QObject *)
{
    const db::DataSetState s = DS->state();
    Panel4->setEnabled(s != db::dsInsert && s != db::dsEdit);
}

// Loads the record of CurrentTypeId. A row being added or edited is left alone, so a call after a
// failed save does not lose the input, and a record already loaded is not read again.
void TArchiveTypeForm::OpenCurrentType()
{
    if (Query->state() == db::dsInsert || Query->state() == db::dsEdit)
        return;
    if (Query->active() && Query->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString().trimmed() == CurrentTypeId)
        return;
    Query->CloseData();
    // The id comes from the tree, never from typing; it is quoted all the same.
    Query->sql().setText(QStringLiteral("SELECT  *  FROM  ZQ_ARCHIVE_TYPE_TABLE WHERE  ARCHIVE_TYPE_ID = ")
                         + db::quoteLiteral(CurrentTypeId) + OrderBy);
    Query->OpenData();
}

// Adds a category under the selected one. The id's group is drawn before the base form starts the
// insert, so a full parent is refused without opening a row that would have to be cancelled.
void TArchiveTypeForm::button_addClick(QObject *sender)
{
    if (!CurrentNode) {
        MessageWarn(QStringLiteral("必须选择一个节点"));
        return;
    }
    // The root is level 0 and categories stand on levels 1 to 4, so a child of a level 4 node
    // would be a fifth level.
    if (ui::TreeView::level(CurrentNode) >= 4) {
        MessageWarn(QStringLiteral("挡案类别只能有四级"));
        return;
    }
    const int group = NextCategoryGroup(CurrentTypeId);
    if (group == 0) {
        MessageWarn(kTooManyChildren);
        return;
    }
    const QString prefix = CurrentTypeId == kRoot ? QString() : CurrentTypeId;
    // The scope limits both counters to the children of this parent, so order numbers are drawn
    // among siblings.
    const QString scope = QStringLiteral("  PRIOR_ID = ") + db::quoteLiteral(CurrentTypeId);
    for (TInsertData &rule : InsertRules) {
        if (rule.FieldName == QLatin1String("ARCHIVE_TYPE_ID")) {
            rule.IdPrefix = prefix;
            rule.CounterScope = scope;
        } else if (rule.FieldName == QLatin1String("ORDER_ID")) {
            rule.CounterScope = scope;
        }
    }
    // The base handler comes first because it opens the new row that the id below is written to.
    // Under parent "001", group 7 replaces the id with "001007"; arg pads the number with zeros to
    // three digits.
    TZQDForm::button_addClick(sender);
    // The id skips the groups that staged records still use.
    Query->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID"))
        .setAsString(prefix + QStringLiteral("%1").arg(group, 3, 10, QLatin1Char('0')));
    // button_saveClick compares against this text to tell a number left as drawn from one that was
    // typed.
    DrawnOrder = Query->fieldByName(QStringLiteral("ORDER_ID")).asString();
}

void TArchiveTypeForm::button_editClick(QObject *sender)
{
    if (!CurrentNode) {
        MessageWarn(QStringLiteral("必须选择一个节点"));
        return;
    }
    // The root's own record can be shown but not changed; the click is passed over without a
    // message.
    if (CurrentNode == ZQTreeView->RootNode())
        return;
    TZQDForm::button_editClick(sender);
}

// Deletes the selected category in two rounds: the tests up front give a quick refusal before the
// base form is called, and the same question is put again from BeforeDelete, where the answer can
// no longer change. The tree node goes last, and only after a successful delete.
void TArchiveTypeForm::button_deleteClick(QObject *sender)
{
    if (!CurrentNode) {
        MessageWarn(QStringLiteral("必须选择一个节点"));
        return;
    }
    if (CurrentNode == ZQTreeView->RootNode()) {
        MessageWarn(QStringLiteral("根节点不能删除"));
        return;
    }
    if (CurrentNode->childCount() > 0) {
        MessageWarn(QStringLiteral("请先删除该挡案类别的下级档案类别"));
        return;
    }
    const QString refusal = CategoryDeleteRefusal(CurrentTypeId);
    if (!refusal.isEmpty()) {
        MessageWarn(refusal);
        return;
    }
    // Asked again in the delete's transaction, after the question: another administrator may have
    // added a category under this one since the tree was read (the tree does not show it), a user
    // saved a record into it; either would be left in no category. The categories' lock (taken by
    // every addition) and the category's row (kept by every record saved into it) hold what is
    // found until the delete ends; a refusal is told after its transaction.
    QString refusedLate;
    const QString typeId = CurrentTypeId;
    const db::DataSetNotifyEvent before = Query->BeforeDelete;
    // The handler holds refusedLate by reference, so it must not outlive this call. The guard
    // below is declared after refusedLate and is therefore destroyed first, which puts the old
    // handler back while the string still exists, on an exception as well.
    Query->BeforeDelete = [&refusedLate, typeId, before](db::Query &q) {
        if (before)
            before(q);
        if (db::Database *database = q.database())
            LockNumberingScopes(*database, {QStringLiteral("ZQ_ARCHIVE_TYPE_TABLE")});
        refusedLate = CategoryDeleteRefusal(typeId, true);
        // Abort leaves the delete from inside its handler; the catch below shows the reason and
        // passes the exception on, so callers still see an aborted delete.
        if (!refusedLate.isEmpty())
            throw core::Abort();
    };
    auto restore = qScopeGuard([this, before] { Query->BeforeDelete = before; });
    try {
        TZQDForm::button_deleteClick(sender);
    } catch (const core::Abort &) {
        if (!refusedLate.isEmpty())
            MessageWarn(refusedLate);
        throw;
    }
    if (Query->LastOperationOk)
        ZQTreeView->DeleteNode(CurrentNode, false);
}

// Returns the reason why a category must stay, or an empty string when it may go. With locked set
// it must run inside the delete's transaction, since the row lock would otherwise not last until
// the delete.
QString TArchiveTypeForm::CategoryDeleteRefusal(const QString &typeId, bool locked)
{
    const QVariantMap id{{QStringLiteral("ID"), typeId}};
    // the row locked first, as a record saved into the category keeps it
    if (locked)
        ReadRowForChange(DossaroSQLDataBase, QStringLiteral("ZQ_ARCHIVE_TYPE_TABLE"), QStringLiteral("ARCHIVE_TYPE_ID"),
                         QStringLiteral("ARCHIVE_TYPE_ID"), typeId);
    if (QueryNumber(DossaroSQLDataBase, kCount + QStringLiteral(":ID"), id) > 0)
        return QStringLiteral("请先删除该挡案类别的下级档案类别");
    // Records of the staging table are not counted here. A category deleted while such records
    // still name it does not get its id issued again, because NextCategoryGroup looks at them:
    // staged records under 005 make the next top group at least 006.
    const double used = QueryNumber(DossaroSQLDataBase,
        QStringLiteral("SELECT COUNT(ARCHIVE_TYPE_ID) FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = :ID"), id);
    return used > 0 ? QStringLiteral("档案数据库中有对该档案类别的档案记录，该档案类别不能删除") : QString();
}

// Saves the row and updates the tree. An insert gets two extra safeguards for this one call, a
// redraw of its order number and a locked check of its id, and scope guards take both away again
// however the save ends.
void TArchiveTypeForm::button_saveClick(QObject *sender)
{
    // Both states are noted now, as a successful save ends them and the tree work below still
    // needs to know which it was.
    const bool inserting = Query->state() == db::dsInsert;
    const bool editing = Query->state() == db::dsEdit;
    // An order number left as drawn is the key the order rule draws again when another
    // administrator's category took it meanwhile (the rule's key field names what it draws); one
    // the administrator typed stays his and is refused when a sibling has it.
    TCheckData &orderRule = CheckRules[0];
    const bool drawnOrder = inserting && Query->fieldByName(QStringLiteral("ORDER_ID")).asString() == DrawnOrder;
    if (drawnOrder)
        orderRule.KeyField = QStringLiteral("ORDER_ID");
    auto keyBack = qScopeGuard([this, &orderRule, drawnOrder] {
        orderRule.KeyField = QStringLiteral("PRIOR_ID");
        // A number drawn again for a save that failed afterwards is still the drawn one.
        if (drawnOrder && Query->active() && Query->state() == db::dsInsert)
            DrawnOrder = Query->fieldByName(QStringLiteral("ORDER_ID")).asString();
    });
    if (inserting) {
        // Another administrator may have added a category under the same parent since the id
        // was drawn: under the lock of the categories' ids a taken id is drawn again.
        const QString parent = CurrentTypeId;
        Query->LockedCheck.Scopes = {QStringLiteral("ZQ_ARCHIVE_TYPE_TABLE")};
        // Returning true lets the save go on, with the id as it was or with a freshly drawn one;
        // false stops it and leads to Refuse. If "001007" was taken meanwhile and 007 is the
        // highest group, the row becomes "001008".
        Query->LockedCheck.Holds = [this, parent] {
            db::Field &id = Query->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID"));
            if (QueryValue(DossaroSQLDataBase,
                           QStringLiteral("SELECT ARCHIVE_TYPE_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = :ID"),
                           {{QStringLiteral("ID"), id.asString()}})
                    .isEmpty())
                return true;
            const int group = NextCategoryGroup(parent);
            if (group == 0)
                return false;
            id.setAsString((parent == kRoot ? QString() : parent) + QStringLiteral("%1").arg(group, 3, 10, QLatin1Char('0')));
            return true;
        };
        Query->LockedCheck.Refuse = [] { MessageWarn(kTooManyChildren); };
    }
    // Without this the check would stay on the query and run again for a later save, such as an
    // edit, where the id is in the table by right.
    auto once = qScopeGuard([this] { Query->LockedCheck = {}; });
    TZQDForm::button_saveClick(sender);
    // Name and id are taken before OpenCurrentType, which turns the query from the saved child
    // back to the selected parent; the edit would then show the parent's name.
    const QString name = ZQDBEdit1->text().trimmed();
    const QString id = Query->active() ? Query->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString().trimmed()
                                       : QString();
    const bool saved = Query->LastOperationOk;
    // After a failed save the row is still in insert or edit and this call changes nothing, so the
    // user goes on with the same input.
    OpenCurrentType();
    if (!saved || !CurrentNode)
        return;
    if (inserting) {
        // A lone placeholder child means that the children have not been read yet. Expanding the
        // node will read them, the new one included, so adding a node here would show it twice.
        const bool unloaded = CurrentNode->childCount() == 1 && TZQTreeView::IsPlaceholder(CurrentNode->child(0));
        if (!unloaded)
            ZQTreeView->AddChildNode(CurrentNode, name, id);
    } else if (editing) {
        // When the saved record is not the one selected, its nodes are looked up by id; otherwise
        // both the visible text and the name kept with the node are changed, since GetNodeName is
        // used for printing.
        if (CurrentTypeId != id) {
            ZQTreeView->RenameNodes(id, name);
        } else {
            CurrentNode->setText(0, name);
            ZQTreeView->SetNodeName(CurrentNode, name);
        }
    }
}

// Adds one outline line to the scratch list. A database error costs this line alone: the
// half-filled row is cancelled, so the next append starts from a clean state and the outline goes
// on.
void TArchiveTypeForm::appendLine(const QString &name, const QString &note, int lineNumber)
{
    try {
        QyPrint->append();
        QyPrint->fieldByName(QStringLiteral("ORDER_ID")).setValue(lineNumber);
        QyPrint->fieldByName(QStringLiteral("NODE_NAME")).setAsString(name);
        QyPrint->fieldByName(QStringLiteral("NOTE")).setAsString(note);
        QyPrint->post();
    } catch (const core::Error &) {
        if (QyPrint->state() == db::dsInsert)
            QyPrint->cancel();
    }
}

// Writes a category's descendants depth first, parents before children, indenting each level by
// two more blanks. firstName is for the topmost category of a partial printout; the recursion
// passes it empty because the child's own line has just been written. Numbers restart at 1 under
// every parent, so A with child B gives "1.A" and then "  1.B".
void TArchiveTypeForm::WriteTypeOutline(const QString &prefix, bool numbered, const QString &firstName,
                                        const QString &parentId, const QString &firstNote, int lineNumber)
{
    if (!firstName.isEmpty())
        appendLine(firstName, firstNote, lineNumber);
    std::unique_ptr<db::Query> children = OpenSql(DossaroSQLDataBase,
        QStringLiteral("SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,NOTE,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE "
                       "WHERE PRIOR_ID = :PARENT ORDER BY ORDER_ID"),
        {{QStringLiteral("PARENT"), parentId}});
    struct Child {
        QString id, name, note;
    };
    // The rows are copied and the query released before the recursion starts; otherwise one query
    // per level would stay open while its subtree is written.
    QList<Child> list;
    for (children->first(); !children->eof(); children->next())
        list.append({children->fieldValue(QStringLiteral("ARCHIVE_TYPE_ID")).toString().trimmed(),
                     children->fieldValue(QStringLiteral("ARCHIVE_TYPE_NAME")).toString().trimmed(),
                     children->fieldValue(QStringLiteral("NOTE")).toString().trimmed()});
    children.reset();
    // Twelve children give w = 2, the width that OutlineNumberPad fills shorter numbers up to.
    const int w = int(QString::number(list.size()).size());
    for (int i = 1; i <= list.size(); ++i) {
        const Child &c = list[i - 1];
        QString text = prefix;
        if (numbered)
            text += QString::number(i) + QLatin1Char('.') + OutlineNumberPad(w, i);
        // lineNumber is the same for the whole outline; the order of the lines comes from the
        // order of appending, and a printed running number comes from the report.
        appendLine(text + c.name, c.note, lineNumber);
        WriteTypeOutline(prefix + QStringLiteral("  "), numbered, QString(), c.id, QString(), lineNumber);
    }
}

void TArchiveTypeForm::button_printClick(QObject *)
{
    if (!CurrentNode)
        return;
    const int choice = ChooseQueryOption2(QStringLiteral("不打印序号"), QStringLiteral("打印序号"),
                                          QStringLiteral("打印选择窗口"));
    if (choice != 1 && choice != 2)
        return;
    // The two choices exclude each other: 1 puts numbers into the names and leaves out the number
    // column, 2 prints bare names beside a column that the report counts.
    const bool numbered = choice == 1;
    // Drops the lines of the previous printout, which exist in the update cache alone; without
    // this the new outline would be appended to the old one.
    QyPrint->cancelUpdates();
    if (CurrentNode == ZQTreeView->RootNode()) {
        WriteTypeOutline(QString(), numbered, QString(), kRoot, QString(), 1);
    } else {
        const QString name = Query->active() ? Query->fieldByName(QStringLiteral("ARCHIVE_TYPE_NAME")).asString().trimmed()
                                             : ZQTreeView->GetNodeName(CurrentNode);
        const QString note = Query->active() ? Query->fieldByName(QStringLiteral("NOTE")).asString().trimmed() : QString();
        // The name itself is written flush left and the prefix of two blanks applies to its
        // children, so they stand indented below it.
        WriteTypeOutline(QStringLiteral("  "), numbered, name, CurrentTypeId, note, 1);
    }
    if (QyPrint->isEmpty()) {
        MessageWarn(QStringLiteral("没有数据"));
        return;
    }
    // Both layouts are 1800 units wide: 1100 + 700 with numbered names, 200 + 1000 + 600 with the
    // number column. A change to one width needs a matching change to another to keep the table's
    // width.
    QList<ReportColumn> columns;
    if (!numbered)
        columns << ReportColumn{QStringLiteral("序号"), QString(), 200, true};
    columns << ReportColumn{QStringLiteral("档案类别"), QStringLiteral("NODE_NAME"), numbered ? 1100 : 1000}
            << ReportColumn{QStringLiteral("备注"), QStringLiteral("NOTE"), numbered ? 700 : 600};
    // The report is kept in a member, not a local variable, because the preview handler reads
    // LastReport when it runs and the shared pointer keeps the report alive beyond this click.
    LastReport = ListReport(QStringLiteral("档案类别列表"), CompanyName, columns, QyPrint, 35);
    LastReport->OnStartPage = [](report::Report &r, int) { r.RowsPerPage = 35; };
    // The handler has to be in place before preview is called; it passes on whether the number
    // column is shown, so the grid preview matches the printout.
    LastReport->OnPreview = [this, numbered](report::Report &) {
        OpenGridPreview(this, LastReport, QyPrint,
                        {{QStringLiteral("NODE_NAME"), QStringLiteral("档案类别")}, {QStringLiteral("NOTE"), QStringLiteral("备注")}},
                        !numbered);
    };
    LastReport->prepare();
    LastReport->preview();
}
