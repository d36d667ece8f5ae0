// The condition texts of the condition builders: one table of cases (find kind x column type x
// relation x dialect x builder) gives the exact SQL piece and readable line, and every case
// that makes a condition is then run on SQLite and PostgreSQL against a small fixture to show
// the rows it selects.
#include "lib/FindConditionUnit.h"

#include "tests/lib/FindTestDatabase.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

// Describes one searchable column. The caption is fixed, which is why the expected lines below
// start with " 字段". An empty alias leaves the column bare in the SQL (NAME), while alias "A" gives
// A.NAME.
TFieldsData field(const QString &name, const QString &type, const QString &kind, const QString &alias = {},
                  const QString &valueList = {})
{
    TFieldsData f;
    f.FieldName = name;
    f.DisplayName = QStringLiteral("字段");
    f.TypeCode = type;
    f.FindKind = kind;
    f.TableAlias = alias;
    f.ValueList = valueList;
    return f;
}

// Describes a column searched through a second table. The outer column comes from valueList and
// takes the alias, and subWhere is the column compared inside, so type belongs to subWhere: "ID"
// with "SUB_NAME" gives A.ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE SUB_NAME ...). The name
// "SUB" does not appear in the expected SQL.
TFieldsData subField(const QString &valueList, const QString &type, const QString &subWhere)
{
    TFieldsData f = field(QStringLiteral("SUB"), type, QStringLiteral("DS"), QStringLiteral("A"), valueList);
    f.SubTable = QStringLiteral("FIND_SUB");
    f.SubField = QStringLiteral("SUB_OWNER");
    f.SubWhereField = subWhere;
    return f;
}

// Looks the SQL operator up in the library's own relation table, so the cases use the same pairs
// of text and operator as that table. A text that is not in it gives an empty operator.
QString operatorOf(const QString &relation)
{
    for (const TFindConnectTypeName &c : DefaultConnectNames())
        if (c.DisplayText == relation)
            return c.SqlOperator;
    return {};
}

// Fills the relation text and its operator together so that the two cannot disagree: the readable
// line is built from the text, while the SQL needs the operator.
TFindConditionInput input(const QString &relation, const QString &text)
{
    TFindConditionInput in;
    in.Relation = relation;
    in.SqlOperator = operatorOf(relation);
    in.Text = text;
    return in;
}

// Input for the year and month editors. Both stay strings because their length counts: "08" is a
// month and "8" is refused.
TFindConditionInput yearMonth(const QString &relation, const QString &year, const QString &month)
{
    TFindConditionInput in = input(relation, {});
    in.Year = year;
    in.Month = month;
    return in;
}

// Input as it stands after a picker has run: text is what the box shows now, id is what goes into
// the SQL, and value is what the picker had put in the box. Without a value the box counts as
// unchanged; passing another one imitates a user who edited the text afterwards.
TFindConditionInput picked(const QString &relation, const QString &text, const QString &id,
                           const QString &value = {})
{
    TFindConditionInput in = input(relation, text);
    in.PickedId = id;
    // The test is for null and not for empty, so a caller can still pass an explicit empty string
    // as the picked value.
    in.PickedValue = value.isNull() ? text : value;
    return in;
}

// These texts are the keys that operatorOf looks up, so they must match the DisplayText entries
// exactly; otherwise a case would run with an empty operator.
const QString like = QStringLiteral("相似");
const QString eq = QStringLiteral("等于");
const QString ne = QStringLiteral("不等于");
const QString le = QStringLiteral("小于等于");
const QString ge = QStringLiteral("大于等于");

const TFindBuilder multi = TFindBuilder::Multi;
const TFindBuilder simple = TFindBuilder::Simple;

// One row drives two tests: the first compares piece and line, the second runs piece on a database
// and compares ids. The defaulted run flag stands last so that ordinary rows can leave it out.
struct Case {
    const char *name;
    TFieldsData field;
    TFindConditionInput in;
    TSqlType dialect;
    TFindBuilder builder;
    // The condition alone, without a connector in front. Spaces count, as the comparison is exact.
    QString piece;
    QString line;          // the first line the builder would show
    // The lists are compared element by element, so the ids must stand in the order in which the
    // query helper returns them; the rows here list them ascending.
    QList<int> ids;        // rows of FIND_T the condition selects
    bool run = true;       // false: a dialect no backend speaks (Access)
};

// The parenthesis is left open on purpose: this text is used as a field name, and the builder
// appends operator, value and the closing parenthesis. "red" gives ... WHERE SUB_NAME = 'red').
const QString subOpen = QStringLiteral("ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE SUB_NAME");

// Builds the shared case table anew on each call. A new kind or dialect needs a row here only,
// since both the text test and the database test loop over this list.
QList<Case> cases()
{
    const TFieldsData name = field(QStringLiteral("NAME"), QStringLiteral("C"), QStringLiteral("T"));
    const TFieldsData nameA = field(QStringLiteral("NAME"), QStringLiteral("C"), QStringLiteral("T"), QStringLiteral("A"));
    const TFieldsData amount = field(QStringLiteral("AMOUNT"), QStringLiteral("N"), QStringLiteral("T"));
    // Type and kind are in lower case here, so the cases with this field also show that the codes
    // are compared without regard to case.
    const TFieldsData amountA = field(QStringLiteral("AMOUNT"), QStringLiteral("n"), QStringLiteral("t"), QStringLiteral("A"));
    // The date kind on a real date column depends on the dialect. SQL Server compares with a
    // quoted date; the other two turn the day into one number, year * 10000 + month * 100 + day,
    // so 2003-12-31 becomes 20031231 and a time of day in the column drops out of the comparison.
    const TFieldsData day = field(QStringLiteral("DAY"), QStringLiteral("D"), QStringLiteral("D"), QStringLiteral("A"));
    // On a date column the year and month become one number, 100 * year + month: 2003 and 12 give
    // 200312. This keeps the order across years, so <= and >= work on it.
    const TFieldsData ym = field(QStringLiteral("DAY"), QStringLiteral("D"), QStringLiteral("Y"), {}, QStringLiteral("档案年月"));
    // The same kind on a text column compares the whole string "2003年12月" as a quoted literal,
    // with no date arithmetic.
    const TFieldsData ymText = field(QStringLiteral("YM"), QStringLiteral("C"), QStringLiteral("Y"), {}, QStringLiteral("年月"));
    // A date kind on a text column. The value is still checked as a date but is compared as a
    // quoted string, even in the standard dialect.
    const TFieldsData code = field(QStringLiteral("CODE"), QStringLiteral("C"), QStringLiteral("D"));
    const TFieldsData ls = field(subOpen, QStringLiteral("C"), QStringLiteral("LS"));
    // The value list holds the choices, separated by semicolons. The condition is made from the
    // chosen text alone, as for typed text.
    const TFieldsData choice = field(QStringLiteral("NAME"), QStringLiteral("C"), QStringLiteral("B"), {},
                                     QStringLiteral("Apple;Cherry"));
    const TFieldsData bls = field(subOpen, QStringLiteral("C"), QStringLiteral("BLS"), {}, QStringLiteral("red;green"));
    const TFieldsData sAmount = field(QStringLiteral("AMOUNT"), QStringLiteral("N"), QStringLiteral("S"));
    // The opening already ends with the date column, which is enough for SQL Server because only
    // operator and quoted date follow it.
    const TFieldsData dls = field(QStringLiteral("ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE SUB_DAY"),
                                  QStringLiteral("D"), QStringLiteral("DLS"));
    // The standard dialect has to wrap the column in EXTRACT, so the opening stops at WHERE and
    // the column name is given separately in the value list.
    const TFieldsData dlsStd = field(QStringLiteral("ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE"),
                                     QStringLiteral("D"), QStringLiteral("DLS"), {}, QStringLiteral("SUB_DAY"));
    // These two differ in the type of the inner column: the text one gets a quoted value, the
    // number one a bare number and, unlike a plain number column, no ISNULL around it.
    const TFieldsData dsName = subField(QStringLiteral("ID"), QStringLiteral("C"), QStringLiteral("SUB_NAME"));
    const TFieldsData dsQty = subField(QStringLiteral("ID"), QStringLiteral("N"), QStringLiteral("SUB_QTY"));
    const TFieldsData dt = field(QStringLiteral("NAME"), QStringLiteral("C"), QStringLiteral("DT"), QStringLiteral("A"));
    const TFieldsData dtAmount = field(QStringLiteral("AMOUNT"), QStringLiteral("N"), QStringLiteral("DT"));
    const TFieldsData dsf = field(QStringLiteral("NAME"), QStringLiteral("C"), QStringLiteral("DSF"));
    // Uses the same open sub-query as ls, but its expected piece ends in ")" where the multi
    // builder closes LS and BLS with ") ". The trailing space is part of the exact comparison.
    const TFieldsData ldt = field(subOpen, QStringLiteral("C"), QStringLiteral("LDT"));
    // The column name replaces the * of the template that the picker returns: WHERE * with "green"
    // becomes WHERE SUB_NAME = 'green'. An id that ends in "@" is taken as a complete condition
    // instead, without column, operator or value.
    const TFieldsData bf = field(QStringLiteral("SUB_NAME"), QStringLiteral("C"), QStringLiteral("BF"));
    // The column compared is the one in the value list, not the field name X. The SQL uses the
    // picked id while the line shows the picked text, so "O'Brien" with id 2 gives A.ID = 2.
    const TFieldsData esId = field(QStringLiteral("X"), QStringLiteral("N"), QStringLiteral("ES"), QStringLiteral("A"),
                                   QStringLiteral("ID"));
    const TFieldsData esName = field(QStringLiteral("X"), QStringLiteral("C"), QStringLiteral("ESB"), {},
                                     QStringLiteral("NAME"));
    // Here the value list is an open sub-query, to which operator, picked id and the closing
    // parenthesis are added: id 7 with >= gives ... SUB_QTY >= 7).
    const TFieldsData els = field(QStringLiteral("X"), QStringLiteral("N"), QStringLiteral("ELS"), {},
                                  QStringLiteral("ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE SUB_QTY"));
    // The picked id is itself the finished condition and becomes the piece unchanged.
    const TFieldsData bs = field(QStringLiteral("NAME"), QStringLiteral("C"), QStringLiteral("BS"), QStringLiteral("A"));
    // The field name opens the sub-query, the picked id supplies the whole inner condition, and
    // the builder adds only the closing parenthesis. The alias does not appear in the result.
    const TFieldsData lbs = field(QStringLiteral("ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE "),
                                  QStringLiteral("C"), QStringLiteral("LBS"), QStringLiteral("A"));
    // This kind is a contains search whichever relation was chosen. The typed spaces are trimmed
    // for the SQL but kept in the line, so " PPL " searches for '%PPL%' and is shown with its
    // spaces.
    const TFieldsData bt = field(QStringLiteral("NAME"), QStringLiteral("C"), QStringLiteral("BT"), QStringLiteral("A"));

    return {
        // Typed text on a text column: a pattern for "相似", a quoted literal otherwise.
        {"T text like", name, input(like, QStringLiteral("apple")), urSql_Server, multi,
         "NAME Like '%apple%' ESCAPE '\\'", " 字段 相似 apple", {1, 4}},
        {"T text apostrophe", nameA, input(eq, QStringLiteral("O'Brien")), urSql_Server, multi,
         "A.NAME = 'O''Brien'", " 字段 等于 O'Brien", {2}},
        {"T text percent equal", name, input(eq, QStringLiteral("50%off")), urStandard, multi,
         "NAME = '50%off'", " 字段 等于 50%off", {3}},
        {"T text percent like", name, input(like, QStringLiteral("0%o")), urStandard, simple,
         "NAME Like '%0\\%o%' ESCAPE '\\'", " 字段 相似 0%o", {3}},
        {"T text quote and percent", name, input(like, QStringLiteral("'%")), urSql_Server, multi,
         "NAME Like '%''\\%%' ESCAPE '\\'", " 字段 相似 '%", {}},
        {"T text underscore like is no wildcard", name, input(like, QStringLiteral("p_e")), urSql_Server, multi,
         "NAME Like '%p\\_e%' ESCAPE '\\'", " 字段 相似 p_e", {}},
        {"T text percent like finds the percent", name, input(like, QStringLiteral("0%")), urSql_Server, multi,
         "NAME Like '%0\\%%' ESCAPE '\\'", " 字段 相似 0%", {3}},
        {"T text backslash like", name, input(like, QStringLiteral("\\")), urSql_Server, multi,
         "NAME Like '%\\\\%' ESCAPE '\\'", " 字段 相似 \\", {}},
        {"T text injection stays a value", name, input(eq, QStringLiteral("x' OR '1'='1")), urSql_Server, multi,
         "NAME = 'x'' OR ''1''=''1'", " 字段 等于 x' OR '1'='1", {}},
        {"T text not equal ignores case", name, input(ne, QStringLiteral("APPLE")), urSql_Server, multi,
         "NAME <> 'APPLE'", " 字段 不等于 APPLE", {2, 3, 4, 5}},
        {"T text greater", nameA, input(ge, QStringLiteral("b")), urAccess, multi,
         "A.NAME >= 'b'", " 字段 大于等于 b", {2, 5}},
        // Typed numbers: re-read as numbers; nulls count as 0 in the multi builder of the urSql_Server dialect.
        {"T number null guard", amount, input(le, QStringLiteral("0")), urSql_Server, multi,
         "ISNULL(AMOUNT,0) <= 0", " 字段 小于等于 0", {4, 5}},
        {"T number standard", amount, input(le, QStringLiteral("0")), urStandard, multi,
         "AMOUNT <= 0", " 字段 小于等于 0", {5}},
        {"T number money text", amountA, input(ge, QStringLiteral("￥2,0.50")), urSql_Server, multi,
         "ISNULL(A.AMOUNT,0) >= 20.5", " 字段 大于等于 ￥2,0.50", {2, 3}},
        {"T number not a number is 0", amount, input(eq, QStringLiteral("1; DROP TABLE FIND_T")), urSql_Server, multi,
         "ISNULL(AMOUNT,0) = 0", " 字段 等于 1; DROP TABLE FIND_T", {4}},
        {"T number simple has no null guard", amount, input(eq, QStringLiteral("20.50")), urSql_Server, simple,
         "AMOUNT = 20.5", " 字段 等于 20.50", {2}},
        {"T number negative", amount, input(eq, QStringLiteral("-5")), urAccess, simple,
         "AMOUNT = -5", " 字段 等于 -5", {5}},
        // "LS": the field name opens a sub-query that the condition closes.
        {"LS multi", ls, input(eq, QStringLiteral("red")), urSql_Server, multi,
         subOpen + " = 'red') ", " 字段 等于 red", {1, 3}},
        {"LS simple", ls, input(like, QStringLiteral("e")), urSql_Server, simple,
         subOpen + " Like '%e%' ESCAPE '\\')", " 字段 相似 e", {1, 2, 3}},
        // Year and month.
        {"Y SQL Server", ym, yearMonth(eq, "2003", "12"), urSql_Server, multi,
         "(100 * Datepart(yy,DAY) + Datepart(mm,DAY)) = 200312", " 字段 等于 2003年12月", {1, 4}},
        {"Y standard", ym, yearMonth(ge, "2004", "01"), urStandard, multi,
         "(100 * EXTRACT(YEAR FROM DAY) + EXTRACT(MONTH FROM DAY)) >= 200401", " 字段 大于等于 2004年01月", {2}},
        {"Y Access", ym, yearMonth(le, "2003", "11"), urAccess, simple,
         "(100 * YEAR(DAY) + MONTH(DAY)) <= 200311", " 字段 小于等于 2003年11月", {3}, false},
        {"Y text column", ymText, yearMonth(eq, "2003", "12"), urSql_Server, multi,
         "YM = '2003年12月'", " 字段 等于 2003年12月", {1}},
        // Dates.
        {"D SQL Server equal", day, input(eq, QStringLiteral("2003-12-05")), urSql_Server, multi,
         "A.DAY = '2003-12-05'", " 字段 等于 2003-12-05", {1}},
        {"D SQL Server from", day, input(ge, QStringLiteral("2003-12-05")), urSql_Server, simple,
         "A.DAY >= '2003-12-05'", " 字段 大于等于 2003-12-05", {1, 2, 4}},
        {"D standard ignores the time", day, input(eq, QStringLiteral("2003-12-31")), urStandard, multi,
         "(10000 * EXTRACT(YEAR FROM A.DAY) + 100 * EXTRACT(MONTH FROM A.DAY) + EXTRACT(DAY FROM A.DAY)) = 20031231",
         " 字段 等于 2003-12-31", {4}},
        {"D Access", day, input(ne, QStringLiteral("2003-12-31")), urAccess, multi,
         "(10000 * YEAR(A.DAY) + 100 * MONTH(A.DAY) + DAY(A.DAY)) <> 20031231", " 字段 不等于 2003-12-31", {}, false},
        {"D text column", code, input(le, QStringLiteral("2003-12-05")), urStandard, multi,
         "CODE <= '2003-12-05'", " 字段 小于等于 2003-12-05", {1, 3}},
        {"DLS SQL Server", dls, input(ge, QStringLiteral("2004-01-01")), urSql_Server, multi,
         "ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE SUB_DAY >= '2004-01-01')", " 字段 大于等于 2004-01-01",
         {2}},
        {"DLS standard", dlsStd, input(le, QStringLiteral("2003-06-30")), urStandard, simple,
         "ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE (10000 * EXTRACT(YEAR FROM SUB_DAY) + 100 * EXTRACT(MONTH FROM "
         "SUB_DAY) + EXTRACT(DAY FROM SUB_DAY)) <= 20030630)",
         " 字段 小于等于 2003-06-30", {1}},
        // Choice lists.
        {"B", choice, input(eq, QStringLiteral("Cherry")), urSql_Server, multi,
         "NAME = 'Cherry'", " 字段 等于 Cherry", {5}},
        {"B simple", choice, input(ne, QStringLiteral("Cherry")), urStandard, simple,
         "NAME <> 'Cherry'", " 字段 不等于 Cherry", {1, 2, 3, 4}},
        {"BLS multi", bls, input(eq, QStringLiteral("green")), urSql_Server, multi,
         subOpen + " = 'green') ", " 字段 等于 green", {2}},
        {"S number", sAmount, input(ge, QStringLiteral("30")), urSql_Server, multi,
         "ISNULL(AMOUNT,0) >= 30", " 字段 大于等于 30", {3}},
        {"S simple", sAmount, input(ge, QStringLiteral("30")), urSql_Server, simple,
         "AMOUNT >= 30", " 字段 大于等于 30", {3}},
        // Sub-queries.
        {"DS text like", dsName, input(like, QStringLiteral("re")), urSql_Server, multi,
         "A.ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE SUB_NAME Like '%re%' ESCAPE '\\')", " 字段 相似 re", {1, 2, 3}},
        {"DS text apostrophe", dsName, input(eq, QStringLiteral("o'k")), urStandard, simple,
         "A.ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE SUB_NAME = 'o''k')", " 字段 等于 o'k", {2}},
        {"DS number", dsQty, input(ge, QStringLiteral("3")), urSql_Server, multi,
         "A.ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE SUB_QTY >= 3)", " 字段 大于等于 3", {1, 2}},
        // Picked or typed values.
        {"DT text", dt, input(eq, QStringLiteral("apple pie")), urSql_Server, multi,
         "A.NAME = 'apple pie'", " 字段 等于 apple pie", {4}},
        {"DT like", dt, input(like, QStringLiteral("PIE")), urSql_Server, simple,
         "A.NAME Like '%PIE%' ESCAPE '\\'", " 字段 相似 PIE", {4}},
        {"DT number has no null guard", dtAmount, input(eq, QStringLiteral("10")), urSql_Server, multi,
         "AMOUNT = 10", " 字段 等于 10", {1}},
        {"DSF", dsf, input(ne, QStringLiteral("Apple")), urStandard, multi,
         "NAME <> 'Apple'", " 字段 不等于 Apple", {2, 3, 4, 5}},
        {"LDT", ldt, input(eq, QStringLiteral("Red")), urSql_Server, multi,
         subOpen + " = 'Red')", " 字段 等于 Red", {1, 3}},
        // Condition templates from the window's picker.
        {"BF complete condition locks the relation", bf, picked(ne, QStringLiteral("未归还"), QStringLiteral(" (AMOUNT IS NULL)@")),
         urSql_Server, multi, " (AMOUNT IS NULL)", " 字段 等于 未归还", {4}},
        {"BF template", bf, picked(eq, QStringLiteral("green"), QStringLiteral("ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE *  )  ")),
         urSql_Server, multi, "ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE SUB_NAME = 'green')", " 字段 等于 green", {2}},
        {"BF template like", bf, picked(like, QStringLiteral("'e"), QStringLiteral("ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE *)")),
         urStandard, simple, "ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE SUB_NAME Like '%''e%' ESCAPE '\\')", " 字段 相似 'e", {}},
        {"ES number", esId, picked(eq, QStringLiteral("O'Brien"), QStringLiteral("2")), urSql_Server, multi,
         "A.ID = 2", " 字段 等于 O'Brien", {2}},
        {"ESB text", esName, picked(eq, QStringLiteral("奥布莱恩"), QStringLiteral("O'Brien"), QStringLiteral("奥布莱恩")),
         urSql_Server, multi, "NAME = 'O''Brien'", " 字段 等于 奥布莱恩", {2}},
        {"ELS", els, picked(ge, QStringLiteral("七"), QStringLiteral("7")), urSql_Server, simple,
         "ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE SUB_QTY >= 7)", " 字段 大于等于 七", {2}},
        {"BS", bs, picked(eq, QStringLiteral("Cherry"), QStringLiteral("A.NAME = 'Cherry'")), urSql_Server, multi,
         "A.NAME = 'Cherry'", " 字段 等于 Cherry", {5}},
        {"LBS", lbs, picked(eq, QStringLiteral("一"), QStringLiteral("SUB_QTY = 1")), urSql_Server, multi,
         "ID IN (SELECT SUB_OWNER FROM FIND_SUB WHERE SUB_QTY = 1)", " 字段 等于 一", {3}},
        {"BT ignores the relation", bt, input(ne, QStringLiteral(" PPL ")), urSql_Server, multi,
         "A.NAME LIKE '%PPL%' ESCAPE '\\'", " 字段 等于  PPL ", {1, 4}},
    };
}

// The parameter is the database to run on, so the same body is reported as a separate test for
// each backend.
class FindConditionTest : public ::testing::TestWithParam<db::Backend> {};

} // namespace

// Needs no database, and therefore also covers the Access rows that the next test leaves out.
TEST(FindCondition, EveryKindGivesItsTextAndLine)
{
    for (const Case &c : cases()) {
        // Puts the case name into the failure messages of this pass; the assertions below would
        // otherwise not tell which row failed.
        SCOPED_TRACE(c.name);
        const TFindConditionResult r = BuildFindCondition(c.field, c.in, c.dialect, c.builder);
        // A refusal ends the test here, because an empty piece would only produce misleading
        // differences. The rows after it are then not checked.
        ASSERT_TRUE(r.Ok) << r.Message.toStdString();
        EXPECT_EQ(r.Piece, c.piece);
        // The line is made from the builder's results and not from the raw input. With a locked
        // relation the chosen one gives way to "等于": the BF case picks "不等于" and still expects "
        // 字段 等于 未归还". The empty first argument means no connector, as for the first line of a
        // list.
        EXPECT_EQ(FindConditionLine({}, QStringLiteral("字段"), c.in.Relation, r.RelationLocked, r.Value), c.line);
    }
}

// Shows that the exact texts checked above are also valid SQL with the intended meaning. SQL
// Server pieces run here too, so the test database has to cope with ISNULL and Datepart, which
// neither SQLite nor PostgreSQL has built in.
TEST_P(FindConditionTest, EveryConditionSelectsItsRows)
{
    // Only this backend needs a server, so the requirement is stated before a connection is tried.
    if (GetParam() == db::Backend::PostgreSQL)
        REQUIRE_POSTGRES();
    // One database serves all rows of the loop. The conditions only select, so no row can disturb
    // the result of a later one.
    FindTestDatabase database(GetParam());
    ASSERT_TRUE(database.isOpen());
    for (const Case &c : cases()) {
        // Access date functions such as YEAR(DAY) have no backend here; their text is covered by
        // the previous test.
        if (!c.run)
            continue;
        SCOPED_TRACE(c.name);
        const TFindConditionResult r = BuildFindCondition(c.field, c.in, c.dialect, c.builder);
        ASSERT_TRUE(r.Ok);
        // The bare piece is handed over as the condition. An extra or a missing id fails as much
        // as an error in the SQL.
        EXPECT_EQ(database.selectedIds(r.Piece), c.ids);
    }
}

// Adding a backend means adding its value here and a name for it in the generator below.
INSTANTIATE_TEST_SUITE_P(Backends, FindConditionTest,
                         ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names. Without the generator the runs would be numbered and not
                             // named.
                             return std::string(info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });

// Inputs from which no condition may be made. Each row fixes the message and the editor that
// should receive the focus, since the form relies on both to lead the user back to the wrong
// entry.
TEST(FindCondition, RefusalsNameTheirMessageAndEditor)
{
    const TFieldsData text = field(QStringLiteral("NAME"), QStringLiteral("C"), QStringLiteral("T"));
    const TFieldsData ym = field(QStringLiteral("DAY"), QStringLiteral("D"), QStringLiteral("Y"));
    const TFieldsData date = field(QStringLiteral("DAY"), QStringLiteral("D"), QStringLiteral("D"));
    // The three picker kinds are refused for reasons typed kinds do not have: nothing was picked,
    // or the text no longer equals what the picker returned.
    const TFieldsData es = field(QStringLiteral("X"), QStringLiteral("C"), QStringLiteral("ES"), {}, QStringLiteral("NAME"));
    const TFieldsData bf = field(QStringLiteral("X"), QStringLiteral("C"), QStringLiteral("BF"));
    const TFieldsData bs = field(QStringLiteral("X"), QStringLiteral("C"), QStringLiteral("BS"));
    const TFieldsData choice = field(QStringLiteral("NAME"), QStringLiteral("C"), QStringLiteral("B"));
    // These messages are shared by several rows, because a wrong length and wrong content give the
    // same text.
    const QString yearFormat = QStringLiteral("错误的年份,正确的年份如2000年是:“2000”");
    const QString monthFormat = QStringLiteral("错误的月份,正确的月份如8月是:“08”");
    const QString dateFormat = QStringLiteral("错误的日期格式,正确的日期格式如2000年8月8日是:“2000-08-08”");
    // One refused input. The dialect is not part of the row, as the loop uses urSql_Server for all
    // of them.
    struct Refusal {
        const char *name;
        TFieldsData field;
        TFindConditionInput in;
        TFindBuilder builder;
        QString message;
        TFindFocus focus;
    };
    // Length alone is not enough: "20x3" has four characters but is no number, and "2003-02-30"
    // has ten but no such day exists. The reverse holds too, as "2003-8-08" names a real day and
    // is refused for its missing zero. A changed pick is caught by comparing texts: the box holds
    // "ab", the picker gave "a", and the id "1" does not help. BLS, LDT and BT make conditions in
    // the multi builder, so their rows use the simple one.
    const QList<Refusal> refusals = {
        {"empty text", text, input(eq, {}), multi, "必须有一个查找的值", TFindFocus::TextEdit},
        {"empty choice", choice, input(eq, {}), simple, "必须有一个查找的值", TFindFocus::ChoiceList},
        {"no year", ym, yearMonth(eq, {}, "08"), multi, "必须有一个查找的年份", TFindFocus::YearEdit},
        {"short year", ym, yearMonth(eq, "03", "08"), multi, yearFormat, TFindFocus::YearEdit},
        {"year not digits", ym, yearMonth(eq, "20x3", "08"), simple, yearFormat, TFindFocus::YearEdit},
        {"no month", ym, yearMonth(eq, "2003", {}), multi, "必须有一个查找的月份", TFindFocus::MonthEdit},
        {"short month", ym, yearMonth(eq, "2003", "8"), multi, monthFormat, TFindFocus::MonthEdit},
        {"no date", date, input(eq, {}), multi, "必须有一个查找的日期", TFindFocus::DateEdit},
        {"short date", date, input(eq, QStringLiteral("2003-8-08")), multi, dateFormat, TFindFocus::DateEdit},
        {"ten characters but no date", date, input(eq, QStringLiteral("2003-02-30")), simple, dateFormat,
         TFindFocus::DateEdit},
        {"ES nothing picked", es, picked(eq, QStringLiteral("a"), {}), multi, "必须从弹出的窗口里选择一个值",
         TFindFocus::DateEdit},
        {"ES picked value changed", es, picked(eq, QStringLiteral("ab"), QStringLiteral("1"), QStringLiteral("a")), multi,
         "选择出来的值不能改变", TFindFocus::DateEdit},
        {"BF nothing picked", bf, picked(eq, QStringLiteral("a"), {}), multi, "必须从弹出的窗口里选择一个值",
         TFindFocus::DateEdit},
        {"BS empty", bs, picked(eq, {}, QStringLiteral("A = 1")), multi, "必须有一个查找的值", TFindFocus::DateEdit},
        // Kinds whose condition would be the relation alone.
        {"LT", field(QStringLiteral("NAME"), QStringLiteral("C"), QStringLiteral("LT")), input(eq, QStringLiteral("a")), multi,
         FindNoConditionMessage, TFindFocus::FieldList},
        {"MAX", field(QStringLiteral("NAME"), QStringLiteral("C"), QStringLiteral("MAX")), input(eq, QStringLiteral("a")), multi,
         FindNoConditionMessage, TFindFocus::FieldList},
        {"D on a number column", field(QStringLiteral("AMOUNT"), QStringLiteral("N"), QStringLiteral("D")),
         input(eq, QStringLiteral("2003-12-05")), multi, FindNoConditionMessage, TFindFocus::FieldList},
        {"BLS in the single builder", field(QStringLiteral("NAME"), QStringLiteral("C"), QStringLiteral("BLS")),
         input(eq, QStringLiteral("a")), simple, FindNoConditionMessage, TFindFocus::FieldList},
        {"LDT in the single builder", field(QStringLiteral("NAME"), QStringLiteral("C"), QStringLiteral("LDT")),
         input(eq, QStringLiteral("a")), simple, FindNoConditionMessage, TFindFocus::FieldList},
        {"BT in the single builder", field(QStringLiteral("NAME"), QStringLiteral("C"), QStringLiteral("BT")),
         input(eq, QStringLiteral("a")), simple, FindNoConditionMessage, TFindFocus::FieldList},
        {"unknown kind", field(QStringLiteral("NAME"), QStringLiteral("C"), QStringLiteral("Q")), input(eq, QStringLiteral("a")),
         multi, FindNoConditionMessage, TFindFocus::FieldList},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        const TFindConditionResult result = BuildFindCondition(r.field, r.in, urSql_Server, r.builder);
        EXPECT_FALSE(result.Ok);
        // A refusal must leave no partial SQL behind that a caller could append to its list.
        EXPECT_TRUE(result.Piece.isEmpty());
        EXPECT_EQ(result.Message, r.message);
        // The cast makes a failure print plain numbers, which can be looked up in the enum.
        EXPECT_EQ(int(result.Focus), int(r.focus));
    }
}

// Covers both directions of the connectors: putting one before a line, and taking it off when a
// line or piece moves to the first place, as happens when the condition before it is removed.
TEST(FindCondition, LinesAndPiecesWithConnectors)
{
    // Two spaces stand between connector and field name. The line keeps the single leading space
    // that it has without a connector.
    EXPECT_EQ(FindConditionLine(FindAndLine, QStringLiteral("名称"), QStringLiteral("相似"), false, QStringLiteral("a")),
              QStringLiteral(" 并且  名称 相似 a"));
    // With the lock set, the "相似" passed in is replaced by "等于" in the text.
    EXPECT_EQ(FindConditionLine(FindOrLine, QStringLiteral("名称"), QStringLiteral("相似"), true, QStringLiteral("a")),
              QStringLiteral(" 或着  名称 等于 a"));
    // Removing the connector leaves one leading space, so the result equals a line that was first
    // from the start.
    EXPECT_EQ(FindLineAsFirst(QStringLiteral(" 并且  名称 相似 a")), QStringLiteral(" 名称 相似 a"));
    EXPECT_EQ(FindLineAsFirst(QStringLiteral(" 或着  名称 等于 a")), QStringLiteral(" 名称 等于 a"));
    // A line without a connector comes back unchanged, so the call does no harm on one that is
    // already first.
    EXPECT_EQ(FindLineAsFirst(QStringLiteral(" 名称 相似 a")), QStringLiteral(" 名称 相似 a"));
    // A piece loses the connector with the spaces around it, so the SQL starts directly with the
    // column.
    EXPECT_EQ(FindPieceAsFirst(QStringLiteral(" and NAME = 'a'")), QStringLiteral("NAME = 'a'"));
    EXPECT_EQ(FindPieceAsFirst(QStringLiteral(" or NAME = 'a'")), QStringLiteral("NAME = 'a'"));
    EXPECT_EQ(FindPieceAsFirst(QStringLiteral("NAME = 'a'")), QStringLiteral("NAME = 'a'"));
}

// The clean-up keeps what follows a separator and drops what follows a question mark. The builders
// differ in whether the full-width question mark counts.
TEST(FindCondition, TypedTextIsCleanedAtSeparators)
{
    struct Typed {
        QString text;
        TFindBuilder builder;
        QString cleaned;
    };
    // At most three semicolons are cut: "a;b;c;d" style input gives "d", but "a;b;c;d;e" keeps
    // "d;e". The cut at "?" comes before that: "x;abc?d;ef" first becomes "x;abc" and then "abc",
    // whereas the other order would give "ef". A full-width semicolon works like a plain one, but
    // a full-width question mark ends the text only in the simple builder.
    const QList<Typed> typed = {
        {QStringLiteral("  abc  "), multi, QStringLiteral("abc")},
        {QStringLiteral("a;b"), multi, QStringLiteral("b")},
        {QStringLiteral("a; b ;c;d"), multi, QStringLiteral("d")},
        {QStringLiteral("a;b;c;d;e"), multi, QStringLiteral("d;e")},
        {QStringLiteral("甲；乙；丙"), multi, QStringLiteral("丙")},
        {QStringLiteral("abc?def"), multi, QStringLiteral("abc")},
        {QStringLiteral("x;abc?d;ef"), multi, QStringLiteral("abc")},
        {QStringLiteral("abc？def"), multi, QStringLiteral("abc？def")},
        {QStringLiteral("abc？def"), simple, QStringLiteral("abc")},
        {QStringLiteral("a;bc？d"), simple, QStringLiteral("bc")},
    };
    for (const Typed &t : typed)
        EXPECT_EQ(FindCleanTypedText(t.text, t.builder), t.cleaned) << t.text.toStdString();
}
