// The file server while its database cannot be reached (a restart of the database server):
// every request gets the protocol's refusal instead of a silent close, the window says that the
// database is not connected, the reason goes to standard error, and the server serves again
// within seconds of the database's return, without a restart of its own.
#include "DepotFixture.h"

#include "lib/PasswordHashUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFun.h"
#include "lib/ZQRegUnit.h"
#include "platform/settings/MachineSettings.h"
#include "server/DMUnit.h"
#include "server/DossdepotMain.h"
#include "server/MainUnit.h"
#include "tests/support/DMUnitFixture.h"
#include "tests/support/Responder.h"
#include "tests/support/fileserver/FileServer.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

using namespace depottest;
using testsupport::Responder;

namespace {

// Every reply of one request: the lines up to the server's close.
QList<QByteArray> replies(quint16 port, const QByteArray &word, const QByteArray &argument,
                          const QByteArray &key = "tester001")
{
    Client client(port);
    client.send(command(word, argument, key));
    QList<QByteArray> out;
    for (;;) {
        const QByteArray line = client.next();
        out << line;
        if (line == "<closed>" || line == "<silent>" || line == "BEGIN" || out.size() > 4)
            return out;
    }
}

using Lines = QList<QByteArray>;

// The commands of the protocol, each refused the way its client understands while the users
// cannot be checked; a key remembered from before gets the same for the command that needs the
// database (the files of a record).
TEST(DocumentService, AnUnreachableDatabaseIsAnsweredWithTheRefusalOfEachCommand)
{
    Depot depot;
    depot.put("DOC1", "bytes");
    EXPECT_EQ(replies(depot.service.port(), "DELETE_FILE_CHECK", "K", "tester001"),
              (Lines{"USE_OK", "DELETE_END", "<closed>"}));   // remembered from now on
    depot.fake.setAway(true);
    struct Case { QByteArray word, argument, key; Lines expected; };
    const QList<Case> cases = {
        {"SAVE", "NEW1", "other002", {"USE_OK", "FileServerBuy", "<closed>"}},
        {"SEND", "DOC1", "other002", {"USE_OK", "FileServerBuy", "<closed>"}},
        {"DELETE_MASTER", "ZQ_ARCHIVE_MASTER_TABLE|A1", "other002", {"USE_OK", "DELETE_ERROR", "<closed>"}},
        {"DELETE_FILE", "DOC1", "other002", {"USE_OK", "DELETE_ERROR", "<closed>"}},
        {"DELETE_FILE_CHECK", "DOC1", "other002", {"USE_OK", "DELETE_ERROR", "<closed>"}},
        {"RENAME", "DOC1", "other002", {"USE_OK", "FileError", "<closed>"}},
        {"DELETE_MASTER", "ZQ_ARCHIVE_MASTER_TABLE|A1", "tester001", {"USE_OK", "DELETE_ERROR", "<closed>"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word.toStdString() + " " + c.key.toStdString());
        EXPECT_EQ(replies(depot.service.port(), c.word, c.argument, c.key), c.expected);
    }
    EXPECT_TRUE(depot.store.pendingDeletes().isEmpty());
    EXPECT_EQ(depot.contents("DOC1"), "bytes");
    depot.fake.setAway(false);
    depot.fake.setUsers({{"other", "002"}});
    EXPECT_EQ(replies(depot.service.port(), "SEND", "DOC1", "other002"), (Lines{"USE_OK", "BEGIN"}));
}

class DossdepotDatabaseAway : public dmtest::SettingsBackendTest {
protected:
    void SetUp() override
    {
        dmtest::SettingsBackendTest::SetUp();
        if (!m_ready)
            return;
        if (GetParam() == db::Backend::SQLite)
            GTEST_SKIP() << "the embedded database has no server that could go away";
        FileServerDir.clear();
        FileServerPort.clear();
        dmtest::freshArchive();
        auto archive = dmtest::archiveConnection(QStringLiteral("DossdepotSeed"));
        ASSERT_TRUE(CreateSchema(*archive));
        archive->execute(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                                        "VALUES ('001', 'tester', :PW, '否', '有效')"),
                         {{QStringLiteral("PW"), HashPassword(QStringLiteral("pw"))}});
        archive->execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_SERVER_TABLE (SERVER_ID, SERVER_PORT, SERVER_DIR) "
                                        "VALUES ('A001', :PORT, :DIR)"),
                         {{QStringLiteral("PORT"), QString::number(testsupport::freeTcpPort())},
                          {QStringLiteral("DIR"), m_store.path()}});
        settings::RegistryKey key;
        ASSERT_TRUE(key.open(ZQRegistryKey, true));
        key.writeString(QStringLiteral("DossaroServerName"), ServerName);
        WriteScrambledSetting(DatabaseUser, QStringLiteral("DossaroUserName"), QStringLiteral("DossaroFlag"));
        m_server = dmtest::masterConnection();
    }
    void TearDown() override
    {
        if (m_server)
            allowConnections(true);
        m_server.reset();
        depot::StopDossdepot();
        dmtest::SettingsBackendTest::TearDown();
    }
    // The database server, as the archive database meets it: away (its sessions ended, no new
    // ones taken), or back.
    void allowConnections(bool allow)
    {
        const QString name = ArchiveDatabaseName().toLower();
        QSqlQuery q(m_server->connection());
        ASSERT_TRUE(q.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2").arg(name, allow ? "true" : "false")))
            << q.lastError().text().toStdString();
        if (!allow) {
            ASSERT_TRUE(testsupport::dropSessions(name));
        }
    }
    // Runs the window's timer until the panel shows `caption`, within seconds.
    bool windowShows(depot::TMainForm *form, const QString &caption)
    {
        return waitUntil([&] {
            form->TimerTimer(nullptr);
            QCoreApplication::processEvents();
            return form->Panel1->caption() == caption;
        }, 8000);
    }
    QTemporaryDir m_store;
    std::unique_ptr<db::Database> m_server;
};

TEST_P(DossdepotDatabaseAway, RefusesWhileItsDatabaseIsAwayAndServesOnceItIsBack)
{
    Responder responder;
    depot::TMainForm *form = depot::StartDossdepot(0);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(responder.shown().isEmpty());
    std::atomic<qint64> now{0};
    form->Store()->setClock([&now] { return now.load(); });
    const quint16 port = form->IdTCPServer1()->port();
    EXPECT_EQ(form->Panel1->caption(), QStringLiteral("已经连接数据库"));
    EXPECT_EQ(replies(port, "SAVE", "DOC1"), (Lines{"USE_OK", "BEGIN"}));

    testing::internal::CaptureStderr();
    allowConnections(false);
    // the key the server remembered, once its minute is over
    now += 61 * 1000;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(replies(port, "SEND", "DOC1"), (Lines{"USE_OK", "FileServerBuy", "<closed>"}));
    EXPECT_TRUE(windowShows(form, QStringLiteral("不能连接数据库")));
    const QString reason = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(reason.contains(QStringLiteral("不能连接数据库："))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("not currently accepting connections"))) << reason.toStdString();
    EXPECT_EQ(reason.count(QStringLiteral("不能连接数据库：")), 1) << "the reason once, not once per request";

    testing::internal::CaptureStderr();
    allowConnections(true);
    // served again within seconds, without a restart of the program
    EXPECT_TRUE(waitUntil([&] { return replies(port, "SEND", "NOFILE") == Lines{"USE_OK", "NotFileExists", "<closed>"}; },
                          5000));
    EXPECT_TRUE(windowShows(form, QStringLiteral("已经连接数据库")));
    EXPECT_TRUE(QString::fromStdString(testing::internal::GetCapturedStderr()).contains(QStringLiteral("已经重新连接数据库")));
}

INSTANTIATE_TEST_SUITE_P(Backends, DossdepotDatabaseAway, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         dmtest::BackendName());

} // namespace
