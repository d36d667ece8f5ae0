/*
 * Lists the documents or pictures attached to archives, or to their detail records when Detail is
 * set, and opens, shows or exports them. Two queries with a grid each share one place, and the
 * radio buttons choose which is in view. A find condition and the category picked in the tree are
 * joined into one statement by FileQuerySql, and openList runs it for the visible list only.
 * FormCreate must come before FormShow, as it fills the field sets the find dialog offers. The
 * hidden list is closed when a condition changes, so that switching to it reads it anew.
 */
#include "documents/ArchiveMasterFileQueryFormUnit.h"

#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "display/DetailFieldsUnit.h"
#include "display/DetailListSupport.h"
#include "display/QueryArchiveDetailFormUnit.h"
#include "display/ShowArchivesDetailFormUnit.h"
#include "documents/AttachmentFilesUnit.h"
#include "documents/AttachmentKindUnit.h"
#include "frame/ZQFormStepsUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/DirOpenFormUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/PickListUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQThreadUnit.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/Application.h"
#include "platform/net/Socket.h"

#include <QResizeEvent>
#include <QScopeGuard>
#include <cmath>

namespace {

const QString MasterFieldTable = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");
const QString DetailFieldTable = QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE");
// LastTypeId after a find: no category id equals it, so the next list build starts afresh.
const QString RebuildMarker = QStringLiteral("<find>");
constexpr int RadioRowHeight = 24;

const TAttachmentKindInfo &kindOf(bool detail, bool pictures)
{
    return AttachmentKindInfo(detail ? (pictures ? TAttachmentKind::DetailPicture : TAttachmentKind::DetailFile)
                                     : (pictures ? TAttachmentKind::MasterPicture : TAttachmentKind::MasterFile));
}

} // namespace

// Aliases are fixed here and the conditions must use them: A is the attachment table, B the
// archive master and C the detail record, which exists only when detail is set. Both conditions
// are added as given, without brackets, so one that contains OR has to bring its own. An empty
// condition adds nothing. For pictures, a findWhere of A.FILE_TITLE_NAME = 'x' ends the statement
// with AND A.PICTURE_TITLE_NAME = 'x' and the ORDER BY on the title column.
QString FileQuerySql(bool detail, bool pictures, const QString &findWhere, const QString &typeWhere)
{
    const TAttachmentKindInfo &info = kindOf(detail, pictures);
    // C.ARCHIVE_RECORD_ID is selected because TShowArchivesDetailForm finds its record by the
    // detail id and the archive id of the current row.
    QString sql = detail ? QStringLiteral("SELECT A.*, B.ARCHIVE_TYPE_ID, C.ARCHIVE_RECORD_ID FROM %1 A, "
                                          "ZQ_ARCHIVE_DETAIL_TABLE C, ZQ_ARCHIVE_MASTER_TABLE B WHERE "
                                          "A.DETAIL_RECORD_ID = C.DETAIL_RECORD_ID AND "
                                          "C.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID")
                                .arg(info.Table)
                         : QStringLiteral("SELECT A.*, B.ARCHIVE_TYPE_ID FROM %1 A, ZQ_ARCHIVE_MASTER_TABLE B "
                                          "WHERE A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID")
                               .arg(info.Table);
    if (!findWhere.isEmpty()) {
        // A condition on the document title applies to the picture title.
        QString where = findWhere;
        // Needed because findSet offers the document columns in the picture view too, so the
        // condition arrives with the document's column name.
        if (pictures)
            where.replace(QStringLiteral("FILE_TITLE_NAME"), QStringLiteral("PICTURE_TITLE_NAME"));
        sql += QStringLiteral(" AND ") + where;
    }
    if (!typeWhere.isEmpty())
        sql += QStringLiteral(" AND ") + typeWhere;
    return sql + QStringLiteral(" ORDER BY ") + info.TitleColumn;
}

// Describes the columns for the grids, the queries and the find dialog at once. The two kinds
// differ only in the names of the title and record id columns. Rows with an empty find code get no
// table alias, and the rows marked false are carried along but not shown, such as the ids that
// other windows need.
TFieldsDataArray FileQueryColumns(bool pictures)
{
    struct Row {
        const char *name, *caption, *type, *find;
        bool visible;
    };
    const Row rows[] = {
        {pictures ? "PICTURE_TITLE_NAME" : "FILE_TITLE_NAME", "文件名称", "C", "T", true},
        {"NOTE", "备注", "C", "T", true},
        {"FILE_ORDER", "序号", "C", "", false},
        {"CREATE_NAME", "建档人员", "C", "T", true},
        {"CREATE_DATE", "建档日期", "D", "D", true},
        {"EDIT_NAME", "修改人员", "C", "T", true},
        {"EDIT_DATE", "修改日期", "D", "D", true},
        {"ARCHIVE_RECORD_ID", "ARCHIVE_RECORD_ID", "C", "", false},
        {"DETAIL_RECORD_ID", "DETAIL_RECORD_ID", "C", "", false},
        {pictures ? "PICTURE_RECORD_ID" : "FILE_RECORD_ID", "RECORD_ID", "C", "", false},
    };
    TFieldsDataArray out;
    for (const Row &r : rows) {
        TFieldsData f;
        f.FieldName = QString::fromLatin1(r.name);
        f.DisplayName = QString::fromUtf8(r.caption);
        f.TypeCode = QString::fromLatin1(r.type);
        f.FindKind = QString::fromLatin1(r.find);
        // The statement joins several tables, and the master table also has columns such as
        // CREATE_NAME and EDIT_DATE, so a condition has to name the attachment table.
        if (!f.FindKind.isEmpty())
            f.TableAlias = QStringLiteral("A");
        f.IsVisible = r.visible;
        // Dates get a width of 10; the other columns keep 0.
        f.DisplayWidth = f.TypeCode == QLatin1String("D") ? 10 : 0;
        out.append(f);
    }
    return out;
}

// Builds both variants of the window. Query, DS and the panes' frame come from the base class,
// while the picture query, its data source, both grids and the radio row are made here.
// QyFieldNameDetail is made only for the detail variant, so code using it tests Detail or the
// pointer first.
TArchiveFileQueryForm::TArchiveFileQueryForm(bool detail, QWidget *owner) : TCategoryQueryForm(owner), Detail(detail)
{
    setObjectName(detail ? QStringLiteral("ArchiveDetailFileQueryForm") : QStringLiteral("ArchiveMasterFileQueryForm"));
    // Neither an analysis nor a printout belongs to these windows: F5 and F11 find nothing to do.
    for (ui::ToolButton *b : {button_analyze, button_print, Button_New, button_Other})
        b->setVisible(false);
    // The tool bar's spare panel holds nothing here.
    Panel1000->setVisible(false);
    button_find->OnClick = [this](QObject *s) { button_findClick(s); };

    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    Panel1->setBevelOuter(ui::Bevel::None);
    makeQueryPanes(this, Panel1, {detail ? QStringLiteral("档案明细资料") : QStringLiteral("档案资料"),
                                  QStringLiteral("浏览文件"), QStringLiteral("批量导出")});

    PanelRadio = new ui::Panel(Panes.Right);
    ui::setName(PanelRadio, QStringLiteral("Panel4Radio"));
    RadioButton1 = new ui::RadioButton(PanelRadio, QStringLiteral("电子文档查询"));
    ui::setName(RadioButton1, QStringLiteral("RadioButton1"));
    RadioButton2 = new ui::RadioButton(PanelRadio, QStringLiteral("电子图片查询"));
    ui::setName(RadioButton2, QStringLiteral("RadioButton2"));
    RadioButton1->setChecked(true);
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(RadioButton1); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(RadioButton2); });

    QyPicture = new TZQQuery(this);
    QyPicture->setObjectName(QStringLiteral("QyPicture"));
    ui::setOwner(QyPicture, this);
    DSPicture = new TZQDataSource(this);
    DSPicture->setObjectName(QStringLiteral("DSPicture"));
    ui::setOwner(DSPicture, this);
    DSPicture->setDataSet(QyPicture);
    // Ties a grid, its data source and its query to each other in both directions, so each list
    // has a set of its own. A right click puts the grid's default layout back.
    auto grid = [this](const QString &name, TZQDataSource *source, TZQQuery *query) {
        auto *g = new TZQNDBGrid(Panes.Right);
        ui::setName(g, name);
        g->setDataSource(source);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->OnMouseDown = [g](dbui::DBGrid *, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
            if (b == Qt::RightButton)
                g->RestoreDefaultLayout();
        };
        query->DBNGride = g;
        query->ZQDS = source;
        query->setDatabaseName(DossaroSQLDataBase);
        return g;
    };
    DBGrid1 = grid(QStringLiteral("DBGrid1"), DS, Query);
    DBGrid2 = grid(QStringLiteral("DBGrid2"), DSPicture, QyPicture);
    // The grid clicked decides the kind here, not the radio buttons, which is why the picture flag
    // is passed as a constant.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { ui::guarded(this, [this] { OpenStoredFileOfView(false); }); });
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this,
            [this] { ui::guarded(this, [this] { OpenStoredFileOfView(true); }); });
    QueryLists = {DBGrid1, DBGrid2};

    makeFindAndMasterFields(this, QStringLiteral("档案电子文档"));
    if (detail)
        QyFieldNameDetail = MakeFieldConfigQuery(this, QStringLiteral("QyFieldNameDetail"),
                                                 QStringLiteral("UPFieldNameDetail"), DetailFieldTable,
                                                 UPFieldNameDetail);
    setClientSize(1014, 690);
}

TArchiveFileQueryForm::~TArchiveFileQueryForm() = default;

// The order matters: Panel1 gets the space below the tool bar, the base class lays out the panes
// in it, and the radio row is then cut out of the lists. A hidden tool bar gives its height to
// Panel1.
void TArchiveFileQueryForm::layoutQueryPanes()
{
    const int top = CoolBar1->isHidden() ? 0 : CoolBar1->height();
    Panel1->setGeometry(0, top, width(), qMax(0, height() - top));
    TCategoryQueryForm::layoutQueryPanes();
    layoutRadioRow();
}

// Takes 24 off the height the grids have at the moment, so it belongs directly after the base
// layout; called by itself again, it would shrink the lists by another 24.
void TArchiveFileQueryForm::layoutRadioRow()
{
    // The radio row sits between the lists and the button row.
    const int listHeight = qMax(0, DBGrid1->height() - RadioRowHeight);
    DBGrid1->resize(DBGrid1->width(), listHeight);
    DBGrid2->resize(DBGrid2->width(), listHeight);
    PanelRadio->setGeometry(0, DBGrid1->y() + listHeight, Panes.Right->width(), RadioRowHeight);
    const int w = 120, gap = 20;
    // Centres two buttons of 120 with a gap of 20, 260 in all: a row 500 wide gives left = 120 and
    // puts the second button at 260. In the default rounding mode halves go to the even number, so
    // a width of 503 gives 121.5 and then 122.
    const int left = int(std::nearbyint((PanelRadio->width() - (2 * w + gap)) / 2.0));
    RadioButton1->setGeometry(left, 2, w, 20);
    RadioButton2->setGeometry(left + w + gap, 2, w, 20);
}

bool TArchiveFileQueryForm::PictureView() const
{
    return RadioButton2->isChecked();
}

TZQQuery *TArchiveFileQueryForm::ViewQuery() const
{
    return PictureView() ? QyPicture : Query;
}

// Uses the opener's client when there is one; otherwise one is made on first need and kept by this
// window for later calls. The caller gets a reference and must not free it.
TFileServerClient &TArchiveFileQueryForm::FileServer()
{
    if (FileServerClient)
        return *FileServerClient;
    if (!m_ownClient)
        m_ownClient = std::make_unique<TFileServerClient>();
    return *m_ownClient;
}

// Follows the same rule as FileServer: the thread handed in wins, else an own one is made once and
// reused.
TZQThread &TArchiveFileQueryForm::Progress()
{
    if (ProgressThread)
        return *ProgressThread;
    if (!m_ownProgress)
        m_ownProgress = std::make_unique<TZQThread>();
    return *m_ownProgress;
}

void TArchiveFileQueryForm::FormCreate(QObject *sender)
{
    TCategoryQueryForm::FormCreate(sender);
    DocumentFields = FileQueryColumns(false);
    PictureFields = FileQueryColumns(true);
    Query->SetFieldsData(DocumentFields);
    DBGrid1->SetFieldsData(DocumentFields);
    QyPicture->SetFieldsData(PictureFields);
    DBGrid2->SetFieldsData(PictureFields);
    // Both grids share this key; their layouts are told apart by the table name passed beside it.
    const QString layoutKey = Detail ? QStringLiteral("ArchiveDetailFileQuery") : QStringLiteral("ArchiveMasterFileQueryForm");
    SetupListGrid(DBGrid1, true, layoutKey, QStringLiteral("SYS_SELECT_ARCHIVE_MASTER_FILE_TABLE"));
    SetupListGrid(DBGrid2, true, layoutKey, QStringLiteral("SYS_SELECT_ARCHIVE_PICTURE_TABLE"));
    if (Detail) {
        setCaption(DetailTitleName + QStringLiteral("电子文档查询管理窗口"));
        SpeedButton1->setCaption(DetailTitleName);
        FindFormDialog->Caption = DetailTitleName + QStringLiteral("电子文档");
    } else {
        setCaption(QStringLiteral("档案电子文档查询管理窗口"));
    }
    ProgramName = Detail ? DetailFileProgramName : QStringLiteral("档案电子文档查询管理");
    // Holds ZQTreeViewChange back from opening lists until FormShow has a find condition; the
    // guard in FormShow clears it.
    Loading = true;
    SeedDefaultFields();
    // Reads the configuration query that SeedDefaultFields has just opened, so the two calls
    // cannot change places; the detail pair below depends on the same order.
    ReloadMasterFieldArrays();
    if (Detail) {
        EnsureDetailFieldSettings();
        ReloadDetailFieldArrays();
    }
    startCategoryQuery(QStringLiteral("SELECT  *  FROM  ") + kindOf(Detail, false).Table, DocumentFields);
}

void TArchiveFileQueryForm::FormShow(QObject *sender)
{
    TZQAnalyzeForm::FormShow(sender);
    SetupQuery(QyPicture);
    SetupDataSource(DSPicture);
    // Nothing to analyse or print here, also by key.
    button_analyze->setEnabled(false);
    button_print->setEnabled(false);
    // Clears Loading on every way out, an exception included, as the tree would otherwise never
    // open a list again.
    auto done = qScopeGuard([this] { Loading = false; });
    buildCategoryTree();
    const QString byDetail = QStringLiteral("按") + DetailTitleName + QStringLiteral("查找");
    const int answer = Detail ? ChooseOption3(1, QStringLiteral("按电子文档查找"), QStringLiteral("按档案资料查找"),
                                              byDetail, QStringLiteral("操作选择"))
                              : ChooseOption2(1, QStringLiteral("按电子文档查找"), QStringLiteral("按档案资料查找"),
                                              QStringLiteral("操作选择"));
    // Here the mode only picks the field set for the first dialog: an answer other than 1 or 2
    // falls to the last choice, 3 with details and 2 without.
    FindMode = answer == 1 ? 1 : answer == 2 ? 2 : (Detail ? 3 : 2);
    FindFormDialog->SetFieldsData(findSet(FindMode));
    if (!RunFindDialog(*FindFormDialog, FindCondition, FindCaption)) {
        // Giving up the first find still opens the window, with a condition and caption meant to
        // show no rows, instead of loading the whole table.
        FindCondition = FileNoRowsWhere;
        FindCaption = QStringLiteral("查找条件：不显示资料");
    }
    // The answer is kept as it came. A value such as 0 equals no later choice, so the next find
    // loads its field set afresh.
    FindMode = answer;
    showFindCaption();
    OpenDocumentQuery();
}

// Mode 1 gives the document columns for either view, as FileQuerySql translates the title column
// for pictures. Mode 3 counts only in the detail variant; everything else falls back to the master
// fields.
const TFieldsDataArray &TArchiveFileQueryForm::findSet(int mode) const
{
    if (mode == 1)
        return DocumentFields;
    if (mode == 3 && Detail)
        return DetailFindFields;
    return MasterFindFields;
}

void TArchiveFileQueryForm::button_findClick(QObject *)
{
    const QString byDetail = QStringLiteral("按") + DetailTitleName + QStringLiteral("查找");
    int answer = Detail ? ChooseQueryOption3(QStringLiteral("按电子文档查找"), QStringLiteral("按档案资料查找"), byDetail,
                                             QStringLiteral("操作选择"))
                        : ChooseQueryOption2(QStringLiteral("按电子文档查找"), QStringLiteral("按档案资料查找"),
                                             QStringLiteral("操作选择"));
    // Leaving the choice changes nothing: condition, mode and lists stay as they are.
    if (answer == 0)
        return;
    if (Detail && answer != 1 && answer != 2)
        answer = 3;
    // The same set as last time keeps the builder's conditions for editing.
    if (answer != FindMode)
        FindFormDialog->SetFieldsData(findSet(answer));
    // Set before the dialog runs, so that it names the field set the dialog holds even if the find
    // is then cancelled; in that case the lists are left alone.
    FindMode = answer;
    if (!RunFindDialog(*FindFormDialog, FindCondition, FindCaption))
        return;
    showFindCaption();
    // Without the marker openList would see an active query and an unchanged category, and would
    // keep the rows of the old condition.
    LastTypeId = RebuildMarker;
    // Only the list in view is reopened. The other is closed, so it takes up the new condition
    // when its radio button is clicked.
    if (PictureView()) {
        OpenPictureQuery();
        Query->CloseData();
    } else {
        OpenDocumentQuery();
        QyPicture->CloseData();
    }
}

// Does nothing for the list that is not in view, so callers may ask for both. For the visible one
// it reopens the query only if it is closed or the category differs from the one last built.
void TArchiveFileQueryForm::openList(bool pictures)
{
    if (PictureView() != pictures)
        return;
    TZQQuery *query = pictures ? QyPicture : Query;
    TZQNDBGrid *grid = pictures ? DBGrid2 : DBGrid1;
    // The grid of the view comes to the front, also when opening fails.
    auto front = qScopeGuard([grid] { grid->raise(); });
    // This return comes after the guard is set, so switching back to a list that is still current
    // brings its grid forward without a new read.
    if (query->GetActive() && LastTypeId == CurrentTypeId)
        return;
    // Has to run before the statement is put together, since TypeCondition and TypeParams are used
    // in the next call.
    buildTypeCondition();
    ReopenList(*query, *grid, FileQuerySql(Detail, pictures, FindCondition, TypeCondition), TypeParams);
}

void TArchiveFileQueryForm::OpenDocumentQuery() { openList(false); }
void TArchiveFileQueryForm::OpenPictureQuery() { openList(true); }

// ---- the two field configurations

void TArchiveFileQueryForm::SeedDefaultFields()
{
    // An open configuration is kept as it is, which lets SpeedButton1Click call this each time
    // without reading it again.
    if (QyFieldNameMaster->GetActive())
        return;
    OpenFieldConfig(*QyFieldNameMaster, MasterFieldTable, SeedMasterFieldRows);
}

void TArchiveFileQueryForm::ReloadMasterFieldArrays()
{
    BuildMasterFieldArrays(*QyFieldNameMaster, MasterFindFields);
}

void TArchiveFileQueryForm::EnsureDetailFieldSettings()
{
    if (QyFieldNameDetail)
        OpenFieldConfig(*QyFieldNameDetail, DetailFieldTable, SeedDetailFieldRows);
}

// Only the find fields are kept; the print and sort results are demanded by the shared builder and
// dropped, as this window neither prints nor sorts by them.
void TArchiveFileQueryForm::ReloadDetailFieldArrays()
{
    if (!QyFieldNameDetail)
        return;
    TPrintFieldsArray printFields;
    QStringList sortCaptions, sortFields;
    BuildDetailFieldArrays(*QyFieldNameDetail, TDetailDescriptorKind::Query, DetailFindFields, printFields,
                           sortCaptions, sortFields);
    // The detail record joins the attachments as C.
    for (TFieldsData &f : DetailFindFields)
        if (f.TableAlias == QLatin1String("A"))
            f.TableAlias = QStringLiteral("C");
}

// ---- the category tree and the views

void TArchiveFileQueryForm::ZQTreeViewChange(QObject *, QTreeWidgetItem *node)
{
    // followCategoryNode runs even while loading, so the node is followed then too; only opening
    // the lists waits.
    if (!followCategoryNode(node) || Loading)
        return;
    (PictureView() ? Query : QyPicture)->CloseData();
    OpenDocumentQuery();
    OpenPictureQuery();
}

// Qt emits clicked after the radio button has changed, so PictureView already gives the new view
// when openList asks for it.
void TArchiveFileQueryForm::RadioButton1Click(QObject *)
{
    SpeedButton2->setCaption(QStringLiteral("浏览文件"));
    OpenDocumentQuery();
}

void TArchiveFileQueryForm::RadioButton2Click(QObject *)
{
    SpeedButton2->setCaption(QStringLiteral("浏览图片"));
    OpenPictureQuery();
}

void TArchiveFileQueryForm::FindFormDialogPopupWindow(QString &value, QString &id, QString &fieldName)
{
    PickTextFieldValue(value, id, fieldName, Detail);
}

// ---- the windows and files of the current row

void TArchiveFileQueryForm::SpeedButton1Click(QObject *)
{
    TZQQuery *list = ViewQuery();
    if (!list->GetActive() || list->isEmpty())
        return;
    // Attachments of a master record lead to the archive window; only the detail variant goes on
    // to the detail window below.
    if (!Detail) {
        SeedDefaultFields();
        ShowArchiveOfRow(*list, *QyFieldNameMaster, Rights[6], FileServerClient, SpeedButton1);
        return;
    }
    SpeedButton1->setEnabled(false);
    // Guards run in reverse order: the display is freed first and the button comes back last, also
    // when an exception passes through.
    auto enable = qScopeGuard([this] { SpeedButton1->setEnabled(true); });
    EnsureDetailFieldSettings();
    auto *display = ui::createForm<TShowArchivesDetailForm>(nullptr);
    auto freeDisplay = qScopeGuard([display] { display->free(); });
    // All of this must be set before showModal, because the window's FormShow reads its record
    // from EditDataSet. The list itself is handed over, so stepping in the window works on its
    // rows.
    display->EditDataSet = list;
    display->FieldQuery = QyFieldNameDetail;
    display->Rights[6] = Rights[6];
    display->FileServerClient = FileServerClient;
    ForceFocus(display);
    display->showModal();
}

// The id and title columns are looked up by kind, since they have other names for pictures; a
// closed or empty list is passed over. Only pictures bring a file filter.
void TArchiveFileQueryForm::OpenStoredFileOfView(bool pictures)
{
    TZQQuery *list = pictures ? QyPicture : Query;
    if (!list->GetActive() || list->isEmpty())
        return;
    const TAttachmentKindInfo &info = kindOf(Detail, pictures);
    ViewOrExportStoredFile(pictures, FileServer(), list->fieldByName(info.IdColumn).asString(),
                           list->fieldByName(info.TitleColumn).asString(),
                           pictures ? PictureFileFilter : QString(), this);
}

void TArchiveFileQueryForm::SpeedButton2Click(QObject *)
{
    OpenStoredFileOfView(PictureView());
}

void TArchiveFileQueryForm::SpeedButton3Click(QObject *)
{
    TOpenDirDialog folderDialog;
    // Without a chosen folder nothing is exported and the grid is not touched.
    folderDialog.Owner = this;
    if (!folderDialog.Execute())
        return;
    // The view is read once, so the columns and the grid belong to the same kind for the whole
    // export.
    const bool pictures = PictureView();
    const TAttachmentKindInfo &info = kindOf(Detail, pictures);
    TZQNDBGrid *grid = pictures ? DBGrid2 : DBGrid1;
    // The grid shows where the export ended, not every row on the way.
    grid->setUpdatesEnabled(false);
    // Painting is switched on again however the export ends; otherwise the grid would stay frozen
    // after an error.
    auto finish = qScopeGuard([grid] { grid->setUpdatesEnabled(true); });
    ExportListedFiles(*ViewQuery(), info.IdColumn, info.TitleColumn, FileServer(), Progress(),
                      folderDialog.GetDirName(), AttachmentWords(info.Kind));
}
