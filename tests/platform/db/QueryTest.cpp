// The dataset: states and events in their order, navigation, bookmarks, fields, parameters,
// lazy fetch and the listeners of data-aware controls. Run on both backends.
#include "DbTestBase.h"

#include "platform/core/Exceptions.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The tests rely on the rows this fixture makes: ZQ_A holds IDs 1 to 5, so counts, record numbers
// and expected names in the tests follow from this data. A change to it moves many expectations at
// once.
class QueryTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked again
        // here. Without this line the statements below would still run for a backend that has been
        // skipped.
        if (IsSkipped()) return;
        // PIC is left out of the inserts below and so starts as NULL in the five rows. The field
        // and blob tests count on that.
        exec("CREATE TABLE ZQ_A (ID INT NOT NULL, NAME VARCHAR(10) NULL, D DATETIME NULL, AMOUNT FLOAT NULL, "
             "PIC image NULL, CONSTRAINT PK_ZQ_A PRIMARY KEY (ID))");
        // The row with ID i + 1 gets the date i + 1 January 2026 at 09:00 and the amount i * 1.5.
        // ID 1 thus has amount 0.0, a real zero that must not be taken for NULL, and ID 3 has 3.0.
        const QStringList names = {"Alpha", "beta", "Gamma", "delta", "档案"};
        for (int i = 0; i < names.size(); ++i)
            database().execute("INSERT INTO ZQ_A (ID, NAME, D, AMOUNT) VALUES (:ID, :NAME, :D, :A)",
                               {{"ID", i + 1}, {"NAME", names[i]}, {"D", QDateTime(QDate(2026, 1, i + 1), QTime(9, 0))}, {"A", i * 1.5}});
    }
    // For tests whose edits must reach the table itself. The live request is made before the query
    // is opened; the caller owns the query and opens it.
    std::unique_ptr<db::Query> live(const QString &sql = "SELECT * FROM ZQ_A ORDER BY ID")
    {
        auto q = query(sql);
        q->setRequestLive(true);
        return q;
    }
};

// Records every event of a query into one list.
struct EventLog {
    QStringList events;
    // Assigns a handler to each of these events and so replaces one set earlier. The handlers
    // write through this object, so the log has to stay where it is while they are attached.
    void attach(db::Query &q)
    {
        // The name is kept as a bare pointer, which works because the callers below pass string
        // literals, and those live as long as the program.
        auto rec = [this](const char *name) { return [this, name](db::Query &) { events << name; }; };
        q.BeforeOpen = rec("BeforeOpen"); q.AfterOpen = rec("AfterOpen");
        q.BeforeClose = rec("BeforeClose"); q.AfterClose = rec("AfterClose");
        q.BeforeInsert = rec("BeforeInsert"); q.AfterInsert = rec("AfterInsert");
        q.BeforeEdit = rec("BeforeEdit"); q.AfterEdit = rec("AfterEdit");
        q.BeforePost = rec("BeforePost"); q.AfterPost = rec("AfterPost");
        q.BeforeCancel = rec("BeforeCancel"); q.AfterCancel = rec("AfterCancel");
        q.BeforeDelete = rec("BeforeDelete"); q.AfterDelete = rec("AfterDelete");
        q.BeforeScroll = rec("BeforeScroll"); q.AfterScroll = rec("AfterScroll");
        q.OnNewRecord = rec("OnNewRecord");
    }
    // Hands over the events so far and empties the list, so that each expectation sees just what
    // happened since the take before it.
    QStringList take() { QStringList r = events; events.clear(); return r; }
};

TEST_P(QueryTest, StatesAndEventsInOrder)
{
    auto q = live();
    EventLog log;
    log.attach(*q);
    EXPECT_EQ(q->state(), db::dsInactive);
    q->open();
    // Opening puts the cursor on the first row and reports it with AfterScroll alone; there is no
    // row to leave, hence no BeforeScroll.
    EXPECT_EQ(log.take(), (QStringList{"BeforeOpen", "AfterOpen", "AfterScroll"}));
    EXPECT_EQ(q->state(), db::dsBrowse);
    EXPECT_TRUE(q->active());

    q->edit();
    EXPECT_EQ(q->state(), db::dsEdit);
    q->fieldByName("NAME").setAsString("Omega");
    q->post();
    EXPECT_EQ(log.take(), (QStringList{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
    EXPECT_EQ(q->state(), db::dsBrowse);

    q->append();
    EXPECT_EQ(q->state(), db::dsInsert);
    q->cancel();
    // The scroll pair is split around the new row: BeforeScroll comes once BeforeInsert has let
    // the insert through, and AfterScroll comes last. OnNewRecord runs before AfterInsert, so
    // defaults set there are in place by then. Cancelling goes back to the old row without scroll
    // events.
    EXPECT_EQ(log.take(), (QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                       "BeforeCancel", "AfterCancel"}));
    EXPECT_EQ(q->recordCount(), 5);

    // The cancelled append returned to ID 1, so this moves to ID 2. The delete then removes "beta"
    // and leaves ID 3 current, which is the row renamed to "Moved" further down.
    q->next();
    EXPECT_EQ(log.take(), (QStringList{"BeforeScroll", "AfterScroll"}));
    q->deleteRecord();
    // Another row becomes current through the delete, so a scroll pair is reported too, with
    // BeforeScroll ahead of AfterDelete.
    EXPECT_EQ(log.take(), (QStringList{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));

    // moving while editing posts first
    q->edit();
    q->fieldByName("NAME").setAsString("Moved");
    q->next();
    EXPECT_EQ(log.take(), (QStringList{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}));

    q->close();
    EXPECT_EQ(log.take(), (QStringList{"BeforeClose", "AfterClose"}));
    EXPECT_EQ(q->state(), db::dsInactive);
    // Read back by a statement of its own, this shows that the posts and the delete reached the
    // table and did not just change the rows held by the query.
    EXPECT_EQ(rows("SELECT NAME FROM ZQ_A ORDER BY ID"), (QStringList{"Omega", "Moved", "delta", "档案"}));
}

TEST_P(QueryTest, HandlersCanBeKeptReplacedAndChained)
{
    auto q = live();
    QStringList calls;
    q->BeforeEdit = [&](db::Query &) { calls << "window"; };
    // The copy has to be taken before the next assignment, which overwrites the handler. It is
    // then captured by value; a reference to q->BeforeEdit would make the new handler call itself
    // without end.
    const db::DataSetNotifyEvent windowHandler = q->BeforeEdit;   // a component keeps it ...
    q->BeforeEdit = [&, windowHandler](db::Query &ds) {           // ... and calls it after its own work
        calls << "component";
        if (windowHandler) windowHandler(ds);
    };
    q->open();
    q->edit();
    EXPECT_EQ(calls, (QStringList{"component", "window"}));
}

// A Before event runs ahead of the change it announces. An exception from it reaches the caller
// and leaves state, rows and entered values as they were.
TEST_P(QueryTest, RaisingInBeforeEventsKeepsTheState)
{
    auto q = live();
    q->open();
    q->BeforeEdit = [](db::Query &) { throw core::Abort(); };
    EXPECT_THROW(q->edit(), core::Abort);
    EXPECT_EQ(q->state(), db::dsBrowse);
    // An empty handler means no handler. It is taken off here because edit() is needed again below
    // and would otherwise throw.
    q->BeforeEdit = nullptr;

    q->BeforeInsert = [](db::Query &) { throw core::Abort(); };
    EXPECT_THROW(q->append(), core::Abort);
    EXPECT_EQ(q->state(), db::dsBrowse);
    // The count is still 5, so the refused append left no blank row behind.
    EXPECT_EQ(q->recordCount(), 5);
    q->BeforeInsert = nullptr;

    q->edit();
    q->fieldByName("NAME").setAsString("Kept");
    q->BeforePost = [](db::Query &) { throw core::Abort(); };
    EXPECT_THROW(q->post(), core::Abort);
    // A refused post stays in edit state with the new text in the field, so the user can correct
    // it and post again or cancel. The cancel below then brings back "Alpha".
    EXPECT_EQ(q->state(), db::dsEdit);
    EXPECT_EQ(q->fieldByName("NAME").asString(), "Kept");
    q->BeforePost = nullptr;
    q->cancel();
    EXPECT_EQ(q->fieldByName("NAME").asString(), "Alpha");
    EXPECT_EQ(q->fieldByName("NAME").oldValue().toString(), "Alpha");

    q->BeforeDelete = [](db::Query &) { throw core::Abort(); };
    EXPECT_THROW(q->deleteRecord(), core::Abort);
    EXPECT_EQ(q->recordCount(), 5);
}

TEST_P(QueryTest, NavigationBofEof)
{
    auto q = query("SELECT ID FROM ZQ_A ORDER BY ID");
    q->open();
    EXPECT_TRUE(q->bof());
    EXPECT_FALSE(q->eof());
    EXPECT_EQ(q->recNo(), 1);
    // Moving back from the first row is not an error: the cursor stays on row 1 and bof stays
    // true.
    q->prior();
    EXPECT_TRUE(q->bof());
    EXPECT_EQ(q->recNo(), 1);
    for (int i = 0; i < 4; ++i) q->next();
    EXPECT_EQ(q->recNo(), 5);
    EXPECT_FALSE(q->eof());   // on the last row, not yet past it
    // The end is noticed by trying to go past it. The four moves above reach row 5 with eof still
    // false; this fifth one sets eof while row 5 stays current and readable.
    q->next();
    EXPECT_TRUE(q->eof());
    EXPECT_EQ(q->recNo(), 5);
    EXPECT_EQ(q->fieldByName("ID").asInteger(), 5);
    // At eof the cursor still counts as standing on row 5, so one step back lands on row 4 and
    // clears eof.
    q->prior();
    EXPECT_FALSE(q->eof());
    EXPECT_EQ(q->recNo(), 4);
    q->first();
    EXPECT_TRUE(q->bof());
    q->last();
    // last() sets eof at once, unlike next(), which can stand on the last row with eof false. A
    // loop that tests eof right after last() therefore does not run at all.
    EXPECT_TRUE(q->eof());
    EXPECT_FALSE(q->bof());
    // moveBy returns the signed number of rows really moved. From row 5 a move of -2 gives -2 and
    // row 3; from there a move of 10 finds just two rows left, so it returns 2 and sets eof.
    EXPECT_EQ(q->moveBy(-2), -2);
    EXPECT_EQ(q->recNo(), 3);
    EXPECT_EQ(q->moveBy(10), 2);
    EXPECT_TRUE(q->eof());
    q->setRecNo(2);
    EXPECT_EQ(q->fieldByName("ID").asInteger(), 2);
    EXPECT_TRUE(q->locate("ID", 4));
    EXPECT_EQ(q->recNo(), 4);
    // A search without a match returns false and leaves the cursor where it was, here on row 4.
    EXPECT_FALSE(q->locate("ID", 99));
    EXPECT_EQ(q->recNo(), 4);

    // With no rows, bof and eof are both true and recNo is 0, below the first valid number. Fields
    // still exist and read as null instead of throwing.
    auto empty = query("SELECT ID FROM ZQ_A WHERE ID < 0");
    empty->open();
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_TRUE(empty->bof());
    EXPECT_TRUE(empty->eof());
    EXPECT_EQ(empty->recordCount(), 0);
    EXPECT_EQ(empty->recNo(), 0);
    EXPECT_TRUE(empty->fieldByName("ID").isNull());
}

TEST_P(QueryTest, Bookmarks)
{
    auto q = query("SELECT * FROM ZQ_A ORDER BY ID");
    // This query makes no live request; with cached updates the insert and the delete below are
    // accepted all the same.
    q->setCachedUpdates(true);
    q->open();
    q->setRecNo(3);
    db::Bookmark b = q->getBookmark();
    EXPECT_TRUE(q->bookmarkValid(b));
    q->first();
    q->insert();   // a row before it does not move the bookmark's row
    q->fieldByName("ID").setAsInteger(10);
    q->post();
    q->last();
    // The rows now stand as 10, 1, 2, 3 and so on. A bookmark that kept the position 3 would land
    // on ID 2; this one follows its row, which has moved to position 4.
    q->gotoBookmark(b);
    EXPECT_EQ(q->fieldByName("ID").asInteger(), 3);
    q->deleteRecord();
    // Once its row is deleted the bookmark is reported as invalid, and going to it throws instead
    // of choosing a neighbour. Callers that keep a bookmark across deletes have to test it first.
    EXPECT_FALSE(q->bookmarkValid(b));
    EXPECT_THROW(q->gotoBookmark(b), core::DatabaseError);
    // Freeing also resets the caller's variable to null, so that it cannot be used again by
    // mistake.
    q->freeBookmark(b);
    EXPECT_TRUE(b.isNull());
}

TEST_P(QueryTest, FieldsByNameTypesAndDisplayProperties)
{
    auto q = query("SELECT ID, NAME, D, AMOUNT, PIC FROM ZQ_A WHERE ID = 1");
    q->open();
    ASSERT_EQ(q->fieldCount(), 5);
    EXPECT_EQ(q->fieldNames(), (QStringList{"ID", "NAME", "D", "AMOUNT", "PIC"}));
    // Names are matched without regard to case, and both ways give the same Field object, as the
    // addresses show. This has to come before NAME is moved to index 0 below.
    EXPECT_EQ(&q->fieldByName("name"), &q->field(1));
    // Two ways to ask for a field that may be absent: findField answers with a null pointer,
    // fieldByName throws. Use the first where absence is expected.
    EXPECT_EQ(q->findField("nope"), nullptr);
    EXPECT_THROW(q->fieldByName("nope"), core::DatabaseError);
    EXPECT_EQ(q->fieldByName("ID").dataType(), db::ftInteger);
    EXPECT_EQ(q->fieldByName("D").dataType(), db::ftDateTime);
    EXPECT_EQ(q->fieldByName("AMOUNT").dataType(), db::ftFloat);
    EXPECT_EQ(q->fieldByName("PIC").dataType(), db::ftBlob);
    EXPECT_EQ(q->fieldByName("ID").asString(), "1");
    EXPECT_EQ(q->fieldByName("D").asDateTime(), QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    EXPECT_EQ(q->fieldByName("D").asString(), "2026-01-01 09:00:00");
    EXPECT_EQ(q->fieldByName("AMOUNT").asFloat(), 0.0);
    // The stored amount is 0.0, which is a value; PIC on the next line is the column that was
    // really left NULL.
    EXPECT_FALSE(q->fieldByName("AMOUNT").isNull());
    EXPECT_TRUE(q->fieldByName("PIC").isNull());
    // "Alpha" is no number, and the conversion throws instead of returning 0.
    EXPECT_THROW(q->fieldByName("NAME").asInteger(), core::ConvertError);
    EXPECT_EQ(q->fieldByName("ID").alignment(), db::taRightJustify);
    EXPECT_EQ(q->fieldByName("NAME").alignment(), db::taLeftJustify);
    EXPECT_EQ(q->fieldByName("NAME").size(), 10);
    EXPECT_EQ(q->fieldByName("NAME").displayWidth(), 10);
    q->fieldByName("NAME").setDisplayLabel("名称");
    q->fieldByName("NAME").setDisplayWidth(12);
    // Moving a field changes the order by index alone: NAME is now field(0), while finding it by
    // name works as before, and the label and width set above go with it.
    q->fieldByName("NAME").setIndex(0);
    EXPECT_EQ(q->field(0).fieldName(), "NAME");
    EXPECT_EQ(q->field(0).displayLabel(), "名称");
    EXPECT_EQ(q->field(0).displayWidth(), 12);
    EXPECT_THROW(q->fieldByName("NAME").setAsString("x"), core::DatabaseError);   // browse state
}

// Fields added before open fix the order and the display properties. Opening binds them to the
// result's columns by name, and the lookup field, which the SELECT does not have, comes from
// another dataset.
TEST_P(QueryTest, PersistentFieldsDefinedBeforeOpen)
{
    auto other = query("SELECT ID, NAME FROM ZQ_A");
    other->open();
    auto q = query("SELECT ID, AMOUNT FROM ZQ_A ORDER BY ID");
    q->addField("AMOUNT", db::ftFloat).setDisplayLabel("金额");
    db::Field &id = q->addField("ID", db::ftInteger);
    id.setIndex(0);
    db::Field &name = q->addField("NAME_OF", db::ftString, 10, db::fkLookup);
    // A plain pointer is handed over, so ownership stays with "other". It is declared before q and
    // is therefore destroyed after it.
    name.setLookupDataSet(other.get());
    name.setKeyFields("ID");
    name.setLookupKeyFields("ID");
    name.setLookupResultField("NAME");
    q->open();
    EXPECT_EQ(q->fieldNames(), (QStringList{"ID", "AMOUNT", "NAME_OF"}));
    q->next();
    // On the second row ID is 2; the lookup finds ID 2 in the other dataset and takes its NAME,
    // "beta".
    EXPECT_EQ(q->fieldByName("NAME_OF").asString(), "beta");
    EXPECT_EQ(q->fieldByName("AMOUNT").displayLabel(), "金额");
    q->close();
    q->open();   // kept across close and open
    EXPECT_EQ(q->fieldByName("AMOUNT").displayLabel(), "金额");
    // The third row was inserted with the index 2, and 2 * 1.5 gives 3.0.
    EXPECT_EQ(q->lookup("ID", 3, "AMOUNT").toDouble(), 3.0);

    auto bad = query("SELECT ID FROM ZQ_A");
    // A field defined as data but missing from the result makes open fail, and the dataset must
    // then be inactive, not left half opened.
    bad->addField("MISSING", db::ftString, 10);
    EXPECT_THROW(bad->open(), core::DatabaseError);
    EXPECT_EQ(bad->state(), db::dsInactive);
}

TEST_P(QueryTest, TypedParametersAndLiteralColons)
{
    // NAME does the real selecting here. The other three values are chosen to let ID 3 through:
    // its date of 3 January 09:00 is past midnight of that day, its amount 3.0 is below 100, and
    // its ID is not 0.
    auto q = query("SELECT ID FROM ZQ_A WHERE NAME = :NAME AND D >= :D AND AMOUNT < :A AND ID <> :NONE ORDER BY ID");
    ASSERT_EQ(q->paramCount(), 4);
    q->paramByName("name").setAsString("GAMMA  ");   // case and trailing blanks do not matter
    q->paramByName("D").setAsDate(QDate(2026, 1, 3));
    q->paramByName("A").setAsFloat(100);
    q->paramByName("NONE").setAsInteger(0);
    q->open();
    EXPECT_EQ(q->recordCount(), 1);
    EXPECT_EQ(q->fieldByName("ID").asInteger(), 3);
    EXPECT_THROW(q->paramByName("MISSING"), core::DatabaseError);

    auto literal = query("SELECT NAME FROM ZQ_A WHERE NAME <> 'a:b' AND ID = 1");
    literal->setParamCheck(false);
    EXPECT_EQ(literal->paramCount(), 0);
    literal->open();
    EXPECT_EQ(literal->fieldByName("NAME").asString(), "Alpha");

    // parsing off, parameters made by hand: only those are bound
    auto inner = query("SELECT NAME FROM ZQ_A  WHERE ID = :ID AND NAME <> ':X'");
    inner->setParamCheck(false);
    // With parsing off the list of parameters starts empty, so ID has to be created by hand. The
    // :X inside quotes must reach the server as plain text.
    inner->params().createParam("ID").setAsInteger(2);
    inner->open();
    EXPECT_EQ(inner->fieldByName("NAME").asString(), "beta");

    auto exec = query("UPDATE ZQ_A SET AMOUNT = :A WHERE ID > :ID");
    exec->paramByName("A").setAsFloat(7);
    exec->paramByName("ID").setAsInteger(3);
    exec->execSql();
    // IDs 4 and 5 are above 3, so two rows are changed.
    EXPECT_EQ(exec->rowsAffected(), 2);
}

TEST_P(QueryTest, BlobsFromAndToFilesAndStreams)
{
    QTemporaryDir dir;
    // The length is given because the data begins with a zero byte, where a length found by
    // scanning would be 0. The 13 includes the literal's own closing zero.
    QByteArray bytes("\x00\x01\xff\xfe picture", 13);
    {
        // The inner block closes the file, and so writes out its buffer, before loadFromFile opens
        // it by name.
        QFile f(dir.filePath("in.jpg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    auto q = live("SELECT * FROM ZQ_A WHERE ID = 1");
    q->open();
    q->edit();
    q->fieldByName("PIC").loadFromFile(dir.filePath("in.jpg"));
    q->post();
    // A second query reads the blob back, so the bytes compared come from the database and not
    // from the row that q still holds.
    auto r = query("SELECT PIC FROM ZQ_A WHERE ID = 1");
    r->open();
    r->fieldByName("PIC").saveToFile(dir.filePath("out.jpg"));
    QFile out(dir.filePath("out.jpg"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), bytes);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    r->fieldByName("PIC").saveToStream(buffer);
    EXPECT_EQ(buffer.data(), bytes);
    EXPECT_THROW(q->fieldByName("PIC").loadFromFile(dir.filePath("missing")), core::Error);
}

TEST_P(QueryTest, RowsAreFetchedAsNavigationNeedsThem)
{
    // One transaction for the 3000 inserts spares a commit for each row, which would make the test
    // slow.
    database().startTransaction();
    for (int i = 100; i < 3100; ++i)
        database().execute("INSERT INTO ZQ_A (ID, NAME) VALUES (:ID, 'n')", {{"ID", i}});
    database().commit();
    auto q = query("SELECT * FROM ZQ_A ORDER BY ID");
    q->open();
    EXPECT_FALSE(q->allRecordsLoaded());
    // Opening may read the current row and at most one ahead. After ten moves the cursor is on row
    // 11, so the limit below is 12 by the same count.
    EXPECT_LE(q->loadedRecordCount(), 2);
    for (int i = 0; i < 10; ++i) q->next();
    EXPECT_LE(q->loadedRecordCount(), 12);
    // another statement on the same connection meanwhile does not lose rows
    EXPECT_EQ(rows("SELECT COUNT(*) FROM ZQ_A"), QStringList{"3005"});
    // Counting needs the whole result, so this call fetches what is left: the 5 rows of the
    // fixture and 3000 more. Code that asks for the count just after opening gives up the lazy
    // fetch.
    EXPECT_EQ(q->recordCount(), 3005);
    EXPECT_TRUE(q->allRecordsLoaded());
    q->last();
    EXPECT_EQ(q->fieldByName("ID").asInteger(), 3099);
    // closing a result that is still streaming leaves the connection usable
    auto big = query("SELECT * FROM ZQ_A ORDER BY ID");
    // Just the first rows have been read when close comes, so the remainder of the result has to
    // be dropped before the next statement can use the connection.
    big->open();
    big->close();
    EXPECT_EQ(rows("SELECT NAME FROM ZQ_A WHERE ID = 1"), QStringList{"Alpha"});
}

// The current row of a list against the same row read as the first of a result of its own.
void expectSameRow(db::Query &list, db::Query &one, int row)
{
    // A fatal assertion leaves this helper but not the test that called it. It is needed here
    // because the loop below indexes both queries by the field count of the first.
    ASSERT_EQ(one.fieldCount(), list.fieldCount());
    for (int f = 0; f < list.fieldCount(); ++f) {
        db::Field &a = list.field(f), &b = one.field(f);
        SCOPED_TRACE(QStringLiteral("row %1 field %2").arg(row).arg(a.fieldName()).toStdString());
        EXPECT_EQ(a.fieldName(), b.fieldName());
        EXPECT_EQ(a.dataType(), b.dataType());
        EXPECT_EQ(a.value(), b.value());
        // Checked besides the value because QVariant compares numbers of different types by value:
        // an int 1 equals a 64-bit 1, and a change of type would pass unseen.
        EXPECT_EQ(a.value().typeId(), b.value().typeId());
        EXPECT_EQ(list.currentValue(a).typeId(), one.currentValue(b).typeId());
        EXPECT_EQ(a.isNull(), b.isNull());
        EXPECT_EQ(a.value().isNull(), a.isNull());   // a value read is null only when the field is
        EXPECT_EQ(a.asString(), b.asString());
    }
}

// Rows after the first are read in another way than the first: every value, its type and its
// nullness must come out the same whichever row it stands in.
TEST_P(QueryTest, ValuesReadTheSameInEveryRow)
{
    exec("CREATE TABLE ZQ_V (K INT NOT NULL, T VARCHAR(40) NULL, N INT NULL, B BIGINT NULL, F FLOAT NULL, "
         "D DATETIME NULL, M text NULL, P image NULL, CONSTRAINT PK_ZQ_V PRIMARY KEY (K))");
    // The length keeps the zero byte in the middle and what follows it; without it the array would
    // end after "a".
    const QByteArray blob("a\0b\xff", 4);
    struct Case { QVariant t, n, b, f, d, m, p; };
    // The second row holds empty texts and a zero, which must not turn into nulls, and the third
    // is null throughout except for the key. The fourth has long values, and the fifth repeats its
    // date so that the cached edit below can show that the two rows do not share it.
    const QList<Case> cases = {
        {QString("Alpha"), 7, qlonglong(1) << 40, 2.5, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), QString("备注"), blob},
        {QString(""), 0, qlonglong(-3), -0.25, QDateTime(QDate(2026, 3, 4), QTime(0, 0)), QString(""), QByteArray("x")},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {QString("档案 第1号"), -5, qlonglong(0), 1e300, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)),
         QString(300, QChar(0x6863)), QByteArray(70000, 'z')},
        {QString("同"), 1, qlonglong(1), 1.0, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), QString("m"), QByteArray("p")},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        database().execute("INSERT INTO ZQ_V (K, T, N, B, F, D, M, P) VALUES (:K, :T, :N, :B, :F, :D, :M, :P)",
                           {{"K", i + 1}, {"T", c.t}, {"N", c.n}, {"B", c.b}, {"F", c.f}, {"D", c.d}, {"M", c.m}, {"P", c.p}});
    }
    // the whole table in one result against each row as the first row of a result of its own
    auto all = query("SELECT * FROM ZQ_V ORDER BY K");
    all->open();
    int seen = 0;
    for (; !all->eof(); all->next(), ++seen) {
        // The key picks one row, so each row of the table is read here as the first of its result,
        // whatever its place in the long list.
        auto one = query("SELECT * FROM ZQ_V WHERE K = :K");
        one->paramByName("K").setAsInteger(all->fieldByName("K").asInteger());
        one->open();
        expectSameRow(*all, *one, seen + 1);
    }
    EXPECT_EQ(seen, cases.size());
    // and the values are those written
    ASSERT_TRUE(all->locate("K", 4));
    EXPECT_EQ(all->fieldByName("T").asString(), "档案 第1号");
    EXPECT_EQ(all->fieldByName("M").asString(), QString(300, QChar(0x6863)));
    EXPECT_EQ(all->fieldByName("P").asBytes(), QByteArray(70000, 'z'));
    EXPECT_EQ(all->fieldByName("F").asFloat(), 1e300);
    ASSERT_TRUE(all->locate("K", 1));
    EXPECT_EQ(all->fieldByName("B").asLargeInt(), qlonglong(1) << 40);
    EXPECT_EQ(all->fieldByName("P").asBytes(), blob);
    EXPECT_EQ(all->fieldByName("D").asDateTime(), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    ASSERT_TRUE(all->locate("K", 3));
    for (const char *name : {"T", "N", "B", "F", "D", "M", "P"}) EXPECT_TRUE(all->fieldByName(name).isNull()) << name;
    ASSERT_TRUE(all->locate("K", 2));
    EXPECT_FALSE(all->fieldByName("M").isNull());
    // An empty text comes back as an empty text, distinct from the NULL of row 3.
    EXPECT_EQ(all->fieldByName("M").asString(), "");
    // rows with equal values keep their own: changing one leaves the other as it was
    auto cached = query("SELECT * FROM ZQ_V ORDER BY K");
    cached->setCachedUpdates(true);
    cached->open();
    ASSERT_TRUE(cached->locate("K", 5));
    cached->edit();
    cached->fieldByName("D").setAsDateTime(QDateTime(QDate(2000, 1, 1), QTime(1, 2, 3)));
    cached->fieldByName("T").setAsString("改");
    cached->post();
    ASSERT_TRUE(cached->locate("K", 4));
    EXPECT_EQ(cached->fieldByName("D").asDateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
    ASSERT_TRUE(cached->locate("K", 5));
    EXPECT_EQ(cached->fieldByName("D").asDateTime(), QDateTime(QDate(2000, 1, 1), QTime(1, 2, 3)));
    // Posting into the cache keeps the value as fetched beside the new one. That is what
    // cancelUpdates returns to below.
    EXPECT_EQ(cached->fieldByName("D").oldValue().toDateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(cached->fieldByName("T").asString(), "改");
    cached->cancelUpdates();
    ASSERT_TRUE(cached->locate("K", 5));
    EXPECT_EQ(cached->fieldByName("D").asDateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
    EXPECT_EQ(cached->fieldByName("T").asString(), "同");
}

// Texts read exactly as Qt decodes the backend's UTF-8 (ASCII runs about eight bytes long,
// Chinese, two- and four-byte sequences, byte order marks; on SQLite, which keeps any bytes, also
// malformed ones), and PostgreSQL numbers exactly as the general reader reads the server's text.
TEST_P(QueryTest, TextsAndNumbersReadExactlyAsTheBackendWroteThem)
{
    // Some literals are cut in two after a hexadecimal escape. The escape takes in as many
    // hexadecimal digits as follow, so letters such as "b" or "abc" would otherwise become part of
    // it.
    QList<QByteArray> texts = {
        "", "1234567", "12345678", "123456789", "1234567890abcdef", "1234567890abcdefg",
        "档案名称 第12 号", "档案abcdefghijk", "abcdefgh档", "éü Жж", "\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80" "bcdefghij",
        "\xEF\xBB\xBF" "abc", "ab\xEF\xBB\xBF" "c", "\xEF\xBF\xBF\xEE\x80\x80\xED\x9F\xBF"};
    // PostgreSQL's convert_from refuses malformed UTF-8 with an error, so these texts are added
    // for SQLite alone.
    if (sqlite())
        texts += {"\x80", "abc\xE6\xA1", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xFF", "abcdefgh\xE6", "\xE6\xA1" "abc"};
    QStringList selects;
    for (int i = 0; i < texts.size(); ++i) {
        // Written as hexadecimal, the bytes pass through the statement's text unchanged and are
        // turned back into a text by the backend.
        const QString hex = QString::fromLatin1(texts[i].toHex());
        selects << (sqlite() ? QString("SELECT %1 AS K, CAST(X'%2' AS TEXT) AS T").arg(i).arg(hex)
                             : QString("SELECT %1 AS K, convert_from(decode('%2', 'hex'), 'UTF8') AS T").arg(i).arg(hex));
    }
    auto q = query(selects.join(" UNION ALL ") + " ORDER BY K");
    q->open();
    int seen = 0;
    for (; !q->eof(); q->next(), ++seen) {
        // K is the index into the list, so the expected bytes are found by key and not by counting
        // rows.
        const QByteArray &bytes = texts.at(q->fieldByName("K").asInteger());
        SCOPED_TRACE(bytes.toHex().toStdString());
        const QVariant v = q->fieldByName("T").value();
        EXPECT_EQ(v.typeId(), QMetaType::QString);
        EXPECT_EQ(v.toString(), QString::fromUtf8(bytes));
    }
    EXPECT_EQ(seen, texts.size());
    // values kept while the next ones are read (as variants, as strings, and one of each row read
    // and dropped in between) stay the texts they were, however long the texts after them
    QList<QVariant> keptValues;
    QStringList keptStrings;
    // The first pass keeps variants and the second keeps strings. The extra reads before and after
    // are thrown away, so a buffer reused between reads would show up as a changed text in the
    // lists.
    for (int round = 0; round < 2; ++round)
        for (q->first(); !q->eof(); q->next()) {
            db::Field &t = q->fieldByName("T");
            (void)t.value();
            (void)t.asString().size();
            if (round == 0) keptValues << t.value();
            else keptStrings << t.asString();
            (void)t.value();
        }
    // The sizes are checked fatally because the loop below uses them as indexes into both lists.
    ASSERT_EQ(keptValues.size(), texts.size());
    ASSERT_EQ(keptStrings.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(keptValues[i].toString(), QString::fromUtf8(texts[i])) << i;
        EXPECT_EQ(keptStrings[i], QString::fromUtf8(texts[i])) << i;
    }
    if (sqlite()) return;   // SQLite hands over numbers as numbers

    const QStringList numbers = {"0", "-0", "0.1", "-12.5", "123456789012345", "1234567890123456", "0.000000000000001",
                                 "99999999999999.9", "0.3", "12345.6789", "-0.07", "1e-7", "1.5e300", "3.14159265358979", "2.5", "NaN", "Infinity",
                                 "-Infinity"};
    QStringList rowsSql;
    for (int i = 0; i < numbers.size(); ++i) rowsSql << QString("(%1, '%2')").arg(i).arg(numbers[i]);
    // Each number is selected twice, as a number and as the server's own text of it. The expected
    // value comes from that text, not from the list, since numeric has no negative zero and may
    // print differently from what was typed.
    auto n = query("SELECT k, v::float8 AS f, v::float8::text AS ft, v::numeric AS n, v::numeric::text AS nt FROM (VALUES "
                   + rowsSql.join(", ") + ") s(k, v) ORDER BY k");
    n->open();
    auto same = [](double read, const QString &text) {
        const QByteArray bytes = text.toLatin1();
        double general = 0;
        std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), general);
        // Comparing the bytes tells -0 from 0 and catches a difference in the last bit, which ==
        // or a tolerance would hide. NaN is the exception: it has many bit patterns, so being NaN
        // is enough.
        return std::isnan(general) ? std::isnan(read) : std::memcmp(&read, &general, sizeof read) == 0;
    };
    for (seen = 0; !n->eof(); n->next(), ++seen) {
        SCOPED_TRACE(numbers.at(n->fieldByName("k").asInteger()).toStdString());
        for (const char *f : {"f", "n"}) {
            // Adding "t" to the column name gives its text twin: f goes with ft, n with nt.
            const QString text = n->fieldByName(QString(f) + "t").asString();
            const QVariant v = n->fieldByName(f).value();
            EXPECT_EQ(v.typeId(), QMetaType::Double) << f;
            EXPECT_TRUE(same(v.toDouble(), text)) << f << " " << text.toStdString() << " read as " << v.toDouble();
        }
    }
    EXPECT_EQ(seen, numbers.size());
}

// A row is kept in fewer bytes the shorter it is: rows whose values end just below, at and just
// past 255 and 65,535 bytes (the first rows and the later ones, which live elsewhere) read back
// whole, the value after the long text included, and an edit that moves a row across such a
// length keeps every value.
TEST_P(QueryTest, RowsOfEveryLengthReadBackWhole)
{
    exec("CREATE TABLE ZQ_L (K INT NOT NULL, M text NULL, T VARCHAR(20) NULL, N INT NULL, CONSTRAINT PK_ZQ_L PRIMARY KEY (K))");
    // a long text of n bytes: Chinese (three bytes each) and ASCII to make up the rest
    auto text = [](int n) { return QString(n / 6, QChar(0x6863)) + QString(n - n / 6 * 3, QChar('a' + n % 26)); };
    // Steps of one from 200 to 300 give 101 rows, and steps of five from 65,450 to 65,560 give 23
    // more. Besides the text a row holds its other values, so the ranges begin well below the two
    // limits.
    QList<int> lengths;
    for (int n = 200; n <= 300; ++n) lengths << n;
    for (int n = 65450; n <= 65560; n += 5) lengths << n;
    database().startTransaction();
    // T is null in the rows where i is a multiple of 3, and N is the negative length. Both come
    // after the long text, so a wrong offset would show in them.
    for (int i = 0; i < lengths.size(); ++i)
        database().execute("INSERT INTO ZQ_L (K, M, T, N) VALUES (:K, :M, :T, :N)",
                           {{"K", i + 1}, {"M", text(lengths[i])}, {"T", i % 3 ? QVariant(QString("末%1").arg(i)) : QVariant()},
                            {"N", -lengths[i]}});
    database().commit();
    auto list = query("SELECT K, M, T, N FROM ZQ_L ORDER BY K");
    list->setRequestLive(true);
    // The edits below stay in memory, so they change the stored form of rows already read, and the
    // old values remain there to compare.
    list->setCachedUpdates(true);
    list->open();
    int seen = 0;
    for (; !list->eof(); list->next(), ++seen) {
        ASSERT_EQ(list->fieldByName("K").asInteger(), seen + 1);
        const int n = lengths[seen];
        ASSERT_EQ(list->fieldByName("M").asString(), text(n)) << n;
        // For 250 bytes the text has 41 Chinese characters, which make 123 bytes, and 127 letters.
        // This checks the test's own data, since the limits are about bytes and not characters.
        ASSERT_EQ(list->fieldByName("M").asString().toUtf8().size(), n);
        ASSERT_EQ(list->fieldByName("T").isNull(), seen % 3 == 0) << n;
        if (seen % 3) {
            ASSERT_EQ(list->fieldByName("T").asString(), QString("末%1").arg(seen)) << n;
        }
        ASSERT_EQ(list->fieldByName("N").asInteger(), -n);
    }
    ASSERT_EQ(seen, lengths.size());
    // the row of 250 bytes made longer than 256, that of 300 shorter than 255, one of 65,460 longer
    // than 65,535
    const QList<std::pair<int, int>> edits = {{250, 262}, {300, 240}, {65460, 65550}};
    for (const auto &[from, to] : edits) {
        // Keys start at 1 while the list starts at 0: length 250 is at index 50 and has key 51,
        // and 65,460 is at index 103 and has key 104.
        const int k = int(lengths.indexOf(from)) + 1;
        ASSERT_TRUE(list->locate("K", k));
        list->edit();
        list->fieldByName("M").setAsString(text(to));
        list->post();
        ASSERT_TRUE(list->locate("K", k));
        EXPECT_EQ(list->fieldByName("M").asString(), text(to)) << from;
        // The update has not been applied, so the old value is still the fetched text. Both
        // lengths of the row have to be held at once.
        EXPECT_EQ(list->fieldByName("M").oldValue().toString(), text(from)) << from;
        EXPECT_EQ(list->fieldByName("N").asInteger(), -from);
        EXPECT_EQ(list->fieldByName("T").isNull(), (k - 1) % 3 == 0) << from;
    }
}

// A list without parameters, outside a transaction, is read otherwise than one with them: texts
// with tabs, line breaks, backslashes and what looks like a null or an escape, empty texts and
// nulls, blobs of those bytes, trailing blanks and Chinese come out the same either way, whatever
// the statement's spelling; a statement runs once, and one that cannot be read the other way
// (or that fails) behaves as it always did.
TEST_P(QueryTest, ListsWithoutParametersReadTheSameAsListsWithThem)
{
    exec("CREATE TABLE ZQ_E (K INT NOT NULL, T VARCHAR(40) NULL, M text NULL, P image NULL, CONSTRAINT PK_ZQ_E PRIMARY KEY (K))");
    const QStringList texts = {"tab\there", "line\nbreak\r\n", "back\\slash", "\\N", "\\", "\\x41", "\b\f\v\x01",
                               "", "trailing  ", "档案\t名称\\第1号", "N", "0123456789abcdef\\ after sixteen bytes",
                               "0123456789abcdefghij\tkl", "0123456789abcdef0123456789abcdef", "0123456789abcde\\"};
    // The loop goes one past the last text to add a final row with nulls in T, M and P, so the
    // table has one row more than the list has texts.
    for (int i = 0; i <= texts.size(); ++i) {
        const bool null = i == texts.size();
        database().execute("INSERT INTO ZQ_E (K, T, M, P) VALUES (:K, :T, :M, :P)",
                           {{"K", i + 1}, {"T", null ? QVariant() : QVariant(texts.value(i))},
                            {"M", null ? QVariant() : QVariant(texts.value(i) + "备注")},
                            {"P", null ? QVariant() : QVariant(texts.value(i).toUtf8() + QByteArray("\0\\\t\n", 4))}});
    }
    // A semicolon or a line comment at the end spoils a statement as soon as text is put behind
    // it, and an opening WITH hides the SELECT from a check of the first word. These forms must
    // still read alike.
    QStringList spellings = {"SELECT K, T, M, P, K * 2 AS D FROM ZQ_E ORDER BY K",
                             "SELECT K, T, M, P, K * 2 AS D FROM ZQ_E ORDER BY K;  \n",
                             "SELECT K, T, M, P, K * 2 AS D FROM ZQ_E ORDER BY K -- by key",
                             "WITH E AS (SELECT * FROM ZQ_E) SELECT K, T, M, P, K * 2 AS D FROM E ORDER BY K"};
    // SQLite does not accept a whole SELECT in parentheses as a statement, so this spelling is for
    // PostgreSQL.
    if (!sqlite()) spellings << "/* all */ (SELECT K, T, M, P, K * 2 AS D FROM ZQ_E) ORDER BY K";
    // texts are written without their trailing blanks
    auto written = [](QString t) {
        while (t.endsWith(' ')) t.chop(1);
        return t;
    };
    for (const QString &sql : spellings) {
        SCOPED_TRACE(sql.toStdString());
        auto list = query(sql);
        // Without parsing there are no parameters, which puts this query on the one side of the
        // comparison; the :K of the query inside the loop puts that one on the other.
        list->setParamCheck(false);
        list->open();
        int seen = 0;
        for (; !list->eof(); list->next(), ++seen) {
            auto one = query("SELECT K, T, M, P, K * 2 AS D FROM ZQ_E WHERE K = :K");
            one->paramByName("K").setAsInteger(list->fieldByName("K").asInteger());
            one->open();
            expectSameRow(*list, *one, seen + 1);
            const int k = list->fieldByName("K").asInteger() - 1;
            if (k < texts.size()) {
                EXPECT_EQ(list->fieldByName("T").asString(), written(texts[k]));
                // The blob was built from the untrimmed text, so its expected bytes keep the
                // trailing blanks that T has lost.
                EXPECT_EQ(list->fieldByName("P").asBytes(), texts[k].toUtf8() + QByteArray("\0\\\t\n", 4));
            } else {
                EXPECT_TRUE(list->fieldByName("T").isNull());
                EXPECT_TRUE(list->fieldByName("P").isNull());
            }
        }
        EXPECT_EQ(seen, texts.size() + 1);
    }

    // a list that changes rows runs once, whichever way it is read
    if (!sqlite()) {
        // The statement spoils its own condition: after one run the key is 101 and no row has K =
        // 1. A second run would return nothing, so the 101 in the result shows a single run.
        auto changing = query("WITH C AS (UPDATE ZQ_E SET K = K + 100 WHERE K = 1 RETURNING K) SELECT K FROM C");
        changing->setParamCheck(false);
        changing->open();
        EXPECT_EQ(changing->fieldByName("K").asInteger(), 101);
        EXPECT_EQ(rows("SELECT K FROM ZQ_E WHERE K > 100"), QStringList{"101"});
        exec("CREATE SEQUENCE ZQ_SEQ");
        auto numbered = query("SELECT nextval('zq_seq') AS N, K FROM ZQ_E ORDER BY K");
        numbered->setParamCheck(false);
        numbered->open();
        // Going to the last row fetches the whole list, so a number has been drawn for each row
        // before the sequence is looked at.
        numbered->last();
        EXPECT_EQ(numbered->fieldByName("N").asInteger(), texts.size() + 1);
        // Sixteen rows draw the numbers 1 to 16, so the next one is 17. Had the statement run
        // twice, it would be 33.
        EXPECT_EQ(database().queryValue("SELECT nextval('zq_seq')").toInt(), texts.size() + 2);
        // FOR UPDATE also locks the rows it returns, so this is more than a plain read. It still
        // has to open and give the full count.
        auto locking = query("SELECT K FROM ZQ_E ORDER BY K FOR UPDATE");
        locking->setParamCheck(false);
        locking->open();
        EXPECT_EQ(locking->recordCount(), texts.size() + 1);
    }
    // a statement that fails says why, in its own words
    auto failing = query("SELECT K FROM ZQ_NO_SUCH ORDER BY K");
    failing->setParamCheck(false);
    try {
        failing->open();
        ADD_FAILURE() << "opened";
    } catch (const core::EngineError &e) {
        // The case is ignored because PostgreSQL folds unquoted names to lower case while SQLite
        // repeats them as written. The next check keeps out of the message a word that the
        // statement does not contain.
        EXPECT_TRUE(e.message().contains("zq_no_such", Qt::CaseInsensitive)) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("dossaro", Qt::CaseInsensitive)) << e.message().toStdString();
    }
    EXPECT_FALSE(failing->active());
    // A failed open must not leave the connection stuck in an error: the next statement on it has
    // to work.
    EXPECT_EQ(database().queryValue("SELECT COUNT(*) FROM ZQ_E").toInt(), texts.size() + 1);
}

TEST_P(QueryTest, RefreshRereadsAndKeepsTheRow)
{
    // The changes are made through a second connection, so q cannot learn of them except by
    // reading again.
    auto other = fixture->connectAgain("OtherConnection");
    auto q = live();
    EventLog log;
    q->open();
    q->setRecNo(3);
    // Attached after the open and the move, so that the log shows what refresh alone reports.
    log.attach(*q);
    other->execute("UPDATE ZQ_A SET NAME = 'changed' WHERE ID = 3");
    other->execute("DELETE FROM ZQ_A WHERE ID = 1");
    q->refresh();
    // ID 1 is gone, so ID 3 now stands at position 2. Going back to position 3 would have landed
    // on ID 4; refresh finds the row itself.
    EXPECT_EQ(q->fieldByName("ID").asInteger(), 3);
    EXPECT_EQ(q->fieldByName("NAME").asString(), "changed");
    EXPECT_EQ(q->recordCount(), 4);
    EXPECT_EQ(q->state(), db::dsBrowse);
    // Refreshing is silent for the event handlers: no close, open or scroll event is raised,
    // although the rows have been read anew.
    EXPECT_TRUE(log.events.isEmpty()) << log.events.join(',').toStdString();
}

// Writes the notifications as short texts in one list, so that their order across the different
// kinds can be compared.
struct CountingListener : db::DataSetListener {
    QStringList calls;
    void dataSetChanged(db::Query &) override { calls << "dataSetChanged"; }
    void stateChanged(db::Query &q) override { calls << QString("state %1").arg(int(q.state())); }
    // A null field means that the record as a whole has changed; otherwise just the named field
    // did.
    void recordChanged(db::Query &, db::Field *f) override { calls << (f ? "record " + f->fieldName() : QString("record")); }
    void scrolled(db::Query &) override { calls << "scrolled"; }
    void updateData(db::Query &) override { calls << "updateData"; }
};

TEST_P(QueryTest, ListenersAndNestedDisableControls)
{
    auto q = live();
    CountingListener l;
    q->addListener(&l);
    q->open();
    // Opening passes through a state of its own, 1, before it reaches browse, which is 2. The call
    // about the data comes after that, when the rows can be read.
    EXPECT_EQ(l.calls, (QStringList{"state 1", "state 2", "dataSetChanged"}));
    l.calls.clear();
    q->next();
    q->edit();
    q->fieldByName("NAME").setAsString("x");
    q->post();
    // The move gives "scrolled", edit gives state 3 and "record", and the assignment names its
    // field. Post asks for updateData before it leaves the edit state, so a control can still hand
    // over what was typed.
    EXPECT_EQ(l.calls, (QStringList{"scrolled", "state 3", "record", "record NAME", "updateData", "state 2", "record"}));
    l.calls.clear();
    q->disableControls();
    q->disableControls();
    q->first();
    q->edit();
    // The calls are counted: after two disables, one enable still leaves the listeners silent.
    q->enableControls();
    EXPECT_TRUE(l.calls.isEmpty());
    EXPECT_TRUE(q->controlsDisabled());
    q->enableControls();
    // The move and the edit made meanwhile are not replayed one by one. The last enable reports
    // the state as it now is and then a single dataSetChanged, from which a control can redraw.
    EXPECT_EQ(l.calls, (QStringList{"state 3", "dataSetChanged"}));
    // The query holds a plain pointer to l, which is declared after q and so destroyed before it.
    // It has to be removed first.
    q->removeListener(&l);
    q->cancel();
    // The cancel changes the state, yet the two calls from before remain the whole list, so the
    // removed listener is no longer told.
    EXPECT_EQ(l.calls.size(), 2);
}

} // namespace

// Tests written with TEST_P do not run until they are instantiated with their parameters.
INSTANTIATE_DB_SUITE(QueryTest);
