// Benchmark of the data-access layer, on SQLite and (when DOSSARO_TEST_PG_PORT names a server)
// on PostgreSQL. Every figure is the median of repeated runs, each against a baseline measured in
// the same run, the two taking turns:
//  1. open a query over 10k / 100k / 1M archive-like rows and reach the first 50 rows, against a
//     plain forward-only QSqlQuery doing the same;
//  2. walk all 1M rows reading every field, against the backend's own loop over the same query
//     (sqlite3_step with the column calls; libpq in single-row mode), bare and making a QVariant
//     of every value (on SQLite also the leaner loop of the value calls on a connection without
//     the per-call lock, as the data layer reads); wall and processor time of each, on the machine
//     as it is and again beside a busy thread on every processor; also the walk and the bare
//     loop open at once, taking turns every 20,000 rows (so that the machine's swings within a
//     run fall on both alike);
//  3. with a 1M-row list open (50 rows read), a one-row lookup, against the same lookup with no
//     list open, and the lookup through a db::Query opened and closed; then the list reads on;
//  4. closing a 1M-row result after 50 rows, against opening it and reading them, and the next
//     statement after the close (a one-row lookup through a db::Query) against the same lookup
//     with nothing closed before it;
//  5. post 10,000 rows through cached updates in one apply, against one prepared INSERT loop in
//     one transaction;
//  6. the memory the walk of (2) keeps (heap and resident), against the size of the data itself;
//  7. a sort of 1M Chinese names by the text collation, against code-point order (and NOCASE).
// The machine's load is printed first and last; the ratios come last, one per line
// ("ratio <name> <value>"), so that runs can be compared. DOSSARO_BENCH_REPEAT sets the walks of
// (2) per side and round (default 5); DOSSARO_BENCH_RUNS=1 prints every run of (2) as well.
#include "bench/BenchSupport.h"
#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

using bench::cpuMs;
using bench::heapKb;
using bench::median;
using bench::msSince;

struct Ratio {
    QByteArray name;
    double value;
};
std::vector<Ratio> ratios;

void rawExec(db::Database &d, const QString &sql)
{
    QSqlQuery q(d.connection());
    if (!q.exec(sql)) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), qPrintable(q.lastError().text()));
        std::exit(1);
    }
}

const char *columns =
    "(ARCHIVE_RECORD_ID VARCHAR(16) NOT NULL, ARCHIVE_TYPE_ID VARCHAR(16) NOT NULL, ARCHIVE_ID VARCHAR(30) NOT NULL, "
    "ARCHIVE_NAME VARCHAR(180) NULL, DATE_FIELD1 DATETIME NULL, TEXT_FIELD1 VARCHAR(50) NULL, TEXT_FIELD2 VARCHAR(50) NULL, "
    "NUMBER_FIELD1 FLOAT NULL, STATUS VARCHAR(8) NULL, CREATE_DATE DATETIME NULL, CONSTRAINT PK_%1 PRIMARY KEY (ARCHIVE_RECORD_ID))";

void fill(db::Database &d, const QString &table, int n)
{
    d.execute(QStringLiteral("CREATE TABLE %1 ").arg(table) + QString::fromLatin1(columns).arg(table));
    QString sql;
    if (d.backend() == db::Backend::SQLite)
        sql = QStringLiteral(
                  "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < $N) "
                  "INSERT INTO $TABLE SELECT printf('R%010d', x), printf('%03d', x % 40), printf('A-%08d', x), "
                  "'档案名称 第' || x || ' 号', '2026-01-01 09:00:00', '文本' || (x % 100), 'text' || x, x * 0.5, '未审核', "
                  "'2026-12-21' FROM c");
    else
        sql = QStringLiteral(
                  "INSERT INTO $TABLE SELECT 'R' || lpad(x::text, 10, '0'), lpad((x % 40)::text, 3, '0'), 'A-' || lpad(x::text, 8, '0'), "
                  "'档案名称 第' || x || ' 号', TIMESTAMP '2026-01-01 09:00:00', '文本' || (x % 100), 'text' || x, x * 0.5, '未审核', "
                  "TIMESTAMP '2026-12-21' FROM generate_series(1, $N) x");
    sql.replace(QStringLiteral("$TABLE"), table).replace(QStringLiteral("$N"), QString::number(n));
    rawExec(d, sql);
    if (d.backend() == db::Backend::PostgreSQL) rawExec(d, QStringLiteral("ANALYZE %1").arg(table));
}

// The backend's own loop over a query, on a connection of its own: every value touched, or
// made into the QVariant a program needs to use it. On SQLite the lean loop reads each value by
// the value calls on a connection without the per-call lock (as the data layer does); the others
// use the column calls on a connection opened as a plain program opens it.
class RawLoop {
public:
    enum Mode { Bare, Values, Lean };
    RawLoop(db::Backend backend, const QString &file, const QStringList &pgParams)
    {
        if (backend == db::Backend::SQLite) {
            sqlite3_open_v2(file.toUtf8().constData(), &m_lite, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_open_v2(file.toUtf8().constData(), &m_lean, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
            db::Database::prepareSqliteHandle(m_lite);   // the text columns' collation
            db::Database::prepareSqliteHandle(m_lean);
        } else {
            const QByteArray info = pgParams.join(QLatin1Char(' ')).toUtf8();
            m_pg = PQconnectdb(info.constData());
            if (PQstatus(m_pg) != CONNECTION_OK) {
                std::fprintf(stderr, "%s\n", PQerrorMessage(m_pg));
                std::exit(1);
            }
        }
    }
    ~RawLoop()
    {
        if (m_lite) sqlite3_close_v2(m_lite);
        if (m_lean) sqlite3_close_v2(m_lean);
        if (m_pg) PQfinish(m_pg);
    }
    long run(const QByteArray &sql, Mode mode)
    {
        begin(sql, mode);
        long rows = 0;
        while (const long got = step(1L << 40)) rows += got;
        end();
        return rows;
    }
    // The same loop in steps (to take turns with another side): begin, then step() until it
    // reads no row, each step reading at most `limit` rows; end.
    void begin(const QByteArray &sql, Mode mode)
    {
        m_mode = mode;
        m_done = false;
        if (m_lite) {
            sqlite3_prepare_v2(mode == Lean ? m_lean : m_lite, sql.constData(), -1, &m_stmt, nullptr);
            m_columns = sqlite3_column_count(m_stmt);
        } else {
            PQsendQuery(m_pg, sql.constData());
            PQsetSingleRowMode(m_pg);
        }
    }
    long step(long limit)
    {
        const bool values = m_mode == Values;
        long rows = 0;
        if (m_done) return 0;   // (a finished statement stepped again would start over)
        if (m_lite && m_mode == Lean) {
            sqlite3_stmt *s = m_stmt;
            const int n = m_columns;
            while (rows < limit && sqlite3_step(s) == SQLITE_ROW) {
                ++rows;
                for (int i = 0; i < n; ++i) {
                    sqlite3_value *v = sqlite3_column_value(s, i);
                    switch (sqlite3_value_type(v)) {
                    case SQLITE_INTEGER: m_sink += sqlite3_value_int64(v); break;
                    case SQLITE_FLOAT: m_sink += long(sqlite3_value_double(v)); break;
                    case SQLITE_NULL: break;
                    default: {
                        const char *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
                        m_sink += sqlite3_value_bytes(v) + t[0];
                    }
                    }
                }
            }
        } else if (m_lite) {
            sqlite3_stmt *s = m_stmt;
            const int n = m_columns;
            while (rows < limit && sqlite3_step(s) == SQLITE_ROW) {
                ++rows;
                for (int i = 0; i < n; ++i) {
                    switch (sqlite3_column_type(s, i)) {
                    case SQLITE_INTEGER:
                        if (values) m_sink += QVariant(qlonglong(sqlite3_column_int64(s, i))).typeId();
                        else m_sink += sqlite3_column_int64(s, i);
                        break;
                    case SQLITE_FLOAT:
                        if (values) m_sink += QVariant(sqlite3_column_double(s, i)).typeId();
                        else m_sink += long(sqlite3_column_double(s, i));
                        break;
                    case SQLITE_NULL: break;
                    default: {
                        const char *t = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
                        const int len = sqlite3_column_bytes(s, i);
                        if (values) m_sink += QVariant(QString::fromUtf8(t, len)).typeId();
                        else m_sink += len + t[0];
                    }
                    }
                }
            }
        } else {
            while (rows < limit) {
                PGresult *r = PQgetResult(m_pg);
                if (!r) break;
                if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
                    ++rows;
                    const int n = PQnfields(r);
                    for (int i = 0; i < n; ++i) {
                        if (PQgetisnull(r, 0, i)) continue;
                        const char *v = PQgetvalue(r, 0, i);
                        const int len = PQgetlength(r, 0, i);
                        if (values) m_sink += QVariant(QString::fromUtf8(v, len)).typeId();
                        else m_sink += len + v[0];
                    }
                }
                PQclear(r);
            }
        }
        m_done = rows < limit;
        return rows;
    }
    void end()
    {
        if (m_stmt) sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        if (m_pg)
            while (PGresult *r = PQgetResult(m_pg)) PQclear(r);
    }

private:
    sqlite3 *m_lite = nullptr;
    sqlite3 *m_lean = nullptr;
    PGconn *m_pg = nullptr;
    long m_sink = 0;
    Mode m_mode = Bare;
    sqlite3_stmt *m_stmt = nullptr;
    int m_columns = 0;
    bool m_done = false;
};

// Processor time of the calling thread, in ms.
double threadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Wall and processor time of the runs of one side (the busy threads' time left out).
struct Timings {
    std::vector<double> wall, cpu;
    template <typename F> void time(bench::BusyThreads *busy, F f)
    {
        const double cpu0 = bench::cpuMsWithout(busy);
        QElapsedTimer t;
        t.start();
        f();
        wall.push_back(msSince(t));
        cpu.push_back(bench::cpuMsWithout(busy) - cpu0);
    }
    double wallMs() const { return median(wall); }
    double cpuMsMedian() const { return median(cpu); }
};

void run(db::Backend backend, const QString &aliasPath, const QString &physical)
{
    const bool pg = backend == db::Backend::PostgreSQL;
    const char *label = pg ? "PostgreSQL" : "SQLite";
    const QByteArray key = pg ? "pg" : "sqlite";
    db::Database d;
    d.setAliasStorePath(aliasPath);
    d.setAliasName(QStringLiteral("BenchLink"));
    d.setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
    QStringList params{QStringLiteral("DATABASE NAME=") + physical};
    const QString host = qEnvironmentVariable("DOSSARO_TEST_PG_HOST", "127.0.0.1"),
                  port = qEnvironmentVariable("DOSSARO_TEST_PG_PORT"),
                  user = qEnvironmentVariable("DOSSARO_TEST_PG_USER", "postgres");
    if (pg)
        params << QStringLiteral("SERVER NAME=%1:%2").arg(host, port) << QStringLiteral("USER NAME=") + user;
    d.setParams(params);
    d.open();
    QElapsedTimer t;
    t.start();
    // DOSSARO_BENCH_PART=5 runs the cached updates alone, =2 the walk against the backend's
    // loops alone, =3 the lookups beside an open list alone, =walk the walk of the query alone
    // (for profiling), =turns the walk and the bare loop taking turns alone, =sort the sort of
    // names alone
    const QString part = qEnvironmentVariable("DOSSARO_BENCH_PART");
    const bool walkOnly = part == QLatin1String("walk");
    const bool walkAndLoops = part == QLatin1String("2");
    const bool turnsOnly = part == QLatin1String("turns");
    const bool lookups = part == QLatin1String("3");
    const bool all = part.isEmpty();
    const QList<int> sizes = all ? QList<int>{10000, 100000, 1000000}
                             : walkOnly || walkAndLoops || turnsOnly || lookups ? QList<int>{1000000} : QList<int>{10000};
    for (int n : sizes) fill(d, QStringLiteral("ARCH_%1").arg(n), n);
    std::printf("\n== %s (tables filled in %.1f s)\n", label, msSince(t) / 1000);

    const QString big = QStringLiteral("SELECT * FROM ARCH_1000000");
    auto openQuery = [&](const QString &sql) {
        auto q = std::make_unique<db::Query>();
        q->setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
        q->sql().setText(sql);
        q->open();
        return q;
    };

    // 1. open + first 50 rows
    std::printf("1. open + first 50 rows (median of 7), query / plain QSqlQuery:");
    for (int n : all ? sizes : QList<int>{}) {
        const QString sql = QStringLiteral("SELECT * FROM ARCH_%1").arg(n);
        std::vector<double> mine, plain;
        for (int rep = 0; rep < 7; ++rep) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == (rep % 2 == 0)) {
                    t.restart();
                    auto q = openQuery(sql);
                    for (int i = 0; i < 50 && !q->eof(); ++i) {
                        q->fieldByName(QStringLiteral("ARCHIVE_ID")).asString();
                        q->next();
                    }
                    mine.push_back(msSince(t));
                } else {
                    QSqlQuery q(d.connection());
                    q.setForwardOnly(true);
                    t.restart();
                    q.exec(sql);
                    for (int i = 0; i < 50 && q.next(); ++i) q.value(2).toString();
                    plain.push_back(msSince(t));
                }
            }
        }
        std::printf("  %dk: %.2f / %.2f ms", n / 1000, median(mine), median(plain));
        ratios.push_back({key + "_open_first50_" + QByteArray::number(n / 1000) + "k", median(mine) / median(plain)});
    }
    std::printf("\n");

    // 2. walk every row and field, against the backend's own loops, on the machine as it is and
    // beside a busy thread on every processor
    const int walks = qMax(1, qEnvironmentVariableIntValue("DOSSARO_BENCH_REPEAT") ? qEnvironmentVariableIntValue("DOSSARO_BENCH_REPEAT") : 5);
    enum Side { WalkSide, BareSide, ValuesSide, LeanSide };
    const int sides = pg ? 3 : 4;
    const char *sideNames[] = {"query walk", pg ? "libpq single-row loop" : "sqlite3 step loop",
                               "the same making a QVariant of every value", "sqlite3 lean loop (value calls, no lock)"};
    Timings timings[2][4];   // [quiet, loaded][side]
    struct Sliced {
        std::vector<double> walkWall, walkCpu, bareWall, bareCpu, wallRatio, cpuRatio, othersCpu;   // per walk
    } sliced[2];   // [quiet, loaded]
    constexpr int SliceRows = 20000;
    qint64 dataBytes = 0;
    long keptKb = 0, keptResidentKb = 0;
    int fieldCount = 0;
    if (all || walkOnly || walkAndLoops || turnsOnly) {
        QStringList pgInfo{QStringLiteral("host=") + host, QStringLiteral("port=") + port, QStringLiteral("user=") + user,
                           QStringLiteral("dbname=") + physical.toLower()};
        RawLoop raw(backend, d.connectedDatabase(), pgInfo);
        for (int round = 0; round < (walkOnly ? 1 : turnsOnly ? 0 : 2); ++round) {
            std::unique_ptr<bench::BusyThreads> busy;
            if (round == 1) busy = std::make_unique<bench::BusyThreads>(int(std::thread::hardware_concurrency()));
            for (int rep = 0; rep < walks; ++rep) {
                for (int turn = 0; turn < sides; ++turn) {
                    const int which = walkOnly ? WalkSide : (turn + rep) % sides;
                    Timings &into = timings[round][which];
                    switch (which) {
                    case WalkSide: {
                        const long before = heapKb(), residentBefore = bench::residentKb();
                        const size_t spareBefore = db::RowArena::spareBytes();
                        std::unique_ptr<db::Query> q;
                        QList<db::Field *> fields;
                        into.time(busy.get(), [&] {
                            q = openQuery(big);
                            fields = q->fieldList();
                            qint64 sink = 0;
                            for (; !q->eof(); q->next())
                                for (db::Field *f : fields) sink += f->value().typeId();
                            (void)sink;
                        });
                        keptKb = heapKb() - before;
                        // the chunks it took from those an earlier walk left were resident before
                        keptResidentKb = bench::residentKb() - residentBefore
                                         + long((spareBefore - db::RowArena::spareBytes()) / 1024);
                        fieldCount = int(fields.size());
                        if (dataBytes == 0 && !walkOnly) {
                            // the data itself: text as UTF-8, numbers and dates as 8 bytes
                            for (q->first(); !q->eof(); q->next())
                                for (db::Field *f : fields) {
                                    const QVariant v = f->value();
                                    if (v.typeId() == QMetaType::QString) dataBytes += v.toString().toUtf8().size();
                                    else if (!v.isNull()) dataBytes += 8;
                                }
                        }
                        break;
                    }
                    case BareSide: into.time(busy.get(), [&] { raw.run(big.toUtf8(), RawLoop::Bare); }); break;
                    case ValuesSide: into.time(busy.get(), [&] { raw.run(big.toUtf8(), RawLoop::Values); }); break;
                    default: into.time(busy.get(), [&] { raw.run(big.toUtf8(), RawLoop::Lean); });
                    }
                }
            }
        }
        // The walk and the bare loop open at once, taking turns every SliceRows rows, each slice
        // timed apart and added up per side: the machine's own swings, which last longer than a
        // slice but often shorter than a whole walk, then fall on both sides alike. (On
        // PostgreSQL the server goes on sending to the side that waits for its turn, which then
        // finds its rows already there and waits less: the turns measure the client's own work,
        // beside the whole walks above, which include the waits.)
        for (int round = 0; round < (walkOnly ? 0 : 2); ++round) {
            std::unique_ptr<bench::BusyThreads> busy;
            if (round == 1) busy = std::make_unique<bench::BusyThreads>(int(std::thread::hardware_concurrency()));
            for (int rep = 0; rep < walks; ++rep) {
                double walkWall = 0, walkCpu = 0, bareWall = 0, bareCpu = 0;
                // a slice's processor time is that of this thread (the busy threads' clocks, read
                // a moment apart from the process's, would swamp a slice); what other threads of
                // the process did in the meantime is counted once for the whole walk below
                auto slice = [&](double *wall, double *cpu, auto f) {
                    const double cpu0 = threadCpuMs();
                    QElapsedTimer t;
                    t.start();
                    f();
                    *wall += msSince(t);
                    *cpu += threadCpuMs() - cpu0;
                };
                const double processCpu0 = bench::cpuMsWithout(busy.get()), threadCpu0 = threadCpuMs();
                std::unique_ptr<db::Query> q;
                QList<db::Field *> fields;
                qint64 sink = 0;
                bool walkDone = false, bareDone = false, bareStarted = false;
                auto walkSlice = [&] {
                    slice(&walkWall, &walkCpu, [&] {
                        if (!q) {
                            q = openQuery(big);
                            fields = q->fieldList();
                            fieldCount = int(fields.size());
                        }
                        for (int k = 0; k < SliceRows && !q->eof(); ++k, q->next())
                            for (db::Field *f : fields) sink += f->value().typeId();
                        walkDone = q->eof();
                    });
                };
                auto bareSlice = [&] {
                    slice(&bareWall, &bareCpu, [&] {
                        if (!bareStarted) {
                            raw.begin(big.toUtf8(), RawLoop::Bare);
                            bareStarted = true;
                        }
                        bareDone = raw.step(SliceRows) < SliceRows;
                        if (bareDone) raw.end();
                    });
                };
                for (int turn = 0; !walkDone || !bareDone; ++turn) {
                    // who goes first alternates, so that neither side always follows the other
                    if ((turn + rep) % 2 == 0) {
                        if (!walkDone) walkSlice();
                        if (!bareDone) bareSlice();
                    } else {
                        if (!bareDone) bareSlice();
                        if (!walkDone) walkSlice();
                    }
                }
                (void)sink;
                // the process's other threads (none read rows today), given to the walk
                const double others = bench::cpuMsWithout(busy.get()) - processCpu0 - (threadCpuMs() - threadCpu0);
                walkCpu += qMax(0.0, others);
                sliced[round].othersCpu.push_back(others);
                sliced[round].walkWall.push_back(walkWall);
                sliced[round].walkCpu.push_back(walkCpu);
                sliced[round].bareWall.push_back(bareWall);
                sliced[round].bareCpu.push_back(bareCpu);
                sliced[round].wallRatio.push_back(walkWall / bareWall);
                sliced[round].cpuRatio.push_back(walkCpu / bareCpu);
            }
        }
    }
    if (all || walkAndLoops || turnsOnly) {
        std::printf("2. walk 1M rows x %d fields (median of %d per side, the sides taking turns), wall / processor time "
                    "of this process:\n", fieldCount, walks);
        for (int round = 0; round < (turnsOnly ? 0 : 2); ++round) {
            std::printf("   %s\n", round == 0 ? "as the machine is:" : "beside a busy thread on every processor:");
            for (int side = 0; side < sides; ++side)
            {
                std::printf("     %-44s %6.0f ms / %6.0f ms\n", sideNames[side], timings[round][side].wallMs(),
                            timings[round][side].cpuMsMedian());
                if (qEnvironmentVariableIsSet("DOSSARO_BENCH_RUNS")) {
                    std::printf("       runs (wall/cpu):");
                    for (size_t k = 0; k < timings[round][side].wall.size(); ++k)
                        std::printf(" %.0f/%.0f", timings[round][side].wall[k], timings[round][side].cpu[k]);
                    std::printf("\n");
                }
            }
            const QByteArray suffix = round == 0 ? "" : "_loaded";
            const Timings &w = timings[round][WalkSide], &b = timings[round][BareSide], &v = timings[round][ValuesSide];
            ratios.push_back({key + "_walk_vs_bare_loop" + suffix, w.wallMs() / b.wallMs()});
            ratios.push_back({key + "_walk_vs_bare_loop_cpu" + suffix, w.cpuMsMedian() / b.cpuMsMedian()});
            ratios.push_back({key + "_walk_vs_loop_making_values" + suffix, w.wallMs() / v.wallMs()});
            if (!pg) {
                const Timings &l = timings[round][LeanSide];
                ratios.push_back({key + "_walk_vs_lean_loop" + suffix, w.wallMs() / l.wallMs()});
                ratios.push_back({key + "_walk_vs_lean_loop_cpu" + suffix, w.cpuMsMedian() / l.cpuMsMedian()});
            }
        }
        for (int round = 0; round < 2; ++round) {
            const Sliced &c = sliced[round];
            if (round == 0)
                std::printf("   the walk and the %s open at once, taking turns every %d rows (median of %d; each side's "
                            "slices added up), wall / processor time, and the median of the walks' own ratios:\n",
                            sideNames[BareSide], SliceRows, walks);
            std::printf("     %-44s walk %6.0f / %6.0f ms, bare %6.0f / %6.0f ms, ratio %.2f / %.2f "
                        "(other threads %.0f ms)\n",
                        round == 0 ? "as the machine is:" : "beside a busy thread on every processor:",
                        median(c.walkWall), median(c.walkCpu), median(c.bareWall), median(c.bareCpu),
                        median(c.wallRatio), median(c.cpuRatio), median(c.othersCpu));
            if (qEnvironmentVariableIsSet("DOSSARO_BENCH_RUNS")) {
                std::printf("       ratios (wall/cpu):");
                for (size_t k = 0; k < c.wallRatio.size(); ++k) std::printf(" %.2f/%.2f", c.wallRatio[k], c.cpuRatio[k]);
                std::printf("\n");
            }
            const QByteArray suffix = round == 0 ? "" : "_loaded";
            ratios.push_back({key + "_walk_vs_bare_loop_taking_turns" + suffix, median(c.wallRatio)});
            ratios.push_back({key + "_walk_vs_bare_loop_cpu_taking_turns" + suffix, median(c.cpuRatio)});
        }
    }

    // 3. a one-row lookup while a 1M-row list is open, against the same lookup without it
    if (all || lookups) {
        const QString lookup = QStringLiteral("SELECT ARCHIVE_NAME FROM ARCH_1000000 WHERE ARCHIVE_RECORD_ID = :ID");
        auto id = [](int i) { return QStringLiteral("R%1").arg(i, 10, 10, QLatin1Char('0')); };
        std::vector<double> beside, alone, besideQuery;
        bool right = true;
        auto list = openQuery(big + QStringLiteral(" ORDER BY ARCHIVE_RECORD_ID"));
        for (int i = 0; i < 50; ++i) list->next();
        // the same lookup through a dataset, as windows make it: opened, its row read, closed
        db::Query lookupQuery;
        lookupQuery.setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
        lookupQuery.sql().setText(lookup);
        for (int rep = 0; rep < 41; ++rep) {
            const int which = 1 + int(QRandomGenerator::global()->bounded(1000000));
            t.restart();
            QString name;
            if (rep % 2 == 0) {
                name = d.queryValue(lookup, {{QStringLiteral("ID"), id(which)}}).toString();
                beside.push_back(msSince(t));
            } else {
                lookupQuery.paramByName(QStringLiteral("ID")).setAsString(id(which));
                lookupQuery.open();
                name = lookupQuery.fieldByName(QStringLiteral("ARCHIVE_NAME")).asString();
                lookupQuery.close();
                besideQuery.push_back(msSince(t));
            }
            right = right && name == QStringLiteral("档案名称 第%1 号").arg(which);
        }
        for (int i = 0; i < 1000; ++i) list->next();
        right = right && list->fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")).asString() == id(1051)
                && list->loadedRecordCount() < 100000;
        list.reset();
        for (int rep = 0; rep < 21; ++rep) {
            const int which = 1 + int(QRandomGenerator::global()->bounded(1000000));
            t.restart();
            d.queryValue(lookup, {{QStringLiteral("ID"), id(which)}});
            alone.push_back(msSince(t));
        }
        std::printf("3. one-row lookup beside an open 1M-row list %.2f ms (goal < 10), with no list open %.2f ms%s\n",
                    median(beside), median(alone), right ? "" : "   WRONG VALUES");
        std::printf("   the same through a db::Query opened and closed beside the list %.2f ms (goal < 1)\n",
                    median(besideQuery));
        ratios.push_back({key + "_lookup_beside_open_list", median(beside) / median(alone)});
        ratios.push_back({key + "_query_lookup_vs_value_lookup_beside_open_list", median(besideQuery) / median(beside)});
    }

    // 4. closing a 1M-row result after 50 rows, against opening it and reading those rows; then
    // the next statement, a one-row lookup through a db::Query as windows make it, against the same
    // lookup once more (nothing closed before it)
    if (all) {
        const QString lookup = QStringLiteral("SELECT ARCHIVE_NAME FROM ARCH_1000000 WHERE ARCHIVE_RECORD_ID = :ID");
        db::Query lookupQuery;
        lookupQuery.setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
        lookupQuery.sql().setText(lookup);
        bool right = true;
        auto lookUp = [&] {
            const int which = 1 + int(QRandomGenerator::global()->bounded(1000000));
            lookupQuery.paramByName(QStringLiteral("ID")).setAsString(QStringLiteral("R%1").arg(which, 10, 10, QLatin1Char('0')));
            lookupQuery.open();
            right = right && lookupQuery.fieldByName(QStringLiteral("ARCHIVE_NAME")).asString() == QStringLiteral("档案名称 第%1 号").arg(which);
            lookupQuery.close();
        };
        std::vector<double> closing, opening, next, again;
        for (int rep = 0; rep < 9; ++rep) {
            t.restart();
            auto q = openQuery(big);
            for (int i = 0; i < 50; ++i) q->next();
            opening.push_back(msSince(t));
            t.restart();
            q->close();
            closing.push_back(msSince(t));
            t.restart();
            lookUp();
            next.push_back(msSince(t));
            t.restart();
            lookUp();
            again.push_back(msSince(t));
        }
        std::printf("4. close a 1M-row result after 50 rows %.2f ms, open it and read them %.2f ms\n", median(closing),
                    median(opening));
        std::printf("   the next statement after the close (a lookup through a db::Query) %.2f ms, the same lookup "
                    "again %.2f ms%s\n", median(next), median(again), right ? "" : "   WRONG VALUES");
        ratios.push_back({key + "_close_partly_read", median(closing) / median(opening)});
        ratios.push_back({key + "_statement_after_early_close_vs_lookup", median(next) / median(again)});
    }

    if (walkOnly) {
        const std::vector<double> &cpu = timings[0][WalkSide].cpu;
        std::printf("walk of the query: %.0f ms (CPU %.0f ms, least %.0f ms); it keeps heap %.1f MB, resident %.1f MB\n",
                    timings[0][WalkSide].wallMs(), timings[0][WalkSide].cpuMsMedian(),
                    *std::min_element(cpu.begin(), cpu.end()), keptKb / 1024.0, keptResidentKb / 1024.0);
        return;
    }
    if (walkAndLoops || turnsOnly || lookups) return;
    // 7. 1M names sorted by the text collation, against the same sort in code-point order (and on
    // SQLite against NOCASE, the columns' order before the Chinese one)
    if (all || part == QLatin1String("sort")) {
        d.execute(QStringLiteral("CREATE TABLE NAMES_1000000 (ID INTEGER NOT NULL, NAME VARCHAR(40) NULL)"));
        // a common surname and one or two ideographs, every tenth a Latin name
        const QString surnames = QStringLiteral("'王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗'");
        rawExec(d, pg ? QStringLiteral("INSERT INTO NAMES_1000000 SELECT x, CASE WHEN x % 10 = 0 THEN 'Name ' || x ELSE "
                                       "substr(%1, 1 + x % 20, 1) || chr(19968 + CAST((x::bigint * 7919) % 20902 AS integer)) || CASE WHEN x % 3 = 0 "
                                       "THEN chr(19968 + (x * 31) % 20902) ELSE '' END END FROM generate_series(1, 1000000) x")
                             .arg(surnames)
                      : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000) "
                                       "INSERT INTO NAMES_1000000 SELECT x, CASE WHEN x % 10 = 0 THEN 'Name ' || x ELSE "
                                       "substr(%1, 1 + x % 20, 1) || char(19968 + (x * 7919) % 20902) || CASE WHEN x % 3 = 0 "
                                       "THEN char(19968 + (x * 31) % 20902) ELSE '' END END FROM c")
                             .arg(surnames));
        if (pg) rawExec(d, QStringLiteral("ANALYZE NAMES_1000000"));
        const QByteArray byName = "SELECT NAME FROM NAMES_1000000 ORDER BY NAME";
        QList<QByteArray> orders{byName, byName + (pg ? " COLLATE \"C\"" : " COLLATE BINARY")};
        if (!pg) orders << byName + " COLLATE NOCASE";
        RawLoop raw(backend, d.connectedDatabase(),
                    {QStringLiteral("host=") + host, QStringLiteral("port=") + port, QStringLiteral("user=") + user,
                     QStringLiteral("dbname=") + physical.toLower()});
        std::vector<std::vector<double>> sortMs(orders.size());
        for (int rep = 0; rep < 5; ++rep)
            for (int k = 0; k < orders.size(); ++k) {
                const int which = (k + rep) % int(orders.size());
                t.restart();
                raw.run(orders[which], RawLoop::Bare);
                sortMs[which].push_back(msSince(t));
            }
        std::printf("7. 1M names sorted and read (median of 5): Chinese collation %.0f ms, code points %.0f ms",
                    median(sortMs[0]), median(sortMs[1]));
        if (!pg) std::printf(", NOCASE %.0f ms", median(sortMs[2]));
        std::printf("\n");
        ratios.push_back({key + "_sort_1m_names_vs_code_points", median(sortMs[0]) / median(sortMs[1])});
        if (!pg) ratios.push_back({key + "_sort_1m_names_vs_nocase", median(sortMs[0]) / median(sortMs[2])});
    }

    // 5. 10,000 rows through cached updates in one apply, against a prepared INSERT loop
    const QDateTime stamp(QDate(2026, 12, 21), QTime(10, 0));
    std::vector<double> baseMs, cachedMs;
    for (int rep = 0; rep < 5; ++rep) {
        const QString a = QStringLiteral("INS_A%1").arg(rep), b = QStringLiteral("INS_B%1").arg(rep);
        d.execute(QStringLiteral("CREATE TABLE %1 ").arg(a) + QString::fromLatin1(columns).arg(a));
        d.execute(QStringLiteral("CREATE TABLE %1 ").arg(b) + QString::fromLatin1(columns).arg(b));
        auto prepared = [&] {
            t.restart();
            d.startTransaction();
            QSqlQuery q(d.connection());
            q.prepare(QStringLiteral("INSERT INTO %1 (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, DATE_FIELD1, "
                                     "TEXT_FIELD1, NUMBER_FIELD1, STATUS) VALUES (?, ?, ?, ?, ?, ?, ?, ?)").arg(a));
            for (int i = 0; i < 10000; ++i) {
                q.bindValue(0, QStringLiteral("N%1").arg(i));
                q.bindValue(1, QStringLiteral("001"));
                q.bindValue(2, QStringLiteral("A-%1").arg(i));
                q.bindValue(3, QStringLiteral("新档案 %1").arg(i));
                q.bindValue(4, pg ? QVariant(stamp) : QVariant(stamp.toString("yyyy-MM-dd HH:mm:ss")));
                q.bindValue(5, QStringLiteral("文本"));
                q.bindValue(6, i * 1.5);
                q.bindValue(7, QStringLiteral("未审核"));
                if (!q.exec()) { std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text())); std::exit(1); }
            }
            d.commit();
            baseMs.push_back(msSince(t));
        };
        auto cached = [&] {
            db::Query q;
            q.setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
            q.sql().setText(QStringLiteral("SELECT * FROM %1").arg(b));
            q.setCachedUpdates(true);
            t.restart();
            q.open();
            db::Field &id = q.fieldByName("ARCHIVE_RECORD_ID"), &type = q.fieldByName("ARCHIVE_TYPE_ID"),
                      &aid = q.fieldByName("ARCHIVE_ID"), &name = q.fieldByName("ARCHIVE_NAME"),
                      &date = q.fieldByName("DATE_FIELD1"), &text = q.fieldByName("TEXT_FIELD1"),
                      &num = q.fieldByName("NUMBER_FIELD1"), &status = q.fieldByName("STATUS");
            for (int i = 0; i < 10000; ++i) {
                q.append();
                id.setAsString(QStringLiteral("N%1").arg(i));
                type.setAsString(QStringLiteral("001"));
                aid.setAsString(QStringLiteral("A-%1").arg(i));
                name.setAsString(QStringLiteral("新档案 %1").arg(i));
                date.setAsDateTime(stamp);
                text.setAsString(QStringLiteral("文本"));
                num.setAsFloat(i * 1.5);
                status.setAsString(QStringLiteral("未审核"));
                q.post();
            }
            q.applyUpdates();
            q.commitUpdates();
            cachedMs.push_back(msSince(t));
        };
        if (rep % 2 == 0) { prepared(); cached(); }
        else { cached(); prepared(); }
    }
    std::printf("5. 10,000 rows (median of 5): cached updates + apply %.0f ms, prepared INSERT loop %.0f ms\n",
                median(cachedMs), median(baseMs));
    ratios.push_back({key + "_cached_updates_vs_prepared_inserts", median(cachedMs) / median(baseMs)});
    if (all) {
        std::printf("6. memory kept by the walked query: heap %.0f MB, resident %.0f MB, for %.0f MB of data\n",
                    keptKb / 1024.0, keptResidentKb / 1024.0, dataBytes / 1048576.0);
        ratios.push_back({key + "_memory_vs_data", keptKb * 1024.0 / double(dataBytes)});
        ratios.push_back({key + "_resident_vs_data", keptResidentKb * 1024.0 / double(dataBytes)});
    }
    d.close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::printLoad("at the start");
    QTemporaryDir dir;
    const QString aliasPath = dir.filePath(QStringLiteral("aliases.conf"));
    bench::CreateBenchDatabase(aliasPath, dir.filePath(QStringLiteral("databases")));
    if (qEnvironmentVariable("DOSSARO_BENCH_BACKEND") != QLatin1String("pg"))
        run(db::Backend::SQLite, aliasPath, QStringLiteral("BenchDataBase"));

    if (qEnvironmentVariableIntValue("DOSSARO_TEST_PG_PORT") > 0 && qEnvironmentVariable("DOSSARO_BENCH_BACKEND") != QLatin1String("sqlite")) {
        db::AliasStore store(aliasPath);
        db::AliasDefinition a;
        a.name = QStringLiteral("BenchLink");
        a.backend = db::Backend::PostgreSQL;
        store.save(a);
        const QString name = QStringLiteral("dossaro_bench_%1").arg(QCoreApplication::applicationPid());
        const QStringList server{
            QStringLiteral("SERVER NAME=%1:%2").arg(qEnvironmentVariable("DOSSARO_TEST_PG_HOST", "127.0.0.1"),
                                                    qEnvironmentVariable("DOSSARO_TEST_PG_PORT")),
            QStringLiteral("USER NAME=") + qEnvironmentVariable("DOSSARO_TEST_PG_USER", "postgres")};
        db::Database master;
        master.setAliasStorePath(aliasPath);
        master.setAliasName(QStringLiteral("BenchLink"));
        master.setParams(QStringList{QStringLiteral("DATABASE NAME=master")} + server);
        master.open();
        master.execute(QStringLiteral("create database ") + name);
        run(db::Backend::PostgreSQL, aliasPath, name);
        master.execute(QStringLiteral("drop database ") + name);
    } else {
        std::printf("\n(PostgreSQL skipped: DOSSARO_TEST_PG_PORT not set, or DOSSARO_BENCH_BACKEND=sqlite)\n");
    }
    std::printf("\n");
    bench::printLoad("at the end");
    for (const Ratio &r : ratios) std::printf("ratio %s %.2f\n", r.name.constData(), r.value);
    return 0;
}
