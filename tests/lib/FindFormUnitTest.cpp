// The multi-condition builder driven as a user drives it: fields chosen with the keyboard,
// values typed with QTest, conditions added, removed and confirmed; every modal step answered
// by the responder. The confirmed conditions then run on SQLite.
#include "lib/FindFormUnit.h"

#include "lib/DateFormUnit.h"
#include "platform/ui/Services.h"
#include "tests/lib/FindTestDatabase.h"
#include "tests/support/Responder.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Describes one column for the form. The alias is the same for all of them, which is why the
// confirmed pieces below read A.NAME or A.AMOUNT.
TFieldsData column(const QString &name, const QString &caption, const QString &type, const QString &kind,
                   const QString &valueList = {})
{
    TFieldsData f;
    f.FieldName = name;
    f.DisplayName = caption;
    f.TypeCode = type;
    f.FindKind = kind;
    f.ValueList = valueList;
    f.TableAlias = QStringLiteral("A");
    return f;
}

// The columns offered by the form in these tests, in list order. The order matters: one test
// compares the complete list and another preselects a column by its index.
TFieldsDataArray fixtureColumns()
{
    TFieldsDataArray a;
    a.append(column(QStringLiteral("NAME"), QStringLiteral("名称"), QStringLiteral("C"), QStringLiteral("T")));
    a.append(column(QStringLiteral("AMOUNT"), QStringLiteral("金额"), QStringLiteral("N"), QStringLiteral("T")));
    a.append(column(QStringLiteral("DAY"), QStringLiteral("日期"), QStringLiteral("D"), QStringLiteral("D")));
    a.append(column(QStringLiteral("NOTE"), QString(), QStringLiteral("C"), QStringLiteral("T")));   // not offered
    // The form lists this column under its value list "日期年月" and not under its caption, so the
    // tests have to choose it by that text.
    a.append(column(QStringLiteral("DAY"), QStringLiteral("年月字段"), QStringLiteral("D"), QStringLiteral("Y"),
                    QStringLiteral("日期年月")));
    // The type is N although the box shows a name, because the picked id is what gets compared: id
    // 2 gives A.ID = 2 without quotes.
    a.append(column(QStringLiteral("NAME"), QStringLiteral("选名称"), QStringLiteral("N"), QStringLiteral("ES"),
                    QStringLiteral("ID")));
    // This kind is offered in the list but yields no condition, which the refusal test relies on.
    a.append(column(QStringLiteral("NAME"), QStringLiteral("旧类型"), QStringLiteral("C"), QStringLiteral("LT")));
    // No value list is given, so the choices have to come from the SelectSQL callback of the
    // dialog.
    a.append(column(QStringLiteral("CODE"), QStringLiteral("代码"), QStringLiteral("C"), QStringLiteral("S")));
    a.append(column(QStringLiteral("STATUS"), QStringLiteral("状态"), QStringLiteral("C"), QStringLiteral("BF")));
    return a;
}

// Chooses the field list entry by keyboard, as a user does (Home, then Down).
void chooseField(TZQFindForm *form, const QString &caption)
{
    const int index = form->ComboBox1->findText(caption);
    // In a helper a failed assertion returns only from the helper; the calling test goes on and
    // reports its own failures after this one.
    ASSERT_GE(index, 0) << caption.toStdString();
    form->ComboBox1->setFocus();
    // The field is already chosen, and moving away and back would only trigger the change handling
    // again.
    if (form->ComboBox1->currentIndex() == index)
        return;
    // Starts on a neighbour so that the last step is a real key press: entry 3 is reached from 2
    // with Down, entry 0 from 1 with Up.
    form->ComboBox1->setCurrentIndex(index == 0 ? 1 : index - 1);
    QTest::keyClick(form->ComboBox1, index == 0 ? Qt::Key_Up : Qt::Key_Down);
    ASSERT_EQ(form->ComboBox1->currentIndex(), index);
}

// To be called after chooseField, because the relations on offer depend on the column: a number
// column has no "相似".
void chooseRelation(TZQFindForm *form, const QString &relation)
{
    const int index = form->ComboBox2->findText(relation);
    ASSERT_GE(index, 0) << relation.toStdString();
    form->ComboBox2->setCurrentIndex(index);
}

// Sends single key presses, so filters that act while typing take part. Text already in the box is
// not cleared first.
void typeText(QWidget *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

QStringList relations(TZQFindForm *form)
{
    return form->ComboBox2->items();
}

QStringList lines(TZQFindForm *form)
{
    return form->ListBox1->items();
}

// Handlers return this when a click or key inside them should decide how the dialog ends. The cast
// is unchecked, so it may be used only for dialogs derived from ui::Form.
int modalResultOf(QDialog *d)
{
    return static_cast<ui::Form *>(d)->modalResult();
}

} // namespace

// One session from the first condition to the confirmed SQL, followed by a cancelled second
// showing and a reset. The handler is registered first and runs while Execute is showing the form.
TEST(FindFormDialog, ConditionsAreAddedRemovedAndConfirmed)
{
    FindTestDatabase database(db::Backend::SQLite);
    ASSERT_TRUE(database.isOpen());
    testsupport::Responder responder;
    TFindFormDialog dialog;
    // The dialect shapes the SQL when a condition is added; here it is the reason for the ISNULL
    // around the number column in the result.
    dialog.SqlType = urSql_Server;
    dialog.Caption = QStringLiteral("档案");
    dialog.SetFieldsData(fixtureColumns());
    TZQFindForm *form = dialog.form();

    QString caption;
    responder.form([&](QDialog *d) {
        caption = d->windowTitle();
        // Only described columns with a kind are offered; "Y" by its value list.
        EXPECT_EQ(form->ComboBox1->items(),
                  QStringList({"名称", "金额", "日期", "日期年月", "选名称", "旧类型", "代码", "状态"}));
        // Before a field is chosen all five relations are on offer.
        EXPECT_EQ(relations(form), QStringList({"相似", "等于", "不等于", "小于等于", "大于等于"}));
        // Confirming is possible only once the list holds a condition.
        EXPECT_FALSE(form->SureButton->isEnabled());
        // Hidden because AllDataSql is not set in this test.
        EXPECT_FALSE(form->AllDataButton->isVisible());

        chooseField(form, QStringLiteral("名称"));
        EXPECT_TRUE(form->TextEdit->isVisible());
        chooseRelation(form, QStringLiteral("相似"));
        typeText(form->TextEdit, QStringLiteral("apple"));
        form->DownButton->performClick();
        EXPECT_EQ(lines(form), QStringList({" 名称 相似 apple"}));
        EXPECT_TRUE(form->SureButton->isEnabled());

        // A number column: no "相似", and the text box takes only a number.
        chooseField(form, QStringLiteral("金额"));
        EXPECT_EQ(relations(form), QStringList({"等于", "不等于", "小于等于", "大于等于"}));
        // The letters are dropped as they are typed, so "x1y0" leaves "10".
        typeText(form->TextEdit, QStringLiteral("x1y0"));
        EXPECT_EQ(form->TextEdit->text(), QStringLiteral("10"));
        chooseRelation(form, QStringLiteral("等于"));
        // From the second condition on a connector is required. This click brings up the message
        // registered below and adds nothing, but the typed 10 stays in the box for the next try.
        form->DownButton->performClick();      // no connector chosen yet
        EXPECT_EQ(lines(form).size(), 1);
        form->AndButton->setChecked(true);
        form->DownButton->performClick();

        // A third, with a quote in the value, joined by "或者".
        chooseField(form, QStringLiteral("名称"));
        EXPECT_EQ(relations(form).first(), QStringLiteral("相似"));
        chooseRelation(form, QStringLiteral("等于"));
        typeText(form->TextEdit, QStringLiteral("O'Brien"));
        form->OrButton->setChecked(true);
        form->DownButton->performClick();
        EXPECT_EQ(lines(form), QStringList({" 名称 相似 apple", " 并且  金额 等于 10", " 或着  名称 等于 O'Brien"}));

        // Remove the first: the new first line loses its connector.
        EXPECT_FALSE(form->ClearButton->isEnabled());
        // Removing needs a selected line, so the button becomes enabled only now.
        form->ListBox1->setCurrentRow(0);
        EXPECT_TRUE(form->ClearButton->isEnabled());
        form->ClearButton->performClick();
        EXPECT_EQ(lines(form), QStringList({" 金额 等于 10", " 或着  名称 等于 O'Brien"}));
        // The selection does not pass on to the next line, so a second click cannot remove another
        // condition by accident.
        EXPECT_FALSE(form->ClearButton->isEnabled());

        // F3 on the form does the same as the confirm button.
        QTest::keyClick(form, Qt::Key_F3);
        return modalResultOf(d);
    });
    // Registered before Execute, because the message appears while Execute is still running and
    // must find its answer waiting.
    responder.message(ui::mrOk, QStringLiteral("必须有一个查找逻辑"));

    ASSERT_TRUE(dialog.Execute());
    // Shows that the message really appeared; an answer left over would mean that the missing
    // connector went unnoticed.
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(caption, QStringLiteral("档案查找窗口"));
    EXPECT_FALSE(dialog.IsAllData());
    // The amount was added second, with an "and" before it. Removing the first condition took that
    // connector away, so the joined text starts with a column.
    EXPECT_EQ(dialog.Conditions(), QStringList({"ISNULL(A.AMOUNT,0) = 10", " or A.NAME = 'O''Brien'"}));
    EXPECT_EQ(dialog.ConditionText(), QStringLiteral(" 金额 等于 10 或着  名称 等于 O'Brien"));
    // The pieces are joined with nothing between them because each later one brings its own
    // connector. Row 1 has the amount 10 and row 2 the name O'Brien.
    EXPECT_EQ(database.selectedIds(dialog.Conditions().join(QString())), QList<int>({1, 2}));

    // Shown again, the conditions are still there; F12 closes without OK.
    responder.form([&](QDialog *d) {
        // The form keeps its list between two showings, so a user can refine the last search.
        EXPECT_EQ(lines(form).size(), 2);
        QTest::keyClick(form, Qt::Key_F12);
        return modalResultOf(d);
    });
    EXPECT_FALSE(dialog.Execute());
    // Cancelling reports false but does not discard the conditions confirmed before.
    EXPECT_EQ(dialog.Conditions().size(), 2);

    // New fields clear everything.
    dialog.SetFieldsData(fixtureColumns());
    EXPECT_TRUE(dialog.Conditions().isEmpty());
    EXPECT_TRUE(dialog.ConditionText().isEmpty());
}

// The field is the first thing checked when a condition is added, and the focus moves to the field
// list so that the user can choose one.
TEST(FindFormDialog, AddingWithoutAFieldIsRefused)
{
    testsupport::Responder responder;
    TFindFormDialog dialog;
    dialog.SetFieldsData(fixtureColumns());
    TZQFindForm *form = dialog.form();
    responder.form([&](QDialog *d) {
        form->DownButton->performClick();
        EXPECT_TRUE(form->ComboBox1->hasFocus());
        return modalResultOf(d);
    });
    responder.message(ui::mrOk, QStringLiteral("必须有一个查找字段"));
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(responder.allAnswered());
}

// Goes through the checks one by one, mending one fault before each next click. The list stays
// empty throughout, so no connector is asked for.
TEST(FindFormDialog, EveryRefusalShowsItsMessage)
{
    testsupport::Responder responder;
    TFindFormDialog dialog;
    dialog.SetFieldsData(fixtureColumns());
    TZQFindForm *form = dialog.form();
    responder.form([&](QDialog *d) {
        chooseField(form, QStringLiteral("名称"));
        form->DownButton->performClick();                      // no relation
        chooseRelation(form, QStringLiteral("等于"));
        form->DownButton->performClick();                      // no value
        EXPECT_TRUE(form->TextEdit->hasFocus());
        chooseField(form, QStringLiteral("旧类型"));
        chooseRelation(form, QStringLiteral("等于"));
        typeText(form->TextEdit, QStringLiteral("x"));
        form->DownButton->performClick();                      // a kind without a condition
        chooseField(form, QStringLiteral("日期年月"));
        EXPECT_TRUE(form->YearEdit->isVisible());
        EXPECT_FALSE(form->TextEdit->isVisible());
        chooseRelation(form, QStringLiteral("等于"));
        // The month is valid, so the message and the focus can only come from the two-digit year.
        typeText(form->YearEdit, QStringLiteral("03"));
        typeText(form->MonthEdit, QStringLiteral("12"));
        form->DownButton->performClick();                      // a short year
        EXPECT_TRUE(form->YearEdit->hasFocus());
        // Called directly, because the button is disabled while the list is empty and a click on
        // it would not reach the check.
        form->SureButtonClick();                               // nothing to confirm
        EXPECT_EQ(lines(form).size(), 0);
        return modalResultOf(d);
    });
    // The answers stand in the order of the clicks above. A new step in the handler needs its
    // message at the same place here.
    responder.message(ui::mrOk, QStringLiteral("必须有一个查找关系"))
        .message(ui::mrOk, QStringLiteral("必须有一个查找的值"))
        .message(ui::mrOk, FindNoConditionMessage)
        .message(ui::mrOk, QStringLiteral("错误的年份,正确的年份如2000年是:“2000”"))
        .message(ui::mrOk, QStringLiteral("没有查找表达式"));
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_TRUE(dialog.Conditions().isEmpty());
}

// Asking for all data overrides the list: the condition added before the click must not be
// returned, and IsAllData tells the caller that the empty result is meant.
TEST(FindFormDialog, AllDataReturnsOkWithoutPieces)
{
    testsupport::Responder responder;
    TFindFormDialog dialog;
    // A non-empty value makes the button for all data visible.
    dialog.AllDataSql = QStringLiteral("FIND_T");
    dialog.SetFieldsData(fixtureColumns());
    TZQFindForm *form = dialog.form();
    responder.form([&](QDialog *d) {
        EXPECT_TRUE(form->AllDataButton->isVisible());
        chooseField(form, QStringLiteral("名称"));
        chooseRelation(form, QStringLiteral("等于"));
        typeText(form->TextEdit, QStringLiteral("a"));
        form->DownButton->performClick();
        form->AllDataButton->performClick();
        return modalResultOf(d);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(dialog.IsAllData());
    EXPECT_TRUE(dialog.Conditions().isEmpty());
    EXPECT_TRUE(dialog.ConditionText().isEmpty());
}

TEST(FindFormDialog, TypedTextLosesWhatComesBeforeASemicolon)
{
    testsupport::Responder responder;
    TFindFormDialog dialog;
    dialog.SetFieldsData(fixtureColumns());
    TZQFindForm *form = dialog.form();
    responder.form([&](QDialog *) {
        chooseField(form, QStringLiteral("名称"));
        // The text is cleaned while it is typed: the semicolon drops "abc", and "de" then goes
        // into an empty box.
        typeText(form->TextEdit, QStringLiteral("abc;de"));
        EXPECT_EQ(form->TextEdit->text(), QStringLiteral("de"));
        // A pasted text loses everything from a "?" on.
        form->TextEdit->setText(QStringLiteral(" x；yz?w "));
        // The text loses "?w ", then what stands up to the full-width semicolon, which leaves
        // "yz".
        EXPECT_EQ(form->TextEdit->text(), QStringLiteral("yz"));
        return int(ui::mrCancel);
    });
    EXPECT_FALSE(dialog.Execute());
}

// Covers the ways in which a value gets into the box without typing: the calendar, the PopupWindow
// callback and a choice list filled by SelectSQL. One condition of each goes into the final SQL.
TEST(FindFormDialog, PickersFillTheValueBox)
{
    testsupport::Responder responder;
    TFindFormDialog dialog;
    dialog.SqlType = urSql_Server;
    dialog.SetFieldsData(fixtureColumns());
    QStringList asked;
    // Stands in for the window's picker. It receives the column name and hands back the text to
    // show and the id to search with.
    dialog.PopupWindow = [&asked](QString &value, QString &id, QString &fieldName) {
        asked << fieldName;
        if (fieldName == QLatin1String("STATUS")) {
            value = QStringLiteral("未归还");
            // The trailing "@" marks the id as a complete condition. It is cut off before the text
            // goes into the SQL.
            id = QStringLiteral(" (A.AMOUNT IS NULL)@");
        } else {
            value = QStringLiteral("奥布莱恩");
            id = QStringLiteral("2");
        }
    };
    QString selectFor;
    // The callback receives the column name in value and fills the combo box itself.
    dialog.SelectSQL = [&selectFor](QString &value, QComboBox *combo) {
        selectFor = value;
        combo->addItems({QStringLiteral("2003-12-05"), QStringLiteral("2004-12-05")});
    };
    TZQFindForm *form = dialog.form();
    responder.form([&](QDialog *d) {
        // A calendar for the date kind.
        chooseField(form, QStringLiteral("日期"));
        EXPECT_TRUE(form->DateEdit->isVisible());
        EXPECT_EQ(relations(form).first(), QStringLiteral("等于"));
        chooseRelation(form, QStringLiteral("大于等于"));
        // Opens the calendar as a second modal form inside this handler; the second form answer
        // registered below deals with it.
        form->DateEdit->Button->click();
        EXPECT_EQ(form->DateEdit->text(), QStringLiteral("2004-01-01"));
        form->DownButton->performClick();

        // A value from the window's picker that must stay unchanged.
        chooseField(form, QStringLiteral("选名称"));
        chooseRelation(form, QStringLiteral("等于"));
        form->DateEdit->setFocus();
        // Return in the empty box opens the picker, just as the button beside it does.
        QTest::keyClick(form->DateEdit, Qt::Key_Return);
        EXPECT_EQ(form->DateEdit->text(), QStringLiteral("奥布莱恩"));
        // The typed letter makes the text differ from the picked one, so the next click is refused
        // with the message registered below.
        typeText(form->DateEdit, QStringLiteral("x"));
        // The button stays checked, so the later conditions are joined by "or" as well.
        form->OrButton->setChecked(true);
        form->DownButton->performClick();
        // Putting the picked text back is enough. The id was kept, so nothing has to be picked
        // again.
        form->DateEdit->setText(QStringLiteral("奥布莱恩"));
        form->DownButton->performClick();

        // A complete condition from the picker fixes the relation at "等于".
        chooseField(form, QStringLiteral("状态"));
        // Chosen only to show that it has no effect: the complete condition already contains its
        // comparison, so the line says "等于" and the relation box is locked.
        chooseRelation(form, QStringLiteral("不等于"));
        form->DateEdit->Button->click();
        form->DownButton->performClick();
        EXPECT_FALSE(form->ComboBox2->isEnabled());

        // The window fills the choice list of an "S" column.
        chooseField(form, QStringLiteral("代码"));
        EXPECT_TRUE(form->ComboBox3->isVisible());
        // Choosing the field was enough to have the list filled; no button is needed.
        EXPECT_EQ(form->ComboBox3->items(), QStringList({"2003-12-05", "2004-12-05"}));
        form->ComboBox3->setCurrentIndex(1);
        chooseRelation(form, QStringLiteral("等于"));
        form->DownButton->performClick();
        QTest::keyClick(form, Qt::Key_F3);
        return modalResultOf(d);
    });
    responder.form([](QDialog *d) {
        auto *dateForm = qobject_cast<TDateForm *>(d);
        // EXPECT is used because ASSERT returns without a value, which a handler with an int
        // result does not allow.
        EXPECT_NE(dateForm, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("日期选择窗口"));
        EXPECT_EQ(dateForm->button_ok->caption(), QStringLiteral("确认[F3]"));
        EXPECT_EQ(dateForm->button_close->caption(), QStringLiteral("关闭[F12]"));
        // This day comes back to the search form as "2004-01-01", with the leading zeros that the
        // date check demands.
        dateForm->setDate(QDate(2004, 1, 1));
        dateForm->button_ok->performClick();
        return int(ui::mrNone);
    });
    responder.message(ui::mrOk, QStringLiteral("选择出来的值不能改变"));
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(responder.allAnswered());
    // Lists the picker calls in order. DAY is missing because the calendar does not go through
    // this callback.
    EXPECT_EQ(asked, QStringList({"NAME", "STATUS"}));
    EXPECT_EQ(selectFor, QStringLiteral("CODE"));
    // The picked names do not appear in the SQL, only their ids. The third piece has two spaces
    // after "or" because the picked condition brings its own leading space.
    EXPECT_EQ(dialog.Conditions(), QStringList({"A.DAY >= '2004-01-01'", " or A.ID = 2",
                                                " or  (A.AMOUNT IS NULL)", " or A.CODE = '2004-12-05'"}));
    EXPECT_EQ(dialog.ConditionText(), QStringLiteral(" 日期 大于等于 2004-01-01 或着  选名称 等于 奥布莱恩"
                                                     " 或着  状态 等于 未归还 或着  代码 等于 2004-12-05"));

    FindTestDatabase database(db::Backend::SQLite);
    ASSERT_TRUE(database.isOpen());
    // Row 2 meets the date and the id, row 4 has no amount. The condition on CODE adds no further
    // row.
    EXPECT_EQ(database.selectedIds(dialog.Conditions().join(QString())), QList<int>({2, 4}));
}

TEST(FindFormDialog, PreselectionAndColours)
{
    testsupport::Responder responder;
    TFindFormDialog dialog;
    // The preselection is set before the fields are handed over. The index counts from 0 in the
    // offered list, so 1 is "金额".
    dialog.FieldIndex = 1;
    // This index counts in the full list of five relations, where 2 is "不等于". In the shorter list
    // of a number column the same index would be "小于等于".
    dialog.ConnectionIndex = 2;
    dialog.Color = ui::clYellow;
    dialog.ColorOnFocus = ui::clAqua;
    dialog.ColorNotOnFocus = ui::clYellow;
    dialog.SetFieldsData(fixtureColumns());
    TZQFindForm *form = dialog.form();
    responder.form([&](QDialog *) {
        EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("金额"));
        EXPECT_EQ(form->ComboBox2->currentText(), QStringLiteral("不等于"));
        EXPECT_EQ(form->TextEdit->color(), ui::clYellow);
        // The colour follows the focus in both directions, so the box is checked on entering and
        // again on leaving.
        form->TextEdit->setFocus();
        EXPECT_EQ(form->TextEdit->color(), ui::clAqua);
        form->ComboBox1->setFocus();
        EXPECT_EQ(form->TextEdit->color(), ui::clYellow);
        return int(ui::mrCancel);
    });
    EXPECT_FALSE(dialog.Execute());
}

// Return moves on from field to relation to value, and Left moves back from the choice list. The
// form has to be visible for this, as focus checks need a shown window.
TEST(FindFormDialog, KeysMoveBetweenTheEditors)
{
    testsupport::Responder responder;
    TFindFormDialog dialog;
    dialog.SetFieldsData(fixtureColumns());
    TZQFindForm *form = dialog.form();
    responder.form([&](QDialog *d) {
        chooseField(form, QStringLiteral("名称"));
        QTest::keyClick(form->ComboBox1, Qt::Key_Return);
        EXPECT_TRUE(form->ComboBox2->hasFocus());
        QTest::keyClick(form->ComboBox2, Qt::Key_Return);
        EXPECT_TRUE(form->TextEdit->hasFocus());
        chooseField(form, QStringLiteral("代码"));
        form->ComboBox3->setFocus();
        QTest::keyClick(form->ComboBox3, Qt::Key_Left);
        EXPECT_TRUE(form->ComboBox2->hasFocus());
        // F12 anywhere closes without OK.
        QTest::keyClick(form->ComboBox2, Qt::Key_F12);
        return modalResultOf(d);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(responder.allAnswered());
}

// The search form is a child of the owner window and not of the dialog object, so deleting the
// window destroys it.
TEST(FindFormDialog, FormGoesWithItsOwnerWindow)
{
    auto *window = new ui::Form;
    auto *dialog = new TFindFormDialog(window);
    // QPointer turns null when its object is destroyed, so the last check does not touch freed
    // memory.
    QPointer<TZQFindForm> form = dialog->form();
    EXPECT_EQ(form->parentWidget(), window);
    delete window;
    EXPECT_TRUE(form.isNull());
}

// The input-method setting that the base forms hand to the dialog reaches the form's editors;
// entering a number or year box takes no input method, a text box keeps it.
TEST(FindFormDialog, TheInputMethodSettingReachesTheEditors)
{
    testsupport::Responder responder;
    TFindFormDialog dialog;
    // Set before the form is used, so that the editors have the name by the time the handler looks
    // at them.
    dialog.ImeName = QStringLiteral("中文 - 拼音");
    dialog.SetFieldsData(fixtureColumns());
    TZQFindForm *form = dialog.form();
    responder.form([&](QDialog *) {
        // Checked before any box is entered, because entering a number box clears its name, as the
        // lines below show.
        for (QWidget *w : form->editors())
            EXPECT_EQ(ui::imeName(w), QStringLiteral("中文 - 拼音")) << w->objectName().toStdString();
        chooseField(form, QStringLiteral("日期年月"));   // the year and month boxes
        form->YearEdit->setFocus();
        EXPECT_TRUE(form->YearEdit->hasFocus());
        // Digits need no input method, so entering the box switches it off and also clears its
        // name.
        EXPECT_FALSE(form->YearEdit->testAttribute(Qt::WA_InputMethodEnabled));
        EXPECT_TRUE(ui::imeName(form->YearEdit).isEmpty());
        chooseField(form, QStringLiteral("名称"));
        form->TextEdit->setFocus();
        EXPECT_TRUE(form->TextEdit->hasFocus());
        // Having been in the year box must not leave the input method off for text.
        EXPECT_TRUE(form->TextEdit->testAttribute(Qt::WA_InputMethodEnabled));
        chooseField(form, QStringLiteral("金额"));   // a number column: the text box takes numbers
        form->TextEdit->setFocus();
        // The same box as before now refuses the input method, so the setting has to follow the
        // chosen column and be decided again on each entry, not once per widget.
        EXPECT_FALSE(form->TextEdit->testAttribute(Qt::WA_InputMethodEnabled));
        return int(ui::mrCancel);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(responder.allAnswered());
}
