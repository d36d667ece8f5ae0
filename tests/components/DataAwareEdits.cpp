// The data-aware members of the edit family and the data-aware edit with a button, over a SQLite
// dataset: typing only while editing, the field's size as the limit, Esc, the button in browse
// state, and the plain data grid's memo viewer.
#include "components/ZQDBGridUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQLEditUnit.h"

#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "platform/dbui/DataSource.h"
#include "platform/ui/Form.h"
#include "tests/support/DbFixtures.h"

#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Types text character by character (QTest's key clicks take ASCII only).
void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        // ASCII characters get the key code of their upper case, so 'x' is sent as 88, which is
        // Qt::Key_X. Others have no key code here, and the event's text carries the character.
        QKeyEvent press(QEvent::KeyPress, c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown),
                        Qt::NoModifier, QString(c));
        // sendEvent delivers at once, so an event on the stack is enough and a character is
        // handled before the next one is sent.
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// The shared fixture: a form with a live query over two rows, its data source, and a button to
// move the focus to. The tests use it under alias names, which googletest takes as suite names.
struct Window : ::testing::Test {
    std::unique_ptr<testsupport::TestDatabase> t;
    ui::Form *form = nullptr;
    db::Query *query = nullptr;
    dbui::DataSource *ds = nullptr;
    ui::Button *parking = nullptr;

    void SetUp() override
    {
        t = testsupport::TestDatabase::create(db::Backend::SQLite);
        // The declared sizes matter to the tests: the 20 of TITLE becomes the length limit of an
        // edit bound to it.
        t->exec("CREATE TABLE T_DOC (DOC_ID VARCHAR(10) NOT NULL PRIMARY KEY, TITLE VARCHAR(20), "
                "QTY INTEGER, NOTE TEXT)");
        t->exec("INSERT INTO T_DOC VALUES ('1', '原件', 3, '第一份说明，很长很长的一段文字')");
        // The null NOTE is needed by the grid test, which expects an empty viewer on this row.
        t->exec("INSERT INTO T_DOC VALUES ('2', '复印件', 5, NULL)");
        form = new ui::Form;
        form->setClientSize(500, 300);
        // Focusing this button makes an edit lose the focus, which is when its text is written to
        // the field.
        parking = new ui::Button(form, "parking");
        parking->move(400, 250);
        query = new db::Query(form);
        query->setDatabaseName(DossaroSQLDataBase);
        // The order makes '1' the current row after opening and '2' the one that next() reaches.
        query->sql().setText("SELECT * FROM T_DOC ORDER BY DOC_ID");
        query->setRequestLive(true);
        ds = new dbui::DataSource(form);
        ds->setDataSet(query);
        query->open();
    }
    void TearDown() override
    {
        // The form goes first: it owns the query, which must be gone before its database is
        // released.
        delete form;
        t.reset();
    }
    void show()
    {
        form->show();
        QApplication::setActiveWindow(form);
        // Focus and key handling need an active window, so this wait has to come before any call
        // of focus().
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    void focus(QWidget *w)
    {
        w->setFocus(Qt::TabFocusReason);
        // Handles events still queued by the focus change before the test types or reads.
        QApplication::processEvents();
    }
};

using DBComboEdit = Window;

TEST_F(DBComboEdit, BrowseStateTakesNoKeysButTheButtonWorks)
{
    auto *edit = new TZQDBComboEdit(form);
    edit->SetDataSource(ds);
    edit->SetDataField("TITLE");
    int clicks = 0;
    edit->OnButtonClick = [&](QObject *) { ++clicks; };
    show();
    EXPECT_EQ(edit->text(), "原件");
    EXPECT_TRUE(edit->isReadOnly()) << "the edit window starts read-only";
    EXPECT_FALSE(edit->EditCanModify()) << "AutoEdit is off";
    focus(edit);
    // The key is dropped and does not start an edit either: the text stays and the query remains
    // in dsBrowse.
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(edit->text(), "原件");
    EXPECT_EQ(query->state(), db::dsBrowse);
    // Alt+Down is the keyboard's way to press the button. With the mouse click after it the count
    // is 2, although the edit is read-only.
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
}

// The label variant is bound to its field by the same steps as the picture-button one.
TEST_F(DBComboEdit, TheLabelVariantFollowsAndWritesItsField)
{
    auto *edit = new TZQLDBComboEdit(form);
    edit->SetDataSource(ds);
    edit->SetDataField("TITLE");
    show();
    EXPECT_EQ(edit->text(), "原件");
    focus(edit);
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(edit->text(), "原件") << "browse state takes no keys";
    query->next();
    EXPECT_EQ(edit->text(), "复印件");
    // Typing is taken in edit state only; the same keys were refused above while browsing.
    query->edit();
    focus(edit);
    edit->selectAll();
    typeText(edit, "抄件");
    // Leaving the edit writes its text to the field, so this must come before the field is read
    // and the row posted.
    focus(parking);
    EXPECT_EQ(query->fieldByName("TITLE").asString(), "抄件");
    query->post();
    EXPECT_EQ(edit->text(), "抄件");
}

TEST_F(DBComboEdit, FieldSizeEscAndReadOnly)
{
    auto *edit = new TZQDBComboEdit(form);
    // Set before binding, so that the form's own limit and the size of TITLE meet as the same
    // number, 20.
    edit->setMaxLength(20);
    edit->SetDataSource(ds);
    edit->SetDataField("TITLE");
    EXPECT_EQ(edit->maxLength(), 20) << "a form limit equal to the field's size is dropped and taken again";
    // A second bound edit to move the focus to. It shows DOC_ID, so leaving the first edit is what
    // changes TITLE.
    auto *other = new TZQDBComboEdit(form);
    other->move(0, 40);
    other->SetDataSource(ds);
    other->SetDataField("DOC_ID");
    show();
    query->edit();
    focus(edit);
    // Focus by Tab selects the whole text in a line edit. Moving to the end drops the selection,
    // so the typed characters are appended instead of replacing it.
    edit->end(false);
    typeText(edit, "副本");
    EXPECT_EQ(edit->text(), "原件副本");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "原件") << "Esc in a text edit gives the stored value back";

    // The field's size counts GBK bytes: 20 bytes are ten Chinese characters.
    edit->selectAll();
    // Twelve characters are typed, 24 bytes in GBK. The first ten fill the 20 bytes and the last
    // two are refused.
    typeText(edit, "一二三四五六七八九十十一");
    EXPECT_EQ(edit->text(), "一二三四五六七八九十");
    focus(other);
    EXPECT_EQ(query->fieldByName("TITLE").asString(), "一二三四五六七八九十") << "written on exit";

    // Read-only: typing never reaches the field, but a handler writing the field shows.
    edit->SetReadOnly(true);
    focus(edit);
    QTest::keyClicks(edit, "z");
    EXPECT_EQ(query->fieldByName("TITLE").asString(), "一二三四五六七八九十");
    // The query is still in edit state from above, so a handler's write is allowed, and the edit
    // shows it despite being read-only.
    query->fieldByName("TITLE").setAsString("选定值");
    EXPECT_EQ(edit->text(), "选定值");
}

TEST_F(DBComboEdit, EscInDateEditDoesNotRestore)
{
    auto *edit = new TZQDBComboEdit(form);
    edit->EditType = etDate;
    edit->SetDataSource(ds);
    edit->SetDataField("DOC_ID");
    show();
    query->edit();
    focus(edit);
    edit->end(false);
    QTest::keyClicks(edit, "2");
    // The edit starts with "1" and the typed 2 makes "12". A text edit would return to "1" here, a
    // date edit keeps what was typed.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "12") << "Esc became code 15 in the filter";
}

using DBEdits = Window;

TEST_F(DBEdits, TypedDataEditFiltersAndFollowsTheField)
{
    auto *qty = new TZQDBEdit(form);
    qty->EditType = etInteger;
    qty->setDataSource(ds);
    qty->setDataField("QTY");
    QList<int> saw;
    // The handler sees a key after the filter: the 4 arrives as it is, the x, no digit, arrives as
    // 15. The text therefore goes from "3" to "34".
    qty->OnKeyPress = [&](QObject *, QChar &k) { saw << k.unicode(); };
    show();
    query->edit();
    focus(qty);
    // The focus colour lasts while the edit has the focus; it is gone after the move to the
    // parking button.
    EXPECT_EQ(qty->color(), ui::clAqua);
    qty->end(false);
    QTest::keyClicks(qty, "4x");
    EXPECT_EQ(qty->text(), "34");
    EXPECT_EQ(saw, (QList<int>{'4', 15}));
    focus(parking);
    EXPECT_EQ(query->fieldByName("QTY").asInteger(), 34);
    EXPECT_NE(qty->color(), ui::clAqua);
}

using PlainGrid = Window;

// The grid takes its data source the same way whether it is given as this grid or as any data
// grid (the windows' shared code holds grids by the plain type).
TEST_F(PlainGrid, MemoCellsAndTheViewer)
{
    // The second way calls through a dbui::DBGrid pointer, and the viewer has to work just as it
    // does after the first.
    const std::function<void(TZQDBGrid *)> ways[] = {
        [this](TZQDBGrid *grid) { grid->setDataSource(ds); },
        [this](TZQDBGrid *grid) { static_cast<dbui::DBGrid *>(grid)->setDataSource(ds); },
    };
    for (const auto &giveSource : ways) {
        // The address tells which way is running, which works because the loop takes the elements
        // by reference; a copy would have another address.
        SCOPED_TRACE(&giveSource == &ways[0] ? "as this grid" : "as a data grid");
        // A pass ends by closing the query, so the second one has to open it again.
        if (!query->active())
            query->open();
        query->first();
        auto *grid = new TZQDBGrid(form);
        grid->setGeometry(0, 0, 400, 200);
        giveSource(grid);
        grid->MemoEditable = false;
        show();
        dbui::Column *note = grid->columnByField("NOTE");
        ASSERT_TRUE(note);
        grid->setColumnWidth(note->index(), 80);
        grid->CellClick(0, note->index());
        // The viewer is asked of the class, not of this grid, so anything left bound by the first
        // pass could show up in the second.
        TFormMemo *viewer = TZQDBGrid::MemoForm();
        ASSERT_TRUE(viewer);
        EXPECT_TRUE(viewer->isVisible());
        EXPECT_EQ(viewer->caption(), note->title);
        EXPECT_TRUE(viewer->DBMemo1->isVisible());
        EXPECT_FALSE(viewer->DBMemo1->isEnabled()) << "MemoEditable off";
        EXPECT_EQ(viewer->DBMemo1->text(), "第一份说明，很长很长的一段文字");
        // Row 2 has a null NOTE, which the memo shows as empty text.
        query->next();
        EXPECT_EQ(viewer->DBMemo1->text(), "") << "the viewer follows the current row";

        grid->CellClick(0, grid->columnByField("TITLE")->index());
        EXPECT_TRUE(viewer->isVisible()) << "other fields open nothing";
        // Closed while the grid still exists, so it is the closing, not the grid's destruction,
        // that hides the viewer and takes its data source away.
        query->close();
        EXPECT_FALSE(viewer->isVisible()) << "closing the dataset closes the viewer";
        EXPECT_EQ(viewer->DBMemo1->dataSource(), nullptr);
        delete grid;
    }
}

} // namespace
