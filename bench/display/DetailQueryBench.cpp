// Benchmark of the detail query window over 1,000,000 details of 100,000 archives in 100
// second-level categories on SQLite, against a plain Qt table model (QSqlQueryModel in a
// QTableView) over the same statement in the same run:
//  1. time from creating the window (find on detail columns, "全部数据") to its first painted
//     list at the root, and the heap kept after it with the resident memory it grew by;
//  2. time from choosing a second-level category (10,000 details) to its painted list.
// The list's footers (the number's fixed text, the count of the name column) are part of the
// window's first paint. The two sides take turns at going first over three runs (medians); the
// plain side's connection gets the sort helper thread of the project's. The machine's load is
// printed first and last, the ratios last, one per line ("ratio <name> <value>").
#include "bench/BenchSupport.h"
#include "components/SelectItemFormUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "display/QueryArchiveDetailFormUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/db/ResultStream.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <vector>
#include <QTreeWidgetItem>
#include <cstdio>

namespace {

using bench::heapKb;
using bench::median;
using bench::msSince;

// BENCH_ROWS sets another size. An unset, non-numeric, zero or negative value leaves the default
// of 1,000,000, because the conversion gives 0 when it fails.
const int kDetails = qEnvironmentVariableIntValue("BENCH_ROWS") > 0 ? qEnvironmentVariableIntValue("BENCH_ROWS") : 1000000;
// Ten details go to each archive, so a BENCH_ROWS that is a multiple of ten gives every detail a
// master row: 1,000,000 details make archives 0 to 99,999.
const int kArchives = kDetails / 10;

// Ends the process with code 1 on the first statement that fails, after printing the SQL and the
// driver's error. The callers therefore check nothing, and no figures are taken from a half-filled
// database.
void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        std::exit(1);
    }
}

// 10 first-level categories with 10 children each; the archives spread over the 100 children,
// ten details each.
void fill(db::Database &d)
{
    QSqlQuery q(d.connection());
    // One transaction spans all the inserts up to COMMIT; without it SQLite would commit each of
    // them on its own.
    run(q, QStringLiteral("BEGIN"));
    for (int a = 1; a <= 10; ++a) {
        // Pads to three digits, 1 becoming "001" and 10 becoming "010". A child's id is its
        // parent's id followed by its own three digits, as in "001001".
        const QString parent = QStringLiteral("%1").arg(a, 3, 10, QLatin1Char('0'));
        run(q, QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                              "VALUES ('%1', '档案门类%2', 'G001', %2)").arg(parent).arg(a));
        for (int b = 1; b <= 10; ++b)
            run(q, QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                                  "VALUES ('%1%2', '类目%2', '%1', %3)").arg(parent).arg(b, 3, 10, QLatin1Char('0')).arg(b));
    }
    // The category repeats every 100 archives: x = 0 gives 001001, x = 37 gives 008004 and x = 100
    // gives 001001 again. So 100,000 archives put 1,000 in each child category. The last number
    // goes in through replace() since arg() could take the printf formats for its own place
    // markers.
    run(q, QStringLiteral(
               "WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < $LAST) "
               "INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, STATUS) "
               "SELECT printf('1%012d', x), printf('%03d%03d', x % 10 + 1, (x / 10) % 10 + 1), printf('WS-%07d', x), "
               "'卷宗 第' || x || '号', '未审核' FROM c")
               .replace(QStringLiteral("$LAST"), QString::number(kArchives - 1)));
    // Integer division ties a detail to its archive: x = 25 belongs to archive 2, key
    // 1000000000002, as its sixth detail, numbered 0006. The archive key must be formatted exactly
    // as in the master insert, or the two tables no longer match.
    run(q, QStringLiteral(
               "WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < $LAST) "
               "INSERT INTO ZQ_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID, "
               "DETAIL_ARCHIVE_NAME, DETAIL_TEXT_NOTE, CREATE_NAME, CREATE_DATE) "
               "SELECT printf('1%012d', x / 10), printf('2%012d', x), printf('%04d', x % 10 + 1), "
               "'关于档案整理的请示 第' || x || '件', '原件', '王建国', '2023-05-02' FROM c")
               .replace(QStringLiteral("$LAST"), QString::number(kDetails - 1)));
    run(q, QStringLiteral("COMMIT"));
}

// The window's modal steps: find on detail columns ("全部数据"); nothing else is expected.
class Answers : public ui::Interaction {
public:
    // Logs the text and answers OK at once, so a message leaves a trace in the error output but
    // can't hold up an unattended run.
    int messageBox(const ui::MessageRequest &r) override
    {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(r.text));
        return ui::mrOk;
    }
    ui::FileAnswer fileDialog(const ui::FileRequest &) override { return {}; }
    std::optional<QColor> colorDialog(QWidget *, const QColor &) override { return std::nullopt; }
    bool printerDialog(const ui::PrinterRequest &) override { return false; }
    // Stands in for the user: it recognises the form by its class, calls the button's handler
    // directly and hands back the result that the handler left in the form. Nothing here waits for
    // input.
    int runModal(QDialog *form) override
    {
        if (auto *chooser = qobject_cast<TSelectItemForm *>(form)) {
            chooser->RadioGroup->setItemIndex(0);
            chooser->Button1Click(chooser);
            return chooser->modalResult();
        }
        if (auto *find = qobject_cast<TZQFindForm *>(form)) {
            find->AllDataButtonClick();
            return find->modalResult();
        }
        // Any other form is cancelled and its class name logged, which shows which step of the
        // window's opening has changed.
        std::fprintf(stderr, "unexpected window: %s\n", form->metaObject()->className());
        return ui::mrCancel;
    }
};

// One side's measurements, one entry per run in each vector: times in milliseconds, memory as
// growth in KB since that side began. main takes the medians.
struct Figures {
    std::vector<double> firstPaint, typeChange, memoryKb, residentKb;
};

// Builds both statements with the functions of the detail query itself, so that the plain model
// reads the same rows in the same order. This happens before the memory baseline is taken, which
// keeps the strings out of the figures.
void benchPlain(db::Database &d, Figures &f)
{
    const QString root = d.translate(DetailQuerySql({}, {}, QStringLiteral(" ORDER BY DETAIL_ARCHIVE_ID")));
    const TDetailTypeCondition level2 = DetailTypeCondition(true, false, QStringLiteral("001001"), 2, true, {});
    const QString type = d.translate(DetailQuerySql({}, level2.Where, QStringLiteral(" ORDER BY DETAIL_ARCHIVE_ID")));
    const long before = heapKb(), residentBefore = bench::residentKb();
    {
        // The block ends the life of the connection handle and the query before removeDatabase()
        // is called below; Qt wants no object still using a connection when it is removed. The
        // fixed name can then be added again in the next run.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("baseline"));
        c.setDatabaseName(d.connectedDatabase());
        c.open();
        db::allowSqliteSortThreads(db::sqliteHandle(c));   // as the project's connections
        db::Database::prepareSqliteConnection(c);   // the text columns' collation
        auto *view = new QTableView;
        view->resize(1014, 690);
        // The view owns the model, so deleting the view also releases the model's query before the
        // connection closes.
        auto *model = new QSqlQueryModel(view);
        QElapsedTimer t;
        t.start();
        model->setQuery(root, c);
        view->setModel(model);
        view->show();
        // grab() renders the widget at once without waiting for the event loop, so the time taken
        // next includes layout and painting.
        view->grab();
        f.firstPaint.push_back(msSince(t));
        f.memoryKb.push_back(heapKb() - before);
        f.residentKb.push_back(bench::residentKb() - residentBefore);
        t.restart();
        QSqlQuery q(c);
        q.prepare(type);
        // The category condition leaves a placeholder for the id, which is bound here by position.
        q.bindValue(0, QStringLiteral("001001"));
        q.exec();
        model->setQuery(std::move(q));
        view->grab();
        f.typeChange.push_back(msSince(t));
        // For SQLite the model fetches rows in batches, so this is the number read so far and not
        // the size of the category.
        std::printf("  plain model: %d rows of the category fetched for the screen\n", model->rowCount());
        delete view;
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("baseline"));
}

// Looks only at the direct children present at the moment of the call, and returns null if none
// has the id.
QTreeWidgetItem *nodeOf(TZQTreeView *tree, QTreeWidgetItem *parent, const QString &id)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (tree->GetNodeId(parent->child(i)) == id)
            return parent->child(i);
    return nullptr;
}

// The window's modal steps fall inside the timed stretch, so main must have installed the answers
// before this is called.
void benchWindow(Figures &f)
{
    const long before = heapKb(), residentBefore = bench::residentKb();
    QElapsedTimer t;
    t.start();
    auto *window = ui::createForm<TQueryArchiveDetailForm>(nullptr);
    window->show();
    window->DBGrid1->grab();
    f.firstPaint.push_back(msSince(t));
    f.memoryKb.push_back(heapKb() - before);
    f.residentKb.push_back(bench::residentKb() - residentBefore);
    std::printf("  window: %d rows read for the first paint\n", window->Query->loadedRecordCount());
    // the footers' sums and counts follow the first paint
    QCoreApplication::processEvents();
    window->DBGrid1->grab();
    // The clock still runs from the creation of the window, so this includes the first paint. It
    // is only printed and doesn't enter the medians.
    std::printf("  window: footers painted %.1f ms after the open\n", msSince(t));

    QTreeWidgetItem *root = window->ZQTreeView->topLevelItem(0);
    QTreeWidgetItem *first = nodeOf(window->ZQTreeView, root, QStringLiteral("001"));
    // The first level is opened and the child looked up before the clock restarts, so the second
    // figure covers only the selection, the query it sets off and the painting.
    first->setExpanded(true);
    QTreeWidgetItem *second = nodeOf(window->ZQTreeView, first, QStringLiteral("001001"));
    t.restart();
    window->ZQTreeView->setCurrentItem(second);
    window->DBGrid1->grab();
    f.typeChange.push_back(msSince(t));
    std::printf("  window: category %s, %d rows read\n", qPrintable(window->CurrentTypeId),
                window->Query->loadedRecordCount());
    window->free();
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform plugin when constructed.
    // Offscreen needs no display; a value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    bench::printLoad("at the start");
    // The session values are assigned after this call, so that its initial values don't replace
    // them.
    InitSessionGlobals();
    IsSystemAdmin = true;
    CurrentUserId = QStringLiteral("001");
    CurrentUserName = QStringLiteral("王建国");
    DetailTitleName = QStringLiteral("档案明细资料");
    DetailQueryProgramName = QStringLiteral("档案明细资料查询管理");
    QTemporaryDir dir;
    const QString aliasPath = dir.filePath(QStringLiteral("aliases.conf"));
    bench::CreateBenchDatabase(aliasPath, dir.filePath(QStringLiteral("databases")));
    db::Database d;
    d.setAliasStorePath(aliasPath);
    d.setAliasName(QStringLiteral("BenchLink"));
    d.setDatabaseName(DossaroSQLDataBase);
    d.setParams({QStringLiteral("DATABASE NAME=BenchDataBase")});
    d.open();
    if (!CreateSchema(d)) {
        std::fprintf(stderr, "no schema\n");
        return 1;
    }
    std::printf("Detail query window over %d details of %d archives on SQLite\n", kDetails, kArchives);
    fill(d);
    Answers answers;
    // The handler is a local object, so the previous one is put back before main returns.
    ui::Interaction *previous = ui::setInteraction(&answers);

    Figures plain, window;
    for (int run = 0; run < 3; ++run) {
        // Runs 0 and 2 start with the plain side, run 1 with the window.
        if (run % 2 == 0) {
            benchPlain(d, plain);
            benchWindow(window);
        } else {
            benchWindow(window);
            benchPlain(d, plain);
        }
    }
    // Holds references to the vectors, not copies, so both Figures must outlive the table.
    struct Line { const char *what, *key, *unit; const std::vector<double> &w, &p; };
    const Line lines[] = {
        {"open to first paint (root)", "detail_first_paint", "ms", window.firstPaint, plain.firstPaint},
        {"heap kept after it", "detail_heap_after_first_paint", "KB", window.memoryKb, plain.memoryKb},
        {"resident memory grown by it", "detail_resident_after_first_paint", "KB", window.residentKb, plain.residentKb},
        {"second-level category to paint", "detail_category_change", "ms", window.typeChange, plain.typeChange},
    };
    std::printf("  medians of 3 runs, the sides taking turns (the resident memory of the side that goes second\n"
                "  profits from what the first left: read it with the heap)\n");
    for (const Line &l : lines) {
        const double w = median(l.w), p = median(l.p);
        // Window divided by plain: 120 ms against 80 ms prints 1.50, and below 1 the window is
        // ahead. Memory growth can be zero or negative, so a plain median that isn't positive
        // prints 0.00 in place of a ratio.
        std::printf("  %-34s window %10.1f %s   plain Qt model %10.1f %s   ratio %6.2f\n", l.what, w, l.unit, p, l.unit,
                    p > 0 ? w / p : 0.0);
    }
    bench::printLoad("at the end");
    for (const Line &l : lines)
        std::printf("ratio %s_vs_plain %.2f\n", l.key, median(l.p) > 0 ? median(l.w) / median(l.p) : 0.0);
    ui::setInteraction(previous);
    d.close();
    return 0;
}
