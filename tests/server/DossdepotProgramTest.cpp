// The file server program: its start on a fresh and on a configured database, the service on
// the database's users and attachment rows, the deletion timer, the administrator check of the
// folder change, the tray and the logon dialog.
#include "DepotFixture.h"

#include "frame/LogonFormUnit.h"
#include "frame/ShowFormUnit.h"
#include "components/ZQEditUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/PasswordHashUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/SetServerLinkFormUnit.h"
#include "lib/ZQFun.h"
#include "server/DMUnit.h"
#include "server/DossdepotMain.h"
#include "server/MainUnit.h"
#include "server/ZQTrayIconUnit.h"
#include "tests/support/DMUnitFixture.h"
#include "tests/support/Responder.h"
#include "tests/support/TempFolders.h"
#include "tests/support/fileserver/FileServer.h"

#include <QApplication>
#include <QTcpServer>
#include <QTest>

using namespace depottest;
using testsupport::Responder;

namespace {

// Drives the program in the test's own process and plays its user. Message boxes, dialogs and
// folder choices are queued in a Responder before the call that raises them, and allAnswered then
// shows that the queued ones came. Requests to the running service go through ask over a real
// connection. Program and tests share globals such as DossaroSQLDataBase, FileServerPort,
// CurrentUserId and IsSystemAdmin, so the DossdepotStart fixture resets some of them before each
// case and stops the program after it. The window tests use a FakeDatabase or no database at all.
const QString kCreateQuestion = QStringLiteral("不存在《virizevid》数据库，如果是安装后第一次运行，按[是]按钮就建立数据库，"
                                               "如果不是按[否]按钮 ?");

// Waits while running this thread's event loop, since timers and queued events of the window would
// not fire during a plain sleep. The condition is tested before the time, so one that is already
// true returns at once without processing events. A slow event handler can stretch the wait beyond
// ms.
bool pumpUntil(const std::function<bool()> &condition, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns as soon as nothing is pending, so this pause keeps the loop from
        // spinning.
        QThread::msleep(5);
    }
    return true;
}

// Needs DossaroSQLDataBase connected and the schema in place. The password is stored as its hash,
// the form the logon compares with. A failed insert ends only this helper, because ASSERT_TRUE
// returns from the function it stands in; the calling test goes on.
void addUser(const QString &id, const QString &name, const QString &password, bool system,
             const QString &stop = QStringLiteral("有效"))
{
    ASSERT_TRUE(ExecSql(DossaroSQLDataBase,
        QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                       "VALUES (:ID, :NAME, :PW, :SYS, :STOP)"),
        {{QStringLiteral("ID"), id}, {QStringLiteral("NAME"), name}, {QStringLiteral("PW"), HashPassword(password)},
         {QStringLiteral("SYS"), system ? QStringLiteral("是") : QStringLiteral("否")}, {QStringLiteral("STOP"), stop}}));
}

// Opens a new connection for each request. An accepted user gets "USE_OK" first and the answer on
// the next line, so "USE_OK", "DELETE_END" yields "DELETE_END"; any other first line, such as
// "USE_ERROR", is itself the result. The default key is the name and number of the user "tester",
// "001" that the test adds.
QByteArray ask(quint16 port, const QByteArray &word, const QByteArray &arg, const QByteArray &key = "tester001")
{
    Client client(port);
    client.send(command(word, arg, key));
    const QByteArray first = client.next();
    return first == "USE_OK" ? client.next() : first;
}

// Builds a script for Responder::form. The texts are captured by value because the script runs
// later, when the dialog opens. The cast is unchecked, so queue it only where the next dialog is a
// TLogonForm.
std::function<int(QDialog *)> logon(const QString &user, const QString &password)
{
    return [user, password](QDialog *d) {
        auto *f = static_cast<TLogonForm *>(d);
        f->UserIDBox->setText(user);
        f->PasswordEdit->setText(password);
        f->ButtonOK->performClick();
        return f->modalResult();
    };
}

// Each case starts without an archive database and with empty file server globals, so a test that
// needs tables must either go through a first start or create the schema itself.
class DossdepotStart : public dmtest::SettingsBackendTest {
protected:
    void SetUp() override
    {
        dmtest::SettingsBackendTest::SetUp();
        // A return or skip in the base SetUp leaves only that function, so the flag is tested here
        // before the database is touched.
        if (!m_ready)
            return;
        dmtest::dropArchive();
        FileServerDir.clear();
        FileServerPort.clear();
    }
    void TearDown() override
    {
        // The program is stopped before the base class takes down what it runs on. This also
        // covers tests that an ASSERT ended early.
        depot::StopDossdepot();
        dmtest::SettingsBackendTest::TearDown();
    }
};

// The answers of a first start on a new machine: the database link, the new database, the
// storage folder.
void answerFirstStart(Responder &responder, const QString &storeDir)
{
    // Copied now, because the script runs in the middle of the start and must enter the backend's
    // values whatever the start has done to the globals by then.
    const QString server = ServerName, user = DatabaseUser;
    responder.message(ui::mrOk, QStringLiteral("必须设置数据库联结参数"))
        .form([server, user](QDialog *d) {
            auto *f = static_cast<TSetServerLinkForm *>(d);
            f->ZQEdit1->setText(server);
            f->ZQEdit3->setText(user);
            f->ZQEdit2->setText(QString());
            f->Button_ok->performClick();
            return f->modalResult();
        })
        .message(ui::mrYes, kCreateQuestion)
        .message(ui::mrOk, QStringLiteral("必须设置电子文件存放位置"))
        .folder(storeDir);
}

// Uses its own connection, so it works while the program is stopped. It only updates: the row must
// exist already, which is why the tests make a first start before calling it. Call it before
// StartDossdepot, which takes the port from the row.
void setRowPort(const QString &port)
{
    auto archive = dmtest::archiveConnection(QStringLiteral("DossdepotProbe"));
    archive->execute(QStringLiteral("UPDATE ZQ_ARCHIVE_SERVER_TABLE SET SERVER_PORT = :P"), {{"P", port}});
}

TEST_P(DossdepotStart, FreshDatabaseThenAnotherPortThenAFolderChange)
{
    // The phases build on each other: the first start creates the database and the row, the
    // restart reads that row, and the folder changes then rewrite it.
    QTemporaryDir store;
    {
        Responder responder;
        answerFirstStart(responder, store.path());
        // The row names no port: the default, here one the system picks.
        depot::TMainForm *form = depot::StartDossdepot(0);
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(responder.allAnswered());
        // The start was given 0, so the real number is known only from the listening service. The
        // texts below must show this one.
        const quint16 port = form->IdTCPServer1()->port();
        ASSERT_NE(port, 0);
        // The window names the port the service listens on.
        EXPECT_TRUE(form->Memo1->text().startsWith(QStringLiteral("服务器端口: \n%1\n").arg(port)));
        EXPECT_TRUE(form->Label1->caption().endsWith(QStringLiteral("和%1").arg(port)));
        // The server's date was read, and with it the program's date settings.
        EXPECT_EQ(CurrentDate, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        EXPECT_EQ(DateSeparator, QStringLiteral("-"));
        EXPECT_EQ(ShortDateFormat, QStringLiteral("yyyy-mm-dd"));
        EXPECT_EQ(TwoDigitYearCenturyWindow, 70);
        const QVariant row = QueryRow(DossaroSQLDataBase,
            QStringLiteral("SELECT SERVER_ID, SERVER_PORT, SERVER_DIR, SERVER_IP FROM ZQ_ARCHIVE_SERVER_TABLE"));
        const QVariantList values = row.toList();
        ASSERT_EQ(values.size(), 4);
        EXPECT_EQ(values[0].toString(), QStringLiteral("A001"));
        // The port picked by the system is not written to the row. The column stays empty, and the
        // clients' reading below therefore gives "9225" although the service listens elsewhere;
        // ask is given the real port directly.
        EXPECT_TRUE(values[1].toString().isEmpty());
        // Canonical paths are compared, so a temporary folder reached through a symbolic link
        // still matches.
        EXPECT_EQ(QDir(values[2].toString()).canonicalPath(), QDir(store.path()).canonicalPath());
        EXPECT_FALSE(values[3].toString().isEmpty());
        EXPECT_EQ(form->Panel1->caption(), QStringLiteral("已经连接数据库"));
        // What the clients read of the row: the port "9225" for the empty column, the address.
        FileServerPort.clear();
        EXPECT_TRUE(ReadFileServerSettings());
        EXPECT_EQ(FileServerPort, QStringLiteral("9225"));
        QString ip;
        ReadFileServerIp(ip);
        EXPECT_EQ(ip, values[3].toString());

        // The service checks users against the users table, again after a minute.
        std::atomic<qint64> now{0};
        // The test moves this clock by hand, in milliseconds. The function refers to the local
        // variable, so the program has to be stopped before the block ends; the variable is atomic
        // so that another thread may read it.
        form->Store()->setClock([&now] { return now.load(); });
        addUser(QStringLiteral("001"), QStringLiteral("tester"), QStringLiteral("pw"), false);
        EXPECT_EQ(ask(port, "DELETE_FILE_CHECK", "K"), "DELETE_END");
        // With the clock still at 0 the earlier acceptance holds, and the stopped user is served
        // once more. At 61000 ms the minute is over, the table is read again and the answer
        // becomes "USE_ERROR".
        ExecSql(DossaroSQLDataBase, QStringLiteral("UPDATE SYS_USER_TABLE SET STOP_RIGHT = :S"), {{QStringLiteral("S"), QStringLiteral("停用")}});
        EXPECT_EQ(ask(port, "DELETE_FILE_CHECK", "K"), "DELETE_END");
        now += 61 * 1000;
        EXPECT_EQ(ask(port, "DELETE_FILE_CHECK", "K"), "USE_ERROR");
        // The clock stays at 61000, so the accepted requests below also show that a refusal is not
        // remembered the way an acceptance is.
        ExecSql(DossaroSQLDataBase, QStringLiteral("UPDATE SYS_USER_TABLE SET STOP_RIGHT = :S"), {{QStringLiteral("S"), QStringLiteral("有效")}});

        // The timer deletes what was confirmed, within one period.
        EXPECT_TRUE(form->Timer->enabled());
        // Shortened so that a tick falls well within the five seconds of pumpUntil, which also
        // runs the event loop the timer depends on.
        form->Timer->setInterval(100);
        // The temporary QFile closes at the end of the statement, leaving an empty file that
        // nobody holds open.
        QFile(QDir(store.path()).filePath("DOC1")).open(QIODevice::WriteOnly);
        // Deletion takes two requests: this one names the file, and the check that follows
        // confirms it for the timer.
        EXPECT_EQ(ask(port, "DELETE_FILE", "DOC1"), "DELETE_END");
        EXPECT_EQ(ask(port, "DELETE_FILE_CHECK", "DOC1"), "DELETE_END");
        EXPECT_TRUE(pumpUntil([&] { return !QFile::exists(QDir(store.path()).filePath("DOC1")); }));
        depot::StopDossdepot();
    }

    // A row with a port: the service listens there, nothing is asked.
    const quint16 rowPort = testsupport::freeTcpPort();
    ASSERT_NE(rowPort, 0);
    const QString rowPortText = QString::number(rowPort);
    setRowPort(rowPortText);
    Responder responder;
    // Again called with 0, so listening on rowPort shows that the row's port wins over the
    // argument.
    depot::TMainForm *form = depot::StartDossdepot(0);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_EQ(form->IdTCPServer1()->port(), rowPort);
    EXPECT_TRUE(form->Memo1->text().startsWith(QStringLiteral("服务器端口: \n%1\n").arg(rowPort)));
    EXPECT_TRUE(form->Label1->caption().endsWith(QStringLiteral("和%1").arg(rowPort)));

    // The folder change: system users only, the port kept, a warning that files stay.
    addUser(QStringLiteral("A01"), QStringLiteral("admin"), QStringLiteral("secret"), true);
    addUser(QStringLiteral("002"), QStringLiteral("clerk"), QStringLiteral("pw2"), false);
    QTemporaryDir moved;
    // No folder choice is queued here: an ordinary user must be turned away before the folder
    // dialog opens.
    responder.form(logon(QStringLiteral("clerk"), QStringLiteral("pw2")))
        .message(ui::mrOk, QStringLiteral("只有系统管理员才可以更改设置"));
    form->SpeedButton1Click(nullptr);
    responder.form(logon(QStringLiteral("admin"), QStringLiteral("secret")))
        .folder(QDir(form->Store()->storeDir()).path());   // the same folder: nothing written
    form->SpeedButton1Click(nullptr);
    // This logon uses the number instead of the name, and CurrentUserId below must hold that same
    // number.
    responder.form(logon(QStringLiteral("A01"), QStringLiteral("secret")))
        .folder(moved.path())
        .message(ui::mrOk, QStringLiteral("电子文件存放位置已经改变，原来位置的电子文件不会移到新的位置"));
    form->SpeedButton1Click(nullptr);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(QDir(form->Store()->storeDir()).canonicalPath(), QDir(moved.path()).canonicalPath());
    // The folder is written to the same row as the port, so the port must come through the change
    // intact, in the table as well as in the running service.
    EXPECT_EQ(QueryValue(DossaroSQLDataBase, QStringLiteral("SELECT SERVER_PORT FROM ZQ_ARCHIVE_SERVER_TABLE")),
              rowPortText);
    EXPECT_EQ(QDir(QueryValue(DossaroSQLDataBase, QStringLiteral("SELECT SERVER_DIR FROM ZQ_ARCHIVE_SERVER_TABLE"))).canonicalPath(),
              QDir(moved.path()).canonicalPath());
    EXPECT_EQ(form->IdTCPServer1()->port(), rowPort);
    EXPECT_EQ(CurrentUserId, QStringLiteral("A01"));
    EXPECT_TRUE(IsSystemAdmin);
}

// A port that cannot be opened is named with the reason, and the program ends.
TEST_P(DossdepotStart, APortThatCannotBeOpenedIsNamedWithTheReason)
{
    // A first start has to succeed, since setRowPort needs the row it creates.
    QTemporaryDir store;
    {
        Responder responder;
        answerFirstStart(responder, store.path());
        ASSERT_NE(depot::StartDossdepot(0), nullptr);
        depot::StopDossdepot();
    }
    // Another program holds the row's port.
    QTcpServer other;
    // The socket stays open to the end of the test and holds the port on all IPv4 addresses.
    ASSERT_TRUE(other.listen(QHostAddress::AnyIPv4, 0));
    const QString taken = QString::number(other.serverPort());
    // The two cases fail at different points: the first number is valid but taken, while 70000
    // lies above 65535 and can be no port at all. The system's own text for EADDRINUSE is used, so
    // the expectation follows the language of the machine.
    const struct {
        QString rowPort, reason;
    } cases[] = {
        {taken, QStringLiteral("不能打开端口%1: %2").arg(taken, qt_error_string(EADDRINUSE))},
        {QStringLiteral("70000"), QStringLiteral("端口\"70000\"不是1到65535之间的端口号")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rowPort.toStdString());
        setRowPort(c.rowPort);
        Responder responder;
        responder.message(ui::mrOk, QStringLiteral("文件服务器启动服务发生错误\n") + c.reason);
        EXPECT_EQ(depot::StartDossdepot(0), nullptr);
        EXPECT_TRUE(responder.allAnswered());
        // Each round starts the program again in the same process, so a failed start must leave no
        // window behind in the global.
        EXPECT_EQ(depot::MainForm, nullptr);
    }
}

TEST_P(DossdepotStart, AdministratorCheckTriesAndLogonOfTheClient)
{
    dmtest::freshArchive();
    auto archive = dmtest::archiveConnection();
    ASSERT_TRUE(CreateSchema(*archive));
    addUser(QStringLiteral("A01"), QStringLiteral("admin"), QStringLiteral("secret"), true);
    addUser(QStringLiteral("002"), QStringLiteral("clerk"), QStringLiteral("pw2"), false);
    // A system user who is stopped: the administrator list has to test both columns and shows one
    // name, while the client's list leaves out only this user and shows two.
    addUser(QStringLiteral("003"), QStringLiteral("gone"), QStringLiteral("pw3"), true, QStringLiteral("停用"));

    // The administrator variant lists only active system users.
    TLogonForm *admin = ui::createForm<TLogonForm>(nullptr, true);
    EXPECT_EQ(admin->UserIDBox->items(), QStringList{"admin"});
    Responder responder;
    admin->UserIDBox->setText(QString());
    responder.message(ui::mrOk, QStringLiteral("必须选择一个用户,只有系统管理员才可以更改设置"));
    // The handler is called without showing the dialog. A missing name is not counted as a try:
    // after this click and three wrong passwords FailedTries is 3.
    admin->ButtonOKClick(nullptr);
    admin->UserIDBox->setText(QStringLiteral("admin"));
    for (int i = 0; i < 3; ++i) {
        admin->PasswordEdit->setText(QStringLiteral("wrong"));
        responder.message(ui::mrOk, QStringLiteral("错误的用户编号或错误的口令"));
        admin->ButtonOKClick(nullptr);
    }
    EXPECT_EQ(admin->FailedTries(), 3);
    // Queued ahead of showModal, which blocks until the script has ended the dialog. The final
    // message comes up inside this script and takes the place of the usual one about a wrong
    // number or password.
    responder.form([admin](QDialog *) {
        admin->ButtonOKClick(nullptr);   // the fourth wrong try closes the dialog
        return admin->modalResult();
    });
    responder.message(ui::mrOk, QStringLiteral("您可能是非法的用户,不能登陆系统"));
    EXPECT_EQ(admin->showModal(), ui::mrCancel);
    admin->free();

    // The client's logon: number or name, blanks ignored, the stored hash compared.
    TLogonForm *client = ui::createForm<TLogonForm>(nullptr);
    EXPECT_EQ(client->UserIDBox->items().size(), 2);
    client->UserIDBox->setText(QString());
    responder.message(ui::mrOk, QStringLiteral("必须选择一个用户"));
    client->ButtonOKClick(nullptr);
    responder.form(logon(QStringLiteral("  002 "), QStringLiteral(" pw2 ")));
    EXPECT_EQ(client->showModal(), ui::mrOk);
    EXPECT_EQ(CurrentUserName, QStringLiteral("clerk"));
    EXPECT_FALSE(IsSystemAdmin);
    client->free();
    // A stopped user looks like a wrong name or password.
    TLogonForm *stopped = ui::createForm<TLogonForm>(nullptr);
    stopped->UserIDBox->setText(QStringLiteral("gone"));
    stopped->PasswordEdit->setText(QStringLiteral("pw3"));
    responder.message(ui::mrOk, QStringLiteral("错误的用户编号或错误的口令"));
    stopped->ButtonOKClick(nullptr);
    // The password was right, yet the attempt counts as a failed try like any other.
    EXPECT_EQ(stopped->FailedTries(), 1);
    stopped->free();
    EXPECT_TRUE(responder.allAnswered());
}

// Every TEST_P of DossdepotStart runs once per backend, so three tests give six cases.
INSTANTIATE_TEST_SUITE_P(Backends, DossdepotStart, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         dmtest::BackendName());

TEST(DossdepotWindow, TrayAndWindow)
{
    depot::TMainForm *form = ui::createForm<depot::TMainForm>(nullptr, std::make_unique<FakeDatabase>());
    form->show();
    // Without a tray the window is minimised, never hidden beyond reach.
    form->TrayAvailable = [] { return false; };
    form->SpeedButton3Click(nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isMinimized());
    EXPECT_FALSE(form->ZQTrayIcon1->IconVisible());
    form->showNormal();
    form->TrayAvailable = [] { return true; };
    form->SpeedButton3Click(nullptr);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->ZQTrayIcon1->IconVisible());
    // A double click shows the window and leaves the icon; no click is reported with it.
    form->ZQTrayIcon1->LeftButtonDown();
    // The press alone would be reported as a single click after the double-click time; the double
    // click has to cancel that pending report.
    form->ZQTrayIcon1->LeftButtonDoubleClick();
    EXPECT_TRUE(form->isVisible());
    // Waits past the moment when a pending single click would be reported and would hide the icon.
    // Checked at once, the icon would be visible in either case.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_TRUE(form->ZQTrayIcon1->IconVisible());
    // A single click, reported after the double-click time, hides the icon.
    form->SpeedButton3Click(nullptr);
    form->ZQTrayIcon1->LeftButtonDown();
    // Still hidden right after the press, because a double click could follow until the interval
    // is over.
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(pumpUntil([&] { return form->isVisible(); }));
    EXPECT_FALSE(form->ZQTrayIcon1->IconVisible());
    form->SpeedButton3Click(nullptr);
    // The menu entry acts like the single click, showing the window and removing the icon, but
    // without the wait.
    form->N20->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->ZQTrayIcon1->IconVisible());
    EXPECT_EQ(form->ZQTrayIcon1->Hint(), QStringLiteral("Zeqo电子化档案系统文件服务器"));
    // Closing asks first.
    Responder responder;
    responder.message(ui::mrNo, QStringLiteral("是否关闭 ?"));
    form->SpeedButton4Click(nullptr);
    EXPECT_TRUE(form->isVisible());
    // The confirmed close destroys the window through the event loop. The QPointer turns null
    // then, so the test can watch for it without touching the form or deleting it a second time.
    QPointer<depot::TMainForm> alive(form);
    responder.message(ui::mrYes, QStringLiteral("是否关闭 ?"));
    form->SpeedButton4Click(nullptr);
    EXPECT_TRUE(pumpUntil([&] { return alive.isNull(); }));
}

TEST(DossdepotWindow, TrayIconRules)
{
    ZQTrayIcon tray;
    // The tip holds at most 63 bytes, so 70 one-byte letters are cut to 63.
    tray.SetHint(QString(70, QLatin1Char('h')));
    EXPECT_EQ(tray.AddCount(), 0);                  // hidden: nothing sent
    EXPECT_EQ(tray.TipText(), QString(63, QLatin1Char('h')));
    // Forty characters of two bytes each: 31 fill 62 bytes and a 32nd would need 64, so the cut
    // falls after 15 pairs and one character.
    tray.SetHint(QStringLiteral("档案").repeated(20));
    EXPECT_EQ(tray.TipText(), QStringLiteral("档案").repeated(15) + QStringLiteral("档"));   // 62 bytes, no half character
    tray.SetIconVisible(true);
    // Showing an icon that is already visible must not add it a second time.
    tray.SetIconVisible(true);
    EXPECT_EQ(tray.AddCount(), 1);
    EXPECT_FALSE(tray.IconHandle().isNull());       // the fallback icon while Icon is empty
    tray.RightButtonDown();                         // no menu: nothing
    {
        QMenu menu;
        // The menu is destroyed at the end of this block while still set. The tray has to forget
        // it by itself, or the right click below would use a dead object.
        tray.SetPopupMenu(&menu);
        EXPECT_EQ(tray.PopupMenu(), &menu);
    }
    EXPECT_EQ(tray.PopupMenu(), nullptr);
    tray.RightButtonDown();
    tray.SetIconVisible(false);
    EXPECT_EQ(tray.DeleteCount(), 1);

    // HideTask hides the program's window (and with it its taskbar button): the window of the
    // icon's owner, or the one it was given.
    QWidget window;
    auto *owned = new ZQTrayIcon(&window);
    window.show();
    EXPECT_EQ(owned->TaskWindow(), &window);
    owned->SetHideTask(true);
    EXPECT_FALSE(window.isVisible());
    owned->SetHideTask(false);
    EXPECT_TRUE(window.isVisible());
    QWidget other;
    other.show();
    // A window given explicitly replaces the owner: hiding now affects only the other one.
    owned->SetTaskWindow(&other);
    owned->SetHideTask(true);
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(window.isVisible());
    depot::TMainForm *form = ui::createForm<depot::TMainForm>(nullptr, std::make_unique<FakeDatabase>());
    EXPECT_EQ(form->ZQTrayIcon1->TaskWindow(), form);
    delete form;
}

// The end of the program clears its text globals, also when the start-up ends it.
TEST(DossdepotProgram, TheEndClearsTheTextGlobals)
{
    // An empty settings folder holds no database link, which makes the start ask for one.
    testsupport::TempSettingsFolder settingsFolder;
    InitSessionGlobals();
    FileServerDir = QStringLiteral("/srv/docs");
    ServerAddress = QStringLiteral("10.0.0.5");
    Responder responder;
    // Cancelling the link form leaves the program without a database, so it ends during start-up,
    // before any main window is used. Even on this path it returns 0 and has to clear the globals.
    responder.message(ui::mrOk, QStringLiteral("必须设置数据库联结参数"))
        .form([](QDialog *) { return int(ui::mrCancel); })
        .message(ui::mrOk, QStringLiteral("不能打开数据库，程序不能运行"));
    EXPECT_EQ(depot::DossdepotMain(), 0);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_TRUE(FileServerDir.isEmpty());
    EXPECT_TRUE(ServerAddress.isEmpty());
    // The globals outlive this test, so they are initialised again for the tests that follow in
    // the same process.
    InitSessionGlobals();
}

TEST(DossdepotWindow, SplashKeepsItsTimer)
{
    TShowForm *splash = ui::createForm<TShowForm>(nullptr);
    splash->SetFileServerTitle();
    EXPECT_EQ(CurrentDate, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // Creating the splash does not start its time; showing it does.
    EXPECT_FALSE(splash->tmMainTimer->enabled());
    EXPECT_EQ(splash->tmMainTimer->interval(), 3000);
    splash->show();
    EXPECT_TRUE(splash->tmMainTimer->enabled());
    // Replaces the three seconds with 50 ms to keep the test short. WaitForTimer then holds the
    // caller until the time is over and leaves the timer off.
    splash->tmMainTimer->setInterval(50);
    splash->tmMainTimer->start();
    splash->WaitForTimer();
    EXPECT_FALSE(splash->tmMainTimer->enabled());
    EXPECT_EQ(splash->width(), 370);
    EXPECT_EQ(splash->height(), 229);
    splash->free();
}

} // namespace
