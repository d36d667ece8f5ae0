/*
 * Creates a real database, fills it with a small fixed set of rows and answers which of them a
 * condition selects. One connection creates and drops the database, a second one works inside it,
 * and both find their alias in a store file in a temporary folder. The constructor does the whole
 * setup in order: alias, administrative connection, new database, working connection, tables. The
 * destructor goes the other way, so an object's lifetime is the database's lifetime.
 */
#pragma once
// A throwaway archive-like database for the condition tests, on SQLite or on the PostgreSQL of
// ./test, registered as "DossaroSQLDataBase" so that the library's SQL helpers find it.
//
// FIND_T (alias A in selectedIds):
//   ID NAME         AMOUNT DAY                  CODE        YM
//   1  Apple        10     2003-12-05           2003-12-05  2003年12月
//   2  O'Brien      20.5   2004-12-05           2004-12-05  2004年12月
//   3  50%off       30     2003-11-30           2003-11-30
//   4  apple pie    null   2003-12-31 10:30
//   5  Cherry       -5     null
// FIND_SUB (SUB_OWNER, SUB_NAME, SUB_QTY, SUB_DAY):
//   1 red 3 2003-01-15 / 2 green 7 2004-06-01 / 3 Red 1 null / 2 o'k 2 2003-08-01

#include "lib/ZQFun.h"
#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "tests/support/Postgres.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// Keep only one alive at a time in a process: the database name depends on the process id alone
// and the registered name is fixed, so a second object would claim both names of the first.
class FindTestDatabase {
public:
    explicit FindTestDatabase(db::Backend backend, bool withFixture = true)
        : m_backend(backend)
    {
        db::AliasDefinition alias;
        alias.name = QStringLiteral("FindTestLink");
        alias.backend = backend;
        if (backend == db::Backend::SQLite) {
            alias.setParam(QStringLiteral("PATH"), m_folder.path());
        } else {
            const auto pg = testsupport::postgres();
            alias.setParam(QStringLiteral("SERVER NAME"), pg.serverName());
            alias.setParam(QStringLiteral("USER NAME"), pg.user);
        }
        // Saved before either connection opens, because both look the alias up in this file by its
        // path. The file lies in the temporary folder, so aliases set up on the machine are left
        // alone.
        db::AliasStore store(m_folder.path() + QStringLiteral("/aliases.conf"));
        store.save(alias);

        // The process id keeps test programs that run side by side on one server out of each
        // other's database.
        m_name = QStringLiteral("dossaro_find_%1").arg(QCoreApplication::applicationPid());
        m_master = std::make_unique<db::Database>();
        m_master->setAliasStorePath(store.filePath());
        m_master->setAliasName(alias.name);
        m_master->setDatabaseName(QStringLiteral("FindTestMaster"));
        m_master->setParams({QStringLiteral("DATABASE NAME=master")});
        m_master->open();
        // Clears what an earlier process with the same id may have left. Usually there is nothing
        // to drop, so the error is expected and ignored; a failure of the create below is not.
        try {
            m_master->execute(QStringLiteral("drop database ") + m_name);
        } catch (const core::Error &) {
        }
        m_master->execute(QStringLiteral("create database ") + m_name);

        m_database = std::make_unique<db::Database>();
        m_database->setAliasStorePath(store.filePath());
        m_database->setAliasName(alias.name);
        m_database->setDatabaseName(DossaroSQLDataBase);
        m_database->setParams({QStringLiteral("DATABASE NAME=") + m_name});
        m_database->open();
        if (withFixture)
            createFixture();
    }

    // The working connection is closed first, since PostgreSQL refuses to drop a database that is
    // still in use. Errors of the drop are caught because an exception leaving a destructor ends
    // the program.
    ~FindTestDatabase()
    {
        m_database.reset();
        if (m_master) {
            try {
                m_master->execute(QStringLiteral("drop database ") + m_name);
            } catch (const core::Error &) {
            }
        }
    }

    bool isOpen() const { return m_database && m_database->connected(); }
    db::Database &database() { return *m_database; }

    void exec(const QString &sql, const QVariantMap &params = {}) { m_database->execute(sql, params); }

    // The ids of FIND_T (alias A) that the condition selects, in order.
    QList<int> selectedIds(const QString &condition)
    {
        db::Query q;
        q.setDatabaseName(DossaroSQLDataBase);
        q.setParamCheck(false);
        // The condition must not be empty, or the statement would read WHERE (). It may name
        // columns bare or through A. With AMOUNT <> 20.5 the result is 1, 3, 5: row 2 is equal,
        // and row 4 is null, so the comparison is not true for it.
        q.sql().setText(QStringLiteral("SELECT A.ID FROM FIND_T A WHERE (") + condition +
                        QStringLiteral(") ORDER BY A.ID"));
        q.open();
        QList<int> ids;
        for (q.first(); !q.eof(); q.next())
            ids.append(q.fieldByName(QStringLiteral("ID")).asInteger());
        q.close();
        return ids;
    }

private:
    // The rows are picked for their edge cases: a quote in O'Brien, a LIKE wildcard in 50%off,
    // Apple beside apple pie for upper and lower case, a negative amount, nulls, and one day with
    // a time. Tests rely on the exact ids and values, so a changed row changes their expected
    // lists.
    void createFixture()
    {
        exec(QStringLiteral("CREATE TABLE FIND_T (ID INT NOT NULL, NAME VARCHAR(20) NULL, AMOUNT NUMERIC(10,2) NULL, "
                            "DAY DATETIME NULL, CODE VARCHAR(10) NULL, YM VARCHAR(20) NULL, "
                            "CONSTRAINT PK_FIND_T PRIMARY KEY (ID))"));
        // No key on SUB_OWNER: owner 2 has two rows, while 4 and 5 have none.
        exec(QStringLiteral("CREATE TABLE FIND_SUB (SUB_OWNER INT NOT NULL, SUB_NAME VARCHAR(20) NULL, "
                            "SUB_QTY INT NULL, SUB_DAY DATETIME NULL)"));
        const auto day = [](int y, int m, int d, int h = 0, int n = 0) {
            return QVariant(QDateTime(QDate(y, m, d), QTime(h, n)));
        };
        // A default QVariant is invalid and stands for NULL in the rows below, which is why the
        // nullable columns are QVariant and not plain types.
        const QVariant null;
        struct Row {
            int id;
            QString name;
            QVariant amount, day, code, ym;
        };
        const QList<Row> rows = {
            {1, QStringLiteral("Apple"), 10.0, day(2003, 12, 5), QStringLiteral("2003-12-05"), QStringLiteral("2003年12月")},
            {2, QStringLiteral("O'Brien"), 20.5, day(2004, 12, 5), QStringLiteral("2004-12-05"), QStringLiteral("2004年12月")},
            {3, QStringLiteral("50%off"), 30.0, day(2003, 11, 30), QStringLiteral("2003-11-30"), null},
            {4, QStringLiteral("apple pie"), null, day(2003, 12, 31, 10, 30), null, null},
            {5, QStringLiteral("Cherry"), -5.0, null, null, null},
        };
        // Values are bound as parameters, so the quotes in O'Brien and, further down, o'k need no
        // doubling.
        for (const Row &r : rows)
            exec(QStringLiteral("INSERT INTO FIND_T (ID, NAME, AMOUNT, DAY, CODE, YM) "
                                "VALUES (:ID, :NAME, :AMOUNT, :DAY, :CODE, :YM)"),
                 {{QStringLiteral("ID"), r.id}, {QStringLiteral("NAME"), r.name}, {QStringLiteral("AMOUNT"), r.amount},
                  {QStringLiteral("DAY"), r.day}, {QStringLiteral("CODE"), r.code}, {QStringLiteral("YM"), r.ym}});
        struct Sub {
            int owner;
            QString name;
            int qty;
            QVariant day;
        };
        const QList<Sub> subs = {
            {1, QStringLiteral("red"), 3, day(2003, 1, 15)},
            {2, QStringLiteral("green"), 7, day(2004, 6, 1)},
            {3, QStringLiteral("Red"), 1, null},
            {2, QStringLiteral("o'k"), 2, day(2003, 8, 1)},
        };
        for (const Sub &s : subs)
            exec(QStringLiteral("INSERT INTO FIND_SUB (SUB_OWNER, SUB_NAME, SUB_QTY, SUB_DAY) "
                                "VALUES (:OWNER, :NAME, :QTY, :DAY)"),
                 {{QStringLiteral("OWNER"), s.owner}, {QStringLiteral("NAME"), s.name}, {QStringLiteral("QTY"), s.qty},
                  {QStringLiteral("DAY"), s.day}});
    }

    db::Backend m_backend;
    // Declared before the connections and so destroyed after them; the folder outlives both.
    QTemporaryDir m_folder;
    QString m_name;
    std::unique_ptr<db::Database> m_master;
    std::unique_ptr<db::Database> m_database;
};
