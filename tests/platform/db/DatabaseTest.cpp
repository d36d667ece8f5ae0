// Named connections: the alias store, connecting through "master", creating and dropping
// databases through the translator, transactions, and the registry that queries use.
#include "DbTestBase.h"

#include "platform/core/Exceptions.h"
#include "platform/db/AliasStore.h"
#include "platform/db/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class DatabaseTest : public DbTest {
protected:
    // Turns the outcome of a call into one number: 0 when nothing is thrown, the engine code when
    // the error carries one, and 1 for a core::Error without a code. Exceptions of other types are
    // not caught and fail the test.
    static quint16 codeOf(const std::function<void()> &f)
    {
        try { f(); } catch (const core::Error &e) { return db::engineCode(e) ? db::engineCode(e) : 1; }
        return 0;
    }
    // Opens a further connection, called Probe, through the fixture's alias but to the database
    // named by the caller. If open() throws, the unique_ptr destroys the half-made object on the
    // way out. The two added parameters let a test check that they can be read back.
    std::unique_ptr<db::Database> connectTo(const QString &physical)
    {
        auto d = std::make_unique<db::Database>();
        d->setAliasStorePath(fixture->aliasStorePath());
        d->setAliasName(fixture->aliasName());
        d->setDatabaseName("Probe");
        d->setParams(fixture->params(physical) << "BLOB SIZE=88200" << "ENABLE BCD=True");
        d->open();
        return d;
    }
};

TEST_P(DatabaseTest, CreateAndDropDatabaseThroughMaster)
{
    const QString name = sqlite() ? QString("DossaroDataBase") : testsupport::TestDatabase::scratchName();
    auto master = fixture->connectMaster();
    EXPECT_TRUE(master->isMaster());
    // connecting to a database that does not exist fails and creates nothing
    EXPECT_EQ(codeOf([&] { connectTo(name); }), core::engine::CannotOpen);
    if (sqlite()) {
        EXPECT_FALSE(QFileInfo::exists(fixture->databaseFolder() + "/" + name));
    }
    // the probe of the connection road: create, drop, create again
    master->execute("create database " + name);
    // Only failure is required here, whatever its code, so any non-zero result will do.
    EXPECT_NE(codeOf([&] { master->execute("create database " + name); }), 0);   // exists
    master->execute("drop database " + name);
    master->execute("create database " + name);
    {
        // This connection is still open when the drop is tried, hence ObjectInUse. The end of the
        // block destroys it, and only then can the drop below succeed.
        auto d = connectTo(name);
        EXPECT_TRUE(d->connected());
        EXPECT_EQ(d->param("blob size"), "88200");
        d->execute("CREATE TABLE T (A VARCHAR(4) NULL)");
        EXPECT_EQ(codeOf([&] { master->execute("drop database " + name); }), core::engine::ObjectInUse);
    }
    master->execute("drop database " + name);
    EXPECT_EQ(codeOf([&] { connectTo(name); }), core::engine::CannotOpen);
    if (sqlite()) {   // a database name is a file of the folder, not a path
        EXPECT_EQ(codeOf([&] { master->execute("create database [../outside]"); }), core::engine::CannotOpen);
        EXPECT_FALSE(QFileInfo::exists(fixture->databaseFolder() + "/../outside"));
        EXPECT_EQ(codeOf([&] { connectTo("../TestDataBase"); }), core::engine::CannotOpen);
    }
}

TEST_P(DatabaseTest, FailingStatementDoesNotPoisonLaterOnes)
{
    exec("CREATE TABLE T (A INT NOT NULL, CONSTRAINT PK_T PRIMARY KEY (A))");
    // autocommit: the probe fails, the next statement runs
    EXPECT_NE(codeOf([&] { exec("CREATE TABLE T (A INT NULL)"); }), 0);
    exec("INSERT INTO T (A) VALUES (1)");
    // in a transaction too: only the failing statement is undone
    database().startTransaction();
    // Sets up the second duplicate: 1 is already committed by autocommit, while 2 exists only
    // inside this transaction. The failing inserts below collide with one or the other.
    exec("INSERT INTO T (A) VALUES (2)");
    EXPECT_EQ(codeOf([&] { exec("INSERT INTO T (A) VALUES (1)"); }), core::engine::KeyViolation);
    EXPECT_NE(codeOf([&] { exec("CREATE TABLE T (A INT NULL)"); }), 0);
    {
        auto probe = query("CREATE TABLE T (A INT NULL)");   // as the schema code runs it
        probe->setParamCheck(false);
        EXPECT_NE(codeOf([&] { probe->execSql(); }), 0);
        // The select is left open on purpose, so that the next statement fails while a result of
        // the same transaction is still in use.
        auto select = query("SELECT A FROM T WHERE A > 0");   // a read in the transaction, then a failure
        select->open();
        EXPECT_NE(codeOf([&] { exec("SELECT * FROM NO_SUCH_TABLE"); }), 0);
    }
    // prepared statements (the second time from the statement cache) and a dataset's generated
    // insert (prepared, then reused) fail alone as well
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(codeOf([&] { database().execute("INSERT INTO T (A) VALUES (:A)", {{"A", 1}}); }),
                  core::engine::KeyViolation);
    {
        auto live = query("SELECT A FROM T");
        live->setRequestLive(true);
        live->open();
        for (int i = 0; i < 2; ++i) {
            // Each round appends a row with the value 2, whose post must fail. The cancel
            // afterwards discards the rejected row, so the second round starts from a clean
            // append.
            live->append();
            live->fieldByName("A").setAsInteger(2);
            EXPECT_EQ(codeOf([&] { live->post(); }), core::engine::KeyViolation);
            live->cancel();
        }
    }
    // This insert has to work after all the failures above. The commit then keeps 1, 2 and 3,
    // which shows that no failure undid the earlier 2 or blocked the later 3.
    exec("INSERT INTO T (A) VALUES (3)");
    database().commit();
    EXPECT_EQ(rows("SELECT A FROM T ORDER BY A"), (QStringList{"1", "2", "3"}));
    database().startTransaction();
    exec("INSERT INTO T (A) VALUES (4)");
    database().rollback();
    // The count is 3 and not 4, because the rollback removed the row inserted after the commit.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM T"), QStringList{"3"});
    EXPECT_FALSE(database().inTransaction());
}

TEST_P(DatabaseTest, QueriesFindTheirDatabaseByName)
{
    // The lookup ignores case and returns the fixture's own object, not a copy, so the addresses
    // can be compared.
    EXPECT_EQ(db::Database::find("dossarosqldatabase"), &database());
    EXPECT_EQ(db::Database::find("nobody"), nullptr);
    auto q = query("SELECT 1");
    // An unknown name is accepted when it is set; the error comes only when the query is opened.
    q->setDatabaseName("nobody");
    EXPECT_THROW(q->open(), core::DatabaseError);
    exec("CREATE TABLE T (A INT NULL)");
    auto open = query("SELECT * FROM T");
    open->open();
    database().close();   // closing the database closes its queries
    EXPECT_FALSE(open->active());
    database().open();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM T"), QStringList{"0"});
    // T was created without a primary key, and that gives an empty result and no error.
    EXPECT_TRUE(database().primaryKey("T").isEmpty());
}

TEST_P(DatabaseTest, BackupAndRestore)
{
    exec("CREATE TABLE T (A VARCHAR(10) NULL)");
    exec("INSERT INTO T (A) VALUES ('before')");
    QTemporaryDir dir;
    const QString file = dir.filePath("某某档案馆roveradu2026-12-15 09.30备份文件");
    auto master = fixture->connectMaster();
    master->execute("BACKUP DATABASE " + fixture->physicalName() + " TO DISK = :PATH", {{"PATH", file}});
    EXPECT_TRUE(QFileInfo::exists(file));
    // Changes the row after the backup was taken, so that a restore can be told from no restore:
    // only a real one brings 'before' back.
    exec("UPDATE T SET A = 'after'");
    EXPECT_EQ(codeOf([&] { master->execute("RESTORE DATABASE " + fixture->physicalName() + " FROM DISK = :PATH", {{"PATH", file}}); }),
              core::engine::ObjectInUse);
    // The restore just above was refused because this connection was open. Closing it first is
    // what lets the same statement succeed.
    database().close();
    master->execute("RESTORE DATABASE " + fixture->physicalName() + " FROM DISK = :PATH", {{"PATH", file}});
    database().open();
    // The condition is in capitals and the stored text is not: the comparison ignores case, while
    // the value comes back as it was written.
    EXPECT_EQ(rows("SELECT A FROM T WHERE A = 'BEFORE'"), QStringList{"before"});
    EXPECT_NE(codeOf([&] { master->execute("RESTORE DATABASE " + fixture->physicalName() + " FROM DISK = :PATH",
                                           {{"PATH", dir.filePath("missing")}}); }), 0);
}

TEST(AliasStore, MissingAliasIsCreatedWithTheEmbeddedDefault)
{
    QTemporaryDir dir;
    db::AliasStore store(dir.filePath("aliases.conf"));
    EXPECT_FALSE(store.exists("DossaroSQLLink"));
    // It is find that creates the missing alias; the exists call before it returned false and the
    // one after it, in another case, returns true.
    const db::AliasDefinition a = store.find("DossaroSQLLink");
    EXPECT_EQ(a.backend, db::Backend::SQLite);
    EXPECT_FALSE(a.param("PATH").isEmpty());
    EXPECT_TRUE(store.exists("dossarosqllink"));
    db::AliasDefinition pg;
    pg.name = "Server";
    pg.backend = db::Backend::PostgreSQL;
    pg.setParam("SERVER NAME", "10.1.2.3:5433");
    ASSERT_TRUE(store.save(pg));
    // A second store on the same path sees only what reached the file. It must list two names: the
    // alias created by find and the saved Server.
    db::AliasStore again(dir.filePath("aliases.conf"));
    EXPECT_EQ(again.find("SERVER").backend, db::Backend::PostgreSQL);
    EXPECT_EQ(again.find("SERVER").param("server name"), "10.1.2.3:5433");
    EXPECT_EQ(again.names().size(), 2);
    EXPECT_EQ(QFileInfo(dir.filePath("aliases.conf")).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

} // namespace

// Runs every TEST_P of this suite once per backend. The AliasStore test is a plain TEST and runs
// once, without the fixture.
INSTANTIATE_DB_SUITE(DatabaseTest);
