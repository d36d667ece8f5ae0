#include "display/QueryArchiveDetailFormUnit.h"

#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "display/DetailFieldsUnit.h"
#include "display/DetailListSupport.h"
#include "display/DisplayHooks.h"
#include "display/ShowArchivesFormUnit.h"
#include "frame/PrintEntryUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/PickListUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/UpdateSql.h"

#include <QRegularExpression>
#include <QResizeEvent>
#include <cmath>

namespace {

const QString DetailFieldTable = QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE");
const QString MasterFieldTable = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");

TZQQuery *configQuery(QObject *owner, const QString &name, db::UpdateSql *&update, const QString &table)
{
    auto *q = new TZQQuery(owner);
    q->setObjectName(name);
    ui::setOwner(q, owner);
    q->setDatabaseName(DossaroSQLDataBase);
    q->setCachedUpdates(true);
    update = new db::UpdateSql(owner);
    update->setObjectName(name == QLatin1String("QyFieldName") ? QStringLiteral("UPFieldName")
                                                               : QStringLiteral("UPFieldNameMaster"));
    ui::setOwner(update, owner);
    FillFieldConfigUpdateSql(*update, table);
    q->setUpdateObject(update);
    return q;
}

// Opens a configuration query afresh and writes its default rows when it is empty; a row left
// pending by a failure is dropped.
void openAndSeed(TZQQuery &q, const QString &table, bool (*seed)(TZQQuery &))
{
    try {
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

    ZQTreeView = new TZQTreeView(Panel1);
    ui::setName(ZQTreeView, QStringLiteral("ZQTreeView"));
    ZQTreeView->setReadOnly(true);
    ZQTreeView->setHeaderHidden(true);
    ZQTreeView->setIndentation(27);
    ZQTreeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ZQTreeView->SetColor = true;
    ZQTreeView->OnExpanding = [this](QObject *s, QTreeWidgetItem *n, bool &a) { ZQTreeViewExpanding(s, n, a); };
    ZQTreeView->OnChangeNode = [this](QObject *s, QTreeWidgetItem *n) { ZQTreeViewChange(s, n); };
    connect(ZQTreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *n) { ZQTreeViewCollapsing(n); });

    PanelRight = new ui::Panel(Panel1);
    ui::setName(PanelRight, QStringLiteral("PanelRight"));
    PanelRight->setBevelOuter(ui::Bevel::None);
    Panel4 = new ui::Panel(PanelRight);
    ui::setName(Panel4, QStringLiteral("Panel4"));
    ZQ3DLabel1 = new TZQ3DLabel(Panel4);
    ui::setName(ZQ3DLabel1, QStringLiteral("ZQ3DLabel1"));
    ZQ3DLabel1->SetCaption(QStringLiteral("查找条件："));
    ZQ3DLabel1->SetDrawType(dtLightInsert);
    ZQ3DLabel1->SetAutoSize(false);
    ZQ3DLabel1->SetTransparent(true);
    ZQ3DLabel1->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    DBGrid1 = new TZQNDBGrid(PanelRight);
    ui::setName(DBGrid1, QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DS);
    DBGrid1->OnMouseDown = [this](dbui::DBGrid *, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
        DBGrid1MouseDown(b);
    };
    Panel3 = new ui::Panel(PanelRight);
    ui::setName(Panel3, QStringLiteral("Panel3"));
    Panel5 = new ui::Panel(Panel3);
    ui::setName(Panel5, QStringLiteral("Panel5"));
    Panel5->setBevelOuter(ui::Bevel::None);
    auto speed = [this](const QString &caption, const QString &name) {
        auto *b = new ui::SpeedButton(Panel5, caption);
        ui::setName(b, name);
        b->setFlat(true);
        return b;
    };
    SpeedButton1 = speed(QStringLiteral("档案资料"), QStringLiteral("SpeedButton1"));
    SpeedButton2 = speed(QStringLiteral("电子文档资料"), QStringLiteral("SpeedButton2"));
    SpeedButton3 = speed(QStringLiteral("图片资料"), QStringLiteral("SpeedButton3"));
    SpeedButton1->OnClick = [this](QObject *s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](QObject *s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](QObject *s) { SpeedButton3Click(s); };
    Panel5->setGeometry(0, 0, 3 * 137, 22);
    for (int i = 0; i < 3; ++i)
        (i == 0 ? SpeedButton1 : i == 1 ? SpeedButton2 : SpeedButton3)->setGeometry(137 * i, 0, 137, 22);

    FindFormDialog = new TFindFormDialog(this);
    FindFormDialog->setObjectName(QStringLiteral("FindFormDialog"));
    FindFormDialog->Caption = QStringLiteral("档案明细");
    FindFormDialog->PopupWindow = [this](QString &v, QString &id, QString &f) { FindFormDialogPopupWindow(v, id, f); };

    AddDetailFields(*Query, {QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("DETAIL_RECORD_ID"),
                             QStringLiteral("DETAIL_ARCHIVE_ID")});
    Query->addField(QStringLiteral("ARCHIVE_TYPE_ID"), db::ftString, 16);
    Query->DBNGride = DBGrid1;
    Query->ZQDS = DS;
    QyFieldName = configQuery(this, QStringLiteral("QyFieldName"), UPFieldName, DetailFieldTable);
    QyFieldNameMaster = configQuery(this, QStringLiteral("QyFieldNameMaster"), UPFieldNameMaster, MasterFieldTable);

    DS->ActiveColor = true;
    setClientSize(1014, 690);
}

TQueryArchiveDetailForm::~TQueryArchiveDetailForm() = default;

void TQueryArchiveDetailForm::resizeEvent(QResizeEvent *e)
{
    TZQDForm::resizeEvent(e);
    const int w = Panel1->width(), h = Panel1->height();
    ZQTreeView->setGeometry(0, 0, 220, h);
    PanelRight->setGeometry(220, 0, qMax(0, w - 220), h);
    const int rw = PanelRight->width();
    Panel4->setGeometry(0, 0, rw, 22);
    DBGrid1->setGeometry(0, 22, rw, qMax(0, h - 44));
    Panel3->setGeometry(0, h - 22, rw, 22);
    showFindCaption();
    Panel3Resize();
}

void TQueryArchiveDetailForm::Panel3Resize()
{
    Panel5->move(int(std::nearbyint((Panel3->width() - Panel5->width()) / 2.0)), 0);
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
    ZQTreeView->RootName = QStringLiteral("档案类别");
    ZQTreeView->RootId = QStringLiteral("G001");
    ZQTreeView->DataBaseName = DossaroSQLDataBase;
    // The root always shows an expand mark.
    ZQTreeView->SetLevelSql(1, {}, 0, {}, QStringLiteral("A"), {});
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
    if (!FindFormDialog->Execute())
        return false;
    if (FindFormDialog->IsAllData()) {
        FindWhere.clear();
        FindCaption = QStringLiteral("查找条件：");
    } else {
        FindWhere = QStringLiteral("(") + FindFormDialog->Conditions().join(QString()) + QStringLiteral(")");
        FindCaption = QStringLiteral("查找条件：") + FindFormDialog->ConditionText();
    }
    return true;
}

void TQueryArchiveDetailForm::showFindCaption()
{
    ZQ3DLabel1->SetCaption(FindCaption);
    ZQ3DLabel1->setGeometry(5, 2, qMax(0, Panel4->width() - 10), 18);
    ZQ3DLabel1->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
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
    openAndSeed(*QyFieldName, DetailFieldTable, SeedDetailFieldRows);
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
    openAndSeed(*QyFieldNameMaster, MasterFieldTable, SeedMasterFieldRows);
}

void TQueryArchiveDetailForm::ReloadMasterFieldArrays()
{
    BuildMasterFieldArrays(*QyFieldNameMaster, MasterFieldsData);
}

// ---- the category tree

void TQueryArchiveDetailForm::ZQTreeViewExpanding(QObject *, QTreeWidgetItem *node, bool &)
{
    ZQTreeView->ClearLevelSql();
    const int level = ui::TreeView::level(node);
    const QString columns = QStringLiteral("SELECT ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ");
    const QString order = QStringLiteral(" ORDER BY ORDER_ID");
    ZQTreeView->ExtraParams.clear();
    if (level == 0 && !SeesAllRegions()) {
        ZQTreeView->SetLevelSql(0, columns + QStringLiteral("ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM "
                                                            "SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = :USER_ID) "
                                                            "AND PRIOR_ID = "),
                                0, {}, QStringLiteral("C"), order);
        ZQTreeView->ExtraParams.insert(QStringLiteral("USER_ID"), CurrentUserId);
    } else {
        ZQTreeView->SetLevelSql(0, columns + QStringLiteral("PRIOR_ID = "), 0, {}, QStringLiteral("C"), order);
    }
    // Children of a fourth-level category can have none.
    if (level < 4)
        ZQTreeView->SetLevelSql(1, QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = "), 0,
                                {}, QStringLiteral("C"), {});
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
    static const QRegularExpression text(QStringLiteral("^(DETAIL_)?TEXT_FIELD([1-9]|1[0-8])$"));
    const QRegularExpressionMatch m = text.match(fieldName);
    if (!m.hasMatch())
        return;
    const int n = m.captured(2).toInt();
    if (m.captured(1).isEmpty())
        SelectTextField(n, value, id, *TextFieldCaption(n));
    else
        SelectDetailTextField(n, value, id, *DetailTextFieldCaption(n));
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
    SpeedButton1->setEnabled(false);
    struct Enable {
        ui::SpeedButton *b;
        ~Enable() { b->setEnabled(true); }
    } enable{SpeedButton1};
    SeedDefaultFields();
    auto *display = ui::createForm<TShowArchivesForm>(nullptr);
    struct Free {
        TShowArchivesForm *f;
        ~Free() { f->free(); }
    } freeDisplay{display};
    display->TypeId = Query->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString();
    display->Rights[6] = Rights[6];
    display->EditDataSet = Query;
    display->FieldQuery = QyFieldNameMaster;
    display->FileServerClient = FileServerClient;
    ForceFocus(display);
    display->showModal();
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
