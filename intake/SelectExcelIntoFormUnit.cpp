// The import windows: the workbook, the checks, the mapping dialog and the row loop of a run.
#include "intake/SelectExcelIntoFormUnit.h"

#include "components/SelectArchivesTypeFormUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "intake/ErrorMsgFormUnit.h"
#include "intake/ExcelFieldFormUnit.h"
#include "intake/IntakeIdsUnit.h"
#include "intake/SheetTableUnit.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/NumberingLockUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/ui/Interaction.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScopeGuard>

namespace {

// Takes a chosen workbook through to stored records, leaving the steps that differ between the
// master and the detail import to virtual methods. OpenWorkbook fills SheetTable, from which the
// grid, the checks and the row loop all work. Button_okClick starts runImport, whose steps depend
// on their order: checks, mapping dialog, confirmation, transaction with locks, prepareTarget, row
// loop, commit. importRows joins the sheet's field names with the mapping rows into TImportColumn
// entries and hands non-blank rows to a TImportRows writer; refusals come back through a callback
// and end in the error list.
const QString kNoRow = QStringLiteral("SELECT * FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'G'");

} // namespace

// A sheet field without a mapping row yields no entry. Where a heading occurs twice, both fields
// yield one, but both take their value from the first: fields A, B, A with the mapping A to X give
// SheetField 0 and 2, each with ValueField 0 and target X.
QList<TImportColumn> ImportColumns(const QStringList &sheetFields, const QList<QPair<QString, QString>> &mapping)
{
    QList<TImportColumn> columns;
    for (int i = 0; i < sheetFields.size(); ++i) {
        const QString name = sheetFields.at(i).trimmed();
        for (const auto &[sheetName, target] : mapping) {
            if (sheetName.trimmed() != name)
                continue;
            TImportColumn c;
            c.SheetField = i;
            c.TargetColumn = target;
            // The search goes on only while ValueField is negative, so it stops at the leftmost
            // field of that name.
            for (int j = 0; j < sheetFields.size() && c.ValueField < 0; ++j)
                if (sheetFields.at(j).trimmed() == sheetName.trimmed())
                    c.ValueField = j;
            c.SheetName = sheetFields.at(c.ValueField >= 0 ? c.ValueField : i);
            columns << c;
            // The first mapping row wins: a second row for the same sheet name is not reached, so
            // one sheet field feeds one target column.
            break;
        }
    }
    return columns;
}

bool IsBlankRow(const QStringList &values)
{
    // The reader's own rule, by which it passes over blank rows.
    return excel::SheetReader::isBlank(values);
}

// ---- the shared window ----------------------------------------------------------------------

TExcelIntoForm::TExcelIntoForm(Kind kind, QWidget *owner) : TZQBaseForm(owner), m_kind(kind)
{
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(880, 560);

    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    Panel3 = new ui::Panel(this);
    ui::setName(Panel3, QStringLiteral("Panel3"));
    Panel3->setBevelOuter(ui::Bevel::None);
    Panel2 = new ui::Panel(this);
    ui::setName(Panel2, QStringLiteral("Panel2"));

    Label1 = new ui::Label(Panel1, QStringLiteral("选择记录档案资料的Excel文件"));
    ui::setName(Label1, QStringLiteral("Label1"));
    ZQComboEdit1 = new TZQComboEdit(Panel1);
    ui::setName(ZQComboEdit1, QStringLiteral("ZQComboEdit1"));
    ZQComboEdit1->SetButtonWidth(21);
    // The path cannot be typed; it changes through OpenWorkbook, which opens the sheet in the same
    // step.
    ZQComboEdit1->SetReadOnly(true);

    SheetTable = new TSheetTable(this);
    SheetTable->setObjectName(QStringLiteral("SheetTable"));
    DBGrid1 = new TSheetGrid(Panel3);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetSheet(SheetTable);

    QyShow = new TZQQuery(this);
    QyShow->setObjectName(QStringLiteral("QyShow"));
    QyShow->sql().setText(QStringLiteral("SELECT * FROM ZQ_INTO_ARCHIVE_SHOW_TABLE WHERE TEXT_FIELD1 = 'TEXT_FIELD1'"));
    DSShow = new TZQDataSource(this);
    DSShow->setObjectName(QStringLiteral("DSShow"));
    DSShow->setDataSet(QyShow);
    DBGridShow = new TZQNDBGrid(Panel3);
    DBGridShow->setObjectName(QStringLiteral("DBGridShow"));
    DBGridShow->setDataSource(DSShow);
    QyShow->DBNGride = DBGridShow;

    QyIntoFieldName = new TZQQuery(this);
    QyIntoFieldName->setObjectName(QStringLiteral("QyIntoFieldName"));
    QyIntoFieldName->setRequestLive(true);
    QyFieldName = new TZQQuery(this);
    QyFieldName->setObjectName(QStringLiteral("QyFieldName"));
    QyFieldName->sql().setText(QStringLiteral("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE ORDER BY FIELD_ORDER"));

    ProgressBar1 = new QProgressBar(Panel2);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 0);
    // Qt draws a busy indicator while minimum and maximum are both 0; a maximum of 1 gives an
    // empty bar at rest.
    ProgressBar1->setMaximum(1);
    Button_ok = new ui::Button(Panel2, QStringLiteral("开始导入"));
    ui::setName(Button_ok, QStringLiteral("Button_ok"));
    Button_Close = new ui::Button(Panel2, QStringLiteral("关闭"));
    ui::setName(Button_Close, QStringLiteral("Button_Close"));

    ZQComboEdit1->OnButtonClick = [this](QObject *s) { ZQComboEdit1ButtonClick(s); };
    Button_ok->OnClick = [this](QObject *s) { Button_okClick(s); };
    Button_Close->OnClick = [this](QObject *s) { Button_CloseClick(s); };
}

TExcelIntoForm::~TExcelIntoForm() = default;

void TExcelIntoForm::resizeEvent(QResizeEvent *e)
{
    TZQBaseForm::resizeEvent(e);
    const int w = width(), h = height();
    Panel1->setGeometry(0, 0, w, 64);
    Panel2->setGeometry(0, h - 52, w, 52);
    // The middle panel gets what the 64 pixels above and the 52 below leave: 444 of a height of
    // 560. The lower bound of 0 keeps a very low window from asking for a negative height.
    Panel3->setGeometry(0, 64, w, std::max(0, h - 64 - 52));
    DBGrid1->setGeometry(0, 0, Panel3->width(), Panel3->height());
    // Both grids cover the same area, so the one raised last is the one the user sees.
    DBGridShow->setGeometry(0, 0, Panel3->width(), Panel3->height());
    Label1->setGeometry(10, 8, 400, 18);
    // The master window places its category box at x 545, so the file box must end before it, here
    // at 530.
    ZQComboEdit1->setGeometry(10, 28, m_kind == Kind::Master ? 520 : w - 20, 22);
    ProgressBar1->setGeometry(10, 17, std::max(0, w - 290), 18);
    Button_ok->setGeometry(w - 260, 12, 110, 28);
    Button_Close->setGeometry(w - 135, 12, 110, 28);
}

void TExcelIntoForm::FormCreate(QObject *sender)
{
    TZQBaseForm::FormCreate(sender);
    // FormShow opens QyShow, so the queries must have their database by the end of this method.
    for (TZQQuery *q : {QyIntoFieldName, QyFieldName, QyShow}) {
        SetupQuery(q);
        q->setDatabaseName(DossaroSQLDataBase);
    }
    ZQComboEdit1->ColorOnFocus = ui::Color(DefaultEditColor);
    DBGrid1->SetColor(DefaultEditColor);
    SheetTable->SetFillRows(100);
    ui::setWidgetColor(DBGridShow, DefaultEditColor);
    DBGridShow->SetRowFill(true);
    DBGridShow->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TExcelIntoForm::FormShow(QObject *sender)
{
    TZQBaseForm::FormShow(sender);
    QyShow->CloseData();
    QyShow->OpenData();
    showPlaceholder();
}

void TExcelIntoForm::FormDestroy(QObject *sender)
{
    SheetTable->Close();
    TZQBaseForm::FormDestroy(sender);
}

// The counterpart of the raise in OpenWorkbook: the sheet grid stays where it is, covered by the
// empty list.
void TExcelIntoForm::showPlaceholder()
{
    DBGridShow->raise();
}

void TExcelIntoForm::refuse(const QString &message, QWidget *focus)
{
    MessageWarn(message);
    // A null, hidden or disabled widget is passed over; the message has been given all the same.
    if (focus && focus->isVisible() && focus->isEnabled())
        focus->setFocus();
}

bool TExcelIntoForm::OpenWorkbook(const QString &path)
{
    // The previous sheet is closed before the new one is tried, so a failed opening does not bring
    // it back. The box then still shows the failed path, and checkBeforeRun has to ask SheetTable
    // whether a sheet is open as well as look at the text.
    SheetTable->Close();
    ZQComboEdit1->setText(path);
    QString reason;
    if (!SheetTable->Open(path, &reason)) {
        showPlaceholder();
        MessageWarn(QStringLiteral("Excel文件:") + path + QStringLiteral("\r\n")
                    + QStringLiteral("该文件打开过程发生错误,数据不能导入"));
        ZQComboEdit1->setFocus();
        return false;
    }
    DBGrid1->LayoutColumns();
    DBGrid1->raise();
    // At least 1, because a sheet without rows would otherwise turn the bar into a busy indicator.
    ProgressBar1->setMaximum(int(std::max<qint64>(1, SheetTable->RecordCount())));
    ProgressBar1->setValue(0);
    ProgressCounter = 0;
    return true;
}

void TExcelIntoForm::ZQComboEdit1ButtonClick(QObject *)
{
    ui::FileRequest request;
    request.kind = ui::FileRequest::Open;
    request.owner = this;
    request.caption = QStringLiteral("选择Excel文件");
    request.filter = QStringLiteral("Excel (*.doc *.xls *.docx *.xlsx)");
    const QString current = ZQComboEdit1->text().trimmed();
    if (!current.isEmpty())
        request.directory = QFileInfo(current).absolutePath();
    const ui::FileAnswer answer = ui::interaction().fileDialog(request);
    // A cancelled dialog leaves the sheet that is already open untouched.
    if (!answer.accepted || answer.file().isEmpty())
        return;
    OpenWorkbook(answer.file());
}

void TExcelIntoForm::Button_okClick(QObject *)
{
    runImport();
}

void TExcelIntoForm::Button_CloseClick(QObject *)
{
    setModalResult(ui::mrCancel);
}

QList<QPair<QString, QString>> TExcelIntoForm::readMapping()
{
    QList<QPair<QString, QString>> mapping;
    TZQQuery &q = *QyIntoFieldName;
    // The mapping dialog has worked with this same query, so it is opened afresh and read from its
    // first row.
    q.CloseData();
    q.OpenData();
    for (q.first(); !q.eof(); q.next())
        mapping.append({q.fieldByName(QStringLiteral("EXCEL_FIELD_NAME")).asString(),
                        q.fieldByName(QStringLiteral("TABLE_FIELD_NAME")).asString()});
    return mapping;
}

// The endings differ for the caller. A failed check, a declined confirmation or a false from
// prepareTarget leaves the window open for another try. A cancelled mapping, refused locks, a
// failed run and a finished one all set mrOk, so mrOk does not tell that records were written.
void TExcelIntoForm::runImport()
{
    if (!checkBeforeRun())
        return;
    {
        TExcelFieldMappingForm *dialog = createMappingForm();
        // Frees the dialog on the early return and on an exception too. It is gone before the
        // confirmation; importRows later reads the mapping from the query, not from the dialog.
        auto freed = qScopeGuard([dialog] { dialog->free(); });
        dialog->FieldQuery = QyFieldName;
        dialog->MappingQuery = QyIntoFieldName;
        dialog->SheetTable = SheetTable;
        if (dialog->showModal() != ui::mrOk) {
            // Nothing is imported or deleted; the window closes all the same.
            setModalResult(ui::mrOk);
            return;
        }
    }
    if (!confirmRun())
        return;

    db::Database *database = db::Database::find(DossaroSQLDataBase);
    if (!database)
        throw core::Abort();
    // Inside a transaction that is already open the run only takes part: it neither commits nor
    // rolls back, and the outcome rests with whoever began it.
    const bool own = !database->inTransaction();
    // The pending row goes first, then the transaction if the run began it and it is still open.
    // An error of the rollback itself is swallowed so that the first failure remains the one
    // passed on or reported.
    auto rollback = [&] {
        CancelPendingRow(targetQuery());
        if (own && database->inTransaction()) {
            try {
                database->rollback();
            } catch (...) {
            }
        }
    };
    try {
        if (own)
            database->startTransaction();
        // A run of another desktop into the same store ends before this one counts or deletes
        // anything; one that holds it longer than a save would wait refuses this run.
        LockNumberingScopes(*database, numberingScopes());
    } catch (const core::Abort &) {
        // An Abort travels on to the caller without a message, while other exceptions are reported
        // here and close the window.
        rollback();
        throw;
    } catch (const std::exception &e) {
        rollback();
        MessageWarn(failedRunText() + QStringLiteral("\r\n") + QString::fromUtf8(e.what()));
        setModalResult(ui::mrOk);
        return;
    }
    // The master import deletes the category's staged records in this step, so a false or an
    // exception must be followed by the rollback that restores them. On false no message is added
    // here, because prepareTarget has the task of giving its own.
    bool prepared = false;
    try {
        prepared = prepareTarget();
    } catch (...) {
        rollback();
        throw;
    }
    if (!prepared) {
        rollback();
        return;
    }

    auto *errors = ui::createForm<TErrorMsgForm>(nullptr);
    auto freed = qScopeGuard([errors] { errors->free(); });
    QString reason;
    bool done = false;
    // Unlike above, an Abort from the row loop is not passed on: it counts as a failed run,
    // reported without a reason line.
    try {
        done = importRows(*errors, &reason);
    } catch (const core::Abort &) {
        done = false;
    } catch (const std::exception &e) {
        done = false;
        reason = QString::fromUtf8(e.what());
    }
    ProgressBar1->setValue(0);
    // Done after a good run as well, so that no half-filled row is pending in the target at the
    // commit.
    CancelPendingRow(targetQuery());
    if (done && own) {
        try {
            database->commit();
        } catch (const std::exception &e) {
            // A failed commit joins the path of a failed run below, with the rollback and the
            // message.
            done = false;
            reason = QString::fromUtf8(e.what());
        }
    }
    if (!done) {
        rollback();
        // The target shows what the database holds again.
        if (TZQQuery *target = targetQuery(); target && target->active()) {
            // If reopening fails too, the user must still get the message about the run, so that
            // second error is dropped.
            try {
                target->CloseData();
                target->OpenData();
            } catch (...) {
            }
        }
        MessageWarn(failedRunText() + (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason));
        setModalResult(ui::mrOk);
        return;
    }
    // The list opens after the run's own commit, so the numbering locks are not held while the
    // user reads it. The closing message follows even when rows were refused.
    if (!errors->IsEmpty())
        errors->showModal();
    MessageWarn(doneText());
    setModalResult(ui::mrOk);
}

// A row "7", "Deed" is listed as "Deed", a row with the single value "7" as "7"; an empty row
// gives an empty name instead of an index out of range.
void TExcelIntoForm::addRowError(TErrorMsgForm &errors, const QStringList &values, const QString &reason)
{
    // The row is named by its second column (by its only one in a sheet of one column); the
    // reason says which column to mend and why.
    const QString name = values.size() > 1 ? values.at(1) : values.value(0);
    errors.AddLine(errorHead() + name + QStringLiteral("\r\n") + errorText()
                   + (reason.isEmpty() ? QString() : QStringLiteral("：") + reason));
    errors.AddLine(QString(50, QLatin1Char('-')));
}

// The writer calls back into this window for the keys, so it must not outlive it. The target query
// is dereferenced here and has to exist, which prepareTarget is there to ensure.
std::unique_ptr<TImportRows> TExcelIntoForm::createRows(const QList<TImportColumn> &columns)
{
    return std::make_unique<TQueryImportRows>(*targetQuery(), columns, [this](TZQQuery &q) { fillKeys(q); },
                                              BatchRows);
}

// False means that the run as a whole failed; refused rows alone still give true and only fill the
// list.
bool TExcelIntoForm::importRows(TErrorMsgForm &errors, QString *reason)
{
    const QList<TImportColumn> columns = ImportColumns(SheetTable->FieldNames(), readMapping());
    std::unique_ptr<excel::SheetReader> reader = SheetTable->OpenReader(reason);
    if (!reader)
        return false;

    // Rows written in batches are refused when their batch is written: the list keeps the
    // sheet's order.
    struct Refused {
        qint64 row;
        QStringList values;
        QString reason;
    };
    QList<Refused> refused;
    // Declared after the refused list on purpose: the callback holds a reference to that list, and
    // the writer is destroyed first.
    std::unique_ptr<TImportRows> target = createRows(columns);
    target->OnRefused = [&refused](qint64 row, const QStringList &values, const QString &why) {
        refused.append({row, values, why});
    };

    const qint64 rows = SheetTable->RecordCount();
    // The bar counts in int, so the row count is held between 1 and INT_MAX.
    ProgressBar1->setMaximum(int(std::max<qint64>(1, std::min<qint64>(rows, INT_MAX))));
    ProgressCounter = 0;
    int blanks = 0;
    QString stopLine;
    QStringList values;
    for (qint64 row = 0; row < rows; ++row) {
        ProgressBar1->setValue(int(std::min<qint64>(ProgressCounter, INT_MAX)));
        ++ProgressCounter;
        // The end of the data and a read error both end the loop here; reader->error() tells them
        // apart afterwards.
        if (!reader->next(values))
            break;
        if (IsBlankRow(values)) {
            // Blank rows are counted over the whole run, not in succession, as rows with data do
            // not reset the count. With a limit of 100, 99 are passed over and the hundredth ends
            // the run.
            if (++blanks < BlankRowLimit)
                continue;
            // The run ends here; rows with data below it would be lost without a word.
            const qint64 stopRow = row + 3;   // the sheet row after this one (the heading is row 1)
            // If the hundredth blank is at index 149, it is sheet row 151 and stopRow is 152. The
            // note is written only when a later row holds data, so mere blank rows at the end of a
            // sheet stop the run silently.
            QStringList rest;
            if (row + 1 < rows && reader->nextNonBlank(rest))
                stopLine = QStringLiteral("Excel文件里已有") + QString::number(BlankRowLimit)
                           + QStringLiteral("个空行,从第") + QString::number(stopRow) + QStringLiteral("行起的资料没有导入");
            break;
        }
        target->Add(row, values);
    }
    // Tested before Flush, so that rows still waiting are not written for a run about to be
    // undone.
    if (!reader->error().isEmpty()) {
        if (reason)
            *reason = reader->error();
        return false;
    }
    // The last, partly filled batch is written here and may add refusals, so this must come before
    // the sorting.
    target->Flush();
    // If row 7 is refused when added and row 3 only when its batch is written, the list still
    // shows 3 before 7. Several refusals of one row keep their order.
    std::stable_sort(refused.begin(), refused.end(), [](const Refused &a, const Refused &b) { return a.row < b.row; });
    for (const Refused &r : refused)
        addRowError(errors, r.values, r.reason);
    // The note also makes the list non-empty, so the error window opens even if no row was
    // refused.
    if (!stopLine.isEmpty()) {
        errors.AddLine(stopLine);
        errors.AddLine(QString(50, QLatin1Char('-')));
    }
    return true;
}
