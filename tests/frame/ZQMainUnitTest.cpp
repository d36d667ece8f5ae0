// The child-window registry of the main window and the companion of the child windows: opening
// twice, the show, hide and close messages, the close guard, stale entries, rights records and
// the single running copy.
#include "FrameTestSupport.h"

#include "frame/ZQChildUnit.h"
#include "frame/ZQMainUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Services.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"

#include <QDate>
#include <QTest>

using testsupport::Responder;
using namespace frametest;

namespace {

class Registry : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        // The check stands before anything is created, so that a skipped test leaves nothing but
        // null members for TearDown.
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        InitSessionGlobals();
        database = testsupport::TestDatabase::create(GetParam());
        ASSERT_TRUE(CreateSchema(database->database()));
        addUser(QStringLiteral("A01"), QStringLiteral("admin"), QStringLiteral("pw"), true);
        addUser(QStringLiteral("C02"), QStringLiteral("clerk"), QStringLiteral("pw"), false);
        CurrentUserId = QStringLiteral("A01");
        IsSystemAdmin = true;
        addRight(QStringLiteral("A01"), 1, 2, QStringLiteral("是"), QStringLiteral("是"));
        ui::setApplicationTitle(QStringLiteral("档案管理系统"));
        // The factory has to be known before the main window is made: the tests expect N13 to be
        // enabled from the beginning.
        RegisterChildWindow(QStringLiteral("ArchiveForm"), standIn<TArchiveForm>(&made));
        main = ui::createForm<TMainForm>(nullptr);
        ASSERT_TRUE(main->StartedOk());
        main->show();
        pump();
    }
    void TearDown() override
    {
        RegisterChildWindow(QStringLiteral("ArchiveForm"), {});
        // topLevelWidgets() returns a list of its own, so deleting a window does not disturb the
        // loop. Windows a test left open go here, before the main window they report to.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (dynamic_cast<TArchiveForm *>(w))
                delete w;
        if (main) {
            // The global pointer is cleared first, so that nothing can find the main window while
            // it is being freed.
            ui::setMainWindow(nullptr);
            main->free();
        }
        // The database goes last, after the windows that work on it.
        database.reset();
    }
    TArchiveForm *archiveWindow() { return dynamic_cast<TArchiveForm *>(ui::findWindow(QStringLiteral("TArchiveForm"), {})); }

    Responder guard;   // an unexpected box fails the test instead of waiting
    std::unique_ptr<testsupport::TestDatabase> database;
    TMainForm *main = nullptr;
    int made = 0;
};

TEST_P(Registry, OpenTwiceMessagesCloseGuardAndStaleEntries)
{
    ASSERT_TRUE(main->N13->isEnabled());
    main->N13->click();
    pump();
    TArchiveForm *first = archiveWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->LockToolBar, main->ToolBar1);
    EXPECT_TRUE(first->ZQChild->NotTopShow);
    // While the archive window is shown the items tagged 100 and 300 are locked.
    EXPECT_FALSE(main->N13->isEnabled());
    EXPECT_FALSE(main->N28->isEnabled());
    {
        Responder responder;
        responder.message(ui::mrOk, QStringLiteral("请先关闭打开的其它窗口"));
        // The double click on the shortcut picture does not get past a locked command either: it
        // brings a box instead of a second window.
        main->ShortcutDblClick(main->N13);
        EXPECT_TRUE(responder.allAnswered());
    }

    // The second command brings the window forward: one entry, one menu item.
    first->showMinimized();
    pump();
    // The handler is called directly, so the enabled state of the menu item plays no part. The
    // minimised window must come back, with made still at 1.
    main->N13Click(nullptr);
    pump();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(archiveWindow(), first);
    EXPECT_FALSE(ui::isMinimized(first));
    EXPECT_EQ(main->ZQMain->ChildCount(), 1);
    ASSERT_EQ(main->N3->count(), 1);
    EXPECT_EQ(main->N3->caption(), QStringLiteral("打开的窗口"));
    EXPECT_EQ(main->N3->item(0)->caption(), QStringLiteral("档案资料录入编辑管理"));
    EXPECT_TRUE(main->N3->isVisible());
    // Choosing the window's item runs the command again.
    main->N3->item(0)->click();
    pump();
    EXPECT_EQ(made, 1);

    // Minimise and restore reach the entry's shown flag through the posted messages.
    TChildForm *entry = main->ZQMain->FindChildByName(QStringLiteral("ArchiveForm"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Handle, ui::handleOf(first));
    EXPECT_TRUE(entry->Shown);
    first->showMinimized();
    // The shown flag changes when the posted message is handled, not inside showMinimized(), hence
    // the wait.
    EXPECT_TRUE(pumpUntil([&] { return !entry->Shown; }));
    EXPECT_FALSE(main->ZQMain->AnyChildShown());
    first->showNormal();
    EXPECT_TRUE(pumpUntil([&] { return entry->Shown; }));

    // The main window stays while the newest child window exists.
    {
        Responder responder;
        responder.message(ui::mrOk, QStringLiteral("请先关闭打开的全部子程序后,才能退出系统"));
        main->close();
        pump();
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_TRUE(main->isVisible());
    }

    // A close message for another handle changes nothing; the window's own removes it.
    const int closeMessage = ui::registerWindowMessage(TZQCloseFormMessageName);
    // No window has the handle -5. The registry must compare the handle and may not simply drop
    // its newest entry.
    ui::postToMainWindow(closeMessage, 0, -5);
    pump();
    EXPECT_EQ(main->ZQMain->ChildCount(), 1);
    first->close();
    // Two things have to happen: the entry is removed through the close message, and the window
    // object itself is deleted.
    EXPECT_TRUE(pumpUntil([&] { return main->ZQMain->ChildCount() == 0 && !archiveWindow(); }));
    EXPECT_FALSE(main->N3->isVisible());
    EXPECT_EQ(main->N3->caption(), QString());
    EXPECT_TRUE(main->N13->isEnabled());
    EXPECT_TRUE(main->N28->isEnabled());

    // A window gone without its close message is dropped by the next command, which opens a new one.
    main->N13Click(nullptr);
    pump();
    ASSERT_NE(archiveWindow(), nullptr);
    // Deleting the window directly skips its close message, so the registry still holds an entry
    // for a window that no longer exists.
    delete archiveWindow();
    pump();
    // Asking for the window finds the stale entry, drops it together with its menu item and
    // answers 0, which tells the caller to open a new one.
    EXPECT_EQ(main->ZQMain->ActivateChild(QStringLiteral("ArchiveForm")), 0);
    EXPECT_EQ(main->ZQMain->ChildCount(), 0);
    EXPECT_EQ(main->N3->count(), 0);
    main->N13Click(nullptr);
    pump();
    // Three windows were made: the one closed properly, the one deleted, and the one that replaced
    // it.
    EXPECT_EQ(made, 3);
    EXPECT_EQ(main->N3->count(), 1);
}

TEST_P(Registry, ShowAndHideMessagesDrivePanelsAndBars)
{
    // Both switches are set before the window opens, because they take effect when its show
    // message arrives.
    main->ZQMain->IsHidePanel = true;
    main->ZQMain->HideToolBar = true;
    main->N13Click(nullptr);
    pump();
    EXPECT_TRUE(main->Panel1->isHidden());
    EXPECT_TRUE(main->ToolBar1->isHidden());
    // A minimised child gives the panel and the tool bar back, a restored one hides them again,
    // and closing it returns them for good.
    archiveWindow()->showMinimized();
    EXPECT_TRUE(pumpUntil([&] { return !main->Panel1->isHidden(); }));
    EXPECT_FALSE(main->ToolBar1->isHidden());
    archiveWindow()->showNormal();
    EXPECT_TRUE(pumpUntil([&] { return main->Panel1->isHidden(); }));
    archiveWindow()->close();
    EXPECT_TRUE(pumpUntil([&] { return !main->Panel1->isHidden() && !main->ToolBar1->isHidden(); }));
}

TEST_P(Registry, RightsPerProgram)
{
    Responder responder;
    TZQChild child(nullptr);
    child.DataBaseName = DossaroSQLDataBase;
    TUserRights rights;
    // The 9 is no valid value, so a slot that GetRights failed to write would be noticed.
    rights.fill(9);
    // The clerk has no row: all zero. A row of "否": found, nothing granted.
    child.GetRights(QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"), rights, QStringLiteral("C02"));
    EXPECT_EQ(rights, (TUserRights{0, 0, 0, 0, 0, 0, 0, 0}));
    addRight(QStringLiteral("C02"), 1, 2, QStringLiteral("否"));
    child.GetRights(QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"), rights, QStringLiteral("C02"));
    // The first seven slots are the rights in column order and the eighth says that a row was
    // found. This keeps "no row" apart from "a row that grants nothing".
    EXPECT_EQ(rights, (TUserRights{0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_FALSE(main->ZQMain->HasBrowseRight(QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"),
                                              QStringLiteral("C02")));
    // One right at a time, by column index; the delete column is spelled as the table has it.
    child.SetRight(1, 2, QStringLiteral("是"), 2, QStringLiteral("C02"));
    child.SetRight(1, 2, QStringLiteral("是"), 3, QStringLiteral("C02"));
    child.SetRight(1, 3, QStringLiteral("是"), 6, QStringLiteral("C02"));   // a new row
    QString value;
    child.GetRight(1, 2, value, 2, QStringLiteral("C02"));
    EXPECT_EQ(value, QStringLiteral("是"));
    child.GetRight(1, 3, value, 6, QStringLiteral("C02"));
    EXPECT_EQ(value, QStringLiteral("是"));
    // The new row was created for column 6, and its other columns read as "否". The next call asks
    // for a program without a row and gets the same answer, so a caller needs no special case.
    child.GetRight(1, 3, value, 0, QStringLiteral("C02"));
    EXPECT_EQ(value, QStringLiteral("否"));
    child.GetRight(2, 1, value, 0, QStringLiteral("C02"));
    EXPECT_EQ(value, QStringLiteral("否"));
    child.GetRights(QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"), rights, QStringLiteral("C02"));
    EXPECT_EQ(rights, (TUserRights{0, 0, 1, 1, 0, 0, 0, 1}));
    EXPECT_TRUE(main->ZQMain->HasBrowseRight(QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"),
                                             QStringLiteral("C02")));
    child.GetRights(QStringLiteral("档案管理"), QStringLiteral("档案资料录入编辑管理"), rights, QStringLiteral("A01"));
    EXPECT_EQ(rights, (TUserRights{1, 1, 1, 1, 1, 1, 1, 1}));
    // Missing rows are an ordinary answer: up to here no box has appeared.
    EXPECT_TRUE(responder.shown().isEmpty());

    // Unknown group or program: its box, no rights.
    responder.message(ui::mrOk, QStringLiteral("无此组程序组找不到"))
        .message(ui::mrOk, QStringLiteral("无此程序程序找不到"))
        .message(ui::mrOk, QStringLiteral("无此程序程序找不到"));
    // The array still holds A01's eight ones from the call above, so the zeros show that a failed
    // lookup clears the result as well. HasBrowseRight goes through the same lookup and accounts
    // for the third box.
    child.GetRights(QStringLiteral("无此组"), QStringLiteral("档案资料录入编辑管理"), rights, QStringLiteral("A01"));
    EXPECT_EQ(rights, TUserRights{});
    child.GetRights(QStringLiteral("档案管理"), QStringLiteral("无此程序"), rights, QStringLiteral("A01"));
    EXPECT_EQ(rights, TUserRights{});
    EXPECT_FALSE(main->ZQMain->HasBrowseRight(QStringLiteral("档案管理"), QStringLiteral("无此程序"), QStringLiteral("A01")));
    EXPECT_TRUE(responder.allAnswered());

    // A command without the browse right: the denial, nothing opened.
    CurrentUserId = QStringLiteral("C02");
    addRight(QStringLiteral("C02"), 1, 6, QStringLiteral("否"));
    RegisterChildWindow(QStringLiteral("QueryArchiveLendForm"), standIn<TQueryArchiveLendForm>());
    responder.message(ui::mrOk, QStringLiteral("您没有在程序\"档案借阅记录查询管理\"中的权限"));
    main->N24Click(nullptr);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(main->ZQMain->ChildCount(), 0);
    RegisterChildWindow(QStringLiteral("QueryArchiveLendForm"), {});
    // The administrator-only commands.
    IsSystemAdmin = false;
    responder.message(ui::mrOk, QStringLiteral("只有系统管理员才能有设置修改编号方式的权限"))
        .message(ui::mrOk, QStringLiteral("只有系统管理员才能有恢复数据库的权限"));
    main->N28Click(nullptr);
    main->N22Click(nullptr);
    // Help without its file.
    responder.message(ui::mrOk, QStringLiteral("找不到文件\"") + HelpFileName + QStringLiteral("\""));
    main->F11Click(nullptr);
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(Registry, OneCompanionAndOneRegistryPerFormAndOneRunningCopy)
{
    // The main window already has its registry, and a second one for the same form is refused in
    // the constructor. The same rule holds for companions.
    EXPECT_THROW(TZQMain second(main), core::InvalidOperation);
    ui::Form form;
    TZQChild child(&form);
    EXPECT_THROW(TZQChild again(&form), core::InvalidOperation);

    // A second copy: its warning, this one ends, the first comes forward.
    main->showMinimized();
    pump();
    // The second copy is played by another form, because the main window would refuse a second
    // registry before Start is reached.
    ui::Form other;
    {
        Responder responder;
        responder.message(ui::mrOk, QStringLiteral("程序已经运行"));
        TZQMain second(&other);
        // Start answers false, which tells the caller to stop, and the program is marked as
        // terminated. The window of the first copy, minimised above, is brought back through
        // events.
        EXPECT_FALSE(second.Start());
        EXPECT_TRUE(responder.allAnswered());
    }
    EXPECT_TRUE(ui::terminated());
    EXPECT_TRUE(pumpUntil([&] { return !ui::isMinimized(main); }));
}

TEST_P(Registry, OverdueReminderOfAClerkCountsHisRegionsOnly)
{
    RegisterChildWindow(QStringLiteral("QueryArchiveLendForm"), standIn<TQueryArchiveLendForm>());
    const QString past = QDate::currentDate().addDays(-3).toString(QStringLiteral("MM/dd/yyyy"));
    database->exec(QStringLiteral("INSERT INTO SYS_ID_TABLE (NAME_ID, AUTO_ID) VALUES ('过期未还提醒', '是')"));
    database->exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID) "
                                  "VALUES ('A01', '文书', 'G001')"));
    database->exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID) "
                                  "VALUES ('B01', '会计', 'G001')"));
    // The clerk is given region A01. Record R1 has type A01001, which lies under it, while R2 has
    // B01001, so one of the two overdue lends is his.
    database->exec(QStringLiteral("INSERT INTO SYS_USER_REGION_RIGHT_TABLE (USE_ID, ARCHIVE_TYPE_ID) VALUES ('C02', 'A01')"));
    for (const auto &[record, type] : {std::pair{"R1", "A01001"}, std::pair{"R2", "B01001"}}) {
        database->exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID) "
                                      "VALUES ('%1', '%2', '%1')").arg(QLatin1String(record), QLatin1String(type)));
        database->exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, RETURN_LIMIT_DATE) "
                                      "VALUES ('L%1', '%1', '%2')").arg(QLatin1String(record), past));
    }
    CurrentUserId = QStringLiteral("C02");
    IsSystemAdmin = false;
    addRight(QStringLiteral("C02"), 1, 6, QStringLiteral("是"));
    Responder responder;
    // No text is given, so the box is answered whatever it says. The text is checked afterwards,
    // where the count matters.
    responder.message(ui::mrNo);
    main->OverdueLendReminder();
    ASSERT_EQ(responder.messageTexts().size(), 1);
    EXPECT_TRUE(responder.messageTexts()[0].contains(QStringLiteral("有 1 个借阅档案过借阅期限未归还")))
        << responder.messageTexts()[0].toStdString();
    // The administrator counts every lend; yes opens the lending window with the condition.
    IsSystemAdmin = true;
    responder.message(ui::mrYes);
    main->OverdueLendReminder();
    ASSERT_EQ(responder.messageTexts().size(), 2);
    EXPECT_TRUE(responder.messageTexts()[1].contains(QStringLiteral("有 2 个借阅档案"))) << responder.messageTexts()[1].toStdString();
    pump();
    EXPECT_NE(main->ZQMain->FindChildByName(QStringLiteral("QueryArchiveLendForm")), nullptr);
    // Without the browse right of the lending query, or with the setting off: nothing.
    IsSystemAdmin = false;
    // The setting stays on and the lends are still overdue. Taking away the browse right alone
    // must silence the reminder, so the number of boxes stays at 2.
    database->exec(QStringLiteral("UPDATE SYS_RIGHT_TABLE SET BROWSE_RIGHT = '否' WHERE USE_ID = 'C02'"));
    main->OverdueLendReminder();
    EXPECT_EQ(responder.messageTexts().size(), 2);
    RegisterChildWindow(QStringLiteral("QueryArchiveLendForm"), {});
    // TearDown clears away archive windows only, so the lending window opened here is deleted by
    // the test itself.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (dynamic_cast<TQueryArchiveLendForm *>(w))
            delete w;
}

// The whole registry suite runs once per backend, and the backend's name becomes part of the test
// name.
INSTANTIATE_TEST_SUITE_P(Backends, Registry, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const testing::TestParamInfo<db::Backend> &i) {
                             return std::string(i.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });

} // namespace
