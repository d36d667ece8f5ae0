// The small pickers of the function library: calendar, the report choice, folder picker.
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

// Makes gtest print a QString as readable text in failure messages. It must stay in the global
// namespace, where QString is declared, because gtest finds it by argument-dependent lookup;
// inside the unnamed namespace it would not be found.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The form's result as its own buttons set it.
constexpr int ByForm = ui::mrNone;

// Sets the global DateSeparator for one test and puts the old one back at the end of the scope,
// even when the test changes it again meanwhile. `old` is initialised before the constructor body
// overwrites the global.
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
        // 2009 has no 29 February, so the day drops to 28. It stays 28 when the month then goes
        // back to January.
        f->button_nextYear->click();
        EXPECT_EQ(f->date(), QDate(2009, 2, 28));
        EXPECT_EQ(f->Label_title->text(), "2009-02-28");
        f->button_priorMonth->click();
        EXPECT_EQ(f->date(), QDate(2009, 1, 28));
        QTest::keyClick(f, Qt::Key_F3);
        return ByForm;
    });
    // The time in the text is ignored, and the default date plays no part because the text holds a
    // date.
    EXPECT_EQ(SelectDate("2008-02-29 10:15:00", "2000-01-01"), "2009-01-28");
    EXPECT_EQ(seen, QDate(2008, 2, 29));
}

TEST(SelectDate, DefaultsTodayAndCancel)
{
    DateSeparatorScope sep("-");
    Responder r;
    QDate seen;
    auto read = [&](int result) {
        // `result` is copied because it is a parameter of read() and is gone when the dialog runs
        // the handler; `seen` outlives the dialog and can be held by reference.
        return [&seen, result](QDialog *d) {
            seen = qobject_cast<TDateForm *>(d)->date();
            return result;
        };
    };
    r.form(read(ui::mrCancel));
    // A text that is no date opens the calendar on today, not on the default; the default is for
    // an empty text.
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

TEST(Choosers, ReportChoiceWithoutAnOptionIsRefused)
{
    Responder r;
    TSelectReportForm report;
    report.RadioButton1->setText(QStringLiteral("设置新的窗口背景图像"));
    report.RadioButton2->setText(QStringLiteral("清除窗口背景图像"));
    r.form([&](QDialog *) {
        // Queued from inside the handler, because the message appears while the form is still
        // open, at the click on the next line.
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

TEST(OpenDirDialog, CaptionAndTrailingSeparator)
{
    TOpenDirDialog dialog;
    Responder r;
    // One answer for each of the next three Execute() calls. The first has a trailing space, which
    // must be gone before the separator is added.
    r.folder("/tmp/backup ").folder("/").cancelFile();
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.GetDirName(), "/tmp/backup/");
    EXPECT_EQ(r.shown()[0].caption, QStringLiteral("选择要保存的目录"));
    dialog.DialogType = TDialogType::Save;
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.GetDirName(), "/");   // a root keeps its one separator
    EXPECT_EQ(r.shown()[1].caption, QStringLiteral("选择要存放的目录"));
    EXPECT_FALSE(dialog.Execute());
    // Confirming with no folder says so and asks again.
    r.folder("  ").message(ui::mrOk, QStringLiteral("必须选择一个目录")).folder("/tmp/chosen");
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.GetDirName(), "/tmp/chosen/");
    // A null folder counts as no choice, just like blanks. Cancelling the repeated question ends
    // the call with false.
    r.folder(QString()).message(ui::mrOk, QStringLiteral("必须选择一个目录")).cancelFile();
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(r.allAnswered());
    EXPECT_EQ(TOpenDirDialog::withTrailingSeparator("C:\\"), "C:\\");
    EXPECT_EQ(TOpenDirDialog::withTrailingSeparator("D:\\data"), "D:\\data\\");
}
