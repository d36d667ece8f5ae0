// The connection road: stored and missing connection settings, the connection dialog, the
// creation of a missing archive database (Yes, No, a creation that fails), a host that does not
// resolve, and the warning when the server's date differs from the local one.
#include "lib/DMUnit.h"

#include "lib/SchemaUnit.h"
#include "lib/SetServerLinkFormUnit.h"
#include "lib/ZQRegUnit.h"
#include "platform/settings/MachineSettings.h"
#include "tests/support/DMUnitFixture.h"
#include "tests/support/Responder.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QTest>

using namespace dmtest;


namespace {

// Several failures share this text. For a full server it is just the first line of a longer box,
// so that test compares with startsWith instead of equality.
const QString kCannotConnect = QStringLiteral("不能连接数据库，程序不能运行，请检查数据库连接参数设置是否正确");
const QString kCreateQuestion = QStringLiteral("不存在《virizevid》数据库，如果是安装后第一次运行，按[是]按钮就建立数据库，"
                                               "如果不是按[否]按钮 ?");

// EXPECT is used because gtest's ASSERT macros need a function that returns void. qobject_cast
// gives null when the dialog that came up is of another class, which the check reports in the
// running test.
TSetServerLinkForm *linkForm(QDialog *d)
{
    auto *f = qobject_cast<TSetServerLinkForm *>(d);
    EXPECT_NE(f, nullptr);
    return f;
}

// Answers the connection dialog by closing it with "关闭".
int closeDialog(QDialog *d)
{
    // performClick runs the button's handler before it returns, so modalResult already holds what
    // "关闭" set. Returning it hands the same result to whoever opened the dialog.
    auto *f = linkForm(d);
    f->Button_Close->performClick();
    return f->modalResult();
}

// The machine settings outlive a single test, so the ConnectionSettings tests start by emptying
// them. The values are deleted and the key itself stays. A failed ASSERT leaves just this helper,
// and the calling test goes on.
void clearStoredSettings()
{
    settings::RegistryKey key;
    ASSERT_TRUE(key.open(QStringLiteral("SOFTWARE\\ZURERIVIZO")));
    for (const QString &v : key.valueNames())
        key.deleteValue(v);
}

// ------------------------------------------------------------------------------------------

TEST(ConnectionSettings, StoredSettingsAreReadWithoutAsking)
{
    clearStoredSettings();
    {
        // The inner scope destroys the key before anything reads the values back.
        settings::RegistryKey key;
        ASSERT_TRUE(key.open(QStringLiteral("SOFTWARE\\ZURERIVIZO")));
        // The server name is stored as a plain string, while the user and the password go through
        // WriteScrambledSetting. The backslash of the server\instance form has to come back
        // unchanged.
        key.writeString(QStringLiteral("DossaroServerName"), QStringLiteral("srv\\SQLEXPRESS"));
    }
    // The text comes first, then two value names that belong together: DossaroUserName goes with
    // DossaroFlag, and DossaroPassword goes with DossaroUser. Despite its name, DossaroUser is
    // therefore part of the password's pair, and swapping the pairs would break the reading.
    WriteScrambledSetting(QStringLiteral("archivist"), QStringLiteral("DossaroUserName"), QStringLiteral("DossaroFlag"));
    // The Chinese characters check that scrambling and reading back keep text outside ASCII.
    WriteScrambledSetting(QStringLiteral("密码1"), QStringLiteral("DossaroPassword"), QStringLiteral("DossaroUser"));
    testsupport::Responder responder;
    EXPECT_TRUE(ReadConnectionSettings());
    EXPECT_EQ(ServerName, QStringLiteral("srv\\SQLEXPRESS"));
    EXPECT_EQ(DatabaseUser, QStringLiteral("archivist"));
    EXPECT_EQ(DatabasePassword, QStringLiteral("密码1"));
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST(ConnectionSettings, NoneStoredAndDialogCancelledEndsTheProgram)
{
    clearStoredSettings();
    testsupport::Responder responder;
    // The chain follows the order of the boxes: the notice that settings are needed, the dialog
    // closed without confirming, then the notice that the program cannot run.
    responder.message(ui::mrOk, QStringLiteral("必须设置数据库联结参数"))
        .form(closeDialog)
        .message(ui::mrOk, QStringLiteral("不能打开数据库，程序不能运行"));
    EXPECT_FALSE(ReadConnectionSettings());
    settings::RegistryKey key;
    ASSERT_TRUE(key.open(QStringLiteral("SOFTWARE\\ZURERIVIZO")));
    // The key itself may exist, but the server name must not: a cancelled dialog writes nothing,
    // so the next start asks again.
    EXPECT_FALSE(key.valueExists(QStringLiteral("DossaroServerName")));
}

TEST(ConnectionSettings, NoneStoredAndDialogConfirmedStoresTheThreeValues)
{
    clearStoredSettings();
    testsupport::Responder responder;
    responder.message(ui::mrOk, QStringLiteral("必须设置数据库联结参数")).form([](QDialog *d) {
        // The box numbers do not follow the order of the settings: ZQEdit1 is the server, ZQEdit3
        // the user and ZQEdit2 the password, as the comparisons after the second read show.
        auto *f = linkForm(d);
        f->ZQEdit1->setText(QStringLiteral("192.168.0.5"));
        f->ZQEdit3->setText(QStringLiteral("sa"));
        f->ZQEdit2->setText(QStringLiteral("secret"));
        f->Button_ok->performClick();
        return f->modalResult();
    });
    EXPECT_TRUE(ReadConnectionSettings());
    EXPECT_EQ(ServerName, QStringLiteral("192.168.0.5"));
    // Stored: a second read asks nothing and gives the same values back.
    ServerName.clear();
    // The globals are emptied first, because values left over from the first read would satisfy
    // the comparisons below even if nothing had been stored.
    DatabaseUser.clear();
    DatabasePassword.clear();
    EXPECT_TRUE(ReadConnectionSettings());
    EXPECT_EQ(ServerName, QStringLiteral("192.168.0.5"));
    EXPECT_EQ(DatabaseUser, QStringLiteral("sa"));
    EXPECT_EQ(DatabasePassword, QStringLiteral("secret"));
    // The password is not in the clear in the machine settings.
    settings::RegistryKey key;
    ASSERT_TRUE(key.open(QStringLiteral("SOFTWARE\\ZURERIVIZO")));
    // The search covers the values under the key, not just DossaroPassword, so a readable copy
    // under another name fails the test too.
    for (const QString &v : key.valueNames())
        EXPECT_FALSE(key.readBytes(v).contains("secret")) << v.toStdString();
}

TEST(ConnectionSettings, EditingKeepsAnEmptyPasswordBehindThePlaceholder)
{
    clearStoredSettings();
    // The dialog takes its starting contents from these globals, so the test sets them directly
    // and leaves the store empty.
    ServerName = QStringLiteral("dbhost");
    DatabaseUser = QStringLiteral("sa");
    DatabasePassword.clear();
    testsupport::Responder responder;
    responder.form([](QDialog *d) {
        auto *f = linkForm(d);
        EXPECT_EQ(f->ZQEdit1->text(), QStringLiteral("dbhost"));
        EXPECT_EQ(f->ZQEdit3->text(), QStringLiteral("sa"));
        // An empty password is shown as this fixed text, so the box does not look empty.
        // Confirming with the text untouched has to give an empty password again, not these eight
        // digits.
        EXPECT_EQ(f->ZQEdit2->text(), QStringLiteral("57203961"));
        EXPECT_EQ(f->ZQEdit2->echoMode(), QLineEdit::Password);
        f->Button_ok->performClick();
        return f->modalResult();
    });
    // Confirmed changes bring this notice after the dialog closes. The test that cancels the
    // editing scripts no such answer.
    responder.message(ui::mrOk, QStringLiteral("必须重新运行程序，数据库联结参数才能改变"));
    EditConnectionSettings();
    EXPECT_TRUE(DatabasePassword.isEmpty());
    // A value that differs from the stored one proves that the empty password below comes from
    // ReadConnectionSettings and is not left over from the editing.
    DatabasePassword = QStringLiteral("x");
    EXPECT_TRUE(ReadConnectionSettings());
    EXPECT_TRUE(DatabasePassword.isEmpty());
    EXPECT_EQ(ServerName, QStringLiteral("dbhost"));
}

TEST(ConnectionSettings, CancelledEditingStoresNothing)
{
    clearStoredSettings();
    // Neither this name nor the "other" typed into the box may reach the store, so the final check
    // looks for the value's existence and not for its text.
    ServerName = QStringLiteral("dbhost");
    testsupport::Responder responder;
    responder.form([](QDialog *d) {
        linkForm(d)->ZQEdit1->setText(QStringLiteral("other"));
        return closeDialog(d);
    });
    EditConnectionSettings();
    settings::RegistryKey key;
    ASSERT_TRUE(key.open(QStringLiteral("SOFTWARE\\ZURERIVIZO")));
    EXPECT_FALSE(key.valueExists(QStringLiteral("DossaroServerName")));
}

TEST(ServerLinkForm, EscConfirmsAndEmptyBoxesAreRefused)
{
    // The form is created without an owner, so the test releases it itself with free() at the end.
    TSetServerLinkForm *f = ui::createForm<TSetServerLinkForm>(nullptr);
    EXPECT_EQ(f->caption(), QStringLiteral("服务器数据库联结参数设置窗口"));
    // No border icons: the title bar offers no way out past the dialog's own buttons.
    EXPECT_FALSE(f->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(f->windowFlags() & Qt::WindowSystemMenuHint);
    f->show();
    testsupport::Responder responder;
    struct Case {
        QString server, user;
        QString message;   // empty: the dialog closes with OK
    } cases[] = {
        {{}, QStringLiteral("sa"), QStringLiteral("必须输入服务器名称")},
        {QStringLiteral("srv"), {}, QStringLiteral("必须输入数据库用户名称")},
        {QStringLiteral("srv"), QStringLiteral("sa"), {}},
    };
    // One form serves the three cases. The accepted one comes last, so that its mrOk is not
    // already in modalResult when a refused case expects mrNone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        f->ZQEdit1->setText(c.server);
        f->ZQEdit3->setText(c.user);
        f->ZQEdit2->clear();   // the password may be empty
        if (!c.message.isEmpty())
            responder.message(ui::mrOk, c.message);
        // Escape is sent to the password box, so the key has to work as confirmation from inside
        // an edit. With an empty server, for example, it brings "必须输入服务器名称" and modalResult stays
        // mrNone.
        f->ZQEdit2->setFocus();
        QTest::keyClick(f->ZQEdit2, Qt::Key_Escape);
        EXPECT_EQ(f->modalResult(), c.message.isEmpty() ? int(ui::mrOk) : int(ui::mrNone));
        EXPECT_TRUE(responder.allAnswered());
    }
    f->free();
}

// ------------------------------------------------------------------------------------------
// The road on each backend.

class ConnectionRoad : public BackendTest {};

TEST_P(ConnectionRoad, MissingDatabaseAnsweredYesIsCreatedWithItsSchema)
{
    dropArchive();
    testsupport::Responder responder;
    responder.message(ui::mrYes, kCreateQuestion);
    // The result of new is not kept: the constructor makes the connection and publishes the object
    // through the global DM, which the checks below use.
    new TDM();
    ASSERT_NE(DM, nullptr);
    EXPECT_FALSE(DatabaseFailed);
    EXPECT_TRUE(DM->MainDatabase->connected());
    EXPECT_EQ(ServerAddress, ServerName);
    // Counting rows shows that the creation also filled the table, which an existence check would
    // miss.
    EXPECT_EQ(DM->MainDatabase->queryValue(QStringLiteral("SELECT COUNT(*) FROM SYS_PROGRAM_TABLE")).toInt(), 12);
    // Ten characters is the length of a date in the form yyyy-MM-dd.
    EXPECT_EQ(CurrentDate.size(), 10);
    EXPECT_TRUE(responder.allAnswered());   // and no date warning on this path
    if (GetParam() == db::Backend::SQLite) {
        // The database holds the password hashes: it and its folder are the owner's only.
        const QFileInfo file(DM->MainDatabase->connectedDatabase());
        // The mask joins the group and other bits, so a single one of them set on the file makes
        // the result nonzero. The owner's write bit is checked separately, since a file nobody can
        // write would pass the mask.
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                            | QFile::WriteOther | QFile::ExeOther;
        EXPECT_EQ(file.permissions() & others, 0) << file.filePath().toStdString();
        EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() & others, 0);
        EXPECT_TRUE(file.permissions() & QFile::WriteOwner);
    }
}

// A server that refuses the connection because it is full (here every connection of the
// login is over its limit): the settings are right, so the box says that the server is full
// with its own reason and the settings dialog stays closed; the reason goes to the log. A login
// the server does not know still leads to the dialog.
TEST_P(ConnectionRoad, AFullServerIsNamedAndTheSettingsAreLeftAlone)
{
    if (GetParam() == db::Backend::SQLite)
        GTEST_SKIP() << "the embedded database takes every connection";
    // The process number in the role name keeps test runs that share one server from disturbing
    // each other.
    const QString role = QStringLiteral("dossaro_full_%1").arg(QCoreApplication::applicationPid());
    {
        // A role left by an interrupted run is dropped first, because CREATE ROLE fails on an
        // existing name. The block closes this connection before the logins under test begin.
        auto master = masterConnection();
        master->execute(QStringLiteral("DROP ROLE IF EXISTS ") + role);
        master->execute(QStringLiteral("CREATE ROLE %1 LOGIN CONNECTION LIMIT 0").arg(role));
    }
    struct Case { QString user; bool full; };
    // The first user exists with a limit of 0, so the server refuses it as full. The second name
    // is not created, so its login fails for another reason and leads to the general box and the
    // dialog.
    for (const Case &c : {Case{role, true}, Case{role + QStringLiteral("_unknown"), false}}) {
        SCOPED_TRACE(c.user.toStdString());
        DatabaseUser = c.user;
        // DatabaseFailed is a global that the previous pass left true, so it is reset to make the
        // check below speak for this pass.
        DatabaseFailed = false;
        testsupport::Responder responder;
        // The full-server box is scripted without a text, because its end is the server's own
        // reason. The start and end of the text are compared afterwards.
        if (c.full)
            responder.message(ui::mrOk);
        else
            responder.message(ui::mrOk, kCannotConnect).form(closeDialog);
        // The capture spans just the constructor. GetCapturedStderr ends it, and gtest allows one
        // stderr capture at a time, so the two calls must stay paired within a pass.
        testing::internal::CaptureStderr();
        new TDM();
        const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_TRUE(DatabaseFailed);
        EXPECT_TRUE(responder.allAnswered());
        if (c.full) {
            ASSERT_EQ(responder.shown().size(), 1);
            const QString shown = responder.shown()[0].text;
            EXPECT_TRUE(shown.startsWith(kCannotConnect + QStringLiteral("\r\n数据库服务器的连接已满（请管理员增加它的"
                                                                         "max_connections）："))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(QStringLiteral("too many connections for role \"%1\"").arg(role)))
                << shown.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("too many connections for role"))) << log.toStdString();
        }
        delete DM;
    }
    // A role belongs to the whole server and not to one database, so removing the archive would
    // leave it behind. The global user name is put back for whatever connects next.
    DatabaseUser = testsupport::postgres().user;
    masterConnection()->execute(QStringLiteral("DROP ROLE ") + role);
}

TEST_P(ConnectionRoad, MissingDatabaseAnsweredNoEndsAfterTheFailureBoxAndTheDialog)
{
    dropArchive();
    testsupport::Responder responder;
    // Answering No is treated as a failed connection: the general failure box follows the
    // question, and after it the settings dialog.
    responder.message(ui::mrNo, kCreateQuestion).message(ui::mrOk, kCannotConnect).form(closeDialog);
    testing::internal::CaptureStderr();
    new TDM();
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(DatabaseFailed);
    EXPECT_FALSE(archiveExists());
    // The log says why: the driver's own text about the missing database.
    const QString archive = ArchiveDatabaseName();
    // The comparison ignores case because PostgreSQL folds unquoted names to lower case, so its
    // message may spell the archive's name differently from ArchiveDatabaseName().
    EXPECT_TRUE(log.contains(QStringLiteral("不能连接数据库：")) && log.contains(archive, Qt::CaseInsensitive))
        << log.toStdString();
}

TEST_P(ConnectionRoad, ExistingDatabaseIsOpenedWithoutQuestions)
{
    {
        // The archive is prepared and closed before the program's own connection opens it. The
        // quiet responder ends with the block, so boxes from the preparation do not count in the
        // check that nothing was shown.
        auto d = freshArchive();
        testsupport::Responder quiet;
        ASSERT_TRUE(CreateSchema(*d));
        d->close();
    }
    testsupport::Responder responder;
    // The separator and the century window start with values other than the expected "-" and 70,
    // so the checks below fail if the constructor leaves them alone.
    DateSeparator = QStringLiteral("/");
    TwoDigitYearCenturyWindow = 50;
    new TDM();
    EXPECT_FALSE(DatabaseFailed);
    EXPECT_TRUE(DM->MainDatabase->connected());
    EXPECT_EQ(CurrentDate, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // Reading the server's date leaves the program's date settings.
    EXPECT_EQ(DateSeparator, QStringLiteral("-"));
    EXPECT_EQ(ShortDateFormat, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(TwoDigitYearCenturyWindow, 70);
    EXPECT_TRUE(responder.shown().isEmpty());
    // Deleting the object also clears the global, so later code can tell that there is no
    // connection module.
    delete DM;
    EXPECT_EQ(DM, nullptr);
}

TEST_P(ConnectionRoad, AFailedSchemaLeavesNoArchiveDatabase)
{
    dropArchive();
    // The real statements with one that cannot run in the middle.
    QList<TSchemaStep> steps = SchemaSteps();
    // Inserted at index 50, the broken step runs after fifty real ones, so there is a partly built
    // database to remove when it fails.
    steps.insert(50, TSchemaStep{51, TSchemaStepKind::Table, QStringLiteral("BROKEN"),
                                 QStringLiteral("CREATE TABLE ZQ_ARCHIVE_MASTER_TABLE (X INT)")});
    SetSchemaStepsForTesting(&steps);
    testsupport::Responder responder;
    responder.message(ui::mrYes, kCreateQuestion)
        .message(ui::mrOk, QStringLiteral("数据库建立过程发生错误"))
        .message(ui::mrOk, kCannotConnect)
        .form(closeDialog);
    new TDM();
    // SetSchemaStepsForTesting received the address of a local list. It has to be reset before the
    // list goes out of scope, and before the second start, which is meant to run the real steps.
    SetSchemaStepsForTesting(nullptr);
    EXPECT_TRUE(DatabaseFailed);
    // The module is deleted before the check, so that no connection of its own is involved when
    // the archive is looked for.
    delete DM;
    EXPECT_FALSE(archiveExists());
    // The next start asks again and creates the whole schema.
    DatabaseFailed = false;
    responder.message(ui::mrYes, kCreateQuestion);
    new TDM();
    EXPECT_FALSE(DatabaseFailed);
    EXPECT_EQ(DM->MainDatabase->queryValue(QStringLiteral("SELECT COUNT(*) FROM SYS_COMPOSE_TABLE")).toInt(), 2);
}

TEST_P(ConnectionRoad, AliasIsCreatedWhenMissingAndLeftAloneWhenThere)
{
    // The alias of this backend exists: it is not rewritten.
    db::AliasStore store;
    const db::AliasDefinition before = store.find(DossaroAliasName);
    dropArchive();
    testsupport::Responder responder;
    responder.message(ui::mrNo, kCreateQuestion).message(ui::mrOk, kCannotConnect).form(closeDialog);
    new TDM();
    // A new AliasStore looks the alias up afresh instead of relying on the store object from
    // before the start.
    EXPECT_EQ(db::AliasStore().find(DossaroAliasName).backend, before.backend);
    if (GetParam() == db::Backend::SQLite) {
        // Missing: the embedded default is written.
        delete DM;
        store.remove(DossaroAliasName);
        EXPECT_FALSE(store.exists(DossaroAliasName));
        // The earlier No left the archive missing, so the second start asks the same question and
        // needs the same three answers.
        responder.message(ui::mrNo, kCreateQuestion).message(ui::mrOk, kCannotConnect).form(closeDialog);
        new TDM();
        EXPECT_TRUE(db::AliasStore().exists(DossaroAliasName));
    }
}

// The tests of ConnectionRoad run once for each of the two backends, and GetParam() tells them
// which one it is.
INSTANTIATE_TEST_SUITE_P(Backends, ConnectionRoad,
                         testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL), BackendName());

// ------------------------------------------------------------------------------------------
// What only a database server shows.

class ServerRoad : public BackendTest {
protected:
    void SetUp() override
    {
        // The check for a server stands ahead of the base class's SetUp, so it comes before
        // BackendTest prepares the backend.
        REQUIRE_POSTGRES();
        BackendTest::SetUp();
    }
};

TEST_P(ServerRoad, HostThatDoesNotResolveFailsOnceWithoutASecondAttempt)
{
    // The top-level name .invalid is reserved and does not resolve, so the failure does not depend
    // on the network the test runs in.
    ServerName = QStringLiteral("no-such-host.invalid\\INST");
    testsupport::Responder responder;
    responder.message(ui::mrOk, kCannotConnect).form(closeDialog);
    new TDM();
    EXPECT_TRUE(DatabaseFailed);
    // After a successful start ServerAddress equals ServerName. Here it stays empty, while DM
    // still exists and can be asked for its state.
    EXPECT_TRUE(ServerAddress.isEmpty());
    EXPECT_FALSE(DM->MainDatabase->connected());
}

TEST_P(ServerRoad, ServerDateThatDiffersFromTheLocalDateIsWarnedOfAndUsed)
{
    {
        auto d = freshArchive();
        testsupport::Responder quiet;
        ASSERT_TRUE(CreateSchema(*d));
        d->close();
    }
    // The server's clock in a zone where the date is another one than here, at any hour.
    const int utcHour = QDateTime::currentDateTimeUtc().time().hour();
    // libpq reads PGTZ when it connects and sets the session's time zone from it. The sign in Etc
    // names is reversed: Etc/GMT-14 is 14 hours ahead, so 12:00 UTC is 02:00 the next day, and
    // Etc/GMT+12 is 12 hours behind, so 11:00 UTC is 23:00 the day before.
    qputenv("PGTZ", utcHour >= 12 ? "Etc/GMT-14" : "Etc/GMT+12");
    testsupport::Responder responder;
    // The box contains both dates, so its text is compared after the start instead of being
    // scripted beforehand.
    responder.setLenient(true);
    new TDM();
    // The variable belongs to the whole process and would shift the dates of later connections
    // too.
    qunsetenv("PGTZ");
    const QString local = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // If both dates were equal, no warning would be due and the checks below would mean nothing,
    // so the test stops here.
    ASSERT_NE(CurrentDate, local);
    ASSERT_EQ(responder.messageTexts().size(), 1);
    EXPECT_EQ(responder.messageTexts()[0],
              QStringLiteral("服务器系统日期是：") + CurrentDate + QStringLiteral("\r\n本机系统日期是：") + local
                  + QStringLiteral("\r\n服务器系统日期与本机系统日期不同，本软件中保存数据的日期以服务器系统日期为依据"));
    EXPECT_FALSE(DatabaseFailed);
}

INSTANTIATE_TEST_SUITE_P(Server, ServerRoad, testing::Values(db::Backend::PostgreSQL), BackendName());

} // namespace
