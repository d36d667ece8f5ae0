// The database server itself stopped and started again under the programs (an update, a power
// cut of the server), and a server whose max_connections is used up: a PostgreSQL of the test's
// own, started from the binaries ./test uses, so that it can be restarted and filled without
// disturbing the tests beside it on ./test's server. A desktop's database and a real file server
// are connected to it across the restart.
#include "lib/DMUnit.h"
#include "lib/PasswordHashUnit.h"
#include "lib/SchemaUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/net/Socket.h"
#include "server/TransferStore.h"
#include "tests/support/DMUnitFixture.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"
#include "tests/support/TempFolders.h"
#include "tests/support/fileserver/FileServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// A PostgreSQL cluster in a temporary folder, listening on a free port of 127.0.0.1 with trust on
// loopback; run as the postgres account when the tests run as root (the server refuses root).
class OwnPostgres {
public:
    ~OwnPostgres()
    {
        if (m_started)
            pgCtl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
    }
    // Empty when it runs, else why not.
    QString start(int maxConnections)
    {
        m_bin = binaries();
        if (m_bin.isEmpty())
            return QStringLiteral("no PostgreSQL binaries");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        if (::geteuid() == 0) {
            const passwd *account = ::getpwnam("postgres");
            if (!account || ::chown(QFile::encodeName(m_dir.path()).constData(), account->pw_uid, account->pw_gid) != 0)
                return QStringLiteral("no postgres account to run the server as");
            m_asPostgres = true;
        }
        QString out;
        if (!run(m_bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-A"),
                  QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                  QStringLiteral("-N")},
                 &out))
            return QStringLiteral("initdb: ") + out;
        QFile hba(data() + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("pg_hba.conf");
        hba.write("local all all trust\nhost all all 127.0.0.1/32 trust\n");
        hba.close();
        port = testsupport::freeTcpPort();
        m_options = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off -c max_connections=%3 "
                                   "-c superuser_reserved_connections=0")
                        .arg(port)
                        .arg(m_dir.path())
                        .arg(maxConnections);
        if (!startAgain(&out))
            return QStringLiteral("start: ") + out;
        return {};
    }
    bool stop()
    {
        m_started = !pgCtl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
        return !m_started;
    }
    bool startAgain(QString *out = nullptr)
    {
        m_started = pgCtl({QStringLiteral("-l"), m_dir.path() + QStringLiteral("/server.log"), QStringLiteral("-w"),
                           QStringLiteral("-o"), m_options, QStringLiteral("start")},
                          out);
        return m_started;
    }
    int port = 0;

private:
    static QString binaries()
    {
        const QString given = qEnvironmentVariable("PG_BIN");
        if (!given.isEmpty() && QFile::exists(given + QStringLiteral("/initdb")))
            return given;
        QStringList found = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
        for (auto it = found.crbegin(); it != found.crend(); ++it) {
            const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*it);
            if (QFile::exists(bin + QStringLiteral("/initdb")))
                return bin;
        }
        return {};
    }
    QString data() const { return m_dir.path() + QStringLiteral("/data"); }
    bool pgCtl(QStringList args, QString *out = nullptr)
    {
        args.prepend(data());
        args.prepend(QStringLiteral("-D"));
        return run(m_bin + QStringLiteral("/pg_ctl"), args, out);
    }
    bool run(const QString &program, const QStringList &args, QString *out)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (m_asPostgres)
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + args);
        else
            p.start(program, args);
        const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (out)
            *out = QString::fromLocal8Bit(p.readAll());
        return ok;
    }
    QTemporaryDir m_dir;
    QString m_bin, m_options;
    bool m_asPostgres = false, m_started = false;
};

// The tests' connection settings pointed at a server of 127.0.0.1 for as long as this lives.
class PointedAt {
public:
    explicit PointedAt(int port)
    {
        const QByteArray values[] = {"127.0.0.1", QByteArray::number(port), "postgres"};
        for (int i = 0; i < 3; ++i) {
            m_old[i] = qgetenv(Names[i]);
            qputenv(Names[i], values[i]);
        }
    }
    ~PointedAt()
    {
        for (int i = 0; i < 3; ++i)
            qputenv(Names[i], m_old[i]);
    }

private:
    static constexpr const char *Names[] = {"DOSSARO_TEST_PG_HOST", "DOSSARO_TEST_PG_PORT", "DOSSARO_TEST_PG_USER"};
    QByteArray m_old[3];
};

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    return true;
}

// The file server's first reply line to a request of user "tester" "001" ("<closed>" when it
// closed without one).
QByteArray reply(quint16 port, const QByteArray &word, const QByteArray &argument)
{
    net::Socket socket;
    socket.setPumpEvents(false);
    socket.setReadTimeout(3000);
    if (!socket.connectTo(QStringLiteral("127.0.0.1"), port, 3000))
        return "<no connection>";
    try {
        socket.writeLine("||tester001||||" + word + "||" + argument);
        QByteArray line = socket.readLine();
        if (line == "USE_OK")
            line = socket.readLine();
        return line;
    } catch (const net::ConnectionError &) {
        return "<closed>";
    }
}

quint16 failure(const std::function<void()> &step, QString *message = nullptr)
{
    try {
        step();
    } catch (const core::Error &e) {
        if (message)
            *message = e.message();
        return db::engineCode(e) ? db::engineCode(e) : 1;
    }
    return 0;
}

class OwnServer : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_POSTGRES();   // runs where ./test runs PostgreSQL, with the same binaries
    }
    // Starts the server, points the tests' settings at it and makes the scratch database.
    void begin(int maxConnections)
    {
        const QString why = server.start(maxConnections);
        if (!why.isEmpty()) {
            if (testsupport::inCi())
                FAIL() << why.toStdString();
            GTEST_SKIP() << why.toStdString();
        }
        pointed = std::make_unique<PointedAt>(server.port);
        scratch = testsupport::TestDatabase::create(db::Backend::PostgreSQL);
    }
    void TearDown() override
    {
        scratch.reset();
        pointed.reset();
    }
    OwnPostgres server;
    std::unique_ptr<PointedAt> pointed;
    std::unique_ptr<testsupport::TestDatabase> scratch;
};

// The server stopped and started again while a desktop has a long list open, a transaction
// begun and a file server beside it: while it is down the statements fail with its reason and
// the file server answers with the protocol's refusal, never a silent close; once it is back
// the transaction of before fails as lost, the next one is saved, a list reads whole, and the
// file server serves again within seconds, without a restart of either program.
TEST_F(OwnServer, RestartedUnderADesktopAndTheFileServer)
{
    begin(30);
    if (IsSkipped() || HasFatalFailure())
        return;
    db::Database &d = scratch->database();
    ASSERT_TRUE(CreateSchema(d));
    d.execute(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                             "VALUES ('001', 'tester', :PW, '否', '有效')"),
              {{QStringLiteral("PW"), HashPassword(QStringLiteral("pw"))}});
    d.execute(QStringLiteral("INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                             "ARCHIVE_NAME, STATUS) SELECT 'R' || lpad(x::text, 8, '0'), '001', 'WS-' || x, "
                             "'档案 ' || x, '未审核' FROM generate_series(1, 5000) x"));
    testsupport::FileServer files;
    std::atomic<qint64> now{0};
    files.store().setClock([&now] { return now.load(); });
    EXPECT_EQ(reply(files.port(), "SEND", "NOFILE"), "NotFileExists");

    db::Query list;
    list.setDatabase(&d);
    list.sql().setText(QStringLiteral("SELECT ARCHIVE_RECORD_ID FROM ZQ_ARCHIVE_MASTER_TABLE ORDER BY 1"));
    list.open();
    d.startTransaction();
    d.execute(QStringLiteral("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET ARCHIVE_NAME = 'lost' WHERE ARCHIVE_RECORD_ID = 'R00000007'"));

    ASSERT_TRUE(server.stop());
    now += 61 * 1000;   // the users the file server remembered are checked again
    QString reason;
    // the transaction is lost; it cannot be opened again yet, so the server's reason is given
    const quint16 failed = failure([&] {
        d.execute(QStringLiteral("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET ARCHIVE_NAME = 'lost too' WHERE ARCHIVE_RECORD_ID = 'R00000008'"));
    }, &reason);
    EXPECT_TRUE(failed == core::engine::ConnectionLost || failed == core::engine::CannotOpen) << failed;
    EXPECT_TRUE(reason.contains(QStringLiteral("Connection refused"))) << reason.toStdString();
    EXPECT_TRUE(d.inTransaction()) << "it fails until the caller ends it";
    d.rollback();
    reason.clear();
    EXPECT_NE(failure([&] { d.queryValue(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_TABLE")); }, &reason), 0);
    EXPECT_FALSE(reason.isEmpty());
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(reply(files.port(), "SEND", "NOFILE"), "FileServerBuy") << "while the database is down";

    ASSERT_TRUE(server.startAgain());
    EXPECT_EQ(d.queryValue(QStringLiteral("SELECT ARCHIVE_NAME FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R00000007'"))
                  .toString(),
              QStringLiteral("档案 7"));
    d.startTransaction();
    d.execute(QStringLiteral("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET ARCHIVE_NAME = 'saved' WHERE ARCHIVE_RECORD_ID = 'R00000007'"));
    d.commit();
    auto other = scratch->connectAgain(QStringLiteral("RestartOtherDesk"));
    EXPECT_EQ(other->queryValue(QStringLiteral("SELECT ARCHIVE_NAME FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = "
                                               "'R00000007'")).toString(),
              QStringLiteral("saved"));
    list.close();
    list.open();
    EXPECT_EQ(list.recordCount(), 5000);
    EXPECT_TRUE(waitUntil([&] { return reply(files.port(), "SEND", "NOFILE") == "NotFileExists"; }, 5000))
        << "served again within seconds";
}

// A server whose max_connections the programs have used up: lists are read whole on the
// database's own connection, and a desktop that starts then is told that the server is full,
// with the server's own reason, and is not sent to the connection settings.
TEST_F(OwnServer, AFullServerReadsListsOnTheOwnConnectionAndAStartSaysWhy)
{
    begin(4);
    if (IsSkipped() || HasFatalFailure())
        return;
    db::Database &d = scratch->database();
    d.execute(QStringLiteral("CREATE TABLE ZQ_ITEM (ID INT NOT NULL PRIMARY KEY)"));
    d.execute(QStringLiteral("INSERT INTO ZQ_ITEM SELECT x FROM generate_series(1, 3000) x"));
    // the rest of the server's connections taken by other programs
    std::vector<std::unique_ptr<db::Database>> others;
    QString refused;
    for (int i = 0; i < 8; ++i) {
        try {
            others.push_back(scratch->connectAgain(QStringLiteral("FullServerDesk%1").arg(i)));
        } catch (const core::Error &e) {
            refused = e.message();
            EXPECT_TRUE(db::serverFull(e)) << e.message().toStdString();
            break;
        }
    }
    ASSERT_FALSE(refused.isEmpty()) << "the server never refused";
    EXPECT_TRUE(refused.contains(QStringLiteral("too many clients already"))) << refused.toStdString();
    std::vector<std::unique_ptr<db::Query>> lists;
    for (int i = 0; i < 3; ++i) {
        lists.push_back(std::make_unique<db::Query>());
        lists.back()->setDatabase(&d);
        lists.back()->sql().setText(QStringLiteral("SELECT ID FROM ZQ_ITEM ORDER BY ID"));
        lists.back()->open();
    }
    EXPECT_EQ(d.openConnections(), 1);
    for (auto &l : lists)
        EXPECT_EQ(l->recordCount(), 3000);
    EXPECT_EQ(d.queryValue(QStringLiteral("SELECT COUNT(*) FROM ZQ_ITEM")).toInt(), 3000);

    // a desktop that starts now: the server's reason after the message, the settings left alone
    testsupport::TempSettingsFolder settingsFolder;
    dmtest::useBackend(db::Backend::PostgreSQL);
    SetArchiveDatabaseNameForTesting(scratch->physicalName());
    {
        testsupport::Responder responder;
        responder.message(ui::mrOk);
        testing::internal::CaptureStderr();
        new TDM();
        const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_TRUE(DatabaseFailed);
        EXPECT_TRUE(responder.allAnswered());   // and no settings dialog, which would be unexpected
        ASSERT_EQ(responder.shown().size(), 1);
        const QString shown = responder.shown()[0].text;
        EXPECT_TRUE(shown.startsWith(QStringLiteral("不能连接数据库，程序不能运行，请检查数据库连接参数设置是否正确\r\n"
                                                    "数据库服务器的连接已满（请管理员增加它的max_connections）："))) << shown.toStdString();
        EXPECT_TRUE(shown.trimmed().endsWith(QStringLiteral("sorry, too many clients already"))) << shown.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("too many clients already"))) << log.toStdString();
        delete DM;
    }
    SetArchiveDatabaseNameForTesting({});
}

} // namespace
