// A record being saved while the database server drops the connection (a restart): a save
// after the drop goes through on a new connection without a word; a save whose transaction
// the drop cuts is refused with the message that the connection was lost and is open again,
// the typed values stay in the record, and saving again writes them. PostgreSQL (SQLite has no
// server that could drop a connection).

#include "ZQQueryFixture.h"

#include "lib/ExceptUnit.h"

using namespace zqtest;
using testsupport::Responder;

namespace {

class SaveAcrossARestart : public BackendTest {
public:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped())
            return;
        if (GetParam() == db::Backend::SQLite)
            GTEST_SKIP() << "SQLite has no server that could drop a connection";
        insertItem(*database, "A1", "第一");
        insertItem(*database, "A2", "第二");
    }
    // The record dialogs' way of saving: cached updates written by generated SQL.
    std::unique_ptr<ItemWindow> window()
    {
        auto w = std::make_unique<ItemWindow>();
        w->cached(urSql_Server);
        w->query->SaveBySql = true;
        w->query->SetTableName("T_ITEM", true);
        w->query->OpenData();
        return w;
    }
    QString physical() { return database->main().connectedDatabase(); }
    QString stored(const QString &id)
    {
        return database->value("SELECT ITEM_NAME FROM T_ITEM WHERE ITEM_ID = :ID", {{"ID", id}}).toString();
    }
};

TEST_P(SaveAcrossARestart, ADroppedConnectionCostsAtMostOneSave)
{
    auto w = window();

    // dropped while the record is being typed: the save takes a new connection
    ASSERT_TRUE(w->query->locate("ITEM_ID", "A1"));
    w->query->EditData();
    w->query->fieldByName("ITEM_NAME").setAsString("改过一次");
    ASSERT_TRUE(testsupport::dropSessions(physical()));
    {
        Responder quiet;
        w->query->SaveData();
        EXPECT_TRUE(quiet.shown().isEmpty());
    }
    EXPECT_TRUE(w->query->LastOperationOk);
    EXPECT_EQ(stored("A1"), "改过一次");

    // dropped while the server writes it (it waits for another desk's lock then)
    database->other().startTransaction();
    database->other().execute("UPDATE T_ITEM SET ITEM_NAME = '别人' WHERE ITEM_ID = 'A2'");
    ASSERT_TRUE(w->query->locate("ITEM_ID", "A2"));
    w->query->EditData();
    w->query->fieldByName("ITEM_NAME").setAsString("改过两次");
    {
        Responder responder;
        responder.message(ui::mrOk, QStringLiteral("数据保存过程发生错误\r\n") + ConnectionLostText());
        testsupport::LockWaitDropper server(physical());
        w->query->SaveData();
        ASSERT_TRUE(server.join());
        EXPECT_TRUE(responder.allAnswered());
    }
    EXPECT_FALSE(w->query->LastOperationOk);
    EXPECT_EQ(w->query->state(), db::dsEdit);
    EXPECT_EQ(w->query->fieldByName("ITEM_NAME").asString(), "改过两次");
    database->other().rollback();   // its transaction went with the restart too
    EXPECT_EQ(stored("A2"), "第二");

    // saved again: written
    {
        Responder quiet;
        w->query->SaveData();
        EXPECT_TRUE(quiet.shown().isEmpty());
    }
    EXPECT_TRUE(w->query->LastOperationOk);
    EXPECT_EQ(w->query->state(), db::dsBrowse);
    EXPECT_EQ(stored("A2"), "改过两次");
}

} // namespace

ZQ_BOTH_BACKENDS(SaveAcrossARestart);
