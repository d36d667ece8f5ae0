// A database server that drops the program's connections (a restart, an administrator ending
// the sessions): outside a transaction the statement runs once more on a new connection;
// inside one the transaction fails with ConnectionLost and the next one works; while the server
// takes no connections the statements fail with its reason and work again once it does. The
// server here drops the sessions of the test's own database only, as a restart does, so that
// the tests running beside it on the same server go on. PostgreSQL (SQLite has no server).
#include "DbTestBase.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <functional>

namespace {

class ReconnectTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped()) return;
        if (sqlite()) GTEST_SKIP() << "SQLite has no server that could drop a connection";
        exec("CREATE TABLE ZQ_ITEM (ID INT NOT NULL, NAME VARCHAR(30) NULL, CONSTRAINT PK_ZQ_ITEM PRIMARY KEY (ID))");
        for (int i = 1; i <= 3000; ++i)
            exec(QString("INSERT INTO ZQ_ITEM (ID, NAME) VALUES (%1, 'name %1')").arg(i));
        m_server = fixture->connectMaster("ReconnectServerSide");
    }
    void TearDown() override
    {
        if (m_server) allowConnections(true);
        m_server.reset();
        DbTest::TearDown();
    }
    QString physical() const { return fixture->physicalName().toLower(); }
    // What a restart does to the sessions of the database.
    void dropSessions() { ASSERT_TRUE(testsupport::dropSessions(physical())); }
    // A server that is down, for this database: it takes no new connections.
    void allowConnections(bool allow)
    {
        QSqlQuery q(m_server->connection());
        ASSERT_TRUE(q.exec(QString("ALTER DATABASE %1 ALLOW_CONNECTIONS %2").arg(physical(), allow ? "true" : "false")))
            << q.lastError().text().toStdString();
    }
    QString nameOf(int id) { return database().queryValue("SELECT NAME FROM ZQ_ITEM WHERE ID = :ID", {{"ID", id}}).toString(); }
    // The names as another workstation reads them.
    QString committedName(int id)
    {
        auto other = fixture->connectAgain("ReconnectOtherDesk");
        return other->queryValue("SELECT NAME FROM ZQ_ITEM WHERE ID = :ID", {{"ID", id}}).toString();
    }
    static quint16 code(const std::function<void()> &step)
    {
        try {
            step();
        } catch (const core::Error &e) {
            return db::engineCode(e) ? db::engineCode(e) : 1;
        }
        return 0;
    }
    std::unique_ptr<db::Database> m_server;
};

// Every way a statement reaches the server, each after the server dropped every connection:
// the statement works on a new one, and the database goes on as before.
TEST_P(ReconnectTest, OutsideATransactionTheStatementRunsOnceMoreOnANewConnection)
{
    struct Case { const char *label; std::function<void()> step; };
    auto list = [&](const QString &sql) {
        auto q = query(sql);
        q->open();
        const int n = q->recordCount();
        q->close();
        return n;
    };
    const QList<Case> cases = {
        {"a lookup", [&] { EXPECT_EQ(nameOf(5), "name 5"); }},
        {"a change", [&] { EXPECT_EQ(database().execute("UPDATE ZQ_ITEM SET NAME = 'changed' WHERE ID = 2"), 1); }},
        {"a change through a prepared statement", [&] {
             EXPECT_EQ(database().execute("UPDATE ZQ_ITEM SET NAME = :N WHERE ID = :ID", {{"N", "again"}, {"ID", 2}}), 1);
         }},
        {"a list", [&] { EXPECT_EQ(list("SELECT ID, NAME FROM ZQ_ITEM"), 3000); }},
        {"a statement of a dataset", [&] {
             auto q = query("DELETE FROM ZQ_ITEM WHERE ID = :ID");
             q->paramByName("ID").setAsInteger(3000);
             q->execSql();
             EXPECT_EQ(q->rowsAffected(), 1);
         }},
        {"a transaction begun", [&] {
             database().startTransaction();
             database().execute("UPDATE ZQ_ITEM SET NAME = 'in one' WHERE ID = 4");
             database().commit();
             EXPECT_EQ(committedName(4), "in one");
         }},
        {"cached updates applied", [&] {
             auto q = query("SELECT ID, NAME FROM ZQ_ITEM WHERE ID = 6");
             q->setCachedUpdates(true);
             q->open();
             q->edit();
             q->fieldByName("NAME").setAsString("cached");
             q->post();
             dropSessions();
             q->applyUpdates();
             q->commitUpdates();
             EXPECT_EQ(committedName(6), "cached");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        dropSessions();
        c.step();
        EXPECT_FALSE(database().inTransaction());
        EXPECT_EQ(nameOf(1), "name 1");
    }
    EXPECT_EQ(committedName(2), "again");
}

// A transaction whose connection the server drops is gone: the statement that finds it out,
// or the commit, fails with ConnectionLost, and so does every statement until the caller ends
// the transaction; nothing of it is in the database, and the same work done again in a new
// transaction is saved.
TEST_P(ReconnectTest, InsideATransactionTheTransactionFailsAndTheNextOneWorks)
{
    for (bool atCommit : {false, true}) {
        SCOPED_TRACE(atCommit ? "dropped before the commit" : "dropped before a statement");
        database().startTransaction();
        database().execute("UPDATE ZQ_ITEM SET NAME = 'lost' WHERE ID = 7");
        dropSessions();
        const quint16 failed = code([&] {
            if (!atCommit) database().execute("UPDATE ZQ_ITEM SET NAME = 'lost too' WHERE ID = 8");
            database().commit();
        });
        EXPECT_EQ(failed, core::engine::ConnectionLost);
        if (!atCommit) {
            // until the caller ends it, nothing of the transaction runs outside it
            EXPECT_TRUE(database().inTransaction());
            EXPECT_EQ(code([&] { database().execute("UPDATE ZQ_ITEM SET NAME = 'outside' WHERE ID = 9"); }),
                      core::engine::ConnectionLost);
            EXPECT_EQ(code([&] { query("SELECT NAME FROM ZQ_ITEM WHERE ID = 9")->open(); }), core::engine::ConnectionLost);
        }
        database().rollback();   // what the callers do after a failure: nothing is left
        EXPECT_FALSE(database().inTransaction());
        EXPECT_EQ(committedName(7), "name 7");
        EXPECT_EQ(committedName(9), "name 9");
        EXPECT_EQ(committedName(8), "name 8");

        database().startTransaction();
        database().execute("UPDATE ZQ_ITEM SET NAME = 'saved' WHERE ID = 7");
        database().commit();
        EXPECT_EQ(committedName(7), "saved");
        database().execute("UPDATE ZQ_ITEM SET NAME = 'name 7' WHERE ID = 7");
    }
}

// Cached updates whose apply loses its connection while the server works on a row (here it
// waits for another desk's lock when the server drops it): the apply fails with
// ConnectionLost, the dataset keeps the changes it had, and applying them again saves them.
TEST_P(ReconnectTest, AnApplyThatLosesItsConnectionKeepsItsChangesForTheNextApply)
{
    auto other = fixture->connectAgain("ReconnectLockingDesk");
    other->startTransaction();
    other->execute("UPDATE ZQ_ITEM SET NAME = 'other desk' WHERE ID = 9");

    auto q = query("SELECT ID, NAME FROM ZQ_ITEM WHERE ID IN (9, 10) ORDER BY ID");
    q->setCachedUpdates(true);
    q->open();
    q->edit();
    q->fieldByName("NAME").setAsString("typed 9");
    q->post();
    q->next();
    q->edit();
    q->fieldByName("NAME").setAsString("typed 10");
    q->post();

    // the server drops the desk's connections once its update waits for the lock
    testsupport::LockWaitDropper server(physical());
    const quint16 failed = code([&] { q->applyUpdates(); });
    ASSERT_TRUE(server.join());
    EXPECT_EQ(failed, core::engine::ConnectionLost);
    EXPECT_TRUE(q->updatesPending());
    other->rollback();

    q->applyUpdates();
    q->commitUpdates();
    EXPECT_EQ(committedName(9), "typed 9");
    EXPECT_EQ(committedName(10), "typed 10");
}

// While the server takes no connections the statements fail with its reason, the program's
// lists among them; once it takes them again the next statement works.
TEST_P(ReconnectTest, WhileTheServerIsAwayStatementsFailWithItsReasonAndWorkOnceItIsBack)
{
    allowConnections(false);
    dropSessions();
    for (int round = 0; round < 2; ++round) {
        try {
            nameOf(1);
            ADD_FAILURE() << "a statement worked without a server";
        } catch (const core::EngineError &e) {
            EXPECT_EQ(db::engineCode(e), core::engine::CannotOpen);
            EXPECT_TRUE(e.message().contains("not currently accepting connections")) << e.message().toStdString();
        }
        auto list = query("SELECT ID FROM ZQ_ITEM");
        EXPECT_THROW(list->open(), core::EngineError);
    }
    allowConnections(true);
    EXPECT_EQ(nameOf(1), "name 1");
    auto list = query("SELECT ID FROM ZQ_ITEM");
    list->open();
    EXPECT_EQ(list->recordCount(), 3000);
}

INSTANTIATE_DB_SUITE(ReconnectTest);

} // namespace
