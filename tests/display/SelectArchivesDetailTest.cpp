// The detail list of one archive: first show (seeding, columns, caption line, sort question),
// navigation over the opener's archives, the buttons by opener, rights and hooks, the delete
// cascade against a running file server with a failure at each step, batch deletion, and what
// the print, document, picture and import buttons hand over.
#include "DisplayFixture.h"

#include "archive/ArchiveHooks.h"
#include "archive/EditArchivesDetailFormUnit.h"
#include "components/SelectItemFormUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "display/DisplayHooks.h"
#include "display/DisplayWindows.h"
#include "display/SelectArchivesDetailFormUnit.h"
#include "fieldconfig/SetArchiveDetailFieldFormUnit.h"
#include "frame/MainFormUnit.h"
#include "frame/PrintEntryUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/FieldConfigUnit.h"
#include "lib/ZQThreadUnit.h"
#include "platform/net/TcpServer.h"
#include "platform/ui/Controls.h"
#include "server/SqlDepotDatabase.h"
#include "tests/server/DepotFixture.h"
#include "tests/support/Desktops.h"
#include "tests/support/Keys.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QThread>

using namespace displaytest;
using testsupport::Responder;

namespace {

// A file server over this test's database, on a port of its own, registered as the endpoint.
struct RunningDepot {
    // The service gets a factory that captures the connection's name by value, not the connection:
    // a Qt SQL connection may be used only in the thread that created it, so the server clones one
    // of its own from that name.
    explicit RunningDepot(db::Database &database)
        : connection(database.connection().connectionName()),
          service(std::make_unique<depot::OwnThreadDatabase>(
              [name = connection] { return depot::SqlDepotDatabase::cloneOf(name); })),
          depot(service.get())
    {
    }
    // The order of these three members matters. They are initialised in this order, and the depot
    // keeps the raw pointer from service.get(); declared last, it is destroyed first, while the
    // service it points to still exists.
    QString connection;
    std::unique_ptr<depot::DepotDatabase> service;
    depottest::Depot depot;
};

// Holds three archives of different size: A1 with two details, A2 with one, A3 with none. The
// expected running numbers, the empty-archive refusals and the navigation steps below all count on
// this, so another seeded detail changes expectations in several tests.
class DetailList : public DisplayTest {
public:
    void SetUp() override
    {
        DisplayTest::SetUp();
        // The base may have skipped the test or failed. Stopping here leaves master and list null,
        // which TearDown copes with.
        if (IsSkipped() || HasFatalFailure())
            return;
        user("001", "张明", true);
        IsSystemAdmin = true;
        archive("A1", "001", "2024-001", "基建合同");
        archive("A2", "001", "2024-002", "人事档案");
        archive("A3", "002", "2024-003", "会计凭证");
        detail("A1", "D11", "0001", "施工合同正本");
        detail("A1", "D12", "0002", "补充协议");
        detail("A2", "D21", "0001", "任命书");
        // Stands in for the archive window's own query. The sort by ARCHIVE_ID fixes the order
        // 2024-001, 2024-002, 2024-003 that first, next and last step through; the cursor starts
        // on A1.
        master = std::make_unique<TZQQuery>();
        master->setObjectName("Query");
        master->setDatabaseName(DossaroSQLDataBase);
        master->sql().setText("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID");
        master->open();
        ServerAddress = "127.0.0.1";
        // Generous: a machine busy with other builds may answer slowly; no case waits for them.
        client.setReadTimeout(30000);
        client.setConnectTimeout(30000);
        // The hooks and the print entry are global to the process. They are cleared here and again
        // in TearDown, because tests store lambdas there that capture their own locals by
        // reference.
        DisplayHooks() = TDisplayHooks{};
        RegisterPrintEntry({});
    }
    // The list goes first, since it holds plain pointers to the master query and the client. A
    // test that frees its list and opens no other must set the pointer to null, or it would be
    // freed a second time here.
    void TearDown() override
    {
        if (list)
            list->free();
        list = nullptr;
        DisplayHooks() = TDisplayHooks{};
        RegisterPrintEntry({});
        master.reset();
        DisplayTest::TearDown();
    }
    // The endpoint row of the file server the windows read when they are created.
    void endpoint(quint16 port)
    {
        // The table is emptied first, so there is exactly one endpoint row, and a second call
        // switches the port rather than adding a rival row. Call it before the window is created;
        // a window that is already open keeps what it read.
        exec("DELETE FROM ZQ_ARCHIVE_SERVER_TABLE");
        exec("INSERT INTO ZQ_ARCHIVE_SERVER_TABLE (SERVER_ID, SERVER_PORT, SERVER_IP) VALUES ('A001', :P, '127.0.0.1')",
             {{"P", QString::number(port)}});
    }
    // The list as the archive window opens it: every right, the archive query as master.
    TSelectArchivesDetailForm *open(TUserRights rights = {1, 1, 1, 1, 1, 1, 1, 1})
    {
        // What the opener hands over is set between creation and show(), because the first show
        // already works with it: the caption line, the rows and the button states depend on the
        // master and the rights.
        list = ui::createForm<TSelectArchivesDetailForm>(nullptr);
        list->Rights = rights;
        list->MasterDataSet = master.get();
        list->Query->QyMaster = master.get();
        list->FileServerClient = &client;
        list->show();
        pump();
        return list;
    }
    // Collects the numbers by walking the list's own query, so it moves the cursor: afterwards the
    // first row is current, whatever was current before. Take care when a later step works on the
    // current row.
    QStringList shownNumbers()
    {
        QStringList out;
        for (list->Query->first(); !list->Query->eof(); list->Query->next())
            out << list->Query->fieldByName("DETAIL_ARCHIVE_ID").asString();
        list->Query->first();
        return out;
    }
    // Titles in grid order. Hidden columns are left out, so the result is what the user sees and
    // not the whole column set.
    QStringList columnTitles()
    {
        QStringList out;
        for (dbui::Column *c : list->DBGrid->columns())
            if (c->visible)
                out << c->title;
        return out;
    }

    std::unique_ptr<TZQQuery> master;
    // Not owned by a smart pointer: windows end through free(), and tests that open several in
    // turn free the old one before open() overwrites this pointer.
    TSelectArchivesDetailForm *list = nullptr;
    TFileServerClient client;
};

// Builds the text of a yes/no question as the list shows it: the question, a space and a question
// mark, as in "请确认是否删除 ?".
QString ask(const QString &question) { return question + QStringLiteral(" ?"); }

// Replaces the editor's text by real key strokes: with everything selected, the first key
// overwrites the old value. The cast is unchecked, so the editor must be a QLineEdit.
void type(QWidget *editor, const QString &text)
{
    editor->setFocus();
    static_cast<QLineEdit *>(editor)->selectAll();
    testsupport::typeText(editor, text);
}

// A script for the detail record dialog: checks and steps on the dialog, then closes it.
std::function<int(QDialog *)> inDialog(const std::function<void(TEditArchivesDetailForm *)> &steps)
{
    // The steps are captured by value, because the script runs later, when the dialog opens. If
    // some other dialog turns up, the cast gives null, the test is marked as failed and the steps
    // are skipped; the result is mrCancel either way, so the run goes on.
    return [steps](QDialog *d) {
        auto *dialog = qobject_cast<TEditArchivesDetailForm *>(d);
        EXPECT_NE(dialog, nullptr);
        if (dialog)
            steps(dialog);
        return int(ui::mrCancel);
    };
}

// A loopback port that refuses connections: bound but not listening, so that no other test
// can take it meanwhile.
struct RefusingPort {
    // Port 0 lets the system choose a free one; port() reads which it became. The socket must stay
    // alive as long as the port is meant to refuse.
    RefusingPort() { socket.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return socket.localPort(); }
    QTcpSocket socket;
};

} // namespace

TEST_P(DetailList, FirstShowSeedsTheConfigurationAndListsTheArchivesDetails)
{
    Responder responder;
    open();
    EXPECT_EQ(list->caption(), "档案明细资料显示窗口");
    // Three field rows are written on the first show, yet the grid has seven columns, so at least
    // four of the titles do not come from this table.
    EXPECT_EQ(count("SYS_ARCHIVE_DETAIL_FIELD_TABLE"), 3);
    EXPECT_EQ(shownNumbers(), (QStringList{"0001", "0002"}));
    EXPECT_EQ(columnTitles(), (QStringList{"资料编号", "资料名称", "备注", "修改人员", "修改日期", "建档人员", "建档日期"}));
    EXPECT_EQ(list->Label240->Caption(), "档案编号: 2024-001  档案名称: 基建合同");
    EXPECT_EQ(list->Label240->width(), list->Panel3->width());
    EXPECT_EQ(list->SortClause, " ORDER BY DETAIL_ARCHIVE_ID");
    EXPECT_EQ(list->CheckRules[0].FailMessage, "资料编号重复");
    // The number check and the running number are limited to this archive.
    EXPECT_EQ(list->CheckRules[0].KeyParts[1].FixedValue, "A1");
    // No message and no question came up on the way: with the seeded configuration the sort order
    // is not asked.
    EXPECT_TRUE(responder.shown().isEmpty());

    // Without a name caption the line names the number only.
    list->free();
    ArchiveNameCaption.clear();
    open();
    EXPECT_EQ(list->Label240->Caption(), "档案编号: 2024-001");
    // Still three: the second window found the rows and did not seed them again.
    EXPECT_EQ(count("SYS_ARCHIVE_DETAIL_FIELD_TABLE"), 3);
}

TEST_P(DetailList, TheSortOrderIsAskedOnceForTheWindowsLife)
{
    // Both fields carry "是" in the last place, which makes them sortable. Two such fields are what
    // brings up the sort question; the last part of this test takes the mark off one of them.
    fieldRow(true, "DETAIL_ARCHIVE_ID", "件号", "String", "T", 20, 1, "是");
    fieldRow(true, "DETAIL_ARCHIVE_NAME", "题名", "String", "T", 80, 2, "是");
    detail("A1", "D13", "0003", "阿");
    Responder responder;
    // The choices are built from the display names of the sortable fields, in field order, so
    // index 1 is the name. The answer is given by clicking Button1, therefore the script returns
    // mrNone instead of a result of its own.
    responder.form([](QDialog *d) {
        auto *f = qobject_cast<TSelectItemForm *>(d);
        EXPECT_EQ(f->RadioGroup->items(), (QStringList{"按件号排序", "按题名排序"}));
        f->RadioGroup->setItemIndex(1);
        f->Button1->click();
        return int(ui::mrNone);
    });
    open();
    EXPECT_EQ(list->SortClause, " ORDER BY DETAIL_ARCHIVE_NAME");
    list->button1_nextClick(list);   // no second question
    list->button1_firstClick(list);
    // Next and first lead to A2 and back to A1, so the count is its two seeded details and the one
    // added above. That only one chooser was scripted, and answered, shows that the order was
    // remembered across both moves.
    EXPECT_EQ(list->Query->recordCount(), 3);
    EXPECT_TRUE(responder.allAnswered());

    // A closed chooser fixes the number order, also after navigation.
    list->free();
    // Cancelling is an answer too. The number order is kept for this window, and button1_lastClick
    // below finds no further script to use.
    responder.form([](QDialog *) { return int(ui::mrCancel); });
    open();
    EXPECT_EQ(list->SortClause, " ORDER BY DETAIL_ARCHIVE_ID");
    list->button1_lastClick(list);
    EXPECT_EQ(list->SortClause, " ORDER BY DETAIL_ARCHIVE_ID");
    EXPECT_TRUE(responder.allAnswered());

    // One sortable column: no question.
    exec("UPDATE SYS_ARCHIVE_DETAIL_FIELD_TABLE SET FIELD_ORDER_TYPE = NULL WHERE FIELD_NAME = 'DETAIL_ARCHIVE_NAME'");
    list->free();
    // With the mark removed from the name, one sortable field is left. No form is scripted here,
    // and the list falls back on the number order by itself.
    open();
    EXPECT_EQ(list->SortClause, " ORDER BY DETAIL_ARCHIVE_ID");
}

TEST_P(DetailList, NavigationMovesTheOpenersArchive)
{
    Responder responder;
    open();
    // One click and the state expected after it. A null message means that the click must pass
    // silently.
    struct Step {
        void (TSelectArchivesDetailForm::*click)(QObject *);
        const char *message;
        const char *archive;
        QStringList numbers;
    };
    // The steps run in sequence on one window, and each starts where the one before ended. Prior
    // on A1 stays there with a message, two nexts reach A3, a third stays with a message, then
    // first and last jump. The closing checks after the loop need the last row: they want the
    // empty archive A3.
    const Step steps[] = {
        {&TSelectArchivesDetailForm::button1_priorClick, "已到第一个纪录", "2024-001", {"0001", "0002"}},
        {&TSelectArchivesDetailForm::button1_nextClick, nullptr, "2024-002", {"0001"}},
        {&TSelectArchivesDetailForm::button1_nextClick, nullptr, "2024-003", {}},
        {&TSelectArchivesDetailForm::button1_nextClick, "已到最后一个纪录", "2024-003", {}},
        {&TSelectArchivesDetailForm::button1_firstClick, nullptr, "2024-001", {"0001", "0002"}},
        {&TSelectArchivesDetailForm::button1_lastClick, nullptr, "2024-003", {}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.archive);
        // The answer has to be scripted before the click, since the message is shown and closed
        // inside it.
        if (s.message)
            responder.message(ui::mrOk, QString::fromUtf8(s.message));
        (list->*s.click)(list);
        // The list keeps no position of its own: its buttons move the opener's query, and the
        // caption, the rows and the fixed value of the number rule must all follow that row.
        EXPECT_EQ(master->fieldByName("ARCHIVE_ID").asString(), QString::fromUtf8(s.archive));
        EXPECT_TRUE(list->Label240->Caption().startsWith(QStringLiteral("档案编号: ") + QString::fromUtf8(s.archive)));
        EXPECT_EQ(shownNumbers(), s.numbers);
        EXPECT_EQ(list->CheckRules[0].KeyParts[1].FixedValue, master->fieldByName("ARCHIVE_RECORD_ID").asString());
        EXPECT_TRUE(responder.allAnswered());
    }
    // An archive without details: edit, documents and pictures refuse; delete does nothing.
    DisplayHooks().OpenDetailFileList = [](const TDetailAttachmentHandOver &) { ADD_FAILURE() << "opened"; };
    responder.message(ui::mrOk, "没有档案明细资料,不能有档案明细资料电子文档");
    list->button_FileClick(list);
    responder.message(ui::mrOk, "没有档案明细资料,不能有档案明细资料图片资料");
    list->button_PictureClick(list);
    // No question is scripted for this click, unlike the batch deletion after it, which asks and
    // reports completion even when there are no rows to delete.
    list->button_deleteClick(list);
    responder.message(ui::mrYes, ask("该档案的明细删除时，档案明细的电子文件也同时被删除，是否开始删除该档案的全部档案明细"));
    responder.message(ui::mrOk, "数据删除完成");
    list->Button_AllDeleteClick(list);
    EXPECT_TRUE(responder.allAnswered());
}

// Opens the window once per row of the table and compares each button with the expected state. It
// builds the window by hand instead of through open(), because the lending case must hide "设置"
// between creation and show.
TEST_P(DetailList, ButtonsByOpenerRightsAndHooks)
{
    struct Case {
        const char *what;
        TUserRights rights;
        bool admin;
        bool hideSettings;    // the lending query hides "设置"
        bool hooks;
        bool print;
        // expected
        bool deletes, batch, import, printing, documents, settingsVisible;
    };
    // The flags after the rights are admin, hideSettings, hooks and print, then the six
    // expectations in the order of their declaration. The second row shows that full rights do not
    // help without a registered hook: import, print and documents go dead, while both deletions
    // stay. The lending row has only the entry at index 6 set and still gets documents and
    // pictures; the clerk lacks that entry and gets neither, though the hooks are there.
    const Case cases[] = {
        {"archive window, administrator", {1, 1, 1, 1, 1, 1, 1, 1}, true, false, true, true, true, true, true, true, true, true},
        {"archive window, nothing registered", {1, 1, 1, 1, 1, 1, 1, 1}, true, false, false, false, true, true, false, false, false, true},
        {"archive window, clerk", {1, 0, 0, 1, 0, 0, 0, 1}, false, false, true, true, true, true, true, false, false, false},
        {"lending query", {0, 0, 0, 0, 0, 0, 1, 0}, true, true, true, true, false, false, false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Responder responder;
        IsSystemAdmin = c.admin;
        if (c.hooks) {
            DisplayHooks().OpenDetailFileList = [](const TDetailAttachmentHandOver &) {};
            DisplayHooks().OpenDetailPictureList = [](const TDetailAttachmentHandOver &) {};
            DisplayHooks().OpenDetailExcelInto = [](const TDetailExcelIntoHandOver &) {};
        } else {
            // The cases share the global hooks, so the one without hooks must wipe what the case
            // before it registered. An empty print opener does the same for printing in the next
            // statement.
            DisplayHooks() = TDisplayHooks{};
        }
        RegisterPrintEntry(c.print ? TPrintEntryOpener([](const TPrintRequest &) {}) : TPrintEntryOpener());
        list = ui::createForm<TSelectArchivesDetailForm>(nullptr);
        list->Rights = c.rights;
        list->MasterDataSet = master.get();
        if (c.hideSettings)
            list->button_Ok->setVisible(false);
        list->show();
        pump();
        EXPECT_EQ(list->button_delete->isEnabled(), c.deletes);
        EXPECT_EQ(list->Button_AllDelete->isEnabled(), c.batch);
        EXPECT_EQ(list->button_find->isEnabled(), c.import);
        EXPECT_EQ(list->Button_Print->isEnabled(), c.printing);
        EXPECT_EQ(list->button_File->isEnabled(), c.documents);
        EXPECT_EQ(list->button_Picture->isEnabled(), c.documents);
        // isHidden() asks about the button itself, whereas isVisible() would also be false if a
        // parent were not on screen.
        EXPECT_EQ(!list->button_Ok->isHidden(), c.settingsVisible);
        EXPECT_FALSE(list->button_save->isVisible());
        EXPECT_FALSE(list->button_cancel->isVisible());
        // The navigation moves right to make room for "设置".
        EXPECT_EQ(list->button1_first->x(), c.settingsVisible ? 361 : 323);
        if (c.settingsVisible) {
            EXPECT_EQ(list->button_Ok->x(), 285);
        }
        // F3 reaches only a visible, enabled "设置" (the designer opens); the handler itself
        // checks the user.
        if (c.settingsVisible)
            responder.form([](QDialog *d) {
                EXPECT_NE(qobject_cast<TSetArchiveDetailFieldForm *>(d), nullptr);
                return int(ui::mrCancel);
            });
        // For the clerk and the lending query no form is scripted, so the key must open nothing.
        // With "设置" visible the designer has to appear, and allAnswered() below checks that it
        // did.
        int f3 = Qt::Key_F3;
        list->FormKeyDown(list, f3, {});
        // The click handler is called directly, past the hidden button, to reach its own check of
        // the user.
        if (!c.admin) {
            responder.message(ui::mrOk, "只有系统管理员才能设置");
            list->button_OkClick(list);
        }
        EXPECT_TRUE(responder.allAnswered());
        list->free();
        list = nullptr;
    }
}

TEST_P(DetailList, DocumentPictureAndImportButtonsHandOverTheirRow)
{
    std::vector<TDetailAttachmentHandOver> opened;
    QString openedDetail;
    DisplayHooks().OpenDetailFileList = [&](const TDetailAttachmentHandOver &h) {
        opened.push_back(h);
        // Read inside the hook, because the hand-over carries a pointer to the query and not a
        // copy of the row; later moves would change the answer.
        openedDetail = h.OwnerDataSet->fieldByName("DETAIL_RECORD_ID").asString();
        EXPECT_FALSE(list->button_File->isEnabled());   // disabled while the list is open
    };
    DisplayHooks().OpenDetailPictureList = [&](const TDetailAttachmentHandOver &h) { opened.push_back(h); };
    TDetailExcelIntoHandOver imported;
    DisplayHooks().OpenDetailExcelInto = [&](const TDetailExcelIntoHandOver &h) {
        imported = h;
        EXPECT_TRUE(list->Query->controlsDisabled());
    };
    Responder responder;
    // Opened from the lending query: no progress window of its opener.
    open({0, 0, 0, 0, 0, 0, 1, 0});
    // Moves off the first row, so that D12 in the hand-over proves that the current row is used.
    list->Query->next();
    list->button_FileClick(list);
    list->button_PictureClick(list);
    // Asserted, not just expected: the lines below index both entries.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(openedDetail, "D12");
    EXPECT_TRUE(list->button_File->isEnabled());
    // This refers into the vector, and a further push_back may move the elements. It must not be
    // used after the next click on a document or picture button.
    const TDetailAttachmentHandOver &files = opened[0];
    EXPECT_EQ(files.OwnerDataSet, list->Query);
    EXPECT_EQ(files.MasterDataSet, master.get());
    EXPECT_FALSE(files.AddRight);
    EXPECT_EQ(files.FixedHeight, 460);
    EXPECT_TRUE(files.CachedUpdates);
    EXPECT_EQ(files.FileServerClient, &client);
    ASSERT_NE(files.ProgressThread, nullptr);   // one of the list's own
    EXPECT_EQ(opened[1].ProgressThread->Caption, "正在上传图片.....");
    EXPECT_FALSE(opened[1].ProgressThread->ProgressBar1());
    EXPECT_EQ(opened[1].ProgressThread->Kind, crCopy);
    list->free();

    // From the archive window the opener's progress window is prepared and handed on.
    TZQThread progress;
    // Set to true beforehand, so that false after the click shows that the list resets the second
    // bar of a progress window it was lent.
    progress.setProgressBar2(true);
    list = ui::createForm<TSelectArchivesDetailForm>(nullptr);
    list->Rights = {1, 1, 1, 1, 1, 1, 1, 1};
    list->MasterDataSet = master.get();
    list->ProgressThread = &progress;
    list->show();
    pump();
    list->button_FileClick(list);
    EXPECT_EQ(opened.back().ProgressThread, &progress);
    EXPECT_TRUE(opened.back().AddRight);
    EXPECT_EQ(progress.Caption, "正在上传文件.....");
    EXPECT_FALSE(progress.ProgressBar2());

    QLabel focusTarget;
    // A target is planted so that null afterwards has a meaning: the import must clear it, as its
    // rows are checked without an editor to send the focus to.
    list->CheckRules[0].FocusTarget = &focusTarget;
    list->button_findClick(list);
    EXPECT_EQ(imported.MasterRecordId, "A1");
    EXPECT_EQ(imported.ImportQuery, list->Query);
    EXPECT_EQ(list->CheckRules[0].FocusTarget, nullptr);
    EXPECT_FALSE(list->Query->controlsDisabled());
    EXPECT_TRUE(responder.allAnswered());
}

// Checks the running number and the duplicate rule for four numbering modes with the same expected
// results. A1 holds 0001 and 0002 and so gives 0003, A2 holds 0001 and gives 0002, and the empty
// A3 starts at 0001.
TEST_P(DetailList, NumbersAreCountedAndUniqueWithinTheirArchive)
{
    setting("档案明细编号", "是");
    // Record ids are stamped to the second: each new row gets a suffix of its own, as the
    // import does.
    int appended = 0;
    // Appends a row and makes its record id unique. The counter lives outside the mode loop, so
    // with four appends in each of four rounds the suffixes run from 1 to 16 and do not repeat.
    auto append = [&] {
        list->Query->AppendData();
        auto &id = list->Query->fieldByName("DETAIL_RECORD_ID");
        id.setAsString(id.asString() + QString::number(++appended));
    };
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        NumberingMode = mode;
        // Removes what the previous round appended; otherwise A1 would go on at 0004 instead of
        // 0003.
        exec("DELETE FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID NOT IN ('D11', 'D12', 'D21')");
        Responder responder;
        open();
        ASSERT_TRUE(list->AutoNumbered);
        // The first new detail of each archive takes the next number of that archive.
        append();
        EXPECT_EQ(list->Query->fieldByName("DETAIL_ARCHIVE_ID").asString(), "0003");
        // The archive is written by hand, as no record dialog takes part here. Without it the row
        // would not count as one of A1's, and the check at the end of the round looks for exactly
        // that.
        list->Query->fieldByName("ARCHIVE_RECORD_ID").setAsString("A1");
        list->Query->fieldByName("DETAIL_ARCHIVE_NAME").setAsString("会议记录");
        list->Query->SaveData();
        list->button1_nextClick(list);
        append();
        EXPECT_EQ(list->Query->fieldByName("DETAIL_ARCHIVE_ID").asString(), "0002");
        list->Query->fieldByName("ARCHIVE_RECORD_ID").setAsString("A2");
        list->Query->SaveData();
        list->button1_nextClick(list);
        append();
        EXPECT_EQ(list->Query->fieldByName("DETAIL_ARCHIVE_ID").asString(), "0001");
        list->Query->fieldByName("ARCHIVE_RECORD_ID").setAsString("A3");
        list->Query->SaveData();
        EXPECT_EQ(count("ZQ_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID = 'A3' AND DETAIL_ARCHIVE_ID = '0001'"), 1);
        EXPECT_EQ(count("ZQ_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID = 'A1' AND DETAIL_ARCHIVE_ID = '0003'"), 1);
        // A number typed twice within one archive is refused; another archive's is not a clash.
        list->CheckRules[0].IsEditing = true;   // as the record dialog marks a typed number
        append();
        list->Query->fieldByName("ARCHIVE_RECORD_ID").setAsString("A3");
        list->Query->fieldByName("DETAIL_ARCHIVE_ID").setAsString("0001");
        responder.message(ui::mrOk, "资料编号重复");
        // The refused save leaves the row in insert state with its values, so the next lines can
        // correct the number to 0009 and save the same row. A3 then has two details, 0001 and
        // 0009.
        EXPECT_ANY_THROW(list->Query->SaveData());
        list->Query->fieldByName("DETAIL_ARCHIVE_ID").setAsString("0009");
        list->Query->SaveData();
        EXPECT_EQ(count("ZQ_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID = 'A3'"), 2);
        EXPECT_TRUE(responder.allAnswered());
        list->free();
        list = nullptr;
        // The two next clicks left the master on A3. The following round expects the window to
        // open on A1 again.
        master->first();
    }
}

TEST_P(DetailList, AddEditAndCopyInTheRecordDialog)
{
    Responder responder;
    open();
    responder.form(inDialog([&](TEditArchivesDetailForm *d) {
        // The dialog works on this list's query and shares its rules.
        EXPECT_EQ(d->EditDataSet, list->Query);
        // The rules are shared, not copied. What the dialog writes into them, such as the focus
        // target, is therefore seen by the list, which is why the target is checked for null once
        // the dialog has closed.
        EXPECT_TRUE(d->CheckRules.sharesWith(list->CheckRules));
        EXPECT_EQ(d->FieldQuery, list->QyFieldName);
        EXPECT_EQ(d->MasterRecordId, "A1");
        EXPECT_EQ(d->EditDataSet->state(), db::dsInsert);
        type(d->ZQDBEdit41(), "0001");   // taken in this archive
        type(d->FieldPanel->NameEditor(), QStringLiteral("会议纪要"));
        // A responder of its own answers the message that comes up while the outer one is still
        // busy with the dialog's script.
        Responder inner;
        inner.message(ui::mrOk, "资料编号重复");
        d->button_save->performClick();
        EXPECT_TRUE(inner.allAnswered());
        // The refusal keeps the dialog in insert state with the name already typed, so only the
        // number is replaced before the second save.
        type(d->ZQDBEdit41(), "0003");
        d->button_save->performClick();
        EXPECT_EQ(d->EditDataSet->state(), db::dsBrowse);
    }));
    list->button_addClick(list);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(list->CheckRules[0].FocusTarget, nullptr);
    EXPECT_EQ(value("SELECT DETAIL_ARCHIVE_NAME FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = 'A1' "
                    "AND DETAIL_ARCHIVE_ID = '0003'").toString(), "会议纪要");
    EXPECT_EQ(value("SELECT CREATE_NAME FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE DETAIL_ARCHIVE_ID = '0003'").toString(), "张明");

    // The edit works on the current row, so the cursor is placed on D12 first. It is still there
    // for the double click further down, which makes the copy a copy of D12.
    ASSERT_TRUE(list->Query->locate("DETAIL_ARCHIVE_ID", "0002"));
    responder.form(inDialog([&](TEditArchivesDetailForm *d) {
        EXPECT_EQ(d->EditDataSet->state(), db::dsEdit);
        type(d->FieldPanel->NameEditor(), QStringLiteral("补充协议（二）"));
        d->button_save->performClick();
    }));
    list->button_editClick(list);
    EXPECT_EQ(value("SELECT DETAIL_ARCHIVE_NAME FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID = 'D12'").toString(),
              "补充协议（二）");
    EXPECT_EQ(value("SELECT EDIT_NAME FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID = 'D12'").toString(), "张明");

    // A double click opens the dialog without starting anything; its copy keeps the values.
    // (Record ids are stamped to the second: the copy takes another workstation's prefix so
    // that it cannot meet the row added a moment ago.)
    list->InsertRules[0].IdPrefix = QStringLiteral("2");
    responder.form(inDialog([&](TEditArchivesDetailForm *d) {
        EXPECT_EQ(d->EditDataSet->state(), db::dsBrowse);
        d->Button_CopyClick(d);
        type(d->ZQDBEdit41(), "0009");
        d->button_save->performClick();
    }));
    list->DBGridDblClick(list);
    // Two rows share the name now: D12, renamed above, and its copy with number 0009.
    EXPECT_EQ(count("ZQ_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID = 'A1' AND DETAIL_ARCHIVE_NAME = :N",
                    {{"N", QStringLiteral("补充协议（二）")}}), 2);
    EXPECT_TRUE(responder.allAnswered());

    // An archive without details: the edit button refuses.
    list->button1_lastClick(list);
    // The last archive is A3, which has no details.
    responder.message(ui::mrOk, "没有档案明细资料");
    list->button_editClick(list);
    EXPECT_TRUE(responder.allAnswered());
}

// Runs the designer's aftermath without operating the designer: the script writes the field row
// and the title itself and marks the layout as changed. What is tested is how the list rebuilds
// itself when the designer closes.
TEST_P(DetailList, TheDesignerRebuildsRulesColumnsAndList)
{
    fieldRow(true, "DETAIL_ARCHIVE_ID", "件号", "String", "T", 10, 1);
    fieldRow(true, "DETAIL_ARCHIVE_NAME", "题名", "String", "T", 60, 2);
    // Another user's stored column layout of this grid.
    exec("INSERT INTO SYS_ARCHIVE_DETAIL_TABLE (USE_ID, FORM_NAME, DBGRID_NAME, FIELD_NAME, FIELD_WIDTH, FIELD_ORDER) "
         "VALUES ('009', 'SelectArchivesDetailForm', 'DBGrid', 'DETAIL_ARCHIVE_NAME', 200, 1)");
    // The button that opened the list. Its caption is the detail title, so a new title has to
    // reach it too.
    ui::SpeedButton opener;
    Responder responder;
    list = ui::createForm<TSelectArchivesDetailForm>(nullptr);
    list->Rights = {1, 1, 1, 1, 1, 1, 1, 1};
    list->MasterDataSet = master.get();
    list->OpenerButton = &opener;
    list->show();
    pump();
    EXPECT_EQ(columnTitles().mid(0, 2), (QStringList{"件号", "题名"}));
    responder.form([&](QDialog *d) {
        auto *designer = qobject_cast<TSetArchiveDetailFieldForm *>(d);
        EXPECT_NE(designer, nullptr);
        EXPECT_EQ(designer->FieldQuery, list->QyFieldName);
        // What a slot command and the title renaming would have written.
        exec("INSERT INTO SYS_ARCHIVE_DETAIL_FIELD_TABLE (FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_WIDTH, "
             "FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, FIELD_ORDER, FIELD_ITERATION) "
             "VALUES ('DETAIL_TEXT_FIELD1', '责任者', 'String', 50, 16, 'T', 3, 1)");
        DetailTitleName = QStringLiteral("卷内文件");
        // This mark, and not the dialog's result, tells the list to rebuild: the script returns
        // mrCancel and the rebuild is still expected.
        if (designer)
            designer->LayoutChanged = true;
        return int(ui::mrCancel);
    });
    list->button_OkClick(list);
    EXPECT_TRUE(responder.allAnswered());
    // The window caption is the title with "显示窗口" added, the button shows the title alone.
    EXPECT_EQ(list->caption(), "卷内文件显示窗口");
    EXPECT_EQ(opener.caption(), "卷内文件");
    EXPECT_EQ(columnTitles().mid(0, 3), (QStringList{"件号", "题名", "责任者"}));
    EXPECT_EQ(count("SYS_ARCHIVE_DETAIL_TABLE"), 0);   // every user's layout of the grid is gone
    ASSERT_EQ(list->CheckRules.length(), 3);           // the new warn-only column got its rule
    EXPECT_EQ(list->CheckRules[1].KeyField, "DETAIL_TEXT_FIELD1");
    // The rebuilt number rule must carry the archive again. Without the fixed value it would no
    // longer be limited to A1.
    EXPECT_EQ(list->CheckRules[0].KeyParts[1].FixedValue, "A1");
    EXPECT_EQ(shownNumbers(), (QStringList{"0001", "0002"}));
    EXPECT_FALSE(list->PanelShow->isVisible());
}

// Goes through the hook that the archive window calls, and looks at the window from inside its
// script, since the hook returns only after the window has closed.
TEST_P(DetailList, TheArchiveWindowsHookOpensTheListInFullUse)
{
    RegisterDisplayWindows();
    ASSERT_TRUE(bool(ArchiveHooks().OpenDetailList));
    TArchiveListHandOver handOver;
    // A mixed pattern, so that a window that ignored the hand-over and took full rights would be
    // noticed.
    handOver.Rights = {1, 0, 0, 1, 1, 0, 1, 1};
    handOver.MasterQuery = master.get();
    handOver.FileServerClient = &client;
    handOver.MasterPrintFields.setLength(40);
    TZQThread progress;
    handOver.ProgressThread = &progress;
    // Opening from the second archive shows that the list starts at the opener's row and not at
    // the first one.
    master->next();
    Responder responder;
    responder.form([&](QDialog *d) {
        auto *shown = qobject_cast<TSelectArchivesDetailForm *>(d);
        EXPECT_NE(shown, nullptr);
        if (!shown)
            return int(ui::mrCancel);
        EXPECT_EQ(shown->Rights, handOver.Rights);
        EXPECT_EQ(shown->MasterDataSet, master.get());
        EXPECT_EQ(shown->Query->QyMaster, master.get());
        EXPECT_TRUE(shown->MasterPrintFields.sharesWith(handOver.MasterPrintFields));
        EXPECT_EQ(shown->ProgressThread, &progress);
        EXPECT_EQ(shown->FileServerClient, &client);
        EXPECT_EQ(shown->Label240->Caption(), "档案编号: 2024-002  档案名称: 人事档案");
        shown->button1_nextClick(shown);
        return int(ui::mrCancel);
    });
    ArchiveHooks().OpenDetailList(handOver);
    EXPECT_TRUE(responder.allAnswered());
    // The opener stands on the last archive shown.
    EXPECT_EQ(master->fieldByName("ARCHIVE_ID").asString(), "2024-003");
    // RegisterDisplayWindows() filled global registrations that the TearDown of DetailList does
    // not reset, so the test takes them back itself.
    ArchiveHooks().OpenDetailList = nullptr;
    RegisterChildWindow(QStringLiteral("QueryArchiveDetailForm"), {});
}

TEST_P(DetailList, PrintHandsTheArchiveAndItsDetails)
{
    TPrintRequest printed;
    bool disabledMeanwhile = false;
    // Takes a copy of the request, and notes the state of the query during the call: the controls
    // are disabled only while printing, and the check after the clicks finds them enabled again.
    RegisterPrintEntry([&](const TPrintRequest &r) {
        printed = r;
        disabledMeanwhile = list->Query->controlsDisabled();
    });
    fieldRow(true, "DETAIL_ARCHIVE_ID", "件号", "String", "T", 20, 1);
    fieldRow(true, "DETAIL_ARCHIVE_NAME", "题名", "String", "T", 80, 2);
    // The archive window's own master-detail list: its master fields first, then what a lend
    // print left behind them.
    TPrintFieldsArray masterFields{{"ARCHIVE_ID", "档案编号", "M", true, false},
                                   {"ARCHIVE_NAME", "档案名称", "M", true, false}};
    // The first forty places belong to the archive and later ones to detail fields. The length of
    // 86 with an entry at index 45 imitates a longer list left by another print; the list must cut
    // it back to forty before adding its own.
    masterFields.setLength(86);
    masterFields[45] = TPrintFields{"LEND_NAME", "借阅人", "D", false, true};
    Responder responder;
    open();
    list->MasterPrintFields = masterFields;
    list->Button_PrintClick(list);
    // Two detail fields after forty places give a length of 42. If the second print appended
    // without cutting back, it would be 44.
    list->Button_PrintClick(list);   // a second print does not pile up detail fields
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_FALSE(list->Query->controlsDisabled());
    EXPECT_EQ(printed.PrintIndex, "SelectArchivesDetailForm");
    EXPECT_EQ(printed.PrintKind, 2);
    EXPECT_EQ(printed.MasterDataSetSpec, "M,ArchiveForm.Query");
    EXPECT_EQ(printed.DetailDataSetSpec, "D,SelectArchivesDetailForm.Query");
    EXPECT_EQ(printed.TemplateTable, "SYS_PRINT_ARCHIVE_DETAIL_TABLE");
    // The array is shared, so the test's own masterFields shows what the list did to it, and the
    // checks below read that variable.
    EXPECT_TRUE(printed.MasterDetailFields.sharesWith(masterFields));
    // The archive's forty entries stay; the detail fields follow them, once.
    ASSERT_EQ(masterFields.length(), 42);
    EXPECT_EQ(masterFields[0].FieldName, "ARCHIVE_ID");
    EXPECT_EQ(masterFields[1].FieldName, "ARCHIVE_NAME");
    // Unused places between the archive's two fields and index 40 stay empty; they are not closed
    // up.
    EXPECT_TRUE(masterFields[2].FieldName.isEmpty());
    EXPECT_EQ(masterFields[40].FieldName, "DETAIL_ARCHIVE_ID");
    EXPECT_EQ(masterFields[41].FieldName, "DETAIL_ARCHIVE_NAME");
    EXPECT_EQ(masterFields[41].DataSetTag, "D");
    EXPECT_TRUE(printed.ExcelEnabled);
    EXPECT_TRUE(printed.ExcelRowNumbers);
    EXPECT_EQ(printed.ExcelDataSet, list->Query);
    EXPECT_EQ(printed.ExcelReportName, "档案明细资料");
    ASSERT_EQ(printed.ExcelHeadings.length(), 2);
    // In a heading, FieldName carries the value to print and DisplayName its label, unlike in the
    // columns, where FieldName names a field.
    EXPECT_EQ(printed.ExcelHeadings[0].FieldName, "2024-001");
    EXPECT_EQ(printed.ExcelHeadings[0].DisplayName, "档案编号");
    EXPECT_EQ(printed.ExcelHeadings[1].FieldName, "基建合同");
    ASSERT_EQ(printed.ExcelColumns.length(), 2);
    EXPECT_EQ(printed.ExcelColumns[1].DisplayName, "题名");
    // The data set specs above are made of these two object names, as in
    // "D,SelectArchivesDetailForm.Query". Renaming the form or the query changes what the print
    // entry is told.
    EXPECT_EQ(list->objectName(), "SelectArchivesDetailForm");
    EXPECT_EQ(list->Query->objectName(), "Query");
}

// ---- deletion with the file server

class DetailDelete : public DetailList {
public:
    // Adds a running file server and three stored files: F11 and P11 belong to D11, F12 to D12.
    // The names starting with P go into the picture table, the others into the document table, so
    // deleting D11 touches both tables.
    void SetUp() override
    {
        DetailList::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        running = std::make_unique<RunningDepot>(scratch->database());
        endpoint(running->depot.service.port());
        for (const char *id : {"F11", "P11", "F12"}) {
            const QString name = QString::fromLatin1(id);
            attachment(name.startsWith('P'), name.startsWith("F12") ? "D12" : "D11", name);
            running->depot.put(name, "stored " + name.toUtf8());
        }
    }
    // The server works on this test's database, so it stops before the base takes that down, and
    // the list, its client, goes before the server. Setting list to null keeps the base from
    // freeing it again.
    void TearDown() override
    {
        if (list)
            list->free();
        list = nullptr;
        running.reset();
        DetailList::TearDown();
    }
    // What is really on disk, sorted by name, so that results compare with a fixed list such as
    // F11, F12, P11.
    QStringList storedFiles() { return QDir(running->depot.dir.path()).entryList(QDir::Files, QDir::Name); }
    // Documents and pictures together: two for D11 and one for D12 after SetUp.
    int attachmentsOf(const QString &detail)
    {
        return count("ZQ_DARCHIVE_MASTER_FILE_TABLE", "DETAIL_RECORD_ID = :D", {{"D", detail}})
               + count("ZQ_DARCHIVE_MASTER_PICTURE_TABLE", "DETAIL_RECORD_ID = :D", {{"D", detail}});
    }
    // Runs the server's deletion pass as its timer would.
    void deletionPass() { running->depot.store.deletionPass(); }
    // The assertion ends only this helper, not the test that called it; the test goes on with a
    // recorded failure.
    void rawExec(const QString &sql)
    {
        QSqlQuery q(scratch->database().connection());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // A trigger that refuses every delete of the table's rows, and its removal.
    void refuseDeletes(const QString &table)
    {
        // SQLite takes the refusal in the trigger body. PostgreSQL needs a function for it,
        // created with OR REPLACE because several cases install it in turn.
        if (GetParam() == db::Backend::SQLite) {
            rawExec(QStringLiteral("CREATE TRIGGER REFUSE_%1 BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .arg(table));
            return;
        }
        rawExec("CREATE OR REPLACE FUNCTION refuse_delete() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                "LANGUAGE plpgsql");
        rawExec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION refuse_delete()")
                    .arg(table.toLower()));
    }
    void allowDeletes(const QString &table)
    {
        // PostgreSQL names a trigger together with its table, SQLite by the trigger's name alone.
        rawExec(GetParam() == db::Backend::SQLite ? QStringLiteral("DROP TRIGGER REFUSE_%1").arg(table)
                                                  : QStringLiteral("DROP TRIGGER refuse_%1 ON %1").arg(table.toLower()));
    }

    std::unique_ptr<RunningDepot> running;
};

TEST_P(DetailDelete, TheCascadeRemovesRowsThenTheStoredFiles)
{
    Responder responder;
    open();
    ASSERT_EQ(list->Query->fieldByName("DETAIL_RECORD_ID").asString(), "D11");
    responder.message(ui::mrYes, ask("请确认是否删除"));
    list->button_deleteClick(list);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(count("ZQ_ARCHIVE_DETAIL_TABLE", "DETAIL_RECORD_ID = 'D11'"), 0);
    EXPECT_EQ(attachmentsOf("D11"), 0);
    EXPECT_EQ(attachmentsOf("D12"), 1);
    EXPECT_EQ(shownNumbers(), QStringList{"0002"});
    // Up to here the rows are gone but the files only queued and confirmed. The pass then removes
    // F11 and P11 and leaves F12, whose detail still exists.
    deletionPass();
    EXPECT_EQ(storedFiles(), QStringList{"F12"});
    EXPECT_FALSE(scratch->database().inTransaction());

    // Answered No: nothing goes, nothing is queued.
    responder.message(ui::mrNo, ask("请确认是否删除"));
    // Saying No ends the click with an exception, so code after the deletion is not reached. D12
    // and its file must be untouched.
    EXPECT_ANY_THROW(list->button_deleteClick(list));
    deletionPass();
    EXPECT_EQ(count("ZQ_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID = 'A1'"), 1);
    EXPECT_EQ(storedFiles(), QStringList{"F12"});
}

// One case per step at which the cascade can stop, in the order of the steps: status check, file
// server, document rows, picture rows, detail row. After each, the rows, the files and the
// transaction must look as if nobody had clicked.
TEST_P(DetailDelete, AFailureAtAnyStepLeavesEverythingAsItWas)
{
    struct Case {
        // The two functions must mirror each other, since all cases run on the same database and
        // the next one starts from what undo leaves. An empty message list means that the failure
        // shows itself only as the exception.
        const char *what;
        std::function<void()> arrange, undo;
        QStringList messages;
    };
    // Declared outside the table because the case refers to it by reference; it has to hold the
    // port until the loop is done.
    RefusingPort down;
    const std::vector<Case> cases = {
        {"reviewed by another user meanwhile",
         [&] { other->execute("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '已审核' WHERE ARCHIVE_RECORD_ID = 'A1'"); },
         [&] { other->execute("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '未审核' WHERE ARCHIVE_RECORD_ID = 'A1'"); },
         {"该档案的状态已经被其他用户修改成 已审核，不能删除档案"}},
        {"file server down",
         [&] { endpoint(down.port()); },
         [&] { endpoint(running->depot.service.port()); },
         {"不能连接文件服务器,请检查服务器上文件管理服务器是否启动",
          "该档案的电子文档资料删除过程发生错误,请检查服务器上文件管理服务器是否启动"}},
        {"document rows cannot be deleted",
         [&] { refuseDeletes("ZQ_DARCHIVE_MASTER_FILE_TABLE"); },
         [&] { allowDeletes("ZQ_DARCHIVE_MASTER_FILE_TABLE"); },
         {"该档案明细资料的电子文档记录删除过程发生错误"}},
        {"picture rows cannot be deleted (the document rows come back)",
         [&] { refuseDeletes("ZQ_DARCHIVE_MASTER_PICTURE_TABLE"); },
         [&] { allowDeletes("ZQ_DARCHIVE_MASTER_PICTURE_TABLE"); },
         {"该档案明细资料的图片资料删除过程发生错误"}},
        {"the detail row cannot be deleted (its attachment rows come back)",
         [&] { refuseDeletes("ZQ_ARCHIVE_DETAIL_TABLE"); },
         [&] { allowDeletes("ZQ_ARCHIVE_DETAIL_TABLE"); },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Responder responder;
        // Comes before open(), since the window reads the endpoint when it is created. The master
        // query has been open since SetUp, before any of these changes.
        c.arrange();
        open();
        responder.message(ui::mrYes, ask("请确认是否删除"));
        for (const QString &m : c.messages)
            responder.message(ui::mrOk, m);
        EXPECT_ANY_THROW(list->button_deleteClick(list));
        EXPECT_TRUE(responder.allAnswered());
        // A transaction left open would mean that the rows only seem to be back, and it would get
        // in the way of undo.
        EXPECT_FALSE(scratch->database().inTransaction());
        c.undo();
        EXPECT_EQ(count("ZQ_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID = 'A1'"), 2);
        EXPECT_EQ(attachmentsOf("D11"), 2);
        EXPECT_EQ(shownNumbers(), (QStringList{"0001", "0002"}));
        // Nothing was confirmed: the stored files stay, even when they were queued.
        deletionPass();
        EXPECT_EQ(storedFiles(), (QStringList{"F11", "F12", "P11"}));
        list->free();
        list = nullptr;
    }
}

TEST_P(DetailDelete, TheRecordDialogsDeleteRunsTheSameCascade)
{
    Responder responder;
    open();
    responder.form(inDialog([&](TEditArchivesDetailForm *d) {
        Responder inner;
        inner.message(ui::mrYes, ask("请确认是否删除"));
        // The dialog's button asks the same question as the list's, and the inner responder
        // answers it while the dialog is still open. The first row is current, so D11 is the one
        // that goes.
        d->button_delete->performClick();
        EXPECT_TRUE(inner.allAnswered());
    }));
    list->DBGridDblClick(list);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(count("ZQ_ARCHIVE_DETAIL_TABLE", "DETAIL_RECORD_ID = 'D11'"), 0);
    EXPECT_EQ(attachmentsOf("D11"), 0);
    EXPECT_FALSE(scratch->database().inTransaction());
    deletionPass();
    EXPECT_EQ(storedFiles(), QStringList{"F12"});
}

TEST_P(DetailDelete, ARefusedConfirmationKeepsTheRowsDeletedAndSaysSo)
{
    // A server that queues but does not confirm.
    net::TcpServer refusing([](net::Socket &s) {
        // Limits how long the handler waits for a line, so that a silent client cannot hold it for
        // good.
        s.setReadTimeout(3000);
        s.setPumpEvents(false);
        try {
            const QByteArray line = s.readLine();
            s.writeLine("USE_OK");
            // The command naming DELETE_MASTER, which queues the file, gets the good answer.
            // Anything else, such as the later confirmation, is answered with an error.
            s.writeLine(line.contains("DELETE_MASTER") ? "DELETE_END" : "DELETE_ERROR");
        } catch (...) {
        }
    });
    ASSERT_TRUE(refusing.listen(QHostAddress::LocalHost, 0));
    endpoint(refusing.port());
    Responder responder;
    open();
    responder.message(ui::mrYes, ask("请确认是否删除"));
    responder.message(ui::mrOk, "电子文件删除过程发生错误");
    // Called without expecting an exception: by the time the confirmation fails the rows are
    // already deleted for good, so the list can only tell the user and carry on.
    list->button_deleteClick(list);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(count("ZQ_ARCHIVE_DETAIL_TABLE", "DETAIL_RECORD_ID = 'D11'"), 0);
    EXPECT_EQ(attachmentsOf("D11"), 0);
}

TEST_P(DetailDelete, BatchDeletionConfirmsEveryRowAndStopsAtAReview)
{
    // Adds 118 details to the two from SetUp, which makes 120. For i = 3 the record id is D1003,
    // the number 0003 and the file FD1003; the padded ids cannot collide with D11 or D12.
    for (int i = 3; i <= 120; ++i) {
        const QString id = QStringLiteral("D1%1").arg(i, 3, 10, QLatin1Char('0'));
        detail("A1", id, QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("卷内文件%1").arg(i));
        attachment(false, id, "F" + id);
        running->depot.put("F" + id, "x");
    }
    Responder responder;
    open();
    ASSERT_EQ(list->Query->recordCount(), 120);

    // Reviewed meanwhile: the first row fails, nothing is deleted.
    other->execute("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '已审核' WHERE ARCHIVE_RECORD_ID = 'A1'");
    const QString question = ask("该档案的明细删除时，档案明细的电子文件也同时被删除，是否开始删除该档案的全部档案明细");
    responder.message(ui::mrYes, question);
    responder.message(ui::mrOk, "该档案的状态已经被其他用户修改成 已审核，不能删除档案");
    responder.message(ui::mrOk, "数据删除过程发生错误");
    // Unlike the single delete, the batch does not let the exception out. The first row brings the
    // status message, then the batch adds its own error message and stops, so there are two
    // messages and not 120.
    list->Button_AllDeleteClick(list);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(count("ZQ_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID = 'A1'"), 120);

    other->execute("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '未审核' WHERE ARCHIVE_RECORD_ID = 'A1'");
    responder.message(ui::mrNo, question);
    // A No here returns quietly, again unlike the single delete, which throws.
    list->Button_AllDeleteClick(list);
    EXPECT_EQ(count("ZQ_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID = 'A1'"), 120);

    responder.message(ui::mrYes, question);
    responder.message(ui::mrOk, "数据删除完成");
    list->Button_AllDeleteClick(list);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(count("ZQ_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID = 'A1'"), 0);
    // The one left is D21 of A2.
    EXPECT_EQ(count("ZQ_ARCHIVE_DETAIL_TABLE"), 1);   // the other archive's detail stays
    EXPECT_EQ(count("ZQ_DARCHIVE_MASTER_FILE_TABLE") + count("ZQ_DARCHIVE_MASTER_PICTURE_TABLE"), 0);
    deletionPass();
    EXPECT_TRUE(storedFiles().isEmpty());   // every one of the 120 was confirmed
    EXPECT_TRUE(list->Query->isEmpty());
}

// ROLE=hold holds a change written but not yet committed (CHANGE=review: a review of A1;
// otherwise a rename of another archive) while the other desktop, its list opened meanwhile,
// deletes the first detail of A1 through the list; then it commits it.
TEST(DetailReviewed_Desktop, HoldsOrDeletes)
{
    // Meant to run as a process of its own, started by the last test of this file. In an ordinary
    // run it skips itself.
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    Responder responder;
    // Nothing is scripted here. The texts of the messages are collected instead and reported at
    // the end, for the parent test to compare.
    responder.setLenient(true);
    auto connection = testsupport::connectDesktopDatabase();
    // This process has no DetailList fixture behind it, so the session values that the list needs
    // are set by hand.
    InitSessionGlobals();
    CurrentUserId = QStringLiteral("001");
    CurrentUserName = QStringLiteral("张明");
    DetailTitleName = QStringLiteral("档案明细资料");
    IsSystemAdmin = true;
    // Desktop one of two. The review changes the status of A1, whose detail the other desktop
    // deletes; the rename touches only A2 and must not stop the deletion.
    if (testsupport::desktopSetting(QStringLiteral("ROLE")) == QLatin1String("hold")) {
        testsupport::holdChangeAcrossStartLine(
            *connection,
            testsupport::desktopSetting(QStringLiteral("CHANGE")) == QLatin1String("review")
                ? QStringLiteral("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '已审核' WHERE ARCHIVE_RECORD_ID = 'A1'")
                : QStringLiteral("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET ARCHIVE_NAME = '人事档案（补）' WHERE ARCHIVE_RECORD_ID = 'A2'"),
            800);
        return;
    }
    ServerAddress = QStringLiteral("127.0.0.1");
    TZQQuery master;
    master.setObjectName(QStringLiteral("Query"));
    master.setDatabaseName(DossaroSQLDataBase);
    master.sql().setText(QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'A1'"));
    master.open();
    TFileServerClient client;
    client.setReadTimeout(30000);
    client.setConnectTimeout(30000);
    auto *list = ui::createForm<TSelectArchivesDetailForm>(nullptr);
    list->Rights = TUserRights{1, 1, 1, 1, 1, 1, 1, 1};
    list->MasterDataSet = &master;
    list->Query->QyMaster = &master;
    list->FileServerClient = &client;
    list->show();
    pump();
    // Reported before the start line, so the parent knows that the list was already open, with the
    // old status, when the two desktops went on.
    testsupport::report(QStringLiteral("shown"));
    testsupport::waitAtStartLine();
    QThread::msleep(100);
    try {
        list->button_delete->performClick();
    } catch (const std::exception &e) {
        // Neither case of the parent test expects a "failed: " line, so an exception that gets out
        // of the click shows up there as a difference in the output.
        testsupport::report(QStringLiteral("failed: ") + QString::fromUtf8(e.what()));
    }
    for (const QString &text : responder.messageTexts())
        testsupport::report(QStringLiteral("told: ") + text);
    // Freed by hand, ahead of the local master and client it points to.
    list->free();
}

TEST_P(DetailDelete, ADeleteWhileAnotherDesktopWritesWaitsForItAndSeesWhatItWrote)
{
    struct Case {
        const char *change;
        QStringList told;
        int detailsLeft;
        QStringList filesLeft;
    };
    // The order of the cases counts. The review stops the deletion and leaves both details and all
    // three files for the second case; that one removes D11 with F11 and P11, so it could not come
    // first.
    const std::vector<Case> cases = {
        {"review", {"请确认是否删除 ?", "该档案的状态已经被其他用户修改成 已审核，不能删除档案"}, 2, {"F11", "F12", "P11"}},
        {"other", {"请确认是否删除 ?"}, 1, {"F12"}},
    };
    // The office's field rows are there already: opening the list only reads them.
    SeedDefaultFieldRows(scratch->database(), TFieldKind::Detail);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        QElapsedTimer clock;
        clock.start();
        // The desktop at index 0 holds the change and the one at index 1 deletes. The results come
        // in the same order, and the checks below rely on that.
        const auto runs = testsupport::runDesktops(*scratch, QStringLiteral("DetailReviewed_Desktop.HoldsOrDeletes"), 2,
                                                   [&](int i) {
                                                       return QStringList{i == 0 ? QStringLiteral("ROLE=hold")
                                                                                 : QStringLiteral("ROLE=delete"),
                                                                          QStringLiteral("CHANGE=") + c.change};
                                                   });
        ASSERT_EQ(runs.size(), 2);
        for (const testsupport::DesktopRun &r : runs)
            EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_EQ(runs[0].lines, QStringList{QStringLiteral("committed")}) << runs[0].output.toStdString();
        QStringList expected{QStringLiteral("shown")};
        for (const QString &t : c.told)
            expected << QStringLiteral("told: ") + t;
        EXPECT_EQ(runs[1].lines, expected) << runs[1].output.toStdString();
        EXPECT_LT(clock.elapsed(), 12000);   // waited for the other's commit, not for a timeout
        EXPECT_EQ(count("ZQ_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID = 'A1'"), c.detailsLeft);
        deletionPass();
        EXPECT_EQ(storedFiles(), c.filesLeft);
        // Takes the review back. Otherwise the second case would be refused as well, although its
        // own change does not concern A1.
        other->execute("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '未审核' WHERE ARCHIVE_RECORD_ID = 'A1'");
    }
}

// Runs the tests against both database backends. DetailDelete needs a line of its own: parameters
// are given per fixture class and not inherited from DetailList.
DISPLAY_BOTH_BACKENDS(DetailList);
DISPLAY_BOTH_BACKENDS(DetailDelete);
