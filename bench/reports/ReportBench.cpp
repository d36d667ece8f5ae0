// Report engine figures: pages per second of a two-band template (head, detail line, page-sum
// line) paginated and printed to PDF for 10,000 and 100,000 rows, against a plain painter loop
// that draws the same texts in the same grid on the same printer in the same run; and the
// template reader on a 1,000-line template.

#include "bench/BenchSupport.h"
#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/print/Printer.h"
#include "platform/print/TextLayout.h"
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

namespace {

// Answers the PDF printer's file question with a fixed file.
class FileAnswer : public ui::Interaction {
public:
    explicit FileAnswer(QString path) : m_path(std::move(path)) {}
    int messageBox(const ui::MessageRequest &r) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return ui::mrOk;
    }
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
    const QStringList texts[] = {{"序号", "档案编号", "档案名称", "金额"},
                                 {"<序号>", "#M.ARCHIVE_ID", "#M.ARCHIVE_NAME", "#M.AMOUNT"},
                                 {"本页合计", "", "", "<SumPage(4)>"}};
    for (int l = 0; l < 3; ++l)
        for (int c = 0; c < 4; ++c)
            rc.Line(l)->Cell(c)->SetCellText(texts[l][c]);
    rc.UpdateLines();
    return rc.TemplateBytes();
}

// The same grid and texts drawn directly: 47 rows a page.
int plainLoop(db::Query &q, const QString &pdf)
{
    QPrinter &printer = print::Printer::instance().qprinter();
    printer.setOutputFileName(pdf);
    QPainter p(&printer);
    const QRectF mm = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    const double scale = printer.pageLayout().paintRectPixels(printer.resolution()).width() / (mm.width() / 25.4 * 96);
    p.scale(scale, scale);
    const print::LogFont font = print::defaultLogFont();
    const int left = 77, top = 77, widths = 170;
    int pages = 1, row = 0, rowNo = 1;
    double pageSum = 0;
    auto cell = [&](int c, int line, const QString &text, print::HAlign align) {
        const QRect r(left + c * widths, top + line * 20, widths, 20);
        p.drawRect(r);
        print::drawText(p, r.adjusted(6, 2, -6, -2), text, font, Qt::black, align);
    };
    auto head = [&] {
        const char *h[] = {"序号", "档案编号", "档案名称", "金额"};
        for (int c = 0; c < 4; ++c)
            cell(c, 0, QString::fromUtf8(h[c]), print::HAlign::Left);
    };
    head();
    for (q.first(); !q.eof(); q.next()) {
        cell(0, row + 1, QString::number(rowNo++), print::HAlign::Left);
        cell(1, row + 1, q.fieldByName(QStringLiteral("ARCHIVE_ID")).asString(), print::HAlign::Left);
        cell(2, row + 1, q.fieldByName(QStringLiteral("ARCHIVE_NAME")).asString(), print::HAlign::Left);
        const double v = q.fieldByName(QStringLiteral("AMOUNT")).asFloat();
        pageSum += v;
        cell(3, row + 1, QString::number(v, 'f', 2), print::HAlign::Left);
        if (++row == 47) {
            cell(0, 48, QStringLiteral("本页合计"), print::HAlign::Left);
            cell(3, 48, QString::number(pageSum, 'f', 2), print::HAlign::Left);
            printer.newPage();
            ++pages;
            row = 0;
            pageSum = 0;
            head();
        }
    }
    p.end();
    return pages;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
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
    const QList<int> sizes = qEnvironmentVariableIsSet("DOSSARO_BENCH_QUICK") ? QList<int>{10000} : QList<int>{10000, 100000};
    for (int n : sizes) {
        QSqlQuery fill(d.connection());
        if (!fill.exec(QStringLiteral("CREATE TABLE T_%1 (ID INTEGER PRIMARY KEY, ARCHIVE_ID VARCHAR(20), ARCHIVE_NAME VARCHAR(60), AMOUNT FLOAT)").arg(n))
            || !fill.exec(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                         "INSERT INTO T_%1 SELECT x, printf('A-%08d', x), '档案名称 第' || x || ' 号', (x % 100) + 0.5 FROM c").arg(n))) {
            std::fprintf(stderr, "%s\n", qPrintable(fill.lastError().text()));
            return 1;
        }
    }
    std::printf("report engine, pages to PDF (A4, 47 rows a page)\n");
    for (int n : sizes) {
        db::Query q;
        q.setDatabase(&d);
        q.sql().setText(QStringLiteral("SELECT * FROM T_%1 ORDER BY ID").arg(n));
        q.open();
        q.recordCount();

        QElapsedTimer t;
        t.start();
        const int plainPages = plainLoop(q, dir.filePath(QStringLiteral("plain.pdf")));
        const double plainMs = msSince(t);

        TReportRunTime rt;
        rt.LoadTemplateStream(listTemplate());
        rt.AddDataSetAlias(QStringLiteral("M"), &q);
        t.restart();
        rt.PrintReport(true);
        const double engineMs = msSince(t);
        const int pages = int(rt.PageStreams().size());
        std::printf("  %6d rows: engine %4d pages %8.0f ms %6.1f pages/s | plain loop %4d pages %8.0f ms %6.1f pages/s | "
                    "ratio %.2f\n",
                    n, pages, engineMs, pages / engineMs * 1000, plainPages, plainMs, plainPages / plainMs * 1000,
                    engineMs / plainMs);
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
    std::printf("template reader, 1,000 lines x 6 cells (%lld bytes): read %.2f ms, read and lay out %.2f ms "
                "(%.1f MB/s read)\n",
                qint64(bytes.size()), readMs, loadMs, bytes.size() / readMs / 1000);
    ui::setInteraction(nullptr);
    return 0;
}
