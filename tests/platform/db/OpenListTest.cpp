// A long list stays open while other statements run: lookups, writes, other lists and schema
// changes neither read it to the end nor wait for it; it reads on afterwards, a reopened list
// sees what others committed, and closing it early stops the backend at once. Both backends.
#include "DbTestBase.h"

#include "platform/db/Errors.h"
#include "platform/db/ResultStream.h"
#include "platform/db/RowStore.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

constexpr int Rows = 20000;

class OpenListTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped()) return;
        exec("CREATE TABLE ZQ_LIST (ID INT NOT NULL, NAME VARCHAR(30) NULL, CONSTRAINT PK_ZQ_LIST PRIMARY KEY (ID))");
        native(sqlite() ? QString("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                  "INSERT INTO ZQ_LIST SELECT x, 'name ' || x FROM c").arg(Rows)
                        : QString("INSERT INTO zq_list SELECT x, 'name ' || x FROM generate_series(1, %1) x").arg(Rows));
    }
    // A statement in the backend's own SQL, on the fixture's connection.
    void native(const QString &sql)
    {
        QSqlQuery q(database().connection());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }
    // A result of as many rows as anybody could wish for, made as it is read.
    QString endless() const
    {
        return sqlite() ? "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c"
                        : "SELECT generate_series(1, 2000000000) AS x";
    }
    std::unique_ptr<db::Query> openList(int read = 10)
    {
        auto list = query("SELECT ID, NAME FROM ZQ_LIST ORDER BY ID");
        list->open();
        for (int i = 1; i < read; ++i) list->next();
        return list;
    }
};

TEST_P(OpenListTest, StatementsRunBesideAnOpenListThatReadsOnAfterwards)
{
    auto list = openList();
    ASSERT_EQ(list->fieldByName("ID").asInteger(), 10);
    const int loaded = list->loadedRecordCount();
    ASSERT_LT(loaded, 100);

    // a lookup, a write, another list and a statement of a dataset, all while the list is open
    EXPECT_EQ(database().queryValue("SELECT NAME FROM ZQ_LIST WHERE ID = :ID", {{"ID", 15000}}).toString(), "name 15000");
    EXPECT_EQ(database().execute("UPDATE ZQ_LIST SET NAME = 'changed' WHERE ID = :ID", {{"ID", 19000}}), 1);
    EXPECT_EQ(rows("SELECT NAME FROM ZQ_LIST WHERE ID = 19000"), QStringList{"changed"});
    auto insert = query("INSERT INTO ZQ_LIST (ID, NAME) VALUES (:ID, 'new')");
    insert->paramByName("ID").setAsInteger(Rows + 1);
    insert->execSql();
    EXPECT_EQ(insert->rowsAffected(), 1);
    EXPECT_EQ(list->loadedRecordCount(), loaded) << "the list was read ahead for the statements";

    // the list reads on where it was; it shows the rows as they were when it opened
    for (int i = 0; i < 100; ++i) list->next();
    EXPECT_EQ(list->fieldByName("ID").asInteger(), 110);
    EXPECT_EQ(list->fieldByName("NAME").asString(), "name 110");
    EXPECT_EQ(list->recordCount(), Rows);
    ASSERT_TRUE(list->locate("ID", 19000));
    EXPECT_EQ(list->fieldByName("NAME").asString(), "name 19000");

    // reopened, it sees the commits
    list->close();
    list->open();
    EXPECT_EQ(list->recordCount(), Rows + 1);
    ASSERT_TRUE(list->locate("ID", 19000));
    EXPECT_EQ(list->fieldByName("NAME").asString(), "changed");
}

TEST_P(OpenListTest, AListOpenedBesideAnotherSeesOtherUsersCommits)
{
    auto first = openList();
    auto other = fixture->connectAgain("OtherDesk");
    other->execute("UPDATE ZQ_LIST SET NAME = 'other desk' WHERE ID = 5");
    other->execute("INSERT INTO ZQ_LIST (ID, NAME) VALUES (:ID, 'other new')", {{"ID", Rows + 1}});

    auto second = openList(5);
    EXPECT_EQ(second->fieldByName("NAME").asString(), "other desk");
    EXPECT_EQ(second->lookup("ID", Rows + 1, "NAME").toString(), "other new");
    // the first list keeps what it read, and both read on
    EXPECT_EQ(first->fieldByName("ID").asInteger(), 10);
    first->next();
    EXPECT_EQ(first->fieldByName("ID").asInteger(), 11);
    EXPECT_EQ(first->recordCount(), Rows);
    EXPECT_EQ(second->recordCount(), Rows + 1);
}

// The footers' count of a long list: on SQLite it is taken in the list's own snapshot, so a row
// another desktop commits after the open neither counts before the end nor makes the count jump
// when the last row is read (on PostgreSQL it counts until then); on both backends the count of a
// list read to its end is its rows.
TEST_P(OpenListTest, TheCountOfALongListAgreesWithItsRows)
{
    auto list = openList();
    auto other = fixture->connectAgain("OtherDesk");
    other->execute("INSERT INTO ZQ_LIST (ID, NAME) VALUES (:ID, 'other new')", {{"ID", Rows + 1}});
    const db::Field &id = list->fieldByName("ID");
    qint64 count = 0;
    QList<double> sums;
    ASSERT_TRUE(list->totals({&id}, &count, &sums));
    EXPECT_FALSE(list->allRecordsLoaded());   // counted beside the list, not by reading it
    const double allIds = double(Rows) * (Rows + 1) / 2;
    if (sqlite()) {
        EXPECT_EQ(count, Rows);
        EXPECT_EQ(sums.value(0), allIds);
    }
    list->last();
    ASSERT_TRUE(list->totals({&id}, &count, &sums));
    EXPECT_EQ(count, list->recordCount());
    EXPECT_EQ(count, Rows);
}

TEST_P(OpenListTest, MoreOpenListsThanConnectionsAndSchemaChangesBesideThem)
{
    std::vector<std::unique_ptr<db::Query>> lists;
    for (int i = 0; i < db::Database::MaxSideConnections + 2; ++i) lists.push_back(openList(3));
    // the lists opened first have read their rows to give their connections up; all still work
    for (auto &l : lists) {
        EXPECT_EQ(l->fieldByName("ID").asInteger(), 3);
        l->next();
        EXPECT_EQ(l->fieldByName("ID").asInteger(), 4);
    }
    EXPECT_TRUE(lists[0]->allRecordsLoaded());
    EXPECT_FALSE(lists.back()->allRecordsLoaded());

    // a schema change of the listed table neither waits for the open lists nor loses their rows
    database().execute("ALTER TABLE ZQ_LIST ADD NOTE VARCHAR(10) NULL");
    database().execute("UPDATE ZQ_LIST SET NOTE = 'n' WHERE ID = 1");
    for (auto &l : lists) EXPECT_EQ(l->recordCount(), Rows);
    EXPECT_EQ(rows("SELECT NOTE FROM ZQ_LIST WHERE ID = 1"), QStringList{"n"});
}

TEST_P(OpenListTest, InsideATransactionAListSeesItsOwnChanges)
{
    database().startTransaction();
    database().execute("UPDATE ZQ_LIST SET NAME = 'mine' WHERE ID = 2");
    auto list = openList(2);
    EXPECT_EQ(list->fieldByName("NAME").asString(), "mine");
    // the next statement reads the list to its end first; the transaction goes on
    EXPECT_EQ(database().queryValue("SELECT COUNT(*) FROM ZQ_LIST").toInt(), Rows);
    EXPECT_TRUE(list->allRecordsLoaded());
    database().rollback();
    list->refresh();
    EXPECT_EQ(list->fieldByName("NAME").asString(), "name 2");
}

// Closing a result that has rows left stops the backend producing them: closing an endless
// result returns, and the connection is usable at once, inside a transaction as well.
TEST_P(OpenListTest, ClosingAPartlyReadResultStopsItAndTheNextStatementWorks)
{
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
        if (inTransaction) {
            database().startTransaction();
            database().execute("UPDATE ZQ_LIST SET NAME = 'kept' WHERE ID = 1");
        }
        auto endlessList = query(endless());
        endlessList->setParamCheck(false);
        endlessList->open();
        for (int i = 0; i < 50; ++i) endlessList->next();
        EXPECT_EQ(endlessList->fieldByName("x").asInteger(), 51);
        endlessList->close();
        EXPECT_EQ(database().queryValue("SELECT NAME FROM ZQ_LIST WHERE ID = 1").toString(),
                  inTransaction ? "kept" : "name 1");
        // the same with the dataset destroyed while it is still reading
        auto dropped = query(endless());
        dropped->setParamCheck(false);
        dropped->open();
        dropped->next();
        dropped.reset();
        EXPECT_EQ(rows("SELECT COUNT(*) FROM ZQ_LIST"), QStringList{QString::number(Rows)});
        if (inTransaction) {
            database().commit();
            EXPECT_EQ(rows("SELECT NAME FROM ZQ_LIST WHERE ID = 1"), QStringList{"kept"});
        }
    }
}

// The same while the rows are read ahead: a list read far, and one whose statement is busy in
// the backend looking for its next row (no row would come for minutes) when it is closed; the
// connection serves the next list at once.
TEST_P(OpenListTest, ClosingAListWhileItsRowsAreReadAheadStopsTheBackend)
{
    const QString busy = sqlite() ? "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                    "SELECT x FROM c WHERE x <= 1000 OR x % 2000000000 = 0"
                                  // rows wider than the server's send buffer, so that each is sent at once
                                  : "SELECT x, repeat('x', 9000) AS pad FROM (SELECT generate_series(1, 2000000000) AS x) s "
                                    "WHERE x <= 1000 OR x % 2000000000 = 0";
    struct Case { const char *label; QString sql; int read; bool destroy; };
    const QList<Case> cases = {
        {"endless, read far, closed", endless(), 5000, false},
        {"endless, read far, destroyed", endless(), 5000, true},
        // PostgreSQL may keep the tail of the last row before the gap until the next is made
        {"busy backend, closed", busy, 600, false},
        {"busy backend, destroyed", busy, 600, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        auto list = query(c.sql);
        list->setParamCheck(false);
        list->open();
        for (int i = 1; i < c.read; ++i) list->next();
        EXPECT_EQ(list->fieldByName("x").asInteger(), c.read);
        if (c.destroy) list.reset();
        else list->close();
        // the next lists get the connection the closed one had, and read to their end
        auto next = openList(1);
        EXPECT_EQ(next->recordCount(), Rows);
        next->last();
        EXPECT_EQ(next->fieldByName("NAME").asString(), QString("name %1").arg(Rows));
    }
}

// Rows read ahead while the rows before them change keep their values, and so do the changed
// rows: repeated texts (shared between rows), texts that never repeat, texts about the length
// up to which repeats are shared, empty texts and nulls, and date-times.
TEST_P(OpenListTest, RowsReadAheadKeepTheirValuesWhileEarlierRowsChange)
{
    exec("CREATE TABLE ZQ_AHEAD (ID INT NOT NULL, STATE VARCHAR(20) NULL, CODE VARCHAR(20) NULL, "
         "WIDE VARCHAR(80) NULL, UNIQ VARCHAR(30) NULL, NOTE VARCHAR(10) NULL, D DATETIME NULL, "
         "CONSTRAINT PK_ZQ_AHEAD PRIMARY KEY (ID))");
    constexpr int Count = 6000;
    struct Values { QString state, code, wide, uniq; QVariant note; QDateTime d; };
    auto expected = [](int id) {
        Values v;
        v.state = QStringList{"未审核", "已审核", "借出", "归还", "销毁", "s", "移交"}[id % 7];
        v.code = QString("C%1").arg(id % 300, 3, 10, QChar('0'));   // more codes than a column remembers
        // 44 to 48 bytes of UTF-8
        v.wide = QString("档").repeated(14) + QString("x").repeated(2 + id % 5);
        v.uniq = id <= 3000 ? QString("unique %1").arg(id) : QString("again %1").arg(id % 5);
        v.note = id % 3 == 0 ? QVariant() : id % 3 == 1 ? QVariant(QString("")) : QVariant(QString("n"));
        v.d = QDateTime(QDate(2026, 1, 1).addDays(id % 40), QTime(9, id % 60));
        return v;
    };
    database().startTransaction();
    for (int id = 1; id <= Count; ++id) {
        const Values v = expected(id);
        database().execute("INSERT INTO ZQ_AHEAD VALUES (:ID, :S, :C, :W, :U, :N, :D)",
                           {{"ID", id}, {"S", v.state}, {"C", v.code}, {"W", v.wide}, {"U", v.uniq},
                            {"N", v.note}, {"D", v.d}});
    }
    database().commit();

    const QDateTime changedDate(QDate(2030, 5, 6), QTime(7, 8, 9));
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached updates" : "live");
        auto list = query("SELECT * FROM ZQ_AHEAD ORDER BY ID");
        list->setRequestLive(true);
        list->setCachedUpdates(cached);
        list->open();
        for (int i = 1; i < 400; ++i) list->next();   // far enough for the rows to be read ahead
        // a row read directly and one from a block read ahead, each given a date-time and texts
        // of its own
        for (int id : {5, 350}) {
            ASSERT_TRUE(list->locate("ID", id));
            list->edit();
            list->fieldByName("D").setAsDateTime(changedDate.addDays(id));
            list->fieldByName("STATE").setAsString("改过");
            list->fieldByName("CODE").setAsString(expected(id + 1).code);
            list->post();
        }
        int seen = 0;
        for (list->first(); !list->eof(); list->next()) {
            const int id = list->fieldByName("ID").asInteger();
            ASSERT_EQ(id, ++seen);
            const Values v = expected(id);
            const bool changed = id == 5 || id == 350;
            SCOPED_TRACE(id);
            EXPECT_EQ(list->fieldByName("STATE").value(), changed ? QVariant(QString("改过")) : QVariant(v.state));
            EXPECT_EQ(list->fieldByName("CODE").asString(), changed ? expected(id + 1).code : v.code);
            EXPECT_EQ(list->fieldByName("WIDE").asString(), v.wide);
            EXPECT_EQ(list->fieldByName("UNIQ").asString(), v.uniq);
            EXPECT_EQ(list->fieldByName("NOTE").isNull(), v.note.isNull());
            EXPECT_EQ(list->fieldByName("NOTE").asString(), v.note.toString());
            EXPECT_EQ(list->fieldByName("D").asDateTime(), changed ? changedDate.addDays(id) : v.d);
            if (id > 1000 && HasFailure()) break;
        }
        EXPECT_EQ(seen, Count);
        if (cached) {
            list->cancelUpdates();
            ASSERT_TRUE(list->locate("ID", 350));
            EXPECT_EQ(list->fieldByName("STATE").asString(), expected(350).state);
            EXPECT_EQ(list->fieldByName("D").asDateTime(), expected(350).d);
        } else {
            EXPECT_EQ(rows("SELECT STATE FROM ZQ_AHEAD WHERE ID = 350"), QStringList{"改过"});
            for (int id : {5, 350})
                database().execute("UPDATE ZQ_AHEAD SET STATE = :S, CODE = :C, D = :D WHERE ID = :ID",
                                   {{"S", expected(id).state}, {"C", expected(id).code}, {"D", expected(id).d}, {"ID", id}});
        }
    }
}

// Texts that come again in a column are shared between rows by their bytes: two texts of the
// same length that differ in one byte only, at any place up to the longest text shared, each
// read back as itself, and so do dates that differ in one digit from the row before.
TEST_P(OpenListTest, RepeatedTextsThatDifferInOneByteReadBackApart)
{
    exec("CREATE TABLE ZQ_NEAR (ID INT NOT NULL, T VARCHAR(60) NULL, D DATETIME NULL, "
         "CONSTRAINT PK_ZQ_NEAR PRIMARY KEY (ID))");
    QList<QString> texts;
    QList<QDateTime> dates;
    for (int length = 1; length <= 47; ++length)
        for (int at = 0; at < length; ++at) {
            const QString same(length, QChar('a'));
            QString other = same;
            other[at] = QChar('b');
            // each twice, so that both are shared
            texts << same << other << same << other;
            const QDateTime d(QDate(2026, 1, 1), QTime(9, 0, 0));
            dates << d << d.addSecs(1 + at % 9) << d << d.addDays(1 + at % 9);
        }
    database().startTransaction();
    for (int i = 0; i < texts.size(); ++i)
        database().execute("INSERT INTO ZQ_NEAR VALUES (:ID, :T, :D)", {{"ID", i}, {"T", texts[i]}, {"D", dates[i]}});
    database().commit();

    auto list = query("SELECT T, D FROM ZQ_NEAR ORDER BY ID");
    list->open();
    int i = 0;
    for (; !list->eof() && i < texts.size(); list->next(), ++i) {
        ASSERT_EQ(list->fieldByName("T").asString(), texts[i]) << "row " << i;
        ASSERT_EQ(list->fieldByName("D").asDateTime(), dates[i]) << "row " << i;
    }
    EXPECT_EQ(i, texts.size());
    EXPECT_TRUE(list->eof());
}

// The rows of a long list live in chunks of memory of their own: rows spread over several chunks
// read back whole, edited ones keep their old values, and closing the list gives every chunk back
// (kept for the next list, whose rows read back whole too).
TEST_P(OpenListTest, RowsOfALongListInChunksReadWholeAndAreGivenBack)
{
    const size_t before = db::RowArena::usedBytes();
    auto wide = [](int id) { return QString("%1").arg(id, 200, 10, QChar('0')); };
    const QString wideSql = sqlite() ? "printf('%0200d', ID)" : "lpad(CAST(ID AS VARCHAR(12)), 200, '0')";
    auto list = query(QString("SELECT ID, NAME, %1 AS WIDE FROM ZQ_LIST ORDER BY ID").arg(wideSql));
    list->setRequestLive(true);
    list->setCachedUpdates(true);
    list->open();
    int seen = 0;
    for (; !list->eof(); list->next()) {
        const int id = list->fieldByName("ID").asInteger();
        ASSERT_EQ(id, ++seen);
        ASSERT_EQ(list->fieldByName("NAME").asString(), QString("name %1").arg(id));
        ASSERT_EQ(list->fieldByName("WIDE").asString(), wide(id));
    }
    EXPECT_EQ(seen, Rows);
    // 20,000 rows of some 240 bytes: more than two chunks
    EXPECT_GT(db::RowArena::usedBytes() - before, 2 * db::RowArena::ChunkBytes);
    // a row of the first chunk and one of the last, edited: the old values stay where they were
    for (int id : {300, Rows - 1}) {
        ASSERT_TRUE(list->locate("ID", id));
        list->edit();
        list->fieldByName("NAME").setAsString("改过");
        list->post();
    }
    for (int id : {300, Rows - 1}) {
        ASSERT_TRUE(list->locate("ID", id));
        EXPECT_EQ(list->fieldByName("NAME").asString(), "改过");
        EXPECT_EQ(list->fieldByName("NAME").oldValue().toString(), QString("name %1").arg(id));
        EXPECT_EQ(list->fieldByName("WIDE").asString(), wide(id));
    }
    list->cancelUpdates();
    ASSERT_TRUE(list->locate("ID", Rows - 1));
    EXPECT_EQ(list->fieldByName("NAME").asString(), QString("name %1").arg(Rows - 1));
    // closed, the list holds no chunk: they are kept for the next list, which writes its own rows
    // over the old ones and reads them back whole; closed in turn, it holds none either
    list->close();
    EXPECT_EQ(db::RowArena::usedBytes(), before);
    const size_t spare = db::RowArena::spareBytes();
    EXPECT_GE(spare, 2 * db::RowArena::ChunkBytes);
    auto next = query(QString("SELECT ID, %1 AS WIDE, NAME FROM ZQ_LIST ORDER BY ID DESC").arg(wideSql));
    next->open();
    for (seen = 0; !next->eof(); next->next(), ++seen) {
        const int id = Rows - seen;
        ASSERT_EQ(next->fieldByName("ID").asInteger(), id);
        ASSERT_EQ(next->fieldByName("WIDE").asString(), wide(id));
        ASSERT_EQ(next->fieldByName("NAME").asString(), QString("name %1").arg(id));
    }
    EXPECT_EQ(seen, Rows);
    EXPECT_LT(db::RowArena::spareBytes(), spare);
    next.reset();
    list.reset();
    EXPECT_EQ(db::RowArena::usedBytes(), before);
}

// A result closed before it was read to its end stops the server only when rows are still to
// come: a lookup whose rows have all arrived is closed without a cancel (each one costs a new
// connection to the server), inside a transaction too; the next statement works either way.
TEST_P(OpenListTest, AClosedResultIsCancelledOnlyWhenRowsAreStillToCome)
{
    if (sqlite()) GTEST_SKIP() << "SQLite drops a statement without asking anybody";
    struct Case { const char *label; QString sql; int read; bool cancelled; };
    const QList<Case> cases = {
        {"one-row lookup", "SELECT NAME FROM ZQ_LIST WHERE ID = 7", 1, false},
        {"three rows, one read", "SELECT NAME FROM ZQ_LIST WHERE ID <= 3 ORDER BY ID", 1, false},
        {"no rows", "SELECT NAME FROM ZQ_LIST WHERE ID < 0", 0, false},
        {"endless, ten read", endless(), 10, true},
    };
    for (bool inTransaction : {false, true}) {
        if (inTransaction) database().startTransaction();
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.label) + (inTransaction ? ", in a transaction" : ""));
            const quint64 before = db::postgresCancelsSent();
            auto list = query(c.sql);
            list->setParamCheck(false);
            list->open();
            for (int i = 1; i < c.read; ++i) list->next();
            list->close();
            EXPECT_EQ(db::postgresCancelsSent() - before, c.cancelled ? 1u : 0u);
            EXPECT_EQ(database().queryValue("SELECT NAME FROM ZQ_LIST WHERE ID = 5").toString(), "name 5");
        }
        if (inTransaction) database().commit();
    }
}

// A failure while the rows are read is reported, and leaves the connection usable.
TEST_P(OpenListTest, AFailureWhileReadingIsReported)
{
    // the division fails at the row with ID 2000, long after the first rows were read
    auto list = query("SELECT ID, 1 / (2000 - ID) AS R FROM ZQ_LIST ORDER BY ID");
    list->open();
    if (sqlite()) {
        // SQLite divides by zero without complaint: its value is null
        ASSERT_TRUE(list->locate("ID", 2000));
        EXPECT_TRUE(list->fieldByName("R").isNull());
        return;
    }
    EXPECT_THROW(list->last(), core::EngineError);
    EXPECT_TRUE(list->allRecordsLoaded());
    EXPECT_LT(list->loadedRecordCount(), 2000);
    EXPECT_EQ(database().queryValue("SELECT COUNT(*) FROM ZQ_LIST").toInt(), Rows);
}

INSTANTIATE_DB_SUITE(OpenListTest);

} // namespace
