// Automatic values of TZQQuery: every insert kind, serial numbers per prefix, period and scope,
// their failures, the single-column mode, and a number taken meanwhile being drawn again.

#include "ZQQueryFixture.h"
#include "components/ZQQueryUnitTexts.h"

#include <QRegularExpression>

using namespace zqtest;
using testsupport::Responder;

namespace {

// ROW_ID is a required key, so a test that saves a row has to supply it, while tests that append
// and cancel can leave it out. NUM serves the plain maximum and CATEGORY the counter's scope.
const char *SerialTableSql =
    "CREATE TABLE T_SERIAL (ROW_ID VARCHAR(20) NOT NULL PRIMARY KEY, CODE VARCHAR(30), NUM INT, "
    "FLAG BIT, TEXT_A VARCHAR(20), CATEGORY VARCHAR(10))";

// These tests need no window: each one stores its rows with addRow, builds a query from its insert
// rules and looks at what AppendData puts into the fields.
class InsertRules : public BackendTest {
public:
    void SetUp() override
    {
        BackendTest::SetUp();
        // After a skip there is no database object to create the table in.
        if (IsSkipped())
            return;
        database->exec(SerialTableSql);
    }

    // Row keys run R1, R2 and so on, and the count goes on after a DELETE, so keys do not repeat
    // within a test. An empty category is stored as null.
    void addRow(const QString &code, const QString &category = {}, const QVariant &num = {})
    {
        database->exec("INSERT INTO T_SERIAL (ROW_ID, CODE, CATEGORY, NUM) VALUES (:R, :C, :G, :N)",
                       {{"R", QString("R%1").arg(++m_rows)}, {"C", code},
                        {"G", category.isEmpty() ? QVariant() : QVariant(category)}, {"N", num}});
    }

    // Returns an open, editable query on T_SERIAL that applies the given rules to each appended
    // row. The caller owns it.
    std::unique_ptr<TZQQuery> query(TInsertDataArray rules)
    {
        auto q = std::make_unique<TZQQuery>();
        q->setObjectName("Query");
        q->setDatabaseName(DossaroSQLDataBase);
        q->setRequestLive(true);
        q->SetTableName("T_SERIAL");
        // The month text says May and the day text January, so a number built from the wrong one
        // of them would show. Kind "M" takes 200905 and kind "D" takes 20090105.
        q->YearMonthText = "200905";
        q->DayText = "20090105";
        q->SetInsertData(rules);
        q->OpenData();
        return q;
    }

    int m_rows = 0;
};

// The width covers all that follows the prefix, including the period. With prefix A01 and width 8,
// kind "Y" gives A01, 2009 and a four-digit counter, as in A0120090042.
TInsertData counter(const QString &kind, const QString &prefix, int width, const QString &field = "CODE",
                    const QString &scope = {})
{
    TInsertData r;
    r.FieldName = field;
    r.DisplayName = "编号";
    r.InsertKind = kind;
    r.IdPrefix = prefix;
    r.CounterLength = width;
    r.CounterScope = scope;
    return r;
}

// The column's value must not be in T_SERIAL yet.
TCheckData uniqueRule(const QString &column, const QString &message)
{
    // IsEditing keeps its default here, with which a taken value is drawn again at saving. A test
    // that wants the message instead sets it.
    TCheckData unique;
    unique.SqlHead = "SELECT " + column + " FROM T_SERIAL WHERE ";
    unique.KeyField = column;
    unique.MustBeAbsent = true;
    unique.FailMessage = message;
    unique.KeyParts[0] = TCheckFieldsData{column, column, {}, {}, "C"};
    return unique;
}

struct CounterCase {
    const char *what;
    TInsertData rule;
    QStringList codes;          // CODE values in the table
    QString expected;
};

} // namespace

// The next number is the highest one that shares the prefix and the period, plus one, padded with
// zeros. For A01 in 2009 the row A0120090041 leads to 0042; the 0099 of 2008 and the 0077 of B01
// do not count. Without a matching row the counter starts at 1.
TEST_P(InsertRules, SerialNumbersByKindPrefixPeriodAndScope)
{
    const std::vector<CounterCase> cases = {
        {"C, width 6, no prefix", counter("C", "", 6), {"000123"}, "000124"},
        {"C, empty table", counter("C", "", 4), {}, "0001"},
        {"c behaves as C", counter("c", "", 4), {"0007"}, "0008"},
        {"C, prefix selects the rows", counter("C", "A", 3), {"A005", "B009", "A002"}, "A006"},
        {"Y, prefix and year", counter("Y", "A01", 8), {"A0120090041", "A0120080099", "B0120090077"}, "A0120090042"},
        {"Y, first of the year", counter("Y", "A01", 8), {"A0120080099"}, "A0120090001"},
        {"M, month of the login date", counter("M", "P", 10), {"P2009050007", "P2009040009"}, "P2009050008"},
        {"D, day of the set-up", counter("D", "", 11), {"20090105007", "20090104009"}, "20090105008"},
    };
    for (const CounterCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The codes of the case before would raise the maximum, so each case starts from an empty
        // table. Drawn numbers leave no trace because their rows are cancelled.
        database->exec("DELETE FROM T_SERIAL");
        for (const QString &code : c.codes)
            addRow(code);
        Responder responder;
        auto q = query({c.rule});
        q->AppendData();
        EXPECT_EQ(q->fieldByName("CODE").asString(), c.expected);
        q->CancelData();
    }
}

// The scope limits the rows that are counted: category X holds 0005, so 0006 follows although Y
// already has 0009.
TEST_P(InsertRules, CounterScopeAndPlainMaximum)
{
    addRow("0005", "X", 41);
    addRow("0009", "Y", 7);
    Responder responder;
    auto scoped = query({counter("C", "", 4, "CODE", "CATEGORY = 'X'")});
    scoped->AppendData();
    EXPECT_EQ(scoped->fieldByName("CODE").asString(), "0006");
    scoped->CancelData();

    // A scope value is bound, never written into the statement.
    addRow("0003", "O'X", 3);
    TInsertData bound = counter("C", "", 4, "CODE", "CATEGORY = ?");
    bound.CounterParams = {QStringLiteral("O'X")};
    auto boundScope = query({bound});
    boundScope->AppendData();
    EXPECT_EQ(boundScope->fieldByName("CODE").asString(), "0004");
    boundScope->CancelData();

    // Width 0 asks for a plain number without prefix or padding. The highest NUM is 41, so 42
    // follows.
    auto plain = query({counter("C", "", 0, "NUM")});
    plain->AppendData();
    EXPECT_EQ(plain->fieldByName("NUM").asInteger(), 42);
    plain->CancelData();
    database->exec("DELETE FROM T_SERIAL");
    // The same open query is used after the table was emptied. It gives 1, which shows that the
    // maximum is read again for each append.
    plain->AppendData();
    EXPECT_EQ(plain->fieldByName("NUM").asInteger(), 1);
    plain->CancelData();
}

TEST_P(InsertRules, ConstantsFlagsCopiesAndTimeStamps)
{
    addRow("0001");
    // The copy rule holds a bare pointer to this query, so it must stay open and outlive the
    // queries that use the rule.
    auto source = std::make_unique<db::Query>();
    source->setDatabaseName(DossaroSQLDataBase);
    source->sql().setText("SELECT CODE FROM T_SERIAL");
    source->open();

    // In these positional lists the fifth entry is the fill value, the sixth the source query, the
    // seventh the kind and the eighth the prefix. Kind "A" writes the value itself, "L" reads it
    // as a flag, "B" takes it as a column name of the source, and "T" builds an id from prefix and
    // time.
    TInsertData constant{"TEXT_A", "文本", {}, 0, "张三", nullptr, "A", {}, {}};
    TInsertData flag{"FLAG", "标志", {}, 0, "是", nullptr, "L", {}, {}};
    TInsertData copy{"CATEGORY", "类别", {}, 0, "CODE", source.get(), "B", {}, {}};
    TInsertData stamp{"ROW_ID", "记录", {}, 0, {}, nullptr, "T", "C01", {}};
    Responder responder;
    for (TSqlType type : {urSql_Server, urStandard}) {
        auto q = query({constant, flag, copy, stamp});
        q->SqlType = type;
        // The id holds whole seconds, so an exact comparison with the clock would fail. Two
        // minutes either way are allowed.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-120);
        q->AppendData();
        EXPECT_EQ(q->fieldByName("TEXT_A").asString(), "张三");
        EXPECT_TRUE(q->fieldByName("FLAG").asBoolean());
        EXPECT_EQ(q->fieldByName("CATEGORY").asString(), "0001");
        const QString id = q->fieldByName("ROW_ID").asString();
        ASSERT_TRUE(QRegularExpression("^C01\\d{12}$").match(id).hasMatch()) << id.toStdString();
        // The id carries a two-digit year behind its three-character prefix, so the century is put
        // in front before it is read: C01260105101010 becomes 20260105101010.
        const QDateTime at = QDateTime::fromString("20" + id.mid(3), "yyyyMMddHHmmss");
        EXPECT_TRUE(at >= before && at <= QDateTime::currentDateTime().addSecs(120));
        q->CancelData();
    }
    // 是 gave true above; 否 and a text without meaning both give false.
    for (const QString &text : {QString("否"), QString("x")}) {
        TInsertData f = flag;
        f.FillValue = text;
        auto q = query({f});
        q->AppendData();
        EXPECT_FALSE(q->fieldByName("FLAG").asBoolean());
        q->CancelData();
    }
}

// Each failure shows two messages, first the reason and then that the insert failed. The state
// afterwards depends on the reason: the first three cases return to browsing, the last two leave
// the new row in insert state.
TEST_P(InsertRules, FailuresTellWhyAndSayTheInsertFailed)
{
    struct Failure {
        const char *what;
        TInsertData rule;
        bool clearTable;
        bool clearDay;
        QString message;
        db::DataSetState after;
    };
    // In the first case the six digits of 200905 use up the whole width of 6, so no place is left
    // to count in.
    const std::vector<Failure> failures = {
        {"M leaves no digits for the counter", counter("M", "", 6), false, false, "编号字段需插入的值是空的", db::dsBrowse},
        {"constant without value", TInsertData{"TEXT_A", "文本", {}, 0, {}, nullptr, "A", {}, {}}, false, false,
         "文本字段需插入的值是空的", db::dsBrowse},
        {"flag without value", TInsertData{"FLAG", "标志", {}, 0, {}, nullptr, "L", {}, {}}, false, false,
         "标志字段需插入的值是空的", db::dsBrowse},
        {"no table name", counter("C", "", 4), true, false, "Query必须有一个表名", db::dsInsert},
        {"D without the day", counter("D", "", 11), false, true, "没有Day值", db::dsInsert},
    };
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.what);
        Responder responder;
        responder.message(ui::mrOk, f.message).message(ui::mrOk, "数据插入错误");
        auto q = query({f.rule});
        // query() needs the table name to open its data, so the name and the day are taken away
        // afterwards and the failure falls into AppendData. A day of blanks counts as missing.
        if (f.clearTable)
            q->SetTableName("", true);
        if (f.clearDay)
            q->DayText = " ";
        EXPECT_NO_THROW(q->AppendData());
        EXPECT_EQ(q->state(), f.after);
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_EQ(responder.shown().last().caption, "错误信息");
        if (q->state() != db::dsBrowse)
            q->CancelData();
    }
}

// An append applies the rules in their order, so a later rule for the same column wins.
// FillInsertField redraws one column and returns false when no generating rule belongs to it, as
// for the constant TEXT_A.
TEST_P(InsertRules, SingleColumnModeDrawsOnlyGeneratedValues)
{
    Responder responder;
    auto q = query({TInsertData{"CODE", "编号", {}, 0, "固定", nullptr, "A", {}, {}}, counter("C", "", 4),
                    TInsertData{"TEXT_A", "文本", {}, 0, "张三", nullptr, "A", {}, {}}});
    q->AppendData();
    EXPECT_EQ(q->fieldByName("CODE").asString(), "0001");   // the counter rule ran after the constant
    q->fieldByName("CODE").setAsString("X");
    EXPECT_TRUE(q->FillInsertField("CODE"));                // the constant is skipped, the counter acts
    EXPECT_EQ(q->fieldByName("CODE").asString(), "0001");
    EXPECT_FALSE(q->FillInsertField("TEXT_A"));
    EXPECT_FALSE(q->FillInsertField("NO_SUCH"));
    q->CancelData();
}

// The number 0042 is drawn at the append but first compared with the table at the save. A new
// record then moves on to 0043 without a message, while a rule with IsEditing refuses the save and
// keeps the row open.
TEST_P(InsertRules, ANumberTakenMeanwhileIsDrawnAgainUnlessEditing)
{
    TCheckDataArray checks{uniqueRule("CODE", "编号重复")};
    Responder responder;

    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "IsEditing" : "new record");
        database->exec("DELETE FROM T_SERIAL");
        addRow("A0120090041");
        checks[0].IsEditing = editing;
        // The fixed ROW_ID supplies the required key and lets the saved row be found whatever
        // number it ends up with.
        auto q = query({counter("Y", "A01", 8), TInsertData{"ROW_ID", "记录", {}, 0, "R-NEW", nullptr, "A", {}, {}}});
        q->SetCheckData(checks);
        q->AppendData();
        ASSERT_EQ(q->fieldByName("CODE").asString(), "A0120090042");
        // Another workstation saves the same number first.
        database->other().execute("INSERT INTO T_SERIAL (ROW_ID, CODE) VALUES ('OTHER', 'A0120090042')");
        if (editing) {
            responder.message(ui::mrOk, "编号重复");
            EXPECT_TRUE(abortsSilently([&] { q->SaveData(); }));
            EXPECT_EQ(q->state(), db::dsInsert);
            q->CancelData();
        } else {
            q->SaveData();
            EXPECT_EQ(database->value("SELECT CODE FROM T_SERIAL WHERE ROW_ID = 'R-NEW'").toString(), "A0120090043");
        }
    }
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(InsertRules, ATimeStampIdTakenMeanwhileMovesOnInItsForm)
{
    // Two saves of one second on one workstation, or another desktop with the same number: the
    // id is drawn again past the taken one instead of being refused.
    TCheckDataArray checks{uniqueRule("ROW_ID", "纪录编号重复")};
    Responder responder;
    auto q = query({counter("T", "7", 12, "ROW_ID")});
    q->SetCheckData(checks);
    q->AppendData();
    const QString drawn = q->fieldByName("ROW_ID").asString();
    // That second and the next three are taken.
    QStringList taken{drawn};
    // Passing an id as both the drawn and the taken one gives the id of the following second, so
    // the list holds four seconds in a row.
    while (taken.size() < 4)
        taken << zqquery::StampIdAfter(taken.last(), taken.last(), "7");
    for (const QString &id : taken)
        database->other().execute("INSERT INTO T_SERIAL (ROW_ID) VALUES (:A)", {{"A", id}});
    q->SaveData();
    const QString saved = q->fieldByName("ROW_ID").asString();
    EXPECT_FALSE(taken.contains(saved));
    EXPECT_EQ(saved.size(), drawn.size());
    // Ids of one prefix and length sort as text in the order of their times, so a greater text
    // means a later second.
    EXPECT_GT(saved, drawn);
    EXPECT_EQ(database->count("T_SERIAL", "ROW_ID = :A", {{"A", saved}}), 1);
    // The four taken rows and the saved one.
    EXPECT_EQ(database->count("T_SERIAL"), 5);
    EXPECT_TRUE(responder.allAnswered());
}

// The drawn id is returned unchanged if it is already later than the taken one, or if the taken
// one has another form or prefix. Otherwise the result is one second after the taken id: drawn
// 101010 and taken 101012 give 101013. The step follows the calendar, over the end of a year and
// into a leap day. No database is needed, so this test runs once.
TEST(StampIdAfter, MovesPastTheTakenSecondInTheSameForm)
{
    const struct {
        const char *what, *drawn, *taken, *prefix, *expected;
    } cases[] = {
        {"drawn later than the taken one", "W7260105101011", "W7260105101010", "W7", "W7260105101011"},
        {"the same second", "W7260105101010", "W7260105101010", "W7", "W7260105101011"},
        {"the taken one moved on before", "W7260105101010", "W7260105101012", "W7", "W7260105101013"},
        {"end of a year", "W7261231235959", "W7261231235959", "W7", "W7270101000000"},
        {"into a leap day", "7240228235959", "7240228235959", "7", "7240229000000"},
        {"a batch id is another form", "M1260105101010", "M01260105101AB0", "M1", "M1260105101010"},
        {"another prefix", "W7260105101010", "W8260105101010", "W7", "W7260105101010"},
        {"no time in it", "W7260105101010", "W7ABCDEFGHIJKL", "W7", "W7260105101010"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zqquery::StampIdAfter(c.drawn, c.taken, c.prefix), QString(c.expected)) << c.what;
}

// Runs the InsertRules tests on both backends; the StampIdAfter test is not part of this suite.
ZQ_BOTH_BACKENDS(InsertRules);
