// The one-statement SQL helpers on both backends, the combo filling, the message boxes and the
// menu lock.
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Component.h"
#include "platform/ui/Controls.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"
#include "tests/lib/SqlHelpersFixture.h"

#include <QApplication>
#include <QComboBox>
#include <gtest/gtest.h>

using testsupport::Responder;

// Message boxes are checked through a Responder that answers and records them, the menu lock on
// menus built in the test, and the SQL helpers on the three-row table of SqlHelpers. That table is
// created anew for each test and backend, so a test may change or delete rows. The SQL helpers
// come in groups that take a database name, an open connection or a dataset, and the groups differ
// in whether a failure is thrown or swallowed. This PrintTo overload makes QString values readable
// in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

TEST(MessageBoxes, CaptionsIconsAndAnswers)
{
    Responder r;
    // Answers are queued before the calls, in the order the boxes will appear. The same question
    // is answered first with yes and then with no, so the order decides the results. MessageAsk
    // adds " ?" to its text: "ask" is shown as "ask ?".
    r.message(ui::mrOk, "w").message(ui::mrOk, "e").message(ui::mrYes, "ask ?").message(ui::mrNo, "ask ?")
        .message(ui::mrOk, "wt").message(ui::mrOk, "et").message(ui::mrYes, "at ?");
    MessageWarn("w");
    MessageError("e");
    EXPECT_TRUE(MessageAsk("ask"));
    EXPECT_FALSE(MessageAsk("ask"));
    QWidget owner;
    owner.show();
    MessageWarnTo(&owner, "wt");
    // A null owner is allowed, and the box still appears.
    MessageErrorTo(nullptr, "et");
    EXPECT_TRUE(MessageAskTo(&owner, "at"));
    ASSERT_TRUE(r.allAnswered());
    const auto &s = r.shown();
    struct Expect { const char *caption; ui::MessageIcon icon; int buttons; };
    // Warnings and questions share one caption and differ by icon and buttons; only errors have
    // their own caption.
    const Expect expected[] = {
        {"提示信息", ui::MessageIcon::Warning, ui::mbOK}, {"错误信息", ui::MessageIcon::Error, ui::mbOK},
        {"提示信息", ui::MessageIcon::Question, ui::mbYesNo}, {"提示信息", ui::MessageIcon::Question, ui::mbYesNo},
        {"提示信息", ui::MessageIcon::Warning, ui::mbOK}, {"错误信息", ui::MessageIcon::Error, ui::mbOK},
        {"提示信息", ui::MessageIcon::Question, ui::mbYesNo},
    };
    // A fatal check, because the loop reads seven entries.
    ASSERT_EQ(s.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(s[i].caption, QString::fromUtf8(expected[i].caption)) << i;
        EXPECT_EQ(s[i].icon, expected[i].icon) << i;
        EXPECT_EQ(s[i].buttons, expected[i].buttons) << i;
    }
}

TEST(FormatToBound, MarkersBecomeParameters)
{
    SqlParams p;
    // Markers are numbered from 1 in order of appearance and %% becomes a single %. The marker
    // stands without quotes in the text because the value travels separately.
    EXPECT_EQ(FormatToBound("SELECT A FROM T WHERE B = %s AND C > %d AND D LIKE 'x%%'", {"O'Brien", 5}, &p),
              "SELECT A FROM T WHERE B = :FMT1 AND C > :FMT2 AND D LIKE 'x%'");
    EXPECT_EQ(p.named().value("FMT1").toString(), "O'Brien");
    EXPECT_EQ(p.named().value("FMT2").toInt(), 5);
    // Two markers with one value is an error, raised even when the caller passes no place for the
    // parameters.
    EXPECT_THROW(FormatToBound("SELECT %s, %s", {1}, nullptr), core::ConvertError);
    // Width, precision and alignment are dropped, since the value is bound and not printed.
    EXPECT_EQ(FormatToBound("%8.2f|%-5s", {1.5, "a"}, nullptr), ":FMT1|:FMT2");
}

TEST(MenuLock, NestsByCounterAndTag)
{
    ui::MainMenu menu;
    ui::MenuItem *top = menu.add("档案管理");
    ui::MenuItem *a = top->add("a"), *b = top->add("b"), *both = top->add("both"), *plain = top->add("plain");
    // The tag decides the group: 100 belongs to group A, 200 to group B and 300 to both. An item
    // without a tag is left alone.
    ui::setTag(a, 100);
    ui::setTag(b, 200);
    ui::setTag(both, 300);
    ui::setTag(top, 100);   // top-level items are not part of the group
    ui::ToolBar bar;
    ui::ToolButton *ba = bar.addButton("a"), *bb = bar.addButton("b"), *bboth = bar.addButton("both");
    ui::setTag(ba, 100);
    ui::setTag(bb, 200);
    ui::setTag(bboth, 300);
    // The counters belong to the caller, and each call has to pass the same two variables.
    int countA = 0, countB = 0;

    SetMenuItemsEnabled(&bar, &menu, false, countA, countB, false);
    SetMenuItemsEnabled(&bar, &menu, false, countA, countB, false);
    // Each disable is counted, so it takes as many enables to release the items.
    EXPECT_EQ(countA, 2);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(both->isEnabled());
    EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(plain->isEnabled());
    EXPECT_TRUE(top->isEnabled());
    EXPECT_FALSE(ba->isEnabled());
    EXPECT_FALSE(bboth->isEnabled());
    EXPECT_TRUE(bb->isEnabled());
    SetMenuItemsEnabled(&bar, &menu, true, countA, countB, false);
    EXPECT_FALSE(a->isEnabled());   // one window still holds the lock
    SetMenuItemsEnabled(&bar, &menu, true, countA, countB, false);
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(ba->isEnabled());
    EXPECT_EQ(countA, 0);

    // Group B: tool buttons only with Tag 200.
    SetMenuItemsEnabled(&bar, &menu, false, countA, countB, true);
    // The last argument selects group B, which counts in countB.
    EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(both->isEnabled());
    EXPECT_FALSE(bb->isEnabled());
    // In group A the button tagged 300 was disabled along with 100; here it keeps its state
    // although the menu item tagged 300 does not.
    EXPECT_TRUE(bboth->isEnabled());
    SetMenuItemsEnabled(&bar, &menu, true, countA, countB, true);
    EXPECT_TRUE(b->isEnabled());

    // An enable without a disable drives the counter below 0; the next disable does not act.
    SetMenuItemsEnabled(&bar, &menu, true, countA, countB, false);
    EXPECT_EQ(countA, -1);
    SetMenuItemsEnabled(&bar, &menu, false, countA, countB, false);
    // The step from -1 to 0 only restores the balance. The items are disabled when the counter
    // goes from 0 to 1.
    EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(countA, 0);

    // No menu: nothing happens, not even counting.
    SetMenuItemsEnabled(&bar, nullptr, false, countA, countB, false);
    EXPECT_EQ(countA, 0);
    EXPECT_TRUE(ba->isEnabled());

    // The popup groups use Tags 10, 20 and 300.
    ui::PopupMenu popup;
    ui::MenuItem *ptop = popup.add("p");
    ui::MenuItem *p10 = ptop->add("10"), *p20 = ptop->add("20"), *p300 = ptop->add("300");
    ui::setTag(p10, 10);
    ui::setTag(p20, 20);
    ui::setTag(p300, 300);
    int pa = 0, pb = 0;
    // The tool bar may be null, unlike the menu. With the last argument true, tags 20 and 300 are
    // affected and 10 is not.
    SetPopupItemsEnabled(nullptr, &popup, false, pa, pb, true);
    EXPECT_TRUE(p10->isEnabled());
    EXPECT_FALSE(p20->isEnabled());
    EXPECT_FALSE(p300->isEnabled());
    SetPopupItemsEnabled(nullptr, &popup, true, pa, pb, true);
    EXPECT_TRUE(p300->isEnabled());
}

TEST_P(SqlHelpers, ValuesNumbersAndRows)
{
    EXPECT_EQ(QueryValue(D, "SELECT NAME FROM AMOUNT_T WHERE ID = 2"), "O'Brien");
    EXPECT_EQ(QueryValue(D, "SELECT NAME FROM AMOUNT_T WHERE ID = 99"), QString());
    // The thousands separator is removed before conversion: "1,234.50" gives 1234.5.
    EXPECT_DOUBLE_EQ(QueryNumber(D, "SELECT TXT FROM AMOUNT_T WHERE ID = 1"), 1234.5);
    // Text that is no number and a missing row both give 0, so the caller cannot tell them from a
    // stored 0.
    EXPECT_DOUBLE_EQ(QueryNumber(D, "SELECT TXT FROM AMOUNT_T WHERE ID = 2"), 0);
    EXPECT_DOUBLE_EQ(QueryNumber(D, "SELECT TXT FROM AMOUNT_T WHERE ID = 99"), 0);
    EXPECT_DOUBLE_EQ(QueryNumber(D, "SELECT COUNT(*) FROM AMOUNT_T"), 3);
    // A ":" in the text is literal when no values are given.
    EXPECT_EQ(QueryValue(D, "SELECT NAME FROM AMOUNT_T WHERE NAME = 'a:b?c'"), "a:b?c");

    // The shape depends on the column count: two columns give a list, one column gives the bare
    // value, and no row gives null. Only the first row is returned, so the ORDER BY decides which
    // one it is.
    const QVariant two = QueryRow(D, "SELECT ID, NAME FROM AMOUNT_T ORDER BY ID");
    ASSERT_EQ(two.typeId(), QMetaType::QVariantList);
    ASSERT_EQ(two.toList().size(), 2);
    EXPECT_EQ(two.toList()[0].toInt(), 1);
    EXPECT_EQ(two.toList()[1].toString(), "Apple");
    EXPECT_EQ(QueryRow(D, "SELECT NAME FROM AMOUNT_T ORDER BY ID").toString(), "Apple");
    EXPECT_TRUE(QueryRow(D, "SELECT NAME FROM AMOUNT_T WHERE ID = 99").isNull());
}

TEST_P(SqlHelpers, BoundValuesByNameAndInOrder)
{
    // Values are bound, never written into the text: a quote is just a character.
    EXPECT_EQ(QueryValue(D, "SELECT ID FROM AMOUNT_T WHERE NAME = :NAME", {{"NAME", "O'Brien"}}), "2");
    EXPECT_EQ(QueryValue(D, "SELECT ID FROM AMOUNT_T WHERE NAME = ? AND ID > ?", {"O'Brien", 1}), "2");
    // Named markers can also be filled from a plain list, in the order they stand in the text.
    EXPECT_EQ(QueryValue(D, "SELECT ID FROM AMOUNT_T WHERE NAME = :N AND ID > :I", {"O'Brien", 1}), "2");
    // The ":" and "?" inside the quoted text are not markers, so the single value goes to the last
    // "?".
    EXPECT_EQ(QueryValue(D, "SELECT ID FROM AMOUNT_T WHERE NAME = 'a:b?c' AND ID = ?", {3}), "3");
    // The whole string is compared with NAME as one value, so its OR has no effect and no row
    // matches.
    EXPECT_EQ(QueryValueFmt(D, "SELECT ID FROM AMOUNT_T WHERE NAME = %s", {"x' OR '1'='1"}), QString());
    EXPECT_EQ(QueryValueFmt(D, "SELECT NAME FROM AMOUNT_T WHERE ID = %d", {3}), "a:b?c");
    EXPECT_TRUE(ExecSqlFmt(D, "UPDATE AMOUNT_T SET TXT = %s WHERE ID = %d", {"9", 3}));
    EXPECT_EQ(QueryValue(D, "SELECT TXT FROM AMOUNT_T WHERE ID = 3"), "9");
    EXPECT_EQ(QueryRowFmt(D, "SELECT ID, TXT FROM AMOUNT_T WHERE ID = %d", {3}).toList().size(), 2);
}

TEST_P(SqlHelpers, FailuresSwallowedOrPassed)
{
    Responder r;   // nothing may be shown
    // Success means the statement ran, even if it changed no row.
    EXPECT_TRUE(ExecSql(D, "UPDATE AMOUNT_T SET TXT = 'x' WHERE ID = 99"));
    EXPECT_FALSE(ExecSql(D, "INSERT INTO AMOUNT_T (ID) VALUES (1)"));
    EXPECT_FALSE(ExecSql(D, "UPDATE NO_SUCH_TABLE SET A = 1"));
    // An unknown database name also comes back as false, with no exception.
    EXPECT_FALSE(ExecSql("NoSuchDataBase", "SELECT 1"));
    // The reading helpers pass the error on. An empty result therefore means that no row was
    // found, not that the query failed.
    EXPECT_THROW(OpenSql(D, "SELECT * FROM NO_SUCH_TABLE"), core::EngineError);
    EXPECT_THROW(QueryValue(D, "SELECT NOPE FROM AMOUNT_T"), core::DatabaseError);
    EXPECT_THROW(QueryNumber(D, "SELECT * FROM NO_SUCH_TABLE"), core::DatabaseError);
    EXPECT_THROW(QueryRow(D, "SELECT * FROM NO_SUCH_TABLE"), core::DatabaseError);
    EXPECT_TRUE(r.shown().isEmpty());
}

TEST_P(SqlHelpers, ConnectionAndDataSetTwins)
{
    db::Database &c = fixture->database();
    EXPECT_TRUE(ExecAdoSql(c, "UPDATE AMOUNT_T SET TXT = ? WHERE ID = ?", {"8", 3}));
    // With a connection the failed insert throws, where ExecSql returns false for the same
    // statement.
    EXPECT_THROW(ExecAdoSql(c, "INSERT INTO AMOUNT_T (ID) VALUES (1)"), core::EngineError);
    EXPECT_EQ(QueryAdoValue(c, "SELECT TXT FROM AMOUNT_T WHERE ID = 3"), "8");
    EXPECT_EQ(QueryAdoNumber(c, "SELECT TXT FROM AMOUNT_T WHERE ID = 1").toString(), "1,234.50");   // unconverted
    EXPECT_EQ(QueryAdoNumber(c, "SELECT TXT FROM AMOUNT_T WHERE ID = 99").toInt(), 0);
    // No row gives an invalid variant here. One row with one column gives the bare value, and
    // larger results give a list of rows.
    EXPECT_FALSE(QueryAdoRows(c, "SELECT ID FROM AMOUNT_T WHERE ID = 99").isValid());
    EXPECT_EQ(QueryAdoRows(c, "SELECT NAME FROM AMOUNT_T WHERE ID = 1").toString(), "Apple");
    const QVariantList rows = QueryAdoRows(c, "SELECT ID, NAME FROM AMOUNT_T ORDER BY ID").toList();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].toList()[1].toString(), "a:b?c");
    const QVariantList column = QueryAdoRows(c, "SELECT ID FROM AMOUNT_T ORDER BY ID").toList();
    ASSERT_EQ(column.size(), 3);
    // With several rows each row is a list of its own, even when it has one column.
    EXPECT_EQ(column[1].toList()[0].toInt(), 2);
    std::unique_ptr<db::Query> q = OpenAdoSql(c, "SELECT * FROM AMOUNT_T");
    EXPECT_EQ(q->recordCount(), 3);

    db::Query ds;
    ds.setDatabaseName(D);
    EXPECT_EQ(QueryClientValue(ds, "SELECT NAME FROM AMOUNT_T WHERE ID = ?", {1}), "Apple");
    // The dataset is closed again after the value is read, so the same one can serve the next
    // call.
    EXPECT_FALSE(ds.active());
    const QVariantList oneRow = QueryClientRows(ds, "SELECT ID, NAME FROM AMOUNT_T WHERE ID = 1").toList();
    ASSERT_EQ(oneRow.size(), 1);   // 1 x 2, not the first value
    ASSERT_EQ(oneRow[0].toList().size(), 2);
    EXPECT_EQ(oneRow[0].toList()[1].toString(), "Apple");
    EXPECT_EQ(QueryClientNumber(ds, "SELECT TXT FROM AMOUNT_T WHERE ID = 1").toString(), "1,234.50");
    // This helper swallows the error and returns 0, unlike QueryNumber above.
    EXPECT_EQ(QueryClientNumber(ds, "SELECT * FROM NO_SUCH_TABLE").toInt(), 0);   // swallowed
    EXPECT_FALSE(ExecClientSql(ds, "INSERT INTO AMOUNT_T (ID) VALUES (1)"));
    EXPECT_TRUE(ExecClientSqlFmt(ds, "DELETE FROM AMOUNT_T WHERE ID = %d", {3}));
    // The caller's own dataset is returned, open on the new result. It counts 2 rows because row 3
    // was deleted just before.
    EXPECT_EQ(&OpenClientSql(ds, "SELECT * FROM AMOUNT_T"), &ds);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(QueryClientValueFmt(ds, "SELECT NAME FROM AMOUNT_T WHERE ID = %d", {2}), "O'Brien");
}

TEST_P(SqlHelpers, FillComboFromQuery)
{
    std::unique_ptr<db::Query> q = OpenSql(D, "SELECT NAME FROM AMOUNT_T ORDER BY ID");
    QComboBox combo;
    combo.addItems({"old"});
    // The old items are replaced, and the field is found although its name is given in lower case.
    FillComboFromQuery(&combo, *q, "name");
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    EXPECT_EQ(items, (QStringList{"Apple", "O'Brien", "a:b?c"}));
    // Filling reads the query to its end, so a caller that needs the rows again has to go back to
    // the first. Controls are enabled again afterwards.
    EXPECT_TRUE(q->eof());
    EXPECT_FALSE(q->controlsDisabled());
}

// Without this line the TEST_P cases above would have no backend to run on.
SQL_HELPERS_BOTH_BACKENDS();
