// The small pickers and choosers: calendar, option dialogs, sort order, folder picker.
#include "lib/DateFormUnit.h"
#include "lib/DirOpenFormUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Controls.h"
#include "tests/support/Responder.h"

#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::Responder;

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The form's result as its own buttons set it.
constexpr int ByForm = ui::mrNone;

struct DateSeparatorScope {
    QString old = DateSeparator;
    explicit DateSeparatorScope(const QString &s) { DateSeparator = s; }
    ~DateSeparatorScope() { DateSeparator = old; }
};

} // namespace

TEST(SelectDate, OpensOnTheTextAndStepsYears)
{
    DateSeparatorScope sep("-");
    Responder r;
    QDate seen;
    r.form([&](QDialog *d) {
        auto *f = qobject_cast<TDateForm *>(d);
        EXPECT_EQ(f->caption(), QStringLiteral("日期选择窗口"));
        seen = f->date();
        EXPECT_EQ(f->Label_title->text(), "2008-02-29");
        f->button_nextYear->click();
        EXPECT_EQ(f->date(), QDate(2009, 2, 28));
        EXPECT_EQ(f->Label_title->text(), "2009-02-28");
        f->button_priorMonth->click();
        EXPECT_EQ(f->date(), QDate(2009, 1, 28));
        QTest::keyClick(f, Qt::Key_F3);
        return ByForm;
    });
    EXPECT_EQ(SelectDate("2008-02-29 10:15:00", "2000-01-01"), "2009-01-28");
    EXPECT_EQ(seen, QDate(2008, 2, 29));
}

TEST(SelectDate, DefaultsTodayAndCancel)
{
    DateSeparatorScope sep("-");
    Responder r;
    QDate seen;
    auto read = [&](int result) {
        return [&seen, result](QDialog *d) {
            seen = qobject_cast<TDateForm *>(d)->date();
            return result;
        };
    };
    r.form(read(ui::mrCancel));
    EXPECT_EQ(SelectDate("not a date", "2000-01-01"), QString());
    EXPECT_EQ(seen, QDate::currentDate());

    r.form(read(ui::mrOk));
    EXPECT_EQ(SelectDate("", "2003-12-05"), "2003-12-05");
    EXPECT_EQ(seen, QDate(2003, 12, 5));

    // F4 closes without a date; the separator of the moment joins the parts.
    DateSeparator = "/";
    r.form([](QDialog *d) {
        QTest::keyClick(d, Qt::Key_F4);
        return ByForm;
    });
    EXPECT_EQ(SelectDate("2003/12/05", ""), QString());
    r.form([](QDialog *) { return ui::mrOk; });
    EXPECT_EQ(SelectDate("2003/12/05", ""), "2003/12/05");

    // An empty text with a default that is no date: the conversion error.
    EXPECT_THROW(SelectDate("", "junk"), core::ConvertError);
    EXPECT_TRUE(r.allAnswered());
}

TEST(Choosers, OptionDialogs)
{
    Responder r;
    QStringList items;
    int preselected = -2;
    auto look = [&](int result) {
        return [&, result](QDialog *d) {
            auto *f = qobject_cast<TChooseItemForm *>(d);
            items = f->RadioGroup->items();
            preselected = f->RadioGroup->itemIndex();
            if (result == ui::mrOk)
                f->button_ok->click();
            return result == ui::mrOk ? ByForm : result;
        };
    };
    r.form(look(ui::mrOk));
    EXPECT_EQ(ChooseOption2(2, "按明细查找", "按档案资料查找", "操作选择"), 2);
    EXPECT_EQ(items, (QStringList{"按明细查找", "按档案资料查找"}));
    EXPECT_EQ(r.shown().last().caption, QStringLiteral("操作选择"));

    // Index 0 preselects nothing; the dialog selects the first option when it shows.
    r.form(look(ui::mrOk));
    EXPECT_EQ(ChooseOption3(0, "a", "b", "c", "t"), 1);
    EXPECT_EQ(preselected, 0);

    r.form(look(ui::mrOk));
    EXPECT_EQ(ChooseOption4("a", "b", "c", "d", "t"), 1);
    EXPECT_EQ(items.size(), 4);

    // The query dialogs have a close button: 0.
    r.form([](QDialog *d) {
        auto *f = qobject_cast<TChooseItemQueryForm *>(d);
        EXPECT_NE(f, nullptr);
        f->button_close->click();
        return ByForm;
    });
    EXPECT_EQ(ChooseQueryOption2("a", "b", "t"), 0);
    r.form([](QDialog *d) {
        auto *f = qobject_cast<TChooseItemQueryForm *>(d);
        f->RadioGroup->setItemIndex(2);
        f->button_ok->click();
        return ByForm;
    });
    EXPECT_EQ(ChooseQueryOption3("a", "b", "c", "t"), 3);
    r.form(look(ui::mrOk));
    EXPECT_EQ(ChooseQueryOption2Preset(1, "a", "b", "t"), 2);
    r.form(look(ui::mrOk));
    EXPECT_EQ(ChooseQueryOption2Preset(5, "a", "b", "t"), 1);   // a preset that fails is ignored
    EXPECT_TRUE(r.allAnswered());
}

TEST(Choosers, OkWithoutChoiceIsRefused)
{
    TChooseItemForm f;
    f.RadioGroup->setItems({"x", "y"});
    Responder r;
    r.message(ui::mrOk, QStringLiteral("必须选择一个选项"));
    f.button_ok->click();
    EXPECT_EQ(f.ItemNo, 0);
    EXPECT_TRUE(r.allAnswered());

    TSelectReportForm report;
    report.RadioButton1->setText(QStringLiteral("设置新的窗口背景图像"));
    report.RadioButton2->setText(QStringLiteral("清除窗口背景图像"));
    r.form([&](QDialog *) {
        r.message(ui::mrOk, QStringLiteral("必须选择一个选项"));
        report.button_ok->click();   // nothing checked: stays
        EXPECT_TRUE(report.isVisible());
        report.RadioButton2->setChecked(true);
        QTest::keyClick(&report, Qt::Key_Escape);   // Esc presses "确定"
        return ByForm;
    });
    EXPECT_EQ(report.showModal(), ui::mrOk);
    EXPECT_TRUE(report.RadioButton2->isChecked());
    EXPECT_FALSE(report.RadioButton3->isVisible());
}

TEST(Choosers, OrderBy)
{
    QStringList captions, columns;
    for (int i = 1; i <= 15; ++i) {
        captions << QStringLiteral("列%1").arg(i);
        columns << QStringLiteral("COL%1").arg(i);
    }
    Responder r;
    int offered = 0;
    r.form([&](QDialog *d) {
        auto *f = qobject_cast<TChooseItemForm *>(d);
        offered = f->RadioGroup->items().size();
        EXPECT_EQ(f->RadioGroup->items().first(), QStringLiteral("按列1排序"));
        EXPECT_EQ(f->RadioGroup->height(), 166);
        f->RadioGroup->setItemIndex(11);
        f->button_ok->click();
        return ByForm;
    });
    EXPECT_EQ(ChooseOrderBy(captions, columns, "A", "排序选择"), " ORDER BY A.COL12");
    EXPECT_EQ(offered, 12);

    r.form([](QDialog *d) {
        qobject_cast<TChooseItemForm *>(d)->button_ok->click();   // the first, selected on show
        return ByForm;
    });
    EXPECT_EQ(ChooseOrderBy(captions.mid(0, 3), columns.mid(0, 3), "", "t"), " ORDER BY COL1");
    r.form([](QDialog *) { return ui::mrCancel; });
    EXPECT_EQ(ChooseOrderBy(captions, columns, "A", "t"), QString());
}

TEST(OpenDirDialog, CaptionAndTrailingSeparator)
{
    TOpenDirDialog dialog;
    Responder r;
    r.folder("/tmp/backup ").folder("/").cancelFile();
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.GetDirName(), "/tmp/backup/");
    EXPECT_EQ(r.shown()[0].caption, QStringLiteral("选择要保存的目录"));
    dialog.DialogType = TDialogType::Save;
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.GetDirName(), "/");   // a root keeps its one separator
    EXPECT_EQ(r.shown()[1].caption, QStringLiteral("选择要存放的目录"));
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(TOpenDirDialog::withTrailingSeparator("C:\\"), "C:\\");
    EXPECT_EQ(TOpenDirDialog::withTrailingSeparator("D:\\data"), "D:\\data\\");
}
