// The checks TZQQuery runs before it saves: required values, number and date texts, duplicate
// and existence checks against the database, questions asked once per condition, and
// collected messages.

#include "ZQQueryFixture.h"
#include "lib/ZQFileUnit.h"

#include <QDate>

using namespace zqtest;
using testsupport::Responder;

namespace {

// Builds a visible column rule that the save check applies to the field's text. The cases below
// use type "C" for text, "N" for a number and "D" for a date; the rule asks for a value when
// required is set.
TFieldsData column(const QString &field, const QString &caption, const QString &type, bool required = false)
{
    TFieldsData f;
    f.FieldName = field;
    f.DisplayName = caption;
    f.TypeCode = type;
    f.IsRequired = required;
    f.IsVisible = true;
    return f;
}

// Builds a rule that stops the save when a T_ITEM row already holds the field's value. Its one key
// part compares the field with the column of the same name. The extra text is put behind that
// comparison, so it has to bring its own " AND ".
TCheckData duplicateOf(const QString &field, const QString &message, const QString &extra = {})
{
    TCheckData c;
    c.SqlHead = "SELECT ITEM_ID FROM T_ITEM WHERE ";
    c.KeyField = field;
    c.MustBeAbsent = true;
    c.FailMessage = message;
    c.ExtraCondition = extra;
    // With IsEditing set, a taken value is reported with the rule's message and is not replaced by
    // a newly drawn number.
    c.IsEditing = true;
    c.KeyParts[0] = TCheckFieldsData{field, field, {}, {}, "C"};
    return c;
}

// Starts each test with rows A1 and A2 in T_ITEM and an open window that saves through cached
// updates. A test calls appendRow, sets further fields, and ends the row with SaveData or
// CancelData.
class RowChecks : public BackendTest {
public:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skip in the base SetUp returns from that method alone. The database pointer is still
        // null then, so the inserts below must not be reached.
        if (IsSkipped())
            return;
        insertItem(*database, "A1", "第一");
        insertItem(*database, "A2", "第二");
        w = std::make_unique<ItemWindow>();
        w->cached();
        // Both rule arrays are handed over while still empty. The tests fill or change them later
        // and expect the next save to follow the change.
        w->query->SetFieldsData(fields);
        w->query->SetCheckData(checks);
        w->query->OpenData();
    }
    void TearDown() override
    {
        // The window and its query go before the database they are connected to. The explicit
        // reset also releases them ahead of the rule arrays, which as later members would
        // otherwise be destroyed first.
        w.reset();
        BackendTest::TearDown();
    }
    // Leaves the new row unsaved in insert state, so that a test can set more fields before it
    // saves or cancels.
    void appendRow(const QString &id, const QString &name)
    {
        w->query->AppendData();
        w->query->fieldByName("ITEM_ID").setAsString(id);
        w->query->fieldByName("ITEM_NAME").setAsString(name);
    }

    std::unique_ptr<ItemWindow> w;
    TFieldsDataArray fields;
    TCheckDataArray checks;
};

} // namespace

// Each case puts a single rule into fields, appends a row and saves it. An expected message means
// that the save must abort; otherwise the row is stored, and a rewritten date is read back through
// the second connection.
TEST_P(RowChecks, ColumnChecksStopTheSaveWithOneMessage)
{
    struct Case {
        const char *what;
        TFieldsData column;
        QString name, date;
        QString message;        // empty: saved
        QString savedDate;
    };
    TFieldsData shown = column("ITEM_NAME", "名称", "C", true);
    // The row's ITEM_NAME stays empty in this case, but the required check passes because the
    // rule's EditControl shows text. The editor is released at the end of the test, before
    // TearDown deletes the form that it was created on.
    auto editor = std::make_unique<TZQEdit>(w->form);
    editor->setText("显示");
    shown.EditControl = editor.get();
    // Accepted dates are stored with four-digit years and padded parts: "09-1-5" becomes
    // 2009-01-05, while "70-1-5" falls into the last century as 1970-01-05. The final rule is
    // required and numeric, yet it is passed over because the query has no such field.
    const std::vector<Case> cases = {
        {"required and empty", column("ITEM_NAME", "名称", "C", true), "", "", "名称必须有一个值", {}},
        {"required, the editor shows text", shown, "", "", {}, {}},
        {"number", column("ITEM_NAME", "名称", "N"), "12.5", "", {}, {}},
        {"not a number", column("ITEM_NAME", "名称", "N"), "12x", "", "名称是错误的数据", {}},
        {"date rewritten", column("ITEM_DATE", "日期", "D"), "x", "2009-1-5", {}, "2009-01-05"},
        {"two-digit year", column("ITEM_DATE", "日期", "D"), "x", "09-1-5", {}, "2009-01-05"},
        {"two-digit year of the last century", column("ITEM_DATE", "日期", "D"), "x", "70-1-5", {}, "1970-01-05"},
        {"not a date", column("ITEM_DATE", "日期", "D"), "x", "2009-13-45", "日期是错误的数据", {}},
        {"another separator", column("ITEM_DATE", "日期", "D"), "x", "2009/1/5", "日期是错误的数据", {}},
        {"month first", column("ITEM_DATE", "日期", "D"), "x", "01/05/2009", "日期是错误的数据", {}},
        {"a column that is no field", column("NO_SUCH", "无", "N", true), "x", "", {}, {}},
    };
    ApplyProgramDateSettings();   // as every window's base form does
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fields.clear();
        fields.append(c.column);
        Responder responder;
        if (!c.message.isEmpty())
            responder.message(ui::mrOk, c.message);
        // Saved rows stay in the table, so each case takes a fresh key, C1, C2 and so on. A
        // repeated key would make the database refuse the row for a reason that has nothing to do
        // with the rule.
        const QString id = QString("C%1").arg(++n);
        appendRow(id, c.name);
        if (!c.date.isEmpty())
            w->query->fieldByName("ITEM_DATE").setAsString(c.date);
        // A failing check ends SaveData with core::Abort, the one exception that abortsSilently
        // catches. A database error would pass through it and fail the test.
        const bool stopped = abortsSilently([&] { w->query->SaveData(); });
        EXPECT_EQ(stopped, !c.message.isEmpty());
        if (stopped) {
            // A refused row remains in insert state for correction, so it has to be cancelled
            // before the next case appends its own.
            EXPECT_EQ(w->query->state(), db::dsInsert);
            w->query->CancelData();
        } else if (!c.savedDate.isEmpty()) {
            EXPECT_EQ(database->value("SELECT ITEM_DATE FROM T_ITEM WHERE ITEM_ID = :ID", {{"ID", id}}).toString(),
                      c.savedDate);
        }
        EXPECT_TRUE(responder.allAnswered());
    }
}

// A date part of a check compares the day that the program's date settings read from the value.
TEST_P(RowChecks, DateKeyPartsAreReadByTheProgramsDateSettings)
{
    ApplyProgramDateSettings();
    TCheckData rule = duplicateOf("ITEM_ID", "重复");
    // The "D" part comes second, so its value is bound behind the id and is found in params[1].
    rule.KeyParts[1] = TCheckFieldsData{"ITEM_DATE", "ITEM_DATE", {}, {}, "D"};
    struct Case {
        QString typed;
        QVariant bound;
    };
    const Case cases[] = {
        {"2009-01-05", QDate(2009, 1, 5)},
        {"09-1-5", QDate(2009, 1, 5)},
        {"70-12-31", QDate(1970, 12, 31)},
        {"2009/1/5", QString("2009/1/5")},     // no date here: compared as the text it is
        {"01/05/2009", QString("01/05/2009")},
    };
    appendRow("K1", "键");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        w->query->fieldByName("ITEM_DATE").setAsString(c.typed);
        QVariantList params;
        bool changed = false;
        // The statement is built directly, without a save, so that its text and bound values can
        // be compared. The text stays the same for readable and unreadable dates; the difference
        // is in the bound value.
        const QString sql = w->query->BuildUniqueWhere(rule, params, changed);
        EXPECT_EQ(sql, "SELECT ITEM_ID FROM T_ITEM WHERE ITEM_ID = ? and ITEM_DATE = ?");
        ASSERT_EQ(params.size(), 2);
        EXPECT_EQ(params[1], c.bound);
    }
    w->query->CancelData();
}

// Dates typed into a date field are read by the same settings.
TEST_P(RowChecks, TypedDatesOfDateFieldsFollowTheProgramsDateSettings)
{
    ApplyProgramDateSettings();
    database->exec("CREATE TABLE T_DAYS (DAY_ID VARCHAR(4) NOT NULL PRIMARY KEY, DAY_DATE DATETIME)");
    database->exec("INSERT INTO T_DAYS (DAY_ID) VALUES ('D1')");
    db::Query q;
    q.setDatabaseName(DossaroSQLDataBase);
    // This query has no update object, so it requests a live result before it is edited.
    q.setRequestLive(true);
    q.sql().setText("SELECT DAY_ID, DAY_DATE FROM T_DAYS");
    q.open();
    q.edit();
    db::Field &day = q.fieldByName("DAY_DATE");
    struct Case {
        QString typed;
        QDateTime stored;   // invalid: refused
    };
    const Case cases[] = {
        {"2009-1-5", QDateTime(QDate(2009, 1, 5), QTime(0, 0))},
        {"09-1-5", QDateTime(QDate(2009, 1, 5), QTime(0, 0))},
        {"2009-01-05 10:30:00", QDateTime(QDate(2009, 1, 5), QTime(10, 30))},
        {"2009/1/5", {}},
        {"01/05/2009", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each text starts from an empty field, so a date left by the case before cannot pass for
        // the new one.
        day.clear();
        bool refused = false;
        try {
            // setText refuses an unreadable text with ConvertError, whereas the character columns
            // above accept it and leave the complaint to the check at saving.
            day.setText(c.typed);
        } catch (const core::ConvertError &) {
            refused = true;
        }
        EXPECT_EQ(refused, !c.stored.isValid());
        if (c.stored.isValid()) {
            EXPECT_EQ(day.asDateTime(), c.stored);
        }
    }
    q.cancel();
}

// The first save changes the name of A1 and keeps its key, so the broken rule must not run. The
// second changes the key from A1 to A5, so the statement runs, fails on the unknown column and
// stops the save with the general database message instead of the rule's own.
TEST_P(RowChecks, DuplicatesAreLookedForOnlyWhenTheKeyIsNewOrChanged)
{
    // The extra condition names no column: any statement that runs fails, which tells whether
    // the check ran.
    checks.append(duplicateOf("ITEM_ID", "编号重复", " AND NO_SUCH_COLUMN = 1"));
    Responder responder;
    ASSERT_TRUE(w->query->locate("ITEM_ID", "A1"));
    w->query->EditData();
    w->query->fieldByName("ITEM_NAME").setAsString("只改名称");
    w->query->SaveData();                       // key unchanged: no statement
    EXPECT_TRUE(responder.shown().isEmpty());

    w->query->EditData();
    w->query->fieldByName("ITEM_ID").setAsString("A5");
    responder.message(ui::mrOk, "数据库操作过程发生错误");
    EXPECT_TRUE(abortsSilently([&] { w->query->SaveData(); }));
    w->query->CancelData();

    // Replacing the array element gives the query a working rule. The key A2 is then refused, and
    // the same pending row can be saved once its key becomes A3, which makes three rows.
    checks[0] = duplicateOf("ITEM_ID", "编号重复");
    appendRow("A2", "重复");
    responder.message(ui::mrOk, "编号重复");
    EXPECT_TRUE(abortsSilently([&] { w->query->SaveData(); }));
    w->query->fieldByName("ITEM_ID").setAsString("A3");
    w->query->SaveData();
    EXPECT_EQ(database->count("T_ITEM"), 3);

    // A rule whose key field the query lacks, or whose head is empty, never runs.
    checks[0].KeyField = "NO_SUCH";
    appendRow("A1", "跳过");
    EXPECT_ANY_THROW(w->query->SaveData());     // the database refuses the duplicate key itself
    w->query->CancelData();
    checks[0] = duplicateOf("ITEM_ID", "编号重复");
    checks[0].SqlHead = "  ";
    appendRow("A4", "无头");
    w->query->SaveData();
    // A1, A2, A3 and A4 are stored; the second A1 was refused by the primary key and cancelled.
    EXPECT_EQ(database->count("T_ITEM"), 4);
    EXPECT_TRUE(responder.allAnswered());
}

// The rule fails when all used parts match one row. The name of A1 together with 12.5 is a
// duplicate, while the same name with 12.75 is accepted. The lower-case "n" works as the number
// type.
TEST_P(RowChecks, KeysOfSeveralPartsCompareEachByItsType)
{
    database->exec("UPDATE T_ITEM SET AMOUNT = 12.5 WHERE ITEM_ID = 'A1'");
    TCheckData pair = duplicateOf("ITEM_NAME", "名称和金额重复");
    pair.KeyParts[0] = TCheckFieldsData{"ITEM_NAME", "ITEM_NAME", {}, {}, "C"};
    pair.KeyParts[1] = TCheckFieldsData{"AMOUNT", "AMOUNT", {}, {}, "n"};
    // An empty field name switches the part off even though a column is given, so ITEM_ID takes no
    // part in the comparison.
    pair.KeyParts[2] = TCheckFieldsData{"", "ITEM_ID", {}, {}, "C"};      // unused part
    checks.append(pair);
    Responder responder;
    appendRow("A3", "第一");
    w->query->fieldByName("AMOUNT").setAsFloat(12.5);
    responder.message(ui::mrOk, "名称和金额重复");
    EXPECT_TRUE(abortsSilently([&] { w->query->SaveData(); }));
    w->query->fieldByName("AMOUNT").setAsFloat(12.75);
    w->query->SaveData();
    EXPECT_EQ(database->count("T_ITEM", "ITEM_NAME = '第一'"), 2);
    EXPECT_TRUE(responder.allAnswered());
}

// An AskOnly rule turns its message into a question by adding " ?". Yes lets the save go on and No
// aborts it, leaving the row in insert state.
TEST_P(RowChecks, QuestionsAreAskedOncePerConditionUntilANo)
{
    TCheckData ask = duplicateOf("ITEM_NAME", "名称已有，是否继续");
    ask.KeyParts[0] = TCheckFieldsData{"ITEM_NAME", "ITEM_NAME", {}, {}, "C"};
    ask.AskOnly = true;
    checks.append(ask);
    // One Yes answers both rules, since the answer is remembered for the statement with its values
    // and not for the rule.
    checks.append(ask);                         // a second rule with the same statement
    Responder responder;

    appendRow("A3", "第一");
    responder.message(ui::mrYes, "名称已有，是否继续 ?");
    w->query->SaveData();
    EXPECT_EQ(responder.shown().size(), 1);
    EXPECT_EQ(database->count("T_ITEM", "ITEM_NAME = '第一'"), 2);

    // No stops the save; the next attempt asks again.
    responder.clear();
    appendRow("A4", "第二");
    responder.message(ui::mrNo, "名称已有，是否继续 ?");
    EXPECT_TRUE(abortsSilently([&] { w->query->SaveData(); }));
    EXPECT_EQ(w->query->state(), db::dsInsert);
    responder.message(ui::mrYes, "名称已有，是否继续 ?");
    w->query->SaveData();
    EXPECT_EQ(responder.shown().size(), 2);

    // A Yes followed by another failing check: the next attempt does not ask again.
    checks.append(duplicateOf("ITEM_ID", "编号重复"));
    checks[2].IsEditing = true;
    responder.clear();
    appendRow("A1", "第二");
    responder.message(ui::mrYes, "名称已有，是否继续 ?").message(ui::mrOk, "编号重复");
    EXPECT_TRUE(abortsSilently([&] { w->query->SaveData(); }));
    // Changing the id leaves the name question's condition as it was, so the earlier Yes still
    // holds. The two messages counted below are that question and the duplicate id, both from the
    // first attempt.
    w->query->fieldByName("ITEM_ID").setAsString("A5");
    w->query->SaveData();
    EXPECT_EQ(responder.shown().size(), 2);
    EXPECT_TRUE(responder.allAnswered());
}

// With CollectCheckMessages set, failures go into CheckMessages and no dialog appears. Two failed
// attempts on the same duplicate leave its text there once.
TEST_P(RowChecks, CollectedMessagesAreKeptOnceAndStillStopTheSave)
{
    checks.append(duplicateOf("ITEM_ID", "编号重复"));
    w->query->CollectCheckMessages = true;
    Responder responder;
    appendRow("A1", "重复");
    EXPECT_TRUE(abortsSilently([&] { w->query->SaveData(); }));
    EXPECT_TRUE(abortsSilently([&] { w->query->SaveData(); }));
    EXPECT_EQ(w->query->CheckMessages, "编号重复");
    checks.append(duplicateOf("ITEM_ID", "另一条"));
    // Emptying the head switches the first rule off, so the next save fails on the second rule
    // alone. The earlier text is still kept, and the new one follows it after a line feed and a
    // carriage return, in that order.
    checks[0].SqlHead.clear();
    EXPECT_TRUE(abortsSilently([&] { w->query->SaveData(); }));
    EXPECT_EQ(w->query->CheckMessages, "编号重复\n\r另一条");
    EXPECT_TRUE(responder.shown().isEmpty());
    w->query->CancelData();
}

// With MustBeAbsent off the rule works the other way round: a found row lets the save pass, and a
// lookup without a result stops it.
TEST_P(RowChecks, ExistenceChecksFillColumnsFromTheFoundRow)
{
    database->exec("CREATE TABLE T_REF (CODE VARCHAR(10) NOT NULL PRIMARY KEY, NAME1 VARCHAR(20), NAME2 VARCHAR(20))");
    database->exec("INSERT INTO T_REF (CODE, NAME1, NAME2) VALUES ('R1', '甲', '乙')");
    TCheckData exists;
    exists.SqlHead = "SELECT NAME1, NAME2 FROM T_REF WHERE ";
    exists.KeyField = "MASTER_ID";
    exists.MustBeAbsent = false;
    exists.SkipIfEmpty = true;
    exists.FailMessage = "没有这个编号";
    // The fill fields take the selected columns by position: NAME1 goes to ITEM_NAME and NAME2 to
    // EDIT_NAME. For R1 the saved row therefore receives 甲 and 乙.
    exists.FillFields = "ITEM_NAME, EDIT_NAME";
    // The first name is the field of the row being saved, the second the column searched in T_REF.
    exists.KeyParts[0] = TCheckFieldsData{"MASTER_ID", "CODE", {}, {}, "C"};
    checks.append(exists);
    Responder responder;

    appendRow("A3", "");
    w->query->fieldByName("MASTER_ID").setAsString("R1");
    w->query->SaveData();
    EXPECT_EQ(database->value("SELECT ITEM_NAME FROM T_ITEM WHERE ITEM_ID = 'A3'").toString(), "甲");
    EXPECT_EQ(database->value("SELECT EDIT_NAME FROM T_ITEM WHERE ITEM_ID = 'A3'").toString(), "乙");

    appendRow("A4", "x");
    w->query->fieldByName("MASTER_ID").setAsString("R9");
    responder.message(ui::mrOk, "没有这个编号");
    EXPECT_TRUE(abortsSilently([&] { w->query->SaveData(); }));
    // An empty key with SkipIfEmpty skips the rule.
    w->query->fieldByName("MASTER_ID").setAsString("");
    w->query->SaveData();
    // A fixed value is compared instead of the field's.
    checks[0].KeyParts[0].FixedValue = "R1";
    appendRow("A5", "x");
    // R9 alone would fail as it did above. The save passes and fills in 甲 because the lookup uses
    // the fixed R1.
    w->query->fieldByName("MASTER_ID").setAsString("R9");
    w->query->SaveData();
    EXPECT_EQ(database->value("SELECT ITEM_NAME FROM T_ITEM WHERE ITEM_ID = 'A5'").toString(), "甲");
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(RowChecks, AScopedDuplicateBindsTheValuesOfItsScope)
{
    // Names must be unique within one master; the master ids hold an apostrophe.
    database->exec("UPDATE T_ITEM SET MASTER_ID = 'M''1'");
    // The question mark in the extra condition takes its value from ExtraParams, behind the values
    // of the key parts. The order of the values must follow the order of the marks in the
    // statement.
    TCheckData scoped = duplicateOf("ITEM_NAME", "名称重复", " AND MASTER_ID = ?");
    scoped.KeyParts[0] = TCheckFieldsData{"ITEM_NAME", "ITEM_NAME", {}, {}, "C"};
    scoped.ExtraParams = {QStringLiteral("M'1")};
    checks.append(scoped);
    Responder responder;
    appendRow("A3", "第一");
    w->query->fieldByName("MASTER_ID").setAsString("M'1");
    responder.message(ui::mrOk, "名称重复");
    EXPECT_TRUE(abortsSilently([&] { w->query->SaveData(); }));
    w->query->CancelData();

    // The scope now names a master without rows, so the same name is no duplicate there. Key A3 is
    // free again because the first attempt was cancelled.
    checks[0].ExtraParams = {QStringLiteral("M'2")};
    appendRow("A3", "第一");
    w->query->fieldByName("MASTER_ID").setAsString("M'2");
    w->query->SaveData();
    EXPECT_EQ(database->count("T_ITEM", "ITEM_NAME = '第一'"), 2);
    EXPECT_TRUE(responder.allAnswered());
}

// TEST_P only defines the tests; this line creates their runs, one set for each backend.
ZQ_BOTH_BACKENDS(RowChecks);
