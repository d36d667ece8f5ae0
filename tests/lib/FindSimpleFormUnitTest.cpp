// The single-condition builder: one condition confirmed, kept between showings, the language
// font, "全部数据", and the refusals through the responder.
#include "lib/FindSimpleFormUnit.h"

#include "lib/DateFormUnit.h"
#include "platform/ui/Services.h"
#include "tests/lib/FindTestDatabase.h"
#include "tests/support/Responder.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives the single-condition search dialog as a user would and checks the SQL condition it leaves
// behind. Each test hands the dialog the same five columns, queues on the responder the steps for
// the forms and messages that will come up, and then calls Execute, during which those steps run;
// so queuing has to come first. The dialog object holds the result, and showing one dialog several
// times reveals what survives between showings. Two tests also run the condition on a SQLite table
// to see which rows it selects.
TFieldsData column(const QString &name, const QString &caption, const QString &type, const QString &kind,
                   const QString &valueList = {})
{
    TFieldsData f;
    f.FieldName = name;
    f.DisplayName = caption;
    f.TypeCode = type;
    f.FindKind = kind;
    f.ValueList = valueList;
    return f;
}

// Three entries share the field NAME and differ in caption, kind and value list, so the tests pick
// a column by its caption; the field name would be ambiguous. The order counts too: a preselected
// index of 0 is expected to give 名称.
TFieldsDataArray columns()
{
    TFieldsDataArray a;
    a.append(column(QStringLiteral("NAME"), QStringLiteral("名称"), QStringLiteral("C"), QStringLiteral("T")));
    a.append(column(QStringLiteral("AMOUNT"), QStringLiteral("金额"), QStringLiteral("N"), QStringLiteral("T")));
    a.append(column(QStringLiteral("DAY"), QStringLiteral("日期"), QStringLiteral("D"), QStringLiteral("D")));
    a.append(column(QStringLiteral("NAME"), QStringLiteral("列表"), QStringLiteral("C"), QStringLiteral("BLS"),
                    QStringLiteral("Apple;Cherry")));
    // The doubled semicolon puts an empty entry between the two values, and the list shown for
    // this column is expected to drop it.
    a.append(column(QStringLiteral("NAME"), QStringLiteral("选择"), QStringLiteral("C"), QStringLiteral("B"),
                    QStringLiteral("Apple;;Cherry")));
    return a;
}

// Reaches the row by a key press, because Qt sends a combo box's activated signal for user actions
// and not for setCurrentIndex. A neighbour is set first: 金额 is row 1, so row 0 is set and Down
// pressed; row 0 is reached from row 1 with Up, which needs at least two rows. A failed ASSERT
// leaves only this helper, and the calling step goes on.
void chooseField(TZQFindSimpleForm *form, const QString &caption)
{
    const int index = form->ComboBox1->findText(caption);
    ASSERT_GE(index, 0);
    form->ComboBox1->setFocus();
    form->ComboBox1->setCurrentIndex(index == 0 ? 1 : index - 1);
    QTest::keyClick(form->ComboBox1, index == 0 ? Qt::Key_Up : Qt::Key_Down);
    ASSERT_EQ(form->ComboBox1->currentIndex(), index);
}

// The cast is unchecked, so pass only dialogs that derive from ui::Form. Steps that press a button
// or key return this value, which makes the tested outcome the one the form set itself.
int modalResultOf(QDialog *d)
{
    return static_cast<ui::Form *>(d)->modalResult();
}

} // namespace

TEST(FindSimpleFormDialog, OneConditionIsConfirmedAndKept)
{
    FindTestDatabase database(db::Backend::SQLite);
    ASSERT_TRUE(database.isOpen());
    testsupport::Responder responder;
    TFindSimpleFormDialog dialog;
    dialog.SqlType = urSql_Server;
    dialog.Caption = QStringLiteral("用户");
    dialog.SetFieldsData(columns());
    TZQFindSimpleForm *form = dialog.form();
    EXPECT_TRUE(dialog.Condition().isEmpty());

    QString caption;
    responder.form([&](QDialog *d) {
        caption = d->windowTitle();
        chooseField(form, QStringLiteral("金额"));
        EXPECT_FALSE(form->ComboBox2->items().contains(QStringLiteral("相似")));
        // findText gives -1 for a caption that is not there, and setting -1 clears the selection,
        // so a renamed relation cannot turn silently into another operator.
        form->ComboBox2->setCurrentIndex(form->ComboBox2->findText(QStringLiteral("等于")));
        form->TextEdit->setFocus();
        QTest::keyClicks(form->TextEdit, QStringLiteral("20.5"));
        QTest::keyClick(form, Qt::Key_F3);
        return modalResultOf(d);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(caption, QStringLiteral("用户查找窗口"));
    EXPECT_FALSE(dialog.IsAllData());
    // No null replacement in the single builder, whatever the dialect.
    EXPECT_EQ(dialog.Condition(), QStringLiteral("AMOUNT = 20.5"));
    // Only row 2 has the amount 20.5; row 4 has a null amount, for which the comparison is not
    // true.
    EXPECT_EQ(database.selectedIds(dialog.Condition()), QList<int>({2}));

    // Shown again: field, relation and value are kept and FieldIndex is ignored.
    dialog.FieldIndex = 0;
    // Both indexes are 0, which would give 名称 and 相似; the kept 金额 and 等于 show that they have no
    // effect while the fields are unchanged.
    dialog.ConnectionIndex = 0;
    responder.form([&](QDialog *d) {
        EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("金额"));
        EXPECT_EQ(form->ComboBox2->currentText(), QStringLiteral("等于"));
        EXPECT_EQ(form->TextEdit->text(), QStringLiteral("20.5"));
        form->CloseButton->performClick();
        return modalResultOf(d);
    });
    EXPECT_FALSE(dialog.Execute());
    // Cancelling leaves the last confirmed condition in place, so a caller must go by the result
    // of Execute and not by whether Condition is empty.
    EXPECT_EQ(dialog.Condition(), QStringLiteral("AMOUNT = 20.5"));

    // New fields: the lists are filled again and the preselection applies.
    dialog.SetFieldsData(columns());
    responder.form([&](QDialog *d) {
        EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("名称"));
        EXPECT_EQ(form->ComboBox2->currentText(), QStringLiteral("相似"));
        QTest::keyClick(form, Qt::Key_F12);
        return modalResultOf(d);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(responder.allAnswered());
}

TEST(FindSimpleFormDialog, AllDataKeepsTheCondition)
{
    testsupport::Responder responder;
    TFindSimpleFormDialog dialog;
    dialog.AllDataSql = QStringLiteral("SYS_USER_TABLE");
    dialog.SetFieldsData(columns());
    TZQFindSimpleForm *form = dialog.form();
    responder.form([&](QDialog *d) {
        chooseField(form, QStringLiteral("选择"));
        EXPECT_EQ(form->ComboBox3->items(), QStringList({"Apple", "Cherry"}));
        form->ComboBox3->setCurrentIndex(1);
        form->ComboBox2->setCurrentIndex(form->ComboBox2->findText(QStringLiteral("不等于")));
        form->SureButton->performClick();
        return modalResultOf(d);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Condition(), QStringLiteral("NAME <> 'Cherry'"));
    responder.form([&](QDialog *d) {
        EXPECT_TRUE(form->AllDataButton->isVisible());
        form->AllDataButton->performClick();
        return modalResultOf(d);
    });
    ASSERT_TRUE(dialog.Execute());
    // Choosing all data also makes Execute return true while the earlier text stays in Condition,
    // so a caller has to ask IsAllData before using the condition.
    EXPECT_TRUE(dialog.IsAllData());
    EXPECT_EQ(dialog.Condition(), QStringLiteral("NAME <> 'Cherry'"));
}

TEST(FindSimpleFormDialog, RefusalsKeepTheFormOpen)
{
    testsupport::Responder responder;
    TFindSimpleFormDialog dialog;
    dialog.SetFieldsData(columns());
    TZQFindSimpleForm *form = dialog.form();
    // Each press is refused for the next obstacle: field, relation, a condition that can be built,
    // a real date. The messages queued below must stand in this same order, as they are answered
    // while this step is still running.
    responder.form([&](QDialog *d) {
        form->SureButton->performClick();                                         // no field
        chooseField(form, QStringLiteral("列表"));
        form->SureButton->performClick();                                         // no relation
        form->ComboBox2->setCurrentIndex(0);
        form->ComboBox3->setCurrentIndex(0);
        form->SureButton->performClick();                                         // "BLS" builds nothing
        chooseField(form, QStringLiteral("日期"));
        form->ComboBox2->setCurrentIndex(0);
        form->DateEdit->setText(QStringLiteral("2003-02-30"));
        form->SureButton->performClick();                                         // no such date
        // mrNone after four presses means that no refusal closed the form. No button has set a
        // result, so the step returns mrCancel itself.
        EXPECT_EQ(modalResultOf(d), int(ui::mrNone));
        return int(ui::mrCancel);
    });
    responder.message(ui::mrOk, QStringLiteral("必须有一个查找字段"))
        .message(ui::mrOk, QStringLiteral("必须有一个查找关系"))
        .message(ui::mrOk, FindNoConditionMessage)
        .message(ui::mrOk, QStringLiteral("错误的日期格式,正确的日期格式如2000年8月8日是:“2000-08-08”"));
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_TRUE(dialog.Condition().isEmpty());
}

TEST(FindSimpleFormDialog, LanguageSetsTheFonts)
{
    testsupport::Responder responder;
    TFindSimpleFormDialog dialog;
    dialog.Language = TLanguage::BIG5;
    dialog.SqlType = urStandard;
    dialog.SetFieldsData(columns());
    TZQFindSimpleForm *form = dialog.form();
    // Copied while the forms are up and compared after Execute. QFont::family() gives the
    // requested name, not the font found for it, so the check also holds on a machine without that
    // font.
    QFont formFont, calendarFont;
    responder.form([&](QDialog *d) {
        formFont = d->font();
        chooseField(form, QStringLiteral("日期"));
        form->ComboBox2->setCurrentIndex(form->ComboBox2->findText(QStringLiteral("等于")));
        form->DateEdit->setFocus();
        // Enter opens the calendar as a second form inside this step. The next queued form step
        // answers it before keyClick returns, which is why the text can be read straight
        // afterwards.
        QTest::keyClick(form->DateEdit, Qt::Key_Return);
        EXPECT_EQ(form->DateEdit->text(), QStringLiteral("2003-12-31"));
        form->SureButton->performClick();
        return modalResultOf(d);
    });
    responder.form([&](QDialog *d) {
        calendarFont = d->font();
        static_cast<TDateForm *>(d)->setDate(QDate(2003, 12, 31));
        return int(ui::mrOk);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(formFont.family(), QStringLiteral("新細明體"));
    EXPECT_EQ(formFont.pointSize(), 11);
    EXPECT_EQ(calendarFont.family(), QStringLiteral("新細明體"));
    EXPECT_EQ(calendarFont.pointSize(), 11);
    // The date is compared as one number: 10000 * 2003 + 100 * 12 + 31 = 20031231. The time of day
    // does not enter it, so row 4, at 10:30, still matches.
    EXPECT_EQ(dialog.Condition(),
              QStringLiteral("(10000 * EXTRACT(YEAR FROM DAY) + 100 * EXTRACT(MONTH FROM DAY) + EXTRACT(DAY FROM DAY)) "
                             "= 20031231"));

    FindTestDatabase database(db::Backend::SQLite);
    ASSERT_TRUE(database.isOpen());
    EXPECT_EQ(database.selectedIds(dialog.Condition()), QList<int>({4}));
}

TEST(FindSimpleFormDialog, TheInputMethodSettingReachesTheEditors)
{
    testsupport::Responder responder;
    TFindSimpleFormDialog dialog;
    dialog.ImeName = QStringLiteral("中文 - 五笔");
    dialog.SetFieldsData(columns());
    TZQFindSimpleForm *form = dialog.form();
    responder.form([&](QDialog *) {
        for (QWidget *w : form->editors())
            EXPECT_EQ(ui::imeName(w), QStringLiteral("中文 - 五笔")) << w->objectName().toStdString();
        chooseField(form, QStringLiteral("金额"));   // numbers: the text box takes no input method
        form->TextEdit->setFocus();
        EXPECT_TRUE(form->TextEdit->hasFocus());
        // The attribute depends on the chosen column and not on the ImeName alone: off for
        // numbers, on again below for a list of texts.
        EXPECT_FALSE(form->TextEdit->testAttribute(Qt::WA_InputMethodEnabled));
        chooseField(form, QStringLiteral("列表"));
        form->ComboBox3->setFocus();
        EXPECT_TRUE(form->ComboBox3->hasFocus());
        EXPECT_TRUE(form->ComboBox3->testAttribute(Qt::WA_InputMethodEnabled));
        return int(ui::mrCancel);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(responder.allAnswered());
}
