// Writing through the dataset: live posting by generated statements, cached updates with an
// update object, update errors and their actions, and the engine errors that come back.
#include "DbTestBase.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Errors.h"
#include "platform/db/UpdateSql.h"

namespace {

// Drives the dataset's writing paths against a three-row table and then reads the table back
// through a separate query, so a check sees what was stored and not what the dataset holds. Edits
// go out either at once on post, or are cached until applyUpdates sends them through the fixture's
// update object or through generated statements. After applyUpdates, commitUpdates takes the
// applied values as the new starting point and cancelUpdates drops what was not applied. Failures
// are compared as engine codes, which codeOf takes from the exception thrown.
class UpdateTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Stops here when the base skipped the backend, because there is then nothing to create
        // tables in.
        if (IsSkipped()) return;
        exec("CREATE TABLE ZQ_L (LEND_ID VARCHAR(16) NOT NULL, NAME VARCHAR(8) NULL, QTY INT NULL, D DATETIME NULL, "
             "CONSTRAINT PK_ZQ_L PRIMARY KEY (LEND_ID))");
        // L1 has a date and the other rows a null D, so matching on all old values has to cope
        // with both.
        exec("INSERT INTO ZQ_L (LEND_ID, NAME, QTY, D) VALUES ('L1', '张三', 1, '12/21/2026')");
        exec("INSERT INTO ZQ_L (LEND_ID, NAME, QTY) VALUES ('L2', 'Li', 2)");
        exec("INSERT INTO ZQ_L (LEND_ID, NAME, QTY) VALUES ('L3', 'Wang', 3)");
        // The new key and the old one are bound under separate names, so a row whose key was
        // edited is still found: L1 changed to L1X is updated where LEND_ID is L1.
        update.modifySql().setText("UPDATE ZQ_L SET LEND_ID = :LEND_ID, NAME = :NAME, QTY = :QTY\nWHERE LEND_ID = :OLD_LEND_ID");
        update.insertSql().setText("INSERT INTO ZQ_L (LEND_ID, NAME, QTY) VALUES (:LEND_ID, :NAME, :QTY)");
        update.deleteSql().setText("DELETE FROM ZQ_L WHERE LEND_ID = :OLD_LEND_ID");
    }
    // Caching and the update object are set before the query opens. The query is given the address
    // of the fixture's member, which outlives any query local to a test body. Passing false leaves
    // the dataset to generate its own statements.
    std::unique_ptr<db::Query> cached(bool withUpdateObject = true)
    {
        auto q = query("SELECT * FROM ZQ_L ORDER BY LEND_ID");
        q->setCachedUpdates(true);
        if (withUpdateObject) q->setUpdateObject(&update);
        q->open();
        return q;
    }
    QStringList table() { return rows("SELECT LEND_ID, NAME, QTY FROM ZQ_L ORDER BY LEND_ID"); }
    // Turns a call into a number: 0 when nothing was thrown, the engine code when there is one,
    // and 1 for an error without a code. An exception outside core::Error passes through and fails
    // the test.
    static quint16 codeOf(const std::function<void()> &f)
    {
        try { f(); } catch (const core::Error &e) { return db::engineCode(e) ? db::engineCode(e) : 1; }
        return 0;
    }
    db::UpdateSql update;
};

// Each post or delete must reach the table without a further call. L4 is given no QTY, so its row
// reads back with nothing after the last bar.
TEST_P(UpdateTest, LivePostingWritesTheTable)
{
    auto q = query("SELECT * FROM ZQ_L ORDER BY LEND_ID");
    q->setRequestLive(true);
    q->open();
    EXPECT_TRUE(q->canModify());
    q->edit();
    q->fieldByName("QTY").setAsInteger(10);
    q->post();
    q->append();
    q->fieldByName("LEND_ID").setAsString("L4");
    q->fieldByName("NAME").setAsString("新");
    q->post();
    q->locate("LEND_ID", "L2");
    q->deleteRecord();
    EXPECT_EQ(table(), (QStringList{"L1|张三|10", "L3|Wang|3", "L4|新|"}));

    // Without a request for live data the same table opens read-only, and edit() throws before
    // anything can be changed.
    auto readOnly = query("SELECT * FROM ZQ_L");
    readOnly->open();
    EXPECT_FALSE(readOnly->canModify());
    EXPECT_THROW(readOnly->edit(), core::DatabaseError);
    // Asking for live data is not enough: rows that come from two tables cannot be written back,
    // so the dataset stays read-only.
    auto join = query("SELECT A.*, B.NAME AS N2 FROM ZQ_L A, ZQ_L B WHERE A.LEND_ID = B.LEND_ID");
    join->setRequestLive(true);
    join->open();
    EXPECT_FALSE(join->canModify());
}

TEST_P(UpdateTest, RowChangedOrRemovedByAnotherConnectionIsAnError)
{
    auto other = fixture->connectAgain("OtherConnection");
    auto q = query("SELECT * FROM ZQ_L ORDER BY LEND_ID");
    q->setRequestLive(true);
    q->open();   // where-all: every old value must still match
    // The other connection changes QTY while this dataset goes on to edit only NAME. The post must
    // still fail, because matching on all old values includes the QTY of 1 read earlier.
    other->execute("UPDATE ZQ_L SET QTY = 99 WHERE LEND_ID = 'L1'");
    q->edit();
    q->fieldByName("NAME").setAsString("改");
    EXPECT_EQ(codeOf([&] { q->post(); }), core::engine::RecordChanged);
    // A refused post leaves the row in edit state with the typed text, so the user may try again
    // or cancel.
    EXPECT_EQ(q->state(), db::dsEdit);
    EXPECT_EQ(q->fieldByName("NAME").asString(), "改");
    q->cancel();
    EXPECT_EQ(table().first(), "L1|张三|99");

    // The row is now found by LEND_ID alone, so the post succeeds. QTY still reads 99 afterwards,
    // which shows that a column not edited here is not written back with a stale value.
    q->setUpdateMode(db::upWhereKeyOnly);   // key only: the later writer wins
    q->edit();
    q->fieldByName("NAME").setAsString("改");
    q->post();
    EXPECT_EQ(table().first(), "L1|改|99");

    other->execute("DELETE FROM ZQ_L WHERE LEND_ID = 'L2'");
    q->next();
    q->edit();
    q->fieldByName("QTY").setAsInteger(5);
    // A statement that matches no row is reported like a changed one. The same holds for the
    // delete below, which comes after cancel() because the failed post left the row in edit state.
    EXPECT_EQ(codeOf([&] { q->post(); }), core::engine::RecordChanged);
    q->cancel();
    EXPECT_EQ(codeOf([&] { q->deleteRecord(); }), core::engine::RecordChanged);
}

TEST_P(UpdateTest, CachedUpdatesApplyCommitCancel)
{
    auto q = cached();
    q->edit();
    q->fieldByName("LEND_ID").setAsString("L1X");   // the key itself changes: found by its old value
    q->fieldByName("QTY").setAsInteger(11);
    q->post();
    EXPECT_EQ(q->updateStatus(), db::usModified);
    // The old value stays readable after post, as the row is only cached.
    EXPECT_EQ(q->fieldByName("QTY").oldValue().toInt(), 1);
    q->next();
    q->deleteRecord();
    q->append();
    q->fieldByName("LEND_ID").setAsString("L9");
    q->fieldByName("NAME").setAsString("九");
    q->post();
    EXPECT_EQ(q->updateStatus(), db::usInserted);
    EXPECT_TRUE(q->updatesPending());
    EXPECT_EQ(table(), (QStringList{"L1|张三|1", "L2|Li|2", "L3|Wang|3"}));   // nothing written yet

    q->applyUpdates();
    EXPECT_EQ(table(), (QStringList{"L1X|张三|11", "L3|Wang|3", "L9|九|"}));
    // applying again writes nothing twice (the inserted row is not inserted again)
    exec("DELETE FROM ZQ_L WHERE LEND_ID = 'L9'");
    // L9 was removed behind the dataset's back. If its insert were sent again the row would
    // reappear, so its absence proves that an applied change is not repeated.
    q->applyUpdates();
    EXPECT_EQ(table(), (QStringList{"L1X|张三|11", "L3|Wang|3"}));
    // From here the applied values are the originals: the cancel further down returns to L1X and
    // not to L1.
    q->commitUpdates();
    EXPECT_FALSE(q->updatesPending());
    EXPECT_EQ(q->updateStatus(), db::usUnmodified);

    // cancel reverts every change that was not applied
    q->first();
    q->edit();
    q->fieldByName("NAME").setAsString("撤");
    q->post();
    q->last();
    // The last row is L9, which the table no longer has but the dataset still holds.
    q->deleteRecord();
    q->append();
    q->fieldByName("LEND_ID").setAsString("L8");
    q->post();
    q->cancelUpdates();
    EXPECT_FALSE(q->updatesPending());
    QStringList seen;
    for (q->first(); !q->eof(); q->next()) seen << q->fieldByName("LEND_ID").asString() + "|" + q->fieldByName("NAME").asString();
    // L9 comes back because cancelling restores the dataset's own rows without reading the table
    // again, so the two lists differ by that row.
    EXPECT_EQ(seen, (QStringList{"L1X|张三", "L3|Wang", "L9|九"}));
    EXPECT_EQ(table(), (QStringList{"L1X|张三|11", "L3|Wang|3"}));
}

TEST_P(UpdateTest, CachedUpdatesByGeneratedStatements)
{
    auto q = cached(false);
    q->edit();
    q->fieldByName("NAME").setAsString("改名");
    q->post();
    q->append();
    q->fieldByName("LEND_ID").setAsString("L5");
    q->post();
    q->applyUpdates();
    q->commitUpdates();
    EXPECT_EQ(table(), (QStringList{"L1|改名|1", "L2|Li|2", "L3|Wang|3", "L5||"}));
}

// Generated statements differ with the values: which are null, which changed, in every update
// mode; rows of different kinds and shapes in one apply each get their own statement.
TEST_P(UpdateTest, GeneratedStatementsFollowEachRowsValues)
{
    // The results must be the same in all three modes, since nobody else touches the rows; only
    // the WHERE part of the statements may differ.
    for (db::UpdateMode mode : {db::upWhereAll, db::upWhereChanged, db::upWhereKeyOnly}) {
        SCOPED_TRACE(int(mode));
        exec("DELETE FROM ZQ_L");
        exec("INSERT INTO ZQ_L (LEND_ID, NAME, QTY) VALUES ('L1', NULL, 1)");
        exec("INSERT INTO ZQ_L (LEND_ID, NAME, QTY) VALUES ('L2', 'Li', NULL)");
        exec("INSERT INTO ZQ_L (LEND_ID, NAME, QTY) VALUES ('L3', 'Wang', 3)");
        auto q = cached(false);
        q->setUpdateMode(mode);
        struct Insert { const char *id; QVariant name, qty; };
        // The four inserts cover each pairing of null and value for NAME and QTY, so a statement
        // built for one row would be wrong for the next.
        for (const Insert &r : {Insert{"N1", QString("a"), QVariant()}, Insert{"N2", QVariant(), 5}, Insert{"N3", QString("c"), 6},
                                Insert{"N4", QVariant(), QVariant()}}) {
            q->append();
            q->fieldByName("LEND_ID").setAsString(r.id);
            q->fieldByName("NAME").setValue(r.name);
            q->fieldByName("QTY").setValue(r.qty);
            q->post();
        }
        // NAME is null in this row, and NAME = NULL is never true in SQL, so the old value has to
        // be tested as a null or the update would find nothing.
        ASSERT_TRUE(q->locate("LEND_ID", "L1"));   // a null old value in the WHERE of where-all
        q->edit();
        q->fieldByName("QTY").setAsInteger(10);
        q->post();
        ASSERT_TRUE(q->locate("LEND_ID", "L2"));   // a null becomes a value, a value a null
        q->edit();
        q->fieldByName("QTY").setAsInteger(20);
        q->fieldByName("NAME").clear();
        q->post();
        ASSERT_TRUE(q->locate("LEND_ID", "L3"));
        q->deleteRecord();
        q->applyUpdates();
        q->commitUpdates();
        // L3 is gone, L1 keeps its null NAME, and L2 has swapped its null and its value: from Li
        // and no QTY to no NAME and 20.
        EXPECT_EQ(table(), (QStringList{"L1||10", "L2||20", "N1|a|", "N2||5", "N3|c|6", "N4||"}));
        // the same shapes again in a second apply write the new values, not the first ones
        ASSERT_TRUE(q->locate("LEND_ID", "L1"));
        // The committed QTY of 10 is now the old value to match. N5 has the same shape as N1, so
        // values left over from the first apply would show up here.
        q->edit();
        q->fieldByName("QTY").setAsInteger(11);
        q->post();
        q->append();
        q->fieldByName("LEND_ID").setAsString("N5");
        q->fieldByName("NAME").setAsString("e");
        q->post();
        q->applyUpdates();
        q->commitUpdates();
        EXPECT_EQ(table(), (QStringList{"L1||11", "L2||20", "N1|a|", "N2||5", "N3|c|6", "N4||", "N5|e|"}));
    }
}

TEST_P(UpdateTest, ApplyIsAllOrNothingAndUpdateErrorsChooseTheAction)
{
    struct Expect { db::UpdateAction action; QStringList table; bool pending; quint16 raised; };
    // L6 is inserted first and succeeds, then L2 collides with the stored key. Fail and abort both
    // undo L6; fail raises the key violation, while abort raises an error without an engine code,
    // which codeOf reports as 1. Skip raises nothing and keeps L6, but L2 was never written, so
    // updates are still pending.
    const QList<Expect> cases = {
        {db::uaFail, {"L1|张三|1", "L2|Li|2", "L3|Wang|3"}, true, core::engine::KeyViolation},
        {db::uaAbort, {"L1|张三|1", "L2|Li|2", "L3|Wang|3"}, true, 1},
        {db::uaSkip, {"L1|张三|1", "L2|Li|2", "L3|Wang|3", "L6|a|"}, true, 0},
    };
    for (const Expect &c : cases) {
        SCOPED_TRACE(int(c.action));
        auto q = cached();
        QList<db::UpdateKind> kinds;
        q->OnUpdateError = [&](db::Query &ds, const core::DatabaseError &e, db::UpdateKind kind, db::UpdateAction &action) {
            kinds << kind;
            EXPECT_EQ(db::engineCode(e), core::engine::KeyViolation);
            EXPECT_EQ(ds.fieldByName("LEND_ID").asString(), "L2");   // the failing row is current
            action = c.action;
        };
        q->append();
        q->fieldByName("LEND_ID").setAsString("L6");
        q->fieldByName("NAME").setAsString("a");
        q->post();
        q->append();
        q->fieldByName("LEND_ID").setAsString("L2");   // already in the table
        q->post();
        EXPECT_EQ(codeOf([&] { q->applyUpdates(); }), c.raised);
        // The handler ran once, for the colliding insert only; the row that succeeded did not call
        // it.
        EXPECT_EQ(kinds, QList<db::UpdateKind>{db::ukInsert});
        EXPECT_EQ(table(), c.table);
        EXPECT_EQ(q->updatesPending(), c.pending);
        q->cancelUpdates();
        // Puts the table back to its three rows for the code that follows. It matches nothing when
        // the apply was undone.
        exec("DELETE FROM ZQ_L WHERE LEND_ID = 'L6'");
    }

    // retry after the handler mended the row; applied when the handler wrote it itself
    auto q = cached();
    // The handler edits the cached row itself, moving the taken key L1 to L7, and the retry then
    // sends the corrected values.
    q->OnUpdateError = [&](db::Query &ds, const core::DatabaseError &, db::UpdateKind, db::UpdateAction &action) {
        ds.edit();
        ds.fieldByName("LEND_ID").setAsString("L7");
        ds.post();
        action = db::uaRetry;
    };
    q->append();
    q->fieldByName("LEND_ID").setAsString("L1");
    q->post();
    q->applyUpdates();
    // Nothing is pending even without commitUpdates, because the only cached row has been applied.
    EXPECT_FALSE(q->updatesPending());
    EXPECT_EQ(table().last(), "L7||");
}

TEST_P(UpdateTest, EngineErrorsAreMapped)
{
    // duplicate key, with native error 0 as the exception handler expects of mapped errors
    try {
        // The stored key is L1, so only a comparison that ignores case refuses this row.
        exec("INSERT INTO ZQ_L (LEND_ID) VALUES ('l1')");   // keys compare without regard to case
        ADD_FAILURE() << "duplicate accepted";
    } catch (const core::EngineError &e) {
        ASSERT_FALSE(e.entries().isEmpty());
        EXPECT_EQ(e.entries().first().errorCode, core::engine::KeyViolation);
        EXPECT_EQ(e.entries().first().category, 0x26);
        EXPECT_EQ(e.entries().first().subCode, 0x01);
        EXPECT_EQ(e.entries().first().nativeError, 0);
        EXPECT_FALSE(e.entries().first().message.isEmpty());
    }
    exec("CREATE TABLE ZQ_C (ID INT NOT NULL, LEND_ID VARCHAR(16) NULL, CONSTRAINT PK_ZQ_C PRIMARY KEY (ID), "
         "CONSTRAINT FK_ZQ_C_LEND FOREIGN KEY (LEND_ID) REFERENCES ZQ_L (LEND_ID))");
    exec("INSERT INTO ZQ_C (ID, LEND_ID) VALUES (1, 'L1')");
    EXPECT_EQ(codeOf([&] { exec("DELETE FROM ZQ_L WHERE LEND_ID = 'L1'"); }), core::engine::ForeignKeyViolation);
    EXPECT_EQ(codeOf([&] { exec("SELECT * FROM NO_SUCH_TABLE"); }), core::engine::CannotOpen);
    // A missing table must give the same code whether the statement is executed directly or opened
    // as a query.
    EXPECT_EQ(codeOf([&] { rows("SELECT * FROM NO_SUCH_TABLE"); }), core::engine::CannotOpen);
    try {
        exec("SELEC nonsense");
        ADD_FAILURE();
    } catch (const core::EngineError &e) {
        EXPECT_EQ(e.entries().first().errorCode, core::engine::General);
        EXPECT_NE(e.entries().first().nativeError, 0);   // unmapped: the handler shows the details
    }
}

TEST_P(UpdateTest, WidthsCountGbkBytesAndTooWideValuesAreRefused)
{
    // NAME is VARCHAR(8): "未审核" takes 6 bytes
    struct W { QString value; bool fits; };
    // GBK takes two bytes for each of these Chinese characters and one for a Latin letter: 未审核ab
    // is 6 + 2 = 8 and fits, 未审核啊a is 8 + 1 = 9 and does not. 档案管理系统 has only six characters but
    // twelve bytes, so counting characters would wrongly accept it.
    const QList<W> cases = {{"未审核", true}, {"未审核ab", true}, {"未审核啊", true}, {"未审核啊a", false},
                            {"abcdefgh", true}, {"abcdefghi", false}, {"档案管理系统", false}};
    for (const W &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // The width is tried on two paths, a bound statement on L2 here and a live post on L3
        // below, and both must give the same answer.
        const quint16 viaExecute = codeOf([&] {
            database().execute("UPDATE ZQ_L SET NAME = :N WHERE LEND_ID = 'L2'", {{"N", c.value}});
        });
        EXPECT_EQ(viaExecute, c.fits ? 0 : core::engine::ValueTooLarge);
        auto q = query("SELECT * FROM ZQ_L WHERE LEND_ID = 'L3'");
        q->setRequestLive(true);
        q->open();
        q->edit();
        q->fieldByName("NAME").setAsString(c.value);
        EXPECT_EQ(codeOf([&] { q->post(); }), c.fits ? 0 : core::engine::ValueTooLarge);
        if (!c.fits) {
            EXPECT_EQ(q->state(), db::dsEdit);   // nothing lost: the user can shorten it
            EXPECT_EQ(rows("SELECT NAME FROM ZQ_L WHERE LEND_ID = 'L3'").first().size() <= 8, true);
        }
    }
    // The last value that fitted is still stored, so the two refused after it left no trace, not
    // even a shortened text.
    EXPECT_EQ(rows("SELECT NAME FROM ZQ_L WHERE LEND_ID = 'L3'"), QStringList{"abcdefgh"});
}

} // namespace

INSTANTIATE_DB_SUITE(UpdateTest);
