// Status locking of TZQQuery: the allowed and forbidden lists of a row's own query and of its
// master query, with the exact refusal texts, and which checks the silent mode skips.

#include "ZQQueryFixture.h"

using namespace zqtest;
using testsupport::Responder;

namespace {

// STATUS gives the detail row a state of its own, so one run can lock either the detail row or its
// master row in T_ITEM. MASTER_ID ties it to the ITEM_ID of that master.
const char *DetailTableSql =
    "CREATE TABLE T_DETAIL (DETAIL_ID VARCHAR(20) NOT NULL PRIMARY KEY, MASTER_ID VARCHAR(20), "
    "DETAIL_NAME VARCHAR(40), STATUS VARCHAR(10))";

enum class Op { Append, Edit, Delete };
// None still switches ActiveStatus on in setLists, so it stands for a query with status checking
// enabled and nothing to check against.
enum class Lists { Allowed, Forbidden, Both, None };

struct Case {
    const char *what;
    Op op;
    bool onMaster;          // lists on the master query, operation on the detail query
    Lists lists;
    // Handed to the detail query as StatusMsg. When it is set, a master refusal opens with it, as
    // in "档案的状态是", instead of the default "主档纪录状态为".
    QString statusMsg;
    QString rowStatus;      // of the row checked
    QString message;        // empty: the operation goes through
};

class StatusLocking : public BackendTest {
protected:
    void SetUp() override
    {
        // The base must run first, because it provides the database that the exec below uses.
        BackendTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so without this check
        // the table creation would still be attempted.
        if (IsSkipped())
            return;
        database->exec(DetailTableSql);
    }

    static void setLists(TZQQuery &q, Lists lists)
    {
        q.ActiveStatus = true;
        if (lists == Lists::Allowed)
            q.SetStatusEditValue("未审核");
        if (lists == Lists::Forbidden)
            q.SetStatusEditEndValue("已审核");
        // The two lists contradict each other on purpose. A row in 已审核 is on both and is refused,
        // while a row in 未审核 is on neither and goes through. An allowed list that still counted
        // would refuse the second row.
        if (lists == Lists::Both) {
            // Only the forbidden list decides.
            q.SetStatusEditValue("已审核");
            q.SetStatusEditEndValue("已审核");
        }
    }
};

// The status of the rows that should be refused: it is missing from the allowed list, which holds
// only 未审核, and it is the one entry of the forbidden list.
const QString S = "已审核";

} // namespace

// Each case gets its own master row, detail row and pair of queries. The operation runs on the
// detail query, and the result is judged by three things: whether it aborted, the state of the
// dataset and the messages shown.
TEST_P(StatusLocking, RefusalsCarryTheirExactTexts)
{
    // The spacing inside the texts is part of what is checked. The forbidden list's own delete
    // text has two spaces before the opening quote and the allowed list's has one, so tidying the
    // blanks would change the expectation.
    const std::vector<Case> cases = {
        {"own edit, allowed list", Op::Edit, false, Lists::Allowed, {}, S, "状态为： “ 已审核 ”  的记录不能编辑"},
        {"own edit, forbidden list", Op::Edit, false, Lists::Forbidden, {}, S, "状态为： “ 已审核 ”  的记录不能编辑"},
        {"own edit, both lists, forbidden decides", Op::Edit, false, Lists::Both, {}, S, "状态为： “ 已审核 ”  的记录不能编辑"},
        {"own edit, both lists, allowed not consulted", Op::Edit, false, Lists::Both, {}, "未审核", {}},
        {"own edit, no list", Op::Edit, false, Lists::None, {}, S, {}},
        {"own edit, status allowed", Op::Edit, false, Lists::Allowed, {}, "未审核", {}},
        {"own delete, forbidden list", Op::Delete, false, Lists::Forbidden, {}, S, "状态为：  “ 已审核 ”   的记录不能删除"},
        {"own delete, allowed list", Op::Delete, false, Lists::Allowed, {}, S, "状态为： “ 已审核 ”   的记录不能删除"},
        {"master append, forbidden, named", Op::Append, true, Lists::Forbidden, "档案", S, "档案的状态是 “已审核 ” , 不能增加新的记录"},
        {"master append, forbidden", Op::Append, true, Lists::Forbidden, {}, S, "主档纪录状态为：  “已审核 ”  的从档不能增加新记录"},
        {"master append, allowed, named", Op::Append, true, Lists::Allowed, "档案", S, "档案的状态是 “ 已审核 ” , 不能增加新的记录"},
        {"master append, allowed", Op::Append, true, Lists::Allowed, {}, S, "主档纪录状态为： “ 已审核 ”的从档不能增加新记录"},
        {"master append, allowed status", Op::Append, true, Lists::Allowed, {}, "未审核", {}},
        {"master edit, forbidden, named", Op::Edit, true, Lists::Forbidden, "档案", S, "档案的状态是 “已审核 ” , 不能修改记录"},
        {"master edit, forbidden", Op::Edit, true, Lists::Forbidden, {}, S, "主档纪录状态为：  “已审核 ”  的记录不能编辑"},
        {"master edit, allowed, named", Op::Edit, true, Lists::Allowed, "档案", S, "档案的状态是 “ 已审核 ” , 不能修改记录"},
        {"master edit, allowed", Op::Edit, true, Lists::Allowed, {}, S, "主档纪录状态为： “ 已审核 ”的记录不能编辑"},
        {"master delete, forbidden, named", Op::Delete, true, Lists::Forbidden, "档案", S, "档案的状态是 “ 已审核 ” , 该记录不能删除"},
        {"master delete, allowed", Op::Delete, true, Lists::Allowed, {}, S, "主档纪录状态为： “ 已审核 ”   的记录不能删除"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Rows of earlier cases stay in the database, so each case needs fresh keys. The first
        // case uses M1 with detail DM1, the second M2 with DM2.
        const QString id = QString("M%1").arg(++n);
        // Only the row under test gets rowStatus, and the other side of the pair gets 未审核. A
        // refusal can therefore come only from the row that the case is about.
        insertItem(*database, id, "主", c.onMaster ? c.rowStatus : QString("未审核"));
        database->exec("INSERT INTO T_DETAIL (DETAIL_ID, MASTER_ID, DETAIL_NAME, STATUS) VALUES (:D, :M, 'x', :S)",
                       {{"D", "D" + id}, {"M", id}, {"S", c.onMaster ? QString("未审核") : c.rowStatus}});

        // Declared before the queries built on it, so the form is destroyed after them.
        ui::Form form;
        TZQQuery master(&form), detail(&form);
        master.setDatabaseName(DossaroSQLDataBase);
        master.sql().setText("SELECT * FROM T_ITEM WHERE ITEM_ID = '" + id + "'");
        detail.setDatabaseName(DossaroSQLDataBase);
        detail.setRequestLive(true);
        // The WHERE clause in the text limits the detail query to this case's row; QyMaster is
        // there for the master checks.
        detail.sql().setText("SELECT * FROM T_DETAIL WHERE MASTER_ID = '" + id + "'");
        detail.QyMaster = &master;
        detail.StatusMsg = c.statusMsg;
        // Only one of the two queries is given lists and has ActiveStatus switched on here; the
        // other keeps its defaults.
        setLists(c.onMaster ? master : detail, c.lists);
        master.OpenData();
        detail.OpenData();

        Responder responder;
        if (!c.message.isEmpty())
            responder.message(ui::mrOk, c.message);
        else if (c.op == Op::Delete)
            responder.message(ui::mrNo, "请确认是否删除 ?");
        // Taken after opening, so a refused operation can be shown to have left the dataset as it
        // was.
        const db::DataSetState before = detail.state();
        const bool stopped = abortsSilently([&] {
            switch (c.op) {
            case Op::Append: detail.AppendData(); break;
            case Op::Edit: detail.EditData(); break;
            case Op::Delete: detail.DeleteData(); break;
            }
        });
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(stopped);
            EXPECT_EQ(detail.state(), before);
        } else if (c.op != Op::Delete) {
            EXPECT_FALSE(stopped);
            EXPECT_NE(detail.state(), before);
            // Leaves the edit or insert that went through, so nothing is posted and the query is
            // not destroyed in the middle of an edit.
            detail.CancelData();
        }
        EXPECT_TRUE(responder.allAnswered());
        // A refusal shows exactly one message, 1 - 0, and an append or edit that goes through
        // shows none, 1 - 1. An extra message would fail here.
        EXPECT_EQ(responder.shown().size(), 1 - (c.message.isEmpty() && c.op != Op::Delete ? 1 : 0));
    }
}

TEST_P(StatusLocking, SilentModeSkipsOwnChecksButNotTheMasterChecksOfAppendAndDelete)
{
    // Both rows are in 已审核 and both queries allow only 未审核, so each check that is not skipped is
    // bound to refuse.
    insertItem(*database, "M1", "主", "已审核");
    database->exec("INSERT INTO T_DETAIL (DETAIL_ID, MASTER_ID, DETAIL_NAME, STATUS) VALUES ('D1', 'M1', 'x', '已审核')");
    ui::Form form;
    TZQQuery master(&form), detail(&form), orphan(&form), empty(&form);
    for (TZQQuery *q : {&master, &detail, &orphan, &empty}) {
        q->setDatabaseName(DossaroSQLDataBase);
        q->setRequestLive(true);
    }
    master.sql().setText("SELECT * FROM T_ITEM");
    detail.sql().setText("SELECT * FROM T_DETAIL");
    // The condition is false for every row, so the query opens normally but has no current master
    // record to offer to orphan.
    empty.sql().setText("SELECT * FROM T_ITEM WHERE 1 = 0");
    orphan.sql().setText("SELECT * FROM T_DETAIL");
    setLists(master, Lists::Allowed);
    setLists(detail, Lists::Allowed);
    detail.QyMaster = &master;
    orphan.QyMaster = &empty;
    for (TZQQuery *q : {&master, &detail, &orphan, &empty})
        q->OpenData();

    Responder responder;
    // Own and master checks of an edit are skipped.
    detail.SilentEdit = true;
    // SilentEdit is set again before each operation, so no step depends on what the previous one
    // left in it.
    detail.EditData();
    // No message is queued for this edit, and reaching dsEdit shows that neither the detail's
    // status nor the master's stopped it.
    EXPECT_EQ(detail.state(), db::dsEdit);
    detail.CancelData();
    // The master check of an append runs all the same.
    detail.SilentEdit = true;
    // StatusMsg is never set in this test, so the master refusals come in their default wording.
    responder.message(ui::mrOk, "主档纪录状态为： “ 已审核 ”的从档不能增加新记录");
    EXPECT_TRUE(abortsSilently([&] { detail.AppendData(); }));
    // So does the one of a delete.
    detail.SilentEdit = true;
    // Takes the confirmation question out of the way, so the master refusal is the only message
    // left to expect.
    detail.NoDeleteConfirm = true;
    responder.message(ui::mrOk, "主档纪录状态为： “ 已审核 ”   的记录不能删除");
    EXPECT_TRUE(abortsSilently([&] { detail.DeleteData(); }));
    // A master without rows refuses a new detail row, silent or not.
    orphan.SilentEdit = true;
    // The refusal comes from the master having no rows, not from a status: setLists was never
    // called for orphan or empty.
    responder.message(ui::mrOk, "主数据库页面没有数据纪录，从数据页面不能有新的纪录");
    EXPECT_TRUE(abortsSilently([&] { orphan.AppendData(); }));
    EXPECT_EQ(orphan.state(), db::dsBrowse);
    EXPECT_TRUE(responder.allAnswered());
    // D1 survived the refused delete, and neither refused append left a row behind.
    EXPECT_EQ(database->count("T_DETAIL"), 1);
}

// The lock stops EditData and DeleteData on a reviewed row, but VerifyRecord has to get past it,
// or a review could not be taken back.
TEST_P(StatusLocking, AReviewedRecordIsLockedYetCanBeReviewedAgain)
{
    insertItem(*database, "A1", "第一", "已审核");
    Responder responder;
    ItemWindow w;
    w.cached();
    w.query->ActiveStatus = true;
    w.query->SetStatusEditValue("未审核");
    w.query->OpenData();
    responder.message(ui::mrOk, "状态为： “ 已审核 ”  的记录不能编辑");
    EXPECT_TRUE(abortsSilently([&] { w.query->EditData(); }));
    responder.message(ui::mrOk, "状态为： “ 已审核 ”   的记录不能删除");
    EXPECT_TRUE(abortsSilently([&] { w.query->DeleteData(); }));
    EXPECT_EQ(w.query->state(), db::dsBrowse);
    // Name and date are set beforehand because VerifyRecord itself takes only the new status.
    w.query->VerifyUserName = "李四";
    w.query->VerifyDate = "2026-12-21";
    w.query->VerifyRecord("未审核");
    // Read from the database and not from the query, so it shows that the new status was really
    // applied.
    EXPECT_EQ(database->value("SELECT STATUS FROM T_ITEM WHERE ITEM_ID = 'A1'").toString(), "未审核");
    w.query->EditData();                      // unlocked now
    w.query->CancelData();
    EXPECT_TRUE(responder.allAnswered());
}

// TEST_P bodies run only once their suite is instantiated, which happens here.
ZQ_BOTH_BACKENDS(StatusLocking);
