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

#include <QScopeGuard>

// Set by the factory in RegisterIntakeWindows and cleared by the window's destructor.
QPointer<TIntoArchiveForm> IntakeWindow;

namespace {

const QString kStagingHead = QStringLiteral("SELECT * FROM ZQ_TARCHIVE_MASTER_TABLE ");
// Compares the id column with its own name as text, which opens the list with its columns but no
// rows. The literal has 17 characters, while the batch ids of staged records have 16, so the two
// cannot be equal.
const QString kNoRow = QStringLiteral("ARCHIVE_RECORD_ID = 'ARCHIVE_RECORD_ID'");
const QString kChildren = QStringLiteral(
    "SELECT ARCHIVE_TYPE_ID,ARCHIVE_TYPE_NAME,ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString kCount = QStringLiteral("SELECT Count(ARCHIVE_TYPE_ID) FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = ");
const QString kOrder = QStringLiteral(" ORDER BY ORDER_ID");

// Builds a live query for adding picture or document rows. Its condition asks for the id 'G', a
// single character that no 16-character batch id equals, so opening it gives the table's columns
// without loading existing attachments.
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

TIntoArchiveForm::TIntoArchiveForm(QWidget *owner) : TCategoryListForm(owner)
{
    setObjectName(QStringLiteral("IntoArchiveForm"));
    setCaption(QStringLiteral("EXCEL资料导入管理窗口"));
    buildComponents();
}

TIntoArchiveForm::~TIntoArchiveForm()
{
    // A newer window may have taken the pointer over by now, so only the window it still names
    // clears it.
    if (IntakeWindow == this)
        IntakeWindow = nullptr;
}

void TIntoArchiveForm::buildComponents()
{
    button_add->setCaption(QStringLiteral("导入F5"));
    Button_Other->setCaption(QStringLiteral("批处理"));
    button_check->setCaption(QStringLiteral("审核"));
    // The button named button_close carries the move command here; its click is wired to
    // button_closeClick at the end of this method.
    button_close->setCaption(QStringLiteral("移动"));
    buildCategoryList(false, [this](QWidget *pane) {
        DBGridShow = new TZQNDBGrid(pane);
        DBGridShow->setObjectName(QStringLiteral("DBGridShow"));
        ui::setWidgetColor(DBGridShow, 0xFFACFF);
        return DBGridShow;
    }, QStringLiteral("临时档案"), QStringLiteral("正在处理......"));

    Query->SetTableName(QStringLiteral("ZQ_TARCHIVE_MASTER_TABLE"));
    Query->setRequestLive(true);
    Query->ColorOnFocus = ui::clMaroon;
    // The fields have to be defined while the query is still closed. QyArchiveType supplies the
    // category names for the lookup field.
    DefineStagingFields(*Query, QyArchiveType);
    FillStagingUpdateSql(*UpdateSQL1);

    QyInto = new TZQQuery(this);
    QyInto->setObjectName(QStringLiteral("QyInto"));
    QyInto->SetTableName(QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"), true);
    QyInto->setRequestLive(true);
    QyInto->sql().setText(QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'G'"));
    QyPicture = attachmentQuery(this, QStringLiteral("QyPicture"), QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"),
                                QStringLiteral("PICTURE_RECORD_ID"));
    QyFile = attachmentQuery(this, QStringLiteral("QyFile"), QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"),
                             QStringLiteral("FILE_RECORD_ID"));

    DBGridShow->OnDblClick = [this](QObject *s) { DBGrid1DblClick(s); };
    // A right click on the covering grid restores the layout of DBGrid1, the grid that holds the
    // list, not its own.
    DBGridShow->OnRightClick = [this](dbui::DBGrid *, QPoint) { DBGrid1->RestoreDefaultLayout(); };

    Label1 = new ui::Label(Panel3, QStringLiteral("审核后的临时档案数据库中档案将移动到正式的档案数据库中"));
    ui::setName(Label1, QStringLiteral("Label1"));
    Label1->adjustSize();

    button_close->OnClick = [this](QObject *s) { button_closeClick(s); };
}

void TIntoArchiveForm::Panel3Resize()
{
    // Centres the label in the panel. The horizontal half is rounded and the vertical one cut off:
    // 401 and 200 wide give 100.5 and so 101, while 41 and 20 high give 10.
    Label1->move(int(std::lround((Panel3->width() - Label1->width()) / 2.0)), (Panel3->height() - Label1->height()) / 2);
}

// ---- creation and showing -------------------------------------------------------------------

void TIntoArchiveForm::FormCreate(QObject *sender)
{
    // The base class goes first, since the steps below use what it sets up.
    TCategoryListForm::FormCreate(sender);
    DBGridShow->SetRowFill(true);
    for (TZQQuery *q : {QyPicture, QyFile, QyInto, QyFieldName}) {
        SetupQuery(q);
        q->setDatabaseName(DossaroSQLDataBase);
    }
    // A first rule, replaced when the window is shown.
    BuildArchiveCheckRules(CheckRules, 3, {});
    QyInto->SetCheckData(CheckRules);

    ProgramName = QStringLiteral("EXCEL资料导入管理");
    ImportFilesEnabled = IsSettingOn(QStringLiteral("导入电子文件"));
    // The verifier takes the two attachment queries by reference, so they must outlive it; they
    // are set up and given their database in the loop above.
    m_verifier = std::make_unique<TStagedVerifier>(*QyPicture, *QyFile);
    BaseFolder = ReadRegValue(QStringLiteral("ExcelIntoFolder"));
    startCategoryList(QStringLiteral("IntoArchiveForm"), QStringLiteral("ZQ_TARCHIVE_MASTER_TABLE"));
}

void TIntoArchiveForm::FormShow(QObject *sender)
{
    TZQDForm::FormShow(sender);
    // Both queries get the same insert rules, because a record is inserted into the staging table
    // and, when verified, into the archive. The edit rules go to the staging query alone.
    BuildIntakeInsertRules(InsertRules, AutoNumbered);
    BuildIntakeEditRules(EditRules);
    Query->SetInsertData(InsertRules);
    QyInto->SetInsertData(InsertRules);
    Query->SetEditData(EditRules);
    buildCategoryTree();
    {
        // The flag is cleared even when one of the loading steps throws, so the tree does not stay
        // marked as loading.
        auto loaded = qScopeGuard([this] { TreeLoading = false; });
        // The order matters. The default rows must exist before the field order and the arrays are
        // read from QyFieldName, the arrays supply the caption the check rules use, and FirstFind
        // sets the search condition that OpenStagingQuery puts into its statement.
        SeedDefaultFields();
        ApplyFieldOrder();
        ReloadFieldArrays();
        BuildCheckArray();
        FirstFind();
        OpenStagingQuery();
    }
    DSStateChange(DS);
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
    // The query, both grids and the find dialog get the same descriptors; leaving one out would
    // let its columns drift from the others.
    Query->SetFieldsData(Fields.ColumnDescriptors);
    DBGrid1->SetFieldsData(Fields.ColumnDescriptors);
    DBGridShow->SetFieldsData(Fields.ColumnDescriptors);
    FindFormDialog->SetFieldsData(Fields.ColumnDescriptors);
}

void TIntoArchiveForm::BuildCheckArray()
{
    // The number's caption becomes part of the duplicate message, for example 档案编号重复, so the
    // captions must be loaded before this runs. Both queries then need the new rules.
    BuildIntakeCheckArray(CheckRules, NumberingMode, Captions.ArchiveId, AutoNumbered);
    Query->SetCheckData(CheckRules);
    QyInto->SetCheckData(CheckRules);
}

void TIntoArchiveForm::FirstFind()
{
    // With no category selected, the first find is skipped and the list starts empty under a
    // matching caption.
    if (!SelectedNode) {
        FindWhere = kNoRow;
        FindCaption = QStringLiteral("查找条件：不显示资料");
        return;
    }
    runFirstFind(kNoRow);
}

// ---- the category tree ----------------------------------------------------------------------

void TIntoArchiveForm::ZQTreeViewExpanding(QObject *, QTreeWidgetItem *node, bool &)
{
    // The statements are built anew at each expansion, so those of the previous node and their
    // parameters are dropped first.
    ZQTreeView->ClearLevelSql();
    ZQTreeView->ExtraParams.clear();
    // Every category is shown to every user.
    ZQTreeView->SetLevelSql(0, kChildren, 0, QString(), QStringLiteral("C"), kOrder);
    // The count of the next level is asked for only down to node level 3; a deeper node, or none,
    // expands without it.
    if (node && ui::TreeView::level(node) <= 3)
        ZQTreeView->SetLevelSql(1, kCount, 0, QString(), QStringLiteral("C"), QString());
}

bool TIntoArchiveForm::treeIsEmpty() const
{
    return !ZQTreeView->RootNode() || ZQTreeView->topLevelItemCount() == 0;
}

// ---- the list -------------------------------------------------------------------------------

QString TIntoArchiveForm::ListCondition() const
{
    // Without a category no row matches, even if a search is set. Otherwise both conditions apply:
    // a search X and a category condition Y give "X AND Y". BatchDelete uses the same text for its
    // DELETE, so a change here also changes which records it removes.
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
    // Runs at the early return as well: DBGrid1 comes back to the front and the condition line is
    // renewed. During a reload DBGridShow covers it.
    auto line = qScopeGuard([this] {
        DBGrid1->raise();
        showConditionLine();
    });
    if (listIsCurrent())
        return;
    // The category and everything below it; nothing at the root.
    buildTypeCondition(false);
    chooseSortOrder();
    DBGridShow->raise();
    // The statement is composed only now, because ListCondition reads the TypeCondition that
    // buildTypeCondition has just set.
    reopenCategoryList(ListStatement());
}

void TIntoArchiveForm::openCategoryList()
{
    OpenStagingQuery();
}

// Forces a reload: without clearing QueryCurrent, OpenStagingQuery could take the list for current
// and return at once.
void TIntoArchiveForm::reopenList()
{
    DBGridShow->raise();
    QueryCurrent = false;
    OpenStagingQuery();
}

void TIntoArchiveForm::button_printClick(QObject *)
{
    printCategoryList(QStringLiteral("M,IntoArchiveForm.Query"), false);
}

void TIntoArchiveForm::DSStateChange(QObject *)
{
    // The batch command goes with the verification.
    Button_Other->setEnabled(button_check->isEnabled());
    // Printing is only ever switched off here; when the entry is available, the button keeps the
    // state it already had.
    if (!PrintEntryAvailable())
        button_print->setEnabled(false);
}
