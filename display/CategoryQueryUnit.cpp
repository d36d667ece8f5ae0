/*
 * Builds and runs the shared parts of the archive query windows as free functions that keep no
 * state of their own. MakeCategoryQueryPanes creates the widgets without placing most of them, and
 * LayoutCategoryQueryPanes gives them their geometry from the panel's size. Expanding a node calls
 * SetCategoryLevelSql for the tree's next read, while selecting one sets the current category id,
 * from which UpdateCategoryCondition makes a WHERE fragment and its bound values. Both limit a
 * user without full rights through the same region table, so a change to one rule belongs in the
 * other as well.
 */
#include "display/CategoryQueryUnit.h"

#include "components/ZQ3DLABELUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "display/DetailFieldsUnit.h"
#include "display/ShowArchivesFormUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/PickListUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/Form.h"

#include <QScopeGuard>
#include <cmath>

namespace {

constexpr int TreeWidth = 220;
constexpr int BandHeight = 22;
constexpr int ButtonWidth = 137;

} // namespace

TCategoryQueryPanes MakeCategoryQueryPanes(QWidget *panel, const QStringList &buttonCaptions)
{
    TCategoryQueryPanes p;
    p.Tree = new TZQTreeView(panel);
    ui::setName(p.Tree, QStringLiteral("ZQTreeView"));
    p.Tree->setReadOnly(true);
    p.Tree->setHeaderHidden(true);
    p.Tree->setIndentation(27);
    p.Tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    p.Tree->SetColor = true;
    p.Tree->RootName = QStringLiteral("档案类别");
    p.Tree->RootId = QStringLiteral("G001");
    p.Tree->DataBaseName = DossaroSQLDataBase;
    // Only slot 1 is set here, the slot that SetCategoryLevelSql uses for the child count; the
    // statements that read rows are set when a node is expanded.
    p.Tree->SetLevelSql(1, {}, 0, {}, QStringLiteral("A"), {});

    p.Right = new ui::Panel(panel);
    ui::setName(p.Right, QStringLiteral("PanelRight"));
    p.Right->setBevelOuter(ui::Bevel::None);
    p.Top = new ui::Panel(p.Right);
    ui::setName(p.Top, QStringLiteral("Panel4"));
    p.Line = new TZQ3DLabel(p.Top);
    ui::setName(p.Line, QStringLiteral("ZQ3DLabel1"));
    p.Line->SetCaption(QStringLiteral("查找条件："));
    p.Line->SetDrawType(dtLightInsert);
    p.Line->SetAutoSize(false);
    p.Line->SetTransparent(true);
    p.Line->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    p.Bottom = new ui::Panel(p.Right);
    ui::setName(p.Bottom, QStringLiteral("Panel3"));
    p.Buttons = new ui::Panel(p.Bottom);
    ui::setName(p.Buttons, QStringLiteral("Panel5"));
    p.Buttons->setBevelOuter(ui::Bevel::None);
    // Names count from 1 and the list from 0, so the third button is SpeedButton3, at index 2 and
    // x = 274. TakeCategoryQueryPanes uses the first two entries without a check, and the third
    // where the window has SpeedButton3Click, so pass at least that many captions.
    for (int i = 0; i < buttonCaptions.size(); ++i) {
        auto *b = new ui::SpeedButton(p.Buttons, buttonCaptions.at(i));
        ui::setName(b, QStringLiteral("SpeedButton%1").arg(i + 1));
        b->setFlat(true);
        b->setGeometry(ButtonWidth * i, 0, ButtonWidth, BandHeight);
        p.ButtonList.append(b);
    }
    p.Buttons->setGeometry(0, 0, ButtonWidth * int(buttonCaptions.size()), BandHeight);
    return p;
}

void LayoutCategoryQueryPanes(const TCategoryQueryPanes &p, QWidget *panel, const QList<QWidget *> &lists)
{
    const int w = panel->width(), h = panel->height();
    p.Tree->setGeometry(0, 0, TreeWidth, h);
    // A panel narrower than the tree gives width 0 here, not a negative one.
    p.Right->setGeometry(TreeWidth, 0, qMax(0, w - TreeWidth), h);
    const int rw = p.Right->width();
    p.Top->setGeometry(0, 0, rw, BandHeight);
    // The lists all get the same rectangle and lie on top of each other, so the window decides
    // which one shows. With a panel height of 600 they run from 22 to 578, where the button band
    // begins.
    for (QWidget *list : lists)
        list->setGeometry(0, BandHeight, rw, qMax(0, h - 2 * BandHeight));
    p.Bottom->setGeometry(0, h - BandHeight, rw, BandHeight);
    // Three buttons make a row of 411; in a band of 1000 the half difference is 294.5, which
    // nearbyint takes to the even 294 in the default rounding mode. A row wider than its band gets
    // a negative x and overhangs on both sides.
    p.Buttons->move(int(std::nearbyint((p.Bottom->width() - p.Buttons->width()) / 2.0)), 0);
    p.Line->setGeometry(5, 2, qMax(0, p.Top->width() - 10), 18);
}

void ShowConditionLine(const TCategoryQueryPanes &p, const QString &caption)
{
    p.Line->SetCaption(caption);
    p.Line->setGeometry(5, 2, qMax(0, p.Top->width() - 10), 18);
    p.Line->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

void SetCategoryLevelSql(TZQTreeView &tree, QTreeWidgetItem *node, bool seesAllRegions, const QString &userId)
{
    // Cleared first because slot 1 is not set from level 4 on; the count statement of an earlier
    // expansion would otherwise stay in force.
    tree.ClearLevelSql();
    const int level = ui::TreeView::level(node);
    const QString columns = QStringLiteral("SELECT ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ");
    const QString order = QStringLiteral(" ORDER BY ORDER_ID");
    // USER_ID may remain from expanding the root, and only the region statement names it.
    tree.ExtraParams.clear();
    // The statements end at "PRIOR_ID = " for the tree to complete with the parent's value, so the
    // region filter has to stand before that term.
    if (level == 0 && !seesAllRegions) {
        tree.SetLevelSql(0, columns + QStringLiteral("ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM "
                                                     "SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = :USER_ID) AND PRIOR_ID = "),
                         0, {}, QStringLiteral("C"), order);
        tree.ExtraParams.insert(QStringLiteral("USER_ID"), userId);
    } else {
        // Below the root no region filter is needed, since a branch can only be reached through a
        // first-level category that the root's statement let through.
        tree.SetLevelSql(0, columns + QStringLiteral("PRIOR_ID = "), 0, {}, QStringLiteral("C"), order);
    }
    // Children of a fourth-level category can have none.
    if (level < 4)
        tree.SetLevelSql(1, QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = "), 0, {},
                         QStringLiteral("C"), {});
}

bool RunFindDialog(TFindFormDialog &dialog, QString &where, QString &caption)
{
    if (!dialog.Execute())
        return false;
    // In the other case the pieces are joined with nothing between them, so each must bring its
    // own connective and spaces. The brackets keep the result one term when it is combined with
    // the category condition.
    if (dialog.IsAllData()) {
        where.clear();
        caption = QStringLiteral("查找条件：");
    } else {
        where = QStringLiteral("(") + dialog.Conditions().join(QString()) + QStringLiteral(")");
        caption = QStringLiteral("查找条件：") + dialog.ConditionText();
    }
    return true;
}

void ShowArchiveOfRow(TZQQuery &list, TZQQuery &fieldQuery, quint8 documentsRight, TFileServerClient *client,
                      QWidget *pressed)
{
    if (pressed)
        pressed->setEnabled(false);
    // The guards run in reverse order on return or exception: the display is freed first, then the
    // button is enabled. The button must therefore outlive the modal loop.
    auto enable = qScopeGuard([pressed] {
        if (pressed)
            pressed->setEnabled(true);
    });
    auto *display = ui::createForm<TShowArchivesForm>(nullptr);
    auto freeDisplay = qScopeGuard([display] { display->free(); });
    display->TypeId = list.fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString();
    display->Rights[6] = documentsRight;
    // The display gets pointers to the caller's queries and client, which have to live until
    // showModal returns and the display is freed.
    display->EditDataSet = &list;
    display->FieldQuery = &fieldQuery;
    display->FileServerClient = client;
    ForceFocus(display);
    display->showModal();
}

TZQQuery *MakeFieldConfigQuery(QObject *owner, const QString &name, const QString &updateName, const QString &table,
                               db::UpdateSql *&update)
{
    // The table name given here serves the update statements only. OpenFieldConfig sets the SELECT
    // later and must be given the same name, or rows read from one table would be saved to
    // another.
    auto *q = new TZQQuery(owner);
    q->setObjectName(name);
    ui::setOwner(q, owner);
    q->setDatabaseName(DossaroSQLDataBase);
    q->setCachedUpdates(true);
    update = new db::UpdateSql(owner);
    update->setObjectName(updateName);
    ui::setOwner(update, owner);
    FillFieldConfigUpdateSql(*update, table);
    q->setUpdateObject(update);
    return q;
}

void OpenFieldConfig(TZQQuery &q, const QString &table, bool (*seed)(TZQQuery &))
{
    try {
        // Closed before its text changes, so a second call rereads the table. The seed runs on
        // each opening and leaves a table with rows alone.
        q.CloseData();
        q.sql().setText(FieldConfigSql(table));
        q.OpenData();
        seed(q);
    } catch (...) {
        if (q.state() == db::dsInsert || q.state() == db::dsEdit)
            q.CancelData();
        throw;
    }
}

TDetailTypeCondition DetailTypeCondition(bool hasNode, bool isRoot, const QString &typeId, int level,
                                         bool seesAllRegions, const QString &userId)
{
    if (!hasNode)
        return {QStringLiteral("B.ARCHIVE_TYPE_ID = 'A'"), {}};
    // Ids are compared by three characters per level: at level 2 the first 6 characters must equal
    // typeId, which takes in the category and its descendants. typeId must have exactly that
    // length for anything to match.
    if (!isRoot && level > 0)
        return {QStringLiteral(" SUBSTRING(B.ARCHIVE_TYPE_ID ,1,  %1) = :TYPE_ID").arg(3 * level),
                {{QStringLiteral("TYPE_ID"), typeId}}};
    // An empty condition means no restriction, so the caller has to leave the term out of its
    // WHERE and not add an empty one.
    if (seesAllRegions)
        return {};
    return {QStringLiteral("SUBSTRING(B.ARCHIVE_TYPE_ID ,1,  3) IN (SELECT ARCHIVE_TYPE_ID FROM "
                           "SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = :USER_ID)"),
            {{QStringLiteral("USER_ID"), userId}}};
}

void UpdateCategoryCondition(TZQTreeView &tree, const QString &currentTypeId, QString &lastTypeId,
                             bool seesAllRegions, QString &where, QVariantMap &params)
{
    QTreeWidgetItem *node = tree.selected();
    if (!node) {
        where = QStringLiteral("B.ARCHIVE_TYPE_ID = 'A'");
        params.clear();
    } else if (currentTypeId != lastTypeId) {
        // The root is recognised by being the first top-level item, not by its id.
        const TDetailTypeCondition c = DetailTypeCondition(true, node == tree.topLevelItem(0), currentTypeId,
                                                           ui::TreeView::level(node), seesAllRegions, CurrentUserId);
        where = c.Where;
        params = c.Params;
    }
    lastTypeId = currentTypeId;
}

bool FollowCategoryNode(TZQTreeView &tree, QTreeWidgetItem *node, TZQQuery &list, QString &currentTypeId)
{
    if (!node) {
        list.CloseData();
        currentTypeId = QStringLiteral("G001");
        return false;
    }
    // Only the id changes here; rebuilding the condition and reopening the list are left to the
    // caller.
    currentTypeId = tree.GetNodeId(node);
    return true;
}

void FitToMainClientArea(ui::Form *form)
{
    // A main window size of 100 or less counts as not yet known. A client area of 1280 by 800
    // gives a form of 1270 by 765.
    const int h = MainClientHeight > 100 ? MainClientHeight - 35 : 690;
    const int w = MainClientWidth > 100 ? MainClientWidth - 10 : 1014;
    form->setClientSize(w, h);
    form->setFixedSize(w, h);
}

TPrintRequest QueryListPrintRequest(TZQQuery &list, const QString &printIndex, const QString &templateTable,
                                    const TPrintFieldsArray &fields, const QString &excelName,
                                    const TExcelFieldArray &excelColumns)
{
    TPrintRequest request;
    request.PrintIndex = printIndex;
    request.PrintKind = 1;
    request.SingleTableFields = fields;
    request.TemplateTable = templateTable;
    // The request points to the list and does not copy its rows, so the query must stay alive
    // while the request is in use.
    request.ListQuery = &list;
    request.ExcelRowNumbers = true;
    request.ExcelEnabled = true;
    request.ExcelDataSet = &list;
    request.ExcelReportName = excelName;
    request.ExcelColumns = excelColumns;
    return request;
}
