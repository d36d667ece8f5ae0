// The detail record dialog on a detail query set up as the detail list sets up its own: add with
// the archive's id and the number unique within the archive, the header line, copy, the save
// refused once another workstation reviewed the archive, delete with the file server's
// confirmation, and the hidden review and print buttons.
#include "ArchiveWindowFixture.h"

#include "archive/EditArchivesDetailFormUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "tests/support/Desktops.h"
#include "tests/support/Keys.h"

#include <QRegularExpression>
#include <QThread>

using namespace archivetest;
using testsupport::Responder;

namespace {

// The detail rows of archive R1, as the detail list opens them: its inserts and its two
// uniqueness rules (the number within the archive, the record id).
TZQQuery *detailRows(QObject *owner, TZQQuery *master, TInsertDataArray &inserts, TCheckDataArray &rules)
{
    // The owner deletes the query. The two arrays belong to the caller and are filled here, so
    // that the dialog can be given the same rules.
    auto *details = new TZQQuery(owner);
    details->setDatabaseName(DossaroSQLDataBase);
    details->SetTableName(QStringLiteral("ZQ_ARCHIVE_DETAIL_TABLE"));
    details->sql().setText(QStringLiteral("SELECT * FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = :ID"));
    details->paramByName(QStringLiteral("ID")).setAsString(QStringLiteral("R1"));
    details->setRequestLive(true);
    details->setCachedUpdates(true);
    details->QyMaster = master;
    inserts.setLength(3);
    // A new row's id starts with the workstation's number, which keeps the ids of two workstations
    // apart; the add test expects "1" and twelve digits.
    inserts[0].FieldName = QStringLiteral("DETAIL_RECORD_ID");
    inserts[0].InsertKind = QStringLiteral("T");
    inserts[0].IdPrefix = ComputerId;
    inserts[1].FieldName = QStringLiteral("CREATE_NAME");
    inserts[1].InsertKind = QStringLiteral("A");
    inserts[1].FillValue = CurrentUserName;
    inserts[2].FieldName = QStringLiteral("CREATE_DATE");
    inserts[2].InsertKind = QStringLiteral("A");
    // The name and date are copied when this function runs, so the session globals must be set
    // before the call.
    inserts[2].FillValue = CurrentDate;
    details->SetInsertData(inserts);
    rules.setLength(2);
    for (int i = 0; i < 2; ++i) {
        const QString field = i == 0 ? QStringLiteral("DETAIL_ARCHIVE_ID") : QStringLiteral("DETAIL_RECORD_ID");
        rules[i].KeyParts[0].FieldName = field;
        rules[i].KeyParts[0].SqlField = field;
        rules[i].KeyParts[0].TypeCode = QStringLiteral("C");
        rules[i].SqlHead = "SELECT " + field + " FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE ";
        rules[i].KeyField = field;
        // The rule passes only when its SELECT finds no row.
        rules[i].MustBeAbsent = true;
    }
    // Narrows the number to archive R1: "0002" stored under R2 does not block "0002" here. The
    // record id below has no such condition and is looked up in the whole table.
    rules[0].ExtraCondition = QStringLiteral(" AND ARCHIVE_RECORD_ID = ?");
    rules[0].ExtraParams = {QStringLiteral("R1")};
    rules[1].FailMessage = QStringLiteral("纪录编号重复");
    details->SetCheckData(rules);
    details->OpenData();
    return details;
}

// Opens the archive window on two archives with one detail each and places it on A-1. A test then
// makes a dialog with makeDialog, drives it through run, and reads the outcome from the database
// with stored.
class DetailDialog : public ArchiveWindowTest {
protected:
    void SetUp() override
    {
        ArchiveWindowTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns only from that function. Without
        // this check a PostgreSQL run that was skipped would go on with database still null.
        if (HasFatalFailure() || IsSkipped())
            return;
        ArchiveIdCaption = QStringLiteral("档案编号");
        ArchiveNameCaption = QStringLiteral("档案名称");
        DetailArchiveIdCaption = QStringLiteral("资料编号");
        // R1 holds number 0001 and R2 holds 0002, so a test can show both a number that is taken
        // and one that is used only elsewhere.
        database->addArchive("R1", "001", "A-1", "会计凭证");
        database->addArchive("R2", "001", "A-2", "会计账簿");
        // The stamps name people other than the session's user, so the copy test can tell copied
        // stamps from fresh ones.
        database->exec("INSERT INTO ZQ_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID, "
                       "DETAIL_ARCHIVE_NAME, CREATE_NAME, CREATE_DATE, EDIT_NAME, EDIT_DATE) VALUES ('R1', 'D1', '0001', "
                       "'一月凭证', '张三', '2023-03-04', '李四', '2023-05-06')");
        database->exec("INSERT INTO ZQ_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID, "
                       "DETAIL_ARCHIVE_NAME) VALUES ('R2', 'D9', '0002', '账簿')");
        const QString detailTable = QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE");
        database->addConfigs({{"DETAIL_ARCHIVE_ID", "资料编号", "T", "1"},
                              {"DETAIL_ARCHIVE_NAME", "资料名称", "T", "2"},
                              {"DETAIL_TEXT_NOTE", "备注", "T", "29"}},
                             detailTable);
        // Opening the window asks two things in this order: the find dialog, then the sort
        // question. Both answers must be queued before open.
        Responder responder;
        answerFindAll(responder);
        answerChoice(responder, 1);
        open(responder);
        ASSERT_TRUE(locate("A-1"));

        // Both queries belong to the window and go with it in TearDown. The window's own query is
        // the master, so it has to stand on A-1 by now.
        details = detailRows(window, window->Query, inserts, rules);
        fieldRows = new TZQQuery(window);
        fieldRows->setDatabaseName(DossaroSQLDataBase);
        fieldRows->sql().setText(QStringLiteral("SELECT * FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE  ORDER BY FIELD_ORDER"));
        fieldRows->OpenData();
    }

    // Builds the dialog without showing it. With both flags false it opens on the current row of
    // details, so the caller locates that row first. It has no parent; run frees it.
    TEditArchivesDetailForm *makeDialog(bool add, bool edit)
    {
        auto *d = ui::createForm<TEditArchivesDetailForm>(nullptr);
        d->EditDataSet = details;
        d->Rights = window->Rights;
        d->MasterDataSet = window->Query;
        d->FieldQuery = fieldRows;
        d->MasterRecordId = QStringLiteral("R1");
        d->CheckRules = rules;
        d->FileServerClient = &client;
        d->StartInAdd = add;
        d->StartInEdit = edit;
        return d;
    }
    void run(TEditArchivesDetailForm *d, const std::function<void(TEditArchivesDetailForm *)> &script)
    {
        Responder responder;
        // showModal does not return until the dialog ends, so the script is queued beforehand and
        // runs while the dialog is open. Its return value then closes the dialog.
        responder.form([&](QDialog *) {
            script(d);
            return int(ui::mrCancel);
        });
        d->showModal();
        d->free();
    }
    static void type(QWidget *editor, const QString &text)
    {
        editor->setFocus();
        // Selecting the old text makes the typed keys replace it instead of adding to it. The cast
        // requires the editor to be a QLineEdit.
        static_cast<QLineEdit *>(editor)->selectAll();
        testsupport::typeText(editor, text);
    }
    QString stored(const QString &column, const QString &number, const QString &archive = QStringLiteral("R1"))
    {
        // The archive is part of the lookup because a number is unique only within one: after the
        // add test both R1 and R2 hold a 0002.
        return database->value("SELECT " + column + " FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE DETAIL_ARCHIVE_ID = :N AND "
                               "ARCHIVE_RECORD_ID = :A",
                               {{"N", number}, {"A", archive}})
            .toString();
    }

    TZQQuery *details = nullptr;
    TZQQuery *fieldRows = nullptr;
    TInsertDataArray inserts;
    TCheckDataArray rules;
};

TEST_P(DetailDialog, AddWithTheArchivesIdAndANumberUniqueInIt)
{
    run(makeDialog(true, false), [&](TEditArchivesDetailForm *d) {
        EXPECT_EQ(d->Label240->Caption(), QStringLiteral("档案编号: A-1 档案名称: 会计凭证"));
        EXPECT_EQ(d->EditDataSet->state(), db::dsInsert);
        EXPECT_EQ(details->fieldByName("ARCHIVE_RECORD_ID").asString(), QStringLiteral("R1"));
        EXPECT_EQ(d->CheckRules[0].ExtraCondition, QStringLiteral(" AND ARCHIVE_RECORD_ID = ?"));
        EXPECT_EQ(d->CheckRules[0].ExtraParams, QVariantList{QStringLiteral("R1")});
        // detailRows sets no focus target; the dialog enters its own number editor.
        EXPECT_EQ(d->CheckRules[0].FocusTarget, d->ZQDBEdit41());
        EXPECT_FALSE(d->button_Ok->isVisibleTo(d));
        EXPECT_FALSE(d->Button_Print->isVisibleTo(d));
        // Slot 2 holds the name: the number stays 135 wide, the name widens over slots 3 and 4.
        EXPECT_EQ(d->ZQDBEdit41()->width(), 135);
        EXPECT_EQ(d->FieldPanel->NameEditor()->width(), 609);
        // The number of the other archive is free here; the archive's own "0001" is taken.
        type(d->ZQDBEdit41(), "0001");
        type(d->FieldPanel->NameEditor(), QStringLiteral("二月凭证"));
        Responder inner;
        // Queued before the click, because the message is modal and comes up inside performClick.
        // The outer responder is still busy running this script.
        inner.message(ui::mrOk, QStringLiteral("资料编号重复"));
        d->button_save->performClick();
        EXPECT_TRUE(inner.allAnswered());
        // The refused save leaves the insert open, so only the number is typed again below. The
        // name stored at the end is the one typed before the refusal.
        EXPECT_EQ(d->EditDataSet->state(), db::dsInsert);
        type(d->ZQDBEdit41(), "0002");
        d->button_save->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsBrowse);
    });
    EXPECT_EQ(stored("DETAIL_ARCHIVE_NAME", "0002"), QStringLiteral("二月凭证"));
    EXPECT_EQ(stored("CREATE_NAME", "0002"), QStringLiteral("王建国"));
    // ComputerId is 1 in this session, hence the leading 1.
    EXPECT_TRUE(QRegularExpression("^1\\d{12}$").match(stored("DETAIL_RECORD_ID", "0002")).hasMatch());
    EXPECT_EQ(rules[0].FocusTarget, nullptr);   // cleared when the dialog went

    // An empty number is refused with the detail number's caption.
    run(makeDialog(true, false), [&](TEditArchivesDetailForm *d) {
        Responder inner;
        inner.message(ui::mrOk, QStringLiteral("必须输入资料编号"));
        d->button_save->performClick();
        EXPECT_TRUE(inner.allAnswered());
        // Leaves the unfinished insert before the dialog closes.
        d->button_cancel->performClick();
    });
}

TEST_P(DetailDialog, CopyEditAndTheArchiveReviewedMeanwhile)
{
    ASSERT_TRUE(details->locate("DETAIL_ARCHIVE_ID", "0001"));
    run(makeDialog(false, false), [&](TEditArchivesDetailForm *d) {
        d->Button_CopyClick(d);
        EXPECT_EQ(d->EditDataSet->state(), db::dsInsert);
        EXPECT_EQ(d->FieldPanel->NameEditor()->text(), QStringLiteral("一月凭证"));
        // The copy needs a number of its own, since 0001 is taken in R1.
        type(d->ZQDBEdit41(), "0003");
        d->button_save->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsBrowse);
    });
    EXPECT_EQ(stored("DETAIL_ARCHIVE_NAME", "0003"), QStringLiteral("一月凭证"));
    // The source's archive and stamps, an id of its own.
    EXPECT_EQ(stored("ARCHIVE_RECORD_ID", "0003"), QStringLiteral("R1"));
    // Not the session's user 王建国: the insert values that stamp an ordinary add do not replace the
    // stamps of a copy.
    EXPECT_EQ(stored("CREATE_NAME", "0003"), QStringLiteral("张三"));
    // The first ten characters are the date, which leaves out a time part if the backend returns
    // one.
    EXPECT_EQ(stored("CREATE_DATE", "0003").left(10), QStringLiteral("2023-03-04"));
    EXPECT_EQ(stored("EDIT_NAME", "0003"), QStringLiteral("李四"));
    EXPECT_EQ(stored("EDIT_DATE", "0003").left(10), QStringLiteral("2023-05-06"));
    EXPECT_NE(stored("DETAIL_RECORD_ID", "0003"), QStringLiteral("D1"));

    // Reviewed by another workstation while the detail is edited: the save is refused.
    ASSERT_TRUE(details->locate("DETAIL_ARCHIVE_ID", "0001"));
    run(makeDialog(false, true), [&](TEditArchivesDetailForm *d) {
        EXPECT_EQ(d->EditDataSet->state(), db::dsEdit);
        // detailRows does not set this flag; the dialog does when it opens for editing.
        EXPECT_TRUE(d->CheckRules[0].IsEditing);
        // Written after the dialog opened, so the master row it was given still says 未审核. The save
        // can find the new status only by asking the database again.
        database->otherExec("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '已审核' WHERE ARCHIVE_RECORD_ID = 'R1'");
        type(d->FieldPanel->NameEditor(), QStringLiteral("改"));
        Responder inner;
        inner.message(ui::mrOk, QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能保存您修改后的数据"));
        d->button_save->performClick();
        EXPECT_TRUE(inner.allAnswered());
        // Still in edit: a refusal throws nothing away, and it takes the cancel below to give up
        // the change.
        EXPECT_EQ(d->EditDataSet->state(), db::dsEdit);
        d->button_cancel->performClick();
    });
    EXPECT_EQ(stored("DETAIL_ARCHIVE_NAME", "0001"), QStringLiteral("一月凭证"));
}

// The archive deleted on another desktop (its details with it) while a detail is added to it: the
// save is refused as a record gone and keeps what was typed; no detail of no archive is stored.
TEST_P(DetailDialog, AnAddToAnArchiveDeletedMeanwhileIsRefusedAndKeepsTheValues)
{
    run(makeDialog(true, false), [&](TEditArchivesDetailForm *d) {
        EXPECT_EQ(d->EditDataSet->state(), db::dsInsert);
        // No detail has the number 0009, so the uniqueness rule has nothing to object to. The
        // refusal must come from the missing archive itself.
        type(d->ZQDBEdit41(), "0009");
        type(d->FieldPanel->NameEditor(), QStringLiteral("三月凭证"));
        // Details first, then their archive, so that at no moment a detail stands without one.
        database->otherExec("DELETE FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'R1'");
        database->otherExec("DELETE FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R1'");
        Responder inner;
        inner.message(ui::mrOk, zqquery::RowGoneMessage);
        d->button_save->performClick();
        EXPECT_TRUE(inner.allAnswered());
        EXPECT_EQ(d->EditDataSet->state(), db::dsInsert);
        EXPECT_EQ(d->FieldPanel->NameEditor()->text(), QStringLiteral("三月凭证"));
        d->button_cancel->performClick();
    });
    EXPECT_EQ(database->value("SELECT COUNT(*) FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'R1'").toInt(), 0);
}

TEST_P(DetailDialog, DeleteConfirmsUnderTheDetailRecordId)
{
    ASSERT_TRUE(details->locate("DETAIL_ARCHIVE_ID", "0001"));
    // No file server answers: the row goes, the confirmation's failure is said.
    ServerAddress = QStringLiteral("127.0.0.1");
    // The test counts on nothing listening at this local port. The timeout of 1000 ms limits the
    // wait if the connection is not refused at once.
    FileServerPort = QStringLiteral("1");
    client.setConnectTimeout(1000);
    run(makeDialog(false, false), [&](TEditArchivesDetailForm *d) {
        Responder inner;
        // The three messages come in this order: the question before the row is deleted, the
        // failed connection, and then the failed removal of the electronic files.
        inner.message(ui::mrYes, QStringLiteral("请确认是否删除 ?"));
        inner.message(ui::mrOk, QStringLiteral("不能连接文件服务器,请检查服务器上文件管理服务器是否启动"));
        inner.message(ui::mrOk, QStringLiteral("电子文件删除过程发生错误"));
        d->button_delete->performClick();
        EXPECT_TRUE(inner.allAnswered());
        // The header names the archive, not the detail, so it stays the same once the row is gone.
        EXPECT_EQ(d->Label240->Caption(), QStringLiteral("档案编号: A-1 档案名称: 会计凭证"));
    });
    // The row stays deleted although the file server could not be reached, and the other archive's
    // detail is untouched.
    EXPECT_EQ(database->count("ZQ_ARCHIVE_DETAIL_TABLE", "DETAIL_RECORD_ID = 'D1'"), 0);
    EXPECT_EQ(database->count("ZQ_ARCHIVE_DETAIL_TABLE", "DETAIL_RECORD_ID = 'D9'"), 1);
}

// ROLE=review holds a review of R1 written but not yet committed while the other desktop saves a
// detail of R1 from the record dialog (MODE=edit: D1 renamed; otherwise a new detail 0005), then
// commits it. The saving desktop reports what it was told and what its dialog kept.
TEST(DetailSaveReviewed_Desktop, ReviewsOrSaves)
{
    // An ordinary run skips this test. It does its work only in a process that
    // runBesideAHeldReview starts for the test further down.
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    Responder responder;
    responder.setLenient(true);
    auto connection = testsupport::connectDesktopDatabase();
    startArchiveSession();
    // Set after startArchiveSession, which makes this workstation 1, and before detailRows, which
    // takes the number as the prefix of new ids.
    ComputerId = QStringLiteral("2");
    CurrentDate = QStringLiteral("2026-12-27");
    ArchiveIdCaption = QStringLiteral("档案编号");
    ArchiveNameCaption = QStringLiteral("档案名称");
    DetailArchiveIdCaption = QStringLiteral("资料编号");
    DetailTitleName = QStringLiteral("档案明细资料");
    // In the review role the helper does all the work and the test ends here; what follows is the
    // saving desktop.
    if (testsupport::holdReviewWhenAsked(*connection, QStringLiteral("R1")))
        return;
    // Any setting other than "edit" means a new detail.
    const bool edit = testsupport::desktopSetting(QStringLiteral("MODE")) == QLatin1String("edit");
    // Owns the three queries. It is declared after the connection and so destroyed before it,
    // which keeps the queries from outliving their database.
    QObject owner;
    auto *master = new TZQQuery(&owner);
    master->setDatabaseName(DossaroSQLDataBase);
    master->sql().setText(QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R1'"));
    // Read before the start line, so the dialog works from a master row that was loaded without
    // the review.
    master->OpenData();
    TInsertDataArray inserts;
    TCheckDataArray rules;
    TZQQuery *details = detailRows(&owner, master, inserts, rules);
    auto *fieldRows = new TZQQuery(&owner);
    fieldRows->setDatabaseName(DossaroSQLDataBase);
    fieldRows->sql().setText(QStringLiteral("SELECT * FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE ORDER BY FIELD_ORDER"));
    fieldRows->OpenData();
    if (edit)
        details->locate("DETAIL_ARCHIVE_ID", "0001");
    TFileServerClient client;
    auto *d = ui::createForm<TEditArchivesDetailForm>(nullptr);
    d->EditDataSet = details;
    // There is no archive window here to take the user's rights from, so they are all given by
    // hand.
    d->Rights = TUserRights{1, 1, 1, 1, 1, 1, 1, 1};
    d->MasterDataSet = master;
    d->FieldQuery = fieldRows;
    d->MasterRecordId = QStringLiteral("R1");
    d->CheckRules = rules;
    d->FileServerClient = &client;
    d->StartInAdd = !edit;
    d->StartInEdit = edit;
    auto type = [](QWidget *editor, const QString &text) {
        editor->setFocus();
        static_cast<QLineEdit *>(editor)->selectAll();
        testsupport::typeText(editor, text);
    };
    responder.form([&](QDialog *) {
        if (!edit)
            type(d->ZQDBEdit41(), QStringLiteral("0005"));
        type(d->FieldPanel->NameEditor(), QStringLiteral("二月凭证"));
        // Everything is typed before the two desktops meet at the start line, so only the save
        // itself runs against the review. The 100 ms after it give the other desktop time to write
        // its review first.
        testsupport::waitAtStartLine();
        QThread::msleep(100);
        d->button_save->performClick();
        // No answer was queued for a message, since what the save says is the very result wanted.
        // The texts go back to the parent test as lines it can compare.
        for (const QString &text : responder.messageTexts())
            testsupport::report(QStringLiteral("told: ") + text);
        // The state decides the word: back in browse the record was saved, while in edit or insert
        // the dialog still holds it. The name shows that the typed value survived.
        testsupport::report((d->EditDataSet->state() == db::dsBrowse ? QStringLiteral("saved: ") : QStringLiteral("kept: "))
                            + d->FieldPanel->NameEditor()->text());
        if (d->EditDataSet->state() != db::dsBrowse)
            d->button_cancel->performClick();
        return int(ui::mrCancel);
    });
    d->showModal();
    // Freed before the client and the queries it points to go out of scope.
    d->free();
}

TEST_P(DetailDialog, ASaveWhileItsArchiveIsReviewedOnAnotherDesktopIsRefusedAndKeepsTheValues)
{
    // Both ways of saving must be refused alike; the trace tells which of them failed.
    for (const QString &mode : {QStringLiteral("edit"), QStringLiteral("add")}) {
        SCOPED_TRACE(mode.toStdString());
        const testsupport::DesktopRun saver = testsupport::runBesideAHeldReview(
            database->scratch(), QStringLiteral("DetailSaveReviewed_Desktop.ReviewsOrSaves"), QStringLiteral("save"),
            {QStringLiteral("MODE=") + mode});
        // The whole list is compared, so a second message or a "saved:" line fails the test as
        // well.
        EXPECT_EQ(saver.lines,
                  (QStringList{QStringLiteral("told: 该档案的状态已经被其他用户修改成 已审核，不能保存您修改后的数据"),
                               QStringLiteral("kept: 二月凭证")}))
            << saver.output.toStdString();
        EXPECT_EQ(stored("DETAIL_ARCHIVE_NAME", "0001"), QStringLiteral("一月凭证"));
        // Still only D1: the edit round leaves its name alone, and the add round stores no 0005.
        EXPECT_EQ(database->value("SELECT COUNT(*) FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'R1'").toInt(), 1);
        // The review was committed, so R1 is set back for the next round. Otherwise the add would
        // start on an archive already reviewed, and its refusal would prove nothing about a review
        // made at the same moment.
        database->exec("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '未审核' WHERE ARCHIVE_RECORD_ID = 'R1'");
    }
}

// Runs each TEST_P of the fixture once per backend. The desktop test is a plain TEST and is not
// multiplied, as its database comes from the process that starts it.
INSTANTIATE_TEST_SUITE_P(Backends, DetailDialog, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
