// An archive record reviewed on one desktop while another deletes it: the review is saved while
// the delete runs, and the delete, which must not remove a reviewed record, waits for it, sees it
// and is refused; the record stays with everything it holds.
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

// ROLE=review holds a review of R1 written but not yet committed while the other desktop
// deletes R1 through the archive window's delete step, then commits it.
TEST(ReviewedDelete_Desktop, ReviewsOrDeletes)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    testsupport::Responder responder;
    responder.setLenient(true);
    auto connection = testsupport::connectDesktopDatabase();
    InitSessionGlobals();
    CurrentUserName = QStringLiteral("王建国");
    CurrentUserId = QStringLiteral("001");
    IsSystemAdmin = true;
    if (testsupport::desktopSetting(QStringLiteral("ROLE")) == QLatin1String("review")) {
        testsupport::holdChangeAcrossStartLine(*connection,
            QStringLiteral("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '已审核', VERIFY_NAME = '李审核' "
                           "WHERE ARCHIVE_RECORD_ID = 'R1'"),
            800);
        return;
    }
    ServerAddress = QStringLiteral("127.0.0.1");
    FileServerPort = testsupport::desktopSetting(QStringLiteral("PORT"));
    TFileServerClient client;
    client.setReadTimeout(3000);
    client.setConnectTimeout(3000);
    auto *window = ui::createForm<TArchiveForm>(nullptr);
    window->FileServerClient = &client;
    // The window's list of the record, with its delete step.
    ArchiveMasterList list(QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'R1'"));
    TZQQuery &query = list.query;
    query.BeforeDelete = [window](db::Query &q) { window->QueryBeforeDelete(q); };
    query.OpenData();
    testsupport::waitAtStartLine();
    QThread::msleep(100);
    testsupport::report(DeleteRecordAndConfirm(query, QStringLiteral("ARCHIVE_RECORD_ID"), &client)
                            ? QStringLiteral("deleted")
                            : QStringLiteral("kept"));
    for (const QString &text : responder.messageTexts())
        testsupport::report(QStringLiteral("told: ") + text);
    window->free();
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
    const auto runs = testsupport::runDesktops(database->scratch(), QStringLiteral("ReviewedDelete_Desktop.ReviewsOrDeletes"), 2,
                                               [port](int i) {
                                                   return QStringList{i == 0 ? QStringLiteral("ROLE=review")
                                                                             : QStringLiteral("ROLE=delete"),
                                                                      QStringLiteral("PORT=") + port};
                                               });
    ASSERT_EQ(runs.size(), 2);
    for (const testsupport::DesktopRun &r : runs)
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(runs[0].lines, QStringList{QStringLiteral("committed")});
    EXPECT_EQ(runs[1].lines,
              (QStringList{QStringLiteral("kept"), QStringLiteral("told: 请确认是否删除 ?"), QStringLiteral("told: ") + kRefused}))
        << runs[1].output.toStdString();
    EXPECT_EQ(database->count(QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"), QStringLiteral("STATUS = '已审核'")), 1);
    EXPECT_EQ(database->count(QStringLiteral("ZQ_ARCHIVE_LEND_TABLE")), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReviewedDelete, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
