// The users window: users added, saved, stopped and deleted (a system user can be neither
// stopped nor deleted), unique numbers and names, the initial password as a hash; the rights
// check boxes and what they write into SYS_RIGHT_TABLE; category rights per user; the users
// printout as PDF and its Excel export.
#include "AdminFixture.h"

#include "components/OwnPrintForm.h"
#include "components/SelectFormUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQExcelUnit.h"
#include "components/ZQQueryUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "components/ZQTreeViewUnit.h"
#include "frame/ZQPageControlUnit.h"
#include "frame/admin/UserFormUnit.h"
#include "lib/ZQRegUnit.h"
#include "platform/report/Report.h"
#include "platform/settings/MachineSettings.h"
#include "tests/support/PdfText.h"
#include "tests/support/XlsxRead.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace admintest;

namespace {

// Works the users window through its own controls and then checks the database with separate SQL,
// so a test fails both when the screen is wrong and when the stored row is. SetUp seeds a second
// user and three categories before the window opens, because the window's lists read them on the
// way up; rows inserted later need a reopen or a page change to be seen. The tests share the form
// pointer and the guard, which must be given its answer before the click that opens a message or
// dialog. The small helpers turn check boxes and rights rows into strings and lists that can be
// compared in one line.
class UserWindow : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        if (IsSkipped())
            return;
        addUser(QStringLiteral("B01"), QStringLiteral("李档案"), QStringLiteral("b1"), false);
        exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                            "VALUES ('001', '文书档案', 'G001', 1)"));
        exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                            "VALUES ('002', '科技档案', 'G001', 2)"));
        exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                            "VALUES ('001001', '2009年', '001', 1)"));
        form = ui::createForm<TUserForm>(nullptr);
        form->show();
        pump();
    }
    void TearDown() override
    {
        // The print preview is owned by the users window, as the printout test checks, so it is
        // freed before its owner. Both pointers may be null here: a skipped SetUp never creates
        // the window, and the first test clears form after closing it.
        if (PrevForm)
            PrevForm->free();
        if (form)
            form->free();
        AdminTest::TearDown();
    }
    bool locate(const QString &userId)
    {
        return form->Query->locate(QStringLiteral("USE_ID"), userId);
    }
    // Returns the seven rights columns in the order of the SELECT, which the expected rows in the
    // rights test depend on. Values are trimmed, so padding added by a backend does not spoil the
    // comparison. Without a row to turn into a list the result is empty and cannot equal an
    // expected row of seven.
    QStringList rights(const QString &user, int group, int program)
    {
        QVariant row = QueryRow(DossaroSQLDataBase,
            QStringLiteral("SELECT ADD_RIGHT, EDIT_RIGHT, DElETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT "
                           "FROM SYS_RIGHT_TABLE WHERE USE_ID = :U AND COMPOSE_ID = :G AND PROGRAM_ID = :P"),
            {{QStringLiteral("U"), user}, {QStringLiteral("G"), group}, {QStringLiteral("P"), program}});
        QStringList out;
        for (const QVariant &v : row.toList())
            out << v.toString().trimmed();
        return out;
    }
    void clickRow(QListWidget *list, const QString &text)
    {
        // The text must match one item exactly, so a missing or doubled entry fails here instead
        // of clicking the wrong row. ASSERT leaves only this helper, not the calling test, which
        // then goes on with the old selection.
        const QList<QListWidgetItem *> items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        // A real mouse click on the viewport is sent, so the list's click handling runs as it does
        // for the user; setting the current row from code would not prove that. visualItemRect
        // already gives viewport coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
    }
    void chooseGroup(const QString &name)
    {
        const int i = form->ZQDBComboBoxCompose->findText(name);
        ASSERT_GE(i, 0);
        form->ZQDBComboBoxCompose->choose(i);
    }
    // One character for each of CB1 to CB6: '-' disabled, 'X' checked, '.' unchecked.
    // isEnabledTo(Panel6) asks only about the box itself and ignores a disabled panel. That is why
    // "......" and a disabled Panel6 can both hold before a user and a program are chosen;
    // isEnabled() would give "------" there.
    QString boxes()
    {
        QString s;
        for (ui::CheckBox *b : {form->CB1, form->CB2, form->CB3, form->CB4, form->CB5, form->CB6})
            s += !b->isEnabledTo(form->Panel6) ? QLatin1Char('-') : b->isChecked() ? QLatin1Char('X') : QLatin1Char('.');
        return s;
    }
    TUserForm *form = nullptr;
};

TEST_P(UserWindow, AddSaveStopAndDeleteUsers)
{
    EXPECT_EQ(form->caption(), QStringLiteral("使用软件用户管理窗口"));
    // The stored password is never on screen.
    EXPECT_FALSE(form->Query->fieldByName(QStringLiteral("USE_PASSWORD")).visible());

    {
        settings::RegistryKey key;
        ASSERT_TRUE(key.open(ZQRegistryKey));
        key.writeString(QStringLiteral("DossaroInitialPassword"), QStringLiteral("8899"));
    }
    form->FormShow(form);   // the insert rules read the initial password when the window shows
    form->button_add->click();
    ASSERT_EQ(form->Query->state(), db::dsInsert);
    form->ZQDBEdit1->setFocus();
    QTest::keyClicks(form->ZQDBEdit1, QStringLiteral("b02"));
    form->ZQDBEdit2->setFocus();
    testsupport::typeText(form->ZQDBEdit2, QStringLiteral("王晓明"));
    form->ZQDBEdit3->setFocus();
    // The answer is queued before the click because the message is modal: button_save->click()
    // does not return until it has been answered. allAnswered() afterwards proves that the message
    // really came.
    guard.message(ui::mrOk, QStringLiteral("新用户已设置初始口令，请该用户登录后修改自己的口令"));
    form->button_save->click();
    EXPECT_TRUE(guard.allAnswered());
    const QVariantList row = QueryRow(DossaroSQLDataBase,
        QStringLiteral("SELECT USE_ID, USE_NAME, SYS_USER, STOP_RIGHT, CREATE_NAME, USE_PASSWORD FROM SYS_USER_TABLE WHERE USE_NAME = '王晓明'"))
                                 .toList();
    ASSERT_EQ(row.size(), 6);
    EXPECT_EQ(row[0].toString().trimmed(), QStringLiteral("B02"));   // typed in lower case
    EXPECT_EQ(row[2].toString().trimmed(), QStringLiteral("否"));
    EXPECT_EQ(row[3].toString().trimmed(), QStringLiteral("有效"));
    EXPECT_EQ(row[4].toString().trimmed(), QStringLiteral("张管理"));
    // The column holds a hash, so the initial password written to the registry above is verified
    // with CheckPassword and not compared as text.
    EXPECT_TRUE(CheckPassword(QStringLiteral("8899"), row[5].toString()));

    // Number and name are unique.
    struct Dup {
        const char *id, *name, *message;
    };
    // Each case breaks one rule only, so the message shows which check fired: B02 is taken but 赵六
    // is new, B03 is new but 李档案 already belongs to B01.
    for (const Dup &d : {Dup{"B02", "赵六", "用户编号重复"}, Dup{"B03", "李档案", "用户名称重复"}}) {
        SCOPED_TRACE(d.message);
        form->button_add->click();
        form->Query->fieldByName(QStringLiteral("USE_ID")).setAsString(QString::fromUtf8(d.id));
        form->Query->fieldByName(QStringLiteral("USE_NAME")).setAsString(QString::fromUtf8(d.name));
        guard.message(ui::mrOk, QString::fromUtf8(d.message));
        form->button_save->click();
        EXPECT_EQ(form->Query->state(), db::dsInsert);   // the row stays for mending
        // The refused row is still being inserted, so it is cancelled to let the next round, and
        // the edit further down, start from a browsing query.
        form->button_cancel->click();
    }
    // A01, B01 and B02: neither refused row reached the table.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_TABLE")), 3);

    // The number of a saved user cannot be changed.
    ASSERT_TRUE(locate(QStringLiteral("B02")));
    form->button_edit->click();
    EXPECT_TRUE(form->ZQDBEdit1->readOnly());
    EXPECT_FALSE(form->ZQDBEdit2->readOnly());
    form->button_cancel->click();

    // A system user cannot be stopped: the status goes back to "有效".
    ASSERT_TRUE(locate(QStringLiteral("A01")));
    form->button_edit->click();
    form->ZQDBComboBox1->setFocus();
    form->ZQDBComboBox1->setCurrentIndex(1);
    ASSERT_EQ(form->ZQDBComboBox1->text(), QStringLiteral("停用"));
    // This refusal has an ASCII comma and the one for deleting has a full-width comma. Each text
    // is quoted as the window is expected to show it, so they should not be made alike here alone.
    guard.message(ui::mrOk, QStringLiteral("该用户是系统管理员,不能被停用"));
    form->button_save->click();
    EXPECT_EQ(text(QStringLiteral("SELECT STOP_RIGHT FROM SYS_USER_TABLE WHERE USE_ID = 'A01'")), QStringLiteral("有效"));
    // ... nor deleted.
    guard.message(ui::mrOk, QStringLiteral("该用户是系统管理员，不能被删除"));
    form->button_delete->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_TABLE WHERE USE_ID = 'A01'")), 1);

    // Deleting a user takes his rights and category rights along, in one go; "no" keeps all.
    grantAll(QStringLiteral("B01"));
    exec(QStringLiteral("INSERT INTO SYS_USER_REGION_RIGHT_TABLE (USE_ID, ARCHIVE_TYPE_ID) VALUES ('B01', '001')"));
    // The number of rights is taken before the deletion and must be above zero; otherwise the zero
    // counts at the end would also hold for a user who never had any. It serves as the unchanged
    // value after "no" as well.
    const int granted = count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = 'B01'"));
    ASSERT_GT(granted, 0);
    ASSERT_TRUE(locate(QStringLiteral("B01")));
    guard.message(ui::mrNo, QStringLiteral("请确认是否删除 ?"));
    form->button_delete->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = 'B01'")), granted);
    guard.message(ui::mrYes, QStringLiteral("请确认是否删除 ?"));
    form->button_delete->click();
    EXPECT_TRUE(guard.allAnswered());
    // A table name cannot be a bound parameter, so it is put into the statement text. The three
    // names are constants from this list.
    for (const char *table : {"SYS_USER_TABLE", "SYS_RIGHT_TABLE", "SYS_USER_REGION_RIGHT_TABLE"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE USE_ID = 'B01'").arg(QString::fromLatin1(table))), 0)
            << table;
    EXPECT_FALSE(locate(QStringLiteral("B01")));

    // Closing the window purges the stored grid layouts of users that are gone.
    exec(QStringLiteral("INSERT INTO SYS_ARCHIVE_DBGRID_TABLE (USE_ID, FORM_NAME, DBGRID_NAME, FIELD_NAME, FIELD_WIDTH) "
                        "VALUES ('B01', 'ArchiveForm', 'DBGrid1', 'ARCHIVE_ID', 80)"));
    // The counterpart to the row above: B01 has just been deleted and must lose his layout, while
    // A01 still exists and must keep his. A purge that emptied the tables would fail on this row.
    exec(QStringLiteral("INSERT INTO SYS_QUERY_ARCHIVE_LEND_TABLE (USE_ID, FORM_NAME, DBGRID_NAME, FIELD_NAME, FIELD_WIDTH) "
                        "VALUES ('A01', 'QueryArchiveLendForm', 'DBGrid1', 'LEND_NAME', 60)"));
    form->close();
    pump();
    // Keeps TearDown from touching the window that was just closed.
    form = nullptr;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_ARCHIVE_DBGRID_TABLE WHERE USE_ID = 'B01'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_QUERY_ARCHIVE_LEND_TABLE WHERE USE_ID = 'A01'")), 1);
}

// Every step of this test builds on the selection and the stored rights left by the one before, so
// steps cannot be reordered or removed without working out the later expectations again.
TEST_P(UserWindow, RightsCheckBoxesAndWhatTheyWrite)
{
    // A user just added on the users page is in the rights page's list.
    form->button_add->click();
    form->Query->fieldByName(QStringLiteral("USE_ID")).setAsString(QStringLiteral("B02"));
    form->Query->fieldByName(QStringLiteral("USE_NAME")).setAsString(QStringLiteral("王晓明"));
    // Any wording is accepted here; the first test checks the text about the initial password.
    guard.message(ui::mrOk);
    form->button_save->click();
    ASSERT_TRUE(form->PageControl1->setActivePageIndex(1));
    pump();
    EXPECT_EQ(form->ZQDBListBoxUser->findItems(QStringLiteral("王晓明"), Qt::MatchExactly).size(), 1);
    clickRow(form->ZQDBListBoxUser, QStringLiteral("李档案"));
    chooseGroup(QStringLiteral("档案管理"));
    EXPECT_EQ(boxes(), QStringLiteral("......"));
    EXPECT_FALSE(form->Panel6->isEnabled());   // both lists must be clicked first
    clickRow(form->ZQDBListBoxProgram, QStringLiteral("档案资料录入编辑管理"));
    ASSERT_TRUE(form->Panel6->isEnabled());
    EXPECT_EQ(form->ChosenUserId, QStringLiteral("B01"));

    // Box order in the strings: 编辑 浏览 打印 审核 资料 管理 (CB1..CB6); the row's columns:
    // add, edit, delete, browse, print, verify, documents.
    struct Step {
        const char *what;
        std::function<void()> act;
        const char *boxes;
        const char *row;
    };
    const QString y = QStringLiteral("是");
    auto row = [&](const char *s) {
        QStringList out;
        for (const char *p = s; *p; ++p)
            out << (*p == 'Y' ? y : QStringLiteral("否"));
        return out;
    };
    // The steps are cumulative. The columns do not follow the box order: CB1 writes ADD_RIGHT and
    // CB6 EDIT_RIGHT, while DELETE_RIGHT stays "否" throughout. For "反选" the boxes stand at
    // ".X.XXX"; plain inversion would give "X.X...", but 编辑 brings browsing with it, so "XXX..."
    // results and the row becomes YNNYYNN.
    const QList<Step> steps = {
        {"编辑 grants browsing too", [&] { form->CB1->click(); }, "XX....", "YNNYNNN"},
        {"browsing stays while editing", [&] { form->CB2->click(); }, "XX....", "YNNYNNN"},
        {"编辑 off", [&] { form->CB1->click(); }, ".X....", "NNNYNNN"},
        {"browsing off", [&] { form->CB2->click(); }, "......", "NNNNNNN"},
        {"审核 grants browsing", [&] { form->CB4->click(); }, ".X.X..", "NNNYNYN"},
        {"管理", [&] { form->CB6->click(); }, ".X.X.X", "NYNYNYN"},
        {"资料", [&] { form->CB5->click(); }, ".X.XXX", "NYNYNYY"},
        {"反选", [&] { form->SpeedButton4->click(); }, "XXX...", "YNNYYNN"},
        {"全选", [&] { form->SpeedButton3->click(); }, "XXXXXX", "YYNYYYY"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(boxes(), QString::fromUtf8(s.boxes));
        // Read straight after the click, with no save in between: a box writes its right at once.
        // The 1 and 2 are the COMPOSE_ID and PROGRAM_ID of the group and program chosen above.
        EXPECT_EQ(rights(QStringLiteral("B01"), 1, 2), row(s.row));
    }

    // A program that offers only some rights: the others stay disabled and "全选" grants only those.
    clickRow(form->ZQDBListBoxProgram, QStringLiteral("档案类别资料录入编辑"));
    // The two replacements put '-' at positions 3 and 4 of ".....-", so the expected string is
    // "...---": CB1 to CB3 are offered and unchecked, CB4 to CB6 are disabled.
    EXPECT_EQ(boxes(), QStringLiteral(".....-").replace(3, 1, QLatin1Char('-')).replace(4, 1, QLatin1Char('-')));
    form->SpeedButton3->click();
    EXPECT_EQ(boxes(), QStringLiteral("XXX---"));
    EXPECT_EQ(rights(QStringLiteral("B01"), 1, 1), row("YNNYYNN"));
    // Back to the first program: its boxes are read again; the same user and program again change nothing.
    clickRow(form->ZQDBListBoxProgram, QStringLiteral("档案资料录入编辑管理"));
    EXPECT_EQ(boxes(), QStringLiteral("XXXXXX"));
    clickRow(form->ZQDBListBoxProgram, QStringLiteral("档案资料录入编辑管理"));
    EXPECT_EQ(boxes(), QStringLiteral("XXXXXX"));
    // Another user: his own rights (none).
    clickRow(form->ZQDBListBoxUser, QStringLiteral("张管理"));
    EXPECT_EQ(form->ChosenUserId, QStringLiteral("A01"));
    EXPECT_EQ(boxes(), QStringLiteral("XXXXXX"));   // the administrator has every right
    // Loading another user's boxes must not write anything back: B01 still has the row that "全选"
    // gave him.
    EXPECT_EQ(rights(QStringLiteral("B01"), 1, 2), row("YYNYYYY"));
}

TEST_P(UserWindow, CategoryRightsPerUser)
{
    ASSERT_TRUE(form->PageControl1->setActivePageIndex(3));
    pump();
    QTreeWidgetItem *root = form->ZQTreeView->RootNode();
    ASSERT_TRUE(root);
    // SetUp made three categories, but 001001 lies below 001 and must not appear.
    ASSERT_EQ(root->childCount(), 2);   // the first level only, no marks below it
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("文书档案"));
    EXPECT_EQ(root->child(0)->childCount(), 0);

    // On this page the shared add button works on QyRight, not on the user query. Without a chosen
    // category it is refused and QyRight stays in browse state.
    guard.message(ui::mrOk, QStringLiteral("必须选择一个档案类别节点"));
    form->button_add->click();
    EXPECT_EQ(form->QyRight->state(), db::dsBrowse);

    form->ZQTreeView->setCurrentItem(root->child(0));
    pump();
    EXPECT_EQ(form->ZQEdit61->text(), QStringLiteral("文书档案"));
    // The same user is given the same category twice: the first round saves, the second must be
    // refused as a duplicate and keep its row in insert state until it is cancelled.
    for (int round = 0; round < 2; ++round) {
        form->button_add->click();
        ASSERT_EQ(form->QyRight->state(), db::dsInsert);
        // The tree is locked while a row is being entered, so the category cannot change under it.
        EXPECT_FALSE(form->ZQTreeView->isEnabled());
        // Runs inside DoButtonClick() while the picker is open. The checks are EXPECT because
        // ASSERT needs a function returning void, and this one returns the dialog's result.
        guard.form([](QDialog *d) {
            auto *picker = qobject_cast<TSelectForm *>(d);
            EXPECT_TRUE(picker);
            EXPECT_TRUE(picker->Query_Select->locate(QStringLiteral("USE_ID"), QStringLiteral("B01")));
            return int(ui::mrOk);
        });
        form->ZQComboEdit2->DoButtonClick();
        EXPECT_EQ(form->QyRight->fieldByName(QStringLiteral("USE_ID")).asString(), QStringLiteral("B01"));
        EXPECT_EQ(form->ZQComboEdit2->text(), QStringLiteral("李档案"));
        if (round == 1)
            guard.message(ui::mrOk, QStringLiteral("该档案类别已有该用户权限记录,记录重复"));
        form->button_save->click();
        if (round == 1) {
            EXPECT_EQ(form->QyRight->state(), db::dsInsert);
            form->button_cancel->click();
        }
    }
    EXPECT_TRUE(guard.allAnswered());
    EXPECT_EQ(column(QStringLiteral("SELECT USE_ID FROM SYS_USER_REGION_RIGHT_TABLE WHERE ARCHIVE_TYPE_ID = '001'")),
              QStringList{QStringLiteral("B01")});
    // The other category lists its own rows.
    form->ZQTreeView->setCurrentItem(root->child(1));
    pump();
    EXPECT_TRUE(form->QyRight->isEmpty());
    form->ZQTreeView->setCurrentItem(root->child(0));
    pump();
    EXPECT_EQ(form->QyRight->fieldByName(QStringLiteral("USE_NAME")).asString(), QStringLiteral("李档案"));
}

// A user deleted by another administrator after the lists were read, a category deleted after the
// category tree was: no right is written for them (it would go to the next user or category
// given that id); the administrator is told once per click and the boxes stay as stored.
TEST_P(UserWindow, NoRightIsWrittenForAUserOrCategoryDeletedMeanwhile)
{
    ASSERT_TRUE(form->PageControl1->setActivePageIndex(1));
    pump();
    clickRow(form->ZQDBListBoxUser, QStringLiteral("李档案"));
    chooseGroup(QStringLiteral("档案管理"));
    clickRow(form->ZQDBListBoxProgram, QStringLiteral("档案资料录入编辑管理"));
    ASSERT_TRUE(form->Panel6->isEnabled());
    // Deleted behind the window's back, after its lists were read: the list still shows 李档案, so
    // only a fresh look at the database can reveal that he is gone.
    exec(QStringLiteral("DELETE FROM SYS_USER_TABLE WHERE USE_ID = 'B01'"));
    const std::function<void()> clicks[] = {[&] { form->CB1->click(); }, [&] { form->SpeedButton3->click(); }};
    for (const auto &click : clicks) {
        guard.message(ui::mrOk, zqquery::RowGoneMessage);
        click();
        EXPECT_TRUE(guard.allAnswered());
        // Both ways of granting, one box and "全选", must end with the boxes cleared again, which
        // also gives the second click the same starting point.
        EXPECT_EQ(boxes(), QStringLiteral("......"));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = 'B01'")), 0);

    // The user is put back so that the second half can fail for one reason only, the missing
    // category.
    addUser(QStringLiteral("B01"), QStringLiteral("李档案"), QStringLiteral("b1"), false);
    ASSERT_TRUE(form->PageControl1->setActivePageIndex(3));
    pump();
    form->ZQTreeView->setCurrentItem(form->ZQTreeView->RootNode()->child(1));
    pump();
    form->button_add->click();
    ASSERT_EQ(form->QyRight->state(), db::dsInsert);
    guard.form([](QDialog *d) {
        auto *picker = qobject_cast<TSelectForm *>(d);
        EXPECT_TRUE(picker && picker->Query_Select->locate(QStringLiteral("USE_ID"), QStringLiteral("B01")));
        return int(ui::mrOk);
    });
    form->ZQComboEdit2->DoButtonClick();
    // Falls between picking the user and saving, when the new row already belongs to category 002.
    exec(QStringLiteral("DELETE FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = '002'"));
    guard.message(ui::mrOk, QStringLiteral("错误的档案类别"));
    form->button_save->click();
    EXPECT_TRUE(guard.allAnswered());
    EXPECT_EQ(form->QyRight->state(), db::dsInsert);
    form->button_cancel->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_REGION_RIGHT_TABLE")), 0);
}

TEST_P(UserWindow, PrintoutPdfAndExcelExport)
{
    const QString hash = HashPassword(QStringLiteral("x"));
    for (int i = 1; i <= 44; ++i)
        exec(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD) VALUES (:ID, :NAME, :PW)"),
             {{QStringLiteral("ID"), QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'))},
              {QStringLiteral("NAME"), QStringLiteral("档案员%1").arg(i)}, {QStringLiteral("PW"), hash}});
    // The rows were inserted past the open query, so it is reopened; the printout would otherwise
    // not be sure to include them.
    form->Query->CloseData();
    form->Query->OpenData();
    QStringList workbooks;
    // Collects the path of the exported workbook instead of opening it in another program, and
    // returns true to report success.
    TZQExcel::SetWorkbookOpener([&workbooks](const QString &path) { workbooks << path; return true; });
    form->button_print->click();
    ASSERT_TRUE(PrevForm);
    ASSERT_TRUE(form->LastReport);
    EXPECT_EQ(PrevForm->owner(), form);
    // The 46 are the 44 added here plus A01 and B01, which leaves 8 rows for the second page.
    EXPECT_EQ(form->LastReport->pageCount(), 2);   // 46 users, 38 rows a page
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("users.pdf"));
    ASSERT_TRUE(form->LastReport->exportPdf(pdf));
    const QStringList pages = testsupport::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 2);
    QString all = pages.join(QString());
    // Text taken from a PDF may have spaces between cells and characters. With them removed, a
    // table row reads as one run, such as "C01档案员1有效", and the pages are joined because a user may
    // stand on either.
    all.remove(QLatin1Char(' '));
    EXPECT_TRUE(all.contains(QStringLiteral("用户列表")));
    for (int i = 1; i <= 44; ++i)
        EXPECT_TRUE(all.contains(QStringLiteral("C%1档案员%2有效").arg(i, 2, 10, QLatin1Char('0')).arg(i))) << i;
    EXPECT_TRUE(all.contains(QStringLiteral("A01张管理有效")));
    for (int p = 0; p < 2; ++p) {
        QString page = pages[p];
        page.remove(QLatin1Char(' '));
        EXPECT_TRUE(page.contains(QStringLiteral("共:2页第:%1页").arg(p + 1)));
    }
    PrevForm->Button_Excel->click();
    ASSERT_EQ(workbooks.size(), 1);
    const testsupport::Sheet s = testsupport::readXlsx(workbooks[0]);
    EXPECT_EQ(s.name, QStringLiteral("用户列表"));
    EXPECT_EQ(s.text("A1"), QStringLiteral("序号"));
    EXPECT_EQ(s.text("B1"), QStringLiteral("用户编号"));
    EXPECT_EQ(s.text("F1"), QStringLiteral("建档日期"));
    // One heading row and 46 users; unlike the printout, the headings are not repeated for a
    // second page.
    EXPECT_EQ(s.rows, 47);
    // The opener holds a reference to the local workbooks list, so it is taken out before that
    // list goes.
    TZQExcel::SetWorkbookOpener({});
    // Removes the whole folder around each workbook, not the file alone, which relies on the
    // export using a folder of its own.
    for (const QString &w : workbooks)
        QDir(QFileInfo(w).absolutePath()).removeRecursively();
}

ADMIN_BOTH_BACKENDS(UserWindow);

} // namespace
