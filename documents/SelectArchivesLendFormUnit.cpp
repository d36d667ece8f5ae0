/*
 * Runs the window that keeps one archive's lendings. The constructor wires the controls and gives
 * the query its table, columns and row key; FormCreate then fills the field, check and print
 * lists, and FormShow adds the insert and edit rules before the first load. ShowArchiveLends takes
 * the archive's id from the opener's query, so it has to run again after a move of that query,
 * which the navigation buttons do through a callback. Printing joins the lend fields to the
 * opener's archive fields.
 */
#include "documents/SelectArchivesLendFormUnit.h"

#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "documents/DocumentsControls.h"
#include "documents/EditArchivesLendFormUnit.h"
#include "documents/LendStateUnit.h"
#include "documents/OwnerListUnit.h"
#include "frame/PrintEntryUnit.h"
#include "frame/ZQAppUnit.h"
#include "lib/SharedSettingsUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/db/UpdateSql.h"

#include <QResizeEvent>
#include <QScopeGuard>

namespace {

const QString LendTable = QStringLiteral("ZQ_ARCHIVE_LEND_TABLE");

// One list serves both the query's write setup in the constructor and the SELECT in
// ShowArchiveLends, so the two cannot drift apart when a column is added.
const QStringList &lendColumns()
{
    static const QStringList columns = {
        QStringLiteral("LEND_ID"), QStringLiteral("LEND_DATE"), QStringLiteral("LEND_NAME"),
        QStringLiteral("RETURN_LIMIT_DATE"), QStringLiteral("RETURN_DATE"), QStringLiteral("NOTE"),
        QStringLiteral("CREATE_NAME"), QStringLiteral("CREATE_DATE"), QStringLiteral("EDIT_NAME"),
        QStringLiteral("EDIT_DATE"), QStringLiteral("ARCHIVE_RECORD_ID")};
    return columns;
}

} // namespace

// LendListPrintFields takes the first ten of these rows by position. A column put in before
// EDIT_DATE pushes EDIT_DATE out of the print list unless the bound there grows too.
TFieldsDataArray LendListColumns()
{
    struct Row {
        const char *name, *caption, *type, *find;
        bool required, visible;
    };
    static const Row rows[] = {
        {"LEND_ID", "借阅编号", "C", "", true, true},
        {"LEND_DATE", "借阅日期", "D", "D", true, true},
        {"LEND_NAME", "借阅人员", "C", "DT", true, true},
        {"RETURN_LIMIT_DATE", "归还期限", "D", "D", false, true},
        {"RETURN_DATE", "归还日期", "D", "D", false, true},
        {"NOTE", "备注", "C", "T", false, true},
        {"CREATE_NAME", "建档人员", "C", "T", false, true},
        {"CREATE_DATE", "建档日期", "D", "D", false, true},
        {"EDIT_NAME", "修改人员", "C", "T", false, true},
        {"EDIT_DATE", "修改日期", "D", "D", false, true},
        {"ARCHIVE_RECORD_ID", "ARCHIVE_RECORD_ID", "C", "", true, false},
    };
    TFieldsDataArray out;
    for (const Row &r : rows) {
        TFieldsData f;
        f.FieldName = QString::fromLatin1(r.name);
        // The captions hold Chinese text and need UTF-8; the names and codes are plain ASCII, for
        // which Latin-1 is enough.
        f.DisplayName = QString::fromUtf8(r.caption);
        f.TypeCode = QString::fromLatin1(r.type);
        f.FindKind = QString::fromLatin1(r.find);
        f.IsRequired = r.required;
        f.IsVisible = r.visible;
        out.append(f);
    }
    return out;
}

TPrintFieldsArray LendListPrintFields()
{
    TPrintFieldsArray out;
    const TFieldsDataArray columns = LendListColumns();
    // Indexes 0 to 9 end with EDIT_DATE and leave out the hidden ARCHIVE_RECORD_ID at index 10.
    // With the empty closing entry the result has 11 entries. The note is captioned differently
    // here than in the grid.
    for (int i = 0; i < 10; ++i) {
        const TFieldsData &c = columns[i];
        out.append(TPrintFields{c.FieldName, c.FieldName == QLatin1String("NOTE") ? QStringLiteral("借阅备注") : c.DisplayName,
                                QStringLiteral("D"), true, true});
    }
    out.append(TPrintFields{});
    return out;
}

TSelectArchivesLendForm::TSelectArchivesLendForm(QWidget *owner) : TZQAppPopForm(owner)
{
    setObjectName(QStringLiteral("SelectArchivesLendForm"));
    button_Ok->setCaption(QStringLiteral("设置"));
    // Nothing is looked for in one archive's lendings.
    button_find->setVisible(false);
    // The list is reloaded by the callback, after the opener's query has been asked to move. The
    // four members below rely on the array's order: first, prior, next, last.
    const auto moves = MakeOwnerMoveButtons(Panel2, [this](TOwnerMove m) {
        MoveOwner(MasterDataSet, m, [this] { ShowArchiveLends(); });
    });
    button1_first = moves[0];
    button1_prior = moves[1];
    button1_next = moves[2];
    button1_last = moves[3];
    Button_Print->OnClick = [this](QObject *s) { Button_PrintClick(s); };

    Label240 = MakeOwnerLabel(Panel3, QStringLiteral("Label240"));

    // LEND_ID can be edited, so a row is found by the number it had before the change, not by the
    // new one.
    SetupOwnerListQuery(this, LendTable, lendColumns(),
                        QStringLiteral(" WHERE LEND_ID = :OLD_LEND_ID AND ARCHIVE_RECORD_ID = :OLD_ARCHIVE_RECORD_ID"));
    // The leading space matters: ShowArchiveLends appends this text directly behind the parameter
    // name.
    OrderBy = QStringLiteral(" ORDER BY LEND_ID");

    FollowOwnerMoves(DS, moves);
    DS->OnStateChange = [this](QObject *s) { DSStateChange(s); };
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->OnApplyCellAttr = [this](dbui::DBGrid *g, dbui::CellPaint &c) { DBGridApplyCellAttr(g, c); };
    DBGrid->OnMouseDown = [this](dbui::DBGrid *, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint) {
        DBGridMouseDown(b);
    };
    setClientSize(780, 460);
    setFixedSize(size());
}

void TSelectArchivesLendForm::resizeEvent(QResizeEvent *e)
{
    TZQAppPopForm::resizeEvent(e);
    PlaceOwnerList(this, Label240);
    // A pitch of 84 leaves 4 pixels between buttons; the eight of the upper row span 7 * 84 + 80 =
    // 668 of the window's 780 pixels.
    const int w = width(), bw = 80, pitch = 84;
    PlaceButtonRow({button_add, button_edit, button_delete, button_save, button_cancel, Button_Print, button_Ok, button_close},
                   w, 8, bw, pitch);
    PlaceButtonRow({button1_first, button1_prior, button1_next, button1_last}, w, 40, bw, pitch);
    // The hidden find button is parked far below the 460 pixels of the client area.
    button_find->setGeometry(0, 1000, bw, 25);
}

void TSelectArchivesLendForm::FormCreate(QObject *sender)
{
    TZQAppPopForm::FormCreate(sender);
    setCaption(QStringLiteral("档案借阅录入编辑窗口"));
    FieldsRules = LendListColumns();
    LendPrintFields = LendListPrintFields();
    Query->SetFieldsData(FieldsRules);
    DBGrid->SetFieldsData(FieldsRules);
    // Has to be known before FormShow, which adds the numbering rule by it; openDialog hands the
    // same value to the lend dialog.
    AutoNumbered = IsSettingOn(QStringLiteral("档案借阅编号"));
    // The number is looked for in the whole table. An existing lending keeps its number: it is
    // checked only when it is new or was changed.
    CheckRules.clear();
    CheckRules.append(UniqueValueRule(QStringLiteral("LEND_ID"), LendTable, QStringLiteral("借阅编号重复")));
    Query->SetCheckData(CheckRules);
    SetupListGrid(DBGrid, true, QStringLiteral("SelectArchivesLendForm"), QStringLiteral("SYS_ARCHIVE_LEND_TABLE"));
    ComposeName = QStringLiteral("档案管理");
    ProgramName = QStringLiteral("档案借阅管理");
}

// The insert rules are cleared and built anew, so showing the window again does not double them.
// They go to the query before the first load.
void TSelectArchivesLendForm::FormShow(QObject *sender)
{
    TZQAppPopForm::FormShow(sender);
    InsertRules.clear();
    AppendCreateStamps(InsertRules);
    InsertRules.append(TInsertData{QStringLiteral("LEND_DATE"), QStringLiteral("借阅日期"), {}, 0, CurrentDate, nullptr,
                                   QStringLiteral("A"), {}, {}});
    // Without the setting no insert rule fills LEND_ID, and the number has to be typed.
    if (AutoNumbered)
        InsertRules.append(TInsertData{QStringLiteral("LEND_ID"), QStringLiteral("借阅编号"), {}, 12, {}, nullptr,
                                       QStringLiteral("Y"), {}, {}});
    Query->SetInsertData(InsertRules);
    SetEditStamps(EditRules);
    Query->SetEditData(EditRules);
    ShowArchiveLends();
    DSStateChange(DS);
}

QString TSelectArchivesLendForm::MasterRecordId() const
{
    return CurrentFieldText(MasterDataSet, QStringLiteral("ARCHIVE_RECORD_ID"));
}

void TSelectArchivesLendForm::ShowArchiveLends()
{
    ShowOwnerRows(this, Label240,
                  OwnerLineText(MasterDataSet, ArchiveIdCaption, QStringLiteral("ARCHIVE_ID"), ArchiveNameCaption,
                                QStringLiteral("ARCHIVE_NAME")),
                  QStringLiteral("SELECT ") + lendColumns().join(QStringLiteral(", "))
                      + QStringLiteral(" FROM ZQ_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = :ARCHIVE_RECORD_ID") + OrderBy,
                  QStringLiteral("ARCHIVE_RECORD_ID"), MasterRecordId());
}

// Only ever switches the print button off, and never back on. FormShow calls it once by hand so
// that the first display is covered too.
void TSelectArchivesLendForm::DSStateChange(QObject *)
{
    if (!PrintEntryAvailable())
        Button_Print->setEnabled(false);
}

void TSelectArchivesLendForm::DBGridMouseDown(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        DBGrid->RestoreDefaultLayout();
}

void TSelectArchivesLendForm::DBGridApplyCellAttr(dbui::DBGrid *, dbui::CellPaint &cell)
{
    // Headings, filler rows and the footer have no lending behind them, so no state can be looked
    // up for them.
    if (cell.row < 0 || cell.emptyRow || cell.footer)
        return;
    PaintLendCell(cell, LendStateOfRow(*Query, cell.row));
}

// The archive's id is read when the dialog is set up, so a new lending belongs to the archive that
// is current at that moment.
void TSelectArchivesLendForm::openDialog(bool add)
{
    RunOwnerRowDialog<TEditArchivesLendForm>(ui::createForm<TEditArchivesLendForm>(nullptr), this, add,
                                             [this](TEditArchivesLendForm &dialog) {
                                                 dialog.MasterRecordId = MasterRecordId();
                                                 dialog.AutoNumbered = AutoNumbered;
                                             });
}

void TSelectArchivesLendForm::button_addClick(QObject *)
{
    openDialog(true);
}

void TSelectArchivesLendForm::button_editClick(QObject *)
{
    if (RequireCurrentRow(Query, QStringLiteral("没有档案资料")))
        openDialog(false);
}

void TSelectArchivesLendForm::Button_PrintClick(QObject *)
{
    if (!PrintEntryAvailable())
        return;
    // The lend fields follow the archive's own entries of the shared list.
    int keep = MasterPrintFields.length();
    // Finds the first lend entry, tagged "D", left by an earlier print and cuts the list there.
    // With 20 archive entries the first print makes 31; the next one finds index 20, cuts back to
    // 20 and appends again, so the lend fields never pile up.
    for (int i = 0; i < MasterPrintFields.length(); ++i)
        if (MasterPrintFields[i].DataSetTag == QLatin1String("D")) {
            keep = i;
            break;
        }
    MasterPrintFields.setLength(keep);
    for (const TPrintFields &f : LendPrintFields)
        MasterPrintFields.append(f);

    TPrintRequest request;
    request.MasterDataSetSpec = QStringLiteral("M,ArchiveForm.Query");
    request.MasterDetailFields = MasterPrintFields;
    request.DetailDataSetSpec = QStringLiteral("D,SelectArchivesLendForm.Query");
    request.TemplateTable = QStringLiteral("SYS_PRINT_ARCHIVE_LEND_TABLE");
    request.PrintIndex = QStringLiteral("SelectArchivesLend");
    request.PrintKind = 2;
    request.ExcelRowNumbers = true;
    request.ExcelEnabled = true;
    request.ExcelDataSet = Query;
    request.ExcelReportName = QStringLiteral("档案借阅单");
    request.ExcelHeadings.append(TExcelFieldName{CurrentFieldText(MasterDataSet, QStringLiteral("ARCHIVE_ID")), ArchiveIdCaption});
    request.ExcelHeadings.append(TExcelFieldName{CurrentFieldText(MasterDataSet, QStringLiteral("ARCHIVE_NAME")), ArchiveNameCaption});
    // Skips the empty closing entry, which would otherwise become a column without a field; ten
    // columns remain.
    for (const TPrintFields &f : LendPrintFields)
        if (!f.FieldName.isEmpty())
            request.ExcelColumns.append(TExcelFieldName{f.FieldName, f.DisplayName});
    // The grid is kept from following the query while the print entry works with it. The guard
    // switches the controls on again on return and on an exception alike.
    Query->disableControls();
    auto enable = qScopeGuard([this] { Query->enableControls(); });
    OpenPrintEntry(request);
}
