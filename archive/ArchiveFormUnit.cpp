// TArchiveForm: creation, showing, the type tree, the list and its statement, find, print, the
// cell colours, the keys and the button states.
#include "archive/ArchiveFormUnit.h"

#include "archive/ArchiveHooks.h"
#include "archive/ArchiveQueryUnit.h"
#include "archive/ReviewStatusUnit.h"
#include "components/SelectArchivesTypeFormUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "frame/PrintEntryUnit.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/PickListUnit.h"
#include "lib/SharedSettingsUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQThreadUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/UpdateSql.h"
#include "platform/dbui/DBGrid.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"

#include <QScopeGuard>

namespace {

// Builds the window, fills its type tree level by level and keeps the record list in step with the
// find condition and the selected type. The constructor creates the components and ties the
// handlers, FormCreate names the program and starts the list, and FormShow loads rules, tree and
// configuration before the first opening. OpenMasterQuery is the common way to the list: it
// combines FindWhere and TypeCondition into one statement and reopens the query unless the list is
// current. Button states follow from the user's rights, the dataset state and the hooks that are
// set.
const QString kMasterHead = QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE ");
const QString kChildren = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
// Names its parent itself, whereas kChildren and kCount break off after "PRIOR_ID = " and need the
// parent's id added.
const QString kRootChildren = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = 'G001'");
// The root's types cut down to those granted to the user; :USERID must be supplied through the
// tree's ExtraParams.
const QString kRegionRootChildren = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = 'G001' AND "
    "ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = :USERID)");
const QString kCount = QStringLiteral("SELECT Count(ARCHIVE_TYPE_ID) FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString kOrder = QStringLiteral(" ORDER BY ORDER_ID");

constexpr int kLineHeight = 22;
constexpr int kRecordButtonWidth = 137;

} // namespace

TArchiveForm::TArchiveForm(QWidget *owner) : TCategoryListForm(owner)
{
    setObjectName(QStringLiteral("ArchiveForm"));
    setCaption(QStringLiteral("档案资料录入编辑窗口"));
    buildComponents();
}

TArchiveForm::~TArchiveForm() = default;

void TArchiveForm::buildComponents()
{
    // The tool bar's own buttons under the captions of this window.
    button_save->setCaption(QStringLiteral("批处理F8"));
    // The base's save and cancel buttons serve as batch and move here, so button_saveClick and
    // button_cancelClick carry those commands.
    button_cancel->setCaption(QStringLiteral("移动F9"));
    Button_Other->setCaption(QStringLiteral("设 置"));
    button_check->setCaption(QStringLiteral("审核"));
    button_close->setCaption(QStringLiteral("移动"));
    button_close->setVisible(false);
    // The base builds the tree and list panes and calls back for the panel; PanelShow is unset
    // until that callback has run.
    buildCategoryList(true, [this](QWidget *pane) {
        PanelShow = new ui::Panel(pane);
        ui::setName(PanelShow, QStringLiteral("PanelShow"));
        PanelShow->setCaption(QStringLiteral("正在处理数据......"));
        return PanelShow;
    }, QStringLiteral("档案"), QStringLiteral("正在统计......"));

    Query->SetTableName(QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"));
    Query->setRequestLive(true);
    Query->ActiveStatus = true;
    Query->ColorOnFocus = ui::clMaroon;
    // The fields have to be defined while the query is closed; QyArchiveType supplies the type
    // names for the lookup column.
    DefineArchiveMasterFields(*Query, QyArchiveType);
    FillArchiveMasterUpdateSql(*UpdateSQL1);
    Query->AfterInsert = [this](db::Query &q) { QueryAfterInsert(q); };
    Query->BeforeDelete = [this](db::Query &q) { QueryBeforeDelete(q); };

    DBGrid1->setTitleColor(ui::toQColor(0xFFC246));
    DBGrid1->setFooterColor(ui::toQColor(ui::clYellow));
    DBGrid1->OnApplyCellAttr = [this](dbui::DBGrid *g, dbui::CellPaint &c) { DBGrid1ApplyCellAttr(g, c); };

    Panel5 = new ui::Panel(Panel3);
    ui::setName(Panel5, QStringLiteral("Panel5"));
    Panel5->setBevelOuter(ui::Bevel::None);
    auto recordButton = [this](const QString &caption, const QString &name) {
        auto *b = new ui::SpeedButton(Panel5, caption);
        ui::setName(b, name);
        b->setFlat(true);
        return b;
    };
    SpeedButton1 = recordButton(QStringLiteral("档案明细记录"), QStringLiteral("SpeedButton1"));
    SpeedButton3 = recordButton(QStringLiteral("档案电子文档"), QStringLiteral("SpeedButton3"));
    SpeedButton4 = recordButton(QStringLiteral("档案图片资料"), QStringLiteral("SpeedButton4"));
    SpeedButton2 = recordButton(QStringLiteral("档案借阅记录"), QStringLiteral("SpeedButton2"));
    int left = 0;
    // The list gives the order on screen, which differs from the button numbers: left edges 0,
    // 137, 274 and 411, and a panel 548 wide.
    for (ui::SpeedButton *b : {SpeedButton1, SpeedButton3, SpeedButton4, SpeedButton2}) {
        b->setGeometry(left, 0, kRecordButtonWidth, kLineHeight);
        left += kRecordButtonWidth;
    }
    Panel5->resize(left, kLineHeight);
    SpeedButton1->OnClick = [this](QObject *s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](QObject *s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](QObject *s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](QObject *s) { SpeedButton4Click(s); };

    DS->ActiveColor = true;
    DS->SpeedButton1 = SpeedButton1;
    DS->SpeedButton2 = SpeedButton2;
    DS->SpeedButton3 = SpeedButton3;
    DS->SpeedButton4 = SpeedButton4;
    // The hidden button shares the handler of the visible move button.
    button_close->OnClick = [this](QObject *s) { button_cancelClick(s); };
}

void TArchiveForm::Panel3Resize()
{
    // Centres the buttons under the list: a width of 801 leaves 253, half of it is 126.5, rounded
    // to 127. A list narrower than 548 gives a negative left edge, so both ends are cut equally.
    Panel5->move(int(std::lround((Panel3->width() - Panel5->width()) / 2.0)), 0);
}

// ---- creation and showing -------------------------------------------------------------------

void TArchiveForm::FormCreate(QObject *sender)
{
    TCategoryListForm::FormCreate(sender);

    // A first set of rules, replaced when the window is shown: those of a configuration that
    // warns of no duplicate.
    BuildArchiveCheckRules(CheckRules, NumberingMode, {});
    Query->SetCheckData(CheckRules);

    ProgramName = QStringLiteral("档案资料录入编辑管理");
    SpeedButton1->setCaption(DetailTitleName);
    startCategoryList(QStringLiteral("ArchiveForm"), QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"));
}

// Prepares everything the first opening depends on: the rules, then the tree, then the field
// configuration, and the list last.
void TArchiveForm::FormShow(QObject *sender)
{
    TZQDForm::FormShow(sender);
    BuildArchiveInsertRules(InsertRules, AutoNumbered);
    BuildArchiveEditRules(EditRules);
    Query->SetInsertData(InsertRules);
    Query->SetEditData(EditRules);
    BuildCheckArray();
    // Rule 0 exists only once BuildCheckArray has run, and mode 3 has no number check to
    // strengthen.
    if (AutoNumbered && NumberingMode != 3 && !CheckRules.isEmpty())
        CheckRules[0].AlwaysCheck = true;
    Button_Other->setVisible(IsSystemAdmin);
    updateSettingsButton();
    buildCategoryTree();
    {
        // Clears TreeLoading when the block ends, also when one of the statements in it throws.
        const auto loaded = qScopeGuard([this] { TreeLoading = false; });
        SeedDefaultFields();
        ApplyFieldOrder();
        ReloadFieldArrays();
        // An opener that set PresetFilter has already supplied FindWhere, which the first find
        // must not replace.
        if (!PresetFilter)
            FirstFind();
        OpenMasterQuery();
    }
    updateRecordButtons();
}

void TArchiveForm::FirstFind()
{
    // The right side is a quoted text, not the column, so this compares each record id with the
    // literal word and is not a condition that is true for every row.
    runFirstFind(QStringLiteral("ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID'"));
}

// ---- the type tree --------------------------------------------------------------------------

bool TArchiveForm::seesEveryType() const
{
    // Decides both the root statement of the tree and the restriction of the list, so that the two
    // agree on what the user sees.
    return IsSystemAdmin || Rights[1] == 1;
}

int TArchiveForm::nodeLevel(QTreeWidgetItem *node) const
{
    // A missing node gives -1, which ZQTreeViewExpanding handles in its last branch, like the
    // levels below 3.
    return node ? ui::TreeView::level(node) : -1;
}

// Chooses the statements for the children of the node being opened. Slot 0 lists the children and
// slot 1 counts the next level below them. Level 0 uses a root statement, levels 1 to 3 use
// kChildren with kCount, and a node at level 4 gets kChildren without a count.
void TArchiveForm::ZQTreeViewExpanding(QObject *, QTreeWidgetItem *node, bool &)
{
    ZQTreeView->ClearLevelSql();
    // The tree object is reused for each node: a USERID left from the root would be handed to a
    // statement that has no such parameter.
    ZQTreeView->ExtraParams.clear();
    const int level = nodeLevel(node);
    if (level == 0) {
        if (seesEveryType()) {
            ZQTreeView->SetLevelSql(0, kRootChildren, 0, QString(), QString(), kOrder);
        } else {
            ZQTreeView->SetLevelSql(0, kRegionRootChildren, 0, QString(), QString(), kOrder);
            ZQTreeView->ExtraParams.insert(QStringLiteral("USERID"), CurrentUserId);
        }
        ZQTreeView->SetLevelSql(1, kCount, 0, QString(), QStringLiteral("C"), QString());
    } else if (level >= 1 && level <= 3) {
        ZQTreeView->SetLevelSql(0, kChildren, 0, QString(), QStringLiteral("C"), kOrder);
        ZQTreeView->SetLevelSql(1, kCount, 0, QString(), QStringLiteral("C"), QString());
    } else {
        ZQTreeView->SetLevelSql(0, kChildren, 0, QString(), QStringLiteral("C"), kOrder);
    }
}


// ---- the list -------------------------------------------------------------------------------

QString TArchiveForm::ListCondition() const
{
    // Joins whichever parts are there: "A = 1" and "B = 2" give "A = 1 AND B = 2", one alone is
    // returned unchanged, and with neither the result is empty.
    const bool find = !FindWhere.isEmpty(), type = !TypeCondition.isEmpty();
    if (find && type)
        return FindWhere + QStringLiteral(" AND ") + TypeCondition;
    if (type)
        return TypeCondition;
    return FindWhere;
}

QString TArchiveForm::ListStatement() const
{
    const QString condition = ListCondition();
    // An empty condition must drop the WHERE as well, or the statement would end in a bare
    // keyword.
    return condition.isEmpty() ? kMasterHead : kMasterHead + QStringLiteral(" WHERE ") + condition;
}

void TArchiveForm::OpenMasterQuery()
{
    // Runs on each way out, so the grid is raised and the condition line refreshed even when the
    // list was current or the opening throws.
    const auto line = qScopeGuard([this] {
        DBGrid1->raise();
        showConditionLine();
    });
    if (listIsCurrent())
        return;
    // Comes before ListStatement, which reads TypeCondition.
    buildTypeCondition(!seesEveryType());
    SelectHead = kMasterHead;
    const QString statement = ListStatement();
    chooseSortOrder();
    // The condition is recorded through a callback, leaving it to reopenCategoryList when the new
    // list counts as opened.
    reopenCategoryList(statement, [this] { m_composedCondition = ListCondition(); });
}

void TArchiveForm::openCategoryList()
{
    OpenMasterQuery();
}

void TArchiveForm::button_printClick(QObject *)
{
    printCategoryList(QStringLiteral("M,ArchiveForm.Query"), true);
}

void TArchiveForm::DBGrid1ApplyCellAttr(dbui::DBGrid *, dbui::CellPaint &cell)
{
    // Header, blank and footer rows have no record whose status could be read.
    if (cell.row < 0 || cell.emptyRow || cell.footer)
        return;
    // The status is read from the row being painted, not from the query's current row; a query
    // without the field leaves the colours alone.
    db::Field *status = Query->findField(QStringLiteral("STATUS"));
    if (!status || Query->rowValue(cell.row, *status).toString() != QStringLiteral("未审核"))
        return;
    // A selected unreviewed row changes its font only, so the selection background stays visible.
    if (cell.selected) {
        cell.fontColor = ui::toQColor(0xFFACFF);
    } else {
        cell.background = ui::toQColor(0xFFD2FF);
        cell.fontColor = Qt::black;
    }
}

void TArchiveForm::DSStateChange(QObject *)
{
    const db::DataSetState state = Query->state();
    // During an edit or insert these two buttons are left as they are; once the dataset is back in
    // another state, right and hook decide again.
    if (state != db::dsEdit && state != db::dsInsert) {
        SpeedButton2->setEnabled(Rights[6] == 1 && bool(ArchiveHooks().OpenLendList));
        SpeedButton4->setEnabled(Rights[6] == 1 && bool(ArchiveHooks().OpenPictureList));
    }
    // Batch and move are available exactly when adding is, so the state of button_add must be
    // settled before this runs.
    button_save->setEnabled(button_add->isEnabled());
    button_cancel->setEnabled(button_add->isEnabled());
    // From here on the tests only switch buttons off: a missing window disables its button, a
    // present one leaves the state set elsewhere.
    if (!ArchiveHooks().OpenDetailList)
        SpeedButton1->setEnabled(false);
    if (!ArchiveHooks().OpenFileList)
        SpeedButton3->setEnabled(false);
    if (!ReviewStatusChoiceAvailable())
        button_check->setEnabled(false);
    if (!PrintEntryAvailable())
        button_print->setEnabled(false);
}

void TArchiveForm::updateRecordButtons()
{
    // Sets the two buttons whatever the dataset state, which DSStateChange alone would skip during
    // an edit; the call after them applies the remaining limits.
    SpeedButton2->setEnabled(Rights[6] == 1 && bool(ArchiveHooks().OpenLendList));
    SpeedButton4->setEnabled(Rights[6] == 1 && bool(ArchiveHooks().OpenPictureList));
    DSStateChange(DS);
}

void TArchiveForm::updateSettingsButton()
{
    // The settings open windows of other parts of the client: the button works while one of
    // them is there.
    Button_Other->setEnabled(bool(ArchiveHooks().OpenFieldDesigner) || bool(ArchiveHooks().OpenDatePrompt));
}

void TArchiveForm::QueryAfterInsert(db::Query &query)
{
    // The same text that DBGrid1ApplyCellAttr compares with, so a new record is coloured as
    // unreviewed from the start.
    query.fieldByName(QStringLiteral("STATUS")).setAsString(QStringLiteral("未审核"));
}
