// An archive record reviewed on one desktop while another deletes it: the review is saved while
// the delete runs, and the delete, which must not remove a reviewed record, waits for it, sees it
// and is refused; the record stays with everything it holds. And a delete whose user has not yet
// answered its question keeps no other desktop from saving.
#include "ArchiveTestSupport.h"
#include "archive/ArchiveFormUnit.h"
#include "archive/ArchiveRulesUnit.h"
#include "lib/PasswordHashUnit.h"
#include "platform/net/Socket.h"
#include "tests/support/Desktops.h"
#include "tests/support/fileserver/FileServer.h"

#include <QThread>

using namespace archivetest;

namespace {

const QString kRefused = QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能删除档案");
const QString kQuestion = QStringLiteral("请确认是否删除 ?");

// A user who sits at the delete's question until the other desktop is done with its save.
class SlowToAnswer : public testsupport::Responder {
public:
    int messageBox(const ui::MessageRequest &request) override
    {
        if (request.text == kQuestion) {
            testsupport::waitAtStartLine(QStringLiteral("asked"));
            testsupport::waitAtStartLine(QStringLiteral("saved"));
        }
        return Responder::messageBox(request);
    }
};

// The archive window's delete step on R1, with the calling test's file server (setting PORT).
struct DeletingDesktop {
    DeletingDesktop()
    {
        ServerAddress = QStringLiteral("127.0.0.1");
        FileServerPort = testsupport::desktopSetting(QStringLiteral("PORT"));
        client.setReadTimeout(3000);
        client.setConnectTimeout(3000);
        window->FileServerClient = &client;
        list.query.BeforeDelete = [this](db::Query &q) { window->QueryBeforeDelete(q); };
        list.query.OpenData();
    }
    ~DeletingDesktop() { window->free(); }
    // "deleted" or "kept".
    QString deleteRecord()
    {
        return DeleteRecordAndConfirm(list.query, QStringLiteral("ARCHIVE_RECORD_ID"), &client) ? QStringLiteral("deleted")
                                                                                               : QStringLiteral("kept");
    }
    TFileServerClient client;
    TArchiveForm *window = ui::createForm<TArchiveForm>(nullptr);
    ArchiveMasterList list{QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R1'")};
};

// ROLE=review holds a review of R1 written but not yet committed while the other desktop
// deletes R1 through the archive window's delete step, then commits it.
TEST(ReviewedDelete_Desktop, ReviewsOrDeletes)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    testsupport::Responder responder;
    responder.setLenient(true);
    auto connection = testsupport::connectDesktopDatabase();
    startArchiveSession();
    if (testsupport::holdReviewWhenAsked(*connection, QStringLiteral("R1")))
        return;
    DeletingDesktop desktop;
    testsupport::waitAtStartLine();
    QThread::msleep(100);
    testsupport::report(desktop.deleteRecord());
    for (const QString &text : responder.messageTexts())
        testsupport::report(QStringLiteral("told: ") + text);
}

// ROLE=delete deletes R1 through the archive window's delete step and sits at its question until
// ROLE=save has saved a new name of R2 (through the archive list's query), then answers yes.
TEST(DeleteQuestion_Desktop, DeletesOrSaves)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    SlowToAnswer responder;
    responder.setLenient(true);
    auto connection = testsupport::connectDesktopDatabase();
    startArchiveSession();
    if (testsupport::desktopSetting(QStringLiteral("ROLE")) == QLatin1String("save")) {
        ArchiveMasterList list(QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R2'"));
        TZQQuery &query = list.query;
        query.OpenData();
        testsupport::waitAtStartLine();
        testsupport::waitAtStartLine(QStringLiteral("asked"));
        try {
            query.EditData();
            query.fieldByName(QStringLiteral("ARCHIVE_NAME")).setAsString(QStringLiteral("工资表"));
            query.SaveData();
            testsupport::report(QStringLiteral("saved"));
        } catch (const std::exception &) {
            testsupport::report(QStringLiteral("refused: ") + responder.messageTexts().join(QLatin1Char('|')));
        }
        testsupport::waitAtStartLine(QStringLiteral("saved"));
        return;
    }
    DeletingDesktop desktop;
    testsupport::waitAtStartLine();
    testsupport::report(desktop.deleteRecord());
}

class ReviewedDelete : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        database = std::make_unique<ArchiveDatabase>(GetParam());
        database->exec(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                                      "VALUES ('001', '王建国', :PW, '是', '有效')"),
                       {{QStringLiteral("PW"), HashPassword(QStringLiteral("1"))}});
        database->addType(QStringLiteral("001"), QStringLiteral("文书档案"), QStringLiteral("G001"));
        database->addArchive(QStringLiteral("R1"), QStringLiteral("001"), QStringLiteral("A-1"), QStringLiteral("会计凭证"));
        database->exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME) "
                                      "VALUES ('L1', 'R1', '赵敏')"));
        server = std::make_unique<testsupport::FileServer>();
        server->publish();
    }
    std::unique_ptr<ArchiveDatabase> database;
    std::unique_ptr<testsupport::FileServer> server;
};

TEST_P(ReviewedDelete, ARecordReviewedWhileItIsDeletedIsKept)
{
    const QString port = QString::number(server->port());
    const testsupport::DesktopRun deleter = testsupport::runBesideAHeldReview(
        database->scratch(), QStringLiteral("ReviewedDelete_Desktop.ReviewsOrDeletes"), QStringLiteral("delete"),
        {QStringLiteral("PORT=") + port});
    EXPECT_EQ(deleter.lines,
              (QStringList{QStringLiteral("kept"), QStringLiteral("told: 请确认是否删除 ?"), QStringLiteral("told: ") + kRefused}))
        << deleter.output.toStdString();
    EXPECT_EQ(database->count(QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"), QStringLiteral("STATUS = '已审核'")), 1);
    EXPECT_EQ(database->count(QStringLiteral("ZQ_ARCHIVE_LEND_TABLE")), 1);
}

TEST_P(ReviewedDelete, ADeleteWaitingForItsAnswerLetsAnotherDesktopSave)
{
    database->addArchive(QStringLiteral("R2"), QStringLiteral("001"), QStringLiteral("A-2"), QStringLiteral("工资单"));
    const QString port = QString::number(server->port());
    const auto runs = testsupport::runDesktops(database->scratch(), QStringLiteral("DeleteQuestion_Desktop.DeletesOrSaves"), 2,
                                               [port](int i) {
                                                   return QStringList{i == 0 ? QStringLiteral("ROLE=delete")
                                                                             : QStringLiteral("ROLE=save"),
                                                                      QStringLiteral("PORT=") + port};
                                               });
    ASSERT_EQ(runs.size(), 2);
    for (const testsupport::DesktopRun &r : runs)
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(runs[1].lines, QStringList{QStringLiteral("saved")}) << runs[1].output.toStdString();
    EXPECT_EQ(runs[0].lines, QStringList{QStringLiteral("deleted")}) << runs[0].output.toStdString();
    EXPECT_EQ(database->value(QStringLiteral("SELECT ARCHIVE_NAME FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R2'"))
                  .toString(),
              QStringLiteral("工资表"));
    EXPECT_EQ(database->count(QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID = 'R1'")), 0);
    EXPECT_EQ(database->count(QStringLiteral("ZQ_ARCHIVE_LEND_TABLE")), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReviewedDelete, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
