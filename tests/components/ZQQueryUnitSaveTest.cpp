// Saving and deleting rows through every path of TZQQuery (cached updates, generated SQL,
// post only, live), read back through another connection, and what the generated-SQL path
// does when another workstation got there first.

#include "ZQQueryFixture.h"
#include "components/ZQQueryUnitTexts.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/Form.h"
#include "tests/support/AnsweredOutsideTransactions.h"

#include <QDateTime>

using namespace zqtest;
using testsupport::Responder;

namespace {

// What a save or delete leaves behind. Written: the change is in the database when the call
// returns. Cached: the query holds it until the window applies the cache. Refused: the call aborts
// with a message and the database stays as it was.
enum class Outcome { Written, Cached, Refused };

// One way to configure a query and the result it must give. window() turns it into an open window,
// except for postOnly, which the tests set themselves just before an operation.
struct PathCase {
    const char *what;
    bool cached;
    bool postOnly;
    TSqlType type;
    bool saveBySql;
    bool tableName;     // TableName set (the key condition always comes from the update object)
    Outcome outcome;
};

// The order matters: other tests take entries by index, 2 for generated SQL, 4 for apply and
// commit, 7 for live, so a new path belongs at the end. SaveBySql without a table name is the
// refused combination, while the standard dialect without one falls back to applying the cache.
const std::vector<PathCase> paths = {
    {"cached, standard dialect, table and key: generated SQL", true, false, urStandard, false, true, Outcome::Written},
    {"cached, standard dialect, no table: apply the cache", true, false, urStandard, false, false, Outcome::Written},
    {"cached, server dialect, SaveBySql, table and key", true, false, urSql_Server, true, true, Outcome::Written},
    {"cached, server dialect, SaveBySql, no table", true, false, urSql_Server, true, false, Outcome::Refused},
    {"cached, server dialect: apply and commit", true, false, urSql_Server, false, true, Outcome::Written},
    {"cached, access dialect: apply", true, false, urAccess, false, true, Outcome::Written},
    {"cached, post only", true, true, urSql_Server, false, true, Outcome::Cached},
    {"live, switches ignored", false, true, urStandard, true, true, Outcome::Written},
};

class SavePaths : public BackendTest {
public:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped())
            return;
        insertItem(*database, "A1", "第一");
        insertItem(*database, "A2", "第二");
    }

    // Builds and opens a window for one path, with dialect, switch and table name in place before
    // the query opens. SqlType is set outside the branches because the live one does not call
    // cached(). PostOnly is left to the tests, since a save or delete clears it.
    std::unique_ptr<ItemWindow> window(const PathCase &c)
    {
        auto w = std::make_unique<ItemWindow>();
        if (c.cached)
            w->cached(c.type);
        else
            w->query->setRequestLive(true);
        w->query->SqlType = c.type;
        w->query->SaveBySql = c.saveBySql;
        // Leaving TableName unset is the one difference between entries 0 and 1 of the list, and
        // between entries 2 and 3.
        if (c.tableName)
            w->query->SetTableName("T_ITEM", true);
        w->query->OpenData();
        return w;
    }
    // Reads the stored name and not the query's field. Without such a row the result is an empty
    // string, which is how the tests show that N1 was not written.
    QString nameInDatabase(const QString &id)
    {
        return database->value("SELECT ITEM_NAME FROM T_ITEM WHERE ITEM_ID = :ID", {{"ID", id}}).toString();
    }
    // The current row A2, which another workstation renamed to 别人, edited to 我的: refused, with
    // what was typed kept.
    void editRefusedAsChanged(Responder &responder, ItemWindow &w)
    {
        // Expects the query to stand on A2 with the other workstation's name already stored. It
        // leaves the query in edit state with the typed value, so the caller has to cancel before
        // it moves on.
        w.query->EditData();
        w.query->fieldByName("ITEM_NAME").setAsString("我的");
        responder.message(ui::mrOk, kChangedByOther);
        EXPECT_TRUE(abortsSilently([&] { w.query->SaveData(); }));
        EXPECT_EQ(w.query->state(), db::dsEdit);
        EXPECT_EQ(w.query->fieldByName("ITEM_NAME").asString(), "我的");
        EXPECT_EQ(nameInDatabase("A2"), "别人");
    }
    // The generated-SQL path and the cache path refuse with the same text, so the tests of both
    // share it.
    const QString kChangedByOther = "数据已被其它用户修改,请重新查找刷新该记录,查看其它用户修改后的数据";
};

} // namespace

TEST_P(SavePaths, NewAndEditedRowsByEveryPath)
{
    for (const PathCase &c : paths) {
        SCOPED_TRACE(c.what);
        // The paths run on one database, so what the previous one wrote is undone first: N1 is
        // removed and A1 gets its old name back. Without this, appending N1 again would hit the
        // existing row.
        database->exec("DELETE FROM T_ITEM WHERE ITEM_ID = 'N1'");
        database->exec("UPDATE T_ITEM SET ITEM_NAME = '第一' WHERE ITEM_ID = 'A1'");
        Responder responder;
        // The refused path stops twice in this test, once at the append and once at the edit, so
        // two answers are queued.
        if (c.outcome == Outcome::Refused)
            responder.message(ui::mrOk, "没有TableName或LSQLEND").message(ui::mrOk, "没有TableName或LSQLEND");
        auto w = window(c);

        // A new row.
        w->query->PostOnly = c.postOnly;
        w->query->AppendData();
        w->query->fieldByName("ITEM_ID").setAsString("N1");
        w->query->fieldByName("ITEM_NAME").setAsString("新的");
        const bool stopped = abortsSilently([&] { w->query->SaveData(); });
        EXPECT_EQ(stopped, c.outcome == Outcome::Refused);
        // Refused and Cached both leave the database without N1, but for different reasons: the
        // first aborted, while the second returned normally and holds the row in the query.
        EXPECT_EQ(nameInDatabase("N1"), c.outcome == Outcome::Written ? "新的" : "");
        if (c.outcome == Outcome::Refused) {
            // A refused append keeps the new record in insert state, so the test cancels it before
            // it looks for A1.
            EXPECT_EQ(w->query->state(), db::dsInsert);
            w->query->CancelData();
        } else {
            EXPECT_EQ(w->query->state(), db::dsBrowse);
            EXPECT_TRUE(w->query->LastOperationOk);
        }
        // PostOnly holds for one save. It is false again here, also on the live path that ignored
        // it, and so the test sets it anew before the edit.
        EXPECT_FALSE(w->query->PostOnly);

        // An edited row.
        ASSERT_TRUE(w->query->locate("ITEM_ID", "A1"));
        w->query->PostOnly = c.postOnly;
        w->query->EditData();
        w->query->fieldByName("ITEM_NAME").setAsString("改过");
        EXPECT_EQ(abortsSilently([&] { w->query->SaveData(); }), c.outcome == Outcome::Refused);
        EXPECT_EQ(nameInDatabase("A1"), c.outcome == Outcome::Written ? "改过" : "第一");
        if (c.outcome == Outcome::Cached) {
            // The window applies the cache itself later.
            EXPECT_TRUE(w->query->updatesPending());
            // Two saves are waiting by now, the appended N1 and the edited A1, and this one
            // application writes both.
            w->query->applyUpdates();
            w->query->commitUpdates();
            EXPECT_EQ(nameInDatabase("N1"), "新的");
            EXPECT_EQ(nameInDatabase("A1"), "改过");
        }
        if (c.outcome == Outcome::Refused)
            w->query->CancelData();
        EXPECT_TRUE(responder.allAnswered());
        // The two rows of SetUp plus N1; the refused path adds none. The cached path counts 3 as
        // well, because its cache was applied just above.
        EXPECT_EQ(database->count("T_ITEM"), c.outcome == Outcome::Refused ? 2 : 3);
    }
}

TEST_P(SavePaths, DeletesByEveryPath)
{
    for (const PathCase &c : paths) {
        SCOPED_TRACE(c.what);
        // The previous path may have removed A1, so the table is emptied and filled again before
        // the next one starts.
        database->exec("DELETE FROM T_ITEM");
        insertItem(*database, "A1", "第一");
        insertItem(*database, "A2", "第二");
        Responder responder;
        if (c.outcome == Outcome::Refused)
            responder.message(ui::mrOk, "没有TableName或LSQLEND");
        auto w = window(c);
        ASSERT_TRUE(w->query->locate("ITEM_ID", "A1"));
        w->query->PostOnly = c.postOnly;
        w->query->NoDeleteConfirm = true;
        EXPECT_EQ(abortsSilently([&] { w->query->DeleteData(); }), c.outcome == Outcome::Refused);
        // For the cached path the two counts differ on purpose: the list is down to one row while
        // the database still holds A1. The refused path keeps the row in both places.
        EXPECT_EQ(database->count("T_ITEM", "ITEM_ID = 'A1'"), c.outcome == Outcome::Written ? 0 : 1);
        EXPECT_EQ(w->query->recordCount(), c.outcome == Outcome::Refused ? 2 : 1);
        EXPECT_EQ(w->query->LastOperationOk, c.outcome != Outcome::Refused);
        EXPECT_FALSE(w->query->PostOnly);
        if (c.outcome == Outcome::Cached) {
            w->query->applyUpdates();
            EXPECT_EQ(database->count("T_ITEM", "ITEM_ID = 'A1'"), 0);
        }
        EXPECT_TRUE(responder.allAnswered());
    }
}

TEST_P(SavePaths, GeneratedSqlFindsTheRowByItsOldKeyAndReportsOneThatVanished)
{
    const PathCase bySql = paths[2];
    Responder responder;
    auto w = window(bySql);

    // The user changed the key: the row is found by the old one and gets the new one.
    ASSERT_TRUE(w->query->locate("ITEM_ID", "A1"));
    w->query->EditData();
    // The statement must search by the key as read, A1, and store A7. A search by the typed value
    // would find no row and look like a deletion by someone else.
    w->query->fieldByName("ITEM_ID").setAsString("A7");
    w->query->SaveData();
    EXPECT_EQ(database->count("T_ITEM", "ITEM_ID = 'A1'"), 0);
    EXPECT_EQ(nameInDatabase("A7"), "第一");

    // Another workstation changed a column meanwhile: the save is refused and the typed value
    // stays; the list opened again shows the other's change, and an edit of that saves.
    ASSERT_TRUE(w->query->locate("ITEM_ID", "A2"));
    // other() is a second connection that plays the other workstation. The change comes after the
    // window has read the row, so the query still holds 第二 while the database has 别人.
    database->other().execute("UPDATE T_ITEM SET ITEM_NAME = '别人' WHERE ITEM_ID = 'A2'");
    editRefusedAsChanged(responder, *w);
    w->query->CancelData();
    // Closing and opening reads the rows again. The query then holds 别人 for A2, which agrees with
    // the database, and the next save passes the check.
    w->query->CloseData();
    w->query->OpenData();
    ASSERT_TRUE(w->query->locate("ITEM_ID", "A2"));
    EXPECT_EQ(w->query->fieldByName("ITEM_NAME").asString(), "别人");
    w->query->EditData();
    w->query->fieldByName("ITEM_NAME").setAsString("我的");
    w->query->SaveData();
    EXPECT_EQ(nameInDatabase("A2"), "我的");

    // Another workstation deleted the row meanwhile: nothing is written, the row stays in edit.
    database->other().execute("DELETE FROM T_ITEM WHERE ITEM_ID = 'A2'");
    w->query->EditData();
    w->query->fieldByName("ITEM_NAME").setAsString("再改");
    responder.message(ui::mrOk, "该记录已被其它用户删除或在其它窗口被删除");
    // This refusal does not abort: SaveData returns, and the failure shows in LastOperationOk. The
    // changed row above was refused by an abort instead, so a caller has to allow for both.
    w->query->SaveData();
    EXPECT_FALSE(w->query->LastOperationOk);
    EXPECT_EQ(w->query->state(), db::dsEdit);
    // The save must not bring the deleted row back as a new one.
    EXPECT_EQ(database->count("T_ITEM", "ITEM_ID = 'A2'"), 0);
    w->query->CancelData();
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(SavePaths, TheCachePathRefusesAnEditOfARowAnotherWorkstationChangedAndCancelShowsIt)
{
    const PathCase cache = paths[4];
    Responder responder;
    auto w = window(cache);
    ASSERT_TRUE(w->query->locate("ITEM_ID", "A2"));
    // Stored values that read back alike (trailing blanks, a number's text) are no change.
    database->other().execute("UPDATE T_ITEM SET AMOUNT = 12.5 WHERE ITEM_ID = 'A2'");
    // Opening again makes 12.5 the amount as read. The next update stores 12.50, which is the same
    // number, together with a new name, so the name is the difference that leads to the refusal.
    w->query->CloseData();
    w->query->OpenData();
    ASSERT_TRUE(w->query->locate("ITEM_ID", "A2"));
    database->other().execute("UPDATE T_ITEM SET ITEM_NAME = '别人', AMOUNT = 12.50 WHERE ITEM_ID = 'A2'");
    editRefusedAsChanged(responder, *w);
    // Saving again without looking is refused again; cancelling shows the stored row.
    responder.message(ui::mrOk, kChangedByOther);
    // A refusal does not refresh the row as read, so a second attempt meets the same difference
    // and is stopped too.
    EXPECT_TRUE(abortsSilently([&] { w->query->SaveData(); }));
    // Cancelling brings in the stored row on this path. The edit that follows starts from 别人 and
    // can be saved without closing and opening the list.
    w->query->CancelData();
    EXPECT_EQ(w->query->fieldByName("ITEM_ID").asString(), "A2");
    EXPECT_EQ(w->query->fieldByName("ITEM_NAME").asString(), "别人");
    w->query->EditData();
    w->query->fieldByName("ITEM_NAME").setAsString("我的");
    w->query->SaveData();
    EXPECT_EQ(nameInDatabase("A2"), "我的");
    // The row as this workstation saved it is the row as read for its next edit.
    w->query->EditData();
    // The blank at the end is deliberate. The next edit compares the row as last saved with the
    // stored one, and a trailing blank must not pass for a foreign change. The list is not
    // reopened between these saves, so the query has to keep its picture of the row up to date
    // itself.
    w->query->fieldByName("ITEM_NAME").setAsString("再改 ");
    w->query->SaveData();
    w->query->EditData();
    w->query->fieldByName("ITEM_NAME").setAsString("三改");
    w->query->SaveData();
    EXPECT_EQ(nameInDatabase("A2"), "三改");
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(SavePaths, AColumnTheDatabaseFilledForANewRowIsNoChangeOfAnotherWorkstation)
{
    // F_FLAG has a default and the insert statement below does not mention it. After the append
    // the database therefore holds 否 while the query's row has the flag empty.
    database->exec("CREATE TABLE T_FILLED (F_ID VARCHAR(10) NOT NULL PRIMARY KEY, F_NAME VARCHAR(20), "
                   "F_FLAG CHAR(2) DEFAULT '否')");
    Responder responder;
    ui::Form form;
    TZQQuery query(&form);
    query.setDatabaseName(DossaroSQLDataBase);
    query.sql().setText("SELECT * FROM T_FILLED");
    query.SetTableName("T_FILLED", true);
    db::UpdateSql update;
    // The where clause supplies the key column F_ID. F_FLAG appears here but not in the insert
    // statement, so the query knows the column without having filled it for the new row.
    update.modifySql().setLines({"update T_FILLED set F_ID = :F_ID, F_NAME = :F_NAME, F_FLAG = :F_FLAG",
                                 "where F_ID = :OLD_F_ID"});
    update.insertSql().setLines({"insert into T_FILLED (F_ID, F_NAME) values (:F_ID, :F_NAME)"});
    query.setCachedUpdates(true);
    query.setUpdateObject(&update);
    query.OpenData();
    query.AppendData();
    query.fieldByName("F_ID").setAsString("N1");
    query.fieldByName("F_NAME").setAsString("新");
    query.SaveData();
    // The list shows the flag empty, the database holds its default: the edit is saved.
    query.EditData();
    query.fieldByName("F_NAME").setAsString("改");
    // F_FLAG was read as empty and is stored as 否. A plain comparison would take that for another
    // workstation's change and abort this save; a column that was empty as read is let through.
    query.SaveData();
    EXPECT_EQ(database->value("SELECT F_NAME FROM T_FILLED").toString(), "改");
    // Another workstation's change of a column that was not empty is one.
    database->other().execute("UPDATE T_FILLED SET F_NAME = '别人'");
    query.EditData();
    query.fieldByName("F_NAME").setAsString("再改");
    // F_NAME was 改 when this query last saved it, so 别人 in the database is a real difference and
    // the save is refused.
    responder.message(ui::mrOk, kChangedByOther);
    EXPECT_TRUE(abortsSilently([&] { query.SaveData(); }));
    query.CancelData();
    EXPECT_TRUE(responder.allAnswered());
}

TEST(SameStoredValue, AStoredValueReadBackAlikeIsNoChange)
{
    const QDateTime midnight(QDate(2026, 1, 5), QTime(0, 0));
    // Pairs of a value as read and as stored, with whether they count as equal. Null equals empty
    // text but not zero. Numbers compare by value with some tolerance: 0.1 + 0.2 lies slightly
    // above 0.3 in binary floating point and still matches. A day without a time equals its
    // midnight, while one minute later is a difference. Text ignores blanks at the end but
    // respects case.
    const struct {
        const char *what;
        QVariant read, stored;
        bool same;
    } cases[] = {
        {"trailing blanks", "档案 ", "档案", true},
        {"null and empty text", QVariant(), "", true},
        {"empty text and null", "", QVariant(), true},
        {"null and a value", QVariant(), "x", false},
        {"a number and its text", 12.5, "12.50", true},
        {"a number read back", 0.1 + 0.2, 0.3, true},
        {"another number", 1.0, 2.0, false},
        {"zero is no null", 0.0, QVariant(), false},
        {"a date-time and its text", midnight, "2026-01-05 00:00:00", true},
        {"a date-time and its day", midnight, "2026-01-05", true},
        {"another time", midnight, QDateTime(QDate(2026, 1, 5), QTime(0, 1)), false},
        {"another text", "甲", "乙", false},
        {"another case", "Abc", "abc", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zqquery::SameStoredValue(c.read, c.stored), c.same) << c.what;
}

TEST_P(SavePaths, TheCachePathRefusesARowThatVanishedUnderAnotherWorkstation)
{
    const PathCase cache = paths[4];
    Responder responder;
    responder.setLenient(true);
    auto w = window(cache);
    ASSERT_TRUE(w->query->locate("ITEM_ID", "A2"));
    database->other().execute("DELETE FROM T_ITEM WHERE ITEM_ID = 'A2'");
    w->query->EditData();
    w->query->fieldByName("ITEM_NAME").setAsString("再改");
    // On the cache path the failure reaches the caller as a DatabaseError. For the same vanished
    // row the generated-SQL path shows a message and returns. LastOperationOk ends up false in
    // both.
    EXPECT_THROW(w->query->SaveData(), core::DatabaseError);
    EXPECT_FALSE(w->query->LastOperationOk);
    EXPECT_EQ(database->count("T_ITEM", "ITEM_ID = 'A2'"), 0);
}

TEST_P(SavePaths, DatabaseErrorsOfTheGeneratedSqlAreReportedAndKeepTheRow)
{
    Responder responder;
    auto w = window(paths[2]);
    // The name is changed after the window has opened with the real table, so reading works and
    // the generated statement is what fails.
    w->query->SetTableName("T_NO_SUCH_TABLE", true);
    ASSERT_TRUE(w->query->locate("ITEM_ID", "A1"));
    w->query->EditData();
    w->query->fieldByName("ITEM_NAME").setAsString("改过");
    responder.message(ui::mrOk, "数据保存过程发生错误");
    // A database error during a save is shown and the call returns, while the same error in the
    // delete below ends in an abort. After a save the caller has to look at LastOperationOk to
    // notice the failure.
    w->query->SaveData();
    EXPECT_FALSE(w->query->LastOperationOk);
    EXPECT_EQ(w->query->state(), db::dsEdit);
    w->query->CancelData();

    w->query->NoDeleteConfirm = true;
    responder.message(ui::mrOk, "数据删除过程发生错误");
    EXPECT_TRUE(abortsSilently([&] { w->query->DeleteData(); }));
    EXPECT_EQ(nameInDatabase("A1"), "第一");
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(SavePaths, ANewRowThatCannotBeReadBackIsReported)
{
    Responder responder;
    auto w = window(paths[2]);
    // An insert statement that writes another key than the row's: the read-back finds nothing.
    QStringList insert = w->update->insertSql().lines();
    // The last line of the statement holds the values. With the key replaced by 'ZZ' the row is
    // stored under ZZ, while the query looks for N1 afterwards and finds nothing.
    insert.last().replace(":ITEM_ID,", "'ZZ',");
    w->update->insertSql().setLines(insert);
    w->query->AppendData();
    w->query->fieldByName("ITEM_ID").setAsString("N1");
    responder.message(ui::mrOk, "数据保存过程发生错误,可能数据库索引已损坏，请先修复损坏的数据库索引");
    w->query->SaveData();
    EXPECT_FALSE(w->query->LastOperationOk);
    // The record stays in insert state although a row was written, so the failed read-back alone
    // decides that the save did not succeed.
    EXPECT_EQ(w->query->state(), db::dsInsert);
    EXPECT_EQ(database->count("T_ITEM", "ITEM_ID = 'ZZ'"), 1);   // the insert itself was applied
    w->query->CancelData();
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(SavePaths, UpdateObjectRedirectedToTheTableName)
{
    const PathCase bySql = paths[2];
    Responder responder;
    auto w = std::make_unique<ItemWindow>();
    w->cached(urSql_Server);
    w->query->SaveBySql = true;
    w->query->SetTableName("T_ITEM", true);
    // window() has no setting for this switch, which is why the test builds its window by hand and
    // sets the switch before opening.
    w->query->UpDateTable = true;
    // The form's statements name another table; the query writes its own.
    QStringList modify = w->update->modifySql().lines(), insert = w->update->insertSql().lines();
    // The first line of a statement names the table, so replacing that line is enough. This test
    // creates no T_ELSEWHERE; an insert that kept the name would not store N2 in T_ITEM.
    modify[0] = "update T_ELSEWHERE";
    insert[0] = "insert into T_ELSEWHERE";
    w->update->modifySql().setLines(modify);
    w->update->insertSql().setLines(insert);
    w->query->OpenData();
    w->query->AppendData();
    w->query->fieldByName("ITEM_ID").setAsString("N2");
    w->query->fieldByName("ITEM_NAME").setAsString("重定向");
    w->query->SaveData();
    EXPECT_EQ(nameInDatabase("N2"), "重定向");
    (void)bySql;
}

TEST_P(SavePaths, DependentRowsGoWithTheRowInOneTransaction)
{
    database->exec("CREATE TABLE T_SUB (SUB_ID VARCHAR(10) NOT NULL PRIMARY KEY, ITEM_ID VARCHAR(20))");
    database->exec("INSERT INTO T_SUB (SUB_ID, ITEM_ID) VALUES ('S1', 'A1')");
    database->exec("INSERT INTO T_SUB (SUB_ID, ITEM_ID) VALUES ('S2', 'A1')");
    database->exec("INSERT INTO T_SUB (SUB_ID, ITEM_ID) VALUES ('S3', 'A2')");
    // Besides answering, this responder notes the messages shown while a transaction is open on
    // the database. Its list, inside, is checked at the end of the test.
    testsupport::AnsweredOutsideTransactions responder(DossaroSQLDataBase);

    for (bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "cached");
        PathCase c = live ? paths[7] : paths[4];
        auto w = window(c);
        // DetailTable names the table of dependent rows and KeyValue the column that links them to
        // the deleted row. DetailDError is the word the error message starts with, as the failing
        // case below shows.
        w->query->DetailTable = "T_SUB";
        w->query->KeyValue = "ITEM_ID";
        w->query->DetailDError = "明细";
        // The cached pass removes A1 with S1 and S2, the live pass A2 with S3, so T_SUB must be
        // empty after both.
        ASSERT_TRUE(w->query->locate("ITEM_ID", live ? "A2" : "A1"));
        w->query->NoDeleteConfirm = true;
        w->query->DeleteData();
        EXPECT_EQ(database->count("T_ITEM", "ITEM_ID = :ID", {{"ID", live ? "A2" : "A1"}}), 0);
        EXPECT_EQ(database->count("T_SUB", "ITEM_ID = :ID", {{"ID", live ? "A2" : "A1"}}), 0);
    }
    EXPECT_EQ(database->count("T_SUB"), 0);

    // A failing dependent delete keeps the row in the database, live or cached.
    insertItem(*database, "B1", "乙");
    for (bool live : {false, true}) {
        SCOPED_TRACE(live ? "live, failing" : "cached, failing");
        auto w = window(live ? paths[7] : paths[4]);
        // The table does not exist, so the dependent delete fails and has to take the delete of B1
        // back with it.
        w->query->DetailTable = "T_NO_SUCH_TABLE";
        w->query->KeyValue = "ITEM_ID";
        w->query->DetailDError = "明细";
        ASSERT_TRUE(w->query->locate("ITEM_ID", "B1"));
        w->query->NoDeleteConfirm = true;
        responder.message(ui::mrOk, "明细删除过程发生错误");
        EXPECT_TRUE(abortsSilently([&] { w->query->DeleteData(); }));
        EXPECT_EQ(database->count("T_ITEM", "ITEM_ID = 'B1'"), 1);
        // The list still shows it, and nothing waits to delete it later.
        EXPECT_TRUE(w->query->locate("ITEM_ID", "B1"));
        // A delete left in the cache would be carried out by a later applyUpdates, after the user
        // had been told that it failed.
        EXPECT_FALSE(w->query->updatesPending());
    }

    // Without KeyValue.
    auto w = window(paths[4]);
    w->query->DetailTable = "T_SUB";
    w->query->NoDeleteConfirm = true;
    // A detail table without the linking column is refused with its own message, and B1 stays in
    // the database.
    responder.message(ui::mrOk, "没有KeyValue 属性");
    EXPECT_TRUE(abortsSilently([&] { w->query->DeleteData(); }));
    EXPECT_EQ(database->count("T_ITEM", "ITEM_ID = 'B1'"), 1);
    EXPECT_TRUE(responder.allAnswered());
    // The refusals were told once the delete's transaction had ended.
    EXPECT_EQ(responder.inside, QStringList());
}

// Runs the SavePaths tests once per backend. SameStoredValue compares plain values without a
// database, so it is an ordinary TEST and runs once.
ZQ_BOTH_BACKENDS(SavePaths);
