// The connections a database holds beside its own for the rows of open lists: given back when
// a list closes or is read to its end, closed once idle for a while, refused ones read on the
// database's own connection instead, and every connection named after the program so that the
// server's list of sessions shows who holds which. Both backends where it means something.
#include "DbTestBase.h"

#include "platform/core/Exceptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

namespace {

constexpr int Rows = 20000;

class SideConnectionsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped()) return;
        db::Database::setSideConnectionIdleTime(300);
        exec("CREATE TABLE ZQ_LIST (ID INT NOT NULL, NAME VARCHAR(30) NULL, CONSTRAINT PK_ZQ_LIST PRIMARY KEY (ID))");
        QSqlQuery q(database().connection());
        ASSERT_TRUE(q.exec(sqlite() ? QString("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                              "INSERT INTO ZQ_LIST SELECT x, 'name ' || x FROM c").arg(Rows)
                                    : QString("INSERT INTO zq_list SELECT x, 'name ' || x FROM generate_series(1, %1) x").arg(Rows)))
            << q.lastError().text().toStdString();
    }
    void TearDown() override
    {
        db::Database::setSideConnectionIdleTime(db::Database::DefaultSideConnectionIdleMs);
        db::Database::setApplicationName(QString());
        DbTest::TearDown();
    }
    std::unique_ptr<db::Query> openList(db::Database &on, int read = 10)
    {
        auto list = std::make_unique<db::Query>();
        list->setDatabaseName(on.databaseName());
        list->sql().setText("SELECT ID, NAME FROM ZQ_LIST ORDER BY ID");
        list->open();
        for (int i = 1; i < read; ++i) list->next();
        return list;
    }
    QString lookup(db::Database &on, int id)
    {
        db::Query q;
        q.setDatabaseName(on.databaseName());
        q.sql().setText("SELECT NAME FROM ZQ_LIST WHERE ID = :ID");
        q.paramByName("ID").setAsInteger(id);
        q.open();
        const QString name = q.fieldByName("NAME").asString();
        q.close();
        return name;
    }
    // The sessions of the scratch database by application name (PostgreSQL), as the server
    // lists them; asked on a connection of the test's own.
    QMap<QString, int> sessions()
    {
        if (!m_observer) m_observer = fixture->connectMaster("SideConnectionsObserver");
        QSqlQuery q(m_observer->connection());
        q.prepare("SELECT application_name, count(*) FROM pg_stat_activity WHERE datname = ? GROUP BY 1");
        q.addBindValue(fixture->physicalName().toLower());
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QMap<QString, int> out;
        while (q.next()) out[q.value(0).toString()] = q.value(1).toInt();
        return out;
    }
    int serverSessions()
    {
        int n = 0;
        for (int c : sessions()) n += c;
        return n;
    }
    // Lets the event loop run (the idle connections are closed by a timer) for `ms`.
    static void wait(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
    }
    std::unique_ptr<db::Database> m_observer;
};

// Lists and lookups take side connections and give them back when they close or are read to
// their end; once idle for a while they are closed, so that only the database's own remains,
// whatever was opened before. A list that stays open keeps its own.
TEST_P(SideConnectionsTest, SideConnectionsGoBackAndAreClosedWhenIdle)
{
    auto first = openList(database());
    auto second = openList(database());
    EXPECT_EQ(lookup(database(), 15000), "name 15000");
    EXPECT_EQ(database().openConnections(), 4);   // its own, two lists, the lookup's
    if (!sqlite()) {
        EXPECT_EQ(serverSessions(), 4);
    }

    first->close();
    second->last();   // read to its end: its connection goes back as well
    EXPECT_TRUE(second->allRecordsLoaded());
    wait(600);
    EXPECT_EQ(database().openConnections(), 1);
    if (!sqlite()) {
        EXPECT_EQ(serverSessions(), 1);
    }

    // a list that stays open keeps its connection; the idle ones around it go
    auto kept = openList(database());
    EXPECT_EQ(lookup(database(), 7), "name 7");
    wait(600);
    EXPECT_EQ(database().openConnections(), 2);
    kept->next();
    EXPECT_EQ(kept->fieldByName("ID").asInteger(), 11);
    kept.reset();
    wait(600);
    EXPECT_EQ(database().openConnections(), 1);
    // and the next list gets a new one
    EXPECT_EQ(openList(database(), 3)->fieldByName("NAME").asString(), "name 3");
}

// A server that refuses further connections (here a role allowed one): the lists are read on
// the database's own connection, whole and without an error, and lookups beside them work.
TEST_P(SideConnectionsTest, ARefusedSideConnectionReadsOnTheOwnConnection)
{
    if (sqlite()) GTEST_SKIP() << "SQLite opens every connection it is asked for";
    const QString role = QStringLiteral("dossaro_one_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    exec(QStringLiteral("CREATE ROLE %1 LOGIN CONNECTION LIMIT 1").arg(role));
    struct DropRole {
        testsupport::TestDatabase *fixture;
        QString role;
        ~DropRole()
        {
            try {
                fixture->exec(QStringLiteral("DROP OWNED BY %1").arg(role));
                fixture->connectMaster("SideConnectionsRoleDrop")->execute(QStringLiteral("DROP ROLE %1").arg(role));
            } catch (...) {
            }
        }
    } dropRole{fixture.get(), role};
    exec(QStringLiteral("GRANT SELECT, UPDATE ON ZQ_LIST TO %1").arg(role));
    {
        db::Database limited;
        limited.setAliasStorePath(fixture->aliasStorePath());
        limited.setAliasName(fixture->aliasName());
        limited.setDatabaseName("LimitedDesk");
        QStringList params = fixture->params(fixture->physicalName());
        params.replaceInStrings(QRegularExpression("^USER NAME=.*"), "USER NAME=" + role);
        limited.setParams(params);
        limited.open();

        auto first = openList(limited);
        auto second = openList(limited, 5);
        EXPECT_EQ(second->fieldByName("ID").asInteger(), 5);
        EXPECT_EQ(lookup(limited, 15000), "name 15000");
        EXPECT_EQ(limited.queryValue("SELECT COUNT(*) FROM ZQ_LIST").toInt(), Rows);
        EXPECT_EQ(limited.execute("UPDATE ZQ_LIST SET NAME = 'changed' WHERE ID = 3"), 1);
        EXPECT_EQ(first->recordCount(), Rows);
        EXPECT_EQ(second->recordCount(), Rows);
        ASSERT_TRUE(first->locate("ID", 19000));
        EXPECT_EQ(first->fieldByName("NAME").asString(), "name 19000");
        EXPECT_EQ(limited.openConnections(), 1);
        EXPECT_EQ(sessions().value(QString()), 1 + 1);   // the limited desk and the fixture
    }
}

// Every connection carries the program's name; a name given later reaches the databases' own
// connections and the idle side connections at once, a busy one when it is next used.
TEST_P(SideConnectionsTest, EveryConnectionNamesTheProgram)
{
    if (sqlite()) GTEST_SKIP() << "SQLite has no list of sessions";
    db::Database::setApplicationName("Dossaro");
    auto desk = fixture->connectAgain("NamedDesk");
    auto list = openList(*desk);
    EXPECT_EQ(lookup(*desk, 5), "name 5");
    // the fixture's own, the desk's own, the list's, the lookup's
    EXPECT_EQ(sessions(), (QMap<QString, int>{{"Dossaro", 4}}));

    db::Database::setApplicationName("Dossaro 12");
    EXPECT_EQ(sessions(), (QMap<QString, int>{{"Dossaro 12", 3}, {"Dossaro", 1}}));
    list.reset();
    auto next = openList(*desk);   // on the connection the list gave back
    EXPECT_EQ(sessions(), (QMap<QString, int>{{"Dossaro 12", 4}}));

    // what would change the meaning of the connection string is left out of the name
    db::Database::setApplicationName("Dossaro ';x=1 档案");
    auto other = fixture->connectAgain("OddlyNamedDesk");
    EXPECT_EQ(sessions(), (QMap<QString, int>{{"Dossaro x1 ", 4}, {"Dossaro 12", 1}}));
}

INSTANTIATE_DB_SUITE(SideConnectionsTest);

} // namespace
