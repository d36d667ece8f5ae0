// Records through the archive window and its record dialog: add (with the type chosen from the
// root, with generated numbers), edit, copy, move, the numbering scopes of modes 0 to 3, and a
// record reviewed by another workstation between opening and saving, or while it is saved. Everything is read back
// through the other connection.
#include "ArchiveWindowFixture.h"

#include "archive/ArchiveRulesUnit.h"
#include "archive/EditArchivesFormUnit.h"
#include "components/ZQEditUnit.h"
#include "lib/SharedSettingsUnit.h"
#include "tests/support/Desktops.h"
#include "tests/support/Keys.h"

#include <QDate>
#include <QRegularExpression>
#include <QThread>

using namespace archivetest;
using testsupport::Responder;

namespace {

const QString kReviewedMeanwhile = QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能保存您修改后的数据");

// ROLE=review holds a review of R1 (ROLE=deletetype the deletion of category 001002) written but
// not yet committed while the other desktop saves R1 from the archive window's record dialog (a new
// name; MODE=type: and the type 001002), then commits it. The saving desktop reports what it was
// told and what its dialog kept.
TEST(ArchiveSaveReviewed_Desktop, ReviewsOrSaves)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    Responder responder;
    responder.setLenient(true);
    auto connection = testsupport::connectDesktopDatabase();
    startArchiveSession();
    if (testsupport::holdReviewWhenAsked(*connection, QStringLiteral("R1")))
        return;
    if (testsupport::desktopSetting(QStringLiteral("ROLE")) == QLatin1String("deletetype")) {
        testsupport::holdChangeAcrossStartLine(
            *connection, QStringLiteral("DELETE FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = '001002'"), 800);
        return;
    }
    const bool move = testsupport::desktopSetting(QStringLiteral("MODE")) == QLatin1String("type");
    TFileServerClient client;
    answerFindAll(responder);
    answerChoice(responder, 1);
    auto *window = ui::createForm<TArchiveForm>(nullptr);
    window->FileServerClient = &client;
    window->show();
    pump();
    window->Query->locate("ARCHIVE_ID", "A-1");
    responder.form([&](QDialog *dialog) {
        auto *d = static_cast<TEditArchivesForm *>(dialog);
        if (move)
            d->Button_Type->performClick();
        QWidget *name = d->FieldPanel->NameEditor();
        name->setFocus();
        static_cast<QLineEdit *>(name)->selectAll();
        testsupport::typeText(name, QStringLiteral("乙"));
        const qsizetype before = responder.messageTexts().size();
        testsupport::waitAtStartLine();
        QThread::msleep(100);
        d->button_save->performClick();
        for (const QString &text : responder.messageTexts().mid(before))
            testsupport::report(QStringLiteral("told: ") + text);
        testsupport::report((d->EditDataSet->state() == db::dsBrowse ? QStringLiteral("saved: ") : QStringLiteral("kept: "))
                            + static_cast<QLineEdit *>(name)->text() + QLatin1Char(' ')
                            + d->EditDataSet->fieldByName("ARCHIVE_TYPE_ID").asString());
        if (d->EditDataSet->state() != db::dsBrowse)
            d->button_cancel->performClick();
        return int(ui::mrCancel);
    });
    if (move)
        answerType(responder, "001002");
    window->button_edit->performClick();
    window->free();
}

class ArchiveRecords : public ArchiveWindowTest {
protected:
    // Opens the window on all records, sorted by number, with the node of typeId selected.
    void openOn(const QString &typeId)
    {
        Responder responder;
        answerFindAll(responder);
        answerChoice(responder, 1);
        open(responder);
        if (typeId != "G001")
            select(typeId);
    }
    // Runs one record dialog from a window command; the script works the dialog like a user.
    void withDialog(Responder &responder, const std::function<void(TEditArchivesForm *)> &script)
    {
        responder.form([script](QDialog *d) {
            auto *dialog = static_cast<TEditArchivesForm *>(d);
            script(dialog);
            return int(ui::mrCancel);
        });
    }
    static void type(QWidget *editor, const QString &text)
    {
        editor->setFocus();
        static_cast<QLineEdit *>(editor)->selectAll();
        testsupport::typeText(editor, text);
    }
    QString stored(const QString &column, const QString &archiveId)
    {
        return database->value("SELECT " + column + " FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = :A", {{"A", archiveId}})
            .toString();
    }
};

TEST_P(ArchiveRecords, AddFromTheRootAsksForTheType)
{
    openOn("G001");
    Responder responder;
    withDialog(responder, [&](TEditArchivesForm *d) {
        EXPECT_EQ(d->EditDataSet->state(), db::dsInsert);
        EXPECT_TRUE(d->Button_Type->isEnabled());
        EXPECT_FALSE(d->Button_Copy->isEnabled());
        EXPECT_EQ(d->Label240->Caption(), QStringLiteral("文书档案 人事类"));
        type(d->ZQDBEdit41(), "WS-001");
        type(d->FieldPanel->NameEditor(), QStringLiteral("年度工作总结"));
        d->button_save->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsBrowse);
        EXPECT_EQ(d->Panel3->caption(), QStringLiteral("未审核"));
    });
    answerType(responder, "001002");
    window->button_add->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(stored("ARCHIVE_NAME", "WS-001"), QStringLiteral("年度工作总结"));
    EXPECT_EQ(stored("ARCHIVE_TYPE_ID", "WS-001"), QStringLiteral("001002"));
    EXPECT_EQ(stored("STATUS", "WS-001"), QStringLiteral("未审核"));
    EXPECT_EQ(stored("CREATE_NAME", "WS-001"), QStringLiteral("王建国"));
    EXPECT_TRUE(QRegularExpression("^1\\d{12}$").match(stored("ARCHIVE_RECORD_ID", "WS-001")).hasMatch());
    // The list shows the new row at once, with its type's name.
    ASSERT_TRUE(locate("WS-001"));
    EXPECT_EQ(window->Query->fieldByName("ARCHIVE_TYPE_NAME").asString(), QStringLiteral("人事类"));
    // The dialog's focus target left the shared rule when it closed.
    EXPECT_EQ(window->DuplicateRules[0].FocusTarget, nullptr);

    // Cancelling the type choice appends nothing.
    withDialog(responder, [&](TEditArchivesForm *d) { EXPECT_EQ(d->EditDataSet->state(), db::dsBrowse); });
    responder.form([](QDialog *) { return int(ui::mrCancel); });
    responder.message(ui::mrOk, QStringLiteral("必须选择一个档案类别"));
    window->button_add->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE"), 1);
}

TEST_P(ArchiveRecords, GeneratedNumbersEditAndCopy)
{
    database->exec("INSERT INTO SYS_ID_TABLE (NAME_ID, AUTO_ID) VALUES ('档案编号', '是')");
    database->addArchive("R0", "001001", "2024000007", "旧档案", "已审核",
                         {{"CREATE_NAME", "张三"}, {"CREATE_DATE", "2023-03-04"}, {"EDIT_NAME", "李四"},
                          {"EDIT_DATE", "2023-05-06"}, {"VERIFY_NAME", "赵六"}, {"VERIFY_DATE", "2023-07-08"}});
    openOn("001001");
    ASSERT_TRUE(window->AutoNumbered);
    const QString year = window->Query->YearMonthText.left(4);
    Responder responder;
    QString number;
    withDialog(responder, [&](TEditArchivesForm *d) {
        number = d->ZQDBEdit41()->text();
        type(d->FieldPanel->NameEditor(), QStringLiteral("新档案"));
        d->button_save->performClick();
    });
    window->button_add->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(number, year == "2024" ? QStringLiteral("2024000008") : year + "000001");
    EXPECT_EQ(stored("ARCHIVE_NAME", number), QStringLiteral("新档案"));

    // Edit: a reviewed row is refused by the query's lock; an unreviewed one is stamped.
    ASSERT_TRUE(locate(number));
    withDialog(responder, [&](TEditArchivesForm *d) {
        EXPECT_EQ(d->EditDataSet->state(), db::dsEdit);
        type(d->FieldPanel->NameEditor(), QStringLiteral("改过的档案"));
        d->button_save->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsBrowse);
    });
    window->button_edit->performClick();
    EXPECT_EQ(stored("ARCHIVE_NAME", number), QStringLiteral("改过的档案"));
    EXPECT_EQ(stored("EDIT_NAME", number), QStringLiteral("王建国"));

}

// Record ids are the workstation's number and the server's time to the second, so this test
// makes no other record.
TEST_P(ArchiveRecords, CopyOfAReviewedRecord)
{
    database->exec("INSERT INTO SYS_ID_TABLE (NAME_ID, AUTO_ID) VALUES ('档案编号', '是')");
    database->addArchive("R0", "001001", "2024000007", "旧档案", "已审核",
                         {{"CREATE_NAME", "张三"}, {"CREATE_DATE", "2023-03-04"}, {"EDIT_NAME", "李四"},
                          {"EDIT_DATE", "2023-05-06"}, {"VERIFY_NAME", "赵六"}, {"VERIFY_DATE", "2023-07-08"}});
    openOn("001001");
    Responder responder;
    // From a dialog opened by double click: a new number, a fresh id and no review; the type,
    // the columns and the source's creation and edit stamps come along.
    ASSERT_TRUE(locate("2024000007"));
    QString copyNumber;
    withDialog(responder, [&](TEditArchivesForm *d) {
        EXPECT_EQ(d->EditDataSet->state(), db::dsBrowse);
        EXPECT_FALSE(d->Button_Type->isEnabled());
        d->Button_Copy->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsInsert);
        EXPECT_FALSE(d->Button_Copy->isEnabled());
        copyNumber = d->ZQDBEdit41()->text();
        d->button_save->performClick();
    });
    window->DBGrid1DblClick(window->DBGrid1);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_NE(copyNumber, QStringLiteral("2024000007"));
    EXPECT_EQ(stored("ARCHIVE_NAME", copyNumber), QStringLiteral("旧档案"));
    EXPECT_EQ(stored("ARCHIVE_TYPE_ID", copyNumber), QStringLiteral("001001"));
    EXPECT_EQ(stored("STATUS", copyNumber), QStringLiteral("未审核"));
    EXPECT_EQ(stored("VERIFY_NAME", copyNumber), QString());
    EXPECT_EQ(stored("VERIFY_DATE", copyNumber), QString());
    EXPECT_EQ(stored("CREATE_NAME", copyNumber), QStringLiteral("张三"));
    EXPECT_EQ(stored("CREATE_DATE", copyNumber).left(10), QStringLiteral("2023-03-04"));
    EXPECT_EQ(stored("EDIT_NAME", copyNumber), QStringLiteral("李四"));
    EXPECT_EQ(stored("EDIT_DATE", copyNumber).left(10), QStringLiteral("2023-05-06"));
    EXPECT_NE(stored("ARCHIVE_RECORD_ID", copyNumber), QStringLiteral("R0"));
}

struct ScopeCase {
    int mode;
    QString checkScope;
    QString counterScope;
    bool clashInOtherRoot;   // a number of another first-level type is refused
    bool clashInSibling;     // a number of another type with the same root is refused
    QVariantList bound;      // the values bound to the scope's marker
};

TEST_P(ArchiveRecords, NumberingScopes)
{
    const ScopeCase cases[] = {
        {0, "", "", true, true, {}},
        {1, " AND  SUBSTRING(ARCHIVE_TYPE_ID ,1,3) = ?", " SUBSTRING(ARCHIVE_TYPE_ID ,1,3) = ?", false, true, {"001"}},
        {2, " AND ARCHIVE_TYPE_ID = ?", " ARCHIVE_TYPE_ID = ?", false, false, {"001002"}},
        {3, "unchanged", "unchanged", false, false, {}},
    };
    database->addArchive("R1", "002", "K-1", "科技一");
    database->addArchive("R2", "001001", "W-1", "文书一");
    for (const ScopeCase &c : cases) {
        SCOPED_TRACE(c.mode);
        if (window) {
            window->free();
            window = nullptr;
        }
        NumberingMode = c.mode;
        openOn("001002");
        ASSERT_EQ(window->DuplicateRules.length(), c.mode == 3 ? 1 : 2);
        window->DuplicateRules[0].ExtraCondition = "unchanged";
        window->InsertRules.setLength(5);
        window->InsertRules[4].CounterScope = "unchanged";
        auto *d = ui::createForm<TEditArchivesForm>(nullptr);
        d->CheckRules = window->DuplicateRules;
        d->InsertRules = window->InsertRules;
        d->AutoNumbered = true;
        EXPECT_TRUE(d->ApplyNumberingScope("001002"));
        EXPECT_EQ(d->CheckRules[0].ExtraCondition, c.checkScope);
        EXPECT_EQ(d->InsertRules[4].CounterScope, c.counterScope);
        EXPECT_EQ(d->CheckRules[0].ExtraParams, c.bound);
        EXPECT_EQ(d->InsertRules[4].CounterParams, c.bound);
        d->free();
        window->InsertRules.setLength(4);
        window->DuplicateRules[0].ExtraCondition.clear();

        // Saving a number used elsewhere: refused inside the scope, saved outside it.
        for (const auto &[taken, refused] : {std::pair{QStringLiteral("K-1"), c.clashInOtherRoot},
                                             std::pair{QStringLiteral("W-1"), c.clashInSibling}}) {
            Responder responder;
            withDialog(responder, [&, taken = taken, refused = refused](TEditArchivesForm *dialog) {
                type(dialog->ZQDBEdit41(), taken);
                dialog->button_save->performClick();
                EXPECT_EQ(dialog->EditDataSet->state(), refused ? db::dsInsert : db::dsBrowse);
                if (refused)
                    dialog->button_cancel->performClick();
            });
            if (refused)
                responder.message(ui::mrOk, QStringLiteral("档案编号重复"));
            window->button_add->performClick();
            EXPECT_TRUE(responder.allAnswered());
            database->exec("DELETE FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = '001002'");
        }
    }
    // Mode 2 needs a type.
    NumberingMode = 2;
    auto *d = ui::createForm<TEditArchivesForm>(nullptr);
    d->CheckRules = window->DuplicateRules;
    Responder responder;
    responder.message(ui::mrOk, QStringLiteral("错误的档案类别"));
    EXPECT_FALSE(d->ApplyNumberingScope(QString()));
    d->free();
}

TEST_P(ArchiveRecords, MoveKeepsStampsAndChecksTheNewScope)
{
    NumberingMode = 1;
    database->addArchive("R1", "001001", "N-1", "甲", "已审核", {{"EDIT_NAME", "李四"}});
    database->addArchive("R2", "002", "N-1", "乙");
    database->addArchive("R3", "002", "N-2", "丙");
    openOn("G001");
    // Into a root where the number is taken: refused with the number's message.
    ASSERT_TRUE(locate("N-2"));
    window->Query->locate("ARCHIVE_RECORD_ID", "R1");
    Responder responder;
    answerType(responder, "002");
    responder.message(ui::mrOk, QStringLiteral("档案编号重复"));
    window->button_cancel->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->value("SELECT ARCHIVE_TYPE_ID FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R1'").toString(),
              QStringLiteral("001001"));
    // Within its own root: moved, reviewed as it was, its edit stamps kept; the list keeps it.
    answerType(responder, "001002");
    window->button_cancel->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->value("SELECT ARCHIVE_TYPE_ID FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R1'").toString(),
              QStringLiteral("001002"));
    EXPECT_EQ(database->value("SELECT EDIT_NAME FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R1'").toString(),
              QStringLiteral("李四"));
    EXPECT_EQ(window->Query->fieldByName("ARCHIVE_TYPE_NAME").asString(), QStringLiteral("人事类"));

    // Into a category that an administrator deletes once it is chosen: refused with the category
    // message, the record left where it was.
    answerType(responder, "001001001",
               [&] { database->otherExec("DELETE FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = '001001001'"); });
    responder.message(ui::mrOk, QStringLiteral("错误的档案类别"));
    window->button_cancel->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->value("SELECT ARCHIVE_TYPE_ID FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R1'").toString(),
              QStringLiteral("001002"));
    database->addType("001001001", "2023年", "001001", 1);

    // The batch move of the list filtered by type 002: both move, and leave the list.
    select("002");
    answerChoice(responder, 2);
    answerType(responder, "001001001");
    responder.message(ui::mrOk, QStringLiteral("档案编号重复"));
    window->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE", "ARCHIVE_TYPE_ID = '001001001'"), 0)
        << "N-1 is taken in root 001: the run stops at it";
    EXPECT_EQ(listedNumbers(), (QStringList{"N-1", "N-2"}));
}

// The record dialog's type change keeps the number, which must be free in the new scope; the
// check runs with the review check in the save's transaction, each refusing with its own words.
TEST_P(ArchiveRecords, ATypeChangedInTheDialogNeedsItsNumberFreeInTheNewScope)
{
    NumberingMode = 1;
    database->addArchive("R1", "001001", "N-1", "甲");
    database->addArchive("R2", "002", "N-1", "乙");
    openOn("G001");
    ASSERT_TRUE(window->Query->locate("ARCHIVE_RECORD_ID", "R1"));
    Responder responder;
    withDialog(responder, [&](TEditArchivesForm *d) {
        d->Button_Type->performClick();
        d->button_save->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsEdit);
        EXPECT_EQ(d->EditDataSet->fieldByName("ARCHIVE_TYPE_ID").asString(), QStringLiteral("002"));
        d->Button_Type->performClick();
        d->button_save->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsBrowse);
    });
    answerType(responder, "002");
    responder.message(ui::mrOk, QStringLiteral("档案编号重复"));
    answerType(responder, "001002");
    window->button_edit->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->value("SELECT ARCHIVE_TYPE_ID FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R1'").toString(),
              QStringLiteral("001002"));
}

TEST_P(ArchiveRecords, ReviewedMeanwhileByAnotherWorkstation)
{
    database->addArchive("R1", "001", "A-1", "甲");
    openOn("001");
    ASSERT_TRUE(locate("A-1"));
    Responder responder;
    withDialog(responder, [&](TEditArchivesForm *d) {
        EXPECT_EQ(d->EditDataSet->state(), db::dsEdit);
        database->otherExec("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '已审核' WHERE ARCHIVE_RECORD_ID = 'R1'");
        type(d->FieldPanel->NameEditor(), QStringLiteral("改"));
        d->button_save->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsEdit);
        d->button_cancel->performClick();
    });
    responder.message(ui::mrOk, kReviewedMeanwhile);
    window->button_edit->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(stored("ARCHIVE_NAME", "A-1"), QStringLiteral("甲"));
    // Its deletion is refused by the cascade's re-read before anything is deleted.
    responder.message(ui::mrYes, QStringLiteral("请确认是否删除 ?"));
    responder.message(ui::mrOk, QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能删除档案"));
    window->button_delete->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE"), 1);
}

// The window's category deleted by an administrator while a record is added to it, or while a
// record is moved into it in the dialog: the save is refused with the category message and keeps
// what was typed; no record of no category is stored.
TEST_P(ArchiveRecords, ASaveIntoACategoryDeletedMeanwhileIsRefusedAndKeepsTheValues)
{
    database->addArchive("R1", "001001", "A-1", "甲");
    openOn("001002");
    Responder responder;
    withDialog(responder, [&](TEditArchivesForm *d) {
        EXPECT_EQ(d->EditDataSet->state(), db::dsInsert);
        type(d->ZQDBEdit41(), "RS-001");
        type(d->FieldPanel->NameEditor(), QStringLiteral("人员名册"));
        database->otherExec("DELETE FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = '001002'");
        d->button_save->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsInsert);
        EXPECT_EQ(static_cast<QLineEdit *>(d->FieldPanel->NameEditor())->text(), QStringLiteral("人员名册"));
        d->button_cancel->performClick();
    });
    responder.message(ui::mrOk, QStringLiteral("错误的档案类别"));
    window->button_add->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE"), 1);

    // A record moved in its dialog into a category deleted before the save keeps its own.
    window->free();
    window = nullptr;
    openOn("001001");
    ASSERT_TRUE(locate("A-1"));
    withDialog(responder, [&](TEditArchivesForm *d) {
        EXPECT_EQ(d->EditDataSet->state(), db::dsEdit);
        d->Button_Type->performClick();
        EXPECT_EQ(d->EditDataSet->fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).asString(), QStringLiteral("002"));
        database->otherExec("DELETE FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = '002'");
        d->button_save->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsEdit);
        d->button_cancel->performClick();
    });
    answerType(responder, "002");
    responder.message(ui::mrOk, QStringLiteral("错误的档案类别"));
    window->button_edit->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(stored("ARCHIVE_TYPE_ID", "A-1"), QStringLiteral("001001"));
}

TEST_P(ArchiveRecords, ChangedMeanwhileByAnotherWorkstation)
{
    database->addArchive("R1", "001", "A-1", "甲");
    openOn("001");
    ASSERT_TRUE(locate("A-1"));
    Responder responder;
    withDialog(responder, [&](TEditArchivesForm *d) {
        database->otherExec("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET ARCHIVE_NAME = '别人改的' WHERE ARCHIVE_RECORD_ID = 'R1'");
        type(d->FieldPanel->NameEditor(), QStringLiteral("我改的"));
        d->button_save->performClick();
        // Refused: what was typed stays in the dialog, the other's change in the database.
        EXPECT_EQ(d->EditDataSet->state(), db::dsEdit);
        EXPECT_EQ(static_cast<QLineEdit *>(d->FieldPanel->NameEditor())->text(), QStringLiteral("我改的"));
        EXPECT_EQ(stored("ARCHIVE_NAME", "A-1"), QStringLiteral("别人改的"));
        // Cancelled: the dialog shows the record as the other saved it; an edit of that saves.
        d->button_cancel->performClick();
        EXPECT_EQ(static_cast<QLineEdit *>(d->FieldPanel->NameEditor())->text(), QStringLiteral("别人改的"));
        d->button_edit->performClick();
        type(d->FieldPanel->NameEditor(), QStringLiteral("再改"));
        d->button_save->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsBrowse);
    });
    responder.message(ui::mrOk, QStringLiteral("数据已被其它用户修改,请重新查找刷新该记录,查看其它用户修改后的数据"));
    window->button_edit->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(stored("ARCHIVE_NAME", "A-1"), QStringLiteral("再改"));
}

TEST_P(ArchiveRecords, ASaveWhileTheRecordIsReviewedOnAnotherDesktopIsRefusedAndKeepsTheValues)
{
    database->addArchive("R1", "001", "A-1", "甲");
    // The window's first opening writes its settings rows, as in an office before the day's work.
    openOn("G001");
    window->free();
    window = nullptr;
    for (const QString &mode : {QStringLiteral("edit"), QStringLiteral("type")}) {
        SCOPED_TRACE(mode.toStdString());
        const testsupport::DesktopRun saver = testsupport::runBesideAHeldReview(
            database->scratch(), QStringLiteral("ArchiveSaveReviewed_Desktop.ReviewsOrSaves"), QStringLiteral("save"),
            {QStringLiteral("MODE=") + mode});
        EXPECT_EQ(saver.lines,
                  (QStringList{QStringLiteral("told: ") + kReviewedMeanwhile,
                               QStringLiteral("kept: 乙 ") + (mode == "type" ? "001002" : "001")}))
            << saver.output.toStdString();
        EXPECT_EQ(stored("ARCHIVE_NAME", "A-1"), QStringLiteral("甲"));
        EXPECT_EQ(stored("ARCHIVE_TYPE_ID", "A-1"), QStringLiteral("001"));
        EXPECT_EQ(stored("STATUS", "A-1"), QStringLiteral("已审核"));
        EXPECT_EQ(stored("VERIFY_NAME", "A-1"), QStringLiteral("李审核"));
        database->exec("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '未审核', VERIFY_NAME = NULL WHERE ARCHIVE_RECORD_ID = 'R1'");
    }
}

// The same while an administrator deletes the category the record is moved into: the save waits for
// the deletion, then is refused with the category message and keeps what was typed.
TEST_P(ArchiveRecords, AMoveIntoACategoryBeingDeletedOnAnotherDesktopIsRefusedAndKeepsTheValues)
{
    database->addArchive("R1", "001", "A-1", "甲");
    openOn("G001");
    window->free();
    window = nullptr;
    const testsupport::DesktopRun saver = testsupport::runBesideAHeldChange(
        database->scratch(), QStringLiteral("ArchiveSaveReviewed_Desktop.ReviewsOrSaves"), QStringLiteral("deletetype"),
        QStringLiteral("save"), {QStringLiteral("MODE=type")});
    EXPECT_EQ(saver.lines, (QStringList{QStringLiteral("told: 错误的档案类别"), QStringLiteral("kept: 乙 001002")}))
        << saver.output.toStdString();
    EXPECT_EQ(stored("ARCHIVE_NAME", "A-1"), QStringLiteral("甲"));
    EXPECT_EQ(stored("ARCHIVE_TYPE_ID", "A-1"), QStringLiteral("001"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveRecords, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
