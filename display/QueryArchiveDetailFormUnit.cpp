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

TDetailTypeCondition DetailTypeCondition(bool hasNode, bool isRoot, const QString &typeId, int level,
                                         bool seesAllRegions, const QString &userId)
{
    if (!hasNode)
        return {QStringLiteral("B.ARCHIVE_TYPE_ID = 'A'"), {}};
    if (!isRoot && level > 0)
        return {QStringLiteral(" SUBSTRING(B.ARCHIVE_TYPE_ID ,1,  %1) = :TYPE_ID").arg(3 * level),
                {{QStringLiteral("TYPE_ID"), typeId}}};
    if (seesAllRegions)
        return {};
    return {QStringLiteral("SUBSTRING(B.ARCHIVE_TYPE_ID ,1,  3) IN (SELECT ARCHIVE_TYPE_ID FROM "
                           "SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = :USER_ID)"),
            {{QStringLiteral("USER_ID"), userId}}};
}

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

TQueryArchiveDetailForm::TQueryArchiveDetailForm(QWidget *owner) : TZQDForm(owner)
{
    setObjectName(QStringLiteral("QueryArchiveDetailForm"));
    for (ui::ToolButton *b : {button_add, button_edit, button_delete, button_save, button_cancel, Button_Other,
                              button_check})
        b->setVisible(false);
    button_find->OnClick = [this](QObject *s) { button_findClick(s); };
    button_print->OnClick = [this](QObject *s) { button_printClick(s); };

    Panes = MakeCategoryQueryPanes(Panel1, {QStringLiteral("档案资料"), QStringLiteral("电子文档资料"),
                                            QStringLiteral("图片资料")});
    ZQTreeView = Panes.Tree;
    PanelRight = Panes.Right;
    Panel4 = Panes.Top;
    ZQ3DLabel1 = Panes.Line;
    Panel3 = Panes.Bottom;
    Panel5 = Panes.Buttons;
    SpeedButton1 = Panes.ButtonList[0];
    SpeedButton2 = Panes.ButtonList[1];
    SpeedButton3 = Panes.ButtonList[2];
    ZQTreeView->OnExpanding = [this](QObject *s, QTreeWidgetItem *n, bool &a) { ZQTreeViewExpanding(s, n, a); };
    ZQTreeView->OnChangeNode = [this](QObject *s, QTreeWidgetItem *n) { ZQTreeViewChange(s, n); };
    connect(ZQTreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *n) { ZQTreeViewCollapsing(n); });
    DBGrid1 = new TZQNDBGrid(PanelRight);
    ui::setName(DBGrid1, QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DS);
    DBGrid1->OnMouseDown = [this](dbui::DBGrid *, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
        DBGrid1MouseDown(b);
    };
    SpeedButton1->OnClick = [this](QObject *s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](QObject *s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](QObject *s) { SpeedButton3Click(s); };

    FindFormDialog = new TFindFormDialog(this);
    FindFormDialog->setObjectName(QStringLiteral("FindFormDialog"));
    FindFormDialog->Caption = QStringLiteral("档案明细");
    FindFormDialog->PopupWindow = [this](QString &v, QString &id, QString &f) { FindFormDialogPopupWindow(v, id, f); };

    AddDetailFields(*Query, {QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("DETAIL_RECORD_ID"),
                             QStringLiteral("DETAIL_ARCHIVE_ID")});
    Query->addField(QStringLiteral("ARCHIVE_TYPE_ID"), db::ftString, 16);
    Query->DBNGride = DBGrid1;
    Query->ZQDS = DS;
    QyFieldName = MakeFieldConfigQuery(this, QStringLiteral("QyFieldName"), QStringLiteral("UPFieldName"),
                                       DetailFieldTable, UPFieldName);
    QyFieldNameMaster = MakeFieldConfigQuery(this, QStringLiteral("QyFieldNameMaster"),
                                             QStringLiteral("UPFieldNameMaster"), MasterFieldTable, UPFieldNameMaster);

    DS->ActiveColor = true;
    setClientSize(1014, 690);
}

TQueryArchiveDetailForm::~TQueryArchiveDetailForm() = default;

void TQueryArchiveDetailForm::resizeEvent(QResizeEvent *e)
{
    TZQDForm::resizeEvent(e);
    LayoutCategoryQueryPanes(Panes, Panel1, {DBGrid1});
    showFindCaption();
}

void TQueryArchiveDetailForm::Panel3Resize()
{
    LayoutCategoryQueryPanes(Panes, Panel1, {DBGrid1});
}

bool TQueryArchiveDetailForm::SeesAllRegions() const
{
    return IsSystemAdmin || Rights[1] == 1;
}

void TQueryArchiveDetailForm::FormCreate(QObject *sender)
{
    // The window fills the main window's client area and keeps that size.
    const int h = MainClientHeight > 100 ? MainClientHeight - 35 : 690;
    const int w = MainClientWidth > 100 ? MainClientWidth - 10 : 1014;
    setClientSize(w, h);
    setFixedSize(w, h);
    TZQDForm::FormCreate(sender);
    DBGrid1->SetRowFill(true);
    DBGrid1->KeepColumnOrder = true;
    DBGrid1->LayoutFormName = QStringLiteral("QueryArchiveDetailForm");
    DBGrid1->LayoutTableName = QStringLiteral("SYS_QUERY_ARCHIVE_DETAIL_TABLE");
    DBGrid1->LayoutDatabaseName = DossaroSQLDataBase;
    DBGrid1->LayoutUserId = CurrentUserId;
    SortCaptions.clear();
    SortFields.clear();
    ReadFileServerSettings();
    ComposeName = QStringLiteral("档案管理");
    ProgramName = DetailQueryProgramName;
    setCaption(DetailTitleName + QStringLiteral("查询窗口"));
    FindFormDialog->Caption = DetailTitleName;
    FindFormDialog->AllDataSql = QStringLiteral("SELECT  *  FROM  ZQ_ARCHIVE_DETAIL_TABLE ");
    FindFormDialog->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    FindFormDialog->ColorNotOnFocus = ui::Color(DefaultEditColor);
    FindFormDialog->Color = ui::Color(DefaultEditColor);
    FindFormDialog->SetFieldsData(FieldsData);
    SeedDefaultFields();
    ReloadMasterFieldArrays();
    ZQTreeView->HookTreeEvents();
    FindCaption = QStringLiteral("查找条件：");
    InFormShow = true;
    CurrentTypeId = QStringLiteral("G001");
}

void TQueryArchiveDetailForm::FormShow(QObject *sender)
{
    TZQDForm::FormShow(sender);
    try {
        EnsureDetailFieldSettings();
        Query->CloseData();
        ApplyDetailFieldOrder(*Query, *QyFieldName, true);
        ReloadDetailFieldArrays();
        ZQTreeView->BuildTree();
        if (QTreeWidgetItem *root = ZQTreeView->topLevelItem(0))
            ZQTreeView->setSelected(root);
        if (ZQTreeView->topLevelItemCount() == 0) {
            FindWhere = DetailNoRowsWhere;
            FindCaption = QStringLiteral("查找条件：不显示资料");
        } else {
            const int choice = ChooseOption2(1, QStringLiteral("按") + DetailTitleName + QStringLiteral("查找"),
                                             QStringLiteral("按档案资料查找"), QStringLiteral("操作选择"));
            FindMode = choice == 1 ? 1 : 2;
            FindFormDialog->SetFieldsData(FindMode == 1 ? FieldsData : MasterFieldsData);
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

void TQueryArchiveDetailForm::showFindCaption()
{
    ShowConditionLine(Panes, FindCaption);
}

void TQueryArchiveDetailForm::button_findClick(QObject *)
{
    const int choice = ChooseQueryOption2(QStringLiteral("按") + DetailTitleName + QStringLiteral("查找"),
                                          QStringLiteral("按档案资料查找"), QStringLiteral("操作选择"));
    if (choice == 0)
        return;
    if (choice != FindMode)
        FindFormDialog->SetFieldsData(choice == 1 ? FieldsData : MasterFieldsData);
    FindMode = choice;
    if (!runFind())
        return;
    QueriedTypeId.clear();
    SortClause.clear();
    showFindCaption();
    QueryCurrent = false;
    RunDetailQuery();
}

void TQueryArchiveDetailForm::RunDetailQuery()
{
    auto finish = [this] {
        DBGrid1->raise();
        showFindCaption();
    };
    if (Query->GetActive() && QueriedTypeId == CurrentTypeId && QueryCurrent) {
        finish();
        return;
    }
    QTreeWidgetItem *node = ZQTreeView->selected();
    if (!node) {
        TypeWhere = QStringLiteral("B.ARCHIVE_TYPE_ID = 'A'");
        TypeParams.clear();
    } else if (CurrentTypeId != QueriedTypeId) {
        const TDetailTypeCondition c = DetailTypeCondition(true, node == ZQTreeView->topLevelItem(0), CurrentTypeId,
                                                           ui::TreeView::level(node), SeesAllRegions(), CurrentUserId);
        TypeWhere = c.Where;
        TypeParams = c.Params;
    }
    QueriedTypeId = CurrentTypeId;
    ChooseSortClause(SortClause, SortCaptions, SortFields);
    try {
        ReopenList(*Query, *DBGrid1, DetailQuerySql(FindWhere, TypeWhere, SortClause), TypeParams);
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
    BuildDetailFieldArrays(*QyFieldName, TDetailDescriptorKind::Query, FieldsData, DetailPrintFields, SortCaptions,
                           SortFields);
    Query->SetFieldsData(FieldsData);
    DBGrid1->SetFieldsData(FieldsData);
    FindFormDialog->SetFieldsData(FieldsData);
}

void TQueryArchiveDetailForm::SeedDefaultFields()
{
    if (QyFieldNameMaster->GetActive())
        return;
    OpenFieldConfig(*QyFieldNameMaster, MasterFieldTable, SeedMasterFieldRows);
}

void TQueryArchiveDetailForm::ReloadMasterFieldArrays()
{
    BuildMasterFieldArrays(*QyFieldNameMaster, MasterFieldsData);
}

// ---- the category tree

void TQueryArchiveDetailForm::ZQTreeViewExpanding(QObject *, QTreeWidgetItem *node, bool &)
{
    SetCategoryLevelSql(*ZQTreeView, node, SeesAllRegions(), CurrentUserId);
}

void TQueryArchiveDetailForm::ZQTreeViewCollapsing(QTreeWidgetItem *node)
{
    ZQTreeView->SetNodeImages(node, 0, 0);
}

void TQueryArchiveDetailForm::ZQTreeViewChange(QObject *, QTreeWidgetItem *node)
{
    if (!node) {
        Query->CloseData();
        CurrentTypeId = QStringLiteral("G001");
        return;
    }
    CurrentTypeId = ZQTreeView->GetNodeId(node);
    if (!InFormShow)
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
    if (!Query->GetActive() || Query->isEmpty()) {
        MessageWarn(QStringLiteral("没有") + DetailTitleName + QStringLiteral(",不能显示档案资料"));
        return;
    }
    SeedDefaultFields();
    ShowArchiveOfRow(*Query, *QyFieldNameMaster, Rights[6], FileServerClient, SpeedButton1);
}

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
    if (!PrintEntryAvailable())
        return;
    TPrintRequest request;
    request.PrintIndex = QStringLiteral("QueryArchiveDetailForm");
    request.PrintKind = 1;
    request.SingleTableFields = DetailPrintFields;
    request.TemplateTable = QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE");
    request.ListQuery = Query;
    request.ExcelRowNumbers = true;
    request.ExcelEnabled = true;
    request.ExcelDataSet = Query;
    request.ExcelReportName = DetailTitleName + QStringLiteral("查询");
    request.ExcelColumns = ExcelColumnsOf(DetailPrintFields);
    OpenPrintEntryFor(*Query, request);
}
