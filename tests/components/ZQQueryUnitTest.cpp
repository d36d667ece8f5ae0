// The edit cycle of TZQQuery: every transition of the state table with the window's handlers in
// the order they run, the one-shot switches, and a failed apply putting the row back into edit.

#include "ZQQueryFixture.h"

#include <QApplication>

using namespace zqtest;
using testsupport::Responder;

namespace {

// Starts each test with two rows, A1 in 未审核 and A2 in 已审核, and a window whose query is set up but
// not yet opened. Tests open it themselves, so they can change switches first and see the handlers
// of the opening.
class QueryCycle : public BackendTest {
public:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped())
            return;
        insertItem(*database, "A1", "第一", "未审核");
        insertItem(*database, "A2", "第二", "已审核");
        w = std::make_unique<ItemWindow>();
        w->cached();
        // The second argument keeps the window's own statement; without it a changed name would
        // replace the SQL text, as TableNameReplacesTheStatementWhenItChanges shows.
        w->query->SetTableName("T_ITEM", true);
        // Makes a new row start with STATUS 未审核, which the AppendData step checks before anything
        // is saved.
        insertRules.append(TInsertData{"STATUS", "状态", {}, 0, "未审核", nullptr, "A", {}, {}});
        // Stamps EDIT_NAME with 张三 when an edit begins. Tests use the stamp to tell an ordinary
        // edit from a silent one, which leaves the field empty.
        editRules.append(TEditData{"EDIT_NAME", {}, "张三"});
        w->query->SetInsertData(insertRules);
        w->query->SetEditData(editRules);
    }
    void TearDown() override
    {
        // The window and its query go first, while the things set up by the base still exist.
        w.reset();
        BackendTest::TearDown();
    }
    // Reads the current record of the query, which can hold unsaved changes. Checks on stored data
    // go through database->value instead.
    QString value(const QString &field) { return w->query->fieldByName(field).asString(); }

    std::unique_ptr<ItemWindow> w;
    TInsertDataArray insertRules;
    TEditDataArray editRules;
};

// One row of the state table. After run, the dataset must be in state and the log must equal
// handlers, order included; check is optional and looks at the data.
struct Step {
    const char *what;
    std::function<void(QueryCycle &, ItemWindow &)> run;
    db::DataSetState state;
    QStringList handlers;
    std::function<void(QueryCycle &, ItemWindow &)> check;
};

} // namespace

TEST_P(QueryCycle, EveryTransitionRunsItsHandlersInOrder)
{
    Responder responder;
    // The steps form one chain and cannot be reordered or removed singly. A3 is inserted as 第三,
    // changed to 第三改, survives two cancelled operations and is then deleted, after which
    // VerifyRecord works on A1.
    const std::vector<Step> steps = {
        {"OpenData", [](auto &, ItemWindow &w) { w.query->OpenData(); }, db::dsBrowse,
         {"AfterOpen", "AfterScroll"}, nullptr},
        {"OpenData again (already open)", [](auto &, ItemWindow &w) { w.query->OpenData(); }, db::dsBrowse,
         {"AfterScroll"}, nullptr},
        {"AppendData", [](auto &, ItemWindow &w) { w.query->AppendData(); }, db::dsInsert,
         {"BeforeInsert", "AfterInsert", "AfterScroll"},
         [](QueryCycle &t, ItemWindow &) { EXPECT_EQ(t.value("STATUS"), "未审核"); }},
        {"SaveData of the new row",
         [](auto &, ItemWindow &w) {
             // A1 and A2 are taken by SetUp, so this key is free and the insert can be applied.
             w.query->fieldByName("ITEM_ID").setAsString("A3");
             w.query->fieldByName("ITEM_NAME").setAsString("第三");
             w.query->SaveData();
         },
         db::dsBrowse, {"BeforePost", "AfterPost"},
         [](QueryCycle &t, ItemWindow &w) {
             // Updates are cached, so only a read from the database proves that SaveData applied
             // the row as well as posting it.
             EXPECT_EQ(t.database->value("SELECT ITEM_NAME FROM T_ITEM WHERE ITEM_ID = 'A3'").toString(), "第三");
             EXPECT_TRUE(w.query->LastOperationOk);
             EXPECT_FALSE(w.query->updatesPending());
         }},
        {"EditData", [](auto &, ItemWindow &w) { w.query->EditData(); }, db::dsEdit, {"BeforeEdit", "AfterEdit"},
         [](QueryCycle &t, ItemWindow &w) {
             // The stamp is already in the record when EditData returns, before any save.
             EXPECT_EQ(t.value("EDIT_NAME"), "张三");
             // OldValues is looked up by field index, not by name, and holds the row as it was
             // when the edit began.
             EXPECT_EQ(w.query->OldValues().value(w.query->fieldByName("ITEM_ID").index()), "A3");
         }},
        {"SaveData of the edit",
         [](auto &, ItemWindow &w) {
             w.query->fieldByName("ITEM_NAME").setAsString("第三改");
             w.query->SaveData();
         },
         db::dsBrowse, {"BeforePost", "AfterPost"},
         [](QueryCycle &t, ItemWindow &) {
             EXPECT_EQ(t.database->value("SELECT ITEM_NAME FROM T_ITEM WHERE ITEM_ID = 'A3'").toString(), "第三改");
             // The step wrote only ITEM_NAME, so this value comes from the edit rule and was saved
             // along with it.
             EXPECT_EQ(t.database->value("SELECT EDIT_NAME FROM T_ITEM WHERE ITEM_ID = 'A3'").toString(), "张三");
         }},
        {"EditData then CancelData",
         [](auto &, ItemWindow &w) {
             w.query->EditData();
             w.query->fieldByName("ITEM_NAME").setAsString("不要");
             // Cancelling runs no logged handler: the list of this step holds just the two that
             // EditData runs.
             w.query->CancelData();
         },
         db::dsBrowse, {"BeforeEdit", "AfterEdit"},
         [](QueryCycle &t, ItemWindow &) {
             EXPECT_EQ(t.value("ITEM_NAME"), "第三改");
             EXPECT_EQ(t.database->value("SELECT ITEM_NAME FROM T_ITEM WHERE ITEM_ID = 'A3'").toString(), "第三改");
         }},
        {"AppendData then CancelData",
         [](auto &, ItemWindow &w) {
             w.query->AppendData();
             w.query->fieldByName("ITEM_ID").setAsString("A9");
             // The expected handlers are the same three as for AppendData alone, so cancelling an
             // insert adds none either.
             w.query->CancelData();
         },
         db::dsBrowse, {"BeforeInsert", "AfterInsert", "AfterScroll"},
         [](QueryCycle &t, ItemWindow &) { EXPECT_EQ(t.database->count("T_ITEM", "ITEM_ID = 'A9'"), 0); }},
        {"DeleteData answered yes",
         [](auto &, ItemWindow &w) {
             w.query->locate("ITEM_ID", "A3");
             // Drops whatever the locate logged, so that the list compared below belongs to
             // DeleteData alone.
             w.log.clear();
             w.query->DeleteData();
         },
         db::dsBrowse, {"BeforeDelete", "AfterDelete", "AfterScroll"},
         [](QueryCycle &t, ItemWindow &w) {
             EXPECT_EQ(t.database->count("T_ITEM", "ITEM_ID = 'A3'"), 0);
             EXPECT_TRUE(w.query->LastOperationOk);
         }},
        {"VerifyRecord",
         [](auto &, ItemWindow &w) {
             w.query->locate("ITEM_ID", "A1");
             w.log.clear();
             w.query->VerifyUserName = "李四";
             w.query->VerifyDate = "2026-12-21";
             // VerifyRecord edits and saves in one call, which is why all four edit and post
             // handlers appear and the dataset ends in browse.
             w.query->VerifyRecord("已审核");
         },
         db::dsBrowse, {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"},
         [](QueryCycle &t, ItemWindow &w) {
             EXPECT_EQ(t.database->value("SELECT STATUS FROM T_ITEM WHERE ITEM_ID = 'A1'").toString(), "已审核");
             EXPECT_EQ(t.database->value("SELECT VERIFY_NAME FROM T_ITEM WHERE ITEM_ID = 'A1'").toString(), "李四");
             // Silent: no edit stamp.
             EXPECT_TRUE(t.database->value("SELECT EDIT_NAME FROM T_ITEM WHERE ITEM_ID = 'A1'").toString().isEmpty());
             // The silent mode it used has been switched off again, so the next ordinary edit is
             // stamped and checked as usual.
             EXPECT_FALSE(w.query->SilentEdit);
         }},
        {"CloseData", [](auto &, ItemWindow &w) { w.query->CloseData(); }, db::dsInactive, {}, nullptr},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // The answer is queued only just before the step that asks, so a question from an earlier
        // step would not find it waiting.
        if (QString(step.what).startsWith("DeleteData"))
            responder.message(ui::mrYes, "请确认是否删除 ?");
        w->log.clear();
        // An assertion that ends the test, because each later step builds on the data and state
        // left by this one.
        ASSERT_NO_THROW(step.run(*this, *w));
        EXPECT_EQ(w->query->state(), step.state);
        EXPECT_EQ(w->take(), step.handlers);
        if (step.check)
            step.check(*this, *w);
    }
    EXPECT_TRUE(responder.allAnswered());
}

// Saving while browsing ends in an abort with no message, and the dataset stays open.
TEST_P(QueryCycle, SaveAndCancelOutsideEditingAbortSilently)
{
    Responder responder;
    w->query->OpenData();
    EXPECT_TRUE(abortsSilently([&] { w->query->SaveData(); }));
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_EQ(w->query->state(), db::dsBrowse);
}

TEST_P(QueryCycle, DeleteAnsweredNoKeepsTheRowAndNoDeleteConfirmCountsOnce)
{
    Responder responder;
    w->query->OpenData();
    responder.message(ui::mrNo, "请确认是否删除 ?");
    // Answering no also ends in an abort, so code after the call does not run as though the row
    // were gone.
    EXPECT_TRUE(abortsSilently([&] { w->query->DeleteData(); }));
    EXPECT_EQ(database->count("T_ITEM"), 2);

    // NoDeleteConfirm affects one call, even one refused before the question.
    w->query->ActiveStatus = true;
    w->query->SetStatusEditValue("未审核");
    // A2 is in 已审核, which the allowed list lacks, so the lock refuses the delete before the
    // question is reached.
    w->query->locate("ITEM_ID", "A2");
    w->query->NoDeleteConfirm = true;
    responder.message(ui::mrOk);
    EXPECT_TRUE(abortsSilently([&] { w->query->DeleteData(); }));
    // The switch is used up although nothing was deleted. If it survived, it would silence the
    // question of some later, unrelated delete.
    EXPECT_FALSE(w->query->NoDeleteConfirm);
    w->query->locate("ITEM_ID", "A1");
    // The question is back for A1. With the switch still on, this answer would stay queued and the
    // final allAnswered check would fail.
    responder.message(ui::mrYes, "请确认是否删除 ?");
    w->query->DeleteData();
    EXPECT_EQ(database->count("T_ITEM"), 1);
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(QueryCycle, ActiveColorIsOnAfterSaveAndCancelAndOffDuringSilentEdits)
{
    Responder responder;
    w->query->OpenData();
    // Switched off by hand, so the value seen after CancelData must have been set by the cycle.
    w->ds->ActiveColor = false;
    w->query->EditData();
    w->query->CancelData();
    EXPECT_TRUE(w->ds->ActiveColor);

    // Starts as true, so false can only have been written by the handler while the silent edit was
    // starting.
    bool colourDuringEdit = true;
    // The handler writes to a local of this test, so it must not run after the test has returned.
    w->query->AfterEdit = [&](db::Query &) { colourDuringEdit = w->ds->ActiveColor; };
    w->query->SilentEdit = true;
    w->query->EditData();
    EXPECT_FALSE(colourDuringEdit);
    w->query->SaveData();
    EXPECT_TRUE(w->ds->ActiveColor);
    EXPECT_FALSE(w->query->SilentEdit);
}

TEST_P(QueryCycle, AFailedApplyHandsTheRowBackForCorrection)
{
    Responder responder;
    responder.setLenient(true);
    w->query->OpenData();
    w->query->AppendData();
    // The key belongs to a row from SetUp. The local post accepts it, and the clash shows only
    // when the row is applied to the table.
    w->query->fieldByName("ITEM_ID").setAsString("A1");   // taken
    // Discards the handlers of the opening and the append, so the log read later begins with
    // SaveData.
    w->take();
    EXPECT_ANY_THROW(w->query->SaveData());
    const QStringList log = w->take();
    ASSERT_GE(log.size(), 3) << log.join(",").toStdString();
    // AfterPost comes before OnUpdateError because posting succeeds locally and applying fails
    // afterwards. Only these three are held to an exact order; for the rest it is enough that
    // BeforeEdit occurs.
    EXPECT_EQ(log.mid(0, 3), (QStringList{"BeforePost", "AfterPost", "OnUpdateError"}));
    EXPECT_TRUE(log.contains("BeforeEdit"));
    // The row was new, yet it comes back in dsEdit and not dsInsert, since it had already been
    // posted.
    EXPECT_EQ(w->query->state(), db::dsEdit);
    // Back in edit without the edit stamps, and NotEdit is used up.
    EXPECT_TRUE(value("EDIT_NAME").isEmpty());
    EXPECT_FALSE(w->query->NotEdit);
    // Still A1 and A2 alone: the rejected row never reached the table.
    EXPECT_EQ(database->count("T_ITEM"), 2);
}

TEST_P(QueryCycle, TableNameReplacesTheStatementWhenItChanges)
{
    TZQQuery q;
    q.sql().setText("SELECT 1");
    // The name goes from unset to T_ITEM, but the true argument leaves the statement as it was.
    q.SetTableName("T_ITEM", true);
    EXPECT_EQ(q.sql().text(), "SELECT 1");
    // A different name without that argument overwrites the text. The doubled blanks are part of
    // the generated statement.
    q.SetTableName("T_OTHER");
    EXPECT_EQ(q.sql().text(), "SELECT  *  FROM  T_OTHER");
    q.sql().setText("SELECT 2");
    // Setting the same name again changes nothing, so a statement written after the first call is
    // kept.
    q.SetTableName("T_OTHER");
    EXPECT_EQ(q.sql().text(), "SELECT 2");
}

TEST_P(QueryCycle, AFailedOpenSaysSoOnceAndStaysClosed)
{
    Responder responder;
    ItemWindow broken("SELECT * FROM NO_SUCH_TABLE");
    responder.message(ui::mrOk, "数据库操作过程发生错误");
    // The user is told once through the message, and the failure then leaves as a silent abort, so
    // callers need not report it again.
    EXPECT_TRUE(abortsSilently([&] { broken.query->OpenData(); }));
    EXPECT_FALSE(broken.query->GetActive());
    EXPECT_TRUE(responder.allAnswered());
}

ZQ_BOTH_BACKENDS(QueryCycle);
