// The small administration windows: the status choice proposes the other status, the year
// dialog's checks, the password change's five checks against the stored hash, and the unit
// window that keeps one row and renames the main window.
#include "AdminFixture.h"

#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/MainFormUnit.h"
#include "platform/ui/Application.h"
#include "frame/admin/CompanyFormUnit.h"
#include "frame/admin/PasswordChangeUnit.h"
#include "frame/admin/SelectYearFormUnit.h"
#include "frame/admin/SetStatusFormUnit.h"

#include <QTest>

using namespace admintest;

namespace {

// Needs no database, so it is a plain TEST with its own responder. The two known statuses propose
// each other; any other value, the empty one included, leaves the box without a choice.
TEST(SetStatusForm, ProposesTheOtherStatusAndEscapeActsAsOk)
{
    testsupport::Responder guard;
    struct Case {
        const char *current;
        const char *proposed;   // empty: no choice
    };
    for (const Case &c : {Case{"未审核", "已审核"}, Case{"已审核", "未审核"}, Case{"作废", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.current);
        auto *f = ui::createForm<TSetStatusForm>(nullptr);
        f->ZQComboBox1->setItems({QStringLiteral("未审核"), QStringLiteral("已审核")});
        // Clearing the choice first makes sure that a text found later was proposed by the form
        // for CurrentStatus and is not left over from filling the list.
        f->ZQComboBox1->setItemIndex(-1);
        f->CurrentStatus = QString::fromUtf8(c.current);
        // Runs while showModal() is still waiting, so capturing the locals by reference is sound
        // here.
        guard.form([&](QDialog *) {
            EXPECT_EQ(f->ZQComboBox1->text(), QString::fromUtf8(c.proposed));
            if (f->ZQComboBox1->text().isEmpty())
                guard.message(ui::mrOk, QStringLiteral("必须选择状态"));
            // The message has to be queued before this key, because Esc brings it up when nothing
            // is chosen. In that case the form stays visible and the handler cancels it; with a
            // choice Esc closes it and showModal() returns mrOk.
            QTest::keyClick(f, Qt::Key_Escape);   // Esc is OK
            if (f->ZQComboBox1->text().isEmpty()) {
                EXPECT_TRUE(f->isVisible());
                return int(ui::mrCancel);
            }
            return int(ui::mrNone);
        });
        const int result = f->showModal();
        EXPECT_EQ(result, QString::fromUtf8(c.proposed).isEmpty() ? int(ui::mrCancel) : int(ui::mrOk));
        f->free();
    }
    EXPECT_TRUE(guard.allAnswered());
}

TEST(YearForm, AsksForAFourDigitYear)
{
    testsupport::Responder guard;
    auto *f = ui::createForm<TYearForm>(nullptr);
    f->show();
    pump();
    struct Case {
        const char *typed;
        const char *message;   // empty: accepted
    };
    // Blanks count as an empty year and get the first message, not the one about the format.
    // "-123" has four characters and also converts to a number, so a check of length and
    // conversion alone would let it pass.
    const Case cases[] = {{"", "必须输入删除数据的年份"}, {"  ", "必须输入删除数据的年份"},
                          {"200", "错误的年份,正确的年份如2000年是:\"2000\""},
                          // four characters the digit filter passes that are no year
                          {"20'9", "错误的年份,正确的年份如2000年是:\"2000\""},
                          {"20%9", "错误的年份,正确的年份如2000年是:\"2000\""},
                          {"-123", "错误的年份,正确的年份如2000年是:\"2000\""}, {"2009", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        f->YearEdit->setText(QString::fromUtf8(c.typed));
        // An accepted year queues no message. The form is shown without being modal and the same
        // one is reused, so each case sets the text anew.
        if (*c.message)
            guard.message(ui::mrOk, QString::fromUtf8(c.message));
        f->Button_ok->click();
        EXPECT_TRUE(guard.allAnswered());
    }
    // Letters never reach the box.
    f->YearEdit->clear();
    f->YearEdit->setFocus();
    // Of the seven keys the letter is dropped, leaving 200912, and the box takes only the first
    // four digits: 2009.
    QTest::keyClicks(f->YearEdit, QStringLiteral("20a0912"));
    EXPECT_EQ(f->YearEdit->text(), QStringLiteral("2009"));
    f->free();
}

class PasswordChange : public AdminTest {};

// Each case opens a new form on the same stored password. The five refused ones must leave it
// alone, since the next case relies on admin1 still being valid; the successful one therefore
// comes last.
TEST_P(PasswordChange, FiveChecksAgainstTheStoredHash)
{
    struct Case {
        const char *old, *fresh, *confirmation;
        const char *message;
        const char *focus;      // the box that gets the focus after the message
        bool changed;
    };
    // The fourth case shows that a single blank is no password. The last shows that outer blanks
    // are ignored in all three boxes: " admin1 " is accepted, " new1" and "new1 " agree, and the
    // stored hash matches plain new1.
    const Case cases[] = {
        {"", "new1", "new1", "必须输入老口令", "ZQEdit3", false},
        {"wrong", "new1", "new1", "错误的老口令", "ZQEdit3", false},
        {"admin1", "", "new1", "必须输入新口令", "ZQEdit1", false},
        {"admin1", "new1", " ", "必须输入新口令", "ZQEdit2", false},
        {"admin1", "new1", "new2", "新口令与确认的新口令不一致", "ZQEdit1", false},
        {" admin1 ", " new1", "new1 ", "口令改变成功", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        auto *f = ui::createForm<TPasswordChangeForm>(nullptr);
        f->show();
        pump();
        EXPECT_EQ(f->caption(), QStringLiteral("用户口令修改窗口"));
        EXPECT_EQ(f->ZQEdit3->echoMode(), QLineEdit::Password);
        EXPECT_EQ(f->ZQEdit3->maxLength(), PasswordMaxLength);
        f->ZQEdit3->setText(QString::fromUtf8(c.old));
        f->ZQEdit1->setText(QString::fromUtf8(c.fresh));
        f->ZQEdit2->setText(QString::fromUtf8(c.confirmation));
        guard.message(ui::mrOk, QString::fromUtf8(c.message));
        // A successful change may delete the form while events are processed, so it is watched
        // through a QPointer and freed at the end only if it still exists.
        QPointer<TPasswordChangeForm> alive(f);
        QTest::keyClick(f, Qt::Key_F3);
        pump();
        EXPECT_TRUE(guard.allAnswered());
        const QString stored = text(QStringLiteral("SELECT USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_ID = 'A01'"));
        EXPECT_TRUE(stored.startsWith(QStringLiteral("PBKDF2-SHA256$")));   // never the typed text
        // Both passwords are tested against the hash: a refused change must keep the old one valid
        // and the new one not, and a successful change must swap the two.
        EXPECT_EQ(CheckPassword(QStringLiteral("new1"), stored), c.changed);
        EXPECT_EQ(CheckPassword(QStringLiteral("admin1"), stored), !c.changed);
        if (c.changed) {
            EXPECT_TRUE(alive.isNull() || !alive->isVisible());
        } else {
            // The message has taken the focus in between, so this checks that the form puts it
            // back into the box to be corrected. With no focus widget at all the comparison fails
            // instead of crashing.
            EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                      QString::fromUtf8(c.focus));
        }
        if (alive)
            alive->free();
    }
}

ADMIN_BOTH_BACKENDS(PasswordChange);

class CompanyWindow : public AdminTest {};

// The main window must exist before the unit is saved, because its caption is expected to follow
// the new name. The steps build on one row: add it, fail to add another, then edit it.
TEST_P(CompanyWindow, KeepsOneUnitAndRenamesTheMainWindow)
{
    TMainForm *main = ui::createForm<TMainForm>(nullptr);
    ASSERT_TRUE(main->StartedOk());
    auto *f = ui::createForm<TCompanyForm>(nullptr);
    f->show();
    pump();
    EXPECT_EQ(f->caption(), QStringLiteral("单位资料编辑窗口"));
    // isVisibleTo asks whether the button itself is hidden within the form, apart from whether the
    // form is on screen.
    EXPECT_FALSE(f->button_delete->isVisibleTo(f));
    EXPECT_FALSE(f->button_print->isVisibleTo(f));
    // Add the first unit: its id is 000001.
    f->button_add->click();
    EXPECT_EQ(f->Query->state(), db::dsInsert);
    EXPECT_EQ(f->Query->fieldByName(QStringLiteral("COMPANY_ID")).asString(), QStringLiteral("000001"));
    f->Query->fieldByName(QStringLiteral("COMPANY_NAME")).setAsString(QStringLiteral("市档案馆"));
    f->button_save->click();
    EXPECT_EQ(text(QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE")), QStringLiteral("市档案馆"));
    EXPECT_EQ(CompanyName, QStringLiteral("市档案馆"));
    EXPECT_EQ(text(QStringLiteral("SELECT CREATE_NAME FROM SYS_COMPANY_TABLE")), QStringLiteral("张管理"));

    // A second unit is refused.
    guard.message(ui::mrOk, QStringLiteral("单位名称只能有一个"));
    f->button_add->click();
    // The refusal must come before a new record is begun: the query stays in browse state, and the
    // table keeps its single row.
    EXPECT_EQ(f->Query->state(), db::dsBrowse);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_COMPANY_TABLE")), 1);

    // Every field may be changed, the name included; the edit is stamped.
    f->button_edit->click();
    f->ZQDBEdit1->setFocus();
    f->ZQDBEdit1->selectAll();
    // Typed over the selected text, so the old name is replaced and the edit goes through the
    // bound control; the phone number is set on the field directly.
    testsupport::typeText(f->ZQDBEdit1, QStringLiteral("市城建档案馆"));
    f->Query->fieldByName(QStringLiteral("COMPANY_PHONE")).setAsString(QStringLiteral("0571-88886666"));
    f->button_save->click();
    EXPECT_EQ(text(QStringLiteral("SELECT COMPANY_NAME FROM SYS_COMPANY_TABLE")), QStringLiteral("市城建档案馆"));
    EXPECT_EQ(text(QStringLiteral("SELECT COMPANY_PHONE FROM SYS_COMPANY_TABLE")), QStringLiteral("0571-88886666"));
    EXPECT_EQ(text(QStringLiteral("SELECT EDIT_NAME FROM SYS_COMPANY_TABLE")), QStringLiteral("张管理"));
    EXPECT_EQ(CompanyName, QStringLiteral("市城建档案馆"));
    EXPECT_EQ(main->caption(), QStringLiteral("市城建档案馆virizevid"));
    EXPECT_TRUE(guard.allAnswered());
    f->free();
    // The application must let go of the main window before it is freed, or it would keep a
    // pointer to a deleted form for the next test.
    ui::setMainWindow(nullptr);
    main->free();
}

ADMIN_BOTH_BACKENDS(CompanyWindow);

} // namespace
