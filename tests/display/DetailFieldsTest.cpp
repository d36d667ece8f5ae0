// What the detail list and the detail query window build from the field configuration: the
// descriptors (types, widths, footers, hidden tails, table aliases), print fields, sort lists,
// caption globals, field order, duplicate rules, and the default rows seeded into empty tables.
#include "DisplayFixture.h"

#include "components/ZQQueryUnit.h"
#include "display/DetailFieldsUnit.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSql.h"

using namespace displaytest;
using testsupport::Responder;

namespace {

// Ties the display fixture to the two forms in which the field configuration is read: a plain open
// query for the array builders, and a cached-update query for the seeding functions. Both run the
// text from FieldConfigSql, so a test only writes configuration rows, opens one of the two and
// hands it to the function it checks.
class DetailFields : public DisplayTest {
public:
    // The query comes back open and holds what the table contained at that moment. A test that
    // changes configuration rows afterwards has to call this again, as the tests with a DELETE do;
    // the query it already has is not refreshed.
    std::unique_ptr<db::Query> rows(bool detail = true)
    {
        auto q = std::make_unique<db::Query>();
        q->setDatabaseName(DossaroSQLDataBase);
        q->sql().setText(FieldConfigSql(detail ? QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE")
                                               : QStringLiteral("SYS_ARCHIVE_FIELD_TABLE")));
        q->open();
        return q;
    }
    // The configuration query as the windows hold it: cached updates through its update object.
    std::unique_ptr<TZQQuery> configQuery(bool detail, db::UpdateSql &update)
    {
        const QString table = detail ? QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE") : QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");
        auto q = std::make_unique<TZQQuery>();
        q->setDatabaseName(DossaroSQLDataBase);
        // Cached updates, the update object and the SQL text are all set before OpenData, so the
        // query is already in its final mode when it reads its first row.
        q->setCachedUpdates(true);
        FillFieldConfigUpdateSql(update, table);
        // The query keeps a pointer to the caller's update object, so that object has to outlive
        // it. The tests declare the UpdateSql first and the query after it; locals are destroyed
        // in reverse order, so the query goes first.
        q->setUpdateObject(&update);
        q->sql().setText(FieldConfigSql(table));
        q->OpenData();
        return q;
    }
    // Five configured detail columns of every kind.
    void fiveColumns()
    {
        // The last two arguments are the sort mark and the duplicate flag: "是" puts the column in
        // the sort lists, 1 asks for a warning on duplicates. This column carries both, and the
        // tests below rely on that for their expected sort lists and rule counts.
        fieldRow(true, "DETAIL_ARCHIVE_ID", "盒内编号", "String", "T", 20, 1, "是", 1);
        fieldRow(true, "DETAIL_ARCHIVE_NAME", "题名", "String", "T", 80, 2);
        fieldRow(true, "DETAIL_NUMBER_FIELD1", "页数", "Integer", "T", 8, 3, "是");
        // The order numbers jump from 3 to 5 here, while the expected descriptors stay contiguous:
        // a gap in the numbering leaves no empty entry. The flag on a date column is deliberate
        // too, since the duplicate rule test expects no rule from it.
        fieldRow(true, "DETAIL_DATE_FIELD1", "形成日期", "Date", "D", 10, 5, {}, 1);
        fieldRow(true, "DETAIL_TEXT_FIELD3", "责任者", "String", "DT", 20, 6, {}, 1);
    }
};

// One expected descriptor. There is no member for IsRequired, because expectEntries wants it false
// on every entry. Captions and footers are decoded as UTF-8 since they hold Chinese text; the
// other strings are plain Latin-1 codes and names.
struct Entry {
    const char *field, *caption;
    int width;
    const char *type, *find, *alias, *footer;
    bool visible;
};

void expectEntries(const TFieldsDataArray &a, const std::vector<Entry> &expected)
{
    // A wrong length leaves the helper at once, which keeps the loop from indexing past the
    // expected vector. An ASSERT returns only from the function it stands in, so the calling test
    // still runs its remaining checks.
    ASSERT_EQ(a.length(), int(expected.size()));
    for (int i = 0; i < a.length(); ++i) {
        const Entry &e = expected[size_t(i)];
        SCOPED_TRACE(e.field);
        EXPECT_EQ(a[i].FieldName, QString::fromLatin1(e.field));
        EXPECT_EQ(a[i].DisplayName, QString::fromUtf8(e.caption));
        EXPECT_EQ(a[i].DisplayWidth, e.width);
        EXPECT_EQ(a[i].TypeCode, QString::fromLatin1(e.type));
        EXPECT_EQ(a[i].FindKind, QString::fromLatin1(e.find));
        EXPECT_EQ(a[i].TableAlias, QString::fromLatin1(e.alias));
        EXPECT_EQ(a[i].FooterText, QString::fromUtf8(e.footer));
        EXPECT_EQ(a[i].IsVisible, e.visible);
        EXPECT_FALSE(a[i].IsRequired);
    }
}

} // namespace

// A plain TEST: both functions turn text into a value, so it needs neither fixture nor database
// and runs once instead of once per backend.
TEST(DetailFieldValues, TypeCodesAndWidths)
{
    // Type names match by exact case. "Integer" gives N, while "integer" and "DATE" fall through
    // to C like an empty or unknown type.
    const std::pair<const char *, const char *> types[] = {
        {"String", "C"}, {"Integer", "N"}, {"Float", "N"}, {"Date", "D"}, {"integer", "C"}, {"DATE", "C"}, {"", "C"}};
    for (const auto &[type, code] : types)
        EXPECT_EQ(FieldTypeCode(QString::fromLatin1(type)), QString::fromLatin1(code)) << type;
    // Halves round to the even neighbour: 20.5 becomes 20 and 21.5 becomes 22. The thousands comma
    // and surrounding blanks are dropped, text that is no number gives 0, and a negative width
    // passes through unchanged.
    const std::pair<const char *, int> widths[] = {
        {"1,200", 1200}, {"20.5", 20}, {"21.5", 22}, {" 30 ", 30}, {"abc", 0}, {"", 0}, {"-2", -2}};
    for (const auto &[text, width] : widths)
        EXPECT_EQ(ConfiguredWidth(QString::fromLatin1(text)), width) << text;
}

// The list layout is the configured rows, then four audit columns, then two hidden record ids: 8 +
// 4 + 2 = 14 entries.
TEST_P(DetailFields, ListDescriptorsFromTheRows)
{
    fiveColumns();
    fieldRow(true, "DETAIL_NUMBER_FIELD2", "金额", "Float", "T", 1200, 7);
    // Two fallbacks in one row: the lower-case type ends as C, so the column gets no sum footer,
    // and the null width ends as 0.
    fieldRow(true, "DETAIL_TEXT_FIELD4", "档号", "integer", "T", QVariant(), 8);
    fieldRow(true, "DETAIL_TEXT_NOTE", "附注", "String", "T", 120, 29);
    auto q = rows();
    TFieldsDataArray fields;
    TPrintFieldsArray print;
    QStringList sortCaptions, sortFields;
    // A stale caption is planted so that the check further down proves the build overwrites the
    // global and does not merely find it already right.
    DetailTextField3Caption = QStringLiteral("旧的");
    BuildDetailFieldArrays(*q, TDetailDescriptorKind::List, fields, print, sortCaptions, sortFields);
    // Footers depend on the column: the number column gets the "合计" label, the name column
    // "@Count", and each column of type code N "@Sum". The audit and hidden entries have none, and
    // the hidden ones use their field name as caption.
    expectEntries(fields, {
        {"DETAIL_ARCHIVE_ID", "盒内编号", 20, "C", "T", "", "合计", true},
        {"DETAIL_ARCHIVE_NAME", "题名", 80, "C", "T", "", "@Count", true},
        {"DETAIL_NUMBER_FIELD1", "页数", 8, "N", "T", "", "@Sum", true},
        {"DETAIL_DATE_FIELD1", "形成日期", 10, "D", "D", "", "", true},
        {"DETAIL_TEXT_FIELD3", "责任者", 20, "C", "DT", "", "", true},
        {"DETAIL_NUMBER_FIELD2", "金额", 1200, "N", "T", "", "@Sum", true},
        {"DETAIL_TEXT_FIELD4", "档号", 0, "C", "T", "", "", true},
        {"DETAIL_TEXT_NOTE", "附注", 120, "C", "T", "", "", true},
        {"CREATE_NAME", "建档人员", 0, "C", "T", "", "", true},
        {"CREATE_DATE", "建档日期", 0, "D", "D", "", "", true},
        {"EDIT_NAME", "修改人员", 0, "C", "T", "", "", true},
        {"EDIT_DATE", "修改日期", 0, "D", "D", "", "", true},
        {"ARCHIVE_RECORD_ID", "ARCHIVE_RECORD_ID", 0, "C", "", "", "", false},
        {"DETAIL_RECORD_ID", "DETAIL_RECORD_ID", 0, "C", "", "", "", false},
    });
    // Print fields come from the configured rows only, so there are 8 against 14 descriptors. They
    // keep the same order, which is why the loop may compare both arrays at the same index.
    ASSERT_EQ(print.length(), 8);
    for (int i = 0; i < print.length(); ++i) {
        EXPECT_EQ(print[i].FieldName, fields[i].FieldName);
        EXPECT_EQ(print[i].DisplayName, fields[i].DisplayName);
        EXPECT_EQ(print[i].DataSetTag, "D");
        EXPECT_FALSE(print[i].InMasterList);
        EXPECT_TRUE(print[i].InDetailList);
    }
    // Only the rows marked "是" enter the sort lists, here the first and third. Captions and field
    // names are parallel lists, so position i in one belongs to position i in the other.
    EXPECT_EQ(sortCaptions, (QStringList{"盒内编号", "页数"}));
    EXPECT_EQ(sortFields, (QStringList{"DETAIL_ARCHIVE_ID", "DETAIL_NUMBER_FIELD1"}));
    EXPECT_EQ(DetailArchiveIdCaption, "盒内编号");
    EXPECT_EQ(DetailTextField3Caption, "责任者");
    EXPECT_EQ(DetailNumberField2Caption, "金额");
    EXPECT_EQ(DetailTextNoteCaption, "附注");
}

TEST_P(DetailFields, QueryDescriptorsCarryTheTableAliases)
{
    fiveColumns();
    auto q = rows();
    TFieldsDataArray fields;
    TPrintFieldsArray print;
    QStringList sortCaptions, sortFields;
    BuildDetailFieldArrays(*q, TDetailDescriptorKind::Query, fields, print, sortCaptions, sortFields);
    // The query layout has 5 configured, 4 audit and 3 hidden entries. Visible entries carry alias
    // A and the hidden ones none. DETAIL_RECORD_ID has a real caption here and stands before
    // ARCHIVE_RECORD_ID, the reverse of the list layout, and ARCHIVE_TYPE_ID is added at the end.
    expectEntries(fields, {
        {"DETAIL_ARCHIVE_ID", "盒内编号", 20, "C", "T", "A", "合计", true},
        {"DETAIL_ARCHIVE_NAME", "题名", 80, "C", "T", "A", "@Count", true},
        {"DETAIL_NUMBER_FIELD1", "页数", 8, "N", "T", "A", "@Sum", true},
        {"DETAIL_DATE_FIELD1", "形成日期", 10, "D", "D", "A", "", true},
        {"DETAIL_TEXT_FIELD3", "责任者", 20, "C", "DT", "A", "", true},
        {"CREATE_NAME", "建档人员", 0, "C", "T", "A", "", true},
        {"CREATE_DATE", "建档日期", 0, "D", "D", "A", "", true},
        {"EDIT_NAME", "修改人员", 0, "C", "T", "A", "", true},
        {"EDIT_DATE", "修改日期", 0, "D", "D", "A", "", true},
        {"DETAIL_RECORD_ID", "记录编号", 0, "C", "", "", "", false},
        {"ARCHIVE_RECORD_ID", "ARCHIVE_RECORD_ID", 0, "C", "", "", "", false},
        {"ARCHIVE_TYPE_ID", "ARCHIVE_TYPE_ID", 0, "C", "", "", "", false},
    });
    EXPECT_EQ(print.length(), 5);
}

TEST_P(DetailFields, BuiltInDescriptorsWithoutRows)
{
    auto q = rows();
    TFieldsDataArray fields;
    TPrintFieldsArray print;
    // The lists and caption globals start with leftovers, so the test shows that the build clears
    // or replaces them even when the configuration yields no rows.
    QStringList sortCaptions{"x"}, sortFields{"y"};
    DetailArchiveIdCaption = DetailArchiveNameCaption = DetailTextNoteCaption = QStringLiteral("旧");
    BuildDetailFieldArrays(*q, TDetailDescriptorKind::List, fields, print, sortCaptions, sortFields);
    // With no rows, three built-in columns stand in, followed by the four audit columns. This
    // fallback has neither footers nor the hidden record ids that end the configured list.
    expectEntries(fields, {
        {"DETAIL_ARCHIVE_ID", "资料编号", 20, "C", "T", "", "", true},
        {"DETAIL_ARCHIVE_NAME", "资料名称", 80, "C", "T", "", "", true},
        {"DETAIL_TEXT_NOTE", "备注", 120, "C", "T", "", "", true},
        {"CREATE_NAME", "建档人员", 0, "C", "T", "", "", true},
        {"CREATE_DATE", "建档日期", 0, "D", "D", "", "", true},
        {"EDIT_NAME", "修改人员", 0, "C", "T", "", "", true},
        {"EDIT_DATE", "修改日期", 0, "D", "D", "", "", true},
    });
    EXPECT_EQ(print.length(), 3);
    EXPECT_TRUE(sortCaptions.isEmpty());
    EXPECT_TRUE(sortFields.isEmpty());
    EXPECT_EQ(DetailArchiveIdCaption, "资料编号");
    EXPECT_EQ(DetailArchiveNameCaption, "资料名称");
    EXPECT_EQ(DetailTextNoteCaption, "备注");

    // The same arrays are filled a second time, now for the query kind: 3 built-in, 4 audit and 3
    // hidden entries make 10. The built-in columns have no alias here, while the audit columns
    // from index 3 on have A.
    BuildDetailFieldArrays(*q, TDetailDescriptorKind::Query, fields, print, sortCaptions, sortFields);
    ASSERT_EQ(fields.length(), 10);
    EXPECT_EQ(fields[0].TableAlias, "");
    EXPECT_EQ(fields[3].TableAlias, "A");
    EXPECT_EQ(fields[9].FieldName, "ARCHIVE_TYPE_ID");
    EXPECT_FALSE(fields[9].IsVisible);
}

TEST_P(DetailFields, ARebuildCarriesNothingOverAndKeepsTheSharing)
{
    fiveColumns();
    auto q = rows();
    TFieldsDataArray fields;
    // A copy taken before the first build stands for the holder of the array. It must still share
    // storage with fields after two builds of different length, so the builder has to fill the
    // array in place and not put a new one in its stead.
    const TFieldsDataArray heldByTheGrid = fields;
    TPrintFieldsArray print;
    QStringList sortCaptions, sortFields;
    BuildDetailFieldArrays(*q, TDetailDescriptorKind::List, fields, print, sortCaptions, sortFields);
    // Five configured, four audit and two hidden entries.
    ASSERT_EQ(fields.length(), 11);
    // The number column goes: the audit column that takes its entry has no footer of it.
    exec("DELETE FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE WHERE FIELD_NAME = 'DETAIL_NUMBER_FIELD1'");
    // The first query was read before the DELETE, so a new one is needed to see the four remaining
    // rows.
    q = rows();
    BuildDetailFieldArrays(*q, TDetailDescriptorKind::List, fields, print, sortCaptions, sortFields);
    ASSERT_EQ(fields.length(), 10);
    // With four configured rows left, the first audit column moves up from index 5 to index 4. Its
    // footer and type must be its own, not what the earlier build left in that entry.
    EXPECT_EQ(fields[4].FieldName, "CREATE_NAME");
    EXPECT_EQ(fields[4].FooterText, "");
    EXPECT_EQ(fields[4].TypeCode, "C");
    EXPECT_EQ(print.length(), 4);
    EXPECT_EQ(sortFields, QStringList{"DETAIL_ARCHIVE_ID"});
    EXPECT_TRUE(heldByTheGrid.sharesWith(fields));
}

// The archive side has no print or sort output, only descriptors and caption globals. Its visible
// entries carry alias B, and even its number column gets no footer. Three configured, four audit
// and two hidden entries make nine.
TEST_P(DetailFields, ArchiveFindDescriptors)
{
    fieldRow(false, "ARCHIVE_ID", "案卷号", "String", "T", 20, 1, "是");
    fieldRow(false, "TEXT_FIELD2", "存放位置", "String", "DT", 20, 7);
    fieldRow(false, "NUMBER_FIELD1", "件数", "Float", "T", 6, 8);
    auto q = rows(false);
    TFieldsDataArray fields;
    BuildMasterFieldArrays(*q, fields);
    expectEntries(fields, {
        {"ARCHIVE_ID", "案卷号", 20, "C", "T", "B", "", true},
        {"TEXT_FIELD2", "存放位置", 20, "C", "DT", "B", "", true},
        {"NUMBER_FIELD1", "件数", 6, "N", "T", "B", "", true},
        {"CREATE_NAME", "建档人员", 0, "C", "T", "B", "", true},
        {"CREATE_DATE", "建档日期", 0, "D", "D", "B", "", true},
        {"EDIT_NAME", "修改人员", 0, "C", "T", "B", "", true},
        {"EDIT_DATE", "修改日期", 0, "D", "D", "B", "", true},
        {"ARCHIVE_RECORD_ID", "记录编号", 0, "C", "", "", "", false},
        {"ARCHIVE_TYPE_ID", "ARCHIVE_TYPE_ID", 0, "C", "", "", "", false},
    });
    EXPECT_EQ(ArchiveIdCaption, "案卷号");
    EXPECT_EQ(TextField2Caption, "存放位置");
    EXPECT_EQ(NumberField1Caption, "件数");

    exec("DELETE FROM SYS_ARCHIVE_FIELD_TABLE");
    q = rows(false);
    BuildMasterFieldArrays(*q, fields);
    // The built-in archive layout has 11 entries and ends with ARCHIVE_RECORD_ID, while the
    // configured layout above ends with ARCHIVE_TYPE_ID. The captions checked below also return to
    // their defaults, although the first build had set ArchiveIdCaption to another text.
    ASSERT_EQ(fields.length(), 11);
    EXPECT_EQ(fields[3].FieldName, "TEXT_FIELD1");
    EXPECT_EQ(fields[3].FindKind, "DT");
    EXPECT_EQ(fields[4].DisplayWidth, 10);
    EXPECT_EQ(fields[10].FieldName, "ARCHIVE_RECORD_ID");
    EXPECT_EQ(ArchiveIdCaption, "档案编号");
    EXPECT_EQ(TextField1Caption, "保密等级");
    EXPECT_EQ(TextNoteCaption, "档案备注");
}

TEST_P(DetailFields, FieldOrderFollowsTheConfiguration)
{
    fieldRow(true, "DETAIL_TEXT_FIELD3", "责任者", "String", "DT", 20, 1);
    // No field of this name exists in the list. The row is there to show that such a row is passed
    // over without an error but still uses up position 1.
    fieldRow(true, "DETAIL_NO_SUCH", "不存在", "String", "T", 20, 2);
    fieldRow(true, "DETAIL_ARCHIVE_NAME", "题名", "String", "T", 80, 3);
    // Walks the fields in their current order and leaves out the invisible ones, so it checks
    // order and visibility in one comparison; the order helper below looks at positions alone.
    auto visibleOrder = [](db::Query &list) {
        QStringList out;
        for (db::Field *f : list.fieldList())
            if (f->visible())
                out << f->fieldName();
        return out;
    };
    // The query is never opened: ordering and visibility belong to the field objects, which
    // AddDetailFields creates. Each call gives a new list, so no case starts from the order an
    // earlier one left.
    auto list = [] {
        auto q = std::make_unique<db::Query>();
        AddDetailFields(*q, {"ARCHIVE_RECORD_ID", "DETAIL_RECORD_ID", "DETAIL_ARCHIVE_ID"});
        return q;
    };
    auto order = [](db::Query &list, int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << list.field(i).fieldName();
        return out;
    };
    auto q = rows();
    auto plain = list();
    // DETAIL_TEXT_FIELD3 goes to position 0 and pushes ARCHIVE_RECORD_ID to 1. The unknown row
    // skips position 1, and DETAIL_ARCHIVE_NAME then lands at 2, in front of DETAIL_RECORD_ID.
    ApplyDetailFieldOrder(*plain, *q, false);
    // The configured columns lead; a row naming no field moves nothing but keeps its place.
    EXPECT_EQ(order(*plain, 3), (QStringList{"DETAIL_TEXT_FIELD3", "ARCHIVE_RECORD_ID", "DETAIL_ARCHIVE_NAME"}));
    // Shown now: the number, the name and the stamps; the descriptors show the rest when the list opens.
    EXPECT_EQ(visibleOrder(*plain), (QStringList{"DETAIL_ARCHIVE_NAME", "DETAIL_ARCHIVE_ID", "EDIT_NAME", "EDIT_DATE",
                                                 "CREATE_NAME", "CREATE_DATE"}));
    // The query window keeps its first field (the archive's record id) in front.
    auto keeping = list();
    // With true, the configured columns start one place later: the first one goes to position 1,
    // and the field at 0 stays both in place and visible.
    ApplyDetailFieldOrder(*keeping, *q, true);
    EXPECT_EQ(order(*keeping, 2), (QStringList{"ARCHIVE_RECORD_ID", "DETAIL_TEXT_FIELD3"}));
    EXPECT_TRUE(keeping->field(0).visible());

    exec("DELETE FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE");
    q = rows();
    auto empty = list();
    ApplyDetailFieldOrder(*empty, *q, false);
    // Without rows the built-in columns are shown in a fixed order, the note included, and the
    // CREATE stamps come before the EDIT stamps; with configured rows it is the other way round.
    EXPECT_EQ(visibleOrder(*empty), (QStringList{"DETAIL_ARCHIVE_ID", "DETAIL_ARCHIVE_NAME", "DETAIL_TEXT_NOTE",
                                                 "CREATE_NAME", "CREATE_DATE", "EDIT_NAME", "EDIT_DATE"}));
}

TEST_P(DetailFields, DuplicateRulesByNumberingMode)
{
    fiveColumns();   // two warn-only text columns; the date column with the flag gets none
    // A flagged number column, which must not add a rule either: of the four flagged rows only the
    // two String columns count.
    fieldRow(true, "DETAIL_NUMBER_FIELD2", "金额", "Float", "T", 8, 7, {}, 1);
    struct Case { int mode; int warnOnly; int rules; };
    // The rule count is one number rule, plus the warn-only rules, plus a record id rule unless
    // the mode is 3. So mode 0 with two warnings gives 1 + 2 + 1 = 4, and mode 3 with none gives
    // 1. The cases without warnings must stay last, because they clear the flags in the table and
    // nothing sets them again.
    for (const Case &c : {Case{0, 2, 4}, Case{1, 2, 4}, Case{2, 2, 4}, Case{3, 2, 3}, Case{3, 0, 1}, Case{0, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", warn-only " << c.warnOnly);
        if (c.warnOnly == 0)
            exec("UPDATE SYS_ARCHIVE_DETAIL_FIELD_TABLE SET FIELD_ITERATION = NULL");
        NumberingMode = c.mode;
        // It takes no arguments: the mode comes from the global set just above and the flags from
        // the configuration table, so both must be in place before the call.
        const TCheckDataArray rules = BuildDetailCheckArray();
        ASSERT_EQ(rules.length(), c.rules);
        EXPECT_EQ(rules[0].KeyField, "DETAIL_ARCHIVE_ID");
        EXPECT_EQ(rules[0].SqlHead, "SELECT DETAIL_ARCHIVE_ID FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE ");
        EXPECT_TRUE(rules[0].MustBeAbsent);
        EXPECT_FALSE(rules[0].AskOnly);
        // The warn-only rules sit directly after the number rule, at indexes 1 to warnOnly. They
        // ask instead of refusing.
        for (int i = 1; i <= c.warnOnly; ++i) {
            EXPECT_TRUE(rules[i].AskOnly);
            EXPECT_TRUE(rules[i].MustBeAbsent);
            EXPECT_TRUE(rules[i].ExtraCondition.isEmpty());
            EXPECT_EQ(rules[i].KeyParts[0].FieldName, rules[i].KeyField);
        }
        // The number column has two rules here, the refusing one at index 0 and this asking one,
        // because its row carries the flag. Each message is the configured caption followed by a
        // fixed ending.
        if (c.warnOnly) {
            EXPECT_EQ(rules[1].KeyField, "DETAIL_ARCHIVE_ID");
            EXPECT_EQ(rules[1].FailMessage, "盒内编号重复,是否保存");
            EXPECT_EQ(rules[2].KeyField, "DETAIL_TEXT_FIELD3");
            EXPECT_EQ(rules[2].FailMessage, "责任者重复,是否保存");
        }
        if (c.mode != 3) {
            const TCheckData &last = rules[rules.length() - 1];
            EXPECT_EQ(last.KeyField, "DETAIL_RECORD_ID");
            EXPECT_EQ(last.FailMessage, "纪录编号重复");
            EXPECT_FALSE(last.AskOnly);
        }
    }
}

TEST_P(DetailFields, TheNumberRuleIsScopedToOneArchiveByABoundValue)
{
    TCheckDataArray checks{TCheckData{}};
    TInsertDataArray inserts;
    TInsertData counter;
    counter.FieldName = "DETAIL_ARCHIVE_ID";
    counter.InsertKind = "C";
    inserts.append(counter);
    TInsertData other;
    other.FieldName = "CREATE_NAME";
    other.InsertKind = "A";
    inserts.append(other);
    // The apostrophe in the id would end a quoted literal early if it were pasted into SQL. The
    // checks below want it back unchanged as a value, with a "?" in the condition and exactly one
    // parameter for it.
    ScopeDetailNumberRules(checks, inserts, "A'1");
    EXPECT_EQ(checks[0].KeyParts[1].SqlField, "ARCHIVE_RECORD_ID");
    EXPECT_EQ(checks[0].KeyParts[1].FixedValue, "A'1");
    EXPECT_TRUE(checks[0].ExtraCondition.isEmpty());
    EXPECT_EQ(inserts[0].CounterScope, "ARCHIVE_RECORD_ID = ?");
    EXPECT_EQ(inserts[0].CounterParams, QVariantList{"A'1"});
    // Only the entry of kind C receives the scope; the other insert entry must stay untouched.
    EXPECT_TRUE(inserts[1].CounterScope.isEmpty());
}

TEST_P(DetailFields, DefaultRowsGoOnlyIntoEmptyTables)
{
    Responder responder;
    db::UpdateSql update;
    auto detail = configQuery(true, update);
    EXPECT_TRUE(SeedDetailFieldRows(*detail));
    // The count goes through the second connection, so it proves that the rows reached the
    // database and are not just waiting in the query's cached updates.
    EXPECT_EQ(count("SYS_ARCHIVE_DETAIL_FIELD_TABLE"), 3);
    EXPECT_EQ(value("SELECT FIELD_ORDER FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE WHERE FIELD_NAME = 'DETAIL_TEXT_NOTE'").toInt(), 29);
    EXPECT_EQ(value("SELECT FIELD_DISPLAY_WIDTH FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE WHERE FIELD_NAME = 'DETAIL_ARCHIVE_NAME'").toInt(), 80);
    EXPECT_TRUE(value("SELECT FIELD_ORDER_TYPE FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE WHERE FIELD_NAME = 'DETAIL_ARCHIVE_ID'").isNull());
    // Reopening makes the query hold the stored rows, as a window opened later would. The second
    // call must then return false and leave the count at 3.
    detail->CloseData();
    detail->OpenData();
    EXPECT_FALSE(SeedDetailFieldRows(*detail));
    EXPECT_EQ(count("SYS_ARCHIVE_DETAIL_FIELD_TABLE"), 3);

    db::UpdateSql masterUpdate;
    // A single row is enough to keep the defaults out, even one for a field that the rest of this
    // test never mentions.
    fieldRow(false, "TEXT_FIELD5", "卷内张数", "String", "T", 20, 9);
    auto master = configQuery(false, masterUpdate);
    EXPECT_FALSE(SeedMasterFieldRows(*master));
    EXPECT_EQ(count("SYS_ARCHIVE_FIELD_TABLE"), 1);
    exec("DELETE FROM SYS_ARCHIVE_FIELD_TABLE");
    // The query still holds the deleted row until it is reopened, and seeding is meant to start
    // from an empty read.
    master->CloseData();
    master->OpenData();
    EXPECT_TRUE(SeedMasterFieldRows(*master));
    EXPECT_EQ(count("SYS_ARCHIVE_FIELD_TABLE"), 6);
    // All six archive defaults are marked for sorting, unlike the detail default checked above,
    // whose mark is null.
    EXPECT_EQ(count("SYS_ARCHIVE_FIELD_TABLE", "FIELD_ORDER_TYPE = '是'"), 6);
    EXPECT_EQ(value("SELECT FIELD_FIND_TYPE FROM SYS_ARCHIVE_FIELD_TABLE WHERE FIELD_NAME = 'TEXT_FIELD2'").toString(), "DT");
    EXPECT_TRUE(responder.shown().isEmpty());
}

// Another workstation wrote the configuration after this window read the table empty: the
// window reads what it wrote and writes nothing beside it, no row twice and no error.
TEST_P(DetailFields, RowsAnotherWorkstationWroteMeanwhileAreReadNotWrittenAgain)
{
    Responder responder;
    db::UpdateSql update;
    auto detail = configQuery(true, update);
    // The query must have read the table empty before the other connection writes. Otherwise the
    // test would only repeat the case of a table that already has rows.
    ASSERT_TRUE(detail->isEmpty());
    // The order number 99 marks this row, so the check at the end can tell that the query now
    // holds the other workstation's row.
    other->execute("INSERT INTO SYS_ARCHIVE_DETAIL_FIELD_TABLE (FIELD_NAME, FIELD_ORDER) VALUES ('DETAIL_ARCHIVE_NAME', 99)");
    EXPECT_FALSE(SeedDetailFieldRows(*detail));
    // No half-finished insert may remain: the query is back in browse state and, as the next
    // checks show, has read the new row.
    EXPECT_EQ(detail->state(), db::dsBrowse);
    EXPECT_EQ(count("SYS_ARCHIVE_DETAIL_FIELD_TABLE"), 1);
    EXPECT_EQ(detail->recordCount(), 1);
    EXPECT_EQ(detail->fieldByName("FIELD_ORDER").asInteger(), 99);
    EXPECT_TRUE(responder.shown().isEmpty());
}

// The TEST_P cases run only through this line, once per backend, under names such as
// Backends/DetailFields.ListDescriptorsFromTheRows/SQLite.
DISPLAY_BOTH_BACKENDS(DetailFields);
