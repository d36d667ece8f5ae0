// TIntoArchiveForm: creation, showing, the category tree, the list and its statement, find,
// print, the keys and the button states.
#include "intake/IntoArchiveFormUnit.h"

#include "components/SelectArchivesTypeFormUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "frame/PrintEntryUnit.h"
#include "intake/VerifyStagedUnit.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/PickListUnit.h"
#include "lib/SharedSettingsUnit.h"
#include "lib/ZQRegUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQThreadUnit.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScopeGuard>

QPointer<TIntoArchiveForm> IntakeWindow;

namespace {

const QString kRootId = QStringLiteral("G001");
const QString kFindCaption = QStringLiteral("查找条件：");
const QString kStagingHead = QStringLiteral("SELECT * FROM ZQ_TARCHIVE_MASTER_TABLE ");
const QString kNoRow = QStringLiteral("ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID'");
const QString kChildren = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString kCount = QStringLiteral("SELECT Count(ARCHIVE_TYPE_ID) FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString kOrder = QStringLiteral(" ORDER BY ORDER_ID");

constexpr int kTreeWidth = 220;
constexpr int kLineHeight = 22;

QIcon folderPicture(bool open)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x9a, 0x6b, 0x00));
    p.setBrush(QColor(0xf0, 0xc0, 0x40));
    p.drawRoundedRect(QRectF(1.5, 3.5, 6, 3), 1, 1);
    p.drawRect(QRectF(1.5, 5.5, 13, 8.5));
    if (open) {
        p.setBrush(QColor(0xfb, 0xe0, 0x8a));
        const QPointF front[] = {{3.5, 8.5}, {15.5, 8.5}, {13.5, 14}, {1.5, 14}};
        p.drawPolygon(front, 4);
    }
    return QIcon(pixmap);
}

TZQQuery *attachmentQuery(QObject *owner, const QString &name, const QString &table, const QString &idColumn)
{
    auto *q = new TZQQuery(owner);
    q->setObjectName(name);
    q->SetTableName(table, true);
    q->setRequestLive(true);
    q->sql().setText(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + idColumn
                     + QStringLiteral(" = 'G'"));
    return q;
}

} // namespace

TIntoArchiveForm::TIntoArchiveForm(QWidget *owner) : TZQDForm(owner)
{
    setObjectName(QStringLiteral("IntoArchiveForm"));
    setCaption(QStringLiteral("EXCEL资料导入管理窗口"));
    buildComponents();
}

TIntoArchiveForm::~TIntoArchiveForm()
{
    if (IntakeWindow == this)
        IntakeWindow = nullptr;
}

void TIntoArchiveForm::buildComponents()
{
    button_add->setCaption(QStringLiteral("导入F5"));
    Button_Other->setCaption(QStringLiteral("批处理"));
    button_check->setCaption(QStringLiteral("审核"));
    button_close->setCaption(QStringLiteral("移动"));
    Button_Move = ToolBar1->addButton(QStringLiteral("关闭F12"), QStringLiteral("Button_Move"));
    for (ui::ToolButton *b : ToolBar1->buttons())
        b->setFixedWidth(55);

    QyArchiveType = new db::Query(this);
    QyArchiveType->setObjectName(QStringLiteral("QyArchiveType"));
    ui::setOwner(QyArchiveType, this);
    QyArchiveType->sql().setText(QStringLiteral("SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE"));

    Query->SetTableName(QStringLiteral("ZQ_TARCHIVE_MASTER_TABLE"));
    Query->setRequestLive(true);
    Query->ColorOnFocus = ui::clMaroon;
    DefineStagingFields(*Query, QyArchiveType);
    FillStagingUpdateSql(*UpdateSQL1);

    QyFieldName = new TZQQuery(this);
    QyFieldName->setObjectName(QStringLiteral("QyFieldName"));
    QyFieldName->sql().setText(QStringLiteral("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE ORDER BY FIELD_ORDER"));
    QyFieldName->setCachedUpdates(true);
    UPFieldName = new db::UpdateSql(this);
    UPFieldName->setObjectName(QStringLiteral("UPFieldName"));
    ui::setOwner(UPFieldName, this);
    const QString columns = QStringLiteral(
        "FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_WIDTH, FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, "
        "FIELD_ORDER_TYPE, FIELD_ORDER, FIELD_ITERATION");
    QStringList values;
    for (const QString &c : columns.split(QStringLiteral(", ")))
        values << QStringLiteral(":") + c;
    UPFieldName->insertSql().setText(QStringLiteral("insert into SYS_ARCHIVE_FIELD_TABLE (") + columns
                                     + QStringLiteral(") values (") + values.join(QStringLiteral(", ")) + QStringLiteral(")"));
    QyFieldName->setUpdateObject(UPFieldName);

    QyInto = new TZQQuery(this);
    QyInto->setObjectName(QStringLiteral("QyInto"));
    QyInto->SetTableName(QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"), true);
    QyInto->setRequestLive(true);
    QyInto->sql().setText(QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'G'"));
    QyPicture = attachmentQuery(this, QStringLiteral("QyPicture"), QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"),
                                QStringLiteral("PICTURE_RECORD_ID"));
    QyFile = attachmentQuery(this, QStringLiteral("QyFile"), QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"),
                             QStringLiteral("FILE_RECORD_ID"));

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
    ZQTreeView->Images = {folderPicture(false), folderPicture(true)};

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
    DBGridShow = new TZQNDBGrid(PanelList);
    DBGridShow->setObjectName(QStringLiteral("DBGridShow"));
    ui::setWidgetColor(DBGridShow, 0xFFACFF);
    DBGrid1 = new TZQNDBGrid(PanelList);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DS);
    ui::setWidgetColor(DBGrid1, 0xFFACFF);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setFooterRowCount(1);
    DBGrid1->OnDblClick = [this](QObject *s) { DBGrid1DblClick(s); };
    DBGridShow->OnDblClick = [this](QObject *s) { DBGrid1DblClick(s); };
    DBGrid1->OnRightClick = [this](dbui::DBGrid *, QPoint) { DBGrid1->RestoreDefaultLayout(); };
    DBGridShow->OnRightClick = [this](dbui::DBGrid *, QPoint) { DBGrid1->RestoreDefaultLayout(); };
    Query->DBNGride = DBGrid1;
    Query->ZQDS = DS;

    Panel3 = new ui::Panel(PanelList);
    ui::setName(Panel3, QStringLiteral("Panel3"));
    Label1 = new ui::Label(Panel3, QStringLiteral("审核后的临时档案数据库中档案将移动到正式的档案数据库中"));
    ui::setName(Label1, QStringLiteral("Label1"));
    Label1->adjustSize();

    FindFormDialog = new TFindFormDialog(this);
    FindFormDialog->setObjectName(QStringLiteral("FindFormDialog"));
    ui::setOwner(FindFormDialog, this);
    FindFormDialog->Caption = QStringLiteral("临时档案");
    FindFormDialog->SqlType = urStandard;
    FindFormDialog->FieldIndex = -1;
    FindFormDialog->ConnectionIndex = -1;
    FindFormDialog->PopupWindow = [this](QString &v, QString &id, QString &f) { FindFormDialogPopupWindow(v, id, f); };

    ZQThread = new TZQThread(this);
    ZQThread->setObjectName(QStringLiteral("ZQThread"));
    ZQThread->Caption = QStringLiteral("正在处理......");

    DS->OnStateChange = [this](QObject *s) { DSStateChange(s); };
    button_find->OnClick = [this](QObject *s) { button_findClick(s); };
    button_print->OnClick = [this](QObject *s) { button_printClick(s); };
    Button_Other->OnClick = [this](QObject *s) { Button_OtherClick(s); };
    Button_Move->OnClick = [this](QObject *s) { Button_MoveClick(s); };
    button_close->OnClick = [this](QObject *s) { button_closeClick(s); };

    ZQTreeView->OnExpanding = [this](QObject *s, QTreeWidgetItem *n, bool &allow) { ZQTreeViewExpanding(s, n, allow); };
    ZQTreeView->OnChangeNode = [this](QObject *s, QTreeWidgetItem *n) { ZQTreeViewChange(s, n); };
    connect(ZQTreeView, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *n) { ZQTreeView->SetNodeImages(n, 0, 0); });
}

void TIntoArchiveForm::resizeEvent(QResizeEvent *e)
{
    TZQDForm::resizeEvent(e);
    const int w = Panel1->width(), h = Panel1->height();
    PanelTree->setGeometry(0, 0, kTreeWidth, h);
    ZQTreeView->setGeometry(0, 0, kTreeWidth, h);
    PanelList->setGeometry(kTreeWidth, 0, std::max(0, w - kTreeWidth), h);
    const int lw = PanelList->width(), lh = PanelList->height();
    Panel4->setGeometry(0, 0, lw, kLineHeight);
    Panel3->setGeometry(0, std::max(0, lh - kLineHeight), lw, kLineHeight);
    const QRect list(0, kLineHeight, lw, std::max(0, lh - 2 * kLineHeight));
    DBGrid1->setGeometry(list);
    DBGridShow->setGeometry(list);
    Panel3Resize();
    showConditionLine();
}

void TIntoArchiveForm::Panel3Resize()
{
    Label1->move(int(std::lround((Panel3->width() - Label1->width()) / 2.0)), (Panel3->height() - Label1->height()) / 2);
}

// ---- creation and showing -------------------------------------------------------------------

void TIntoArchiveForm::FormCreate(QObject *sender)
{
    if (MainClientHeight > 35 && MainClientWidth > 10)
        setFixedSize(MainClientWidth - 10, MainClientHeight - 35);
    else
        resize(1014, 733);
    TZQDForm::FormCreate(sender);
    SizeArchiveFieldArrays(Fields);
    DBGrid1->SetRowFill(true);
    DBGridShow->SetRowFill(true);
    DBGrid1->KeepColumnOrder = true;
    DBGrid1->LayoutFormName = QStringLiteral("IntoArchiveForm");
    DBGrid1->LayoutTableName = QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE");
    DBGrid1->LayoutDatabaseName = DossaroSQLDataBase;
    DBGrid1->LayoutUserId = CurrentUserId;
    for (TZQQuery *q : {QyPicture, QyFile, QyInto, QyFieldName}) {
        SetupQuery(q);
        q->setDatabaseName(DossaroSQLDataBase);
    }
    // A first rule, replaced when the window is shown.
    BuildArchiveCheckRules(CheckRules, 3, {});
    QyInto->SetCheckData(CheckRules);

    ComposeName = QStringLiteral("档案管理");
    ProgramName = QStringLiteral("EXCEL资料导入管理");
    FindCaption = kFindCaption;
    FindFormDialog->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    FindFormDialog->ColorNotOnFocus = ui::Color(DefaultEditColor);
    FindFormDialog->Color = ui::Color(DefaultEditColor);
    FindFormDialog->AllDataSql = QStringLiteral("ZQ_TARCHIVE_MASTER_TABLE");
    AutoNumbered = IsSettingOn(QStringLiteral("档案编号"));
    ImportFilesEnabled = IsSettingOn(QStringLiteral("导入电子文件"));
    ReadFileServerSettings();
    Query->SetStatusEditValue(QStringLiteral("未审核"));
    m_verifier = std::make_unique<TStagedVerifier>(*QyPicture, *QyFile);
    BaseFolder = ReadRegValue(QStringLiteral("ExcelIntoFolder"));

    ZQTreeView->HookTreeEvents();
    TreeLoading = true;
    TypeId = kRootId;
    ZQTreeView->RootName = QStringLiteral("档案类别");
    ZQTreeView->RootId = TypeId;
    ZQTreeView->DataBaseName = DossaroSQLDataBase;
    ZQTreeView->SetLevelSql(1, QString(), 0, QString(), QStringLiteral("A"), QString());
}

void TIntoArchiveForm::FormShow(QObject *sender)
{
    TZQDForm::FormShow(sender);
    BuildIntakeInsertRules(InsertRules, AutoNumbered);
    BuildIntakeEditRules(EditRules);
    Query->SetInsertData(InsertRules);
    QyInto->SetInsertData(InsertRules);
    Query->SetEditData(EditRules);
    ZQTreeView->BuildTree();
    SelectedNode = ZQTreeView->RootNode();
    if (SelectedNode)
        ZQTreeView->setCurrentItem(SelectedNode);
    {
        auto loaded = qScopeGuard([this] { TreeLoading = false; });
        SeedDefaultFields();
        ApplyFieldOrder();
        ReloadFieldArrays();
        BuildCheckArray();
        FirstFind();
        OpenStagingQuery();
    }
    DSStateChange(DS);
}

void TIntoArchiveForm::FormDestroy(QObject *sender)
{
    TZQDForm::FormDestroy(sender);
    Fields.SortCaptions.clear();
    Fields.SortFields.clear();
    if (TypeChooser) {
        TypeChooser->free();
        TypeChooser = nullptr;
    }
}

void TIntoArchiveForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    const std::pair<int, QWidget *> keys[] = {
        {Qt::Key_F5, button_add},   {Qt::Key_F6, button_edit},   {Qt::Key_F7, button_delete},
        {Qt::Key_F8, button_save},  {Qt::Key_F9, button_cancel}, {Qt::Key_F10, button_find},
        {Qt::Key_F11, button_print}, {Qt::Key_F12, Button_Move}};
    for (const auto &[k, button] : keys)
        if (key == k)
            FireFunctionButton(button, this);
}

void TIntoArchiveForm::SeedDefaultFields()
{
    ::SeedDefaultFields(*QyFieldName);
}

void TIntoArchiveForm::ApplyFieldOrder()
{
    ApplyIntakeFieldOrder(*Query, *QyFieldName, ImportFilesEnabled);
    SelectHead = kStagingHead;
}

void TIntoArchiveForm::ReloadFieldArrays()
{
    ReloadIntakeFieldArrays(*QyFieldName, Fields, Captions, ImportFilesEnabled);
    Query->SetFieldsData(Fields.ColumnDescriptors);
    DBGrid1->SetFieldsData(Fields.ColumnDescriptors);
    DBGridShow->SetFieldsData(Fields.ColumnDescriptors);
    FindFormDialog->SetFieldsData(Fields.ColumnDescriptors);
}

void TIntoArchiveForm::BuildCheckArray()
{
    BuildIntakeCheckArray(CheckRules, NumberingMode, Captions.ArchiveId, AutoNumbered);
    Query->SetCheckData(CheckRules);
    QyInto->SetCheckData(CheckRules);
}

void TIntoArchiveForm::FirstFind()
{
    if (!SelectedNode) {
        FindWhere = kNoRow;
        FindCaption = QStringLiteral("查找条件：不显示资料");
        return;
    }
    if (!FindFormDialog->Execute()) {
        FindWhere = kNoRow;
        FindCaption = QStringLiteral("查找条件：不显示资料");
    } else if (FindFormDialog->IsAllData()) {
        FindWhere.clear();
        FindCaption = kFindCaption;
    } else {
        FindWhere = QStringLiteral("(") + FindFormDialog->Conditions().join(QString()) + QStringLiteral(")");
        FindCaption = kFindCaption + FindFormDialog->ConditionText();
    }
}

// ---- the category tree ----------------------------------------------------------------------

void TIntoArchiveForm::ZQTreeViewExpanding(QObject *, QTreeWidgetItem *node, bool &)
{
    ZQTreeView->ClearLevelSql();
    ZQTreeView->ExtraParams.clear();
    // Every category is shown to every user.
    ZQTreeView->SetLevelSql(0, kChildren, 0, QString(), QStringLiteral("C"), kOrder);
    if (node && ui::TreeView::level(node) <= 3)
        ZQTreeView->SetLevelSql(1, kCount, 0, QString(), QStringLiteral("C"), QString());
}

void TIntoArchiveForm::ZQTreeViewChange(QObject *, QTreeWidgetItem *node)
{
    if (node) {
        SelectedNode = node;
        TypeId = ZQTreeView->GetNodeId(node);
        TypeName = ZQTreeView->GetNodeName(node);
        if (!TreeLoading)
            OpenStagingQuery();
    } else {
        Query->CloseData();
        TypeId = kRootId;
        TypeName.clear();
        SelectedNode = nullptr;
    }
}

bool TIntoArchiveForm::treeIsEmpty() const
{
    return !ZQTreeView->RootNode() || ZQTreeView->topLevelItemCount() == 0;
}

// ---- the list -------------------------------------------------------------------------------

QString TIntoArchiveForm::ListCondition() const
{
    if (TypeCondition.isEmpty())
        return kNoRow;
    if (!FindWhere.isEmpty())
        return FindWhere + QStringLiteral(" AND ") + TypeCondition;
    return TypeCondition;
}

QString TIntoArchiveForm::ListStatement() const
{
    return kStagingHead + QStringLiteral(" WHERE ") + ListCondition();
}

void TIntoArchiveForm::OpenStagingQuery()
{
    auto line = qScopeGuard([this] {
        DBGrid1->raise();
        showConditionLine();
    });
    if (Query->GetActive() && OpenedTypeId == TypeId && QueryCurrent)
        return;
    if (!SelectedNode) {
        TypeCondition = QStringLiteral("ARCHIVE_TYPE_ID = 'A'");
        TypeParams.clear();
    } else if (TypeId != OpenedTypeId) {
        // The category and everything below it; nothing at the root.
        const int level = ui::TreeView::level(SelectedNode);
        TypeParams.clear();
        if (level >= 1) {
            TypeCondition = QStringLiteral(" SUBSTRING(ARCHIVE_TYPE_ID ,1,  ") + QString::number(3 * level)
                            + QStringLiteral(") = :TYPEID");
            TypeParams.insert(QStringLiteral("TYPEID"), TypeId);
        } else {
            TypeCondition.clear();
        }
    }
    OpenedTypeId = TypeId;
    if (SortOrder.isEmpty() && Fields.SortCaptions.size() >= 2)
        SortOrder = ChooseOrderBy(Fields.SortCaptions, Fields.SortFields, QString(), QStringLiteral("排序方式选择"));
    if (SortOrder.isEmpty())
        SortOrder = QStringLiteral(" ORDER BY ARCHIVE_ID");

    DBGridShow->raise();
    Query->disableControls();
    auto enabled = qScopeGuard([this] {
        Query->enableControls();
        if (Query->GetActive()) {
            DBGrid1->LayoutApplied = false;
            DBGrid1->ApplyLayout();
        }
    });
    Query->CloseData();
    QyArchiveType->close();
    QyArchiveType->setDatabaseName(DossaroSQLDataBase);
    QyArchiveType->open();
    QyArchiveType->last();
    Query->setParamCheck(true);
    Query->sql().setText(ListStatement() + SortOrder);
    if (!TypeCondition.isEmpty())
        for (auto it = TypeParams.cbegin(); it != TypeParams.cend(); ++it)
            Query->paramByName(it.key()).setAsString(it.value().toString());
    Query->OpenData();
    QueryCurrent = true;
}

void TIntoArchiveForm::reopenList()
{
    DBGridShow->raise();
    QueryCurrent = false;
    OpenStagingQuery();
}

void TIntoArchiveForm::showConditionLine()
{
    ZQ3DLabel1->SetCaption(FindCaption);
    ZQ3DLabel1->setGeometry(5, 3, std::max(0, Panel4->width() - 10), kLineHeight - 6);
}

void TIntoArchiveForm::button_findClick(QObject *)
{
    if (!FindFormDialog->Execute())
        return;
    if (FindFormDialog->IsAllData()) {
        FindWhere.clear();
        FindCaption = kFindCaption;
    } else {
        FindWhere = QStringLiteral("(") + FindFormDialog->Conditions().join(QString()) + QStringLiteral(")");
        FindCaption = kFindCaption + FindFormDialog->ConditionText();
    }
    OpenedTypeId.clear();
    SortOrder.clear();
    showConditionLine();
    QueryCurrent = false;
    OpenStagingQuery();
}

void TIntoArchiveForm::FindFormDialogPopupWindow(QString &value, QString &id, QString &fieldName)
{
    PickTextFieldValue(value, id, fieldName, false);
}

void TIntoArchiveForm::button_printClick(QObject *)
{
    if (!SelectedNode) {
        MessageWarn(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    if (!PrintEntryAvailable())
        return;
    const TPrintRequest request = ArchiveListPrintRequest(Fields, Query, QStringLiteral("M,IntoArchiveForm.Query"));
    Query->disableControls();
    auto enabled = qScopeGuard([this] { Query->enableControls(); });
    OpenPrintEntry(request);
}

void TIntoArchiveForm::DSStateChange(QObject *)
{
    // The batch command goes with the verification.
    Button_Other->setEnabled(button_check->isEnabled());
    if (!PrintEntryAvailable())
        button_print->setEnabled(false);
}
