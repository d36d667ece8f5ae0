// The list grid: money digit boxes and rounded footers by tables, footers over all rows and the
// per-user layout on both backends, and one screenshot of the drawing.
#include "components/ZQNDBGridUnit.h"

#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "platform/dbui/DataSource.h"
#include "platform/ui/Form.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// ---- digit boxes --------------------------------------------------------------------------

// The boxes from the left as text: each box its digit ('_' for none, ' ' for a blank) and the
// colour of the line at its right edge (g green, r red, . grey), and 'R' when the digit is red.
struct BoxText {
    // The two strings run in step: character n of each belongs to the same box, so a row of the
    // tables below can be read column by column.
    QString digits, lines;
    bool red = false;
};

// Box 0 is the rightmost box, so the loop runs backwards to give text that reads from left to
// right.
BoxText describe(const QList<TMoneyBox> &boxes)
{
    BoxText t;
    for (int i = boxes.size() - 1; i >= 0; --i) {
        const TMoneyBox &b = boxes[i];
        // A blank box carries a space, which is not empty and passes through unchanged; only a box
        // without a digit becomes '_'.
        t.digits += b.digit.isEmpty() ? QStringLiteral("_") : b.digit;
        t.lines += b.pen == QColor(0, 128, 0) ? 'g' : b.pen == QColor(255, 0, 0) ? 'r' : '.';
        // One red digit marks the whole amount red.
        t.red = t.red || b.red;
    }
    return t;
}

// Each amount goes through MoneyDigitString and then LayoutMoneyBoxes, as text without point or
// sign. For example -5.0 becomes "500" with negative set, and 0.125 becomes "013", because at
// least three digits are kept for a zero before the point.
TEST(MoneyBoxes, LayoutByTable)
{
    struct Case {
        const char *name;
        QVariant amount;        // invalid = no value
        int minCells, width;
        const char *digits, *lines;
        bool red;
    };
    // Width decides what fits: with boxes 11 wide, a cell of 50 takes five, so "123456" loses its
    // leading 1, and a cell of 5 takes none. With room to spare, minCells pads on the left, as in
    // "____456789".
    const Case cases[] = {
        {"4567.89 in ten boxes", 4567.89, 10, 110, "____456789", ".g..g..r.g", false},
        {"minus five: red digits, no sign", -5.0, 3, 110, "500", "r.g", true},
        {"narrow column: five boxes, leading digit cut", 1234.56, 8, 50, "23456", "..r.g", false},
        {"null amount shows blank boxes", QVariant(), 4, 110, "    ", ".r.g", false},
        {"zero", 0.0, 0, 110, "000", "r.g", false},
        {"7.5 is 750", 7.5, 5, 110, "__750", "..r.g", false},
        {"rounding half away from zero", 0.125, 3, 110, "013", "r.g", false},
        {"millions line", 1234567.0, 12, 200, "___123456700", "g..g..g..r.g", false},
        {"no room at all", 12.0, 3, 5, "", "", false},
    };
    for (const Case &c : cases) {
        bool negative = false;
        const bool hasValue = c.amount.isValid();
        // An invalid amount never reaches MoneyDigitString; hasValue tells the layout to show
        // blanks rather than a zero, which would read "000".
        const QString digits = hasValue ? MoneyDigitString(c.amount.toDouble(), &negative) : QString();
        const QRect cell(0, 0, c.width, 20);
        // The last two arguments are the width of '0' and the text height, fixed at 7 and 14 so
        // that the results do not depend on the machine's fonts.
        const BoxText t = describe(LayoutMoneyBoxes(digits, negative, hasValue, c.minCells, cell, c.width, 7, 14));
        EXPECT_EQ(t.digits, QString::fromUtf8(c.digits)) << c.name;
        EXPECT_EQ(t.lines, QString::fromUtf8(c.lines)) << c.name;
        EXPECT_EQ(t.red, c.red) << c.name;
    }
    // The line colours of the account-book layout: box 1 at the right edge green, box 3 red,
    // boxes 6, 9, 12 green.
    const BoxText ten = describe(LayoutMoneyBoxes("456789", false, true, 10, QRect(0, 0, 110, 20), 110, 7, 14));
    // Boxes 1 and 2 hold the two decimals, so box 3's right edge is the decimal point. The right
    // edges of boxes 6, 9 and 12 part the groups of three digits: box 6 holds the thousands, box 5
    // the hundreds.
    EXPECT_EQ(ten.lines, ".g..g..r.g");
    const QList<TMoneyBox> boxes = LayoutMoneyBoxes("456789", false, true, 10, QRect(0, 0, 110, 20), 110, 7, 14);
    EXPECT_EQ(boxes[0].lineX, 110) << "box 1's line at the cell's right edge";
    EXPECT_EQ(boxes[1].lineX, 110 - 11) << "boxes are the width of '0' plus 4";
    // The box begins at 99, and half of the 4 spare pixels goes in front of the digit, hence 101.
    EXPECT_EQ(boxes[0].textLeft, 110 - 11 + 2);
    // The text is centred in height: (20 - 14) / 2 = 3.
    EXPECT_EQ(boxes[0].textTop, 3);
}

TEST(MoneyBoxes, RoundedFootersByTable)
{
    struct Case {
        const char *text, *decimals, *mode, *type, *expected;
    };
    // The mode names the largest dropped digit that still rounds down: with 五舍六入 1.125 gives 1.12
    // and 1.126 gives 1.13, while an empty mode rounds 1.125 up. Negative amounts are no mirror
    // image, as -1.25 gives -1.3 in that mode. Rounding also drops separators and trailing zeros,
    // but text that is not a number, has no decimals set or has a type other than N comes back
    // unchanged.
    const Case cases[] = {
        {"45.60", "2", "", "N", "45.6"},
        {"1,234.50", "2", "", "N", "1234.5"},
        {"1.125", "2", "", "N", "1.13"},
        {"1.125", "2", "五舍六入", "N", "1.12"},
        {"1.126", "2", "五舍六入", "N", "1.13"},
        {"1.124", "2", "三舍四入", "N", "1.13"},
        {"1.123", "2", "三舍四入", "N", "1.12"},
        {"1.122", "2", "二舍三入", "N", "1.12"},
        {"1.123", "2", "二舍三入", "N", "1.13"},
        {"1.121", "2", "一舍二入", "N", "1.12"},
        {"1.122", "2", "一舍二入", "N", "1.13"},
        {"2.2", "0", "一舍二入", "N", "3"},
        {"-1.25", "1", "五舍六入", "N", "-1.3"},
        {"45.60", "", "", "N", "45.60"},
        {"45.60", "2", "", "C", "45.60"},
        {"合计", "2", "", "N", "合计"},
        {"", "2", "", "N", ""},
    };
    for (const Case &c : cases) {
        TFieldsData d;
        d.Decimals = QString::fromUtf8(c.decimals);
        d.RoundingMode = QString::fromUtf8(c.mode);
        d.TypeCode = QString::fromUtf8(c.type);
        EXPECT_EQ(RoundedFooterText(QString::fromUtf8(c.text), d), QString::fromUtf8(c.expected))
            << c.text << " " << c.mode;
    }
}

// ---- grid over a database -----------------------------------------------------------------

const char *LayoutTableSql =
    "CREATE TABLE SYS_ARCHIVE_DBGRID_TABLE (USE_ID VARCHAR(16) NOT NULL, FORM_NAME VARCHAR(50) NOT NULL, "
    "DBGRID_NAME VARCHAR(20) NOT NULL, FIELD_NAME VARCHAR(40) NOT NULL, FIELD_WIDTH INTEGER, FIELD_ORDER INTEGER, "
    "CONSTRAINT PK_SYS_ARCHIVE_DBGRID_TABLE PRIMARY KEY (USE_ID, FORM_NAME, DBGRID_NAME, FIELD_NAME))";

// The order matters: the amount is entry 2, which the footer test picks out as fields[2], and this
// is also the column order as long as no layout is stored.
TFieldsDataArray listFields()
{
    TFieldsDataArray a;
    TFieldsData id;
    id.FieldName = "ITEM_ID";
    id.DisplayName = "编号";
    id.FooterText = "@Count";
    // The 0 is the place of the count, so 3000 rows show as 共3000条.
    id.FooterFormat = "共0条";
    id.IsVisible = true;
    id.TypeCode = "C";
    TFieldsData name;
    name.FieldName = "ITEM_NAME";
    name.DisplayName = "名称";
    name.IsVisible = true;
    name.TypeCode = "C";
    TFieldsData amount;
    amount.FieldName = "AMOUNT";
    amount.DisplayName = "金额";
    amount.FooterText = "@Sum";
    amount.Decimals = "2";
    amount.TypeCode = "N";
    amount.MoneyCells = true;
    amount.MinCells = 10;
    amount.IsVisible = true;
    a.append(id);
    a.append(name);
    a.append(amount);
    return a;
}

// A window with one grid over T_LIST, opened by a separate call so that a test can still change
// the grid's name or form key before the layout is read.
struct ListWindow {
    ui::Form form;
    db::Query *query;
    dbui::DataSource *ds;
    TZQNDBGrid *grid;
    TFieldsDataArray fields = listFields();

    ListWindow(const QString &user, const QString &formName = "ArchiveForm")
    {
        form.setClientSize(700, 400);
        query = new db::Query(&form);
        query->setDatabaseName(DossaroSQLDataBase);
        query->sql().setText("SELECT ITEM_ID, ITEM_NAME, AMOUNT FROM T_LIST ORDER BY ITEM_ID");
        ds = new dbui::DataSource(&form);
        ds->setDataSet(query);
        grid = new TZQNDBGrid(&form);
        // The object name is the DBGRID_NAME of the stored rows; together with the user, form and
        // field names it makes up the table's primary key.
        grid->setObjectName("DBGrid1");
        grid->setGeometry(0, 0, 700, 400);
        grid->setDataSource(ds);
        grid->LayoutFormName = formName;
        grid->LayoutUserId = user;
        grid->LayoutDatabaseName = DossaroSQLDataBase;
        grid->LayoutTableName = "SYS_ARCHIVE_DBGRID_TABLE";
        grid->KeepColumnOrder = true;
        grid->SetFieldsData(fields);
    }
    // As the query's open does: the stored layout read first, then open, then applied.
    void open()
    {
        grid->LoadLayout();
        query->open();
        grid->LayoutApplied = false;
        grid->ApplyLayout();
    }
    // Looks the position up afresh on each call, since moveColumn shifts the indexes; -1 means
    // that no column shows the field.
    int columnIndex(const QString &field) const
    {
        dbui::Column *c = grid->columnByField(field);
        return c ? c->index() : -1;
    }
    // Takes the chain apart from the grid inwards before the query closes. The body runs before
    // the form member is destroyed, so the pointers are still good here.
    ~ListWindow()
    {
        grid->setDataSource(nullptr);
        ds->setDataSet(nullptr);
        query->close();
    }
};

// Each test starts with a new database holding an empty layout table and an empty T_LIST, once for
// each backend.
class GridTest : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        t = testsupport::TestDatabase::create(GetParam());
        t->exec(LayoutTableSql);
        t->exec("CREATE TABLE T_LIST (ITEM_ID VARCHAR(10) NOT NULL PRIMARY KEY, ITEM_NAME VARCHAR(40), AMOUNT NUMERIC(12,2))");
    }
    // The ids are padded to six digits so that their text order is the number order: row 1 is
    // 000001. Each seventh amount is null, the others are multiples of 1.25, which both
    // NUMERIC(12,2) and a double hold exactly.
    void fill(int rows)
    {
        db::Database &d = t->database();
        d.startTransaction();
        for (int i = 1; i <= rows; ++i)
            d.execute("INSERT INTO T_LIST VALUES (:ID, :NAME, :AMOUNT)",
                      {{"ID", QString("%1").arg(i, 6, 10, QChar('0'))}, {"NAME", QString("档案%1").arg(i)},
                       {"AMOUNT", i % 7 == 0 ? QVariant() : QVariant(i * 1.25)}});
        d.commit();
    }
    // Stored rows as "user:field=width@order", sorted.
    QStringList stored(const QString &formName = "ArchiveForm")
    {
        db::Query q;
        q.setDatabaseName(DossaroSQLDataBase);
        // The grid name is fixed, so rows of DBGrid2 do not show up here and have to be counted by
        // a query of their own.
        q.sql().setText("SELECT USE_ID, FIELD_NAME, FIELD_WIDTH, FIELD_ORDER FROM SYS_ARCHIVE_DBGRID_TABLE "
                        "WHERE FORM_NAME = :F AND DBGRID_NAME = 'DBGrid1' ORDER BY USE_ID, FIELD_NAME");
        q.paramByName("F").setAsString(formName);
        q.open();
        QStringList out;
        // A row reads like "userA:ITEM_NAME=200@2". Filters that end in '@' therefore match the
        // whole width, and 200 cannot be taken for 2000.
        for (q.first(); !q.eof(); q.next())
            out << q.field(0).asString() + ":" + q.field(1).asString() + "=" + q.field(2).asString() + "@" +
                       q.field(3).asString();
        return out;
    }
    // Belongs to the fixture and so outlives the windows, which are locals of the test bodies.
    std::unique_ptr<testsupport::TestDatabase> t;
};

TEST_P(GridTest, FootersSumAndCountOverAllRows)
{
    const int rows = 3000;
    fill(rows);
    ListWindow w("u1");
    int scrolls = 0;
    w.query->AfterScroll = [&](db::Query &) { ++scrolls; };
    w.open();
    // Opening may move the cursor by itself, so counting starts anew and covers only what the
    // footers do.
    scrolls = 0;
    EXPECT_LT(w.grid->knownRowCount(), rows) << "the grid fetched only what it shows";
    double sum = 0;
    int nulls = 0;
    // Repeats the rule of fill(): 428 of the 3000 amounts are null and the rest add up to
    // 4823572.5. The null rows add nothing to the sum but still count as rows.
    for (int i = 1; i <= rows; ++i)
        if (i % 7 == 0) ++nulls; else sum += i * 1.25;
    EXPECT_EQ(w.grid->footerText(w.columnIndex("ITEM_ID")), QString("共%1条").arg(rows));
    EXPECT_EQ(w.grid->footerText(w.columnIndex("AMOUNT")), RoundedFooterText(QString::number(sum, 'f', 2), w.fields[2]));
    // Comparing doubles for equality works here because sums of quarters of this size are exact.
    EXPECT_EQ(StrToMoney(w.grid->footerText(w.columnIndex("AMOUNT"))), sum);
    EXPECT_EQ(scrolls, 0) << "the footer pass does not fire the window's scroll handler";
    EXPECT_EQ(w.query->recNo(), 1) << "and leaves the cursor where it was";
}

// Each block is the life of one window, and what it saves is the starting point of the next, so
// the blocks cannot be reordered or run alone.
TEST_P(GridTest, LayoutPerUserSavedRestoredAndReset)
{
    fill(5);
    {
        ListWindow a("userA");
        a.open();
        EXPECT_TRUE(a.grid->CurNames()->isEmpty()) << "no stored layout: the default columns";
        a.grid->setColumnWidth(a.columnIndex("ITEM_NAME"), 200);
        EXPECT_EQ(a.grid->CurNames()->size(), 3) << "the first resize takes every column into the lists";
        // AMOUNT goes from position 2 to 0, which pushes ITEM_ID to 1.
        a.grid->moveColumn(a.columnIndex("AMOUNT"), 0);
        a.grid->SaveLayout();
        EXPECT_EQ(a.grid->CurWidths(), nullptr) << "lists freed after saving";
    }
    QStringList rowsA = stored();
    ASSERT_EQ(rowsA.size(), 3);
    EXPECT_EQ(rowsA.filter("userA:ITEM_NAME=200@").size(), 1) << rowsA.join(" ").toStdString();
    EXPECT_EQ(rowsA.filter("userA:AMOUNT=").value(0).section('@', 1), "0") << "the moved column's order";
    EXPECT_EQ(rowsA.filter("userA:ITEM_ID=").value(0).section('@', 1), "1") << "every column's order is kept";

    {
        ListWindow b("userB");
        b.open();
        EXPECT_TRUE(b.grid->CurNames()->isEmpty()) << "user B does not see user A's layout";
        b.grid->setColumnWidth(b.columnIndex("AMOUNT"), 150);
        b.grid->SaveLayout();
    }
    EXPECT_EQ(stored().filter("userB:").size(), 3);
    EXPECT_EQ(stored().filter("userB:AMOUNT=150@").size(), 1);
    EXPECT_EQ(stored().filter("userA:").size(), 3);

    {
        // A's layout comes back; a change below 2 units of a wide column is not written.
        ListWindow a("userA");
        a.open();
        // CurNames, CurWidths and CurOrders run in parallel: the index of a name is also that of
        // its width and order, both kept as text.
        const int i = int(a.grid->CurNames()->indexOf("ITEM_NAME"));
        ASSERT_GE(i, 0);
        EXPECT_EQ(a.grid->CurWidths()->at(i), "200");
        // The query sorts by these orders when it opens (its own tests); the grid reads them.
        EXPECT_EQ(a.grid->CurOrders()->at(a.grid->CurNames()->indexOf("AMOUNT")), "0");
        a.grid->setColumnWidth(a.columnIndex("ITEM_NAME"), 205);
        a.grid->SaveLayout();
    }
    EXPECT_EQ(stored().filter("userA:ITEM_NAME=200@").size(), 1);

    {
        ListWindow a("userA");
        a.open();
        testsupport::Responder r;
        // The answers are set up before the call and in the order the messages come: first the
        // question, then the notice.
        r.message(ui::mrYes, "是否恢复默认显示设置 ?").message(ui::mrOk, "请关闭窗口后再重新打开");
        a.grid->RestoreDefaultLayout();
        EXPECT_TRUE(r.allAnswered());
        EXPECT_TRUE(a.grid->LayoutReset);
        // A resize followed by a save would normally write rows; after a reset it must not, or
        // closing the window would bring the old layout back.
        a.grid->setColumnWidth(a.columnIndex("ITEM_NAME"), 300);
        a.grid->SaveLayout();
    }
    EXPECT_EQ(stored().filter("userA:").size(), 0) << "reset, and not written back on close";
    EXPECT_EQ(stored().filter("userB:").size(), 3) << "the other user's layout stays";

    {
        // A second grid of the same window keeps its own rows.
        ListWindow second("userB");
        // Renamed before open(), because that is where the layout is read under the grid's name.
        second.grid->setObjectName("DBGrid2");
        second.open();
        EXPECT_TRUE(second.grid->CurNames()->isEmpty());
        second.grid->setColumnWidth(second.columnIndex("ITEM_NAME"), 90);
        second.grid->SaveLayout();
    }
    EXPECT_EQ(stored().filter("userB:").size(), 3) << "DBGrid1's rows untouched by DBGrid2";
    EXPECT_EQ(t->database().queryValue("SELECT COUNT(*) FROM SYS_ARCHIVE_DBGRID_TABLE WHERE DBGRID_NAME = 'DBGrid2'").toInt(), 3);

    {
        // Another window's layout in the same table is its own.
        ListWindow other("userB", "DeleteArchivesForm");
        other.open();
        other.grid->setColumnWidth(other.columnIndex("ITEM_NAME"), 120);
        other.grid->SaveLayout();
        ListWindow b("userB");
        b.open();
        // At this point only userB has rows for ArchiveForm, as the reset above removed userA's;
        // the rows of the other form must survive.
        b.grid->ClearLayoutForAllUsers();
        EXPECT_TRUE(b.grid->LayoutReset);
    }
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(stored("DeleteArchivesForm").size(), 3);
}

TEST_P(GridTest, NarrowColumnsAndWindowsWithoutLayout)
{
    fill(3);
    // The last two values are width and order. AMOUNT is stored even narrower than ITEM_NAME, 8
    // against 9, to show that its @Sum footer keeps it visible and not its width.
    t->exec("INSERT INTO SYS_ARCHIVE_DBGRID_TABLE VALUES ('u', 'ArchiveForm', 'DBGrid1', 'ITEM_NAME', 9, 1)");
    t->exec("INSERT INTO SYS_ARCHIVE_DBGRID_TABLE VALUES ('u', 'ArchiveForm', 'DBGrid1', 'AMOUNT', 8, 2)");
    t->exec("INSERT INTO SYS_ARCHIVE_DBGRID_TABLE VALUES ('u', 'ArchiveForm', 'DBGrid1', 'ITEM_ID', 100, 0)");
    {
        ListWindow w("u");
        w.open();
        EXPECT_FALSE(w.grid->columnByField("ITEM_NAME")->visible) << "9 pixels hide a plain column";
        EXPECT_TRUE(w.grid->columnByField("AMOUNT")->visible) << "a sum column stays visible";
    }
    {
        ListWindow w("u");
        // Without a form key the grid neither reads the rows inserted above nor adds to them.
        w.grid->LayoutFormName.clear();
        w.open();
        EXPECT_TRUE(w.grid->CurNames()->isEmpty());
        w.grid->setColumnWidth(w.columnIndex("ITEM_NAME"), 50);
        w.grid->SaveLayout();
    }
    EXPECT_EQ(stored().size(), 3) << "a grid without a form key never writes";
}

TEST_P(GridTest, DrawsMoneyBoxesRowFillAndFooter)
{
    fill(3);
    // Puts a long amount and a negative one in the first two rows; the third keeps 3.75 from
    // fill().
    t->exec("UPDATE T_LIST SET AMOUNT = 4567.89 WHERE ITEM_ID = '000001'");
    t->exec("UPDATE T_LIST SET AMOUNT = -5 WHERE ITEM_ID = '000002'");
    ListWindow w("u");
    w.grid->LayoutFormName.clear();
    w.grid->SetRowFill(true);
    w.open();
    w.grid->setColumnWidth(w.columnIndex("AMOUNT"), 130);
    w.form.show();
    // Lets the pending show and layout events run, so that the grab and the positions below see
    // the final sizes.
    QApplication::processEvents();
    const QImage img = w.grid->grab().toImage();
    ASSERT_FALSE(img.isNull());
    // Both backends would write the same file, so only one of them does.
    if (GetParam() == db::Backend::SQLite) {
        const QString dir = QDir::tempPath() + "/dossaro-shots";
        QDir().mkpath(dir);
        img.save(dir + "/list-grid-money.png");
    }
    // Rows below the records are drawn too (row fill), with the money column's box lines.
    const int amountLeft = w.grid->columnViewportPosition(w.columnIndex("AMOUNT"));
    const int lastRowY = w.grid->viewport()->height() - 6;
    // Rows count from 0 and the records take 0 to 2, so 5 or more lies in the filled part. A
    // negative amount has red digits, which would spoil the pixel count below.
    ASSERT_GE(w.grid->rowAt(lastRowY), 5) << "rows below the three records are drawn";
    int redLines = 0;
    for (int x = amountLeft; x < amountLeft + 130; ++x) {
        // The positions are relative to the viewport while the image shows the whole grid, hence
        // the added offset.
        const QColor c = img.pixelColor(x + w.grid->viewport()->x(), lastRowY + w.grid->viewport()->y());
        // The limits leave room for slight blending, yet shut out the green lines, whose red is 0,
        // and a white background, whose green is 255.
        if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
            ++redLines;
    }
    EXPECT_EQ(redLines, 1) << "the decimal-point line of an empty row";
}

// Names the runs after their backend, so that a failure shows which one it was instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Backends, GridTest, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL"; });

} // namespace
