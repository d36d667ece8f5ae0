// The client's start-up road end to end on a fresh database: connection settings, creation of
// the database, first-run set-up, then later starts through the logon with its tries, and the
// start-up reminders of the main window.
#include "FrameTestSupport.h"

#include "components/ZQEditUnit.h"
#include "frame/DossaroMainUnit.h"
#include "frame/EnrolFormUnit.h"
#include "frame/LogonFormUnit.h"
#include "lib/SetAutoIDFormUnit.h"
#include "lib/SetServerLinkFormUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/SharedSettingsUnit.h"
#include "lib/ZQRegUnit.h"
#include "platform/settings/MachineSettings.h"
#include "lib/ZQFileUnit.h"
#include "tests/support/DMUnitFixture.h"
#include "tests/support/Keys.h"
#include "tests/support/Responder.h"
#include "tests/support/TempFolders.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using testsupport::Responder;
using namespace frametest;

namespace {

const QString kCreateQuestion = QStringLiteral("不存在《virizevid》数据库，如果是安装后第一次运行，按[是]按钮就建立数据库，"
                                               "如果不是按[否]按钮 ?");
const QString kWrong = QStringLiteral("错误的用户编号或错误的口令");

// Fixture for starts from nothing: no archive database and no server name in the globals. It keeps
// the backend's connection values aside so that a test can type them into the settings window or
// store them as settings.
class ClientStart : public dmtest::SettingsBackendTest {
protected:
    void SetUp() override
    {
        // The base set-up can return without being ready, and m_ready tells so. Going on would
        // touch a backend that is not there.
        dmtest::SettingsBackendTest::SetUp();
        if (!m_ready)
            return;
        // The archive is dropped so that the start meets a server without the database and has to
        // ask whether to create it.
        dmtest::dropArchive();
        InitSessionGlobals();
        dmtest::useBackend(GetParam());
        // The values are copied after useBackend and before ServerName is cleared. With the
        // clearing first, server would be empty and the settings window would be filled with
        // nothing.
        server = ServerName;
        user = DatabaseUser;
        ServerName.clear();
    }
    void TearDown() override
    {
        // The program is stopped while its windows are still registered and the settings are still
        // in place. The base tear-down comes last for the same reason.
        StopDossaro();
        RegisterChildWindow(QStringLiteral("ArchiveForm"), {});
        RegisterChildWindow(QStringLiteral("QueryArchiveLendForm"), {});
        dmtest::SettingsBackendTest::TearDown();
    }

    // The first start on a machine without settings and a server without the database; the
    // templates come from the program's folder unless another folder is given.
    void firstStart(Responder &responder, const QString &templateFolder = {})
    {
        // The handlers run later, inside StartDossaro, so they capture copies. The templateFolder
        // parameter is copied too, because its default argument is a temporary that is gone by the
        // time the set-up window opens.
        const QString s = server, u = user;
        // The answers are queued in the order the windows appear, seven in all: three windows and
        // four boxes. The test compares the number shown with this 7, so a step added here changes
        // that check as well.
        responder.message(ui::mrOk, QStringLiteral("必须设置数据库联结参数"))
            .form([s, u](QDialog *d) {
                auto *f = static_cast<TSetServerLinkForm *>(d);
                f->ZQEdit1->setText(s);
                f->ZQEdit3->setText(u);
                f->Button_ok->performClick();
                return f->modalResult();
            })
            .message(ui::mrYes, kCreateQuestion)
            .form([templateFolder](QDialog *d) {
                // The cast is checked because a start that takes another road shows another
                // window. Cancelling then lets the start end instead of leaving the window open.
                auto *f = dynamic_cast<TEnrolForm *>(d);
                EXPECT_NE(f, nullptr);
                if (!f)
                    return int(ui::mrCancel);
                if (!templateFolder.isEmpty())
                    f->TemplateFolder = templateFolder;
                // The blanks around the name are deliberate: CompanyName and the stored row are
                // later expected without them.
                f->ZQEdit1->setText(QStringLiteral(" 第一档案室 "));
                f->ZQEdit4->setText(QStringLiteral("A01"));
                f->ZQEdit5->setText(QStringLiteral("管理员"));
                f->ZQEdit2->setText(QStringLiteral("secret"));
                f->ZQEdit3->setText(QStringLiteral("secre"));
                // The box this click raises is answered by the entry queued after this handler,
                // since it appears while the handler is still running.
                f->Button_OkClick(nullptr);   // the confirmation differs: stays open
                EXPECT_TRUE(f->isVisible());
                f->ZQEdit3->setText(QStringLiteral("secret"));
                // F3 confirms the window like its button does. The second try goes through the key
                // so that both ways are covered.
                QTest::keyClick(f, Qt::Key_F3);
                return f->modalResult();
            })
            .message(ui::mrOk, QStringLiteral("口令确认错误"))
            .form([](QDialog *d) {
                auto *f = dynamic_cast<TSetAutoIDForm *>(d);
                EXPECT_NE(f, nullptr);
                if (f)
                    f->Button_ok->performClick();
                return f ? f->modalResult() : int(ui::mrCancel);
            })
            .message(ui::mrOk, QStringLiteral("您的用户名称是：管理员\n\r用户编号是：A01"));
    }

    QString server, user;
};

TEST_P(ClientStart, FreshDatabaseSetUpThenLogonsAndReminders)
{
    {
        Responder responder;
        // The five templates delivered next to the program are stored without a word.
        firstStart(responder);
        TMainForm *main = StartDossaro();
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(responder.allAnswered()) << responder.messageTexts().join('|').toStdString();

        // The administrator is logged on and stored with a password hash.
        EXPECT_EQ(CurrentUserId, QStringLiteral("A01"));
        EXPECT_EQ(CurrentUserName, QStringLiteral("管理员"));
        EXPECT_TRUE(IsSystemAdmin);
        EXPECT_EQ(CompanyName, QStringLiteral("第一档案室"));
        // The stored value is checked from two sides: it differs from the typed password, and
        // CheckPassword still accepts that password against it.
        const QString stored = QueryValue(DossaroSQLDataBase,
            QStringLiteral("SELECT USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_ID = 'A01'"));
        EXPECT_NE(stored, QStringLiteral("secret"));
        EXPECT_TRUE(CheckPassword(QStringLiteral("secret"), stored));
        // The seven conditions are joined with AND, so a row counts when it grants everything. One
        // missing right in one program would give 11 instead of 12.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = 'A01' AND ADD_RIGHT = '是' "
                                       "AND EDIT_RIGHT = '是' AND DElETE_RIGHT = '是' AND BROWSE_RIGHT = '是' "
                                       "AND PRINT_RIGHT = '是' AND VERIFY_RIGHT = '是' AND CURRENCY_RIGHT = '是'")),
                  12);
        EXPECT_EQ(QueryValue(DossaroSQLDataBase, QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE")),
                  QStringLiteral("第一档案室"));
        // Each template with its catalogue row, its body the file's bytes.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE")), 5);
        // The expected rows come from the same list the set-up works through, so a template added
        // there is checked here too, while the fixed 5 above has to be raised by hand.
        for (const TDefaultTemplate &t : DefaultTemplates()) {
            QFile file(QDir(QCoreApplication::applicationDirPath()).filePath(t.File));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << t.File.toStdString();
            // A table name cannot be a bound parameter, so it is joined into the text. The
            // identifier is bound as usual.
            auto q = OpenSql(DossaroSQLDataBase, QStringLiteral("SELECT PRINT_TABLE FROM ") + t.Table
                                                     + QStringLiteral(" WHERE PRINT_ID = :ID"),
                             {{QStringLiteral("ID"), t.PrintId}});
            ASSERT_FALSE(q->isEmpty()) << t.File.toStdString();
            // Bytes are compared, not text, so a conversion of line ends or encoding on the way
            // into the database would show up.
            EXPECT_EQ(q->field(0).asBytes(), file.readAll()) << t.File.toStdString();
            EXPECT_EQ(QueryValue(DossaroSQLDataBase,
                                 QStringLiteral("SELECT PRINT_NAME FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = :ID"),
                                 {{QStringLiteral("ID"), t.PrintId}}),
                      t.PrintName);
        }
        // Main window start-up work.
        EXPECT_EQ(ComputerId, QStringLiteral("1"));
        EXPECT_EQ(main->N1->caption(), QStringLiteral("档案明细资料查询管理"));
        EXPECT_EQ(DateSeparator, QStringLiteral("-"));
        EXPECT_EQ(TwoDigitYearCenturyWindow, 70);
        // Commands whose windows are not there yet are disabled; the others work.
        EXPECT_FALSE(main->N13->isEnabled());
        EXPECT_FALSE(main->USERMENU->isEnabled());
        EXPECT_FALSE(main->ToolButton2->isEnabled());
        EXPECT_EQ(main->Image13->toolTip(), QStringLiteral("此功能的窗口尚未提供"));
        EXPECT_TRUE(main->N28->isEnabled());
        EXPECT_TRUE(main->N5->isEnabled());
        EXPECT_FALSE(main->N3->isVisible());
        main->show();
        pump();
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(main->caption(), QStringLiteral("第一档案室virizevid"));
        // The seven are the questions and windows queued by firstStart. An eighth would be a
        // reminder raised when the main window was shown.
        EXPECT_EQ(responder.shown().size(), 7);   // no reminder: nothing is due
        // The next block starts the program again in the same process, so the first run has to be
        // taken down before that.
        StopDossaro();
    }

    // Later starts: wrong passwords up to the fourth try.
    {
        Responder responder;
        responder.form([](QDialog *d) {
            auto *f = dynamic_cast<TLogonForm *>(d);
            EXPECT_NE(f, nullptr);
            if (!f)
                return int(ui::mrCancel);
            // The list offers names, yet the box also takes a typed user number, which is what the
            // loop below enters.
            EXPECT_EQ(f->UserIDBox->items(), QStringList{QStringLiteral("管理员")});
            // Both boxes are filled again on each round, so the result does not depend on what a
            // failed try leaves in them. Tries 1 to 3 bring the ordinary error, try 4 the final
            // refusal.
            for (int i = 0; i < 4; ++i) {
                f->UserIDBox->setText(QStringLiteral("A01"));
                f->PasswordEdit->setText(QStringLiteral("wrong"));
                f->ButtonOK->performClick();
            }
            return f->modalResult();
        });
        responder.message(ui::mrOk, kWrong).message(ui::mrOk, kWrong).message(ui::mrOk, kWrong)
            .message(ui::mrOk, QStringLiteral("您可能是非法的用户,不能登陆系统"));
        // The refused logon ends the start: no main window is returned, and the global MainForm
        // stays null as well.
        EXPECT_EQ(StartDossaro(), nullptr);
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_EQ(MainForm, nullptr);
    }

    // Due and overdue rows; the two windows the reminders open are there.
    int archives = 0, lends = 0;
    // The factories have to be registered before StartDossaro, because the start decides which
    // commands are enabled. The two counters record how often a window was really made.
    RegisterChildWindow(QStringLiteral("ArchiveForm"), standIn<TArchiveForm>(&archives));
    RegisterChildWindow(QStringLiteral("QueryArchiveLendForm"), standIn<TQueryArchiveLendForm>(&lends));
    {
        // The rows are written through a connection of their own while the program is stopped. The
        // block closes it before the next start.
        auto archive = dmtest::archiveConnection(QStringLiteral("FrameSeed"));
        const QString today = QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy"));
        const QString past = QDate::currentDate().addDays(-10).toString(QStringLiteral("MM/dd/yyyy"));
        const QString future = QDate::currentDate().addDays(10).toString(QStringLiteral("MM/dd/yyyy"));
        // Old settings go first, so that the rows inserted below are the ones the start reads,
        // whatever the first set-up stored.
        archive->execute(QStringLiteral("DELETE FROM SYS_NEW_ID_TABLE"));
        archive->execute(QStringLiteral("DELETE FROM SYS_ID_TABLE WHERE NAME_ID = '过期未还提醒'"));
        // The two rows name the date field to watch and the days of notice. With 0 days a record
        // is due when its date is today or earlier.
        archive->execute(QStringLiteral("INSERT INTO SYS_NEW_ID_TABLE (NAME_ID, AUTO_ID) VALUES ('提醒字段', 'DATE_FIELD1')"));
        archive->execute(QStringLiteral("INSERT INTO SYS_NEW_ID_TABLE (NAME_ID, AUTO_ID) VALUES ('提醒天数', '0')"));
        archive->execute(QStringLiteral("INSERT INTO SYS_ID_TABLE (NAME_ID, AUTO_ID) VALUES ('过期未还提醒', '是')"));
        archive->execute(QStringLiteral("INSERT INTO SYS_ARCHIVE_FIELD_TABLE (FIELD_NAME, FIELD_DISPLAY_NAME) "
                                        "VALUES ('DATE_FIELD1', '到期日期')"));
        // %1 stands twice and is filled with the same text both times. %2 has no quotes in the
        // statement, so the caller can pass either a quoted date or a bare NULL.
        const QString master = QStringLiteral("INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, "
                                              "ARCHIVE_ID, DATE_FIELD1) VALUES ('%1', 'G001', '%1', %2)");
        // Of the four records R1 (ten days ago) and R2 (today) are due. R3 lies ten days ahead and
        // R4 has no date, so the reminder has to say 2.
        archive->execute(master.arg(QStringLiteral("R1"), QStringLiteral("'") + past + QStringLiteral("'")));
        archive->execute(master.arg(QStringLiteral("R2"), QStringLiteral("'") + today + QStringLiteral("'")));
        archive->execute(master.arg(QStringLiteral("R3"), QStringLiteral("'") + future + QStringLiteral("'")));
        archive->execute(master.arg(QStringLiteral("R4"), QStringLiteral("NULL")));
        // Here the limit date is quoted in the statement and the return date is not, because the
        // latter is NULL for a lend still out.
        const QString lend = QStringLiteral("INSERT INTO ZQ_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, RETURN_LIMIT_DATE, "
                                            "RETURN_DATE) VALUES ('%1', '%2', '%3', %4)");
        // L1 and L4 are past their limit and not returned, which makes the 2 of the second
        // reminder. L2 is past it but returned today, and L3 still has ten days. That R4 has no
        // date of its own does not matter to the lend.
        archive->execute(lend.arg(QStringLiteral("L1"), QStringLiteral("R1"), past, QStringLiteral("NULL")));
        archive->execute(lend.arg(QStringLiteral("L2"), QStringLiteral("R2"), past, QStringLiteral("'") + today + QStringLiteral("'")));
        archive->execute(lend.arg(QStringLiteral("L3"), QStringLiteral("R3"), future, QStringLiteral("NULL")));
        archive->execute(lend.arg(QStringLiteral("L4"), QStringLiteral("R4"), past, QStringLiteral("NULL")));
    }
    Responder responder;
    responder.form([](QDialog *d) {
        auto *f = dynamic_cast<TLogonForm *>(d);
        if (!f)
            return int(ui::mrCancel);
        // The user is named in two ways: by name with a wrong password, then by number with blanks
        // around it. The second try must log on, so the blanks have to be ignored and one failed
        // try must not end the start.
        f->UserIDBox->setText(QStringLiteral("管理员"));
        f->PasswordEdit->setText(QStringLiteral("nope"));
        f->ButtonOK->performClick();
        f->UserIDBox->setText(QStringLiteral(" A01 "));
        f->PasswordEdit->setText(QStringLiteral("secret"));
        f->ButtonOK->performClick();
        return f->modalResult();
    });
    responder.message(ui::mrOk, kWrong);
    TMainForm *main = StartDossaro();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(CurrentUserId, QStringLiteral("A01"));
    // The same commands were disabled in the first run. With the factories registered they are
    // enabled, and the picture has its normal tool tip back.
    EXPECT_TRUE(main->N13->isEnabled());
    EXPECT_TRUE(main->N24->isEnabled());
    EXPECT_EQ(main->Image13->toolTip(), QStringLiteral("用鼠标左键双击图标"));
    EXPECT_EQ(ComputerId, QStringLiteral("1"));   // the same computer keeps its number
    EXPECT_EQ(ReminderField, QStringLiteral("DATE_FIELD1"));

    const QString todayText = QDate::currentDate().toString(QStringLiteral("yyyy'年'MM'月'dd'日'"));
    // The reminders come up while the main window is shown and its events are processed, so their
    // answers are queued before show(). Yes to both opens the two windows checked below.
    responder.message(ui::mrYes, QStringLiteral("有 2 个档案的到期日期到了设定的提醒日\r\n是否去看看这些档案 ?"))
        .message(ui::mrYes, QStringLiteral("今天日期：") + todayText
                                + QStringLiteral("\r\n有 2 个借阅档案过借阅期限未归还,是否显示这些借阅档案资料 ?"));
    main->show();
    pump();
    EXPECT_TRUE(responder.allAnswered()) << responder.messageTexts().join('|').toStdString();
    EXPECT_EQ(archives, 1);
    EXPECT_EQ(lends, 1);
    EXPECT_EQ(main->ZQMain->ChildCount(), 2);
    auto *archiveWindow = dynamic_cast<TArchiveForm *>(ui::findWindow(QStringLiteral("TArchiveForm"), {}));
    ASSERT_NE(archiveWindow, nullptr);
    // The condition carries the date as text in the form the rows were stored with. Today plus 0
    // days of notice gives today's date as the limit.
    const QString limit = QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy"));
    EXPECT_EQ(archiveWindow->Preset.FindWhere,
              QStringLiteral("((NOT(DATE_FIELD1 IS NULL)) AND (DATE_FIELD1 <= '") + limit + QStringLiteral("'))"));
    EXPECT_EQ(archiveWindow->Preset.FindCaption,
              QStringLiteral("查找条件：(到期日期 - ") + todayText + QStringLiteral(") 小于等于 0"));
    // The preset filter, the main menu to lock and the file server connection are handed over by
    // the main window when it opens the window from a reminder.
    EXPECT_TRUE(archiveWindow->Preset.PresetFilter);
    EXPECT_EQ(archiveWindow->LockMainMenu, main->MainMenu);
    EXPECT_EQ(archiveWindow->FileServerClient, main->IdTCPClient1.get());
    auto *lendWindow = dynamic_cast<TQueryArchiveLendForm *>(ui::findWindow(QStringLiteral("TQueryArchiveLendForm"), {}));
    ASSERT_NE(lendWindow, nullptr);
    // An empty text counts as not returned, just like NULL. The limit is compared with a strict
    // "less than", so a lend whose last day is today is not overdue yet.
    EXPECT_EQ(lendWindow->Preset.PresetWhere,
              QStringLiteral("((A.RETURN_DATE IS NULL OR CAST(A.RETURN_DATE AS VARCHAR(30)) = '') AND "
                             "(A.RETURN_LIMIT_DATE < :LIMIT_DATE))"));
    // The date is a bound parameter here, unlike in the archive condition, and is therefore read
    // back as a date and not searched for in the text.
    EXPECT_EQ(lendWindow->Preset.PresetParams.value(QStringLiteral("LIMIT_DATE")).toDate(), QDate::currentDate());
    // The window the last reminder opened is in front of the main window, not behind it.
    EXPECT_EQ(QApplication::activeWindow(), lendWindow);
    EXPECT_EQ(main->N3->caption(), QStringLiteral("打开的窗口"));
    EXPECT_EQ(main->N3->count(), 2);

    // The main window does not close while a child window is open.
    responder.message(ui::mrOk, QStringLiteral("请先关闭打开的全部子程序后,才能退出系统"));
    main->close();
    pump();
    EXPECT_TRUE(main->isVisible());
    // A closing child window reports to the registry through a posted message, so the count drops
    // only after events have run. Hence the wait instead of a direct check.
    lendWindow->close();
    archiveWindow->close();
    EXPECT_TRUE(pumpUntil([&] { return main->ZQMain->ChildCount() == 0; }));
    EXPECT_FALSE(main->N3->isVisible());
    bool closed = false;
    // The callback is expected to have run by the time close() returns: no events are processed
    // between the call and the check.
    main->OnMainClosed = [&] { closed = true; };
    main->close();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(ClientStart, SetUpCancelledOrMissingATemplateAndAnOrdinaryUserReplaced)
{
    // The database exists with an ordinary user who has rights; no system user yet.
    ServerName = server;
    {
        dmtest::freshArchive();
        auto archive = dmtest::archiveConnection(QStringLiteral("FrameSeed"));
        ASSERT_TRUE(CreateSchema(*archive));
        archive->execute(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD) VALUES ('A01', 'old', 'x')"));
        archive->execute(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD) VALUES ('B02', 'clerk', 'x')"));
        // This old right of A01 must go with the old user. If the set-up kept it beside the new
        // rows, the count of 12 at the end would be exceeded.
        archive->execute(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, BROWSE_RIGHT) VALUES ('A01', 1, 2, '是')"));
        archive->execute(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, BROWSE_RIGHT) VALUES ('B02', 1, 2, '是')"));
    }
    settings::RegistryKey key;
    ASSERT_TRUE(key.open(ZQRegistryKey, true));
    // With the server and the user stored, the start no longer asks for connection settings, and
    // the schema already exists. The first window is therefore the set-up, and no earlier answers
    // are queued.
    key.writeString(QStringLiteral("DossaroServerName"), server);
    WriteScrambledSetting(user, QStringLiteral("DossaroUserName"), QStringLiteral("DossaroFlag"));

    // Cancelled: the program ends.
    {
        Responder responder;
        responder.form([](QDialog *d) {
            auto *f = dynamic_cast<TEnrolForm *>(d);
            EXPECT_NE(f, nullptr);
            if (!f)
                return int(ui::mrCancel);
            // F4 cancels the set-up. The next start in this test must still find the set-up to do,
            // so cancelling may not leave a system user behind.
            QTest::keyClick(f, Qt::Key_F4);
            return f->modalResult();
        });
        EXPECT_EQ(StartDossaro(), nullptr);
        EXPECT_TRUE(responder.allAnswered());
    }
    // The empty boxes, then the set-up replaces A01 and keeps B02's rights; the last template
    // file is missing: the four before it are stored, then the warning.
    QTemporaryDir four;
    // The first four files are copied in list order and the fifth is left out, so the failure
    // comes after four templates have been stored.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(DefaultTemplates()[i].File),
                                QDir(four.path()).filePath(DefaultTemplates()[i].File)));
    Responder responder;
    responder.form([&four](QDialog *d) {
        auto *f = dynamic_cast<TEnrolForm *>(d);
        if (!f)
            return int(ui::mrCancel);
        f->TemplateFolder = four.path();
        // The button is pressed after each box is filled. The first five presses each name the
        // next empty box: organisation, number, name, password, confirmation. The sixth finds them
        // filled and closes the window.
        f->Button_OkClick(nullptr);
        f->ZQEdit1->setText(QStringLiteral("单位"));
        f->Button_OkClick(nullptr);
        f->ZQEdit4->setText(QStringLiteral("A01"));
        f->Button_OkClick(nullptr);
        f->ZQEdit5->setText(QStringLiteral("新管理员"));
        f->Button_OkClick(nullptr);
        f->ZQEdit2->setText(QStringLiteral("pw"));
        f->Button_OkClick(nullptr);
        f->ZQEdit3->setText(QStringLiteral("pw"));
        f->Button_OkClick(nullptr);
        return f->modalResult();
    });
    // These five boxes appear while the handler above is still running, so they follow it in the
    // queue and stand in the order in which the boxes are checked.
    for (const char *text : {"必须输入单位名称", "必须输入用户编号", "必须输入用户姓名", "必须输入用户口令", "必须确认用户口令"})
        responder.message(ui::mrOk, QString::fromUtf8(text));
    responder.form([](QDialog *d) {
        auto *f = dynamic_cast<TSetAutoIDForm *>(d);
        if (f)
            f->Button_ok->performClick();
        return f ? f->modalResult() : int(ui::mrCancel);
    });
    // The missing template raises its warning after the new user has been announced. It does not
    // end the start: the main window is still returned.
    responder.message(ui::mrOk, QStringLiteral("您的用户名称是：新管理员\n\r用户编号是：A01"))
        .message(ui::mrOk, QStringLiteral("报表建立过程发生错误"));
    TMainForm *main = StartDossaro();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(responder.allAnswered()) << responder.messageTexts().join('|').toStdString();
    EXPECT_EQ(QueryValue(DossaroSQLDataBase, QStringLiteral("SELECT USE_NAME FROM SYS_USER_TABLE WHERE USE_ID = 'A01'")),
              QStringLiteral("新管理员"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = 'A01'")), 12);
    // The set-up replaces the rights of the user number it was given. Another user's row has to
    // survive it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = 'B02'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE")), 4);
    // This is the table of the template whose file was missing: neither a catalogue row nor an
    // empty body may be left for it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE")), 0);
}

// What a new user types: the set-up boxes take what their columns hold (GBK bytes), Enter passes
// over the parked input-method box, a refused value writes nothing, and a password typed in full
// at the set-up is typed in full at the logon.
TEST_P(ClientStart, SetUpBoxesHoldWhatTheColumnsHoldAndWriteAllOrNothing)
{
    ServerName = server;
    {
        dmtest::freshArchive();
        auto archive = dmtest::archiveConnection(QStringLiteral("FrameSeed"));
        ASSERT_TRUE(CreateSchema(*archive));
    }
    settings::RegistryKey key;
    ASSERT_TRUE(key.open(ZQRegistryKey, true));
    key.writeString(QStringLiteral("DossaroServerName"), server);
    WriteScrambledSetting(user, QStringLiteral("DossaroUserName"), QStringLiteral("DossaroFlag"));

    // It is typed key by key in both windows. A limit that differed between them would cut it at
    // one place and make the logon fail.
    const QString longPassword = QStringLiteral("abcdefghijkl");
    {
        Responder responder;
        responder.form([&](QDialog *d) {
            auto *f = dynamic_cast<TEnrolForm *>(d);
            if (!f)
                return int(ui::mrCancel);
            // Focus moves and typed keys are checked below, and they need the window to be the
            // active one.
            QApplication::setActiveWindow(f);
            f->ZQEdit1->setFocus();
            // Each of the 40 characters takes two GBK bytes. The box keeps 20 of them, that is 40
            // bytes, so a limit counted in characters would let too much through.
            testsupport::typeText(f->ZQEdit1, QString(40, QChar(0x6863)));
            EXPECT_EQ(f->ZQEdit1->text(), QString(20, QChar(0x6863)));
            QTest::keyClick(f->ZQEdit1, Qt::Key_Return);
            // Enter leads from the first box straight to ZQEdit4, and Shift+Tab leads back the
            // same way. A stop at a box in between would fail one of the two checks.
            EXPECT_EQ(f->focusWidget(), f->ZQEdit4);
            QTest::keyClick(f->ZQEdit4, Qt::Key_Backtab);
            EXPECT_EQ(f->focusWidget(), f->ZQEdit1);
            f->ZQEdit4->setFocus();
            // Six characters make twelve bytes, and three of them are kept, so this box holds six
            // bytes.
            testsupport::typeText(f->ZQEdit4, QStringLiteral("管理员甲乙丙"));
            EXPECT_EQ(f->ZQEdit4->text(), QStringLiteral("管理员"));
            f->ZQEdit5->setText(QStringLiteral("档案室管理员"));
            for (TZQEdit *box : {f->ZQEdit2, f->ZQEdit3}) {
                EXPECT_EQ(box->maxLength(), PasswordMaxLength);
                box->setFocus();
                testsupport::typeText(box, longPassword);
            }

            // A user number wider than its column (were the box not limited) is refused before
            // anything is written: the organisation is not there either.
            f->ZQEdit4->setMaxBytes(0);
            f->ZQEdit4->setText(QStringLiteral("管理员甲乙丙"));
            f->Button_OkClick(nullptr);
            // The company row belongs to the same confirmation as the user. Finding neither shows
            // that a refused user does not leave half a set-up behind.
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_COMPANY_TABLE")), 0);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_TABLE")), 0);
            EXPECT_TRUE(f->isVisible());
            // The window stayed open, so the number is corrected in place and confirmed again. The
            // other boxes still hold what was typed.
            f->ZQEdit4->setText(QStringLiteral("A01"));
            QTest::keyClick(f, Qt::Key_F3);
            return f->modalResult();
        });
        responder.message(ui::mrOk, QStringLiteral("用户注册错误"));
        responder.form([](QDialog *d) {
            auto *f = dynamic_cast<TSetAutoIDForm *>(d);
            if (f)
                f->Button_ok->performClick();
            return f ? f->modalResult() : int(ui::mrCancel);
        });
        responder.message(ui::mrOk, QStringLiteral("您的用户名称是：档案室管理员\n\r用户编号是：A01"));
        ASSERT_NE(StartDossaro(), nullptr);
        EXPECT_TRUE(responder.allAnswered()) << responder.messageTexts().join('|').toStdString();
        EXPECT_EQ(QueryValue(DossaroSQLDataBase, QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE")),
                  QString(20, QChar(0x6863)));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = 'A01'")), 12);
        StopDossaro();
    }

    // The logon: an empty user box keeps the focus on it; the password typed in full logs on.
    Responder responder;
    // The handler captures by reference, which is possible because StartDossaro runs it while
    // longPassword is still in scope.
    responder.form([&](QDialog *d) {
        auto *f = dynamic_cast<TLogonForm *>(d);
        if (!f)
            return int(ui::mrCancel);
        EXPECT_EQ(f->PasswordEdit->maxLength(), PasswordMaxLength);
        QApplication::setActiveWindow(f);
        f->UserIDBox->setText(QString());
        f->PasswordEdit->setFocus();
        f->ButtonOK->performClick();
        // An editable combo box can pass the focus on to its inner line edit, so either of the two
        // counts as the user box.
        EXPECT_TRUE(f->focusWidget() == f->UserIDBox || f->focusWidget() == f->UserIDBox->lineEdit());
        f->UserIDBox->setText(QStringLiteral("A01"));
        f->PasswordEdit->setFocus();
        testsupport::typeText(f->PasswordEdit, longPassword);
        f->ButtonOK->performClick();
        return f->modalResult();
    });
    responder.message(ui::mrOk, QStringLiteral("必须选择一个用户"));
    ASSERT_NE(StartDossaro(), nullptr);
    EXPECT_TRUE(responder.allAnswered()) << responder.messageTexts().join('|').toStdString();
    EXPECT_EQ(CurrentUserId, QStringLiteral("A01"));
}

// The end of the program clears its text globals, also when the start-up ends it.
TEST(ProgramEnd, ClearsTheTextGlobals)
{
    // The settings folder is a temporary one without connection settings, which is why the start
    // asks for them first. This test does without the backend fixture because no database is
    // reached.
    testsupport::TempSettingsFolder settingsFolder;
    InitSessionGlobals();
    CompanyName = QStringLiteral("第一档案室");
    CurrentUserName = QStringLiteral("张三");
    DetailTitleName = QStringLiteral("卷内文件");
    Responder responder;
    // Cancelling the settings window leads to the second box and ends the program. DossaroMain
    // still returns 0 on this road.
    responder.message(ui::mrOk, QStringLiteral("必须设置数据库联结参数"))
        .form([](QDialog *) { return int(ui::mrCancel); })
        .message(ui::mrOk, QStringLiteral("不能打开数据库，程序不能运行"));
    EXPECT_EQ(DossaroMain(), 0);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_TRUE(CompanyName.isEmpty());
    EXPECT_TRUE(CurrentUserName.isEmpty());
    EXPECT_TRUE(DetailTitleName.isEmpty());
    EXPECT_TRUE(LanguageCode.isEmpty());
    // The globals are shared by the tests in this process and are empty now, so they are given
    // their starting values again.
    InitSessionGlobals();
}

INSTANTIATE_TEST_SUITE_P(Backends, ClientStart,
                         testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL), dmtest::BackendName());

} // namespace
