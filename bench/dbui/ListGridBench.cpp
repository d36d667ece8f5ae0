// Benchmark of the list grid over 1,000,000 rows on SQLite, against a plain Qt table model
// (QSqlQueryModel in a QTableView) on the same query:
//  1. time from opening the query to the first painted screen, the grid with the count and sum
//     footers of a list window (a long list's sums and counts follow just after);
//  2. heap memory kept after that first screen (blocks the allocator maps on their own included),
//     and the resident memory it grew by;
//  3. time to jump to the last row and paint it;
//  4. heap memory kept after the jump, and the resident memory;
//  5. a sum and a count over all rows held in memory: the dataset walked under disabled controls
//     against the plain model's rows, the same column summed (the grid's footers themselves are
//     kept up to date as rows arrive: reading them after the jump is printed apart).
// The grid paints a long list's rows first and its footers' sums and counts just after; the time
// until those are painted too is compared with the plain first paint plus one count-and-sum
// statement over the same rows (what any footer over unread rows costs at least).
// Each side runs in a process of its own (the first paint of a process costs more than the
// next), the two taking turns over the runs; the plain side's connection gets the sort helper
// thread of the project's. The figures are medians; the machine's load is printed first and
// last, the ratios come last, one per line ("ratio <name> <value>").
#include "bench/BenchSupport.h"
#include "components/ZQNDBGridUnit.h"

#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/ResultStream.h"
#include "platform/dbui/DataSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

using bench::heapKb;
using bench::median;
using bench::msSince;

const int kRows = 1000000;
const QString kSelect = QStringLiteral(
    "SELECT ARCHIVE_RECORD_ID, ARCHIVE_ID, ARCHIVE_NAME, TEXT_FIELD1, NUMBER_FIELD1, STATUS FROM BENCH_LIST "
    "ORDER BY ARCHIVE_RECORD_ID");

void fill(db::Database &d)
{
    QSqlQuery q(d.connection());
    const bool ok =
        q.exec(QStringLiteral("CREATE TABLE BENCH_LIST (ARCHIVE_RECORD_ID VARCHAR(16) NOT NULL PRIMARY KEY, "
                              "ARCHIVE_ID VARCHAR(30), ARCHIVE_NAME VARCHAR(180), TEXT_FIELD1 VARCHAR(50), "
                              "NUMBER_FIELD1 FLOAT, STATUS VARCHAR(8))")) &&
        q.exec(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < $N) "
                              "INSERT INTO BENCH_LIST SELECT printf('R%010d', x), printf('A-%08d', x), "
                              "'档案名称 第' || x || ' 号', '文本' || (x % 100), x * 0.5, '未审核' FROM c")
                   .replace(QStringLiteral("$N"), QString::number(kRows)));
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::exit(1);
    }
}

TFieldsDataArray descriptors(bool footers)
{
    TFieldsDataArray a;
    auto add = [&](const char *field, const char *caption, const char *footer, const char *type) {
        TFieldsData d;
        d.FieldName = QString::fromLatin1(field);
        d.DisplayName = QString::fromUtf8(caption);
        d.FooterText = footers ? QString::fromLatin1(footer) : QString();
        d.TypeCode = QString::fromLatin1(type);
        d.Decimals = d.TypeCode == QLatin1String("N") ? QStringLiteral("2") : QString();
        d.IsVisible = true;
        a.append(d);
    };
    add("ARCHIVE_RECORD_ID", "记录号", "", "C");
    add("ARCHIVE_ID", "档案编号", "@Count", "C");
    add("ARCHIVE_NAME", "档案名称", "", "C");
    add("TEXT_FIELD1", "保密等级", "", "C");
    add("NUMBER_FIELD1", "数量", "@Sum", "N");
    add("STATUS", "状态", "", "C");
    return a;
}

struct Figures {
    double firstPaint = 0, lastRow = 0, sumLoop = 0, totalsStatement = 0;   // plain: the statement
                                                                            // grid: footers painted
    long firstPaintKb = 0, memoryKb = 0, firstPaintResidentKb = 0, residentKb = 0;
    double footersRead = 0;   // grid: reading its footers over all rows after the jump
};

Figures benchGrid()
{
    Figures f;
    const long before = heapKb(), residentBefore = bench::residentKb();
    auto *form = new ui::Form;
    form->setClientSize(1000, 600);
    auto *query = new db::Query(form);
    query->setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
    query->sql().setText(kSelect);
    auto *ds = new dbui::DataSource(form);
    ds->setDataSet(query);
    auto *grid = new TZQNDBGrid(form);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setGeometry(0, 0, 1000, 600);
    grid->SetFieldsData(descriptors(true));
    grid->setDataSource(ds);

    QElapsedTimer t;
    t.start();
    query->open();
    grid->LayoutApplied = false;
    grid->ApplyLayout();
    form->show();
    grid->grab();
    f.firstPaint = msSince(t);
    f.firstPaintKb = heapKb() - before;
    f.firstPaintResidentKb = bench::residentKb() - residentBefore;
    QCoreApplication::processEvents();   // the footers' count, just after the first paint
    grid->grab();
    f.totalsStatement = msSince(t);
    const QString firstCount = grid->footerText(grid->columnByField(QStringLiteral("ARCHIVE_ID"))->index());
    const QString firstSum = grid->footerText(grid->columnByField(QStringLiteral("NUMBER_FIELD1"))->index());
    std::fprintf(stderr, "  grid first screen: %d rows read, footers count %s, sum %s\n", query->loadedRecordCount(),
                 qPrintable(firstCount), qPrintable(firstSum));

    t.restart();
    query->last();
    grid->grab();
    f.lastRow = msSince(t);
    f.memoryKb = heapKb() - before;
    f.residentKb = bench::residentKb() - residentBefore;

    // The footers over all rows (all read by the jump), kept up to date as the rows came.
    query->first();
    grid->SetFieldsData(descriptors(true));
    grid->LayoutApplied = false;
    grid->ApplyLayout();
    t.restart();
    const QString count = grid->footerText(grid->columnByField(QStringLiteral("ARCHIVE_ID"))->index());
    const QString sum = grid->footerText(grid->columnByField(QStringLiteral("NUMBER_FIELD1"))->index());
    f.footersRead = msSince(t);
    std::fprintf(stderr, "  grid footers: count %s, sum %s\n", qPrintable(count), qPrintable(sum));

    // The same work as the plain loop: a sum and a count over the rows held, by the dataset.
    {
        db::Field &id = query->fieldByName(QStringLiteral("ARCHIVE_ID")),
                  &number = query->fieldByName(QStringLiteral("NUMBER_FIELD1"));
        query->disableControls();
        t.restart();
        double total = 0;
        int n = 0;
        for (query->first(); !query->eof(); query->next()) {
            total += number.asFloat();
            if (!id.isNull()) ++n;
        }
        f.sumLoop = msSince(t);
        query->enableControls();
        std::fprintf(stderr, "  grid loop:    count %d, sum %.2f\n", n, total);
    }

    grid->setDataSource(nullptr);
    ds->setDataSet(nullptr);
    query->close();
    delete form;
    return f;
}

Figures benchPlain(const QString &file)
{
    Figures f;
    const long before = heapKb(), residentBefore = bench::residentKb();
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("baseline"));
        c.setDatabaseName(file);
        c.open();
        db::allowSqliteSortThreads(db::sqliteHandle(c));   // as the project's connections
        auto *view = new QTableView;
        view->resize(1000, 600);
        auto *model = new QSqlQueryModel(view);
        QElapsedTimer t;
        t.start();
        model->setQuery(kSelect, c);
        view->setModel(model);
        view->show();
        view->grab();
        f.firstPaint = msSince(t);
        f.firstPaintKb = heapKb() - before;
        f.firstPaintResidentKb = bench::residentKb() - residentBefore;
        t.restart();
        QSqlQuery totals(c);
        totals.exec(QStringLiteral("SELECT COUNT(*), SUM(NUMBER_FIELD1) FROM BENCH_LIST"));
        totals.next();
        f.totalsStatement = msSince(t);

        t.restart();
        while (model->canFetchMore())
            model->fetchMore();
        view->scrollToBottom();
        view->selectRow(model->rowCount() - 1);
        view->grab();
        f.lastRow = msSince(t);
        f.memoryKb = heapKb() - before;
        f.residentKb = bench::residentKb() - residentBefore;

        // a sum and a count over the rows already read
        t.restart();
        double sum = 0;
        int n = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            sum += model->data(model->index(r, 4)).toDouble();
            if (!model->data(model->index(r, 1)).isNull()) ++n;
        }
        f.sumLoop = msSince(t);
        std::fprintf(stderr, "  plain loop:   count %d, sum %.2f\n", n, sum);
        delete view;
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("baseline"));
    return f;
}

// One side in this process, on the database folder the parent filled; prints its figures.
int runSide(const QString &side, const QString &folder)
{
    db::Database d;
    d.setAliasStorePath(QDir(folder).filePath(QStringLiteral("aliases.conf")));
    d.setAliasName(QStringLiteral("BenchLink"));
    d.setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
    d.setParams({QStringLiteral("DATABASE NAME=BenchDataBase")});
    d.open();
    const Figures f = side == QLatin1String("grid") ? benchGrid() : benchPlain(d.connectedDatabase());
    std::printf("figures %f %ld %ld %f %ld %ld %f %f %f\n", f.firstPaint, f.firstPaintKb, f.firstPaintResidentKb,
                f.lastRow, f.memoryKb, f.residentKb, f.sumLoop, f.totalsStatement, f.footersRead);
    d.close();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--side")) return runSide(args[2], args[3]);
    bench::printLoad("at the start");

    QTemporaryDir dir;
    const QString aliasPath = dir.filePath(QStringLiteral("aliases.conf"));
    {
        bench::CreateBenchDatabase(aliasPath, dir.filePath(QStringLiteral("databases")));
        db::Database d;
        d.setAliasStorePath(aliasPath);
        d.setAliasName(QStringLiteral("BenchLink"));
        d.setDatabaseName(QStringLiteral("BenchFill"));
        d.setParams({QStringLiteral("DATABASE NAME=BenchDataBase")});
        d.open();
        fill(d);
    }
    const int runs = qMax(1, qEnvironmentVariableIntValue("DOSSARO_BENCH_RUNS") ? qEnvironmentVariableIntValue("DOSSARO_BENCH_RUNS") : 5);
    std::printf("List grid over %d rows on SQLite, each side in a process of its own, %d runs\n", kRows, runs);
    constexpr int kFigures = 7;
    std::vector<double> sides[2][kFigures];   // [grid, plain][figure]
    std::vector<double> plainWithTotals;      // plain first paint + the count-and-sum statement
    std::vector<double> gridWithTotals;       // grid: open until the footers are painted too
    std::vector<double> footersRead;          // grid: its footers over all rows, after the jump
    for (int run = 0; run < runs; ++run) {
        for (int k = 0; k < 2; ++k) {
            const int side = run % 2 ? 1 - k : k;   // the two take turns at going first
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--side"), side == 0 ? QStringLiteral("grid") : QStringLiteral("plain"), dir.path()});
            p.waitForFinished(-1);
            const QList<QByteArray> words = p.readAllStandardOutput().trimmed().split(' ');
            if (words.size() != kFigures + 3 || words[0] != "figures") {
                std::fprintf(stderr, "a side failed\n");
                return 1;
            }
            for (int i = 0; i < kFigures; ++i) sides[side][i].push_back(words[i + 1].toDouble());
            if (side == 1) plainWithTotals.push_back(words[1].toDouble() + words[kFigures + 1].toDouble());
            else {
                gridWithTotals.push_back(words[kFigures + 1].toDouble());
                footersRead.push_back(words[kFigures + 2].toDouble());
            }
        }
    }
    const char *what[kFigures] = {"open to first paint (grid with footers)", "heap kept after the first paint",
                                  "resident memory grown by the first paint", "jump to last row and paint",
                                  "heap kept after the jump", "resident memory grown by the jump",
                                  "sum and count over all rows held"};
    const char *unit[kFigures] = {"ms", "KB", "KB", "ms", "KB", "KB", "ms"};
    const char *key[kFigures] = {"grid_first_paint", "grid_first_paint_heap", "grid_first_paint_resident",
                                 "grid_jump_to_last_row", "grid_heap_kept", "grid_resident_kept", "grid_sum_loop"};
    double ratio[kFigures];
    for (int i = 0; i < kFigures; ++i) {
        const double g = median(sides[0][i]), p = median(sides[1][i]);
        ratio[i] = p > 0 ? g / p : 0.0;
        std::printf("  %-42s grid %10.1f %s   plain Qt model %10.1f %s\n", what[i], g, unit[i], p, unit[i]);
    }
    const double withTotals = median(plainWithTotals), gridTotals = median(gridWithTotals);
    std::printf("  %-42s grid %10.1f ms   plain + statement  %10.1f ms\n", "open to footers painted too",
                gridTotals, withTotals);
    std::printf("  %-42s grid %10.3f ms   (kept up to date as the rows came)\n", "reading the footers after the jump",
                median(footersRead));
    std::printf("\n");
    bench::printLoad("at the end");
    for (int i = 0; i < kFigures; ++i) std::printf("ratio %s %.2f\n", key[i], ratio[i]);
    std::printf("ratio grid_footers_painted_vs_plain_with_totals %.2f\n", withTotals > 0 ? gridTotals / withTotals : 0.0);
    return 0;
}
