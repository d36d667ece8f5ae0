// A database server named "host:port" (the PostgreSQL road of the README): after the main
// window's start-up work the client still reaches the file server at that host, and a backup
// and a restore reconnect to the server by the same name.
#include "FrameTestSupport.h"

#include "lib/BackupUnit.h"
#include "lib/DMUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQRegUnit.h"
#include "platform/db/Database.h"
#include "platform/net/Socket.h"
#include "platform/settings/MachineSettings.h"
#include "tests/support/DMUnitFixture.h"
#include "tests/support/Responder.h"
#include "tests/support/TempFolders.h"
#include "tests/support/fileserver/FileServer.h"

#include <QDir>
#include <QTemporaryDir>

using testsupport::Responder;
using namespace frametest;

namespace {

class HostAndPort : public dmtest::SettingsBackendTest {
protected:
    void SetUp() override
    {
        dmtest::SettingsBackendTest::SetUp();
        if (!m_ready)
            return;
        InitSessionGlobals();
        dmtest::useBackend(GetParam());
        auto archive = dmtest::freshArchive();
        Responder quiet;
        ASSERT_TRUE(CreateSchema(*archive));
        archive->execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID) "
                                        "VALUES ('001', '文书档案', 'G001')"));
        archive->close();
    }
    void TearDown() override
    {
        if (MainForm) {
            ui::setMainWindow(nullptr);
            MainForm->free();
        }
        dmtest::SettingsBackendTest::TearDown();
    }
};

TEST_P(HostAndPort, DocumentsBackupAndRestoreReachTheServerNamedByHostAndPort)
{
    ASSERT_TRUE(ServerName.contains(QLatin1Char(':')));   // "127.0.0.1:<port>" of ./test
    Responder responder;
    new TDM();
    ASSERT_FALSE(DatabaseFailed);
    addUser(QStringLiteral("001"), QStringLiteral("tester"), QStringLiteral("pw"), false);
    auto fileServer = std::make_unique<testsupport::FileServer>();
    fileServer->publish();

    TMainForm *main = ui::createForm<TMainForm>(nullptr);
    ASSERT_TRUE(main->StartedOk());
    EXPECT_EQ(ServerAddress, ServerName);   // the host resolved, the port kept
    EXPECT_EQ(FileServerHostOf(ServerAddress), QStringLiteral("127.0.0.1"));

    // The document-protocol routines reach the file server.
    CurrentUserName = QStringLiteral("tester");
    CurrentUserId = QStringLiteral("001");
    ASSERT_TRUE(ReadFileServerSettings());
    TFileServerClient client;
    EXPECT_TRUE(FileServerDeleteFile(client, QStringLiteral("M0001")));
    EXPECT_TRUE(FileServerDeleteCheck(client, QStringLiteral("M0001")));

    // Backup, a change, restore: the connection comes back by the same name.
    fileServer.reset();
    QTemporaryDir folder;
    settings::RegistryKey key;
    ASSERT_TRUE(key.open(ZQRegistryKey));
    key.writeString(QStringLiteral("WDossaroData"), folder.path() + QLatin1Char('/'));
    CompanyName = QStringLiteral("档案室");
    responder.message(ui::mrYes).message(ui::mrYes).message(ui::mrOk);
    ASSERT_TRUE(BackupDatabase(*DM->MainDatabase)) << responder.messageTexts().join('|').toStdString();
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    DM->MainDatabase->execute(QStringLiteral("UPDATE ZQ_ARCHIVE_TYPE_TABLE SET ARCHIVE_TYPE_NAME = '会计档案'"));
    // the restore tells that the other desktops connect again
    responder.message(ui::mrYes).file(folder.filePath(files.first())).message(ui::mrYes).message(ui::mrOk).message(ui::mrOk);
    ASSERT_TRUE(RestoreDatabase(*DM->MainDatabase)) << responder.messageTexts().join('|').toStdString();
    EXPECT_TRUE(DM->MainDatabase->connected());
    EXPECT_EQ(DM->MainDatabase->queryValue(QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM ZQ_ARCHIVE_TYPE_TABLE")).toString(),
              QStringLiteral("文书档案"));
    EXPECT_TRUE(responder.allAnswered());
}

INSTANTIATE_TEST_SUITE_P(Server, HostAndPort, testing::Values(db::Backend::PostgreSQL), dmtest::BackendName());

} // namespace
