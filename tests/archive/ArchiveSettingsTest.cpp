// The settings command of the archive window: the layout designer (through its hook) and the
// rebuild after a change, which deletes every user's stored grid layout and keeps the type, the
// find condition and the sort order; the due-date reminder, which watches only a date column.
#include "ArchiveWindowFixture.h"

#include "lib/SharedSettingsUnit.h"

using namespace archivetest;
using testsupport::Responder;

namespace {

class ArchiveSettings : public ArchiveWindowTest {
protected:
    void openOn(const QString &typeId)
    {
        Responder responder;
        answerFind(responder, {{"档案名称", "相似", "纪要"}});
        answerChoice(responder, 2);
        open(responder);
        select(typeId);
    }
    QString setting(const QString &name)
    {
        return database->value("SELECT AUTO_ID FROM SYS_NEW_ID_TABLE WHERE NAME_ID = :N", {{"N", name}}).toString();
    }
};

TEST_P(ArchiveSettings, LayoutChangeRebuildsTheWindow)
{
    database->addArchive("R1", "001001", "A-1", "会议纪要", "未审核", {{"TEXT_FIELD5", "二楼"}});
    database->addArchive("R2", "001001", "A-2", "通知");
    database->exec("INSERT INTO SYS_ARCHIVE_DBGRID_TABLE VALUES ('007', 'ArchiveForm', 'DBGrid1', 'ARCHIVE_NAME', 300, 1)");
    int designed = 0;
    ArchiveHooks().OpenFieldDesigner = [&](TZQQuery &fieldQuery) {
        ++designed;
        EXPECT_TRUE(fieldQuery.active());
        if (designed == 1)
            return false;   // closed without a completed slot command
        database->exec("UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_DISPLAY_NAME = '档号' WHERE FIELD_NAME = 'ARCHIVE_ID'");
        database->exec("INSERT INTO SYS_ARCHIVE_FIELD_TABLE (FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_FIND_TYPE, "
                       "FIELD_ORDER, FIELD_ITERATION) VALUES ('TEXT_FIELD5', '存放地点', 'String', 'T', 8, 1)");
        return true;
    };
    openOn("001001");
    ASSERT_EQ(listedNumbers(), QStringList{"A-1"});
    ASSERT_TRUE(window->Button_Other->isEnabled());   // the layout alone: no choice asked
    window->Button_Other->performClick();
    EXPECT_EQ(designed, 1);
    EXPECT_EQ(window->Fields.ColumnDescriptors[1].DisplayName, QStringLiteral("档案编号"));
    EXPECT_EQ(database->count("SYS_ARCHIVE_DBGRID_TABLE"), 1);

    window->Button_Other->performClick();
    EXPECT_EQ(designed, 2);
    // Descriptors, caption globals and the number's rule carry the new caption; the warned
    // column got its rule; every user's stored layout of the grid is gone.
    EXPECT_EQ(window->Fields.ColumnDescriptors[1].DisplayName, QStringLiteral("档号"));
    EXPECT_EQ(ArchiveIdCaption, QStringLiteral("档号"));
    ASSERT_EQ(window->DuplicateRules.length(), 3);
    EXPECT_EQ(window->DuplicateRules[0].FailMessage, QStringLiteral("档号重复"));
    EXPECT_EQ(window->DuplicateRules[1].FailMessage, QStringLiteral("存放地点重复,是否保存"));
    EXPECT_TRUE(window->DuplicateRules[1].AskOnly);
    EXPECT_EQ(TextField5Caption, QStringLiteral("存放地点"));
    EXPECT_EQ(database->count("SYS_ARCHIVE_DBGRID_TABLE"), 0);
    // The same type, find and sort as before.
    EXPECT_EQ(window->TypeId, QStringLiteral("001001"));
    EXPECT_EQ(window->SortOrder, QStringLiteral(" ORDER BY ARCHIVE_NAME"));
    EXPECT_EQ(listedNumbers(), QStringList{"A-1"});
    ASSERT_TRUE(locate("A-1"));
    EXPECT_EQ(window->Query->fieldByName("TEXT_FIELD5").displayLabel(), QStringLiteral("存放地点"));

    // A user who is not a system user is refused.
    IsSystemAdmin = false;
    Responder responder;
    responder.message(ui::mrOk, QStringLiteral("只有系统管理员才能设置"));
    window->Button_Other->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(designed, 2);
}

TEST_P(ArchiveSettings, TheReminderWatchesADateColumn)
{
    ReminderDays = 5;
    QStringList offered;
    QString chosen, days;
    bool accepted = true;
    ArchiveHooks().OpenFieldDesigner = [](TZQQuery &) { return false; };
    ArchiveHooks().OpenDatePrompt = [&](const QStringList &items, QString &text, QString &typed) {
        offered = items;
        text = chosen;
        typed = days;
        return accepted;
    };
    openOn("001");
    // Both settings there: the choice comes first.
    chosen = QStringLiteral("档案日期");
    days = QStringLiteral("7");
    Responder responder;
    answerChoice(responder, 2);
    window->Button_Other->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(offered, (QStringList{"档案日期", "", ""}));
    EXPECT_EQ(setting("提醒字段"), QStringLiteral("DATE_FIELD1"));
    EXPECT_EQ(setting("提醒名称"), QStringLiteral("档案日期"));
    EXPECT_EQ(setting("提醒天数"), QStringLiteral("7"));
    EXPECT_EQ(ReminderField, QStringLiteral("DATE_FIELD1"));
    EXPECT_EQ(ReminderDays, 7);

    // A caption that is no date column, or an empty item, switches the reminder off and leaves
    // the name and the days as they were.
    for (const QString &text : {QStringLiteral("档案名称"), QString()}) {
        chosen = text;
        days = QStringLiteral("30");
        answerChoice(responder, 2);
        window->Button_Other->performClick();
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_EQ(setting("提醒字段"), QStringLiteral("否"));
        EXPECT_EQ(setting("提醒名称"), QStringLiteral("档案日期"));
        EXPECT_EQ(setting("提醒天数"), QStringLiteral("7"));
        EXPECT_EQ(ReminderField, QString());
        EXPECT_EQ(ReminderDays, 7);
    }

    // Closed with values the dialog did not accept: nothing changes.
    chosen = QStringLiteral("档案日期");
    days = QStringLiteral("x");
    accepted = false;
    answerChoice(responder, 2);
    window->Button_Other->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(setting("提醒字段"), QStringLiteral("否"));
    EXPECT_EQ(setting("提醒天数"), QStringLiteral("7"));
    EXPECT_EQ(ReminderDays, 7);
    accepted = true;

    // Without a date column the dialog is not shown and the reminder is off.
    database->exec("DELETE FROM SYS_ARCHIVE_FIELD_TABLE WHERE FIELD_TYPE = 'Date'");
    window->QyFieldName->CloseData();
    window->QyFieldName->OpenData();
    offered.clear();
    answerChoice(responder, 2);
    responder.message(ui::mrOk, QStringLiteral("档案字段没有日期字段,不能设置提醒字段"));
    window->Button_Other->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(setting("提醒字段"), QStringLiteral("否"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveSettings, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
