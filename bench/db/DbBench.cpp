// Benchmark of the data-access layer, on SQLite and (when DOSSARO_TEST_PG_PORT names a server)
// on PostgreSQL, each against a plain QSqlQuery baseline measured in the same run:
//  1. open a query over 10k / 100k / 1M archive-like rows and reach the first 50 rows;
//  2. walk all 1M rows reading every field, against a forward-only QSqlQuery loop;
//  3. post 10,000 rows through cached updates in one apply, against one prepared INSERT loop
//     in one transaction;
//  4. the memory the walk of (2) keeps, against the size of the data itself.
#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <malloc.h>
#include <cstdio>
#include <memory>

namespace {

// Heap bytes in use, large blocks the allocator maps on their own included (freed memory that
// the allocator keeps does not count).
long heapKb()
{
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd) / 1024);
}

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

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

void run(db::Backend backend, const QString &aliasPath, const QString &physical)
{
    const char *label = backend == db::Backend::SQLite ? "SQLite" : "PostgreSQL";
    db::Database d;
    d.setAliasStorePath(aliasPath);
    d.setAliasName(QStringLiteral("BenchLink"));
    d.setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
    QStringList params{QStringLiteral("DATABASE NAME=") + physical};
    if (backend == db::Backend::PostgreSQL)
        params << QStringLiteral("SERVER NAME=%1:%2").arg(qEnvironmentVariable("DOSSARO_TEST_PG_HOST", "127.0.0.1"),
                                                           qEnvironmentVariable("DOSSARO_TEST_PG_PORT"))
               << QStringLiteral("USER NAME=") + qEnvironmentVariable("DOSSARO_TEST_PG_USER", "postgres");
    d.setParams(params);
    d.open();
    QElapsedTimer t;
    t.start();
    // DOSSARO_BENCH_PART=3 runs the third part alone (for profiling)
    const bool part2 = qEnvironmentVariable("DOSSARO_BENCH_PART") != QLatin1String("3");
    const QList<int> sizes = part2 ? QList<int>{10000, 100000, 1000000} : QList<int>{10000};
    for (int n : sizes) fill(d, QStringLiteral("ARCH_%1").arg(n), n);
    std::printf("\n== %s (tables filled in %.1f s)\n", label, msSince(t) / 1000);

    // 1. first 50 rows
    std::printf("1. open + first 50 rows (median of 5):");
    for (int n : sizes) {
        QList<double> times;
        for (int rep = 0; rep < 5; ++rep) {
            db::Query q;
            q.setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
            q.sql().setText(QStringLiteral("SELECT * FROM ARCH_%1").arg(n));
            t.restart();
            q.open();
            for (int i = 0; i < 50 && !q.eof(); ++i) {
                q.fieldByName(QStringLiteral("ARCHIVE_ID")).asString();
                q.next();
            }
            times << msSince(t);
            q.close();
        }
        std::sort(times.begin(), times.end());
        std::printf("  %dk: %.2f ms", n / 1000, times[2]);
    }
    std::printf("\n");

    // 2. walk every row and field, against a plain QSqlQuery loop (best of two on SQLite, whose
    //    runs are short enough)
    const QString all = QStringLiteral("SELECT * FROM ARCH_1000000");
    const int walks = backend == db::Backend::SQLite ? 2 : 1;
    double plainMs = 1e300, walkMs = 1e300;
    qint64 dataBytes = 0;
    long keptKb = 0;
    int fieldCount = 0;
    for (int rep = 0; rep < walks && part2; ++rep) {
        {
            QSqlQuery q(d.connection());
            q.setForwardOnly(true);
            t.restart();
            q.exec(all);
            const int cols = q.record().count();
            qint64 sink = 0;
            while (q.next())
                for (int i = 0; i < cols; ++i) sink += q.value(i).typeId();
            plainMs = std::min(plainMs, msSince(t));
            (void)sink;
        }
        const long before = heapKb();
        db::Query q;
        q.setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
        q.sql().setText(all);
        t.restart();
        q.open();
        const QList<db::Field *> fields = q.fieldList();
        qint64 sink = 0;
        for (; !q.eof(); q.next())
            for (db::Field *f : fields) sink += f->value().typeId();
        walkMs = std::min(walkMs, msSince(t));
        keptKb = heapKb() - before;
        fieldCount = int(fields.size());
        if (rep == 0) {
            // the data itself: text as UTF-8, numbers and dates as 8 bytes
            for (q.first(); !q.eof(); q.next())
                for (db::Field *f : fields) {
                    const QVariant v = f->value();
                    if (v.typeId() == QMetaType::QString) dataBytes += v.toString().toUtf8().size();
                    else if (!v.isNull()) dataBytes += 8;
                }
        }
        (void)sink;
    }
    if (part2) {
        std::printf("2. walk 1M rows x %d fields: query %.0f ms, plain QSqlQuery %.0f ms, ratio %.2f (target <= 1.5)\n",
                    fieldCount, walkMs, plainMs, walkMs / plainMs);
        std::printf("4. memory kept by the walked query: %.0f MB for %.0f MB of data (%.1fx)\n", keptKb / 1024.0,
                    dataBytes / 1048576.0, keptKb * 1024.0 / double(dataBytes));
    }

    // 3. 10,000 rows through cached updates in one apply, against a prepared INSERT loop (best of three)
    const QDateTime stamp(QDate(2026, 12, 21), QTime(10, 0));
    double baseMs = 1e300, cachedMs = 1e300;
    for (int rep = 0; rep < 3; ++rep) {
        const QString a = QStringLiteral("INS_A%1").arg(rep), b = QStringLiteral("INS_B%1").arg(rep);
        d.execute(QStringLiteral("CREATE TABLE %1 ").arg(a) + QString::fromLatin1(columns).arg(a));
        d.execute(QStringLiteral("CREATE TABLE %1 ").arg(b) + QString::fromLatin1(columns).arg(b));
        {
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
                q.bindValue(4, backend == db::Backend::SQLite ? QVariant(stamp.toString("yyyy-MM-dd HH:mm:ss")) : QVariant(stamp));
                q.bindValue(5, QStringLiteral("文本"));
                q.bindValue(6, i * 1.5);
                q.bindValue(7, QStringLiteral("未审核"));
                if (!q.exec()) { std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text())); std::exit(1); }
            }
            d.commit();
            baseMs = std::min(baseMs, msSince(t));
        }
        {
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
            cachedMs = std::min(cachedMs, msSince(t));
        }
    }
    std::printf("3. 10,000 rows: cached updates + apply %.0f ms, prepared INSERT loop %.0f ms, ratio %.2f (target <= 2)\n",
                cachedMs, baseMs, cachedMs / baseMs);
    d.close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString aliasPath = dir.filePath(QStringLiteral("aliases.conf"));
    {
        db::AliasStore store(aliasPath);
        db::AliasDefinition a;
        a.name = QStringLiteral("BenchLink");
        a.setParam(QStringLiteral("PATH"), dir.filePath(QStringLiteral("databases")));
        store.save(a);
        db::Database master;
        master.setAliasStorePath(aliasPath);
        master.setAliasName(QStringLiteral("BenchLink"));
        master.setParams({QStringLiteral("DATABASE NAME=master")});
        master.open();
        master.execute(QStringLiteral("create database BenchDataBase"));
    }
    run(db::Backend::SQLite, aliasPath, QStringLiteral("BenchDataBase"));

    if (qEnvironmentVariableIntValue("DOSSARO_TEST_PG_PORT") > 0) {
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
        std::printf("\n(PostgreSQL skipped: DOSSARO_TEST_PG_PORT not set)\n");
    }
    return 0;
}
