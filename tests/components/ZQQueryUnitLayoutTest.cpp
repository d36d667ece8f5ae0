// Column display from the fields data, the linked child query, the key columns of an update
// object, and the focus and focus colour the query gives the window's editors.

#include "ZQQueryFixture.h"
#include "components/ZQDBGridUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "lib/ZQFileUnit.h"
#include "platform/dbui/DBControls.h"

#include <QApplication>
#include <QTest>

using namespace zqtest;
using testsupport::Responder;

namespace {

// Builds one column descriptor from the five values the tests vary. Members not set here, such as
// FooterText and IsRequired, keep what TFieldsData gives them, so a test that needs one sets it on
// the result or on the array element.
TFieldsData entry(const QString &field, const QString &caption, const QString &type, int width, bool visible)
{
    TFieldsData f;
    f.FieldName = field;
    f.DisplayName = caption;
    f.TypeCode = type;
    f.DisplayWidth = width;
    f.IsVisible = visible;
    return f;
}

// Gives the parameterised tests below two rows, A1 and then A2, so that a test can move from a
// first row to a second. The plain TEST cases in between need no database and do not use it.
class QueryLayout : public BackendTest {
public:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A GoogleTest skip returns only from the function that raised it. When the base SetUp
        // skips, control still comes back here, and this check keeps the inserts from running.
        if (IsSkipped())
            return;
        insertItem(*database, "A1", "第一");
        insertItem(*database, "A2", "第二");
    }
};

} // namespace

// Opens the query with six descriptors and reads the result from its fields. A width of 0 gives
// number and date columns a default: AMOUNT gets 13 and ITEM_DATE 10, while ITEM_ID keeps its
// stated 20. The last descriptor is meant to match no column, and opening has to pass over it.
TEST_P(QueryLayout, FieldsDataLabelsSizesAndHidesTheColumns)
{
    TFieldsDataArray fields{
        entry("ITEM_ID", "编号", "C", 20, true),
        entry("AMOUNT", "金额", "N", 0, true),
        entry("ITEM_DATE", "日期", "D", 0, true),
        entry("ITEM_NAME", "名称", "C", -1, false),
        entry("STATUS", "状态", "N", 0, false),
        entry("NOT_A_FIELD", "无", "C", 5, true),
    };
    ItemWindow w;
    w.query->SetFieldsData(fields);
    w.query->OpenData();
    db::Query &q = *w.query;
    EXPECT_EQ(q.fieldByName("ITEM_ID").displayLabel(), "编号");
    EXPECT_EQ(q.fieldByName("ITEM_ID").displayWidth(), 20);
    EXPECT_EQ(q.fieldByName("AMOUNT").displayWidth(), 13);
    EXPECT_EQ(q.fieldByName("ITEM_DATE").displayWidth(), 10);
    // The width -1 wins over the visible flag: ITEM_NAME was described with IsVisible false, yet
    // the field stays visible and its display width becomes 0. STATUS, also false but with width
    // 0, is hidden.
    EXPECT_TRUE(q.fieldByName("ITEM_NAME").visible());
    EXPECT_EQ(q.fieldByName("ITEM_NAME").displayWidth(), 0);
    EXPECT_FALSE(q.fieldByName("STATUS").visible());
    EXPECT_FALSE(q.fieldByName("EDIT_NAME").visible());   // no entry: hidden
    EXPECT_EQ(q.fieldByName("EDIT_NAME").displayLabel(), "EDIT_NAME");

    // A field with a Tag keeps its own width for number and date columns.
    const int before = q.fieldByName("STATUS").displayWidth();
    // STATUS is described as type N with width 0, the same case that gave AMOUNT its 13. With a
    // Tag set, the second application must leave the width that was read just above.
    q.fieldByName("STATUS").setTag(1);
    w.query->ApplyFieldsData();
    EXPECT_EQ(q.fieldByName("STATUS").displayWidth(), before);

    // The descriptors are the window's own: a change is seen at the next application.
    fields[4].IsVisible = true;
    // fields[4] is STATUS. The element changes after SetFieldsData and the array is not handed
    // over again, so the query must work on the same elements and not on a copy taken earlier.
    w.query->ApplyFieldsData();
    EXPECT_TRUE(q.fieldByName("STATUS").visible());

    // A query of one field is left as it is.
    ItemWindow single("SELECT ITEM_ID FROM T_ITEM");
    // The descriptor asks for a hidden column with the caption 编号. Both requests must be ignored:
    // the field stays visible and keeps its own name as its label.
    single.query->SetFieldsData(TFieldsDataArray{entry("ITEM_ID", "编号", "C", 0, false)});
    single.query->OpenData();
    EXPECT_TRUE(single.query->fieldByName("ITEM_ID").visible());
    EXPECT_EQ(single.query->fieldByName("ITEM_ID").displayLabel(), "ITEM_ID");
}

// Runs ApplyStoredLayout on plain lists, with no open query and no database. Two results are
// followed: the lists sorted by their stored order, and the widths and visibility written back
// into the window's descriptors.
TEST(StoredLayout, WidthsOrderAndVisibilityOfTheFieldsData)
{
    auto withFooter = [](TFieldsData f, const QString &footer) {
        f.FooterText = footer;
        return f;
    };
    TFieldsDataArray fields{
        entry("ITEM_ID", "编号", "C", 0, true),
        entry("ITEM_NAME", "名称", "C", 8, true),
        withFooter(entry("AMOUNT", "金额", "N", 8, true), "@Sum"),
        withFooter(entry("STATUS", "状态", "C", 8, true), "@Count"),
        entry("EDIT_NAME", "修改人员", "C", 8, true),
        entry("ITEM_DATE", "日期", "D", 8, true),
        entry("VERIFY_NAME", "审核人员", "C", -1, true),
    };
    // Position i in the three lists describes one column, so they must have the same length and be
    // moved in step. Sorting by orders brings ITEM_ID (0), AMOUNT (1) and ITEM_NAME (2) to the
    // front, which turns the first widths from 9, 200, 5 into 200, 5, 9.
    QStringList names{"ITEM_NAME", "ITEM_ID", "AMOUNT", "STATUS", "EDIT_NAME", "VERIFY_NAME"};
    QStringList widths{"9", "200", "5", "9", "10", "3"};
    QStringList orders{"2", "0", "1", "3", "4", "5"};
    QStringList oldNames = names;
    QStringList deleted;
    TGridLayout layout;
    // The layout holds pointers, so sorting changes the test's own lists, and they must outlive
    // the call. That is why the expectations below can read names, oldNames and widths directly.
    layout.CurNames = &names;
    layout.CurWidths = &widths;
    layout.CurOrders = &orders;
    layout.OldNames = &oldNames;
    layout.KeepColumnOrder = true;
    // Fields whose stored row has to go are reported through this callback. Here it just collects
    // the names, so the test can tell which fields lost their row.
    layout.DeleteHiddenField = [&](const QString &f) { deleted << f; };

    TZQQuery q;
    q.SetFieldsData(fields);
    q.ApplyStoredLayout(layout);

    EXPECT_EQ(names, (QStringList{"ITEM_ID", "AMOUNT", "ITEM_NAME", "STATUS", "EDIT_NAME", "VERIFY_NAME"}));
    EXPECT_EQ(oldNames, names);   // the parallel lists move together
    EXPECT_EQ(widths, (QStringList{"200", "5", "9", "9", "10", "3"}));
    struct Expect {
        int width;
        bool visible;
    };
    // One line per descriptor, in the order of fields and not of the sorted lists. Roughly six
    // pixels make a unit: 200 becomes 32 and 10 becomes 2, while 9 gives 1, which is too narrow to
    // show. A column with a footer expression drops to width 0 as well but remains visible.
    const Expect expected[] = {
        {32, true},    // 200 px
        {0, false},    // 9 px: 1 unit, a plain column is hidden and its row deleted
        {0, true},     // "@Sum" stays shown at width 0
        {0, true},     // "@Count" too
        {2, true},     // 10 px: 2 units
        {8, false},    // not in the stored layout: hidden
        {-1, true},    // -1 is never changed by the layout
    };
    for (int i = 0; i < fields.length(); ++i) {
        SCOPED_TRACE(fields[i].FieldName.toStdString());
        EXPECT_EQ(fields[i].DisplayWidth, expected[i].width);
        EXPECT_EQ(fields[i].IsVisible, expected[i].visible);
    }
    // ITEM_DATE is hidden too but is not reported, since it had no stored entry to delete. AMOUNT
    // and STATUS fell to width 0 and keep their entries because of their footers.
    EXPECT_EQ(deleted, QStringList{"ITEM_NAME"});

    // Without a stored layout the fields data stays as the window made it.
    TFieldsDataArray untouched{entry("ITEM_ID", "编号", "C", 5, true)};
    QStringList none;
    TGridLayout empty;
    // Empty lists mean that nothing was stored. If they were treated like a layout that leaves the
    // column out, ITEM_ID would be hidden here, as ITEM_DATE was above.
    empty.CurNames = &none;
    empty.CurWidths = &none;
    q.SetFieldsData(untouched);
    q.ApplyStoredLayout(empty);
    EXPECT_EQ(untouched[0].DisplayWidth, 5);
    EXPECT_TRUE(untouched[0].IsVisible);
}

// Takes a stored layout through a whole cycle: opening applies it to the descriptors and the
// query's fields, editing locks the grid, cancelling unlocks it, and closing marks the layout as
// not applied.
TEST_P(QueryLayout, BoundGridsFollowTheCycleAndTheStoredLayout)
{
    database->exec("CREATE TABLE T_LAYOUT (USE_ID VARCHAR(20), FORM_NAME VARCHAR(60), DBGRID_NAME VARCHAR(60), "
                   "FIELD_NAME VARCHAR(60), FIELD_WIDTH VARCHAR(20), FIELD_ORDER VARCHAR(20))");
    auto stored = [&](const QString &field, const QString &width, const QString &order) {
        database->exec("INSERT INTO T_LAYOUT (USE_ID, FORM_NAME, DBGRID_NAME, FIELD_NAME, FIELD_WIDTH, FIELD_ORDER) "
                       "VALUES ('u1', 'ItemForm', 'DBGrid1', :F, :W, :O)",
                       {{"F", field}, {"W", width}, {"O", order}});
    };
    // STATUS gets no row on purpose, and ITEM_NAME is stored at 9 pixels, too narrow to show.
    // Opening must hide both, each for its own reason.
    stored("ITEM_ID", "160", "0");
    stored("ITEM_NAME", "9", "1");
    stored("AMOUNT", "100", "2");

    Responder responder;
    ItemWindow w;
    w.cached();
    auto *grid = new TZQNDBGrid(w.form);
    grid->setObjectName("DBGrid1");
    // The form name, the user and the grid's object name must match the rows inserted above, or
    // the grid would find no layout to apply.
    grid->LayoutFormName = "ItemForm";
    grid->LayoutUserId = "u1";
    grid->LayoutDatabaseName = DossaroSQLDataBase;
    grid->LayoutTableName = "T_LAYOUT";
    grid->KeepColumnOrder = true;
    TFieldsDataArray fields{entry("ITEM_ID", "编号", "C", 0, true), entry("ITEM_NAME", "名称", "C", 0, true),
                            entry("AMOUNT", "金额", "N", 0, true), entry("STATUS", "状态", "C", 0, true)};
    // Grid and query are given the same array. What the layout writes into the descriptors during
    // opening is what the query's fields show, and the test reads it back from fields.
    grid->SetFieldsData(fields);
    w.query->SetFieldsData(fields);
    w.query->DBNGride = grid;
    auto *plain = new TZQDBGrid(w.form);      // a plain grid with Tag 1 stays usable
    ui::setTag(plain, 1);
    w.query->DBGride = plain;

    w.query->OpenData();
    EXPECT_TRUE(grid->LayoutApplied);
    EXPECT_TRUE(grid->SetColWidthChange);
    EXPECT_EQ(fields[0].DisplayWidth, 26);    // 160 px
    EXPECT_FALSE(fields[1].IsVisible);        // 9 px: hidden, its row deleted
    // The row is gone from the table itself and not just from lists in memory, so a later open
    // would treat ITEM_NAME as not stored.
    EXPECT_EQ(database->count("T_LAYOUT", "FIELD_NAME = 'ITEM_NAME'"), 0);
    EXPECT_FALSE(fields[3].IsVisible);        // not stored
    EXPECT_FALSE(w.query->fieldByName("ITEM_NAME").visible());
    EXPECT_TRUE(w.query->fieldByName("AMOUNT").visible());

    w.query->EditData();
    // Both grids are bound to the query, but an edit disables just the one without the Tag.
    // CancelData must enable it again, or the list would stay locked after the edit.
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_TRUE(plain->isEnabled());
    w.query->CancelData();
    EXPECT_TRUE(grid->isEnabled());
    w.query->CloseData();
    EXPECT_FALSE(grid->LayoutApplied);
}

// The window's grid as the companion saves it when the window closes and the query opens it
// again: columns the user moved come back where they were left.
TEST_P(QueryLayout, MovedColumnsComeBackInTheirStoredOrder)
{
    database->exec("CREATE TABLE T_LAYOUT (USE_ID VARCHAR(20), FORM_NAME VARCHAR(60), DBGRID_NAME VARCHAR(60), "
                   "FIELD_NAME VARCHAR(60), FIELD_WIDTH VARCHAR(20), FIELD_ORDER VARCHAR(20))");
    TFieldsDataArray fields{entry("ITEM_ID", "编号", "C", 0, true), entry("ITEM_NAME", "名称", "C", 0, true),
                            entry("AMOUNT", "金额", "N", 0, true), entry("STATUS", "状态", "C", 0, true)};
    // One list window with its own query and grid, set up the same way on each construction.
    // Building it twice in separate scopes acts out closing and reopening the window: the first is
    // destroyed before the second reads T_LAYOUT. The select names its four columns, so the order
    // before a move is known.
    struct ListWindow {
        ItemWindow w{"SELECT ITEM_ID, ITEM_NAME, AMOUNT, STATUS FROM T_ITEM ORDER BY ITEM_ID"};
        TZQNDBGrid *grid;
        explicit ListWindow(const TFieldsDataArray &fields)
        {
            grid = new TZQNDBGrid(w.form);
            grid->setObjectName("DBGrid1");
            grid->setDataSource(w.ds);
            grid->LayoutFormName = "ItemForm";
            grid->LayoutUserId = "u1";
            grid->LayoutDatabaseName = DossaroSQLDataBase;
            grid->LayoutTableName = "T_LAYOUT";
            grid->KeepColumnOrder = true;
            grid->SetFieldsData(fields);
            w.query->SetFieldsData(fields);
            w.query->DBNGride = grid;
            // Opening is what loads and applies the stored layout, so the grid, its layout
            // properties and the descriptors have to be in place before this call.
            w.query->OpenData();
        }
        QStringList columns() const
        {
            QStringList names;
            for (dbui::Column *c : grid->columns())
                names << c->fieldName;
            return names;
        }
        // The grid's columns and the query's fields are two separate orders. This one walks the
        // fields by index, so that the test can check both.
        QStringList fieldOrder() const
        {
            QStringList names;
            for (int i = 0; i < w.query->fieldCount(); ++i)
                names << w.query->field(i).fieldName();
            return names;
        }
    };
    const QStringList designed{"ITEM_ID", "ITEM_NAME", "AMOUNT", "STATUS"};
    const QStringList moved{"AMOUNT", "ITEM_ID", "STATUS", "ITEM_NAME"};
    {
        ListWindow list(fields);
        ASSERT_EQ(list.columns(), designed);
        // Positions refer to the order at the time of the call. The first move gives AMOUNT,
        // ITEM_ID, ITEM_NAME, STATUS, so index 2 in the second call is ITEM_NAME and no longer
        // AMOUNT.
        list.grid->moveColumn(2, 0);   // AMOUNT to the front
        list.grid->moveColumn(2, 3);   // ITEM_NAME to the end
        ASSERT_EQ(list.columns(), moved);
        list.grid->SaveLayout();
    }
    EXPECT_EQ(database->count("T_LAYOUT"), 4);
    {
        ListWindow list(fields);
        EXPECT_EQ(list.columns(), moved) << "the grid shows the stored order";
        EXPECT_EQ(list.fieldOrder(), moved) << "and the query's fields follow it";
        // Closing and opening again keeps it; a query reopened after a close reads it anew.
        list.w.query->CloseData();
        list.w.query->OpenData();
        EXPECT_EQ(list.columns(), moved);
    }
}

// Opens a child query whose condition comes from the master's current row and has it follow the
// cursor. A1 has two child rows and A2 has one, so the record count already tells which master row
// is linked.
TEST_P(QueryLayout, ChildQueryFollowsTheCurrentRow)
{
    database->exec("CREATE TABLE T_SUB (SUB_ID VARCHAR(10) NOT NULL PRIMARY KEY, ITEM_ID VARCHAR(20), N INT)");
    database->exec("INSERT INTO T_SUB (SUB_ID, ITEM_ID, N) VALUES ('S1', 'A1', 1)");
    database->exec("INSERT INTO T_SUB (SUB_ID, ITEM_ID, N) VALUES ('S2', 'A1', 2)");
    database->exec("INSERT INTO T_SUB (SUB_ID, ITEM_ID, N) VALUES ('S3', 'A2', 1)");
    ItemWindow w;
    db::Query child;
    child.setDatabaseName(DossaroSQLDataBase);
    TQueryChildOpen &link = w.query->QueryChildOpen;
    // The head ends in WHERE because the condition built from LinkFields follows it. A link entry
    // holds the master field, the child column and the type code, in that order; the date pair
    // further down, with two different names, shows which is which.
    link.ChildSqlHead = "SELECT * FROM T_SUB WHERE ";
    link.ChildDataSet = &child;
    link.LinkFields[0] = TFieldName{"ITEM_ID", "ITEM_ID", "C"};
    link.LinkFields[1] = TFieldName{" ", "N", "N"};          // blank master field: unused
    link.ChildActive = true;
    w.query->OpenData();
    EXPECT_EQ(w.take(), (QStringList{"AfterOpen", "AfterScroll"}));
    EXPECT_EQ(child.recordCount(), 2);
    w.query->next();
    EXPECT_EQ(child.recordCount(), 1);
    EXPECT_EQ(child.fieldByName("SUB_ID").asString(), "S3");
    // take() hands over the events recorded so far and starts afresh, so this list holds the
    // scroll alone. Reopening the child must not add events to the master's list.
    EXPECT_EQ(w.take(), (QStringList{"AfterScroll"}));

    // link refers to the query's own member, so clearing the flag here takes effect without
    // assigning anything back. The test closes the child itself and moves the master to A1: the
    // scroll event still comes, but the child must stay closed.
    link.ChildActive = false;
    child.close();
    w.query->first();
    EXPECT_FALSE(child.active());
    EXPECT_EQ(w.take(), (QStringList{"AfterScroll"}));

    // A date pair reads the master's text by the program's date settings, to the day.
    ApplyProgramDateSettings();
    database->exec("CREATE TABLE T_DAY (DAY_ID VARCHAR(10) NOT NULL PRIMARY KEY, DAY_DATE DATETIME)");
    database->exec("INSERT INTO T_DAY (DAY_ID, DAY_DATE) VALUES ('S1', '2009-01-05')");
    database->exec("INSERT INTO T_DAY (DAY_ID, DAY_DATE) VALUES ('S2', '2009-01-06')");
    // The two rows use different spellings, one with a two-digit year, and both without leading
    // zeros. '09-1-5' must be read as 2009-01-05 to find S1, and '2009-1-6' as 2009-01-06 to find
    // S2.
    database->exec("UPDATE T_ITEM SET ITEM_DATE = '09-1-5' WHERE ITEM_ID = 'A1'");
    database->exec("UPDATE T_ITEM SET ITEM_DATE = '2009-1-6' WHERE ITEM_ID = 'A2'");
    w.query->CloseData();
    link.ChildSqlHead = "SELECT * FROM T_DAY WHERE ";
    link.LinkFields[0] = TFieldName{"ITEM_DATE", "DAY_DATE", "D"};
    link.ChildActive = true;
    w.query->OpenData();
    ASSERT_EQ(child.recordCount(), 1);
    EXPECT_EQ(child.fieldByName("DAY_ID").asString(), "S1");
    w.query->next();
    ASSERT_EQ(child.recordCount(), 1);
    EXPECT_EQ(child.fieldByName("DAY_ID").asString(), "S2");
}

// The key columns are read from the text of a modify statement: the names compared after where, in
// order of appearance, whether joined by and or by or. The assignment A = :A before it is no key.
// A statement without where, or no lines at all, gives an empty list.
TEST(RowKeyColumns, WhereClauseColumnsInOrder)
{
    struct Case {
        QStringList lines;
        QStringList columns;
    };
    const std::vector<Case> cases = {
        {{"update T", "set A = :A", "where", "  ITEM_ID = :OLD_ITEM_ID"}, {"ITEM_ID"}},
        {{"update T set A = :A", "where FIELD_NAME = :OLD_FIELD_NAME and TABLE_NAME = :OLD_TABLE_NAME"},
         {"FIELD_NAME", "TABLE_NAME"}},
        {{"update T set A = :A", "where A_ID = :OLD_A_ID or B_ID = :OLD_B_ID"}, {"A_ID", "B_ID"}},
        {{"update T set A = :A"}, {}},
        {{}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zqquery::RowKeyColumns(c.lines), c.columns) << c.lines.join(" ").toStdString();

    // Parameters are numbered by their position in the key and not named after the columns, so the
    // second part becomes :K1 whatever column it holds.
    TRowKey key{{"A_ID", 1, TRowKeyPart::Number}, {"B_ID", "x", TRowKeyPart::Text}};
    EXPECT_EQ(TZQQuery::RowKeyCondition(key), "A_ID = :K0 AND B_ID = :K1");
    // The redirect rewrites the first line, and the column list of the insert example is no longer
    // on it. The blank at the end keeps the table name apart from the text that follows. The
    // upper-case UPDATE is not recognised and comes back unchanged.
    EXPECT_EQ(zqquery::RedirectModifyLines({"update T_OLD", "set A = :A"}, "T_NEW").first(), "update T_NEW ");
    EXPECT_EQ(zqquery::RedirectInsertLines({"insert into T_OLD (A)"}, "T_NEW").first(), "insert into T_NEW ");
    EXPECT_EQ(zqquery::RedirectModifyLines({"UPDATE T_OLD"}, "T_NEW").first(), "UPDATE T_OLD");
}

TEST_P(QueryLayout, EditorsGetTheFocusAndTheFocusColour)
{
    Responder responder;
    ItemWindow w;
    w.cached();
    auto *bound = new dbui::DBEdit(w.form);
    bound->setObjectName("edit_bound");
    bound->setDataSource(w.ds);
    bound->setDataField("ITEM_NAME");
    auto *parked = new TZQEdit(w.form);
    parked->setObjectName("edit_parked");
    ui::setTag(parked, 5);
    TFieldsDataArray fields{entry("ITEM_NAME", "名称", "C", 0, true)};
    // Makes ITEM_NAME required, which is what stops the save at the end. The expected message is
    // built from the caption 名称 and not from the field name.
    fields[0].IsRequired = true;
    w.query->SetFieldsData(fields);
    w.query->ColorOnFocus = 0x00AABB;
    w.form->show();
    QApplication::setActiveWindow(w.form);
    // Qt reports no widget as focused while its window is inactive, so the focus checks below mean
    // something only once this wait has succeeded.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form));

    w.query->OpenData();
    w.query->EditData();
    EXPECT_TRUE(w.nameEdit->hasFocus());
    EXPECT_EQ(w.nameEdit->color(), 0x00AABB);
    w.query->CancelData();

    // A control with Tag 5 is never focused by the query.
    w.query->ActiveControl = "edit_parked";
    w.query->EditData();
    EXPECT_FALSE(parked->hasFocus());
    w.query->CancelData();

    // A failed check focuses the window's editor of the field.
    w.query->AppendData();
    // The key is filled in, so the required ITEM_NAME is what the check complains about. The focus
    // goes to edit_bound because its data field is ITEM_NAME, although ActiveControl still names
    // edit_parked.
    w.query->fieldByName("ITEM_ID").setAsString("A9");
    responder.message(ui::mrOk, "名称必须有一个值");
    EXPECT_TRUE(abortsSilently([&] { w.query->SaveData(); }));
    EXPECT_TRUE(bound->hasFocus());
    w.query->CancelData();
    EXPECT_TRUE(responder.allAnswered());
}

// Runs the TEST_P cases once per backend; GoogleTest does not run a parameterised suite without an
// instantiation. The StoredLayout and RowKeyColumns tests are plain TEST cases and run once.
ZQ_BOTH_BACKENDS(QueryLayout);
