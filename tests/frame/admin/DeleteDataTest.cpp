// Deletion of outdated data on a fixture of two archives with details, documents, pictures and
// lendings whose files a running file server keeps: each item deletes its rows and keeps the
// other archive; no request goes to the file server, so every stored file stays for the backup's
// rows (and a stopped file server changes nothing); a failing statement rolls the whole item back
// and says so. The selection window and the year dialog as the user meets them.
#include "AdminFixture.h"

#include "components/ZQ3DLABELUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/admin/DeleteArchivesFormUnit.h"
#include "frame/admin/DeleteFormUnit.h"
#include "frame/admin/OutdatedDataUnit.h"
#include "frame/admin/SelectYearFormUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/FindFormUnit.h"
#include "platform/net/Socket.h"
#include "tests/support/fileserver/FileServer.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace admintest;

namespace {

// Keeps one small database and one running file server, which the tests compare before and after a
// deletion through State snapshots. Record ids double as file names in the store, so a missing
// file can be traced to its row. SetUp and TearDown are also called by hand between the cases of
// the first test, so both must be able to run several times on the same object.
class OutdatedData : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // GTEST_SKIP in the base class leaves only the base SetUp, so without this test the
        // fixture would go on and insert rows after a skip.
        if (IsSkipped())
            return;
        // The file server checks the user and keeps the files; the windows read its endpoint row.
        depot = std::make_unique<testsupport::FileServer>();
        depot->publish();
        client.setConnectTimeout(2000);
        client.setReadTimeout(2000);

        // Archive M1 (to go) and M2 (to stay), each with a detail, documents, pictures, lendings.
        archive(QStringLiteral("M1"), QStringLiteral("A-0001"), QStringLiteral("城建规划批复"));
        archive(QStringLiteral("M2"), QStringLiteral("B-0001"), QStringLiteral("年度工作总结"));
        detail(QStringLiteral("M1"), QStringLiteral("D1"));
        detail(QStringLiteral("M2"), QStringLiteral("D2"));
        detail(QStringLiteral("GONE"), QStringLiteral("D9"));   // left without its archive earlier
        attachment(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("FILE"),
                   QStringLiteral("M1"), QStringLiteral("F1"));
        attachment(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("FILE"),
                   QStringLiteral("M2"), QStringLiteral("F2"));
        attachment(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("FILE"),
                   QStringLiteral("GONE"), QStringLiteral("F9"));
        attachment(QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID"),
                   QStringLiteral("PICTURE"), QStringLiteral("M1"), QStringLiteral("P1"));
        attachment(QStringLiteral("ZQ_DARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("DETAIL_RECORD_ID"), QStringLiteral("FILE"),
                   QStringLiteral("D1"), QStringLiteral("DF1"));
        attachment(QStringLiteral("ZQ_DARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("DETAIL_RECORD_ID"), QStringLiteral("FILE"),
                   QStringLiteral("D2"), QStringLiteral("DF2"));
        attachment(QStringLiteral("ZQ_DARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("DETAIL_RECORD_ID"),
                   QStringLiteral("PICTURE"), QStringLiteral("D1"), QStringLiteral("DP1"));
        // DP9 hangs on detail D9, which still has its row while its archive GONE has none. F9
        // above refers to GONE directly. Together they show whether a cleanup follows leftovers
        // over two levels, from archive to detail to picture, and not just over one.
        attachment(QStringLiteral("ZQ_DARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("DETAIL_RECORD_ID"),
                   QStringLiteral("PICTURE"), QStringLiteral("D9"), QStringLiteral("DP9"));
        // The four lendings separate the two conditions of the yearly deletion: L1 and L2 are of
        // 2009 and returned, L3 is of 2009 but has no return date, L4 is returned but of 2010. In
        // the returned rows both dates fall in the same year, so these rows do not tell which of
        // the two dates selects the year.
        lend(QStringLiteral("L1"), QStringLiteral("M1"), QStringLiteral("2009-03-01"), QStringLiteral("2009-04-01"));
        lend(QStringLiteral("L2"), QStringLiteral("M2"), QStringLiteral("2009-05-01"), QStringLiteral("2009-06-01"));
        lend(QStringLiteral("L3"), QStringLiteral("M2"), QStringLiteral("2009-07-01"), QString());   // still out
        lend(QStringLiteral("L4"), QStringLiteral("M2"), QStringLiteral("2010-01-05"), QStringLiteral("2010-02-01"));
        // The file names must be the record ids inserted above and must match allStored. Each
        // QFile closes at the end of its pass, so the contents are on disk before a test lists the
        // directory.
        for (const char *f : {"F1", "F2", "F9", "P1", "DF1", "DF2", "DP1", "DP9"}) {
            QFile file(depot->path(QString::fromLatin1(f)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("content of ") + f);
        }
    }
    // Also runs after a skipped SetUp or after a test that stopped the server itself; resetting an
    // empty pointer does nothing. The server goes first, while the base fixture is still up.
    void TearDown() override
    {
        depot.reset();
        AdminTest::TearDown();
    }
    void archive(const QString &id, const QString &number, const QString &name)
    {
        exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME, STATUS) "
                            "VALUES (:ID, '001', :NO, :NAME, '未审核')"),
             {{QStringLiteral("ID"), id}, {QStringLiteral("NO"), number}, {QStringLiteral("NAME"), name}});
    }
    // The id is bound once as :D and fills both the record id and the archive number of the
    // detail.
    void detail(const QString &archiveId, const QString &id)
    {
        exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID) "
                            "VALUES (:A, :D, :D)"),
             {{QStringLiteral("A"), archiveId}, {QStringLiteral("D"), id}});
    }
    // Serves the four attachment tables, whose owner and id columns differ in name. Identifiers
    // cannot be bound as parameters, so they are put in with arg(), while the values stay bound.
    // With what = "FILE", %3 gives FILE_RECORD_ID and FILE_TITLE_NAME; with "PICTURE",
    // PICTURE_RECORD_ID and PICTURE_TITLE_NAME.
    void attachment(const QString &table, const QString &owner, const QString &what, const QString &ownerId,
                    const QString &id)
    {
        exec(QStringLiteral("INSERT INTO %1 (%2, %3_RECORD_ID, %3_TITLE_NAME) VALUES (:O, :ID, '扫描件')")
                 .arg(table, owner, what),
             {{QStringLiteral("O"), ownerId}, {QStringLiteral("ID"), id}});
    }
    // An empty return date is handed over as an invalid QVariant, not as an empty string; this is
    // how L3 is marked as still lent out.
    void lend(const QString &id, const QString &archiveId, const QString &lent, const QString &returned)
    {
        exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME, LEND_DATE, RETURN_DATE) "
                            "VALUES (:ID, :A, '王借阅', :L, :R)"),
             {{QStringLiteral("ID"), id}, {QStringLiteral("A"), archiveId}, {QStringLiteral("L"), lent},
              {QStringLiteral("R"), returned.isEmpty() ? QVariant() : QVariant(returned)}});
    }
    QStringList ids(const QString &table, const QString &column)
    {
        // The parameter named column hides the helper of the same name, so the call needs its
        // namespace. Sorting happens here and not in the statement, so the result does not depend
        // on the collation of the backend.
        QStringList out = admintest::column(QStringLiteral("SELECT %1 FROM %2").arg(column, table));
        out.sort();
        return out;
    }
    // Looks at the pending deletions first and only then starts a deletion pass, so a request is
    // reported before the pass can work it off. Listing after the pass lets such a request show up
    // as a missing file too. It dereferences depot, so neither this nor state() may be called once
    // a test has stopped the server.
    QStringList storedFiles()
    {
        EXPECT_TRUE(depot->store().pendingDeletes().empty()) << "a deletion was asked of the file server";
        depot->deletionPass();
        QStringList files = QDir(depot->storeDir()).entryList(QDir::Files);
        files.sort();
        return files;
    }
    // The field order is part of the contract: state() and the expected values in the case table
    // fill the struct by position. A list put one place off would still compile, since all the
    // fields have the same type.
    struct State {
        QStringList masters, details, files, pictures, detailFiles, detailPictures, lends, stored;
    };
    State state()
    {
        return {ids(QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID")),
                ids(QStringLiteral("ZQ_ARCHIVE_DETAIL_TABLE"), QStringLiteral("DETAIL_RECORD_ID")),
                ids(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("FILE_RECORD_ID")),
                ids(QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("PICTURE_RECORD_ID")),
                ids(QStringLiteral("ZQ_DARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("FILE_RECORD_ID")),
                ids(QStringLiteral("ZQ_DARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("PICTURE_RECORD_ID")),
                ids(QStringLiteral("ZQ_ARCHIVE_LEND_TABLE"), QStringLiteral("LEND_ID")),
                storedFiles()};
    }
    // Compares field by field with EXPECT and not ASSERT, so one run reports each table that
    // differs, and the failing line names it.
    void expectState(const State &s, const State &e)
    {
        EXPECT_EQ(s.masters, e.masters);
        EXPECT_EQ(s.details, e.details);
        EXPECT_EQ(s.files, e.files);
        EXPECT_EQ(s.pictures, e.pictures);
        EXPECT_EQ(s.detailFiles, e.detailFiles);
        EXPECT_EQ(s.detailPictures, e.detailPictures);
        EXPECT_EQ(s.lends, e.lends);
        EXPECT_EQ(s.stored, e.stored);
    }
    std::unique_ptr<testsupport::FileServer> depot;
    // The windows get a pointer to this client, so it has to outlive them; the tests free their
    // forms before the fixture object goes.
    TFileServerClient client;
};

// Kept in sorted order because storedFiles() sorts its result and comparing lists depends on
// order.
const QStringList allStored{"DF1", "DF2", "DP1", "DP9", "F1", "F2", "F9", "P1"};

// Calls the deletion functions directly, without windows, and compares the complete state after
// each one, so a row deleted too many is noticed as well as one left behind.
TEST_P(OutdatedData, EachItemDeletesItsRowsAndLeavesTheStoredFiles)
{
    struct Case {
        const char *what;
        std::function<outdated::Result()> run;
        State expected;
    };
    // In the first case 'A-%' matches A-0001, so M1 goes with D1, F1, P1, DF1, DP1 and L1. D9, F9
    // and DP9 go in the same run although the condition does not name them, because their archive
    // no longer exists. M2 keeps D2, F2, DF2 and its three lendings. In the last case just L1 and
    // L2 disappear, and even the rows without an archive stay.
    const QList<Case> cases = {
        {"archives by condition, with everything already left without an archive",
         [] { return outdated::DeleteArchives(QStringLiteral("(ARCHIVE_ID LIKE 'A-%')")); },
         {{"M2"}, {"D2"}, {"F2"}, {}, {"DF2"}, {}, {"L2", "L3", "L4"}, allStored}},
        {"all archive data", [] { return outdated::DeleteAllArchiveData(); }, {{}, {}, {}, {}, {}, {}, {}, allStored}},
        {"returned lendings of 2009",
         [] { return outdated::DeleteReturnedLendings(2009); },
         {{"M1", "M2"}, {"D1", "D2", "D9"}, {"F1", "F2", "F9"}, {"P1"}, {"DF1", "DF2"}, {"DP1", "DP9"}, {"L3", "L4"},
          allStored}},
    };
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases destroy the data they run on, so each one after the first rebuilds the
        // fixture. The first case uses what the test framework has already set up.
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        const outdated::Result r = c.run();
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        expectState(state(), c.expected);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_TABLE")), 1);   // users stay
    }
}

// Runs the same failing deletion twice, first by the function and then through the window. The
// second run is meaningful only because the first left both archives in place.
TEST_P(OutdatedData, AFailingStatementRollsTheItemBackAndItsFilesStay)
{
    // A table of an older version whose columns do not fit: its sweep fails after the archive,
    // its details and its documents were deleted within the item.
    exec(QStringLiteral("CREATE TABLE ZQ_MARCHIVE_DETAIL_FILE_TABLE (OTHER_ID VARCHAR(16))"));
    // Taken after the extra table is created and before the deletion, so that the rollback is
    // measured against the exact starting point.
    const State before = state();
    const outdated::Result r = outdated::DeleteArchives(QStringLiteral("(ARCHIVE_ID LIKE 'A-%')"));
    EXPECT_FALSE(r.ok);
    expectState(state(), before);   // rows and stored files as they were
    EXPECT_EQ(before.stored, allStored);

    // The window says so, and never that the data went.
    auto *f = ui::createForm<TDeleteDataForm>(nullptr);
    f->FileServerClient = &client;
    f->show();
    pump();
    f->RadioGroup1->setItemIndex(1);
    // The answers are set up before Button_ok is clicked, because the click returns only after the
    // whole chain of dialogs has been worked through. The two messages are queued inside this
    // handler, just before the click that brings them up.
    guard.form([this](QDialog *d) {
        auto *selection = qobject_cast<TDeleteArchivesForm *>(d);
        EXPECT_TRUE(selection);
        EXPECT_EQ(selection->Query->recordCount(), 2);   // "全部数据": every archive
        guard.message(ui::mrYes,
                      QStringLiteral("是否要删除全部档案资料(包括档案电子文档资料、档案借阅资料,建议删除前先做个数据备份,"
                                     "在删除了不该删除的资料有用刚做的数据备份恢复) ?"));
        guard.message(ui::mrOk, QStringLiteral("数据删除过程发生错误"));   // after the selection closed
        // The button closes the dialog itself, so the handler returns mrNone. Handlers return
        // mrCancel where the dialog is still open and has to be closed for the test to go on.
        selection->button_Ok->click();
        return int(ui::mrNone);
    });
    guard.form([](QDialog *d) {
        auto *find = qobject_cast<TZQFindForm *>(d);
        EXPECT_TRUE(find);
        find->AllDataButton->click();
        return int(ui::mrNone);
    });
    guard.form(chooseOption(2));   // 按档案名称排序
    f->Button_ok->click();
    EXPECT_TRUE(guard.allAnswered());
    expectState(state(), before);
    f->free();
}

// The file server is never asked: with it stopped, every item runs its statements and says only
// that the data went.
TEST_P(OutdatedData, WithTheFileServerStoppedEveryItemRuns)
{
    depot.reset();
    // The global port and the stored endpoint row are changed together, so the window meets the
    // closed port whichever of the two it uses.
    FileServerPort = QString::number(testsupport::freeTcpPort());   // nobody listens there
    exec(QStringLiteral("UPDATE ZQ_ARCHIVE_SERVER_TABLE SET SERVER_PORT = :PORT"), {{QStringLiteral("PORT"), FileServerPort}});
    auto *f = ui::createForm<TDeleteDataForm>(nullptr);
    f->FileServerClient = &client;
    f->show();
    pump();
    f->RadioGroup1->setItemIndex(2);
    // Just these two messages are queued, the confirmation and the success.
    guard.message(ui::mrYes, QStringLiteral("删除全部档案资料(包括档案电子文档资料、档案借阅资料) ?"));
    guard.message(ui::mrOk, QStringLiteral("数据成功删除"));
    f->Button_ok->click();
    EXPECT_TRUE(guard.allAnswered());
    // The tables are counted here directly, since state() would also ask the stopped server for
    // its files.
    for (const char *table : {"ZQ_ARCHIVE_MASTER_TABLE", "ZQ_ARCHIVE_DETAIL_TABLE", "ZQ_MARCHIVE_MASTER_FILE_TABLE",
                              "ZQ_MARCHIVE_MASTER_PICTURE_TABLE", "ZQ_DARCHIVE_MASTER_FILE_TABLE",
                              "ZQ_DARCHIVE_MASTER_PICTURE_TABLE", "ZQ_ARCHIVE_LEND_TABLE"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)), 0) << table;
    f->free();
}

// One window goes through all the options in turn, and each step starts from the rows the last one
// left: four lendings become two, two archives survive the cancelled selection, one is deleted by
// condition, and the last one survives the answer no. Moving a step changes the numbers that the
// later ones expect.
TEST_P(OutdatedData, TheWindowsAsTheUserMeetsThem)
{
    auto *f = ui::createForm<TDeleteDataForm>(nullptr);
    f->FileServerClient = &client;
    f->show();
    pump();
    EXPECT_EQ(f->caption(), QStringLiteral("数据删除选择窗口"));
    EXPECT_TRUE(f->RadioGroup1->isEnabled());
    guard.message(ui::mrOk, QStringLiteral("必须选择删除选项"));
    f->Button_ok->click();

    // The year dialog: cancelled, then 2009.
    f->RadioGroup1->setItemIndex(0);
    // Cancelling the year dialog must end the item before any statement runs, so all four lendings
    // are still counted.
    guard.form([](QDialog *) { return int(ui::mrCancel); });
    f->Button_ok->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_LEND_TABLE")), 4);
    guard.form([](QDialog *d) {
        auto *year = qobject_cast<TYearForm *>(d);
        EXPECT_TRUE(year);
        year->YearEdit->setText(QStringLiteral("2009"));
        year->Button_ok->click();
        return int(ui::mrNone);
    });
    // The note about archives not yet returned comes before the success message. It applies here:
    // L3 is of 2009 but still out, so it stays beside L4.
    guard.message(ui::mrOk, QStringLiteral("如果借出的档案未归还，该档案借阅纪录就不能删除"));
    guard.message(ui::mrOk, QStringLiteral("数据成功删除"));
    f->Button_ok->click();
    EXPECT_EQ(ids(QStringLiteral("ZQ_ARCHIVE_LEND_TABLE"), QStringLiteral("LEND_ID")), (QStringList{"L3", "L4"}));
    EXPECT_TRUE(f->YearForm);   // kept for the next run

    // The selection: a cancelled builder lists nothing and "删除" says so.
    f->RadioGroup1->setItemIndex(1);
    guard.form([this](QDialog *d) {
        auto *selection = qobject_cast<TDeleteArchivesForm *>(d);
        EXPECT_TRUE(selection);
        EXPECT_TRUE(selection->Query->isEmpty());
        guard.message(ui::mrOk, QStringLiteral("没有要被删除的档案记录"));
        // With nothing listed the button only shows the message and the selection stays open, so
        // the handler closes it with mrCancel.
        selection->button_Ok->click();
        return int(ui::mrCancel);
    });
    guard.form([](QDialog *) { return int(ui::mrCancel); });           // the condition builder
    guard.form(chooseOption(1));                                         // the sort order: 按档案编号排序
    f->Button_ok->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_MASTER_TABLE")), 2);

    // A condition: the archives it lists, the confirmation, the deletion with the files.
    f->RadioGroup1->setItemIndex(1);
    guard.form([this](QDialog *d) {
        auto *selection = qobject_cast<TDeleteArchivesForm *>(d);
        EXPECT_TRUE(selection);
        EXPECT_EQ(selection->Query->recordCount(), 1);
        EXPECT_EQ(selection->Query->fieldByName(QStringLiteral("ARCHIVE_NAME")).asString(), QStringLiteral("城建规划批复"));
        EXPECT_TRUE(selection->Label24->Caption().startsWith(QStringLiteral("查找条件：")));
        // No text is given here, so the confirmation is answered whatever its wording; the
        // failing-statement test checks the full text.
        guard.message(ui::mrYes);
        guard.message(ui::mrOk, QStringLiteral("数据成功删除"));   // after the selection closed
        selection->button_Ok->click();
        return int(ui::mrNone);
    });
    guard.form([](QDialog *d) {
        auto *find = qobject_cast<TZQFindForm *>(d);
        EXPECT_TRUE(find);
        // As the user builds it: column, relation, value, "增加", "确认[F3]".
        find->ComboBox1->setCurrentIndex(find->ComboBox1->findText(QStringLiteral("档案编号")));
        // findText returns -1 for a caption that is not in the list, which would leave the box
        // without a choice. The relation 相似 with the value "A-" finds A-0001 and not B-0001, hence
        // the single record expected in the selection.
        find->ComboBox2->setCurrentIndex(find->ComboBox2->findText(QStringLiteral("相似")));
        find->TextEdit->setText(QStringLiteral("A-"));
        find->DownButton->click();
        EXPECT_EQ(find->ListBox1->count(), 1);
        find->SureButton->click();
        return int(ui::mrNone);
    });
    guard.form(chooseOption(1));
    f->Button_ok->click();
    EXPECT_TRUE(guard.allAnswered());
    EXPECT_EQ(ids(QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID")), QStringList{"M2"});
    // M1 has just been deleted with its rows, yet F1, P1, DF1 and DP1 must still be in the store.
    EXPECT_EQ(storedFiles(), allStored);

    // All archive data: answering no keeps everything.
    f->RadioGroup1->setItemIndex(2);
    guard.message(ui::mrNo, QStringLiteral("删除全部档案资料(包括档案电子文档资料、档案借阅资料) ?"));
    f->Button_ok->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_MASTER_TABLE")), 1);
    f->free();
}

// A year typed through the digit filter that is no year ("20'9": the filter lets the quote
// through) is refused in the year dialog, which keeps it: nothing is deleted and the window never
// says that the data went.
TEST_P(OutdatedData, AYearThatIsNoNumberDeletesNothing)
{
    auto *f = ui::createForm<TDeleteDataForm>(nullptr);
    f->FileServerClient = &client;
    f->show();
    pump();
    f->RadioGroup1->setItemIndex(0);
    guard.form([this](QDialog *d) {
        auto *year = qobject_cast<TYearForm *>(d);
        EXPECT_TRUE(year);
        year->YearEdit->clear();
        year->YearEdit->setFocus();
        // Sent as key presses and not with setText, so that the text passes the filter of the box
        // as it would for a user. The result has four characters, so a check of the length alone
        // would accept it.
        QTest::keyClicks(year->YearEdit, QStringLiteral("20'9"));
        EXPECT_EQ(year->YearEdit->text(), QStringLiteral("20'9"));
        guard.message(ui::mrOk, QStringLiteral("错误的年份,正确的年份如2000年是:\"2000\""));
        year->Button_ok->click();
        EXPECT_EQ(year->YearEdit->text(), QStringLiteral("20'9"));
        // The refused dialog is still open with its text, so it is left by its own close button;
        // the lendings are counted once the click on the main window has returned.
        year->Button_Close->click();
        return int(ui::mrNone);
    });
    f->Button_ok->click();
    EXPECT_TRUE(guard.allAnswered());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_LEND_TABLE")), 4);
    f->free();
}

// Parameterised tests run only when instantiated; this line runs the suite on both backends.
ADMIN_BOTH_BACKENDS(OutdatedData);

} // namespace
