// Benchmark of the workbook import into the staging store: a workbook of 100,000 rows x 20
// columns (archive numbers and names, texts, dates, numbers, as a register has them) imported
// through the import window on SQLite, against reading the same sheet alone with the same reader
// (every row read and dropped), in the same run. Each figure comes from a child process of its
// own, which reports its time and its peak resident memory above what it held before the run; the
// variants take turns over three runs (medians). The import is also measured at a fifth of the
// rows: its memory should not grow with the sheet. When DOSSARO_TEST_PG_PORT names a PostgreSQL
// server, the same workbook is imported there too, against the import on SQLite. BENCH_ROWS sets
// the larger row count. The machine's load is printed first and last, the ratios last, one per
// line ("ratio <name> <value>").
#include "bench/BenchSupport.h"
#include "components/SelectItemFormUnit.h"
#include "components/ZQEditUnit.h"
#include "intake/ErrorMsgFormUnit.h"
#include "intake/ExcelFieldFormUnit.h"
#include "intake/SelectExcelIntoFormUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/excel/WorkbookReader.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>
#include <xlsxwriter.h>

namespace {

const int kRows = qEnvironmentVariableIntValue("BENCH_ROWS") > 0 ? qEnvironmentVariableIntValue("BENCH_ROWS") : 100000;
// Never below one row: BENCH_ROWS=3 would give 3 / 5 = 0.
const int kSmallRows = std::max(1, kRows / 5);

// The twenty archive columns of the configuration and the sheet headings that map onto them.
struct Column {
    // The database column, also stored as the field name in the configuration.
    const char *field;
    // The sheet heading; the same text is stored as display name and as mapped Excel field, which
    // ties sheet column to database column.
    const char *caption;
    // Stored as FIELD_TYPE in the archive field configuration.
    const char *type;
};
// The order is binding: writeWorkbook fills the columns by number, so entry 2 must stay a date and
// entry 5 a number. Moving an entry here means moving its cell there as well.
const Column kColumns[] = {
    {"ARCHIVE_ID", "档案编号", "String"},     {"ARCHIVE_NAME", "档案名称", "String"},
    {"DATE_FIELD1", "归档日期", "Date"},      {"DATE_FIELD2", "形成日期", "Date"},
    {"DATE_FIELD3", "移交日期", "Date"},      {"NUMBER_FIELD1", "页数", "Integer"},
    {"NUMBER_FIELD2", "件数", "Integer"},     {"NUMBER_FIELD3", "金额", "Float"},
    {"TEXT_FIELD1", "保管期限", "String"},    {"TEXT_FIELD2", "密级", "String"},
    {"TEXT_FIELD3", "责任者", "String"},      {"TEXT_FIELD4", "存放位置", "String"},
    {"TEXT_FIELD5", "全宗号", "String"},      {"TEXT_FIELD6", "目录号", "String"},
    {"TEXT_FIELD7", "案卷号", "String"},      {"TEXT_FIELD8", "载体类型", "String"},
    {"TEXT_FIELD9", "立档单位", "String"},    {"TEXT_FIELD10", "主题词", "String"},
    {"TEXT_FIELD11", "文号", "String"},       {"TEXT_NOTE", "档案备注", "String"},
};
const int kColumnCount = int(std::size(kColumns));

// Finds the line of /proc/self/status that begins with key and returns its number in KB: "VmHWM:
// 2048 kB" gives 2048. A file that cannot be opened and a key that is not found both give 0.
long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Sets the recorded peak back to the present resident size, so that VmHWM afterwards covers the
// measured run and not the set-up before it.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A register of rows records, written with inline strings as a large export would be.
bool writeWorkbook(const QString &path, int rows)
{
    lxw_workbook_options options{};
    // Finished rows leave memory as soon as the next one begins, so a large sheet costs little
    // here, but rows must be written from top to bottom.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, "档案目录");
    lxw_format *date = workbook_add_format(book);
    // Excel stores a date as a plain serial number; the number format is what marks the cell as a
    // date.
    format_set_num_format(date, "yyyy-mm-dd");
    // Row 0 carries the captions that prepareDatabase stores in the mapping, so the headings match
    // without any choice by hand.
    for (int c = 0; c < kColumnCount; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), kColumns[c].caption, nullptr);
    const char *terms[] = {"永久", "长期", "短期"};
    const char *levels[] = {"公开", "内部", "秘密"};
    const char *units[] = {"办公室", "人事处", "财务处", "档案室"};
    for (int r = 1; r <= rows; ++r) {
        // The days run through 5000 values and start over: row 5000 is 2009-01-01 again, and the
        // latest is row 4999 with 2022-09-09.
        const QDate day = QDate(2009, 1, 1).addDays(r % 5000);
        // libxlsxwriter expects UTF-8. The converted bytes live until the call returns, which is
        // long enough.
        auto text = [&](int c, const QString &v) {
            worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), v.toUtf8().constData(), nullptr);
        };
        auto dateCell = [&](int c, const QDate &d) {
            lxw_datetime t{d.year(), d.month(), d.day(), 0, 0, 0};
            worksheet_write_datetime(sheet, lxw_row_t(r), lxw_col_t(c), &t, date);
        };
        // The row number is padded to seven digits, so row 42 is WS-0000042. Each record therefore
        // has an archive number of its own.
        text(0, QStringLiteral("WS-%1").arg(r, 7, 10, QLatin1Char('0')));
        text(1, QStringLiteral("关于%1年度档案整理工作的请示 第%2号").arg(day.year()).arg(r));
        dateCell(2, day);
        dateCell(3, day.addDays(-30));
        dateCell(4, day.addDays(365));
        worksheet_write_number(sheet, lxw_row_t(r), 5, r % 300 + 1, nullptr);
        worksheet_write_number(sheet, lxw_row_t(r), 6, r % 12 + 1, nullptr);
        // Multiples of 1.25 are exact in binary, so no rounding noise enters the sheet: row 3
        // gives 3.75.
        worksheet_write_number(sheet, lxw_row_t(r), 7, (r % 10000) * 1.25, nullptr);
        // Retention term and secrecy level use the same r % 3 and so change in step: 永久 goes with
        // 公开, 长期 with 内部 and 短期 with 秘密.
        text(8, QString::fromUtf8(terms[r % 3]));
        text(9, QString::fromUtf8(levels[r % 3]));
        text(10, QString::fromUtf8(units[r % 4]));
        text(11, QStringLiteral("%1号柜第%2层").arg(r % 40 + 1).arg(r % 6 + 1));
        text(12, QStringLiteral("J%1").arg(r % 20 + 1, 3, 10, QLatin1Char('0')));
        text(13, QString::number(r % 50 + 1));
        text(14, QString::number(r));
        text(15, QStringLiteral("纸质"));
        text(16, QStringLiteral("第一档案室"));
        text(17, QStringLiteral("档案 整理 请示"));
        text(18, QStringLiteral("办发〔%1〕%2号").arg(day.year()).arg(r % 200 + 1));
        // Every seventh row has a note. For an empty text without a format libxlsxwriter writes no
        // cell, so the other rows end one column earlier.
        text(19, r % 7 == 0 ? QStringLiteral("原件") : QString());
    }
    // The file is put together only at this point, so the result of closing tells whether the
    // workbook was really written. It also frees the book.
    return workbook_close(book) == LXW_NO_ERROR;
}

// The run's modal steps: the file, the mapping as stored, "Yes", the completion message.
class Answers : public ui::Interaction {
public:
    explicit Answers(QString file) : m_file(std::move(file)) {}
    int messageBox(const ui::MessageRequest &r) override
    {
        // Yes starts the import. The completion message passes silently; other texts are answered
        // with OK but shown on stderr, because stdout is reserved for the child's figures.
        if (r.text.contains(QStringLiteral("是否开始导入")))
            return ui::mrYes;
        if (r.text != QStringLiteral("档案资料导入完成"))
            std::fprintf(stderr, "unexpected message: %s\n", qPrintable(r.text));
        return ui::mrOk;
    }
    ui::FileAnswer fileDialog(const ui::FileRequest &) override
    {
        ui::FileAnswer a;
        a.accepted = true;
        // File requests of whatever kind receive the one workbook given to the constructor.
        a.files = QStringList{m_file};
        return a;
    }
    std::optional<QColor> colorDialog(QWidget *, const QColor &) override { return std::nullopt; }
    bool printerDialog(const ui::PrinterRequest &) override { return false; }
    // Stands in for a modal loop: the form is shown, its pending events are handled, and then it
    // is answered by code. The return value is what the caller would have got from a user.
    int runModal(QDialog *form) override
    {
        form->show();
        QCoreApplication::processEvents();
        // Hides the form on each way out of this function, whichever branch returns.
        const auto hidden = qScopeGuard([form] { form->hide(); });
        if (auto *mapping = qobject_cast<TExcelFieldMappingForm *>(form)) {
            // The stored mapping is accepted unchanged. The click runs the form's own handler, and
            // the result that leaves on the form is passed on.
            mapping->Button_ok->performClick();
            return mapping->modalResult();
        }
        if (auto *errors = qobject_cast<TErrorMsgForm *>(form)) {
            // Just the first error is printed; value(0) yields an empty text if the list has none.
            std::fprintf(stderr, "unexpected error list: %s\n", qPrintable(errors->Lines().value(0)));
            return ui::mrOk;
        }
        std::fprintf(stderr, "unexpected window: %s\n", form->metaObject()->className());
        return ui::mrCancel;
    }

private:
    QString m_file;
};

// The PostgreSQL server of DOSSARO_TEST_PG_*, empty when none is named.
QStringList postgresServer()
{
    // The port alone decides whether PostgreSQL takes part: unset, not a number, zero or negative
    // gives an empty list. Host and user have defaults.
    if (qEnvironmentVariableIntValue("DOSSARO_TEST_PG_PORT") <= 0)
        return {};
    return {QStringLiteral("SERVER NAME=%1:%2").arg(qEnvironmentVariable("DOSSARO_TEST_PG_HOST", "127.0.0.1"),
                                                    qEnvironmentVariable("DOSSARO_TEST_PG_PORT")),
            QStringLiteral("USER NAME=") + qEnvironmentVariable("DOSSARO_TEST_PG_USER", "postgres")};
}

// The name contains the process id, so two benchmarks on one server do not collide. Call it in the
// parent only and hand the result on: in a child it would give another name.
QString postgresDatabase() { return QStringLiteral("dossaro_intake_bench_%1").arg(QCoreApplication::applicationPid()); }

// The embedded database (BenchLink), or with a database name the one of that name on the
// PostgreSQL server (BenchPgLink).
void openDatabase(db::Database &d, const QString &folder, const QString &postgres = {})
{
    // Both back ends find their alias in the one aliases.conf of the run's folder, so this works
    // the same in parent and child.
    d.setAliasStorePath(QDir(folder).filePath(QStringLiteral("aliases.conf")));
    d.setAliasName(postgres.isEmpty() ? QStringLiteral("BenchLink") : QStringLiteral("BenchPgLink"));
    d.setDatabaseName(DossaroSQLDataBase);
    // On PostgreSQL the database name is joined with the server and user parameters; the embedded
    // database needs its name alone.
    d.setParams(postgres.isEmpty() ? QStringList{QStringLiteral("DATABASE NAME=BenchDataBase")}
                                   : QStringList{QStringLiteral("DATABASE NAME=") + postgres} + postgresServer());
    d.open();
}

// Makes the PostgreSQL database of this run (its alias next to the embedded one).
void createPostgresDatabase(const QString &folder, const QString &name)
{
    db::AliasStore store(QDir(folder).filePath(QStringLiteral("aliases.conf")));
    db::AliasDefinition a;
    a.name = QStringLiteral("BenchPgLink");
    a.backend = db::Backend::PostgreSQL;
    // The alias has to be saved before openDatabase, which looks up BenchPgLink by name.
    store.save(a);
    db::Database master;
    // The new database does not exist yet, so the connection that creates it goes to another one.
    openDatabase(master, folder, QStringLiteral("master"));
    master.execute(QStringLiteral("create database ") + name);
}

void dropPostgresDatabase(const QString &folder, const QString &name)
{
    db::Database master;
    // PostgreSQL does not drop a database while sessions are open on it, so this too connects
    // elsewhere. The children using the database must have ended by then.
    openDatabase(master, folder, QStringLiteral("master"));
    master.execute(QStringLiteral("drop database ") + name);
}

// The database: schema, one category, the twenty columns configured and mapped.
bool prepareDatabase(const QString &folder, const QString &postgres = {})
{
    const QString aliasPath = QDir(folder).filePath(QStringLiteral("aliases.conf"));
    // The embedded variant must be prepared first, as main does: it sets up the shared folder to
    // which the PostgreSQL variant then adds its alias.
    if (postgres.isEmpty())
        bench::CreateBenchDatabase(aliasPath, QDir(folder).filePath(QStringLiteral("databases")));
    else
        createPostgresDatabase(folder, postgres);
    db::Database d;
    openDatabase(d, folder, postgres);
    // The tables must exist before the rows below go in; a failure here ends the set-up, and main
    // stops with exit code 1.
    if (!CreateSchema(d))
        return false;
    d.execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                             "VALUES ('001', '文书档案', 'G001', 1)"));
    // The category that child() imports into. Its PRIOR_ID points to 001, inserted just before.
    d.execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                             "VALUES ('001001', '行政类', '001', 1)"));
    // Each column gets two rows, joined by the field name: one that configures the archive field
    // and one that maps the sheet heading to it. Their orders start at different numbers:
    // ARCHIVE_ID has 1 in the first table and 0 in the second.
    for (int c = 0; c < kColumnCount; ++c) {
        const QString field = QString::fromLatin1(kColumns[c].field);
        const QString caption = QString::fromUtf8(kColumns[c].caption);
        d.execute(QStringLiteral("INSERT INTO SYS_ARCHIVE_FIELD_TABLE (FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, "
                                 "FIELD_WIDTH, FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, FIELD_ORDER, FIELD_ITERATION) "
                                 "VALUES (:N, :C, :T, 0, 20, 'T', :O, 0)"),
                  {{QStringLiteral("N"), field}, {QStringLiteral("C"), caption},
                   {QStringLiteral("T"), QString::fromLatin1(kColumns[c].type)}, {QStringLiteral("O"), c + 1}});
        d.execute(QStringLiteral("INSERT INTO ZQ_INTO_ARCHIVE_FIELD_TABLE (TABLE_FIELD_NAME, EXCEL_FIELD_NAME, FIELD_ORDER) "
                                 "VALUES (:N, :C, :O)"),
                  {{QStringLiteral("N"), field}, {QStringLiteral("C"), caption}, {QStringLiteral("O"), c}});
    }
    // Everything is stored by now; each child opens a connection of its own.
    d.close();
    return true;
}

// One measured run in this process: prints milliseconds, peak KB and rows. The variant "read"
// reads the sheet alone, "import" imports it into the database (on PostgreSQL with its name).
int child(const QString &variant, const QString &folder, const QString &workbook, const QString &postgres)
{
    // A child is a new process and inherits none of the parent's globals, so the session of the
    // importing user is set up here each time.
    InitSessionGlobals();
    IsSystemAdmin = true;
    CurrentUserId = QStringLiteral("001");
    CurrentUserName = QStringLiteral("王建国");
    CurrentDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    ComputerId = QStringLiteral("7");
    db::Database d;
    openDatabase(d, folder, postgres);
    // Every run starts with an empty staging table. The count after the import is then this run's
    // rows alone, and earlier runs do not make the table larger for later ones.
    d.execute(QStringLiteral("DELETE FROM ZQ_TARCHIVE_MASTER_TABLE"));
    Answers answers(workbook);
    ui::setInteraction(&answers);

    long rows = 0;
    // Stays null for the variant "read"; this is what selects the measured branch and whether
    // there is a window to free.
    TSelectExcelIntoForm *window = nullptr;
    if (variant == QLatin1String("import")) {
        window = ui::createForm<TSelectExcelIntoForm>(nullptr);
        window->TypeId = QStringLiteral("001001");
        window->TypeName = QStringLiteral("行政类");
        window->show();
        window->ZQComboEdit1->DoButtonClick();   // the sheet opened before the clock starts
    }
    // Taken after the window is ready, so its memory is in the baseline. Baseline, reset and clock
    // must keep this order for the peak to cover the measured part alone.
    const long before = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    if (window) {
        // The click goes through the window's own import, with its questions answered by answers.
        // The rows are then counted in the table, not taken from a message, so the figure shows
        // what was stored.
        window->Button_ok->performClick();
        rows = d.queryValue(QStringLiteral("SELECT COUNT(*) FROM ZQ_TARCHIVE_MASTER_TABLE")).toLongLong();
    } else {
        QString error;
        // The reader returns null if it cannot open the workbook. Exit code 1 then makes measure()
        // stop the benchmark.
        std::unique_ptr<excel::SheetReader> sheet = excel::SheetReader::open(workbook, &error);
        if (!sheet) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QStringList values;
        // The same list is handed in for each row and only the count is kept, so reading alone
        // does not gather the sheet in memory.
        while (sheet->next(values))
            ++rows;
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const long peak = statusKb("VmHWM:");
    // Exactly three fields, since measure() rejects a line with more or fewer.
    std::printf("%.1f %ld %ld\n", ms, std::max(0L, peak - before), rows);
    // The window goes first, while answers and the database are still in place for anything it
    // does on closing.
    if (window)
        window->free();
    ui::setInteraction(nullptr);
    d.close();
    return 0;
}

// The runs of one variant; its figures are their medians.
struct Result {
    // All runs are kept because a median cannot be carried forward from the previous median alone.
    // ms and peakKb are derived from these lists, while rows is simply the latest count.
    std::vector<double> runsMs, runsPeakKb;
    double ms = 0;
    long peakKb = 0;
    long rows = 0;
};

void measure(Result *into, const QString &variant, const QString &folder, const QString &workbook,
             const QString &postgres = {})
{
    QProcess p;
    // The child's messages go straight to this process's stderr, and its stdout stays separate to
    // be parsed.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // An empty postgres is passed on as an empty argument, not left out: main recognises a child
    // by exactly six arguments, the program name included.
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), variant, folder, workbook, postgres});
    // Waits without a limit. A run that fails ends the benchmark, since medians over unequal
    // numbers of runs could not be compared.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s run failed\n", qPrintable(variant));
        std::exit(1);
    }
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 3)
        std::exit(1);
    into->runsMs.push_back(parts[0].toDouble());
    into->runsPeakKb.push_back(parts[1].toDouble());
    into->rows = parts[2].toLong();
    // Worked out anew after each run, so the figures are final once the last run is in.
    into->ms = bench::median(into->runsMs);
    into->peakKb = long(bench::median(into->runsPeakKb));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    const QStringList args = app.arguments();
    // Comes before the first output, as a load line on the child's stdout would spoil the three
    // fields the parent expects.
    if (args.size() == 6 && args[1] == QLatin1String("--child"))
        return child(args[2], args[3], args[4], args[5]);

    bench::printLoad("at the start");
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.xlsx"));
    const QString small = dir.filePath(QStringLiteral("small.xlsx"));
    // Evaluated from left to right and stopped at the first failure, so no workbook is written if
    // the database could not be prepared.
    if (!prepareDatabase(dir.path()) || !writeWorkbook(large, kRows) || !writeWorkbook(small, kSmallRows)) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    // Fixed once for the whole benchmark. An empty name means no PostgreSQL server is configured,
    // and every later step tests for that.
    const QString postgres = postgresServer().isEmpty() ? QString() : postgresDatabase();
    if (!postgres.isEmpty() && !prepareDatabase(dir.path(), postgres)) {
        std::fprintf(stderr, "PostgreSQL set-up failed\n");
        return 1;
    }
    std::printf("Workbook import into the staging store on SQLite: %d rows x %d columns (%.1f MB .xlsx), "
                "median of three, the variants taking turns\n",
                kRows, kColumnCount, double(QFileInfo(large).size()) / 1e6);
    Result read, import, importSmall, pg;
    // Each entry adds one run to its own Result. The last does nothing when there is no PostgreSQL
    // server, so the rotation below needs no special case.
    const std::function<void()> variants[] = {
        [&] { measure(&read, QStringLiteral("read"), dir.path(), large); },
        [&] { measure(&import, QStringLiteral("import"), dir.path(), large); },
        [&] { measure(&importSmall, QStringLiteral("import"), dir.path(), small); },
        [&] { if (!postgres.isEmpty()) measure(&pg, QStringLiteral("import"), dir.path(), large, postgres); },
    };
    // Each run starts one variant further on: 0 1 2 3, then 1 2 3 0, then 2 3 0 1. No variant thus
    // always gains or suffers from the same place in the order.
    for (int run = 0; run < 3; ++run)
        for (int k = 0; k < 4; ++k) variants[(run + k) % 4]();
    // A differing row count is reported on stderr, and the figures are still printed after it.
    if (import.rows != kRows || importSmall.rows != kSmallRows || read.rows != kRows)
        std::fprintf(stderr, "rows imported: %ld of %d, %ld of %d; rows read: %ld\n", import.rows, kRows,
                     importSmall.rows, kSmallRows, read.rows);
    // 100,000 rows in 4,000 ms are 25,000 rows/s; a time of 0 gives 0 instead of a division by
    // zero.
    auto perSecond = [](const Result &r) { return r.ms > 0 ? double(r.rows) * 1000.0 / r.ms : 0.0; };
    std::printf("  %-40s %10.1f ms %10.0f rows/s  peak +%ld KB\n", "reading the sheet alone", read.ms, perSecond(read),
                read.peakKb);
    std::printf("  %-40s %10.1f ms %10.0f rows/s  peak +%ld KB\n", "import", import.ms, perSecond(import), import.peakKb);
    std::printf("  %-40s %10.1f ms %10.0f rows/s  peak +%ld KB\n", qPrintable(QStringLiteral("import of %1 rows").arg(kSmallRows)),
                importSmall.ms, perSecond(importSmall), importSmall.peakKb);
    std::printf("  %-48s %6.2f\n", "ratio of the times, import / reading alone", read.ms > 0 ? import.ms / read.ms : 0.0);
    // Near 1 means the import's memory does not depend on the sheet's length; a value near kRows /
    // kSmallRows, normally 5, would mean it grows with the rows.
    std::printf("  %-48s %6.2f\n", qPrintable(QStringLiteral("ratio of the import's peaks, %1 / %2 rows").arg(kRows).arg(kSmallRows)),
                importSmall.peakKb > 0 ? double(import.peakKb) / double(importSmall.peakKb) : 0.0);

    if (postgres.isEmpty()) {
        std::printf("\n(PostgreSQL skipped: DOSSARO_TEST_PG_PORT not set)\n");
    } else {
        // All children have ended by this point, so none of them holds a session on the database.
        // Its figures are already in pg.
        dropPostgresDatabase(dir.path(), postgres);
        if (pg.rows != kRows)
            std::fprintf(stderr, "rows imported on PostgreSQL: %ld of %d\n", pg.rows, kRows);
        std::printf("\nThe same workbook imported into the staging store on PostgreSQL, median of three\n");
        std::printf("  %-40s %10.1f ms %10.0f rows/s  peak +%ld KB\n", "import on PostgreSQL", pg.ms, perSecond(pg), pg.peakKb);
        std::printf("  %-48s %6.2f\n", "ratio of the times, PostgreSQL / SQLite import", import.ms > 0 ? pg.ms / import.ms : 0.0);
    }
    bench::printLoad("at the end");
    std::printf("ratio intake_import_vs_reading %.2f\n", read.ms > 0 ? import.ms / read.ms : 0.0);
    std::printf("ratio intake_import_peak_large_vs_small %.2f\n",
                importSmall.peakKb > 0 ? double(import.peakKb) / double(importSmall.peakKb) : 0.0);
    // Printed only when PostgreSQL took part, so whoever reads the ratio lines must allow for this
    // one being absent.
    if (!postgres.isEmpty())
        std::printf("ratio intake_import_postgresql_vs_sqlite %.2f\n", import.ms > 0 ? pg.ms / import.ms : 0.0);
    return 0;
}
