/*
 * Runs the detail query window: creation prepares the fields and the archive column configuration,
 * showing it builds the detail descriptors, the category tree and a first find, and RunDetailQuery
 * turns the current state into the list. That state is the find condition, the category condition
 * and the sort clause; QueryCurrent together with LastTypeId tells whether the open list still
 * matches it. Tree changes and new finds both end in RunDetailQuery, while InFormShow holds the
 * tree back until the first list is open.
 */
#include "display/QueryArchiveDetailFormUnit.h"

#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "display/CategoryQueryUnit.h"
#include "display/DetailFieldsUnit.h"
#include "display/DetailListSupport.h"
#include "display/DisplayHooks.h"
#include "frame/PrintEntryUnit.h"
#include "frame/ZQFormStepsUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/PickListUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/UpdateSql.h"

#include <QResizeEvent>
#include <cmath>

namespace {

const QString DetailFieldTable = QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE");
const QString MasterFieldTable = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");

} // namespace

// Empty conditions add nothing, and the sort clause must bring its own leading space. With
// findWhere "A.X = '1'", no typeWhere and " ORDER BY DETAIL_ARCHIVE_ID", the text ends in "=
// B.ARCHIVE_RECORD_ID AND A.X = '1' ORDER BY DETAIL_ARCHIVE_ID". The aliases A and B are fixed
// here, and conditions such as DetailNoRowsWhere rely on them.
QString DetailQuerySql(const QString &findWhere, const QString &typeWhere, const QString &sortClause)
{
    QString sql = QStringLiteral("SELECT A.*, B.ARCHIVE_TYPE_ID FROM ZQ_ARCHIVE_DETAIL_TABLE A, ZQ_ARCHIVE_MASTER_TABLE B "
                                 "WHERE A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID");
    if (!findWhere.isEmpty())
        sql += QStringLiteral(" AND ") + findWhere;
    if (!typeWhere.isEmpty())
        sql += QStringLiteral(" AND ") + typeWhere;
    return sql + sortClause;
}

TQueryArchiveDetailForm::TQueryArchiveDetailForm(QWidget *owner) : TCategoryQueryForm(owner)
{
    setObjectName(QStringLiteral("QueryArchiveDetailForm"));
    // The list is for viewing, so the editing buttons are hidden while find and print get their
    // handlers below.
    for (ui::ToolButton *b : {button_add, button_edit, button_delete, button_save, button_cancel, Button_Other,
                              button_check})
        b->setVisible(false);
    button_find->OnClick = [this](QObject *s) { button_findClick(s); };
    button_print->OnClick = [this](QObject *s) { button_printClick(s); };

    makeQueryPanes(this, Panel1, {QStringLiteral("档案资料"), QStringLiteral("电子文档资料"), QStringLiteral("图片资料")});
    connect(ZQTreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *n) { ZQTreeViewCollapsing(n); });
    DBGrid1 = new TZQNDBGrid(PanelRight);
    ui::setName(DBGrid1, QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DS);
    DBGrid1->OnMouseDown = [this](dbui::DBGrid *, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
        DBGrid1MouseDown(b);
    };
    QueryLists = {DBGrid1};

    makeFindAndMasterFields(this, QStringLiteral("档案明细"));

    AddDetailFields(*Query, {QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("DETAIL_RECORD_ID"),
                             QStringLiteral("DETAIL_ARCHIVE_ID")});
    // This column comes from the joined archive table, not from the detail row, so it is added
    // apart from the detail fields.
    Query->addField(QStringLiteral("ARCHIVE_TYPE_ID"), db::ftString, 16);
    Query->DBNGride = DBGrid1;
    Query->ZQDS = DS;
    QyFieldName = MakeFieldConfigQuery(this, QStringLiteral("QyFieldName"), QStringLiteral("UPFieldName"),
                                       DetailFieldTable, UPFieldName);

    DS->ActiveColor = true;
    setClientSize(1014, 690);
}

TQueryArchiveDetailForm::~TQueryArchiveDetailForm() = default;

void TQueryArchiveDetailForm::FormCreate(QObject *sender)
{
    TCategoryQueryForm::FormCreate(sender);
    SetupListGrid(DBGrid1, true, QStringLiteral("QueryArchiveDetailForm"), QStringLiteral("SYS_QUERY_ARCHIVE_DETAIL_TABLE"));
    SortCaptions.clear();
    SortFields.clear();
    ProgramName = DetailQueryProgramName;
    setCaption(DetailTitleName + QStringLiteral("查询窗口"));
    FindFormDialog->Caption = DetailTitleName;
    // The archive configuration must be open before its descriptors are built from its rows.
    SeedDefaultFields();
    ReloadMasterFieldArrays();
    startCategoryQuery(QStringLiteral("SELECT  *  FROM  ZQ_ARCHIVE_DETAIL_TABLE "), FieldsData);
    // Set before the window is shown, so that node changes while the tree is being built do not
    // open the list.
    InFormShow = true;
}

// Prepares the list in a fixed order: configuration, field order, descriptors, tree, find, and
// then a single opening of the list. A failure on the way clears InFormShow before it passes on,
// so the tree responds again.
void TQueryArchiveDetailForm::FormShow(QObject *sender)
{
    TZQDForm::FormShow(sender);
    try {
        EnsureDetailFieldSettings();
        Query->CloseData();
        // Done on the closed list; keepFirst leaves the first field, ARCHIVE_RECORD_ID, in its
        // place.
        ApplyDetailFieldOrder(*Query, *QyFieldName, true);
        ReloadDetailFieldArrays();
        buildCategoryTree();
        // Without nodes there is no category to choose, so no find is offered and the list opens
        // empty. FindMode then stays 0, which makes the first press of the find button hand over
        // descriptors for either choice.
        if (ZQTreeView->topLevelItemCount() == 0) {
            FindWhere = DetailNoRowsWhere;
            FindCaption = QStringLiteral("查找条件：不显示资料");
        } else {
            const int choice = ChooseOption2(1, QStringLiteral("按") + DetailTitleName + QStringLiteral("查找"),
                                             QStringLiteral("按档案资料查找"), QStringLiteral("操作选择"));
            // Any answer other than 1 counts as a find on archive columns.
            FindMode = choice == 1 ? 1 : 2;
            FindFormDialog->SetFieldsData(FindMode == 1 ? FieldsData : MasterFieldsData);
            // A cancelled first find also opens an empty list instead of every detail record.
            if (!runFind()) {
                FindWhere = DetailNoRowsWhere;
                FindCaption = QStringLiteral("查找条件：不显示资料");
            }
        }
        RunDetailQuery();
    } catch (...) {
        InFormShow = false;
        throw;
    }
    InFormShow = false;
    // A button needs both the user's right and a provider: byte 6 and a set hook for the two
    // attachment lists, byte 4 and an available print entry for printing.
    SpeedButton2->setEnabled(Rights[6] == 1 && bool(DisplayHooks().OpenDetailFileList));
    SpeedButton3->setEnabled(Rights[6] == 1 && bool(DisplayHooks().OpenDetailPictureList));
    button_print->setEnabled(Rights[4] == 1 && PrintEntryAvailable());
}

void TQueryArchiveDetailForm::FormDestroy(QObject *sender)
{
    TZQDForm::FormDestroy(sender);
    SortCaptions.clear();
    SortFields.clear();
}

bool TQueryArchiveDetailForm::runFind()
{
    return RunFindDialog(*FindFormDialog, FindWhere, FindCaption);
}

// Leaving either dialog without a result keeps the open list, its condition and its sort order.
void TQueryArchiveDetailForm::button_findClick(QObject *)
{
    const int choice = ChooseQueryOption2(QStringLiteral("按") + DetailTitleName + QStringLiteral("查找"),
                                          QStringLiteral("按档案资料查找"), QStringLiteral("操作选择"));
    if (choice == 0)
        return;
    // The dialog holds one set of descriptors at a time, so it is given the other set when the
    // mode changes. FindMode follows at once, even if the find is then cancelled, so that it keeps
    // matching what the dialog holds.
    if (choice != FindMode)
        FindFormDialog->SetFieldsData(choice == 1 ? FieldsData : MasterFieldsData);
    FindMode = choice;
    if (!runFind())
        return;
    LastTypeId.clear();
    // An empty clause makes ChooseSortClause ask for the order again; a mere change of category
    // keeps the earlier choice.
    SortClause.clear();
    showFindCaption();
    // Clearing LastTypeId alone would not do: an empty CurrentTypeId would still equal it and the
    // old list would stay.
    QueryCurrent = false;
    RunDetailQuery();
}

// Returns early when the list is open, the category is unchanged and no new find was made. All
// exits, including a failed opening, bring the grid to the front and refresh the caption of the
// find.
void TQueryArchiveDetailForm::RunDetailQuery()
{
    auto finish = [this] {
        DBGrid1->raise();
        showFindCaption();
    };
    if (Query->GetActive() && LastTypeId == CurrentTypeId && QueryCurrent) {
        finish();
        return;
    }
    // Must precede the reopening, which takes the condition's text and its bound values,
    // TypeParams, as a pair.
    buildTypeCondition();
    ChooseSortClause(SortClause, SortCaptions, SortFields);
    try {
        ReopenList(*Query, *DBGrid1, DetailQuerySql(FindWhere, TypeCondition, SortClause), TypeParams);
        // Reached after a successful opening. After a failed one the closed query itself defeats
        // the early return, so the next call tries again.
        QueryCurrent = true;
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ---- the two field configurations

void TQueryArchiveDetailForm::EnsureDetailFieldSettings()
{
    OpenFieldConfig(*QyFieldName, DetailFieldTable, SeedDetailFieldRows);
}

void TQueryArchiveDetailForm::ReloadDetailFieldArrays()
{
    // One pass fills the descriptors, print fields and sort lists, so they agree with each other.
    // The find dialog is also put back to detail columns here; a find on archive columns has to
    // hand over MasterFieldsData afterwards.
    BuildDetailFieldArrays(*QyFieldName, TDetailDescriptorKind::Query, FieldsData, DetailPrintFields, SortCaptions,
                           SortFields);
    Query->SetFieldsData(FieldsData);
    DBGrid1->SetFieldsData(FieldsData);
    FindFormDialog->SetFieldsData(FieldsData);
}

void TQueryArchiveDetailForm::SeedDefaultFields()
{
    // An open configuration is kept as it is, so repeated calls neither seed nor read it again.
    if (QyFieldNameMaster->GetActive())
        return;
    OpenFieldConfig(*QyFieldNameMaster, MasterFieldTable, SeedMasterFieldRows);
}

void TQueryArchiveDetailForm::ReloadMasterFieldArrays()
{
    BuildMasterFieldArrays(*QyFieldNameMaster, MasterFieldsData);
}

// ---- the category tree

void TQueryArchiveDetailForm::ZQTreeViewCollapsing(QTreeWidgetItem *node)
{
    ZQTreeView->SetNodeImages(node, 0, 0);
}

void TQueryArchiveDetailForm::ZQTreeViewChange(QObject *, QTreeWidgetItem *node)
{
    // The node is followed first, so the category is taken over during the show as well; just the
    // query is held back.
    if (followCategoryNode(node) && !InFormShow)
        RunDetailQuery();
}

void TQueryArchiveDetailForm::FindFormDialogPopupWindow(QString &value, QString &id, QString &fieldName)
{
    PickTextFieldValue(value, id, fieldName, true);
}

void TQueryArchiveDetailForm::DBGrid1MouseDown(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        DBGrid1->RestoreDefaultLayout();
}

// ---- the windows opened from the current row

void TQueryArchiveDetailForm::SpeedButton1Click(QObject *)
{
    if (!RequireCurrentRow(Query, QStringLiteral("没有") + DetailTitleName + QStringLiteral(",不能显示档案资料")))
        return;
    // The archive display reads this configuration, so it is opened here in case it was closed
    // meanwhile.
    SeedDefaultFields();
    ShowArchiveOfRow(*Query, *QyFieldNameMaster, Rights[6], FileServerClient, SpeedButton1);
}

// The archive query, the progress window and the fixed height keep their empty defaults, and with
// no right to add and cached updates off the lists open for viewing.
void TQueryArchiveDetailForm::openAttachmentList(bool pictures)
{
    TDetailAttachmentHandOver handOver;
    handOver.OwnerDataSet = Query;
    handOver.AddRight = false;
    handOver.CachedUpdates = false;
    handOver.FileServerClient = FileServerClient;
    OpenDetailAttachments(pictures, handOver, pictures ? SpeedButton3 : SpeedButton2);
}

void TQueryArchiveDetailForm::SpeedButton2Click(QObject *) { openAttachmentList(false); }
void TQueryArchiveDetailForm::SpeedButton3Click(QObject *) { openAttachmentList(true); }

void TQueryArchiveDetailForm::button_printClick(QObject *)
{
    // Printing and Excel export draw on the same field list, so both show the same columns in the
    // same order.
    printQueryList(QStringLiteral("QueryArchiveDetailForm"), QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE"),
                   DetailPrintFields, DetailTitleName + QStringLiteral("查询"), ExcelColumnsOf(DetailPrintFields));
}
