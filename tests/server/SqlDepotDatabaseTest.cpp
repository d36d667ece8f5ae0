// The file server's database work on its own connection and thread: active users and the queue
// order of a record's stored files, read from tables made here.
#include "DepotFixture.h"

#include "server/SqlDepotDatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace depottest;

namespace {

// An SQLite file in a temporary folder, opened under the connection name depot-tables, which
// serviceDatabase() looks up. An instance must therefore exist before the service's database is
// used and must outlive it.
struct AttachmentTables {
    AttachmentTables()
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("depot-tables"));
        db.setDatabaseName(dir.filePath(QStringLiteral("archive.db")));
        db.open();
        run("CREATE TABLE SYS_USER_TABLE (USE_ID VARCHAR(6), USE_NAME VARCHAR(20), STOP_RIGHT VARCHAR(4))");
        run("CREATE TABLE ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID VARCHAR(16))");
        run("CREATE TABLE ZQ_ARCHIVE_DETAIL_TABLE (DETAIL_RECORD_ID VARCHAR(16), ARCHIVE_RECORD_ID VARCHAR(16))");
        run("CREATE TABLE ZQ_MARCHIVE_MASTER_FILE_TABLE (FILE_RECORD_ID VARCHAR(16), ARCHIVE_RECORD_ID VARCHAR(16))");
        run("CREATE TABLE ZQ_MARCHIVE_MASTER_PICTURE_TABLE (PICTURE_RECORD_ID VARCHAR(16), ARCHIVE_RECORD_ID VARCHAR(16))");
        run("CREATE TABLE ZQ_DARCHIVE_MASTER_FILE_TABLE (FILE_RECORD_ID VARCHAR(16), DETAIL_RECORD_ID VARCHAR(16))");
        run("CREATE TABLE ZQ_DARCHIVE_MASTER_PICTURE_TABLE (PICTURE_RECORD_ID VARCHAR(16), DETAIL_RECORD_ID VARCHAR(16))");
    }
    ~AttachmentTables()
    {
        db.close();
        // Qt wants no handle left on a connection when its name is removed, so the member is
        // emptied first; otherwise removeDatabase warns that the connection is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("depot-tables"));
    }
    // A failing statement is reported with its SQL but does not stop the test, since EXPECT_TRUE
    // is not fatal.
    void run(const QString &sql) { QSqlQuery q(db); EXPECT_TRUE(q.exec(sql)) << sql.toStdString(); }

    // Members are built in this order: dir takes its path from tmp, and db, declared last, is
    // destroyed before the folder is removed.
    QTemporaryDir tmp;
    QDir dir{tmp.path()};
    QSqlDatabase db;
};

std::unique_ptr<depot::DepotDatabase> serviceDatabase()
{
    // A function that makes the connection is handed over, not a connection, because Qt allows a
    // connection to be used only in the thread that created it.
    return std::make_unique<depot::OwnThreadDatabase>(
        [] { return depot::SqlDepotDatabase::cloneOf(QStringLiteral("depot-tables")); });
}

TEST(SqlDepotDatabase, QueueOrderOfAnArchiveWithDetails)
{
    AttachmentTables t;
    t.run("INSERT INTO ZQ_ARCHIVE_MASTER_TABLE VALUES ('A1'), ('A2')");
    t.run("INSERT INTO ZQ_ARCHIVE_DETAIL_TABLE VALUES ('D1', 'A1'), ('D2', 'A1'), ('D9', 'A2')");
    t.run("INSERT INTO ZQ_DARCHIVE_MASTER_FILE_TABLE VALUES ('DF1', 'D1'), ('DF2', 'D2'), ('DF9', 'D9')");
    t.run("INSERT INTO ZQ_DARCHIVE_MASTER_PICTURE_TABLE VALUES ('DP1', 'D1'), ('DP2', 'D2')");
    t.run("INSERT INTO ZQ_MARCHIVE_MASTER_FILE_TABLE VALUES ('MF1', 'A1'), ('MF9', 'A2')");
    t.run("INSERT INTO ZQ_MARCHIVE_MASTER_PICTURE_TABLE VALUES ('MP9', 'A2')");
    t.run("INSERT INTO ZQ_MARCHIVE_MASTER_FILE_TABLE VALUES ('MF3', 'A3')");   // archive row already gone

    auto database = serviceDatabase();
    Depot depot(database.get());
    // Each call uses a new client, drops the first answer (the user check) and returns the second,
    // the result of the deletion.
    auto reply = [&](const QByteArray &arg) {
        Client client(depot.service.port());
        client.send(command("DELETE_MASTER", arg));
        client.next();
        return client.next();
    };
    t.run("INSERT INTO SYS_USER_TABLE VALUES ('001', 'tester', '有效'), ('002', 'stopped', '停用')");
    // The id is sent in lower case, yet the entries expected below carry A1.
    EXPECT_EQ(reply("ZQ_ARCHIVE_MASTER_TABLE|a1"), "DELETE_END");
    EXPECT_EQ(reply("ZQ_ARCHIVE_DETAIL_TABLE|D9"), "DELETE_END");
    EXPECT_EQ(reply("ZQ_ARCHIVE_MASTER_TABLE|A3"), "DELETE_END");
    EXPECT_EQ(reply("ZQ_ARCHIVE_MASTER_TABLE|NONE"), "DELETE_END");
    using Entry = QPair<QByteArray, QByteArray>;
    // For A1 the details come first, each with its file before its picture (DF1, DP1, then DF2,
    // DP2), and the archive's own MF1 last. Deleting detail D9 queues only DF9, under the detail's
    // id, and leaves MF9 and MP9 of its archive A2 alone. A3 still yields MF3 without an archive
    // row, and NONE adds nothing.
    EXPECT_EQ(depot.store.pendingDeletes(),
              (QList<Entry>{{"DF1", "A1"}, {"DP1", "A1"}, {"DF2", "A1"}, {"DP2", "A1"}, {"MF1", "A1"},
                            {"DF9", "D9"}, {"MF3", "A3"}}));

    // Active users only.
    Client stopped(depot.service.port());
    // This user has a row in the table, so the refusal comes from the STOP_RIGHT value and not
    // from an unknown name.
    stopped.send(command("DELETE_FILE_CHECK", "K", "stopped002"));
    EXPECT_EQ(stopped.next(), "USE_ERROR");
}

TEST(SqlDepotDatabase, AFailingQueryClosesWithoutReply)
{
    AttachmentTables t;
    t.run("INSERT INTO SYS_USER_TABLE VALUES ('001', 'tester', '有效')");
    // The user table stays intact, so the check passes with USE_OK and the failure comes only when
    // the files are looked up.
    t.run("DROP TABLE ZQ_ARCHIVE_DETAIL_TABLE");
    auto database = serviceDatabase();
    Depot depot(database.get());
    Client client(depot.service.port());
    client.send(command("DELETE_MASTER", "ZQ_ARCHIVE_MASTER_TABLE|A1"));
    EXPECT_EQ(client.next(), "USE_OK");
    EXPECT_EQ(client.next(), "<closed>");
    EXPECT_TRUE(depot.store.pendingDeletes().isEmpty());
}

TEST(SqlDepotDatabase, NoConnectionMeansEveryCheckFails)
{
    // Construction stands outside EXPECT_THROW, so the missing connection has to show at the first
    // query, not here.
    depot::OwnThreadDatabase database([] { return depot::SqlDepotDatabase::cloneOf(QStringLiteral("no-such-connection")); });
    EXPECT_THROW(database.activeUsers(), core::DatabaseError);
}

} // namespace
