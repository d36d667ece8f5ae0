// Benchmark of the data-access layer, on SQLite and (when DOSSARO_TEST_PG_PORT names a server)
// on PostgreSQL. Every figure is the median of repeated runs, each against a baseline measured in
// the same run, the two taking turns:
//  1. open a query over 10k / 100k / 1M archive-like rows and reach the first 50 rows, against a
//     plain forward-only QSqlQuery doing the same;
//  2. walk all 1M rows reading every field, against the backend's own loop over the same query
//     (sqlite3_step; libpq in single-row mode), bare and making a QVariant of every value;
//  3. with a 1M-row list open (50 rows read), a one-row lookup, against the same lookup with no
//     list open, and the lookup through a db::Query opened and closed; then the list reads on;
//  4. closing a 1M-row result after 50 rows, against opening it and reading them;
//  5. post 10,000 rows through cached updates in one apply, against one prepared INSERT loop in
//     one transaction;
//  6. the memory the walk of (2) keeps, against the size of the data itself.
// The ratios come last, one per line ("ratio <name> <value>"), so that runs can be compared.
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

using bench::heapKb;
using bench::median;
using bench::msSince;

// CPU time of this process (not the database server's), in ms.
double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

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
// made into the QVariant a program needs to use it. Returns the rows read.
class RawLoop {
public:
    RawLoop(db::Backend backend, const QString &file, const QStringList &pgParams) : m_backend(backend)
    {
        if (backend == db::Backend::SQLite) {
            sqlite3_open_v2(file.toUtf8().constData(), &m_lite, SQLITE_OPEN_READONLY, nullptr);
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
        if (m_pg) PQfinish(m_pg);
    }
    long run(const QByteArray &sql, bool values)
    {
        long rows = 0;
        if (m_lite) {
            sqlite3_stmt *s = nullptr;
            sqlite3_prepare_v2(m_lite, sql.constData(), -1, &s, nullptr);
            const int n = sqlite3_column_count(s);
            while (sqlite3_step(s) == SQLITE_ROW) {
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
            sqlite3_finalize(s);
        } else {
            PQsendQuery(m_pg, sql.constData());
            PQsetSingleRowMode(m_pg);
            while (PGresult *r = PQgetResult(m_pg)) {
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
        return rows;
    }

private:
    db::Backend m_backend;
    sqlite3 *m_lite = nullptr;
    PGconn *m_pg = nullptr;
    long m_sink = 0;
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
    // (for profiling)
    const QString part = qEnvironmentVariable("DOSSARO_BENCH_PART");
    const bool walkOnly = part == QLatin1String("walk");
    const bool walkAndLoops = part == QLatin1String("2");
    const bool lookups = part == QLatin1String("3");
    const bool all = part.isEmpty();
    const QList<int> sizes = all ? QList<int>{10000, 100000, 1000000}
                             : walkOnly || walkAndLoops || lookups ? QList<int>{1000000} : QList<int>{10000};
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

    // 2. walk every row and field, against the backend's own loops
    const int walks = pg ? 3 : 5;
    std::vector<double> walkMs, bareMs, valuesMs, walkCpu, bareCpu;
    qint64 dataBytes = 0;
    long keptKb = 0;
    int fieldCount = 0;
    {
        QStringList pgInfo{QStringLiteral("host=") + host, QStringLiteral("port=") + port, QStringLiteral("user=") + user,
                           QStringLiteral("dbname=") + physical.toLower()};
        RawLoop raw(backend, d.connectedDatabase(), pgInfo);
        for (int rep = 0; rep < walks && (all || walkOnly || walkAndLoops); ++rep) {
            for (int turn = 0; turn < 3; ++turn) {
                const int which = walkOnly ? 2 : (turn + rep) % 3;
                if (which == 0) {
                    const double cpu = cpuMs();
                    t.restart();
                    raw.run(big.toUtf8(), false);
                    bareMs.push_back(msSince(t));
                    bareCpu.push_back(cpuMs() - cpu);
                } else if (which == 1) {
                    t.restart();
                    raw.run(big.toUtf8(), true);
                    valuesMs.push_back(msSince(t));
                } else {
                    const long before = heapKb();
                    const double cpu = cpuMs();
                    t.restart();
                    auto q = openQuery(big);
                    const QList<db::Field *> fields = q->fieldList();
                    qint64 sink = 0;
                    for (; !q->eof(); q->next())
                        for (db::Field *f : fields) sink += f->value().typeId();
                    walkMs.push_back(msSince(t));
                    walkCpu.push_back(cpuMs() - cpu);
                    keptKb = heapKb() - before;
                    fieldCount = int(fields.size());
                    if (dataBytes == 0) {
                        // the data itself: text as UTF-8, numbers and dates as 8 bytes
                        for (q->first(); !q->eof(); q->next())
                            for (db::Field *f : fields) {
                                const QVariant v = f->value();
                                if (v.typeId() == QMetaType::QString) dataBytes += v.toString().toUtf8().size();
                                else if (!v.isNull()) dataBytes += 8;
                            }
                    }
                    (void)sink;
                }
            }
        }
    }
    const char *loop = pg ? "libpq single-row loop" : "sqlite3 step loop";
    if (all || walkAndLoops) {
        std::printf("2. walk 1M rows x %d fields (median of %d): query %.0f ms, %s %.0f ms, the same making a QVariant "
                    "of every value %.0f ms\n",
                    fieldCount, walks, median(walkMs), loop, median(bareMs), median(valuesMs));
        std::printf("   CPU time of this process: query %.0f ms, %s %.0f ms\n", median(walkCpu), loop, median(bareCpu));
        ratios.push_back({key + "_walk_vs_bare_loop", median(walkMs) / median(bareMs)});
        ratios.push_back({key + "_walk_vs_loop_making_values", median(walkMs) / median(valuesMs)});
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

    // 4. closing a 1M-row result after 50 rows, against opening it and reading those rows
    if (all) {
        std::vector<double> closing, opening;
        for (int rep = 0; rep < 7; ++rep) {
            t.restart();
            auto q = openQuery(big);
            for (int i = 0; i < 50; ++i) q->next();
            opening.push_back(msSince(t));
            t.restart();
            q->close();
            closing.push_back(msSince(t));
        }
        std::printf("4. close a 1M-row result after 50 rows %.2f ms, open it and read them %.2f ms\n", median(closing),
                    median(opening));
        ratios.push_back({key + "_close_partly_read", median(closing) / median(opening)});
    }

    if (walkOnly) {
        std::printf("walk of the query: %.0f ms (CPU %.0f ms)\n", median(walkMs), median(walkCpu));
        return;
    }
    if (walkAndLoops || lookups) return;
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
        std::printf("6. memory kept by the walked query: %.0f MB for %.0f MB of data\n", keptKb / 1024.0,
                    dataBytes / 1048576.0);
        ratios.push_back({key + "_memory_vs_data", keptKb * 1024.0 / double(dataBytes)});
    }
    d.close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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
    for (const Ratio &r : ratios) std::printf("ratio %s %.2f\n", r.name.constData(), r.value);
    return 0;
}
