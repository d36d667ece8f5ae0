// Benchmark of the archive window over 1,000,000 archive records in 200 categories on SQLite,
// against a plain Qt table model (QSqlQueryModel in a QTableView) over the same query in the same
// run, the two taking turns at going first (medians of the runs); the plain side's connection
// gets the sort helper thread the window's connections have:
//  1. time from creating the window to its first painted list, and the heap kept after it; the
//     time from the painted list to its painted footers (count and sums);
//  2. the memory the first paint (with its footers) grows: each side in a fresh process of its
//     own (this program started again), resident memory and heap, the sides taking turns;
//  3. time of a category change (the list reopened for a second-level category of 5,000 rows)
//     until it is painted;
//  4. time to open the record dialog on the list in edit state, change the name and save it.
// The machine's load is printed first and last; the ratios come last, one per line
// ("ratio <name> <value>").
// The window is opened as the start-up reminder opens it (no find dialog) with one sort column,
// so nothing modal is asked.
#include "bench/BenchSupport.h"
#include "archive/ArchiveFormUnit.h"
#include "archive/EditArchivesFormUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "lib/PasswordHashUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"

#include "platform/db/ResultStream.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <cstdio>
#include <vector>

namespace {

using bench::heapKb;
using bench::median;
using bench::msSince;

const int kRows = qEnvironmentVariableIntValue("BENCH_ROWS") > 0 ? qEnvironmentVariableIntValue("BENCH_ROWS") : 1000000;

void run(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        std::exit(1);
    }
}

// 20 first-level categories with 10 children each; the records spread over the 200 children.
// Twenty configured columns, the number the only sort column.
void fill(db::Database &d)
{
    QSqlQuery q(d.connection());
    run(q, QStringLiteral("BEGIN"));
    for (int a = 1; a <= 20; ++a) {
        const QString parent = QStringLiteral("%1").arg(a, 3, 10, QLatin1Char('0'));
        run(q, QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                              "VALUES ('%1', '档案门类%2', 'G001', %2)").arg(parent).arg(a));
        for (int b = 1; b <= 10; ++b)
            run(q, QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                                  "VALUES ('%1%2', '类目%2', '%1', %3)").arg(parent).arg(b, 3, 10, QLatin1Char('0')).arg(b));
    }
    run(q, QStringLiteral(
               "WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < $LAST) "
               "INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, "
               "DATE_FIELD1, TEXT_FIELD1, TEXT_FIELD2, TEXT_FIELD3, TEXT_FIELD4, TEXT_FIELD5, TEXT_FIELD6, TEXT_FIELD7, "
               "TEXT_FIELD8, TEXT_FIELD9, TEXT_FIELD10, NUMBER_FIELD1, NUMBER_FIELD2, TEXT_NOTE, STATUS, CREATE_NAME, "
               "CREATE_DATE) SELECT printf('1%012d', x), printf('%03d%03d', x % 20 + 1, (x / 20) % 10 + 1), "
               "printf('WS-%07d', x), '关于档案管理工作的通知 第' || x || '号', '2023-05-01', '秘密', '一号库房', "
               "'长期', '办公室', '纸质', '张三', '2023', '第' || (x % 50) || '盒', '正本', '中文', x % 30, 1.5, "
               "'备注', CASE WHEN x % 3 = 0 THEN '未审核' ELSE '已审核' END, '王建国', '2023-05-02' FROM c")
               .replace(QStringLiteral("$LAST"), QString::number(kRows - 1)));
    const char *const columns[][4] = {
        {"ARCHIVE_ID", "档案编号", "T", "1"},   {"ARCHIVE_NAME", "档案名称", "T", "2"},
        {"DATE_FIELD1", "归档日期", "D", "5"},  {"TEXT_FIELD1", "保密等级", "DT", "6"},
        {"TEXT_FIELD2", "存放位置", "DT", "7"}, {"TEXT_FIELD3", "保管期限", "DT", "8"},
        {"TEXT_FIELD4", "责任部门", "T", "9"},  {"TEXT_FIELD5", "载体类型", "T", "10"},
        {"TEXT_FIELD6", "责任人", "T", "11"},   {"TEXT_FIELD7", "年度", "T", "12"},
        {"TEXT_FIELD8", "盒号", "T", "13"},     {"TEXT_FIELD9", "文本类型", "T", "14"},
        {"TEXT_FIELD10", "语种", "T", "15"},    {"NUMBER_FIELD1", "页数", "T", "16"},
        {"NUMBER_FIELD2", "份数", "T", "17"},   {"TEXT_FIELD11", "附件", "T", "18"},
        {"TEXT_FIELD12", "密级", "T", "19"},    {"TEXT_FIELD13", "主题词", "T", "20"},
        {"TEXT_FIELD14", "来文单位", "T", "21"}, {"TEXT_NOTE", "备注", "T", "29"}};
    for (const auto &c : columns) {
        const QString name = QString::fromLatin1(c[0]);
        const QString type = name.startsWith(QLatin1String("DATE")) ? QStringLiteral("Date")
                             : name.startsWith(QLatin1String("NUMBER")) ? QStringLiteral("Float")
                                                                        : QStringLiteral("String");
        run(q, QStringLiteral("INSERT INTO SYS_ARCHIVE_FIELD_TABLE (FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, "
                              "FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, FIELD_ORDER_TYPE, FIELD_ORDER) VALUES "
                              "('%1', '%2', '%3', 12, '%4', '%5', %6)")
                   .arg(name, QString::fromUtf8(c[1]), type, QString::fromLatin1(c[2]),
                        name == QLatin1String("ARCHIVE_ID") ? QStringLiteral("是") : QStringLiteral("否"),
                        QString::fromLatin1(c[3])));
    }
    run(q, QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                          "VALUES ('001', '王建国', '%1', '是', '有效')").arg(HashPassword(QStringLiteral("1"))));
    run(q, QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, "
                          "DElETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) VALUES "
                          "('001', 1, 2, '是', '是', '是', '是', '是', '是', '是')"));
    run(q, QStringLiteral("COMMIT"));
}

// Nothing modal is expected: anything that asks is answered with cancel and reported.
class NoDialogs : public ui::Interaction {
public:
    int messageBox(const ui::MessageRequest &r) override
    {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(r.text));
        return ui::mrCancel;
    }
    ui::FileAnswer fileDialog(const ui::FileRequest &) override { return {}; }
    std::optional<QColor> colorDialog(QWidget *, const QColor &) override { return std::nullopt; }
    bool printerDialog(const ui::PrinterRequest &) override { return false; }
    int runModal(QDialog *form) override
    {
        std::fprintf(stderr, "unexpected window: %s\n", form->metaObject()->className());
        return ui::mrCancel;
    }
};

// One side's figures: one first paint and the heap after it per run, several category changes.
struct Figures {
    std::vector<double> firstPaint, footers, typeChange;
    std::vector<double> memoryKb;
    double dialogSave = 0;
};

// Each category change goes to the other of two second-level categories of 5,000 records, the
// last to the one whose first record the record dialog can edit (not reviewed).
const int kTypeChanges = 4;
const QString kTypes[2] = {QStringLiteral("001001"), QStringLiteral("002001")};

const QString kPlainList = QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID");
// The statements the window runs on SQLite, where text comparisons are case-insensitive.
const QString kPlainType = QStringLiteral(
    "SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE WHERE substr(ARCHIVE_TYPE_ID, 1, 6) COLLATE ZH_NOCASE = '%1' ORDER BY ARCHIVE_ID");

// The plain Qt view over the same statements, on a connection of its own.
class PlainSide {
public:
    explicit PlainSide(const QString &file)
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("baseline"));
        c.setDatabaseName(file);
        c.open();
        // the same helper for a large sort as the window's connections
        db::allowSqliteSortThreads(db::sqliteHandle(c));
        db::Database::prepareSqliteConnection(c);   // the text columns' collation
    }
    ~PlainSide()
    {
        delete m_view;
        QSqlDatabase::database(QStringLiteral("baseline")).close();
        QSqlDatabase::removeDatabase(QStringLiteral("baseline"));
    }
    void open(Figures &f)
    {
        const long before = heapKb();
        m_view = new QTableView;
        m_view->resize(1014, 733);
        m_model = new QSqlQueryModel(m_view);
        QElapsedTimer t;
        t.start();
        m_model->setQuery(kPlainList, QSqlDatabase::database(QStringLiteral("baseline")));
        m_view->setModel(m_model);
        m_view->show();
        m_view->grab();
        f.firstPaint.push_back(msSince(t));
        f.memoryKb.push_back(double(heapKb() - before));
    }
    void change(Figures &f, int i)
    {
        QElapsedTimer t;
        t.start();
        m_model->setQuery(kPlainType.arg(kTypes[(i + 1) % 2]), QSqlDatabase::database(QStringLiteral("baseline")));
        m_view->grab();
        f.typeChange.push_back(msSince(t));
    }

private:
    QTableView *m_view = nullptr;
    QSqlQueryModel *m_model = nullptr;
};

// The archive window, opened as the start-up reminder opens it.
class WindowSide {
public:
    ~WindowSide()
    {
        if (m_window) m_window->free();
    }
    void open(Figures &f, bool report)
    {
        const long before = heapKb();
        QElapsedTimer t;
        t.start();
        m_window = ui::createForm<TArchiveForm>(nullptr);
        m_window->PresetFilter = true;   // all records, no find dialog
        m_window->show();
        m_window->DBGrid1->grab();
        const double painted = msSince(t);
        f.firstPaint.push_back(painted);
        f.memoryKb.push_back(double(heapKb() - before));
        if (report) std::printf("  window: %d rows read for the first paint\n", m_window->Query->loadedRecordCount());
        // the footers' sums and counts follow the first paint
        QCoreApplication::processEvents();
        m_window->DBGrid1->grab();
        f.footers.push_back(msSince(t) - painted);
        QTreeWidgetItem *root = m_window->ZQTreeView->RootNode();
        root->setExpanded(true);
        for (int i = 0; i < 2; ++i) {
            QTreeWidgetItem *first = root->child(i);
            first->setExpanded(true);
            m_categories[i] = first->child(0);
        }
    }
    void change(Figures &f, int i)
    {
        QElapsedTimer t;
        t.start();
        m_window->ZQTreeView->setCurrentItem(m_categories[(i + 1) % 2]);
        m_window->DBGrid1->grab();
        f.typeChange.push_back(msSince(t));
        if (m_window->TypeId != kTypes[(i + 1) % 2])
            std::printf("  window: category %s, not %s\n", qPrintable(m_window->TypeId), qPrintable(kTypes[(i + 1) % 2]));
    }
    void editAndSave(Figures &f)
    {
        std::printf("  window: category %s, %d rows read\n", qPrintable(m_window->TypeId),
                    m_window->Query->loadedRecordCount());
        QElapsedTimer t;
        t.start();
        auto *dialog = ui::createForm<TEditArchivesForm>(nullptr);
        dialog->EditDataSet = m_window->Query;
        dialog->Rights = m_window->Rights;
        dialog->CheckRules = m_window->DuplicateRules;
        dialog->InsertRules = m_window->InsertRules;
        dialog->TypeId = m_window->TypeId;
        dialog->FieldQuery = m_window->QyFieldName;
        dialog->StartInEdit = true;
        dialog->show();
        dialog->FieldPanel->NameEditor()->setText(QStringLiteral("关于档案管理工作的通知（修订）"));
        dialog->button_save->performClick();
        f.dialogSave = msSince(t);
        if (m_window->Query->state() != db::dsBrowse)
            std::printf("  window: the record was not saved\n");
        dialog->free();
    }

private:
    TArchiveForm *m_window = nullptr;
    QTreeWidgetItem *m_categories[2] = {nullptr, nullptr};
};

// The database of the bench in `folder`, opened as the programs open it.
void openDatabase(db::Database &d, const QString &folder)
{
    d.setAliasStorePath(QDir(folder).filePath(QStringLiteral("aliases.conf")));
    d.setAliasName(QStringLiteral("BenchLink"));
    d.setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
    d.setParams({QStringLiteral("DATABASE NAME=BenchDataBase")});
    d.open();
}

// The process's first paint, paid by neither side.
void warmUp()
{
    QTableView view;
    view.resize(200, 100);
    view.show();
    view.grab();
}

// One side's first paint (with the window's footers) in this fresh process: what it grows the
// resident memory and the heap by, on one line for the program that started this one.
int measureSide(const QString &side, const QString &folder)
{
    db::Database d;
    openDatabase(d, folder);
    warmUp();
    QCoreApplication::processEvents();
    const long rss = bench::residentKb(), heap = heapKb();
    Figures f;
    if (side == QLatin1String("window")) {
        WindowSide w;
        w.open(f, false);
        QCoreApplication::processEvents();
        std::printf("side window resident_kb %ld heap_kb %ld\n", bench::residentKb() - rss, heapKb() - heap);
    } else {
        PlainSide p(d.connectedDatabase());
        p.open(f);
        QCoreApplication::processEvents();
        std::printf("side plain resident_kb %ld heap_kb %ld\n", bench::residentKb() - rss, heapKb() - heap);
    }
    std::fflush(stdout);
    d.close();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application app(argc, argv);
    InitSessionGlobals();
    CurrentUserName = QStringLiteral("王建国");
    CurrentUserId = QStringLiteral("001");
    IsSystemAdmin = true;
    ComputerId = QStringLiteral("1");
    NoDialogs noDialogs;
    ui::setInteraction(&noDialogs);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--side")) return measureSide(args[2], args[3]);

    bench::printLoad("at the start");
    QTemporaryDir dir;
    const QString aliasPath = dir.filePath(QStringLiteral("aliases.conf"));
    bench::CreateBenchDatabase(aliasPath, dir.filePath(QStringLiteral("databases")));
    db::Database d;
    openDatabase(d, dir.path());
    if (!CreateSchema(d)) {
        std::fprintf(stderr, "schema not created\n");
        return 1;
    }
    std::printf("Archive window over %d records in 200 categories on SQLite\n", kRows);
    fill(d);

    // Memory: each side in a fresh process, the two taking turns at going first.
    const int memoryRuns = 5;
    std::vector<double> resident[2], heapGrown[2];   // [window, plain]
    for (int run = 0; run < memoryRuns; ++run) {
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (run + turn) % 2;
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--side"), side == 0 ? QStringLiteral("window") : QStringLiteral("plain"), dir.path()});
            child.waitForFinished(300000);
            const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
            if (words.size() != 6 || words[0] != "side") {
                std::fprintf(stderr, "the side's process said nothing\n");
                return 1;
            }
            resident[side].push_back(words[3].toDouble());
            heapGrown[side].push_back(words[5].toDouble());
        }
    }

    warmUp();
    // The two sides take turns at going first, in the first paint and in every category change,
    // so that a slow spell of the machine falls on both.
    const int runs = 3;
    Figures plain, window;
    for (int run = 0; run < runs; ++run) {
        const bool last = run == runs - 1;
        PlainSide p(d.connectedDatabase());
        WindowSide w;
        if (run % 2 == 0) {
            p.open(plain);
            w.open(window, last);
        } else {
            w.open(window, last);
            p.open(plain);
        }
        for (int i = 0; i < kTypeChanges; ++i) {
            if ((run + i) % 2 == 0) {
                p.change(plain, i);
                w.change(window, i);
            } else {
                w.change(window, i);
                p.change(plain, i);
            }
        }
        if (last) w.editAndSave(window);
    }
    std::printf("  medians of %d runs (%d category changes each)\n", runs, kTypeChanges);
    auto line = [](const char *what, double w, double p, const char *unit) {
        std::printf("  %-36s window %10.1f %s   plain Qt model %10.1f %s\n", what, w, unit, p, unit);
    };
    const double paint[2] = {median(window.firstPaint), median(plain.firstPaint)},
                 heap[2] = {median(window.memoryKb), median(plain.memoryKb)},
                 change[2] = {median(window.typeChange), median(plain.typeChange)};
    const double grown[2] = {median(resident[0]), median(resident[1])},
                 grownHeap[2] = {median(heapGrown[0]), median(heapGrown[1])};
    line("create to first painted list", paint[0], paint[1], "ms");
    std::printf("  %-36s window %10.1f ms   (goal < 1000 ms)\n", "painted list to painted footers", median(window.footers));
    line("heap kept after the first paint", heap[0], heap[1], "KB");
    std::printf("  grown by the first paint with its footers, each side in a fresh process (median of %d):\n", memoryRuns);
    line("  resident memory", grown[0], grown[1], "KB");
    line("  heap", grownHeap[0], grownHeap[1], "KB");
    line("category change to painted list", change[0], change[1], "ms");
    std::printf("  %-36s window %10.1f ms\n", "record dialog: open, edit and save", window.dialogSave);
    bench::printLoad("at the end");
    std::printf("ratio archive_first_paint_vs_plain %.2f\n", paint[0] / paint[1]);
    std::printf("ratio archive_footers_after_rows_ms %.0f\n", median(window.footers));
    std::printf("ratio archive_heap_after_first_paint_vs_plain %.2f\n", heap[0] / heap[1]);
    std::printf("ratio archive_resident_grown_by_first_paint_vs_plain %.2f\n", grown[0] / grown[1]);
    std::printf("ratio archive_heap_grown_by_first_paint_vs_plain_fresh %.2f\n", grownHeap[0] / grownHeap[1]);
    std::printf("ratio archive_category_change_vs_plain %.2f\n", change[0] / change[1]);
    ui::setInteraction(nullptr);
    d.close();
    return 0;
}
