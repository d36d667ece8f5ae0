/*
 * Lists lendings together with their archives, filtered by a find condition and by the category
 * chosen in the tree, and opens the archive or its details from the current row. FormCreate sets
 * up captions, columns and print fields; FormShow settles the condition and the order and then
 * loads the list. Every load goes through OpenLendQuery, which joins the find and category
 * conditions and their parameters into the statement of LendQuerySql. Loading keeps tree changes
 * from running the query before the window is ready, and Opened marks whether the rows shown
 * belong to the current condition.
 */
#include "documents/QueryArchiveLendFormUnit.h"

#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "display/CategoryQueryUnit.h"
#include "display/DetailFieldsUnit.h"
#include "display/DetailListSupport.h"
#include "display/QueryArchiveDetailFormUnit.h"
#include "display/SelectArchivesDetailFormUnit.h"
#include "documents/LendStateUnit.h"
#include "frame/PrintEntryUnit.h"
#include "frame/ZQFormStepsUnit.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/FieldConfigUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/db/UpdateSql.h"

#include <QResizeEvent>
#include <QScopeGuard>

namespace {

const QString MasterFieldTable = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");

} // namespace

QString LendQuerySql(const QString &findWhere, const QString &typeWhere, const QString &orderBy)
{
    // Every column of the lending, with the archive's number and name, in the order the list
    // shows them; the archive's STATUS goes along, since the detail list opened on this query
    // reads it.
    QString sql = QStringLiteral("SELECT A.LEND_ID, A.LEND_DATE, A.LEND_NAME, B.ARCHIVE_ID, B.ARCHIVE_NAME, "
                                 "A.RETURN_LIMIT_DATE, A.RETURN_DATE, A.NOTE, A.CREATE_NAME, A.CREATE_DATE, "
                                 "A.EDIT_NAME, A.EDIT_DATE, A.ARCHIVE_RECORD_ID, B.ARCHIVE_TYPE_ID, B.STATUS "
                                 "FROM ZQ_ARCHIVE_LEND_TABLE A, ZQ_ARCHIVE_MASTER_TABLE B "
                                 "WHERE A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID");
    // Each condition is joined with AND and left out when empty, so the statement stays valid with
    // none, one or both. Conditions name their columns by the aliases A for the lending and B for
    // the archive.
    if (!findWhere.isEmpty())
        sql += QStringLiteral(" AND ") + findWhere;
    if (!typeWhere.isEmpty())
        sql += QStringLiteral(" AND ") + typeWhere;
    // The order clause brings its own leading spaces; an empty one leaves the rows unordered.
    return sql + orderBy;
}

QStringList LendOrderClauses()
{
    // The position is the contract: chooseOrder takes entry choice - 1, so these must stand in the
    // order of its four captions. Every clause adds further columns to settle ties.
    return {QStringLiteral("  ORDER BY A.LEND_ID,A.LEND_DATE,B.ARCHIVE_ID"),
            QStringLiteral("  ORDER BY A.LEND_DATE,A.LEND_ID,B.ARCHIVE_ID"),
            QStringLiteral("  ORDER BY B.ARCHIVE_ID,A.LEND_ID,A.LEND_DATE"),
            QStringLiteral("  ORDER BY B.ARCHIVE_NAME,A.LEND_ID,A.LEND_DATE")};
}

TFieldsDataArray LendQueryColumns()
{
    struct Row {
        const char *name;
        QString caption;
        const char *type, *find, *alias;
        bool required, visible;
        const char *values;
    };
    // Positions matter here too: LendQueryPrintFields reads entries 1 to 12, LEND_ID to EDIT_DATE.
    // STATUS at 0 and the two record ids at 13 and 14 stay out of print, and a column put in
    // between shifts that range.
    const Row rows[] = {
        {"STATUS", QStringLiteral("状态"), "C", "BF", "", false, false, "已归还;未归还"},
        {"LEND_ID", QStringLiteral("借阅编号"), "C", "T", "A", true, true, ""},
        {"LEND_DATE", QStringLiteral("借阅日期"), "D", "D", "A", false, true, ""},
        {"LEND_NAME", QStringLiteral("借阅人员"), "C", "DT", "A", false, true, ""},
        {"ARCHIVE_ID", ArchiveIdCaption, "C", "T", "B", false, true, ""},
        {"ARCHIVE_NAME", ArchiveNameCaption, "C", "T", "B", false, true, ""},
        {"RETURN_LIMIT_DATE", QStringLiteral("归还期限"), "D", "D", "A", false, true, ""},
        {"RETURN_DATE", QStringLiteral("归还日期"), "D", "D", "A", false, true, ""},
        {"NOTE", QStringLiteral("备注"), "C", "T", "A", false, true, ""},
        {"CREATE_NAME", QStringLiteral("建档人员"), "C", "T", "A", false, true, ""},
        {"CREATE_DATE", QStringLiteral("建档日期"), "D", "D", "A", false, true, ""},
        {"EDIT_NAME", QStringLiteral("修改人员"), "C", "T", "A", false, true, ""},
        {"EDIT_DATE", QStringLiteral("修改日期"), "D", "D", "A", false, true, ""},
        {"ARCHIVE_RECORD_ID", QStringLiteral("ARCHIVE_RECORD_ID"), "C", "", "", true, false, ""},
        {"ARCHIVE_TYPE_ID", QStringLiteral("ARCHIVE_TYPE_ID"), "C", "", "", true, false, ""},
    };
    TFieldsDataArray out;
    for (const Row &r : rows) {
        TFieldsData f;
        f.FieldName = QString::fromLatin1(r.name);
        f.DisplayName = r.caption;
        f.TypeCode = QString::fromLatin1(r.type);
        f.FindKind = QString::fromLatin1(r.find);
        f.TableAlias = QString::fromLatin1(r.alias);
        f.ValueList = QString::fromUtf8(r.values);
        f.IsRequired = r.required;
        f.IsVisible = r.visible;
        if (f.TypeCode == QLatin1String("D"))
            f.DisplayWidth = 10;
        out.append(f);
    }
    return out;
}

TPrintFieldsArray LendQueryPrintFields()
{
    static const char *const masterTagged[] = {"LEND_ID", "LEND_DATE", "LEND_NAME", "ARCHIVE_ID",
                                               "ARCHIVE_NAME", "RETURN_DATE", "NOTE"};
    TPrintFieldsArray out;
    // The blank entry at 0 and the two at the end keep the print fields at the same indexes as the
    // columns, 15 in all.
    out.append(TPrintFields{});
    const TFieldsDataArray columns = LendQueryColumns();
    for (int i = 1; i <= 12; ++i) {
        const TFieldsData &c = columns[i];
        // The seven names above are tagged "M"; the other five, the return limit and the create
        // and edit stamps, get "D".
        bool master = false;
        for (const char *name : masterTagged)
            master = master || c.FieldName == QLatin1String(name);
        out.append(TPrintFields{c.FieldName, c.DisplayName, master ? QStringLiteral("M") : QStringLiteral("D"), true, true});
    }
    out.append(TPrintFields{});
    out.append(TPrintFields{});
    return out;
}

TQueryArchiveLendForm::TQueryArchiveLendForm(QWidget *owner) : TCategoryQueryForm(owner)
{
    setObjectName(QStringLiteral("QueryArchiveLendForm"));
    // A query window changes no row. The base window's review button stays, captioned "导出Excel"
    // and carrying the base window's review command.
    for (ui::ToolButton *b : {button_add, button_edit, button_delete, button_save, button_cancel, Button_Other})
        b->setVisible(false);
    button_check->setCaption(QStringLiteral("导出Excel"));
    button_find->OnClick = [this](QObject *s) { button_findClick(s); };
    button_print->OnClick = [this](QObject *s) { button_printClick(s); };

    makeQueryPanes(this, Panel1, {QStringLiteral("档案资料"), QStringLiteral("档案明细资料")});
    DBGrid1 = new TZQNDBGrid(PanelRight);
    ui::setName(DBGrid1, QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DS);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->OnMouseDown = [this](dbui::DBGrid *, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
        DBGrid1MouseDown(b);
    };
    DBGrid1->OnApplyCellAttr = [this](dbui::DBGrid *g, dbui::CellPaint &c) { DBGrid1ApplyCellAttr(g, c); };
    QueryLists = {DBGrid1};

    makeFindAndMasterFields(this, QStringLiteral("档案借阅"));

    Query->DBNGride = DBGrid1;
    Query->ZQDS = DS;

    setClientSize(1014, 690);
}

TQueryArchiveLendForm::~TQueryArchiveLendForm() = default;

void TQueryArchiveLendForm::FormCreate(QObject *sender)
{
    TCategoryQueryForm::FormCreate(sender);
    setCaption(QStringLiteral("档案借阅记录查询管理窗口"));
    // The archive number and name columns carry their configured captions.
    SeedDefaultFields();
    // Must come before LendQueryColumns, which copies the archive number and name captions into
    // the columns as they are at that moment.
    LoadFieldCaptions();
    FieldsData = LendQueryColumns();
    PrintFields = LendQueryPrintFields();
    Query->SetFieldsData(FieldsData);
    DBGrid1->SetFieldsData(FieldsData);
    SetupListGrid(DBGrid1, true, QStringLiteral("QueryArchiveLendForm"), QStringLiteral("SYS_QUERY_ARCHIVE_LEND_TABLE"));
    ProgramName = QStringLiteral("档案借阅记录查询管理");
    startCategoryQuery(QStringLiteral("SELECT  *  FROM  ZQ_ARCHIVE_LEND_TABLE "), FieldsData);
    // Holds back the query until FormShow has a condition and an order.
    Loading = true;
}

void TQueryArchiveLendForm::FormShow(QObject *sender)
{
    TZQDForm::FormShow(sender);
    // Clears the flag also when a step below throws; otherwise the tree would never load the list
    // again.
    auto done = qScopeGuard([this] { Loading = false; });
    SpeedButton2->setCaption(DetailTitleName);
    buildCategoryTree();
    LoadFieldCaptions();
    // A condition set by the opener wins and no find dialog appears. Otherwise the user is asked,
    // but only if the tree has a category; with an empty tree or a cancelled dialog the list opens
    // on a condition for no rows.
    if (!PresetCondition.isEmpty()) {
        FindCondition = PresetCondition;
        FindParams = PresetParams;
        FindCaption = QStringLiteral("查找条件：归还期限 小于 ")
                      + QDate::fromString(CurrentDate, QStringLiteral("yyyy-MM-dd")).toString(QStringLiteral("yyyy年MM月dd日"));
    } else if (ZQTreeView->topLevelItemCount() == 0 || !runFind()) {
        FindCondition = LendNoRowsWhere;
        FindParams.clear();
        FindCaption = QStringLiteral("查找条件：不显示资料");
    }
    chooseOrder();
    // Cleared before the load, so that tree changes from here on reach the query.
    Loading = false;
    OpenLendQuery();
    button_print->setEnabled(Rights[4] == 1 && PrintEntryAvailable());
}

bool TQueryArchiveLendForm::runFind()
{
    if (!RunFindDialog(*FindFormDialog, FindCondition, FindCaption))
        return false;
    // Parameters belong to a preset condition. The one from the dialog runs without any, and old
    // values must not go along with it.
    FindParams.clear();
    return true;
}

void TQueryArchiveLendForm::chooseOrder()
{
    const int choice = ChooseOption4(QStringLiteral("按借阅编号排序"), QStringLiteral("按借阅日期排序"),
                                     QStringLiteral("按") + ArchiveIdCaption + QStringLiteral("排序"),
                                     QStringLiteral("按") + ArchiveNameCaption + QStringLiteral("排序"),
                                     QStringLiteral("排序选择窗口"));
    // Choice 2 takes entry 1, the order by lending date. Any other answer keeps the order in use.
    if (choice >= 1 && choice <= 4)
        OrderBy = LendOrderClauses().at(choice - 1);
}

void TQueryArchiveLendForm::button_findClick(QObject *)
{
    if (!runFind())
        return;
    showFindCaption();
    chooseOrder();
    // The category has not changed, so without this OpenLendQuery would take the list as current
    // and keep the old rows.
    Opened = false;
    OpenLendQuery();
}

void TQueryArchiveLendForm::OpenLendQuery()
{
    // An open list of the same category is not read again; only the caption is refreshed. A find
    // gets past this by clearing Opened.
    if (Query->GetActive() && LastTypeId == CurrentTypeId && Opened) {
        showFindCaption();
        return;
    }
    buildTypeCondition();
    QVariantMap params = TypeParams;
    // Find parameters go in last, so on an equal name they replace the category's.
    for (auto it = FindParams.cbegin(); it != FindParams.cend(); ++it)
        params.insert(it.key(), it.value());
    // Raises the grid and shows the caption even if the query fails, so that the caption names the
    // condition that was tried.
    auto caption = qScopeGuard([this] {
        DBGrid1->raise();
        showFindCaption();
    });
    ReopenList(*Query, *DBGrid1, LendQuerySql(FindCondition, TypeCondition, OrderBy), params);
    // Not reached when the load throws; after a find Opened then stays false, and the next call
    // runs the query again.
    Opened = true;
}

void TQueryArchiveLendForm::SeedDefaultFields()
{
    // An open query with rows is kept, which makes repeated calls cheap; a closed or empty one is
    // opened with the seed rows at hand.
    if (QyFieldNameMaster->GetActive() && !QyFieldNameMaster->isEmpty())
        return;
    OpenFieldConfig(*QyFieldNameMaster, MasterFieldTable, SeedMasterFieldRows);
}

void TQueryArchiveLendForm::LoadFieldCaptions()
{
    if (!QyFieldNameMaster->GetActive())
        SeedDefaultFields();
    LoadFieldCaptionGlobals(TFieldKind::Master, *QyFieldNameMaster);
    // Leaves the field query on its first row, wherever the loading of the captions ended.
    QyFieldNameMaster->first();
}

// ---- the category tree

void TQueryArchiveLendForm::ZQTreeViewChange(QObject *, QTreeWidgetItem *node)
{
    // The node is followed even while loading, since that call stands first in the test; only the
    // query waits.
    if (followCategoryNode(node) && !Loading)
        OpenLendQuery();
}

void TQueryArchiveLendForm::FindFormDialogPopupWindow(QString &value, QString &id, QString &fieldName)
{
    // The status is chosen in a window of its own, with A as the lending's alias in LendQuerySql.
    // Other fields leave value and id untouched.
    if (fieldName == QLatin1String("STATUS"))
        SelectLendStatus(value, id, QStringLiteral("A"));
}

void TQueryArchiveLendForm::DBGrid1MouseDown(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        DBGrid1->RestoreDefaultLayout();
}

void TQueryArchiveLendForm::DBGrid1ApplyCellAttr(dbui::DBGrid *, dbui::CellPaint &cell)
{
    // Only real data rows have dates to read; the header, filler and footer cells keep the grid's
    // look.
    if (cell.row < 0 || cell.emptyRow || cell.footer)
        return;
    PaintLendCell(cell, LendStateOfRow(*Query, cell.row));
}

// ---- the windows opened from the current row

void TQueryArchiveLendForm::SpeedButton1Click(QObject *)
{
    if (!RequireCurrentRow(Query, QStringLiteral("没有档案借阅记录,不能显示档案资料")))
        return;
    // The archive window gets the field query, so it has to be open and filled first.
    SeedDefaultFields();
    ShowArchiveOfRow(*Query, *QyFieldNameMaster, Rights[6], FileServerClient, SpeedButton1);
}

void TQueryArchiveLendForm::SpeedButton2Click(QObject *)
{
    if (!RequireCurrentRow(Query, QStringLiteral("没有档案记录不能有档案的") + DetailTitleName))
        return;
    // Disabled while the modal list is up, so that a second click cannot open another. The guards
    // run in reverse order: the list is freed first, then the button is enabled.
    SpeedButton2->setEnabled(false);
    auto enable = qScopeGuard([this] { SpeedButton2->setEnabled(true); });
    auto *list = ui::createForm<TSelectArchivesDetailForm>(nullptr);
    auto freeList = qScopeGuard([list] { list->free(); });
    // Read-only: the documents right only, nothing added or printed, no OK.
    list->button_Ok->setVisible(false);
    // All rights are cleared before the one is handed over, so nothing the list starts with
    // remains.
    list->Rights = TUserRights{};
    list->Rights[6] = Rights[6];
    list->MasterDataSet = Query;
    list->FileServerClient = FileServerClient;
    ForceFocus(list);
    list->showModal();
}

void TQueryArchiveLendForm::button_printClick(QObject *)
{
    TExcelFieldArray excelColumns;
    // Skips the blank entries at both ends, which leaves the twelve named columns for the Excel
    // output.
    for (const TPrintFields &f : PrintFields)
        if (!f.FieldName.isEmpty())
            excelColumns.append(TExcelFieldName{f.FieldName, f.DisplayName});
    printQueryList(QStringLiteral("QueryArchiveLendForm"), QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE"),
                   PrintFields, QStringLiteral("档案借阅资料"), excelColumns);
}
