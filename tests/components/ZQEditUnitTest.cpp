// The edit-control family and the edit with a button: key filter by edit type, focus colours,
// entry steps, and the button's key and Enter protocol.
#include "components/ZQEditUnit.h"
#include "components/ZQLEditUnit.h"

#include "platform/ui/Form.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One call of FilterEditKey with its expected outcome. The maximum length goes in and comes out
// through the same reference, hence a value before and a value after.
struct FilterCase {
    const char *name;
    TEditTypes type;
    const char *text;
    int selStart, selLength, maxLength;
    // A character code, not a Qt key: control keys appear as their codes, such as 22 for Ctrl+V
    // and 27 for Esc.
    int key;
    int expectedKey;
    int expectedMaxLength;
    // Defaults to false, so only the rows that test the rule have to name it.
    bool timeRule = false;
};

// Tests the filter as a plain function, without widget or focus, so text, selection and length
// limit can be set freely for each row.
TEST(EditFamily, KeyFilterByEditType)
{
    const int R = RejectedKey;
    // For integers a minus, typed or already in the text, turns a maximum length of 0 into 11,
    // while a set length such as 5 is kept. A key typed over a fully selected text passes
    // unfiltered for integer and float, but a date still rejects it. Float treats comma and point
    // as the same key and allows one of them in the text.
    const FilterCase cases[] = {
        {"integer digit", etInteger, "12", 2, 0, 0, '3', '3', 0},
        {"integer minus sets max length 11", etInteger, "12", 0, 0, 0, '-', '-', 11},
        {"integer text with minus sets 11 on any key", etInteger, "-1", 2, 0, 0, '2', '2', 11},
        {"integer minus keeps a set max length", etInteger, "", 0, 0, 5, '-', '-', 5},
        {"integer second minus rejected", etInteger, "-12", 3, 0, 0, '-', R, 11},
        {"integer minus in the middle accepted", etInteger, "1234", 2, 0, 0, '-', '-', 11},
        {"integer letter after the text rejected", etInteger, "12", 2, 0, 0, 'a', R, 0},
        {"integer blank rejected", etInteger, "12", 2, 0, 0, ' ', R, 0},
        {"integer whole text selected: letter passes", etInteger, "12", 0, 2, 0, 'a', 'a', 0},
        {"integer selection not at start is filtered", etInteger, "123", 1, 2, 0, 'a', R, 0},
        {"integer Ctrl+V rejected", etInteger, "1", 1, 0, 0, 22, R, 0},
        {"integer Ctrl+C rejected", etInteger, "1", 1, 0, 0, 3, R, 0},
        {"integer Esc rejected", etInteger, "1", 1, 0, 0, 27, R, 0},
        {"integer backspace", etInteger, "1", 1, 0, 0, 8, 8, 0},
        {"integer enter", etInteger, "1", 1, 0, 0, 13, 13, 0},
        {"integer hash", etInteger, "", 0, 0, 0, '#', '#', 0},
        {"integer dollar", etInteger, "", 0, 0, 0, '$', '$', 0},
        {"integer percent", etInteger, "", 0, 0, 0, '%', '%', 0},
        {"integer apostrophe", etInteger, "", 0, 0, 0, '\'', '\'', 0},
        {"float comma becomes the separator", etFloat, "12", 2, 0, 0, ',', '.', 0},
        {"float point", etFloat, "12", 2, 0, 0, '.', '.', 0},
        {"float second point rejected", etFloat, "1.2", 3, 0, 0, '.', R, 0},
        {"float comma after point rejected", etFloat, "1.2", 3, 0, 0, ',', R, 0},
        {"float point after comma rejected", etFloat, "1,2", 3, 0, 0, '.', R, 0},
        {"float second minus rejected", etFloat, "-1", 2, 0, 0, '-', R, 0},
        {"float letter rejected", etFloat, "1", 1, 0, 0, 'e', R, 0},
        {"float whole selection passes", etFloat, "1.5", 0, 3, 0, 'x', 'x', 0},
        {"float percent", etFloat, "", 0, 0, 0, '%', '%', 0},
        {"date slash", etDate, "2024", 4, 0, 0, '/', '/', 0},
        {"date minus", etDate, "2024", 4, 0, 0, '-', '-', 0},
        {"date second minus accepted", etDate, "2024-01", 7, 0, 0, '-', '-', 0},
        {"date letter rejected", etDate, "2024", 4, 0, 0, 'x', R, 0},
        {"date letter over whole selection still rejected", etDate, "2024", 0, 4, 0, 'x', R, 0},
        {"date dot rejected", etDate, "2024", 4, 0, 0, '.', R, 0},
        {"date apostrophe", etDate, "", 0, 0, 0, '\'', '\'', 0},
        {"date Esc rejected", etDate, "", 0, 0, 0, 27, R, 0},
        {"string anything", etString, "", 0, 0, 0, 'x', 'x', 0},
        {"string Esc", etString, "", 0, 0, 0, 27, 27, 0},
        {"string control key", etString, "", 0, 0, 0, 22, 22, 0},
        {"phone letter", etPhone, "", 0, 0, 0, 'x', 'x', 0},
        {"time without the server rule", etTime, "", 0, 0, 0, 'x', 'x', 0},
        {"time rule colon", etTime, "12", 2, 0, 0, ':', ':', 0, true},
        {"time rule digit", etTime, "12:", 3, 0, 0, '3', '3', 0, true},
        {"time rule letter", etTime, "12", 2, 0, 0, 'a', R, 0, true},
        {"time rule minus", etTime, "12", 2, 0, 0, '-', R, 0, true},
    };
    for (const FilterCase &c : cases) {
        // A fresh copy for each row, because the filter may write to it and the table is constant.
        int maxLength = c.maxLength;
        // The separator is passed in as a point, so the expected keys do not depend on the system
        // locale.
        const int got = FilterEditKey(c.type, c.key, QString::fromLatin1(c.text), c.selStart,
                                      c.selLength, maxLength, QLatin1Char('.'), c.timeRule);
        EXPECT_EQ(got, c.expectedKey) << c.name;
        EXPECT_EQ(maxLength, c.expectedMaxLength) << c.name;
    }
    // The opposite of the comma row in the table: with a comma as separator, the point key must
    // come back as a comma.
    int maxLength = 0;
    EXPECT_EQ(FilterEditKey(etFloat, '.', "1", 1, 0, maxLength, QLatin1Char(',')), ',')
        << "either key types the system separator";
}

// A shown, active form for focus and key tests.
struct FormFixture : ::testing::Test {
    // Created for each test and deleted in TearDown; the controls are its children and go with it,
    // so tests do not delete them.
    ui::Form *form = nullptr;
    void SetUp() override
    {
        form = new ui::Form;
        form->setClientSize(400, 200);
        // With key preview on, the form sees key presses as well as the control. The test of
        // rejected keys compares both.
        form->setKeyPreview(true);
        // Takes the focus when the form is shown, so that the tests' controls are entered by
        // a real focus change.
        parking = new ui::Button(form, "parking");
        // Placed away from the top left corner, where the tests put their controls.
        parking->move(300, 150);
    }
    ui::Button *parking = nullptr;
    void TearDown() override { delete form; }
    // Called after the controls are created. The window must be active before keys and focus
    // changes can be tested. A failed ASSERT leaves only this helper, not the calling test.
    void showForm()
    {
        form->show();
        QApplication::setActiveWindow(form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    // Moves the focus as the Tab key would and lets pending events run, so that the exit steps of
    // the old control and the entry steps of the new one are done before the caller checks them.
    void focus(QWidget *w)
    {
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(w->hasFocus());
    }
};

using EditKeys = FormFixture;

// A rejected key is replaced, not swallowed: both handlers are still called, with code 15 in place
// of the character. Typing 1a2 therefore gives three calls but the text 12.
TEST_F(EditKeys, RejectedKeysReachControlAndFormAsCode15)
{
    auto *edit = new TZQEdit(form);
    edit->EditType = etInteger;
    // Kept apart, so that a key reaching just one of the two places shows up.
    QList<int> controlSaw, formSaw;
    edit->OnKeyPress = [&](QObject *, QChar &k) { controlSaw << k.unicode(); };
    form->OnKeyPress = [&](QObject *, QChar &k) { formSaw << k.unicode(); };
    showForm();
    focus(edit);
    QTest::keyClicks(edit, "1a2");
    EXPECT_EQ(edit->text(), "12");
    EXPECT_EQ(controlSaw, (QList<int>{'1', 15, '2'}));
    EXPECT_EQ(formSaw, (QList<int>{'1', 15, '2'}));

    // Known clipboard text makes a paste visible: if it got through, the text would no longer be
    // 12.
    QApplication::clipboard()->setText("99");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "12") << "no paste by keyboard in a typed edit";
    EXPECT_EQ(formSaw.last(), 15);

    // With the whole text selected the letter x passes even in an integer edit and replaces the
    // digits.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_X);
    EXPECT_EQ(edit->text(), "x") << "a key over a selection from the first character is not filtered";
}

TEST_F(EditKeys, FloatSeparatorAndMinusInWidgets)
{
    auto *edit = new TZQEdit(form);
    edit->EditType = etFloat;
    showForm();
    focus(edit);
    // Traced key by key: the minus and 1 pass, the comma becomes the separator, 5 passes, the
    // point is refused as a second separator, 3 passes and the last minus is refused as a second
    // one. What stays is -1, the separator and 53.
    QTest::keyClicks(edit, "-1,5.3-");
    // Built with DecimalSeparator, so the expectation holds whichever separator the system uses.
    EXPECT_EQ(edit->text(), QString("-1") + DecimalSeparator() + "53");
    EXPECT_EQ(edit->maxLength(), 16) << "entry gives a decimal edit 16 characters";

    auto *integer = new TZQEdit(form);
    integer->EditType = etInteger;
    // The form is already visible, and a child added after that stays hidden until shown; a hidden
    // widget could not take the focus.
    integer->show();
    focus(integer);
    QTest::keyClicks(integer, "12");
    // Puts the cursor between the two digits, to show that the filter checks for a second minus
    // and not for its position.
    integer->setCursorPosition(1);
    QTest::keyClicks(integer, "-");
    EXPECT_EQ(integer->text(), "1-2");
    EXPECT_EQ(integer->maxLength(), 11);
}

// The filter rejects Esc as input for a date edit, yet the key must still click the form's cancel
// button.
TEST_F(EditKeys, EscInTypedEditStillAnswersTheCancelButton)
{
    auto *edit = new TZQEdit(form);
    edit->EditType = etDate;
    auto *cancel = new ui::Button(form, "关闭");
    cancel->setCancel(true);
    int clicks = 0;
    cancel->OnClick = [&](QObject *) { ++clicks; };
    showForm();
    focus(edit);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(clicks, 1);
}

using EditFocus = FormFixture;

// Moves the focus from date to text, to plain and back to text, checking what entry and exit do to
// colour, maximum length and input method. The order matters, since each step relies on the
// colours saved by the one before.
TEST_F(EditFocus, ColoursMaxLengthAndInputMethodOnEntry)
{
    auto *date = new TZQEdit(form);
    date->EditType = etDate;
    // Deliberately not 10, so that the value found after entry must have come from the entry step.
    date->setMaxLength(8);
    date->SetImeName("五笔");
    auto *text = new TZQEdit(form);
    text->SetImeName("拼音");
    auto *plain = new TZQEdit(form);
    // Switches off the colour change alone. The edit is of type etDate so that its other entry
    // step can still be observed.
    plain->FocusColorChange = false;
    plain->EditType = etDate;
    date->setColor(ui::clWhite);
    text->setColor(0x00FFEE);
    plain->setColor(ui::clWhite);
    text->move(0, 40);
    plain->move(0, 80);
    showForm();

    // Both variables are cleared so that no input method of the machine running the test counts as
    // active.
    qunsetenv("QT_IM_MODULE");
    qunsetenv("XMODIFIERS");
    focus(date);
    EXPECT_EQ(date->color(), ui::clAqua);
    EXPECT_EQ(date->maxLength(), 10) << "a date edit takes 10 characters whatever the form set";
    EXPECT_EQ(date->ImeName(), "") << "typed kinds name no input method";
    EXPECT_FALSE(date->testAttribute(Qt::WA_InputMethodEnabled));

    // Recoloured through Color alone while focused: the saved colour comes back on exit.
    date->setColor(ui::clRed);
    focus(text);
    EXPECT_EQ(date->color(), ui::clWhite);
    EXPECT_EQ(text->color(), ui::clAqua);
    EXPECT_EQ(text->ImeName(), "拼音") << "no active input method: the configured name stays";
    EXPECT_TRUE(text->testAttribute(Qt::WA_InputMethodEnabled));

    // Recoloured through Color and ColorNotOnFocus (as the data source does): kept after exit.
    text->setColor(ui::clYellow);
    text->ColorNotOnFocus = ui::clYellow;
    // The text edit now loses the focus. Had ColorNotOnFocus not been set as well, the colour
    // saved on entry would have come back, as it did for the date edit.
    focus(plain);
    EXPECT_EQ(text->color(), ui::clYellow);
    EXPECT_EQ(plain->color(), ui::clWhite) << "FocusColorChange off leaves the colour alone";
    EXPECT_EQ(plain->maxLength(), 10) << "the maximum-length step still runs";

    // Read on entry, so it must be set before the focus returns to the text edit.
    qputenv("QT_IM_MODULE", "fcitx");
    focus(text);
    EXPECT_EQ(text->ImeName(), "fcitx") << "an active input method is taken over";
    // The environment belongs to the whole process, so the value is removed before other tests
    // run.
    qunsetenv("QT_IM_MODULE");
}

// The same focus colours and key filter must work in family members that are not line edits.
TEST_F(EditFocus, ComboAndListBoxesOfTheFamily)
{
    auto *combo = new TZQComboBox(form);
    combo->EditType = etInteger;
    auto *list = new TZQListBox(form);
    list->move(0, 40);
    list->addItem("甲");
    list->setColor(ui::clWhite);
    combo->setColor(ui::clWhite);
    showForm();
    // Entering the list box later also serves as the exit of the combo, so one focus change checks
    // both directions.
    focus(combo);
    EXPECT_EQ(combo->color(), ui::clAqua);
    QTest::keyClicks(combo, "1a2");
    EXPECT_EQ(combo->text(), "12") << "the combo's edit part is filtered too";
    focus(list);
    EXPECT_EQ(combo->color(), ui::clWhite);
    EXPECT_EQ(list->color(), ui::clAqua);
    // The list box is the last control, so the parking button takes the focus to make it run its
    // exit step.
    focus(parking);
    EXPECT_EQ(list->color(), ui::clWhite);
}

// ---------------------------------------------------------------------------------------------

using ComboEdit = FormFixture;

// Enter in the button edit first clicks the form's default button and then reaches OnKeyPress with
// code 13. The text stays as it was.
TEST_F(ComboEdit, EnterClicksDefaultButtonThenFiresKeyPressOnce)
{
    auto *edit = new TZQComboEdit(form);
    edit->setText("abc");
    auto *ok = new ui::Button(form, "确定");
    ok->move(200, 0);
    ok->setDefault(true);
    // Both handlers write to one list, so a single comparison proves the order and also that each
    // ran once.
    QStringList order;
    ok->OnClick = [&](QObject *) { order << "default"; };
    edit->OnKeyPress = [&](QObject *, QChar &k) { order << QString::number(k.unicode()); };
    showForm();
    focus(edit);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(order, (QStringList{"default", "13"}));
    EXPECT_EQ(edit->text(), "abc");
}

// The button can be worked by key or by mouse, and both must end in OnButtonClick. The second half
// follows the width while the button is hidden, shown and given a size that does not fit.
TEST_F(ComboEdit, ClickKeyButtonWidthAndButtonEnabled)
{
    auto *edit = new TZQComboEdit(form);
    int clicks = 0;
    // The sender must be the edit itself, not the inner button widget that was clicked.
    edit->OnButtonClick = [&](QObject *s) { EXPECT_EQ(s, edit); ++clicks; };
    showForm();
    focus(edit);
    EXPECT_EQ(edit->ClickKey, 32808);
    // Alt+Down is the key combination that the ClickKey value above answers to.
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 2);

    edit->SetButtonWidth(19);
    EXPECT_EQ(edit->ButtonWidth(), 19);
    // Disabling hides the button rather than greying it: the width reads 0 and the container is no
    // longer visible.
    edit->SetButtonEnabled(false);
    EXPECT_EQ(edit->ButtonWidth(), 0);
    EXPECT_FALSE(edit->ButtonContainer()->isVisible());
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(clicks, 2) << "a hidden button does not react to the click key";
    edit->SetButtonEnabled(true);
    EXPECT_EQ(edit->ButtonWidth(), 21) << "the width saved at creation comes back, not 19";

    // The control's full width is not below its client width, so the call has no effect and 21
    // remains.
    edit->SetButtonWidth(edit->width());
    EXPECT_EQ(edit->ButtonWidth(), 21) << "a width not below the client width is ignored";
}

// Without direct input, typing and pasting leave the text alone while the button still works, so a
// value can be chosen but not typed.
TEST_F(ComboEdit, DirectInputAndReadOnly)
{
    auto *edit = new TZQComboEdit(form);
    edit->setText("keep");
    int clicks = 0;
    edit->OnButtonClick = [&](QObject *) { ++clicks; };
    edit->SetDirectInput(false);
    showForm();
    focus(edit);
    EXPECT_FALSE(edit->hasSelectedText()) << "not selected on entry without direct input";
    QTest::keyClicks(edit, "xy");
    QApplication::clipboard()->setText("pasted");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "keep");
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);

    // This edit is never given the focus; only its properties are compared. EditCanModify must be
    // the opposite of the read only state both times.
    auto *ro = new TZQComboEdit(form);
    ro->SetReadOnly(true);
    EXPECT_TRUE(ro->isReadOnly());
    EXPECT_FALSE(ro->EditCanModify());
    ro->SetReadOnly(false);
    EXPECT_TRUE(ro->EditCanModify());
    EXPECT_FALSE(ro->isReadOnly());
}

TEST_F(ComboEdit, TypedKindsFilterInTheButtonEdit)
{
    auto *edit = new TZQComboEdit(form);
    edit->EditType = etDate;
    QList<int> saw;
    edit->OnKeyPress = [&](QObject *, QChar &k) { saw << k.unicode(); };
    showForm();
    focus(edit);
    // The letter a is refused and the rest passes, which leaves 2024-01; the refused key reaches
    // the handler as code 15.
    QTest::keyClicks(edit, "2024-0a1");
    EXPECT_EQ(edit->text(), "2024-01");
    EXPECT_TRUE(saw.contains(15));
}

// Checks the drawn ellipsis pixel by pixel, then that assigning a picture changes the glyph kind
// without a separate call.
TEST_F(ComboEdit, EllipsisGlyphAndGlyphKinds)
{
    auto *edit = new TZQComboEdit(form);
    edit->SetButtonWidth(19);
    edit->SetGlyphKind(gkEllipsis);
    const QImage img = edit->CreateEllipsisGlyph().toImage();
    // Must stop the test on failure, because the loop below reads pixels up to x = 12 in rows 0
    // and 1.
    ASSERT_EQ(img.size(), QSize(13, 4));
    QString row1, row0;
    // Turns two pixel rows into text, so a failure prints the picture. Row 1 shows three dots,
    // each two pixels wide, starting at x = 0, 5 and 10; row 0 above them is empty.
    for (int x = 0; x < 13; ++x) {
        row0 += img.pixelColor(x, 0) == Qt::black ? '#' : '.';
        row1 += img.pixelColor(x, 1) == Qt::black ? '#' : '.';
    }
    EXPECT_EQ(row0, ".............");
    EXPECT_EQ(row1, "##...##...##.");
    EXPECT_EQ(edit->NumGlyphs(), 1);

    // Twice as wide as high, which makes room for the two square glyphs set below.
    QPixmap custom(32, 16);
    custom.fill(Qt::red);
    edit->SetGlyph(custom);
    EXPECT_EQ(edit->GlyphKind(), gkCustom);
    edit->SetNumGlyphs(2);
    EXPECT_EQ(edit->NumGlyphs(), 2);
}

TEST_F(ComboEdit, LowControlIsRaisedToMinimumHeight)
{
    auto *edit = new TZQComboEdit(form);
    showForm();
    // A height of 5 is below what the text needs, so the control must raise itself to its minimum,
    // the text height plus 5.
    edit->resize(121, 5);
    EXPECT_EQ(edit->height(), edit->GetMinHeight());
    EXPECT_EQ(edit->GetMinHeight(), edit->GetTextHeight() + 5);
}

// ---------------------------------------------------------------------------------------------

using TextButtonEdit = FormFixture;

// Covers the variant whose button is a coloured text label. The label's Window palette colour is
// compared, because that is its background.
TEST_F(TextButtonEdit, TimeRuleButtonColourAndNoClickKey)
{
    auto *edit = new TZQLComboEdit(form);
    edit->EditType = etTime;
    edit->SetButtonColor(ui::clRed);
    EXPECT_EQ(edit->ButtonColor(), ui::clRed);
    EXPECT_EQ(edit->ButtonLabel()->palette().color(QPalette::Window), QColor(255, 0, 0));
    edit->SetButtonCaption("...");
    EXPECT_EQ(edit->ButtonLabel()->y(), 2);
    showForm();
    focus(edit);
    // The letter and the minus are dropped and 12:30 remains. No switch is set for this: with
    // etTime the control applies the time rule itself, whereas FilterEditKey needs it passed in.
    QTest::keyClicks(edit, "12:30a-");
    EXPECT_EQ(edit->text(), "12:30") << "the time rule: digits and colon only";
    // Text set by the program does not go through the key filter, so letters are accepted here
    // even under the time rule.
    edit->setText("keep");
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(edit->text(), "keep") << "Alt+Down does nothing in this variant";
    // The property keeps the same value as in the other button edit, although this variant does
    // not react to it.
    EXPECT_EQ(edit->ClickKey, 32808);
}

} // namespace

