// The template catalogue: new ids (also two in one second), writing a template as one
// transaction over its catalogue row and body, reading and replacing bodies, the table names
// that may go into SQL; the title dialog; the catalogue editor's type filter, rename and delete
// with the body, each on both databases.

#include "ReportWindowsFixture.h"

#include "components/ZQEditUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "platform/ui/Controls.h"
#include "reports/SavePrintTableEditFormUnit.h"
#include "reports/SavePrintTableFormUnit.h"
#include "tests/support/Keys.h"

#include <QTest>

using namespace reportwintest;

namespace {

// Most tests store their bodies in the master table. The detail table serves as the one that
// refuses writes, which leaves the master table usable for the checks that follow.
const QString kMaster = QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE");
const QString kDetail = QStringLiteral("SYS_PRINT_ARCHIVE_DETAIL_TABLE");

// The fixture adds nothing of its own; it gives these tests a suite name that can be run once for
// each database.
class Catalogue : public ReportWindowsTest {};

TEST(PrintCatalogue, OnlyTheTemplateTablesGoIntoSql)
{
    struct Case {
        const char *table;
        bool accepted;
    };
    // Blanks around the name and lower case are accepted. A shared beginning is not enough, as
    // SYS_PRINT_TABLE shows, and a valid name followed by more text fails because the whole text
    // is compared.
    for (const Case &c : {Case{"SYS_PRINT_ARCHIVE_MASTER_TABLE", true}, Case{" sys_print_query_archive_lend_table ", true},
                          Case{"SYS_PRINT_TABLE", false}, Case{"SYS_USER_TABLE", false},
                          Case{"SYS_PRINT_ARCHIVE_MASTER_TABLE; DROP TABLE SYS_USER_TABLE", false}, Case{"", false}}) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(IsTemplateTable(QString::fromUtf8(c.table)), c.accepted);
    }
    // A refused table raises an exception instead of giving an empty result, so it cannot be
    // mistaken for a template without a body.
    EXPECT_THROW(ReadTemplateBody(DossaroSQLDataBase, QStringLiteral("SYS_USER_TABLE"), QStringLiteral("1")),
                 core::InvalidOperation);
}

TEST(PrintCatalogue, FieldDescriptorsKeepPrintIdAText)
{
    const TFieldsDataArray d = CatalogueFieldsData();
    // The positions are part of the contract, as the fields are looked up by index below. ASSERT
    // stops here if the count is wrong, before an index could run past the end.
    ASSERT_EQ(d.length(), 6);
    EXPECT_EQ(d[0].FieldName, QStringLiteral("PRINT_NAME"));
    EXPECT_EQ(d[0].DisplayName, QStringLiteral("报表名称"));
    EXPECT_TRUE(d[0].IsVisible && d[0].IsRequired);
    EXPECT_EQ(d[2].FieldName, QStringLiteral("PRINT_ID"));
    // Ids such as BX240315090507 are not numbers, so the column has to be handled as text.
    EXPECT_EQ(d[2].TypeCode, QStringLiteral("C"));
    EXPECT_FALSE(d[2].IsVisible);
    const TCheckData rule = PrintIdUniqueRule();
    // The statement ends after WHERE with a blank, ready for a condition to be appended. The rule
    // is met when the query finds no row.
    EXPECT_EQ(rule.SqlHead, QStringLiteral("SELECT PRINT_ID FROM SYS_PRINT_NAME_TABLE WHERE "));
    EXPECT_EQ(rule.FailMessage, QStringLiteral("报表模板记录编号重复"));
    EXPECT_TRUE(rule.MustBeAbsent);
}

TEST_P(Catalogue, NewIdsAreUniqueAlsoWithinOneSecond)
{
    // A fixed time makes the id predictable: BX, then two digits each for year, month, day, hour,
    // minute and second, 14 characters in all. The same time is passed each time below, to force
    // collisions.
    const QDateTime now(QDate(2024, 3, 15), QTime(9, 5, 7));
    EXPECT_EQ(NewPrintId(DossaroSQLDataBase, kMaster, now), QStringLiteral("BX240315090507"));
    // Taken in the catalogue, then as an orphan body in the template table.
    addTemplate("ArchiveForm", "甲", "M", "BX240315090507", kMaster, QByteArray("x"));
    // A taken id gets a two-digit counter, starting at 01, which brings it to 16 characters.
    EXPECT_EQ(NewPrintId(DossaroSQLDataBase, kMaster, now), QStringLiteral("BX24031509050701"));
    // This id has no catalogue row, only a row in the template table. It must count as taken all
    // the same, or a new template would meet the orphan under its own id. The counter therefore
    // moves on to 02.
    database->exec("INSERT INTO " + kMaster + " (PRINT_ID, PRINT_TABLE) VALUES ('BX24031509050701', NULL)");
    EXPECT_EQ(NewPrintId(DossaroSQLDataBase, kMaster, now), QStringLiteral("BX24031509050702"));

    // Two templates written one after the other get two ids, both 16 characters at most.
    TNewTemplate t{QStringLiteral("ArchiveForm"), QStringLiteral("M"), QStringLiteral("乙"), kMaster, QByteArray("b1")};
    // CreateTemplate gets no time, so the ids come from the moment of the call. The two calls may
    // well fall into one second, where the counter has to keep them apart.
    QString first, second;
    ASSERT_EQ(CreateTemplate(DossaroSQLDataBase, t, &first), TTemplateWrite::Ok);
    // The title has to change as well: a second template with the same title in the same window
    // would be refused for that reason.
    t.PrintName = QStringLiteral("丙");
    ASSERT_EQ(CreateTemplate(DossaroSQLDataBase, t, &second), TTemplateWrite::Ok);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith("BX") && first.size() <= 16);
    EXPECT_TRUE(second.size() <= 16);
    EXPECT_EQ(body(kMaster, second), QByteArray("b1"));
}

TEST_P(Catalogue, ATemplateIsWrittenWholeOrNotAtAll)
{
    addTemplate("ArchiveForm", "档案资料", "M", "200700000007", kMaster, QByteArray("old"));
    // Each case tries one template and states whether it is stored. The order matters, because
    // stored rows stay for the cases after it.
    struct Case {
        const char *index;
        const char *title;
        bool refused;            // the template table refuses every write: the body fails
        bool written;
        bool titleTaken;
    };
    const Case cases[] = {
        {"ArchiveForm", "新目录", false, true, false},
        {"ArchiveForm", "档案资料", false, false, true},   // title taken in this window
        {"ArchiveForm", "档案资料 ", false, false, true},  // trailing blanks compare equal
        {"QueryArchiveLendForm", "档案资料", false, true, false},   // the same title in another window
        {"ArchiveForm", "无表", true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        if (c.refused)
            refuseWrites(kDetail);
        // The count is taken anew for each case, since the successful ones before it have added
        // rows.
        const int rowsBefore = count("SYS_PRINT_NAME_TABLE");
        TNewTemplate t{QString::fromUtf8(c.index), QStringLiteral("M"), QString::fromUtf8(c.title),
                       c.refused ? kDetail : kMaster, QByteArray("body")};
        QString id, error;
        const TTemplateWrite result = CreateTemplate(DossaroSQLDataBase, t, &id, &error);
        EXPECT_EQ(result == TTemplateWrite::Ok, c.written);
        if (c.written) {
            EXPECT_EQ(count("SYS_PRINT_NAME_TABLE"), rowsBefore + 1);
            EXPECT_EQ(body(kMaster, id), QByteArray("body"));
            continue;
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(count("SYS_PRINT_NAME_TABLE"), rowsBefore);
        // A refused title still finds the one row that owned it before, and the query also matches
        // it with a trailing blank. These cases must run before the same title is stored for the
        // other window, after which the count would be 2. When the body failed the count is 0: the
        // catalogue row was taken back.
        EXPECT_EQ(count("SYS_PRINT_NAME_TABLE", "PRINT_NAME = :N", {{"N", QString::fromUtf8(c.title)}}),
                  c.titleTaken ? 1 : 0);
        // The result names the step that failed: the catalogue row for a taken title, the body for
        // a table that refuses writes.
        EXPECT_EQ(result, c.titleTaken ? TTemplateWrite::CatalogueFailed : TTemplateWrite::BodyFailed);
    }
    // One body was there at the start and two cases were stored; the refused ones left nothing
    // behind.
    EXPECT_EQ(count(kMaster), 3);
    EXPECT_EQ(body(kMaster, "200700000007"), QByteArray("old"));
}

TEST_P(Catalogue, BodiesAreReadReplacedAndDeletedByTheirId)
{
    addTemplate("ArchiveForm", "甲", "M", "200700000007", kMaster, QByteArray("one"));
    addTemplate("ArchiveForm", "空", "M", "200700000008", kMaster, QByteArray());
    addTemplate("ArchiveForm", "无", "M", "200700000009", kMaster, std::nullopt);
    // An id that looks like a date and one with a quote are plain texts.
    addTemplate("ArchiveForm", "引号", "M", "20'07-01-01", kMaster, QByteArray("quote"));
    EXPECT_EQ(body(kMaster, "200700000007"), QByteArray("one"));
    // An empty body and no body are different answers: an empty byte array here, nullopt in the
    // next check.
    EXPECT_EQ(body(kMaster, "200700000008"), QByteArray());
    EXPECT_EQ(body(kMaster, "200700000009"), std::nullopt);
    EXPECT_EQ(body(kMaster, "20'07-01-01"), QByteArray("quote"));
    WriteTemplateBody(DossaroSQLDataBase, kMaster, "200700000007", QByteArray("two"));
    // Writing also works for a template that had no body so far, not just as a replacement.
    WriteTemplateBody(DossaroSQLDataBase, kMaster, "200700000009", QByteArray("new"));
    EXPECT_EQ(body(kMaster, "200700000007"), QByteArray("two"));
    EXPECT_EQ(body(kMaster, "200700000009"), QByteArray("new"));
    // Replacing keeps a single row for the id instead of adding a second one.
    EXPECT_EQ(count(kMaster, "PRINT_ID = '200700000007'"), 1);
    DeleteTemplateBody(DossaroSQLDataBase, kMaster, "20'07-01-01");
    EXPECT_EQ(body(kMaster, "20'07-01-01"), std::nullopt);
    // The delete must hit its own id and leave the other templates as they were.
    EXPECT_EQ(body(kMaster, "200700000007"), QByteArray("two"));
    // A body that cannot be written keeps the old one.
    refuseWrites(kMaster);
    EXPECT_ANY_THROW(WriteTemplateBody(DossaroSQLDataBase, kMaster, "200700000007", QByteArray("three")));
    EXPECT_EQ(body(kMaster, "200700000007"), QByteArray("two"));
}

// ---- the title dialog

TEST(SavePrintTableForm, TakesATrimmedTitleOfAtMostFiftyBytes)
{
    testsupport::Responder guard;
    auto *f = ui::createForm<TSavePrintTableForm>(nullptr);
    f->show();
    pump();
    EXPECT_EQ(f->focusWidget(), f->ZQEdit1);
    // The limit counts two bytes for a Chinese character, not the three of UTF-8, so 50 bytes hold
    // 25 of the 30 typed. The cut falls between characters and leaves no half one.
    testsupport::typeText(f->ZQEdit1, QString(30, QChar(0x62A5)));   // 30 Chinese characters: 60 bytes
    EXPECT_EQ(f->ZQEdit1->text(), QString(25, QChar(0x62A5)));
    f->ZQEdit1->setText(QStringLiteral("   "));
    // The answer has to be queued before the key is sent, because the message box opens while the
    // key is being handled. Blanks alone count as no title: the dialog stays open and the focus
    // returns to the field.
    guard.message(ui::mrOk, QStringLiteral("必须输入报表模板标题"));
    QTest::keyClick(f, Qt::Key_F3);
    EXPECT_EQ(f->modalResult(), ui::mrNone);
    EXPECT_EQ(f->focusWidget(), f->ZQEdit1);
    f->ZQEdit1->setText(QStringLiteral("  档案目录 "));
    // F3 goes to the edit field this time and to the form before; it must confirm from both.
    QTest::keyClick(f->ZQEdit1, Qt::Key_F3);
    EXPECT_EQ(f->modalResult(), ui::mrOk);
    EXPECT_EQ(f->Title(), QStringLiteral("档案目录"));
    EXPECT_TRUE(guard.allAnswered());
    f->free();

    // The first form already carries a result, so cancelling is tried on a fresh one.
    f = ui::createForm<TSavePrintTableForm>(nullptr);
    f->show();
    pump();
    QTest::keyClick(f, Qt::Key_F12);
    EXPECT_EQ(f->modalResult(), ui::mrCancel);
    f->free();
}

// ---- the catalogue editor

class CatalogueEditor : public ReportWindowsTest {
protected:
    void SetUp() override
    {
        ReportWindowsTest::SetUp();
        // The base set-up can end without a database; there is then nothing to add templates to.
        if (!database)
            return;
        // Two templates share window and type, one differs in type and one belongs to another
        // window. A list that ignored either condition would show too many titles.
        addTemplate("ArchiveForm", "档案资料", "M", "200700000007", kMaster, QByteArray("m1"));
        addTemplate("ArchiveForm", "年度目录", "M", "BX240101080000", kMaster, QByteArray("m2"));
        addTemplate("ArchiveForm", "明细样式", "MD", "BX240101080001", kMaster, QByteArray("md"));
        addTemplate("SelectArchivesLend", "借阅单", "M", "200700000010", kMaster, QByteArray("other"));
    }
    void TearDown() override
    {
        // A test that frees the form itself must set the pointer back to null, or it would be
        // freed here a second time.
        if (form)
            form->free();
    }
    // Window, type, table and database are set before show(), so the form has them when it comes
    // up. The form is kept in the member too, so that TearDown can free it after an early exit
    // from a test.
    TSavePrintTableEditForm *open(const QString &type)
    {
        form = ui::createForm<TSavePrintTableEditForm>(nullptr);
        form->PrintIndex = QStringLiteral("ArchiveForm");
        form->PrintType = type;
        form->TemplateTable = kMaster;
        form->DatabaseName = DossaroSQLDataBase;
        form->WorkDate = CurrentDate;
        form->UserName = CurrentUserName;
        form->show();
        pump();
        return form;
    }
    // Walks the whole query and then returns to the first record. Callers rely on that: one next()
    // after it leads to the second title.
    QStringList listed()
    {
        QStringList out;
        TZQQuery *q = form->Query;
        for (q->first(); !q->eof(); q->next())
            out << q->fieldByName("PRINT_NAME").asString();
        q->first();
        return out;
    }
    TSavePrintTableEditForm *form = nullptr;
};

TEST_P(CatalogueEditor, ListsTheTemplatesOfItsWindowAndType)
{
    struct Case {
        const char *type;
        QStringList titles;
    };
    // In pinyin order dang comes before nian. By character code it would be the other way round,
    // so both databases need an ordering for Chinese and not a plain comparison of codes. No
    // template has type X, which gives the empty list.
    for (const Case &c : {Case{"M", {"档案资料", "年度目录"}}, Case{"MD", {"明细样式"}}, Case{"X", {}}}) {   // by pinyin
        SCOPED_TRACE(c.type);
        open(QString::fromUtf8(c.type));
        EXPECT_EQ(listed(), c.titles);
        // Only the title is shown.
        EXPECT_EQ(form->DBGrid->model()->columnCount(), 1);
        if (c.titles.isEmpty()) {
            // OK without a record is refused with a message, and the form stays open.
            guard.message(ui::mrOk, QStringLiteral("必须选择一个记录"));
            QTest::keyClick(form, Qt::Key_F3);
            EXPECT_EQ(form->modalResult(), ui::mrNone);
        } else {
            form->Query->next();
            QTest::keyClick(form, Qt::Key_Return);   // Enter while browsing is OK
            EXPECT_EQ(form->modalResult(), ui::mrOk);
            // For type M the cursor now stands on the second title. Type MD has a single record,
            // so next() meets the end and the first title remains the selected one; value() falls
            // back to it in the same way.
            EXPECT_EQ(form->SelectedPrintName(), c.titles.value(1, c.titles.first()));
        }
        // Each pass opens a form of its own, so this one is released here and the pointer cleared
        // for TearDown.
        form->free();
        form = nullptr;
    }
    EXPECT_TRUE(guard.allAnswered());
}

TEST_P(CatalogueEditor, RenamesWithinTheColumnAndTheWindowsTitles)
{
    open("M");
    ASSERT_TRUE(form->Query->locate("PRINT_NAME", QStringLiteral("年度目录")));
    struct Case {
        QString title;
        QString message;   // empty: saved
    };
    // The cases follow each other on the same record: the two refused titles are cancelled, so the
    // third starts again from the stored one.
    const Case cases[] = {
        {QString(), QStringLiteral("报表名称必须有一个值")},
        {QStringLiteral("档案资料"), QStringLiteral("数据保存过程发生错误")},   // the primary key refuses it
        {QStringLiteral("二〇二四年度档案目录"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // F6 starts editing. While a change is open the record can be neither chosen nor deleted.
        QTest::keyClick(form, Qt::Key_F6);
        ASSERT_EQ(form->Query->state(), db::dsEdit);
        EXPECT_FALSE(form->Button_Ok->isEnabled());
        EXPECT_FALSE(form->Button_Delete->isEnabled());
        // Closing while editing is refused.
        guard.message(ui::mrOk, QStringLiteral("必须保存或取消新增、修改的数据"));
        // The refused close must keep the edit open too, because the new title is typed into it
        // right after.
        form->close();
        EXPECT_TRUE(form->isVisible());
        form->ZQDBEdit1->setText(c.title);
        if (!c.message.isEmpty())
            guard.message(ui::mrOk, c.message);
        QTest::keyClick(form, Qt::Key_F8);
        // A successful save returns to browsing by itself. After a refused one the record is still
        // being edited, and F9 drops the change so that the next case can press F6 again.
        if (form->Query->state() != db::dsBrowse)
            QTest::keyClick(form, Qt::Key_F9);
        EXPECT_EQ(form->Query->state(), db::dsBrowse);
        EXPECT_TRUE(form->Button_Ok->isEnabled());
    }
    EXPECT_TRUE(guard.allAnswered());
    // The body keeps its id; only the last title was stored.
    EXPECT_EQ(catalogue("ArchiveForm"), QStringList({"档案资料/M", "二〇二四年度档案目录/M", "明细样式/MD"}));   // by pinyin
    EXPECT_EQ(body(kMaster, "BX240101080000"), QByteArray("m2"));
}

TEST_P(CatalogueEditor, DeletesTheCatalogueRowWithItsBodyOrNeither)
{
    open("M");
    ASSERT_TRUE(form->Query->locate("PRINT_NAME", QStringLiteral("年度目录")));
    // Answering No must leave the row alone; the same key is then tried with Yes.
    guard.message(ui::mrNo, QStringLiteral("请确认是否删除 ?"));
    QTest::keyClick(form, Qt::Key_F7);
    EXPECT_EQ(count("SYS_PRINT_NAME_TABLE", "PRINT_ID = 'BX240101080000'"), 1);

    guard.message(ui::mrYes, QStringLiteral("请确认是否删除 ?"));
    QTest::keyClick(form, Qt::Key_F7);
    EXPECT_EQ(count("SYS_PRINT_NAME_TABLE", "PRINT_ID = 'BX240101080000'"), 0);
    EXPECT_EQ(body(kMaster, "BX240101080000"), std::nullopt);
    // The list on screen must follow the delete without being opened again.
    EXPECT_EQ(listed(), QStringList({"档案资料"}));

    // The body cannot be deleted: the catalogue row stays.
    ASSERT_TRUE(form->Query->locate("PRINT_NAME", QStringLiteral("档案资料")));
    // With the table gone the body cannot be deleted, although the catalogue row still could. That
    // the row survives shows that the two deletes succeed or fail together.
    database->exec("DROP TABLE " + kMaster);
    guard.message(ui::mrYes, QStringLiteral("请确认是否删除 ?"));
    // Two boxes come up in this order for one key press: the question first, then the error.
    guard.message(ui::mrOk, QStringLiteral("报表模板删除过程发生错误"));
    QTest::keyClick(form, Qt::Key_F7);
    EXPECT_EQ(count("SYS_PRINT_NAME_TABLE", "PRINT_ID = '200700000007'"), 1);
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();
}

// Each TEST_P of the suite runs once on SQLite and once on PostgreSQL, with backendName making the
// test names. The plain TEST cases above run once.
INSTANTIATE_TEST_SUITE_P(Backends, Catalogue, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);
INSTANTIATE_TEST_SUITE_P(Backends, CatalogueEditor, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
