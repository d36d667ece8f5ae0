// The client routines of the document protocol, against the file server and against scripted
// fake servers for the failures a correct server never shows.
#include "DepotFixture.h"

#include "lib/FileServerUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/net/TcpServer.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"
#include "tests/support/fileserver/FileServer.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace depottest;
using testsupport::Responder;

namespace {

TEST(FileServerClient, UploadDownloadAndDeleteRealFiles)
{
    Depot depot;
    ClientSession s(depot.service.port());
    for (qint64 size : {1, 32768, 70000, 1000000}) {
        SCOPED_TRACE(size);
        const QByteArray bytes = pattern(size, int(size));
        s.write("up.bin", bytes);
        ASSERT_TRUE(FileServerSave(s.client, s.local("up.bin"), QStringLiteral("M0001%1").arg(size)));
        EXPECT_EQ(depot.contents(QStringLiteral("M0001%1").arg(size)), bytes);
        s.write("down.bin", "stale contents");
        ASSERT_TRUE(FileServerReceive(s.client, s.local("down.bin"), QStringLiteral("m0001%1").arg(size)));
        EXPECT_EQ(s.read("down.bin"), bytes);
    }
    EXPECT_TRUE(depot.idle());

    depot.fake.archives.insert("A1", {"M00011", "M000132768"});
    EXPECT_TRUE(FileServerDeleteMaster(s.client, QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"), QStringLiteral("A1")));
    EXPECT_TRUE(FileServerDeleteFile(s.client, QStringLiteral("M000170000")));
    depot.store.deletionPass();
    EXPECT_TRUE(QFile::exists(depot.path("M00011")));
    EXPECT_TRUE(FileServerDeleteCheck(s.client, QStringLiteral("A1")));
    EXPECT_TRUE(FileServerDeleteCheck(s.client, QStringLiteral("M000170000")));
    depot.store.deletionPass();
    EXPECT_EQ(QDir(depot.dir.path()).entryList(QDir::Files), QStringList{"M00011000000"});
    EXPECT_FALSE(FileServerDeleteMaster(s.client, QStringLiteral("ZQ_OTHER_TABLE"), QStringLiteral("A1")));
}

TEST(FileServerClient, RefusalsShowTheirMessages)
{
    Depot depot;
    ClientSession s(depot.service.port());
    Responder responder;
    s.write("empty.bin", {});
    responder.message(ui::mrOk, QStringLiteral("文件长度是零,不能保存"));
    EXPECT_FALSE(FileServerSave(s.client, s.local("empty.bin"), QStringLiteral("E1")));

    responder.message(ui::mrOk, QStringLiteral("要传送的文件打开错误"));
    EXPECT_FALSE(FileServerSave(s.client, s.local("missing.bin"), QStringLiteral("E2")));

    responder.message(ui::mrOk, QStringLiteral("文件不存在"));
    EXPECT_FALSE(FileServerReceive(s.client, s.local("x.bin"), QStringLiteral("NONE")));
    EXPECT_FALSE(QFile::exists(s.local("x.bin")));

    depot.put("ZERO", {});
    responder.message(ui::mrOk, QStringLiteral("文件长度是零,不能读取"));
    EXPECT_FALSE(FileServerReceive(s.client, s.local("x.bin"), QStringLiteral("ZERO")));

    // Another client is uploading the same id.
    Client other(depot.service.port());
    other.send(command("SAVE", "BUSY"));
    other.next();
    ASSERT_EQ(other.next(), "BEGIN");
    s.write("busy.bin", "abc");
    responder.message(ui::mrOk, QStringLiteral("连接文件服务器忙"));
    EXPECT_FALSE(FileServerSave(s.client, s.local("busy.bin"), QStringLiteral("busy")));

    CurrentUserName = QStringLiteral("intruder");
    responder.message(ui::mrOk, QStringLiteral("连接文件服务器的用户名称或用户口令错误"));
    EXPECT_FALSE(FileServerDeleteFile(s.client, QStringLiteral("X")));

    FileServerPort = QString();   // no endpoint row: port 0
    responder.message(ui::mrOk, QStringLiteral("不能连接文件服务器,请检查服务器上文件管理服务器是否启动"));
    EXPECT_FALSE(FileServerDeleteFile(s.client, QStringLiteral("X")));

    ServerAddress.clear();
    ServerName = QStringLiteral("no-such-host.invalid");
    responder.message(ui::mrOk, QStringLiteral("没有取到服务器IP,不能连接文件服务器"));
    EXPECT_FALSE(FileServerDeleteFile(s.client, QStringLiteral("X")));
    EXPECT_TRUE(responder.allAnswered());
}

TEST(FileServerClient, TooLargeFileIsRefusedBeforeAnythingIsSent)
{
    std::atomic<int> connections{0};
    net::TcpServer server([&](net::Socket &) { ++connections; });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    ClientSession s(server.port());
    {
        QFile big(s.local("big.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(2147483647)));   // sparse
    }
    Responder responder;
    responder.message(ui::mrOk, QStringLiteral("文件长度超过2GB,不能保存到文件服务器"));
    EXPECT_FALSE(FileServerSave(s.client, s.local("big.bin"), QStringLiteral("BIG")));
    QThread::msleep(50);
    EXPECT_EQ(connections.load(), 0);
}

// A fake server that answers the request line with a script.
using Script = std::function<void(net::Socket &)>;

struct FakeServer {
    explicit FakeServer(Script script) : server([script](net::Socket &s) {
        s.setReadTimeout(3000);
        s.setPumpEvents(false);
        try { s.readLine(); script(s); } catch (...) {}
    }) { server.listen(QHostAddress::LocalHost, 0); }
    net::TcpServer server;
};

void lines(net::Socket &s, std::initializer_list<const char *> replies)
{
    for (const char *r : replies)
        s.writeLine(r);
}

TEST(FileServerClient, DownloadFailuresLeaveNoLocalFile)
{
    struct Case { const char *name; Script script; QString message; };
    const QByteArray bytes = pattern(70000);
    const QList<Case> cases = {
        {"first reply not USE_OK", [](net::Socket &s) { lines(s, {"HELLO", "BEGIN", "5"}); }, "文件传送过程发生错误"},
        {"END instead of BEGIN", [](net::Socket &s) { lines(s, {"USE_OK", "END"}); }, "文件传送过程发生错误"},
        {"unknown second reply", [](net::Socket &s) { lines(s, {"USE_OK", "MAYBE"}); }, "文件传送过程发生错误"},
        {"file open elsewhere", [](net::Socket &s) { lines(s, {"USE_OK", "FILE_OPEN_ERRR"}); }, "文件正被其他用户打开，请稍候再取文件"},
        {"busy", [](net::Socket &s) { lines(s, {"USE_OK", "FileServerBuy"}); }, "文件服务器忙，请稍候再取文件"},
        {"silent server", [](net::Socket &s) { lines(s, {"USE_OK"}); QThread::msleep(1500); }, "文件传送过程发生错误"},
        {"dies mid-transfer", [bytes](net::Socket &s) {
             lines(s, {"USE_OK", "BEGIN", "70000"});
             s.readLine();
             s.write(bytes.left(32768));
             s.readLine();
             s.write(bytes.mid(32768, 1000));
         }, "文件传送过程发生错误"},
        {"short file then END", [bytes](net::Socket &s) {
             lines(s, {"USE_OK", "BEGIN", "70000"});
             s.readLine();
             s.write(bytes.left(32768));
             s.readLine();
             s.writeLine("END");
         }, "文件传送过程发生错误"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer fake(c.script);
        ClientSession s(fake.server.port());
        s.client.setReadTimeout(500);
        s.write("out.bin", "old");
        Responder responder;
        responder.message(ui::mrOk, c.message);
        EXPECT_FALSE(FileServerReceive(s.client, s.local("out.bin"), QStringLiteral("F1")));
        EXPECT_TRUE(responder.allAnswered());
        const QByteArray left = s.read("out.bin");
        EXPECT_TRUE(left == "<missing>" || left == "old") << left.left(20).constData();
    }
}

TEST(FileServerClient, UploadAndDeleteFailures)
{
    struct Case { const char *name; Script script; QString message; };
    const QList<Case> cases = {
        {"server cancels", [](net::Socket &s) { lines(s, {"USE_OK", "BEGIN"}); s.readLine(); lines(s, {"CANCEL"}); }, "文件服务器中止接收"},
        {"server error", [](net::Socket &s) { lines(s, {"USE_OK", "BEGIN"}); s.readLine(); lines(s, {"ERROR"}); }, "文件服务器接收错误"},
        {"size error", [](net::Socket &s) { lines(s, {"USE_OK", "BEGIN"}); s.readLine(); lines(s, {"FILE_SIZE_ERROR"}); }, "文件长度是零,不能保存"},
        {"offset past the end", [](net::Socket &s) { lines(s, {"USE_OK", "BEGIN"}); s.readLine(); lines(s, {"3"}); }, {}},
        {"unknown line", [](net::Socket &s) { lines(s, {"USE_OK", "BEGIN"}); s.readLine(); lines(s, {"WHAT"}); }, {}},
        {"first reply not USE_OK", [](net::Socket &s) { lines(s, {"USE_MAYBE", "BEGIN"}); }, {}},
        {"second reply not BEGIN", [](net::Socket &s) { lines(s, {"USE_OK", "NotFileExists"}); }, {}},
        {"silent server", [](net::Socket &s) { lines(s, {"USE_OK", "BEGIN"}); QThread::msleep(1500); }, {}},
        {"dies after a block", [](net::Socket &s) { lines(s, {"USE_OK", "BEGIN"}); s.readLine(); lines(s, {"0"}); s.readExact(3); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer fake(c.script);
        ClientSession s(fake.server.port());
        s.client.setReadTimeout(500);
        s.write("in.bin", "abc");
        Responder responder;
        if (!c.message.isEmpty())
            responder.message(ui::mrOk, c.message);
        EXPECT_FALSE(FileServerSave(s.client, s.local("in.bin"), QStringLiteral("F1")));
        EXPECT_TRUE(responder.allAnswered());
    }
    for (const char *reply : {"DELETE_ERROR", "END", "<silent>"}) {
        SCOPED_TRACE(reply);
        const QByteArray r = reply;
        FakeServer fake([r](net::Socket &s) { s.writeLine("USE_OK"); if (r != "<silent>") s.writeLine(r); QThread::msleep(1000); });
        ClientSession s(fake.server.port());
        s.client.setReadTimeout(500);
        Responder responder;
        EXPECT_FALSE(FileServerDeleteCheck(s.client, QStringLiteral("K")));
    }
}

TEST(FileServerClient, OneCommandAtATime)
{
    // The server holds the download back for a moment; meanwhile the GUI runs and a window asks
    // for a second command.
    const QByteArray bytes = pattern(1000);
    FakeServer fake([bytes](net::Socket &s) {
        lines(s, {"USE_OK", "BEGIN", "1000"});
        s.readLine();
        QThread::msleep(300);
        s.write(bytes);
        s.readLine();
    });
    ClientSession s(fake.server.port());
    Responder responder;
    responder.message(ui::mrOk, QStringLiteral("文件服务器正在传送文件,请稍候再进行其它文件操作"));
    bool second = true;
    bool ran = false;
    QTimer::singleShot(100, [&] {
        ran = true;
        EXPECT_TRUE(FileServerCommandRunning());
        second = FileServerDeleteFile(s.client, QStringLiteral("X"));
    });
    EXPECT_TRUE(FileServerReceive(s.client, s.local("one.bin"), QStringLiteral("F1")));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(second);
    EXPECT_EQ(s.read("one.bin"), bytes);
    EXPECT_FALSE(FileServerCommandRunning());
}

TEST(FileServerClient, HostOfTheDatabaseServerText)
{
    const QList<QPair<QString, QString>> cases = {
        {"192.168.0.5\\SQLEXPRESS", "192.168.0.5"}, {"127.0.0.1:5433", "127.0.0.1"},
        {" srv ", "srv"}, {"srv", "srv"}, {"", ""}};
    for (const auto &[text, host] : cases)
        EXPECT_EQ(FileServerHostOf(text), host) << text.toStdString();
}

// The test file server that other tests start: the real service on the test's own database,
// reached by the client routines through the endpoint row it publishes, on both backends.
class TestFileServer : public testing::TestWithParam<db::Backend> {
protected:
    // The schema with the user "tester" "001" on the backend of the case.
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        database = testsupport::TestDatabase::create(GetParam());
        {
            Responder quiet;
            ASSERT_TRUE(CreateSchema(database->database()));
        }
        database->exec("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                       "VALUES ('001', 'tester', 'x', '否', '有效')");
    }
    std::unique_ptr<testsupport::TestDatabase> database;
};

TEST_P(TestFileServer, ServesTheUsersOfTheTestDatabaseAtThePublishedEndpoint)
{
    testsupport::FileServer server;
    server.publish();
    FileServerPort.clear();
    ASSERT_TRUE(ReadFileServerSettings());
    EXPECT_EQ(FileServerPort, QString::number(server.port()));
    EXPECT_EQ(FileServerDir, server.storeDir());

    ClientSession s(server.port());
    const QByteArray bytes = pattern(50000);
    s.write("up.bin", bytes);
    ASSERT_TRUE(FileServerSave(s.client, s.local("up.bin"), QStringLiteral("m0001")));
    QFile stored(server.path(QStringLiteral("m0001")));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), bytes);
    stored.close();
    EXPECT_TRUE(FileServerDeleteFile(s.client, QStringLiteral("M0001")));
    EXPECT_TRUE(FileServerDeleteCheck(s.client, QStringLiteral("M0001")));
    server.deletionPass();
    EXPECT_FALSE(QFile::exists(server.path(QStringLiteral("M0001"))));

    // A user the database does not know is refused.
    CurrentUserName = QStringLiteral("nobody");
    Responder responder;
    responder.message(ui::mrOk, QStringLiteral("连接文件服务器的用户名称或用户口令错误"));
    EXPECT_FALSE(FileServerDeleteFile(s.client, QStringLiteral("X")));
    EXPECT_TRUE(responder.allAnswered());
}

// The server answers a block before it writes it; the upload is still done only when the file is
// stored whole and in place: when the save returns, the stored file is the new one (longer or
// shorter than the old), no temporary file is left, and another client downloads the new bytes.
TEST_P(TestFileServer, ASavedFileIsStoredWholeAndInPlaceWhenTheSaveReturns)
{
    testsupport::FileServer server;
    ClientSession s(server.port());
    ClientSession other(server.port());
    const QString id = QStringLiteral("M0003");
    QFile(server.path(id)).remove();
    writeFile(server.path(id), pattern(100000, 1));
    for (qint64 size : {1, 32767, 32768, 32769, 98304, 1000000, 3000001, 70000}) {
        SCOPED_TRACE(size);
        const QByteArray bytes = pattern(size, int(size));
        s.write("up.bin", bytes);
        ASSERT_TRUE(FileServerSave(s.client, s.local("up.bin"), id));
        EXPECT_EQ(readFile(server.path(id)), bytes);
        EXPECT_EQ(QDir(server.storeDir()).entryList(QDir::Files), QStringList{id});
        EXPECT_EQ(server.store().transfersInUse(), 0);
        ASSERT_TRUE(FileServerReceive(other.client, other.local("down.bin"), id));
        EXPECT_EQ(other.read("down.bin"), bytes);
        // The downloading client ends with "END" and does not wait for the server to take it:
        // until the server has, a new upload of the id is refused as busy ("FileSaveBuy").
        ASSERT_TRUE(waitUntil([&] { return server.store().transfersInUse() == 0; }));
    }
}

// The copy a replacement keeps of the file it replaces: no message whatever happens, and when it
// returns the server has let go of the file, so that the upload right after it is not refused as
// busy.
TEST_P(TestFileServer, AQuietCopyTellsNothingAndLetsGoOfTheFileBeforeItReturns)
{
    testsupport::FileServer server;
    ClientSession s(server.port());
    Responder none;   // any message box fails the test
    const QString id = QStringLiteral("M0004");
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const QByteArray bytes = pattern(40000 + round, round);
        writeFile(server.path(id), bytes);
        ASSERT_EQ(FileServerCopyStored(s.client, s.local("copy.bin"), id), TStoredCopy::Copied);
        EXPECT_EQ(s.read("copy.bin"), bytes);
        EXPECT_EQ(server.store().transfersInUse(), 0);
        s.write("up.bin", pattern(1000 + round, round + 1));
        ASSERT_TRUE(FileServerSave(s.client, s.local("up.bin"), id));
        EXPECT_EQ(readFile(server.path(id)), pattern(1000 + round, round + 1));
    }
    EXPECT_EQ(FileServerCopyStored(s.client, s.local("none.bin"), QStringLiteral("M0005")), TStoredCopy::NoFile);
    writeFile(server.path(QStringLiteral("M0006")), {});
    EXPECT_EQ(FileServerCopyStored(s.client, s.local("none.bin"), QStringLiteral("M0006")), TStoredCopy::NoFile);
    const QString port = FileServerPort;
    FileServerPort = QString::number(testsupport::freeTcpPort());
    EXPECT_EQ(FileServerCopyStored(s.client, s.local("none.bin"), id), TStoredCopy::Failed);
    FileServerPort = port;
    EXPECT_FALSE(QFile::exists(s.local("none.bin")));
}

// A block the server cannot write (the disk is full: no file of the process may grow past the
// limit) is answered with the protocol's "ERROR" whether it is the first, a middle or the last
// block: the save says so and fails, the old stored file stays whole, no temporary file is left,
// and the next save of the file, with room again, stores it.
TEST_P(TestFileServer, ABlockThatCannotBeWrittenFailsTheSaveAndKeepsTheOldFile)
{
    testsupport::FileServer server;
    ClientSession s(server.port());
    const QString id = QStringLiteral("M0004");
    const QByteArray old = pattern(150000, 2);
    const QByteArray bytes = pattern(100000, 5);
    s.write("up.bin", bytes);
    for (rlim_t limit : {rlim_t(10000), rlim_t(40000), rlim_t(70000), rlim_t(99999)}) {
        SCOPED_TRACE(limit);
        writeFile(server.path(id), old);
        Responder responder;
        responder.message(ui::mrOk, QStringLiteral("文件服务器接收错误"));
        {
            FileSizeLimit full(limit);
            EXPECT_FALSE(FileServerSave(s.client, s.local("up.bin"), id));
        }
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_TRUE(waitUntil([&] { return server.store().transfersInUse() == 0; }));
        EXPECT_EQ(readFile(server.path(id)), old);
        EXPECT_EQ(QDir(server.storeDir()).entryList(QDir::Files), QStringList{id});
    }
    ASSERT_TRUE(FileServerSave(s.client, s.local("up.bin"), id));
    EXPECT_EQ(readFile(server.path(id)), bytes);
}

INSTANTIATE_TEST_SUITE_P(Backends, TestFileServer, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL"; });

} // namespace
