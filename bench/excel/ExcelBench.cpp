// Benchmark of the Excel export: 100,000 rows x 20 columns of an open dataset through TZQExcel,
// against a plain libxlsxwriter loop (constant-memory mode) writing the same cells from values
// already in memory, in the same run. Each variant runs in a child process of its own, which
// reports its time and its peak resident memory above what it held before the export (the
// dataset, and for the plain loop the cell values); the two take turns at going first over five
// runs, and the figures are medians. The machine's load is printed first and last, the ratios
// last, one per line ("ratio <name> <value>").
#include "bench/BenchSupport.h"
#include "components/ZQExcelUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <xlsxwriter.h>

namespace {

const int Rows = 100000;
// Includes ROW_NO, so fill creates this column plus C1 to C19.
const int Columns = 20;

// Returns a figure in KB from the process status, or 0 if the file or the key is not there. The
// key must include its colon: for "VmRSS:  12345 kB" the rest is trimmed, split at the blank and
// gives 12345.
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

// Resets the peak so that it measures the export alone.
void resetPeak()
{
    // On Linux this write sets the peak (VmHWM) back to the current resident size. Without it the
    // peak would still show the highest point of loading the dataset.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Creates and fills the table inside the database with one INSERT ... SELECT, so no row passes
// through this process. The select list must keep the order of the column list: x for ROW_NO, then
// one expression per C column.
void fill(db::Database &d)
{
    QStringList cols{QStringLiteral("ROW_NO INTEGER NOT NULL PRIMARY KEY")};
    for (int c = 1; c < Columns; ++c)
        cols << QStringLiteral("C%1 VARCHAR(60)").arg(c);
    d.execute(QStringLiteral("CREATE TABLE BENCH_EXPORT (%1)").arg(cols.join(QStringLiteral(", "))));
    // Record ids, archive numbers, Chinese names, dates, amounts and short codes, as in a list.
    QStringList values{QStringLiteral("x")};
    // Row x = 12 gives the date 2009-01-13 and the amount 15.00. The day stays between 1 and 28,
    // so it is valid in each month.
    const char *kinds[] = {"printf('M%011d', x)", "printf('A-%06d', x)", "'档案名称第' || x || '号'",
                           "printf('2009-%02d-%02d', x % 12 + 1, x % 28 + 1)", "printf('%.2f', x * 1.25)",
                           "'文书档案'", "printf('%d', x % 1000)"};
    // The seven kinds repeat across the columns: C1, C8 and C15 hold record ids, and C19 ends on
    // the amount (18 % 7 = 4).
    for (int c = 1; c < Columns; ++c)
        values << QString::fromLatin1(kinds[(c - 1) % 7]);
    d.connection();
    // The recursive part counts x from 1 up to Rows. The expressions are inserted last because
    // they contain formats such as %02d, which a further arg() call could take for place markers.
    d.execute(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                             "INSERT INTO BENCH_EXPORT SELECT %2 FROM c")
                  .arg(Rows).arg(values.join(QStringLiteral(", "))));
}

// Runs one variant and prints a single line, "milliseconds peakKB bytes", which measure() splits
// at the blanks. Nothing else may go to stdout here.
int child(const QString &variant, const QString &folder)
{
    const QString aliasPath = QDir(folder).filePath(QStringLiteral("aliases.conf"));
    db::Database d;
    d.setAliasStorePath(aliasPath);
    d.setAliasName(QStringLiteral("BenchLink"));
    d.setDatabaseName(DossaroSQLDataBase);
    d.setParams({QStringLiteral("DATABASE NAME=BenchDataBase")});
    d.open();
    db::Query q;
    q.setDatabaseName(DossaroSQLDataBase);
    q.sql().setText(QStringLiteral("SELECT * FROM BENCH_EXPORT ORDER BY ROW_NO"));
    q.open();
    q.recordCount();
    TExcelFieldArray columns;
    for (db::Field *f : q.fieldList())
        columns.append({f->fieldName(), f->fieldName()});

    // The plain loop's cells: the same texts, numbers and text formats, read before the clock starts.
    struct Value { std::string text; bool number; double value; bool textFormat; };
    // Stays empty for the TZQExcel variant, so that one does not carry two million cell values in
    // its memory baseline.
    std::vector<Value> cells;
    const QString out = QDir(folder).filePath(variant + QStringLiteral(".xlsx"));
    if (variant == QLatin1String("plain")) {
        // Space for all 2,000,000 cells is taken at once, which avoids copying them as the vector
        // grows.
        cells.reserve(size_t(Rows) * Columns);
        // Cells are stored row by row in field order; the writing loop depends on this, as it
        // walks them with one running index.
        for (q.first(); !q.eof(); q.next())
            for (db::Field *f : q.fieldList()) {
                const QString v = f->asString().trimmed();
                bool ok = false;
                const double n = v.toDouble(&ok);
                const bool tf = ExcelNeedsTextFormat(v);
                // A cell is a number only if the whole text parses and ExcelNeedsTextFormat does
                // not claim it. A name such as 文书档案 fails to parse and stays text.
                cells.push_back({v.toStdString(), ok && !tf, n, tf});
            }
    }
    // Order matters: the baseline is read once the dataset and cells exist, then the peak is
    // reset, then the clock starts.
    const long before = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    if (variant == QLatin1String("plain")) {
        lxw_workbook_options options{};
        // In this mode libxlsxwriter keeps only the current row in memory, so rows must be written
        // in ascending order, as the loops below do.
        options.constant_memory = LXW_TRUE;
        const QByteArray tmp = QFile::encodeName(folder);
        // A bare pointer into tmp, which is why that is a named variable that outlives the call to
        // workbook_new_opt.
        options.tmpdir = const_cast<char *>(tmp.constData());
        options.use_zip64 = LXW_TRUE;
        lxw_workbook *book = workbook_new_opt(QFile::encodeName(out).constData(), &options);
        lxw_worksheet *sheet = workbook_add_worksheet(book, "bench");
        lxw_format *text = workbook_add_format(book);
        // The @ format is Excel's text format; it keeps digits in such a cell from being treated
        // as a number.
        format_set_num_format(text, "@");
        for (int c = 0; c < Columns; ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), "caption", nullptr);
        // Runs on across both loops, so sheet row r, column c is cells[(r - 1) * 20 + c]: row 3,
        // column 4 reads cell 44.
        size_t i = 0;
        for (int r = 1; r <= Rows; ++r)
            for (int c = 0; c < Columns; ++c, ++i) {
                const Value &v = cells[i];
                if (v.number)
                    worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), v.value, nullptr);
                else
                    worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), v.text.c_str(), v.textFormat ? text : nullptr);
            }
        // Closing assembles the .xlsx file and frees the book, so it belongs inside the measured
        // time.
        workbook_close(book);
    } else {
        QString written;
        // Takes the place of opening the finished workbook and just notes its path, which is
        // needed below to find the file.
        TZQExcel::SetWorkbookOpener([&written](const QString &path) { written = path; return true; });
        TZQExcel x;
        x.DataSet = &q;
        x.ReportName = QStringLiteral("bench");
        x.ExportToExcel(columns);
        // The file is moved out first because its whole folder is then deleted. This relies on the
        // export writing into a folder of its own.
        QFile::rename(written, out);
        QDir(QFileInfo(written).absolutePath()).removeRecursively();
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const long peak = statusKb("VmHWM:");
    // The difference is held at 0 or more, in case the peak reads lower than the baseline.
    std::printf("%.1f %ld %lld\n", ms, std::max(0L, peak - before), QFileInfo(out).size());
    QFile::remove(out);
    return 0;
}

// The runs of one variant.
struct Result {
    // One entry per run; bytes keeps the size from the latest run only.
    std::vector<double> ms, peakKb;
    qint64 bytes = 0;
    double medianMs() const { return bench::median(ms); }
    double medianPeakKb() const { return bench::median(peakKb); }
};

void measure(const QString &variant, const QString &folder, Result *into)
{
    QProcess p;
    // Starts this same program again. The program name and these three arguments make the four
    // that main checks for.
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), variant, folder});
    // -1 waits without a limit; Qt's default of 30 seconds could cut a slow export short.
    p.waitForFinished(-1);
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    // A child that stopped early prints fewer than three fields. The whole benchmark ends then,
    // rather than taking a median over missing runs.
    if (parts.size() < 3) {
        std::fprintf(stderr, "child %s failed: %s\n", qPrintable(variant), p.readAllStandardError().constData());
        std::exit(1);
    }
    into->ms.push_back(parts[0].toDouble());
    into->peakKb.push_back(parts[1].toDouble());
    into->bytes = parts[2].toLongLong();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Checked before anything is printed, so the child's stdout holds its figures alone.
    if (args.size() >= 4 && args[1] == QLatin1String("--child"))
        return child(args[2], args[3]);
    bench::printLoad("at the start");

    QTemporaryDir dir;
    const QString aliasPath = dir.filePath(QStringLiteral("aliases.conf"));
    {
        // The block ends the life of the database object once the table is filled, before the
        // first child opens the same database.
        bench::CreateBenchDatabase(aliasPath, dir.filePath(QStringLiteral("databases")));
        db::Database d;
        d.setAliasStorePath(aliasPath);
        d.setAliasName(QStringLiteral("BenchLink"));
        d.setDatabaseName(QStringLiteral("BenchFill"));
        d.setParams({QStringLiteral("DATABASE NAME=BenchDataBase")});
        d.open();
        fill(d);
    }
    const int runs = 5;
    std::printf("Excel export of %d rows x %d columns (median of %d, each in its own process, taking turns)\n", Rows,
                Columns, runs);
    Result plain, ours;
    for (int run = 0; run < runs; ++run) {
        // The plain loop goes first in runs 0, 2 and 4, TZQExcel in runs 1 and 3.
        if (run % 2 == 0) {
            measure(QStringLiteral("plain"), dir.path(), &plain);
            measure(QStringLiteral("zqexcel"), dir.path(), &ours);
        } else {
            measure(QStringLiteral("zqexcel"), dir.path(), &ours);
            measure(QStringLiteral("plain"), dir.path(), &plain);
        }
    }
    std::printf("  plain libxlsxwriter loop: %8.1f ms, peak +%6.0f KB, file %lld bytes\n", plain.medianMs(),
                plain.medianPeakKb(), plain.bytes);
    std::printf("  TZQExcel from the dataset: %7.1f ms, peak +%6.0f KB, file %lld bytes\n", ours.medianMs(),
                ours.medianPeakKb(), ours.bytes);
    std::printf("  ratio TZQExcel / plain: %.2f (goal: within 1.5)\n", ours.medianMs() / plain.medianMs());
    bench::printLoad("at the end");
    std::printf("ratio excel_export_vs_plain_loop %.2f\n", ours.medianMs() / plain.medianMs());
    std::printf("ratio excel_export_peak_vs_plain_loop %.2f\n",
                plain.medianPeakKb() > 0 ? ours.medianPeakKb() / plain.medianPeakKb() : 0.0);
    return 0;
}
