// A restore while the file server runs (the set-up of ./run): the server's own connection
// checks users against the restored table, and what is written through a connection opened
// before the restore stays in the database. On the embedded database the backup goes into the
// live database; on PostgreSQL the restore ends the other sessions, which connect again to the
// restored database.
#include "DepotFixture.h"

#include "lib/BackupUnit.h"
#include "lib/DMUnit.h"
#include "lib/PasswordHashUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFun.h"
#include "lib/ZQRegUnit.h"
#include "platform/db/Database.h"
#include "platform/settings/MachineSettings.h"
#include "tests/support/DMUnitFixture.h"
#include "tests/support/Responder.h"
#include "tests/support/TempFolders.h"
#include "tests/support/fileserver/FileServer.h"

#include <QDir>
#include <QTemporaryDir>

using namespace depottest;
using testsupport::Responder;

namespace {

QByteArray ask(quint16 port, const QByteArray &key)
{
    Client client(port);
    client.send(command("DELETE_FILE_CHECK", "K", key));
    return client.next();
}

class RestoreBesideTheFileServer : public dmtest::SettingsBackendTest {
protected:
    void SetUp() override
    {
        dmtest::SettingsBackendTest::SetUp();
        if (!m_ready)
            return;
        auto archive = dmtest::freshArchive();
        Responder quiet;
        ASSERT_TRUE(CreateSchema(*archive));
        archive->close();
    }
    void addUser(const QString &id, const QString &name)
    {
        ASSERT_TRUE(ExecSql(DossaroSQLDataBase,
            QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                           "VALUES (:ID, :NAME, :PW, '否', '有效')"),
            {{QStringLiteral("ID"), id}, {QStringLiteral("NAME"), name}, {QStringLiteral("PW"), HashPassword("pw")}}));
    }
};

TEST_P(RestoreBesideTheFileServer, TheRunningServerGoesOnWithTheRestoredDatabase)
{
    Responder responder;
    new TDM();
    ASSERT_FALSE(DatabaseFailed);
    addUser(QStringLiteral("001"), QStringLiteral("tester"));
    QTemporaryDir folder;
    settings::RegistryKey key;
    ASSERT_TRUE(key.open(ZQRegistryKey));
    key.writeString(QStringLiteral("WDossaroData"), folder.path() + QLatin1Char('/'));
    responder.message(ui::mrYes).message(ui::mrYes).message(ui::mrOk);
    ASSERT_TRUE(BackupDatabase(*DM->MainDatabase));
    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);

    // After the backup the users change; the running server sees the change.
    ExecSql(DossaroSQLDataBase, QStringLiteral("DELETE FROM SYS_USER_TABLE"));
    addUser(QStringLiteral("002"), QStringLiteral("later"));
    testsupport::FileServer server;
    std::atomic<qint64> now{0};
    server.store().setClock([&now] { return now.load(); });
    EXPECT_EQ(ask(server.port(), "later002"), "USE_OK");
    EXPECT_EQ(ask(server.port(), "tester001"), "USE_ERROR");
    // A connection of another program, open across the restore.
    auto other = dmtest::archiveConnection(QStringLiteral("AnotherProgram"));

    responder.message(ui::mrYes).file(folder.filePath(files.first())).message(ui::mrYes);
    if (GetParam() == db::Backend::PostgreSQL)
        responder.message(ui::mrOk);   // the other desktops and the file server will connect again
    responder.message(ui::mrOk);
    ASSERT_TRUE(RestoreDatabase(*DM->MainDatabase)) << responder.messageTexts().join('|').toStdString();

    // The server checks against the restored users (a remembered key once its minute is over).
    EXPECT_EQ(ask(server.port(), "tester001"), "USE_OK");
    now += 61 * 1000;
    EXPECT_EQ(ask(server.port(), "later002"), "USE_ERROR");
    // What the other connection writes now is in the database that the next start opens.
    other->execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID) "
                                  "VALUES ('001', '文书档案', 'G001')"));
    other->close();
    auto next = dmtest::archiveConnection(QStringLiteral("NextStart"));
    EXPECT_EQ(next->queryValue(QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM ZQ_ARCHIVE_TYPE_TABLE")).toString(),
              QStringLiteral("文书档案"));
    next->close();
}

INSTANTIATE_TEST_SUITE_P(Backends, RestoreBesideTheFileServer, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         dmtest::BackendName());

} // namespace
