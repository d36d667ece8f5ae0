// Controls: click on a programmatic Checked, colours, edits, combos, pages with a guard, menus
// built at run time, trees with lazy children.
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "tests/support/Keys.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <QStyle>
#include <gtest/gtest.h>

using namespace ui;

// Converts colours in both directions, and checks that system colours follow the application's
// palette, not fixed values.
TEST(Colors, BgrAndSystemColours)
{
    struct Case { Color bgr; QColor qt; };
    // The number holds blue in its high byte, then green, then red. 0xE2FCF8 is therefore blue E2,
    // green FC and red F8, which QColor takes in the opposite order.
    const Case cases[] = {{clRed, QColor(255, 0, 0)}, {clBlue, QColor(0, 0, 255)},
                          {0xE2FCF8, QColor(0xF8, 0xFC, 0xE2)}, {clAqua, QColor(0, 255, 255)},
                          {clMaroon, QColor(128, 0, 0)}};
    for (const Case &c : cases) {
        EXPECT_EQ(toQColor(c.bgr), c.qt) << std::hex << c.bgr;
        EXPECT_EQ(fromQColor(c.qt), c.bgr);
    }
    // The expected value is read from the palette as well, so the check holds under any theme.
    EXPECT_EQ(toQColor(clBtnFace), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(toQColor(clWindow), QApplication::palette().color(QPalette::Base));
    EXPECT_FALSE(toQColor(clNone).isValid());

    Edit e;
    e.setColor(clBtnFace);
    EXPECT_EQ(e.color(), clBtnFace);   // a system colour reads back as itself
    e.setColor(0xE2FCF8);
    // An edit's background is drawn with the Base role, so that is where the colour must arrive.
    EXPECT_EQ(e.palette().color(QPalette::Base), QColor(0xF8, 0xFC, 0xE2));
}

TEST(Controls, CheckedSetByProgramFiresClickOnlyOnChange)
{
    CheckBox box;
    int clicks = 0;
    box.OnClick = [&](QObject *) { ++clicks; };
    // The second true changes nothing and fires nothing, so three calls give two clicks. The mouse
    // click then adds a third through the same handler.
    box.setChecked(true);
    box.setChecked(true);
    box.setChecked(false);
    EXPECT_EQ(clicks, 2);
    // The point is near the left edge at half height, where the check mark's square is drawn.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, box.height() / 2));
    EXPECT_EQ(clicks, 3);

    RadioGroup group(nullptr, QStringLiteral("方式"));
    group.setItems({QStringLiteral("一"), QStringLiteral("二")});
    int groupClicks = 0;
    group.OnClick = [&](QObject *) { ++groupClicks; };
    group.setItemIndex(1);
    EXPECT_EQ(group.itemIndex(), 1);
    EXPECT_EQ(groupClicks, 1);
    // -1 clears the selection, and the group reads back as having none.
    group.setItemIndex(-1);
    EXPECT_EQ(group.itemIndex(), -1);
}

// One edit goes through all the steps, so text, limit and selection carry over from each step to
// the next.
TEST(Controls, EditMembers)
{
    Edit e;
    int changes = 0;
    e.OnChange = [&](QObject *) { ++changes; };
    e.setText("abc");
    // The silent variant changes the text without calling OnChange, which leaves the count at one.
    e.setTextSilently("abcd");
    EXPECT_EQ(changes, 1);
    e.setMaxLength(3);
    e.setText("abcdef");
    EXPECT_EQ(e.text(), "abc");
    // A limit of 0 means unlimited, not that no text fits: all 500 characters stay.
    e.setMaxLength(0);
    e.setText(QString(500, QLatin1Char('x')));
    EXPECT_EQ(e.text().size(), 500);
    e.setText("12345");
    e.setCursorPosition(2);
    e.setMaxLength(11);   // a limit change keeps the caret where it was
    EXPECT_EQ(e.cursorPosition(), 2);
    e.setSelection(1, 2);
    e.setMaxLength(0);
    EXPECT_EQ(e.selStart(), 1);
    EXPECT_EQ(e.selLength(), 2);
    e.setPasswordChar(QLatin1Char('*'));
    EXPECT_EQ(e.echoMode(), QLineEdit::Password);
    // The edit's own character is drawn, not the style's dot.
    EXPECT_EQ(e.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &e), int('*'));
    e.setText("hello");
    e.setSelection(1, 3);
    EXPECT_EQ(e.selStart(), 1);
    EXPECT_EQ(e.selLength(), 3);

    Edit upper;
    upper.setCharCase(CharCase::Upper);
    upper.show();
    upper.setFocus();
    // Letters are converted as they are typed; the digit passes unchanged.
    QTest::keyClicks(&upper, "ab1");
    EXPECT_EQ(upper.text(), "AB1");
}

// A box limited in GBK bytes stops every way text gets in where the next character would not fit:
// typed keys, a paste, an input method's committed text, a text set by the program.
TEST(Controls, ByteLimitStopsEveryWayOfAddingText)
{
    enum Way { Typed, Pasted, InputMethod, SetByProgram };
    struct Case {
        const char *name;
        Way way;
        QString before;
        int caret;
        QString added;
        QString expected;
    };
    // In GBK a Chinese character takes two bytes and a Latin letter one.
    const QString han20 = QString(20, QChar(0x6863));   // "档" twenty times: 40 bytes
    // All cases use a limit of 40 bytes. Nineteen Chinese characters take 38, so "ab" fits and "c"
    // does not. After 39 letters one byte is free, too little for a Chinese character. The paste
    // finds 38 bytes free beside "ab", room for 19 characters, and the "b" after the caret is
    // kept. The phrase finds 8 bytes free after 16 characters and loses its last two.
    const Case cases[] = {
        {"typed Chinese up to the limit", Typed, {}, 0, QString(25, QChar(0x6863)), han20},
        {"typed Latin after Chinese", Typed, QString(19, QChar(0x6863)), 19, QStringLiteral("abc"),
         QString(19, QChar(0x6863)) + QStringLiteral("ab")},
        {"a Chinese character that no longer fits", Typed, QString(39, QLatin1Char('a')), 39, QStringLiteral("档"),
         QString(39, QLatin1Char('a'))},
        {"paste into the middle is cut at its end", Pasted, QStringLiteral("ab"), 1, QString(30, QChar(0x6848)),
         QStringLiteral("a") + QString(19, QChar(0x6848)) + QStringLiteral("b")},
        {"input-method phrase", InputMethod, QString(16, QChar(0x6863)), 16, QStringLiteral("档案管理系统"),
         QString(16, QChar(0x6863)) + QStringLiteral("档案管理")},
        {"text set by the program", SetByProgram, {}, 0, QString(41, QLatin1Char('x')), QString(40, QLatin1Char('x'))},
    };
    for (const Case &c : cases) {
        // The same table runs on an edit and on the line edit inside a combo box. The limit is set
        // on the outer control, but text goes in and is read through the inner line.
        for (bool combo : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (combo ? " (combo)" : " (edit)"));
            Edit edit;
            ComboBox comboBox;
            QLineEdit *line = combo ? comboBox.lineEdit() : &edit;
            QWidget *box = combo ? static_cast<QWidget *>(&comboBox) : &edit;
            if (combo)
                comboBox.setMaxBytes(40);
            else
                edit.setMaxBytes(40);
            line->setText(c.before);
            line->setCursorPosition(c.caret);
            box->show();
            // A widget gets the keyboard focus only in the active window, so the window is
            // activated before setFocus().
            QApplication::setActiveWindow(box);
            line->setFocus();
            switch (c.way) {
            case Typed:
                testsupport::typeText(line, c.added);
                break;
            case Pasted:
                QApplication::clipboard()->setText(c.added);
                line->paste();
                break;
            case InputMethod: {
                QInputMethodEvent commit;
                // A committed phrase arrives as one event instead of as single keys, so the limit
                // has to cut inside the phrase.
                commit.setCommitString(c.added);
                QApplication::sendEvent(line, &commit);
                break;
            }
            case SetByProgram:
                // line is a QLineEdit pointer and setText() is not virtual, so this runs
                // QLineEdit's own function. The limit has to hold there too.
                line->setText(c.added);
                break;
            }
            EXPECT_EQ(line->text(), c.expected);
        }
    }

    // Deleting from a text that was wider before the limit was set is always possible.
    Edit wide;
    // Thirty characters are 60 bytes. Setting the limit afterwards does not cut them, and one
    // Backspace leaves 58 bytes, still over 40. The deletion must pass all the same, while a
    // single added letter is refused.
    wide.setText(QString(30, QChar(0x6863)));
    wide.setMaxBytes(40);
    wide.show();
    wide.setFocus();
    wide.setCursorPosition(30);
    QTest::keyClick(&wide, Qt::Key_Backspace);
    EXPECT_EQ(wide.text(), QString(29, QChar(0x6863)));
    testsupport::typeText(&wide, QStringLiteral("a"));
    EXPECT_EQ(wide.text(), QString(29, QChar(0x6863)));
    // No limit again.
    wide.setMaxBytes(0);
    testsupport::typeText(&wide, QStringLiteral("a"));
    EXPECT_EQ(wide.text(), QString(29, QChar(0x6863)) + QStringLiteral("a"));
    // Lifting the limit leaves no validator behind on the edit.
    EXPECT_EQ(wide.validator(), nullptr);
}

TEST(Controls, ComboStylesAndReadOnly)
{
    ComboBox list(nullptr, ComboStyle::DropDownList);
    list.setItems({"甲", "乙"});
    // A drop-down list has no free text, so setting its text selects the item that matches, here
    // index 1.
    list.setText("乙");
    EXPECT_EQ(list.itemIndex(), 1);
    EXPECT_FALSE(list.isEditable());

    ComboBox edit;
    edit.setItems({"a", "b"});
    // The default style is editable and keeps text that is not among the items.
    edit.setText("free text");
    EXPECT_EQ(edit.text(), "free text");
    edit.setReadOnly(true);
    edit.show();
    edit.setFocus();
    // Read-only stops typing, but the text set by the program before stays.
    QTest::keyClicks(&edit, "zz");
    EXPECT_EQ(edit.text(), "free text");
}

TEST(Controls, PageChangeGuard)
{
    PageControl pages;
    pages.addPage(QStringLiteral("主档"));
    pages.addPage(QStringLiteral("权限"));
    pages.addPage(QStringLiteral("其他"));
    bool allow = false;
    int asked = 0;
    // The guard answers through its reference parameter, and the page changes only if it leaves
    // true there. It is asked for changes by program and by mouse alike: one refused call, one
    // refused click and one allowed click make three.
    pages.OnChanging = [&](QObject *, bool &a) { ++asked; a = allow; };
    EXPECT_FALSE(pages.setActivePageIndex(1));
    EXPECT_EQ(pages.activePageIndex(), 0);
    // The control is shown first so that the tab bar has a layout and tabRect() gives a point to
    // click.
    pages.show();
    (void)QTest::qWaitForWindowExposed(&pages);
    QTabBar *bar = pages.tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(pages.activePageIndex(), 0);
    allow = true;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(pages.activePageIndex(), 2);
    EXPECT_EQ(asked, 3);
}

TEST(Controls, MenusBuiltAtRunTime)
{
    MainMenu bar;
    MenuItem *windows = bar.add(" ");
    windows->setVisible(false);
    int clicked = 0;
    MenuItem *a = windows->add(QStringLiteral("档案管理"));
    a->OnClick = [&](QObject *) { ++clicked; };
    windows->add(QStringLiteral("用户管理"));
    // A "-" caption is a separator line, with no text of its own to draw.
    MenuItem *line = windows->add(QStringLiteral("-"));
    EXPECT_TRUE(line->isSeparator());
    EXPECT_TRUE(line->text().isEmpty());
    EXPECT_EQ(line->caption(), QStringLiteral("-"));
    // Deleting an item takes it out of its menu, so the count falls from three to two and the
    // items left are numbered 0 and 1.
    delete line;
    EXPECT_EQ(windows->count(), 2);
    EXPECT_EQ(a->parentItem(), windows);
    EXPECT_EQ(windows->item(1)->menuIndex(), 1);
    // The handler runs although the menu that holds the item is hidden.
    a->click();
    EXPECT_EQ(clicked, 1);
    delete a;
    EXPECT_EQ(windows->count(), 1);
    windows->clear();
    EXPECT_EQ(windows->count(), 0);
}

TEST(Controls, TreeLoadsChildrenWhenFirstExpanded)
{
    TreeView tree;
    // The node keeps the address of root, which must outlive its use. nodeData() returns it
    // untyped, so the cast at the end has to name the type that was stored.
    struct Rec { QString id; };
    Rec root{"G001"};
    QTreeWidgetItem *r = tree.addNode(nullptr, QStringLiteral("档案类别"), &root);
    // The placeholder child gives the node something to expand; its text tells the handler that
    // the real children are not loaded yet.
    tree.addNode(r, "temp");
    int loads = 0;
    tree.OnExpanding = [&](QObject *, QTreeWidgetItem *node, bool &) {
        if (node->childCount() == 1 && node->child(0)->text(0) == "temp") {
            // Deleting a tree item also detaches it from its parent, so the real child added next
            // becomes child 0.
            delete node->child(0);
            tree.addNode(node, QStringLiteral("文书档案"));
            ++loads;
        }
    };
    r->setExpanded(true);
    r->setExpanded(false);
    // The second expansion finds a child that is not the placeholder and loads nothing, so loads
    // stays at one.
    r->setExpanded(true);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(r->child(0)->text(0), QStringLiteral("文书档案"));
    EXPECT_EQ(TreeView::level(r->child(0)), 1);
    EXPECT_EQ(static_cast<Rec *>(TreeView::nodeData(r))->id, "G001");
}

TEST(Controls, ExitCheckTakesTheFocusBack)
{
    Form f;
    auto *a = new Edit(&f);
    auto *b = new Edit(&f);
    setBounds(b, 0, 30, 100, 21);
    // Leaving a while it is empty pulls the focus back from b; once it holds text the focus may
    // go.
    a->OnExit = [&](QObject *) {
        if (a->text().isEmpty())
            a->takeFocusBack();
    };
    f.show();
    QApplication::setActiveWindow(&f);
    (void)QTest::qWaitForWindowExposed(&f);
    a->setFocus();
    b->setFocus();
    // Pending events run before the check, so a focus change that was only posted during OnExit
    // has taken effect by then.
    QApplication::processEvents();
    EXPECT_TRUE(a->hasFocus());
    a->setText("x");
    b->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(b->hasFocus());
}
