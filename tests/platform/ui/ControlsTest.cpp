// Controls: click on a programmatic Checked, colours, edits, combos, pages with a guard, menus
// built at run time, trees with lazy children.
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QTest>
#include <QStyle>
#include <gtest/gtest.h>

using namespace ui;

TEST(Colors, BgrAndSystemColours)
{
    struct Case { Color bgr; QColor qt; };
    const Case cases[] = {{clRed, QColor(255, 0, 0)}, {clBlue, QColor(0, 0, 255)},
                          {0xE2FCF8, QColor(0xF8, 0xFC, 0xE2)}, {clAqua, QColor(0, 255, 255)},
                          {clMaroon, QColor(128, 0, 0)}};
    for (const Case &c : cases) {
        EXPECT_EQ(toQColor(c.bgr), c.qt) << std::hex << c.bgr;
        EXPECT_EQ(fromQColor(c.qt), c.bgr);
    }
    EXPECT_EQ(toQColor(clBtnFace), QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(toQColor(clWindow), QApplication::palette().color(QPalette::Base));
    EXPECT_FALSE(toQColor(clNone).isValid());

    Edit e;
    e.setColor(clBtnFace);
    EXPECT_EQ(e.color(), clBtnFace);   // a system colour reads back as itself
    e.setColor(0xE2FCF8);
    EXPECT_EQ(e.palette().color(QPalette::Base), QColor(0xF8, 0xFC, 0xE2));
}

TEST(Controls, CheckedSetByProgramFiresClickOnlyOnChange)
{
    CheckBox box;
    int clicks = 0;
    box.OnClick = [&](QObject *) { ++clicks; };
    box.setChecked(true);
    box.setChecked(true);
    box.setChecked(false);
    EXPECT_EQ(clicks, 2);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, box.height() / 2));
    EXPECT_EQ(clicks, 3);

    RadioGroup group(nullptr, QStringLiteral("方式"));
    group.setItems({QStringLiteral("一"), QStringLiteral("二")});
    int groupClicks = 0;
    group.OnClick = [&](QObject *) { ++groupClicks; };
    group.setItemIndex(1);
    EXPECT_EQ(group.itemIndex(), 1);
    EXPECT_EQ(groupClicks, 1);
    group.setItemIndex(-1);
    EXPECT_EQ(group.itemIndex(), -1);
}

TEST(Controls, EditMembers)
{
    Edit e;
    int changes = 0;
    e.OnChange = [&](QObject *) { ++changes; };
    e.setText("abc");
    e.setTextSilently("abcd");
    EXPECT_EQ(changes, 1);
    e.setMaxLength(3);
    e.setText("abcdef");
    EXPECT_EQ(e.text(), "abc");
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
    QTest::keyClicks(&upper, "ab1");
    EXPECT_EQ(upper.text(), "AB1");
}

TEST(Controls, ComboStylesAndReadOnly)
{
    ComboBox list(nullptr, ComboStyle::DropDownList);
    list.setItems({"甲", "乙"});
    list.setText("乙");
    EXPECT_EQ(list.itemIndex(), 1);
    EXPECT_FALSE(list.isEditable());

    ComboBox edit;
    edit.setItems({"a", "b"});
    edit.setText("free text");
    EXPECT_EQ(edit.text(), "free text");
    edit.setReadOnly(true);
    edit.show();
    edit.setFocus();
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
    pages.OnChanging = [&](QObject *, bool &a) { ++asked; a = allow; };
    EXPECT_FALSE(pages.setActivePageIndex(1));
    EXPECT_EQ(pages.activePageIndex(), 0);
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
    delete line;
    EXPECT_EQ(windows->count(), 2);
    EXPECT_EQ(a->parentItem(), windows);
    EXPECT_EQ(windows->item(1)->menuIndex(), 1);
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
    struct Rec { QString id; };
    Rec root{"G001"};
    QTreeWidgetItem *r = tree.addNode(nullptr, QStringLiteral("档案类别"), &root);
    tree.addNode(r, "temp");
    int loads = 0;
    tree.OnExpanding = [&](QObject *, QTreeWidgetItem *node, bool &) {
        if (node->childCount() == 1 && node->child(0)->text(0) == "temp") {
            delete node->child(0);
            tree.addNode(node, QStringLiteral("文书档案"));
            ++loads;
        }
    };
    r->setExpanded(true);
    r->setExpanded(false);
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
    a->OnExit = [&](QObject *) {
        if (a->text().isEmpty())
            a->takeFocusBack();
    };
    f.show();
    QApplication::setActiveWindow(&f);
    (void)QTest::qWaitForWindowExposed(&f);
    a->setFocus();
    b->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(a->hasFocus());
    a->setText("x");
    b->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(b->hasFocus());
}
