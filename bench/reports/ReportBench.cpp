// Report engine figures: pages per second of a two-band template (head, detail line, page-sum
// line) paginated and printed to PDF for 10,000 and 100,000 rows, against a plain QPainter loop on
// a QPrinter of its own (A4, PDF) that draws the same texts in the same grid with Qt's own text
// drawing (the font of the template's cells, nothing of the project's text layout) in the same run;
// the two take turns over three runs (medians). Then the template reader on a 1,000-line template.
// The machine's load is printed first and last, the ratios last, one per line ("ratio <name> <value>").

#include "bench/BenchSupport.h"
#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/print/LogFont.h"
#include "platform/ui/Interaction.h"
#include "reports/ReportControl.h"
#include "reports/ReportRunTimeUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPrinter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

// Answers the PDF printer's file question with a fixed file.
class FileAnswer : public ui::Interaction {
public:
    explicit FileAnswer(QString path) : m_path(std::move(path)) {}
    // The text goes to stderr, so stdout carries just the figures, and the immediate mrOk means no
    // run waits for a user.
    int messageBox(const ui::MessageRequest &r) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return ui::mrOk;
    }
    // Accepts each request with the one path given at construction, so every engine run names the
    // same PDF.
    ui::FileAnswer fileDialog(const ui::FileRequest &) override { return {true, {m_path}, {}}; }
    std::optional<QColor> colorDialog(QWidget *, const QColor &) override { return {}; }
    bool printerDialog(const ui::PrinterRequest &) override { return true; }
    int runModal(QDialog *) override { return ui::mrCancel; }

private:
    QString m_path;
};

using bench::msSince;

QByteArray listTemplate()
{
    TReportControl rc;
    rc.BuildNewTable(4, 3);
    // The M before the dot has to match the alias given to AddDataSetAlias in main, and the names
    // after it are columns of the T_ tables filled there.
    const QStringList texts[] = {{"序号", "档案编号", "档案名称", "金额"},
                                 {"<序号>", "#M.ARCHIVE_ID", "#M.ARCHIVE_NAME", "#M.AMOUNT"},
                                 {"本页合计", "", "", "<SumPage(4)>"}};
    for (int l = 0; l < 3; ++l)
        for (int c = 0; c < 4; ++c)
            rc.Line(l)->Cell(c)->SetCellText(texts[l][c]);
    rc.UpdateLines();
    return rc.TemplateBytes();
}

// The same grid and texts drawn by a plain painter loop on a printer of its own: 47 rows a page.
int plainLoop(db::Query &q, const QString &pdf)
{
    QPrinter printer(QPrinter::HighResolution);
    // Format, file and page size are set before the painter begins on the printer, since beginning
    // starts the document with them.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&printer);
    const double scale = printer.resolution() / 96.0;   // the template's pixels
    p.scale(scale, scale);
    p.setFont(print::toQFont(print::defaultLogFont()));
    p.setPen(Qt::black);
    const int left = 77, top = 77, widths = 170;
    // row counts within the page and returns to 0, while rowNo numbers the rows through the whole
    // report. pages starts at 1 because beginning the painter already opens the first page.
    int pages = 1, row = 0, rowNo = 1;
    double pageSum = 0;
    auto cell = [&](int c, int line, const QString &text, Qt::Alignment align) {
        const QRect r(left + c * widths, top + line * 20, widths, 20);
        p.drawRect(r);
        p.drawText(r.adjusted(6, 2, -6, -2), int(Qt::AlignVCenter | align), text);
    };
    auto head = [&] {
        const char *h[] = {"序号", "档案编号", "档案名称", "金额"};
        for (int c = 0; c < 4; ++c)
            cell(c, 0, QString::fromUtf8(h[c]), Qt::AlignLeft);
    };
    head();
    // first() rewinds the query, which the caller opens once and hands over again for each run.
    for (q.first(); !q.eof(); q.next()) {
        cell(0, row + 1, QString::number(rowNo++), Qt::AlignLeft);
        cell(1, row + 1, q.fieldByName(QStringLiteral("ARCHIVE_ID")).asString(), Qt::AlignLeft);
        cell(2, row + 1, q.fieldByName(QStringLiteral("ARCHIVE_NAME")).asString(), Qt::AlignLeft);
        const double v = q.fieldByName(QStringLiteral("AMOUNT")).asFloat();
        pageSum += v;
        cell(3, row + 1, QString::number(v, 'f', 2), Qt::AlignLeft);
        if (++row == 47) {
            cell(0, 48, QStringLiteral("本页合计"), Qt::AlignLeft);
            cell(3, 48, QString::number(pageSum, 'f', 2), Qt::AlignLeft);
            // The painter stays active across the page break and keeps its scale, font and pen, so
            // just the head has to be drawn again.
            printer.newPage();
            ++pages;
            row = 0;
            pageSum = 0;
            head();
        }
    }
    // Ending the painter completes the PDF, which keeps that work inside the time the caller
    // measures.
    p.end();
    return pages;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    bench::printLoad("at the start");
    QTemporaryDir dir;
    FileAnswer answer(dir.filePath(QStringLiteral("engine.pdf")));
    ui::setInteraction(&answer);
    const QString aliasPath = dir.filePath(QStringLiteral("aliases.conf"));
    bench::CreateBenchDatabase(aliasPath, dir.filePath(QStringLiteral("databases")));
    db::Database d;
    d.setAliasStorePath(aliasPath);
    d.setAliasName(QStringLiteral("BenchLink"));
    d.setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
    d.setParams({QStringLiteral("DATABASE NAME=BenchDataBase")});
    d.open();
    // Only the presence of the variable counts; even an empty value selects the short run.
    const QList<int> sizes = qEnvironmentVariableIsSet("DOSSARO_BENCH_QUICK") ? QList<int>{10000} : QList<int>{10000, 100000};
    for (int n : sizes) {
        QSqlQuery fill(d.connection());
        // One arg call fills every %1 and leaves %08d to the SQL printf. Row 1 gets A-00000001 and
        // 1.5, row 100 gets 0.5; the first 47 amounts add up to 1151.50. The || stops at the first
        // failing statement, so lastError belongs to it.
        if (!fill.exec(QStringLiteral("CREATE TABLE T_%1 (ID INTEGER PRIMARY KEY, ARCHIVE_ID VARCHAR(20), ARCHIVE_NAME VARCHAR(60), AMOUNT FLOAT)").arg(n))
            || !fill.exec(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                         "INSERT INTO T_%1 SELECT x, printf('A-%08d', x), '档案名称 第' || x || ' 号', (x % 100) + 0.5 FROM c").arg(n))) {
            std::fprintf(stderr, "%s\n", qPrintable(fill.lastError().text()));
            return 1;
        }
    }
    std::printf("report engine, pages to PDF (A4, 47 rows a page), median of 3 runs, the sides taking turns\n");
    QList<QPair<QByteArray, double>> ratios;
    for (int n : sizes) {
        db::Query q;
        q.setDatabase(&d);
        q.sql().setText(QStringLiteral("SELECT * FROM T_%1 ORDER BY ID").arg(n));
        q.open();
        // Called before either clock starts, so whatever work the count causes is charged to
        // neither side.
        q.recordCount();

        std::vector<double> plainMs, engineMs, plainCpu, engineCpu;
        int plainPages = 0, pages = 0;
        auto plain = [&] {
            const double cpu = bench::cpuMs();
            QElapsedTimer t;
            t.start();
            plainPages = plainLoop(q, dir.filePath(QStringLiteral("plain.pdf")));
            plainMs.push_back(msSince(t));
            plainCpu.push_back(bench::cpuMs() - cpu);
        };
        // Building and loading the template stay outside the clock, so the time covers PrintReport
        // alone. A new TReportRunTime for each run carries nothing over from the last one.
        auto engine = [&] {
            TReportRunTime rt;
            rt.LoadTemplateStream(listTemplate());
            rt.AddDataSetAlias(QStringLiteral("M"), &q);
            const double cpu = bench::cpuMs();
            QElapsedTimer t;
            t.start();
            rt.PrintReport(true);
            engineMs.push_back(msSince(t));
            engineCpu.push_back(bench::cpuMs() - cpu);
            pages = int(rt.PageStreams().size());
        };
        // The plain loop goes first in runs 0 and 2, the engine in run 1, so neither side alone
        // gains from a query or machine warmed up by the other.
        for (int run = 0; run < 3; ++run) {
            if (run % 2 == 0) { plain(); engine(); }
            else { engine(); plain(); }
        }
        const double e = bench::median(engineMs), pl = bench::median(plainMs);
        std::printf("  %6d rows: engine %4d pages %8.0f ms %6.1f pages/s (cpu %.0f ms) | plain loop %4d pages %8.0f ms "
                    "%6.1f pages/s (cpu %.0f ms) | ratio %.2f\n",
                    n, pages, e, pages / e * 1000, bench::median(engineCpu), plainPages, pl, plainPages / pl * 1000,
                    bench::median(plainCpu), e / pl);
        // Time over time, so above 1 the engine is slower: 1500 ms against 1000 ms gives 1.50. The
        // name takes thousands of rows, 10000 becoming 10k.
        ratios.append({"report_engine_vs_plain_loop_" + QByteArray::number(n / 1000) + "k", e / pl});
    }

    // The reader on a 1,000-line template of six cells a line.
    TReportControl rc;
    rc.BuildNewTable(6, 1000);
    for (int l = 0; l < 1000; ++l)
        rc.Line(l)->Cell(l % 6)->SetCellText(QStringLiteral("第%1行的文字").arg(l));
    const QByteArray bytes = rc.TemplateBytes();
    QElapsedTimer t;
    t.start();
    const int reps = 20;
    for (int i = 0; i < reps; ++i) {
        // A fresh table per pass makes each read start from nothing; its construction and
        // destruction are timed too.
        TReportTable table;
        ReadReportTable(bytes, 0, table);
    }
    const double readMs = msSince(t) / reps;
    t.restart();
    for (int i = 0; i < reps; ++i) {
        TReportRunTime runTime;
        runTime.LoadTemplateStream(bytes);
    }
    const double loadMs = msSince(t) / reps;
    // Bytes per millisecond divided by 1000 are megabytes per second: 2,000,000 bytes in 4 ms give
    // 500.
    std::printf("template reader, 1,000 lines x 6 cells (%lld bytes): read %.2f ms, read and lay out %.2f ms "
                "(%.1f MB/s read)\n",
                qint64(bytes.size()), readMs, loadMs, bytes.size() / readMs / 1000);
    bench::printLoad("at the end");
    for (const auto &r : ratios) std::printf("ratio %s %.2f\n", r.first.constData(), r.second);
    // Clears the registered pointer before answer, a local of main, is destroyed.
    ui::setInteraction(nullptr);
    return 0;
}
