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

#include <QPainter>
#include <QResizeEvent>

namespace {

const QString kRootId = QStringLiteral("G001");
const QString kFindCaption = QStringLiteral("查找条件：");
const QString kMasterHead = QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE ");
const QString kChildren = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString kRootChildren = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = 'G001'");
const QString kRegionRootChildren = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = 'G001' AND "
    "ARCHIVE_TYPE_ID IN (SELECT ARCHIVE_TYPE_ID FROM SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = :USERID)");
const QString kCount = QStringLiteral("SELECT Count(ARCHIVE_TYPE_ID) FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString kOrder = QStringLiteral(" ORDER BY ORDER_ID");

constexpr int kTreeWidth = 220;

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
        const QPointF front[] = {{3.5, 8.5}, {15.5, 8.5}, {13.5, 14}, {1.5, 14}};
        p.drawPolygon(front, 4);
    }
    return QIcon(pixmap);
}
constexpr int kLineHeight = 22;
constexpr int kRecordButtonWidth = 137;

// Runs a step on every way out of a scope.
template <class F> struct Finally {
    F f;
    ~Finally() { f(); }
};
template <class F> Finally(F) -> Finally<F>;

} // namespace

TArchiveForm::TArchiveForm(QWidget *owner) : TZQDForm(owner)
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
    button_cancel->setCaption(QStringLiteral("移动F9"));
    Button_Other->setCaption(QStringLiteral("设 置"));
    button_check->setCaption(QStringLiteral("审核"));
    button_close->setCaption(QStringLiteral("移动"));
    button_close->setVisible(false);
    Button_Move = ToolBar1->addButton(QStringLiteral("关闭F12"), QStringLiteral("Button_Move"));
    for (ui::ToolButton *b : ToolBar1->buttons())
        b->setFixedWidth(55);

    QyArchiveType = new db::Query(this);
    QyArchiveType->setObjectName(QStringLiteral("QyArchiveType"));
    ui::setOwner(QyArchiveType, this);
    QyArchiveType->sql().setText(QStringLiteral("SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE"));

    Query->SetTableName(QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"));
    Query->setRequestLive(true);
    Query->ActiveStatus = true;
    Query->ColorOnFocus = ui::clMaroon;
    DefineArchiveMasterFields(*Query, QyArchiveType);
    FillArchiveMasterUpdateSql(*UpdateSQL1);
    Query->AfterInsert = [this](db::Query &q) { QueryAfterInsert(q); };
    Query->BeforeDelete = [this](db::Query &q) { QueryBeforeDelete(q); };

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
    QStringList sets, values;
    for (QString c : columns.split(QStringLiteral(", "))) {
        sets << c + QStringLiteral(" = :") + c;
        values << QStringLiteral(":") + c;
    }
    UPFieldName->modifySql().setText(QStringLiteral("update SYS_ARCHIVE_FIELD_TABLE set ") + sets.join(QStringLiteral(", "))
                                     + QStringLiteral(" where FIELD_NAME = :OLD_FIELD_NAME"));
    UPFieldName->insertSql().setText(QStringLiteral("insert into SYS_ARCHIVE_FIELD_TABLE (") + columns
                                     + QStringLiteral(") values (") + values.join(QStringLiteral(", ")) + QStringLiteral(")"));
    UPFieldName->deleteSql().setText(QStringLiteral("delete from SYS_ARCHIVE_FIELD_TABLE where FIELD_NAME = :OLD_FIELD_NAME"));
    QyFieldName->setUpdateObject(UPFieldName);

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
    PanelShow = new ui::Panel(PanelList);
    ui::setName(PanelShow, QStringLiteral("PanelShow"));
    PanelShow->setCaption(QStringLiteral("正在处理数据......"));
    DBGrid1 = new TZQNDBGrid(PanelList);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DS);
    ui::setWidgetColor(DBGrid1, 0xFFACFF);
    DBGrid1->setTitleColor(ui::toQColor(0xFFC246));
    DBGrid1->setFooterColor(ui::toQColor(ui::clYellow));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setFooterRowCount(1);
    DBGrid1->OnApplyCellAttr = [this](dbui::DBGrid *g, dbui::CellPaint &c) { DBGrid1ApplyCellAttr(g, c); };
    DBGrid1->OnDblClick = [this](QObject *s) { DBGrid1DblClick(s); };
    DBGrid1->OnRightClick = [this](dbui::DBGrid *, QPoint) { DBGrid1->RestoreDefaultLayout(); };
    Query->DBNGride = DBGrid1;
    Query->ZQDS = DS;

    Panel3 = new ui::Panel(PanelList);
    ui::setName(Panel3, QStringLiteral("Panel3"));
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
    for (ui::SpeedButton *b : {SpeedButton1, SpeedButton3, SpeedButton4, SpeedButton2}) {
        b->setGeometry(left, 0, kRecordButtonWidth, kLineHeight);
        left += kRecordButtonWidth;
    }
    Panel5->resize(left, kLineHeight);
    SpeedButton1->OnClick = [this](QObject *s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](QObject *s) { SpeedButton2Click(s); };
    SpeedButton3->OnClick = [this](QObject *s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](QObject *s) { SpeedButton4Click(s); };

    FindFormDialog = new TFindFormDialog(this);
    FindFormDialog->setObjectName(QStringLiteral("FindFormDialog"));
    ui::setOwner(FindFormDialog, this);
    FindFormDialog->Caption = QStringLiteral("档案");
    FindFormDialog->SqlType = urStandard;
    FindFormDialog->FieldIndex = -1;
    FindFormDialog->ConnectionIndex = -1;
    FindFormDialog->PopupWindow = [this](QString &v, QString &id, QString &f) { FindFormDialogPopupWindow(v, id, f); };

    ZQThread = new TZQThread(this);
    ZQThread->setObjectName(QStringLiteral("ZQThread"));
    ZQThread->Caption = QStringLiteral("正在统计......");

    DS->ActiveColor = true;
    DS->SpeedButton1 = SpeedButton1;
    DS->SpeedButton2 = SpeedButton2;
    DS->SpeedButton3 = SpeedButton3;
    DS->SpeedButton4 = SpeedButton4;
    DS->OnStateChange = [this](QObject *s) { DSStateChange(s); };

    button_find->OnClick = [this](QObject *s) { button_findClick(s); };
    button_print->OnClick = [this](QObject *s) { button_printClick(s); };
    Button_Other->OnClick = [this](QObject *s) { Button_OtherClick(s); };
    Button_Move->OnClick = [this](QObject *s) { Button_MoveClick(s); };
    button_close->OnClick = [this](QObject *s) { button_cancelClick(s); };

    connect(ZQTreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *n) { ZQTreeViewCollapsing(n); });
    ZQTreeView->OnExpanding = [this](QObject *s, QTreeWidgetItem *n, bool &allow) { ZQTreeViewExpanding(s, n, allow); };
    ZQTreeView->OnChangeNode = [this](QObject *s, QTreeWidgetItem *n) { ZQTreeViewChange(s, n); };
}

void TArchiveForm::resizeEvent(QResizeEvent *e)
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
    PanelShow->setGeometry(list);
    Panel3Resize();
    showConditionLine();
}

void TArchiveForm::Panel3Resize()
{
    Panel5->move(int(std::lround((Panel3->width() - Panel5->width()) / 2.0)), 0);
}

// ---- creation and showing -------------------------------------------------------------------

void TArchiveForm::FormCreate(QObject *sender)
{
    if (MainClientHeight > 35 && MainClientWidth > 10)
        setFixedSize(MainClientWidth - 10, MainClientHeight - 35);
    else
        resize(1014, 733);
    TZQDForm::FormCreate(sender);
    SizeArchiveFieldArrays(Fields);
    DBGrid1->SetRowFill(true);
    DBGrid1->KeepColumnOrder = true;
    DBGrid1->LayoutFormName = QStringLiteral("ArchiveForm");
    DBGrid1->LayoutTableName = QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE");
    DBGrid1->LayoutDatabaseName = DossaroSQLDataBase;
    DBGrid1->LayoutUserId = CurrentUserId;
    ReadFileServerSettings();

    // A first set of rules, replaced when the window is shown: those of a configuration that
    // warns of no duplicate.
    BuildArchiveCheckRules(CheckRules, NumberingMode, {});
    Query->SetCheckData(CheckRules);

    ComposeName = QStringLiteral("档案管理");
    ProgramName = QStringLiteral("档案资料录入编辑管理");
    SpeedButton1->setCaption(DetailTitleName);
    FindCaption = kFindCaption;
    FindFormDialog->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    FindFormDialog->ColorNotOnFocus = ui::Color(DefaultEditColor);
    FindFormDialog->Color = ui::Color(DefaultEditColor);
    FindFormDialog->AllDataSql = QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE");
    AutoNumbered = IsSettingOn(QStringLiteral("档案编号"));
    Query->SetStatusEditValue(QStringLiteral("未审核"));

    ZQTreeView->HookTreeEvents();
    TreeLoading = true;
    TypeId = kRootId;
    ZQTreeView->RootName = QStringLiteral("档案类别");
    ZQTreeView->RootId = TypeId;
    ZQTreeView->DataBaseName = DossaroSQLDataBase;
    ZQTreeView->SetLevelSql(1, QString(), 0, QString(), QStringLiteral("A"), QString());
}

void TArchiveForm::FormShow(QObject *sender)
{
    TZQDForm::FormShow(sender);
    BuildArchiveInsertRules(InsertRules, AutoNumbered);
    BuildArchiveEditRules(EditRules);
    Query->SetInsertData(InsertRules);
    Query->SetEditData(EditRules);
    BuildCheckArray();
    if (AutoNumbered && NumberingMode != 3 && !CheckRules.isEmpty())
        CheckRules[0].AlwaysCheck = true;
    Button_Other->setVisible(IsSystemAdmin);
    updateSettingsButton();
    ZQTreeView->BuildTree();
    SelectedNode = ZQTreeView->RootNode();
    if (SelectedNode)
        ZQTreeView->setCurrentItem(SelectedNode);
    {
        Finally loaded{[this] { TreeLoading = false; }};
        SeedDefaultFields();
        ApplyFieldOrder();
        ReloadFieldArrays();
        if (!PresetFilter)
            FirstFind();
        OpenMasterQuery();
    }
    updateRecordButtons();
}

void TArchiveForm::FormDestroy(QObject *sender)
{
    TZQDForm::FormDestroy(sender);
    Fields.SortCaptions.clear();
    Fields.SortFields.clear();
    if (TypeChooser) {
        TypeChooser->free();
        TypeChooser = nullptr;
    }
}

void TArchiveForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    const std::pair<int, QWidget *> keys[] = {
        {Qt::Key_F5, button_add},   {Qt::Key_F6, button_edit},   {Qt::Key_F7, button_delete},
        {Qt::Key_F8, button_save},  {Qt::Key_F9, button_cancel}, {Qt::Key_F10, button_find},
        {Qt::Key_F11, button_print}, {Qt::Key_F12, Button_Move}};
    for (const auto &[k, button] : keys)
        if (key == k)
            FireFunctionButton(button, this);
}

void TArchiveForm::FirstFind()
{
    if (!FindFormDialog->Execute()) {
        FindWhere = QStringLiteral("ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID'");
        FindCaption = QStringLiteral("查找条件：不显示资料");
    } else if (FindFormDialog->IsAllData()) {
        FindWhere.clear();
        FindCaption = kFindCaption;
    } else {
        FindWhere = QStringLiteral("(") + FindFormDialog->Conditions().join(QString()) + QStringLiteral(")");
        FindCaption = kFindCaption + FindFormDialog->ConditionText();
    }
}

// ---- the type tree --------------------------------------------------------------------------

bool TArchiveForm::seesEveryType() const
{
    return IsSystemAdmin || Rights[1] == 1;
}

int TArchiveForm::nodeLevel(QTreeWidgetItem *node) const
{
    return node ? ui::TreeView::level(node) : -1;
}

void TArchiveForm::ZQTreeViewExpanding(QObject *, QTreeWidgetItem *node, bool &)
{
    ZQTreeView->ClearLevelSql();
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

void TArchiveForm::ZQTreeViewCollapsing(QTreeWidgetItem *node)
{
    if (node)
        ZQTreeView->SetNodeImages(node, 0, 0);
}

void TArchiveForm::ZQTreeViewChange(QObject *, QTreeWidgetItem *node)
{
    if (node) {
        SelectedNode = node;
        TypeId = ZQTreeView->GetNodeId(node);
        TypeName = ZQTreeView->GetNodeName(node);
        if (!TreeLoading)
            OpenMasterQuery();
    } else {
        Query->CloseData();
        TypeId = kRootId;
        TypeName.clear();
        SelectedNode = nullptr;
    }
}

// ---- the list -------------------------------------------------------------------------------

QString TArchiveForm::ListCondition() const
{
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
    return condition.isEmpty() ? kMasterHead : kMasterHead + QStringLiteral(" WHERE ") + condition;
}

void TArchiveForm::OpenMasterQuery()
{
    Finally line{[this] {
        DBGrid1->raise();
        showConditionLine();
    }};
    if (Query->GetActive() && OpenedTypeId == TypeId && QueryCurrent)
        return;
    if (!SelectedNode) {
        TypeCondition = QStringLiteral("ARCHIVE_TYPE_ID = 'A'");
        TypeParams.clear();
    } else if (TypeId != OpenedTypeId) {
        const int level = nodeLevel(SelectedNode);
        TypeParams.clear();
        if (level >= 1) {
            TypeCondition = QStringLiteral(" SUBSTRING(ARCHIVE_TYPE_ID ,1,  ") + QString::number(3 * level)
                            + QStringLiteral(") = :TYPEID");
            TypeParams.insert(QStringLiteral("TYPEID"), TypeId);
        } else if (seesEveryType()) {
            TypeCondition.clear();
        } else {
            TypeCondition = QStringLiteral(" SUBSTRING(ARCHIVE_TYPE_ID,1,3) IN (SELECT ARCHIVE_TYPE_ID FROM "
                                           "SYS_USER_REGION_RIGHT_TABLE WHERE USE_ID = :USERID)");
            TypeParams.insert(QStringLiteral("USERID"), CurrentUserId);
        }
    }
    OpenedTypeId = TypeId;
    SelectHead = kMasterHead;
    const QString statement = ListStatement();
    if (SortOrder.isEmpty() && Fields.SortCaptions.size() >= 2)
        SortOrder = ChooseOrderBy(Fields.SortCaptions, Fields.SortFields, QString(), QStringLiteral("排序方式选择"));
    if (SortOrder.isEmpty())
        SortOrder = QStringLiteral(" ORDER BY ARCHIVE_ID");

    Query->disableControls();
    Finally enabled{[this] {
        Query->enableControls();
        if (Query->GetActive()) {
            DBGrid1->LayoutApplied = false;
            DBGrid1->ApplyLayout();
        }
    }};
    // The list is closed first and the type names are read in full before it opens again, so
    // that neither waits for the other's rows.
    Query->CloseData();
    QyArchiveType->close();
    QyArchiveType->setDatabaseName(DossaroSQLDataBase);
    QyArchiveType->open();
    QyArchiveType->last();
    Query->setParamCheck(true);
    Query->sql().setText(statement + SortOrder);
    for (auto it = TypeParams.cbegin(); it != TypeParams.cend(); ++it)
        Query->paramByName(it.key()).setAsString(it.value().toString());
    m_composedCondition = ListCondition();
    Query->OpenData();
    QueryCurrent = true;
}

void TArchiveForm::showConditionLine()
{
    ZQ3DLabel1->SetCaption(FindCaption);
    ZQ3DLabel1->setGeometry(5, 3, std::max(0, Panel4->width() - 10), kLineHeight - 6);
}

void TArchiveForm::button_findClick(QObject *)
{
    if (!FindFormDialog->Execute())
        return;
    QString condition;
    if (FindFormDialog->IsAllData()) {
        FindCaption = kFindCaption;
    } else {
        condition = QStringLiteral("(") + FindFormDialog->Conditions().join(QString()) + QStringLiteral(")");
        FindCaption = kFindCaption + FindFormDialog->ConditionText();
    }
    FindWhere = condition;
    OpenedTypeId.clear();
    SortOrder.clear();
    showConditionLine();
    QueryCurrent = false;
    OpenMasterQuery();
}

void TArchiveForm::FindFormDialogPopupWindow(QString &value, QString &id, QString &fieldName)
{
    PickTextFieldValue(value, id, fieldName, false);
}

void TArchiveForm::button_printClick(QObject *)
{
    if (!SelectedNode) {
        MessageWarn(QStringLiteral("必须选择一个档案类别节点"));
        return;
    }
    if (!PrintEntryAvailable())
        return;
    TPrintRequest request = ArchiveListPrintRequest(Fields, Query, QStringLiteral("M,ArchiveForm.Query"));
    request.ListQuery = Query;
    Query->disableControls();
    Finally enabled{[this] { Query->enableControls(); }};
    OpenPrintEntry(request);
}

void TArchiveForm::DBGrid1ApplyCellAttr(dbui::DBGrid *, dbui::CellPaint &cell)
{
    if (cell.row < 0 || cell.emptyRow || cell.footer)
        return;
    db::Field *status = Query->findField(QStringLiteral("STATUS"));
    if (!status || Query->rowValue(cell.row, *status).toString() != QStringLiteral("未审核"))
        return;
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
    if (state != db::dsEdit && state != db::dsInsert) {
        SpeedButton2->setEnabled(Rights[6] == 1 && bool(ArchiveHooks().OpenLendList));
        SpeedButton4->setEnabled(Rights[6] == 1 && bool(ArchiveHooks().OpenPictureList));
    }
    button_save->setEnabled(button_add->isEnabled());
    button_cancel->setEnabled(button_add->isEnabled());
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
    query.fieldByName(QStringLiteral("STATUS")).setAsString(QStringLiteral("未审核"));
}
