// The same staged records put into the archive by two desktops at the same moment (processes of
// their own, with their files uploaded to one real file server), by single verification and by
// the batch, in every numbering mode; and a staged record deleted on one desktop (a single delete,
// the batch delete, a delete held open and then committed or rolled back) while another verifies
// it; also two users of one computer (one workstation number); and a staged record whose edit
// another desktop saved after the verifying desktop's list read it. Whatever the order: each record in
// the archive once, with its attachment rows once and its files stored once (nothing uploaded left
// behind), the desktop that came too late told that the record is gone, its list without it,
// nothing half-written.
#include "ManagerFixture.h"

#include "lib/FileServerUnit.h"
#include "tests/support/Desktops.h"

#include <QDir>
#include <QFile>
#include <QThread>

using namespace intaketest;
using archivetest::answerChoice;
using archivetest::answerFindAll;
using testsupport::Responder;

namespace {

const QString kGone = QStringLiteral("该记录已被其它用户删除或在其它窗口被删除");
const QString kBatchDone = QStringLiteral("数据导入审核完成");
const QString kBatchGone = QStringLiteral("数据导入审核完成,没导入的资料是下面的原因造成的\n\r") + kGone;
const QString kDeleteQuestion = QStringLiteral("请确认是否删除 ?");
const QString kDeleted = QStringLiteral("数据删除完成");
const QString kChanged = QStringLiteral("数据已被其它用户修改,请重新查找刷新该记录,查看其它用户修改后的数据");
const QString kEditedName = QStringLiteral("会议纪要1(已改)");

// Message texts travel as one reported line each.
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}

// A delete of staged record S1 written in a transaction held open until the other desktop has
// started, then ended as HOLD says (commit or rollback).
void holdDelete(db::Database &database)
{
    database.startTransaction();
    database.execute(QStringLiteral("DELETE FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'S1'"));
    testsupport::waitAtStartLine();
    QThread::msleep(800);
    if (testsupport::desktopSetting(QStringLiteral("HOLD")) == QLatin1String("rollback"))
        database.rollback();
    else
        database.commit();
    testsupport::report(QStringLiteral("held"));
}

} // namespace

// The part of one desktop: ROLE verify (the current record), batch (批量导入审核), delete (the
// current record), batchdelete (批量删除), hold or edit (S1's name saved as from the staging
// dialog, committed after the other desktop started), on the intake manager showing category 001001
// in numbering mode MODE, the files taken from BASE and uploaded to the file server on PORT.
// Reports what its list shows afterwards and every message it was shown.
TEST(VerifyDesktops_Desktop, Acts)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    Responder responder;
    responder.setLenient(true);
    auto connection = testsupport::connectDesktopDatabase();
    initIntakeSession();
    // Each computer of an office has a workstation number of its own; two users of one computer
    // (COMPUTER given) share its number.
    const QString computer = testsupport::desktopSetting(QStringLiteral("COMPUTER"));
    ComputerId = computer.isEmpty() ? QString::number(7 + testsupport::desktopIndex()) : computer;
    const QString role = testsupport::desktopSetting(QStringLiteral("ROLE"));
    if (role == QLatin1String("hold")) {
        holdDelete(*connection);
        return;
    }
    if (role == QLatin1String("edit")) {
        testsupport::holdChangeAcrossStartLine(
            *connection,
            QStringLiteral("UPDATE ZQ_TARCHIVE_MASTER_TABLE SET ARCHIVE_NAME = '") + kEditedName
                + QStringLiteral("' WHERE ARCHIVE_RECORD_ID = 'S1'"),
            800);
        return;
    }
    ServerAddress = QStringLiteral("127.0.0.1");
    FileServerPort = testsupport::desktopSetting(QStringLiteral("PORT"));
    TFileServerClient client;
    client.setReadTimeout(5000);
    client.setConnectTimeout(5000);
    answerFindAll(responder);
    auto *window = ui::createForm<TIntoArchiveForm>(nullptr);
    const auto freed = qScopeGuard([window] { window->free(); });
    IntakeWindow = window;
    window->FileServerClient = &client;
    window->show();
    pump();
    NumberingMode = testsupport::desktopSetting(QStringLiteral("MODE")).toInt();
    window->BuildCheckArray();
    selectNode(window, QStringLiteral("001001"));
    testsupport::report(QStringLiteral("before ") + listedColumn(window).join(QLatin1Char(',')));
    const QString base = testsupport::desktopSetting(QStringLiteral("BASE"));
    if (role == QLatin1String("batch") || role == QLatin1String("batchdelete"))
        answerChoice(responder, role == QLatin1String("batch") ? 1 : 2);
    if (role == QLatin1String("verify") || role == QLatin1String("batch"))
        responder.folder(base);
    const qsizetype before = responder.messageTexts().size();
    testsupport::waitAtStartLine();
    if (role == QLatin1String("verify"))
        window->button_check->performClick();
    else if (role == QLatin1String("delete") || role == QLatin1String("latedelete")) {
        if (role == QLatin1String("latedelete"))
            QThread::msleep(1500);   // after the other desktop put the record in
        window->button_delete->performClick();
    }
    else
        window->Button_Other->performClick();
    EXPECT_TRUE(responder.allAnswered());
    testsupport::report(QStringLiteral("after ") + listedColumn(window).join(QLatin1Char(',')));
    testsupport::report(QStringLiteral("names ") + listedColumn(window, QStringLiteral("ARCHIVE_NAME")).join(QLatin1Char(',')));
    for (const QString &text : responder.messageTexts().mid(before))
        testsupport::report(QStringLiteral("told: ") + oneLine(text));
}

namespace {

class VerifyDesktops : public FilesManagerTest {
protected:
    void SetUp() override
    {
        FilesManagerTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        database->exec("UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_ITERATION = 0");
    }
    // Staged records S1 ... Sn of 001001, each with a picture and a folder of two documents.
    void stage(int records)
    {
        database->exec("DELETE FROM ZQ_TARCHIVE_MASTER_TABLE");
        for (const QString &stored : QDir(server->storeDir()).entryList(QDir::Files))
            QFile::remove(server->storeDir() + "/" + stored);
        for (const char *table : {"ZQ_ARCHIVE_MASTER_TABLE", "ZQ_MARCHIVE_MASTER_PICTURE_TABLE",
                                  "ZQ_MARCHIVE_MASTER_FILE_TABLE"})
            database->exec(QStringLiteral("DELETE FROM ") + table);
        for (int i = 1; i <= records; ++i) {
            const QString volume = QStringLiteral("卷%1").arg(i);
            for (const QString &file : {volume + "/封面.jpg", volume + "/文件/合同.pdf", volume + "/文件/清单.xls"})
                put(file, 20000 + 1000 * i);
            addStaged(QStringLiteral("S%1").arg(i), "001001", QStringLiteral("WS-%1").arg(i), QStringLiteral("会议纪要%1").arg(i),
                      {{"ARCHIVE_PICTURE_DIR", volume + "/封面.jpg"}, {"ARCHIVE_FILE_DIR", volume + "/文件"}});
        }
    }
    // Every staged record of stage(records) is gone from the staging store; `verified` says
    // whether it is in the archive (-1: either): then once, with one picture row and two
    // document rows, whose files are each stored once; no other file is stored.
    void expectOnce(int records, int verified)
    {
        EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), 0);
        int attachments = 0;
        for (int i = 1; i <= records; ++i) {
            SCOPED_TRACE(i);
            const QStringList ids =
                column("SELECT ARCHIVE_RECORD_ID FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = :A", {{"A", QStringLiteral("WS-%1").arg(i)}});
            if (verified >= 0) {
                EXPECT_EQ(ids.size(), verified);
            }
            ASSERT_LE(ids.size(), 1);
            if (ids.isEmpty())
                continue;
            const QStringList pictures = column(
                "SELECT PICTURE_RECORD_ID FROM ZQ_MARCHIVE_MASTER_PICTURE_TABLE WHERE ARCHIVE_RECORD_ID = :O", {{"O", ids[0]}});
            const QStringList files =
                column("SELECT FILE_RECORD_ID FROM ZQ_MARCHIVE_MASTER_FILE_TABLE WHERE ARCHIVE_RECORD_ID = :O", {{"O", ids[0]}});
            EXPECT_EQ(pictures.size(), 1);
            EXPECT_EQ(files.size(), 2);
            for (const QString &id : pictures + files)
                EXPECT_TRUE(QFile::exists(server->path(id))) << id.toStdString();
            attachments += int(pictures.size() + files.size());
        }
        EXPECT_EQ(database->count("ZQ_MARCHIVE_MASTER_PICTURE_TABLE") + database->count("ZQ_MARCHIVE_MASTER_FILE_TABLE"),
                  attachments);
        server->deletionPass();
        EXPECT_EQ(storedFiles(), attachments) << "no upload left behind";
    }
    QList<testsupport::DesktopRun> run(const QStringList &roles, int mode, const QString &hold = {},
                                       const QString &computer = {})
    {
        const QString port = QString::number(server->port());
        return testsupport::runDesktops(database->scratch(), QStringLiteral("VerifyDesktops_Desktop.Acts"), int(roles.size()),
                                        [&](int i) {
                                            return QStringList{"ROLE=" + roles[i], "PORT=" + port, "BASE=" + base,
                                                               "MODE=" + QString::number(mode), "HOLD=" + hold,
                                                               "COMPUTER=" + computer};
                                        });
    }
};

// What a desktop was told after its step.
QStringList told(const testsupport::DesktopRun &run)
{
    QStringList out;
    for (const QString &line : run.lines)
        if (line.startsWith(QStringLiteral("told: ")))
            out << line.mid(6);
    return out;
}

QString listedAfter(const testsupport::DesktopRun &run)
{
    for (const QString &line : run.lines)
        if (line.startsWith(QStringLiteral("after")))
            return line.mid(5).trimmed();
    return QStringLiteral("(no list)");
}

TEST_P(VerifyDesktops, EachStagedRecordIntoTheArchiveOnceWhoeverComesFirst)
{
    struct Case {
        QString name;
        QStringList roles;
        int mode;
        int records;
        QString hold;
        int verified;   // 1, 0, -1: either
    };
    const Case cases[] = {
        {"two verify, unique numbers", {"verify", "verify"}, 0, 1, {}, 1},
        {"two verify, unique in the first-level category", {"verify", "verify"}, 1, 1, {}, 1},
        {"two verify, unique in the category", {"verify", "verify"}, 2, 1, {}, 1},
        {"two verify, numbers need not be unique", {"verify", "verify"}, 3, 1, {}, 1},
        {"two batches, unique numbers", {"batch", "batch"}, 0, 4, {}, 1},
        {"two batches, numbers need not be unique", {"batch", "batch"}, 3, 4, {}, 1},
        {"verify beside a batch", {"verify", "batch"}, 3, 3, {}, 1},
        {"deleted while verified", {"hold", "verify"}, 0, 1, "commit", 0},
        {"deleted while verified, numbers need not be unique", {"hold", "verify"}, 3, 1, "commit", 0},
        {"deleted while the batch verifies", {"hold", "batch"}, 3, 1, "commit", 0},
        {"a delete rolled back while verified", {"hold", "verify"}, 3, 1, "rollback", 1},
        {"delete beside verify", {"delete", "verify"}, 3, 1, {}, -1},
        {"deleted after it was verified", {"latedelete", "verify"}, 0, 1, {}, 1},
        {"batch delete beside verify", {"batchdelete", "verify"}, 0, 1, {}, -1},
        {"batch delete beside the batch", {"batchdelete", "batch"}, 3, 3, {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        stage(c.records);
        const auto runs = run(c.roles, c.mode, c.hold);
        ASSERT_EQ(runs.size(), c.roles.size());
        int gone = 0;
        for (int i = 0; i < runs.size(); ++i) {
            const testsupport::DesktopRun &r = runs[i];
            const QString role = c.roles[i];
            SCOPED_TRACE(role.toStdString());
            EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
            const QStringList shown = told(r);
            if (role == "hold") {
                EXPECT_EQ(r.lines, QStringList{"held"}) << r.output.toStdString();
                continue;
            }
            EXPECT_TRUE(r.lines.value(0).startsWith("before WS-1")) << r.output.toStdString();
            // The record acted on has left every list; the batches read their lists again.
            if (role != "batch") {
                EXPECT_FALSE(listedAfter(r).split(',').contains("WS-1")) << r.output.toStdString();
            } else {
                EXPECT_EQ(listedAfter(r), QString()) << r.output.toStdString();
            }
            if (role == "verify") {
                EXPECT_TRUE(shown.isEmpty() || shown == QStringList{kGone}) << shown.join(" | ").toStdString();
                gone += shown == QStringList{kGone};
            } else if (role == "batch") {
                EXPECT_TRUE(shown == QStringList{kBatchDone} || shown == QStringList{oneLine(kBatchGone)})
                    << shown.join(" | ").toStdString();
            } else if (role == "delete" || role == "latedelete") {
                EXPECT_TRUE(shown == QStringList{kDeleteQuestion} || shown == (QStringList{kDeleteQuestion, kGone}))
                    << shown.join(" | ").toStdString();
                gone += shown.size() == 2;
            } else if (role == "batchdelete") {
                EXPECT_EQ(shown.value(shown.size() - 1), kDeleted) << shown.join(" | ").toStdString();
            }
        }
        if (c.roles == QStringList{"verify", "verify"} || c.roles[0] == "delete" || c.roles[0] == "latedelete"
            || (c.hold == "commit" && c.roles[1] == "verify")) {
            EXPECT_EQ(gone, 1) << "one desktop put the record in or deleted it, the other was told";
        }
        expectOnce(c.records, c.verified);
    }
}

// Another desktop saved an edit of S1 after this desktop's list read it: the verification writes
// nothing for S1 (the old values would go into the archive and the edit be lost with the staged
// row), takes its uploads back, tells the user and shows the record as stored; the batch puts the
// other records in and says why S1 stayed.
TEST_P(VerifyDesktops, AStagedRecordEditedMeanwhileStaysWithTheEdit)
{
    struct Case {
        const char *name;
        QString role;
        int records;
        QString shown;
    };
    const Case cases[] = {
        {"verify", "verify", 1, kChanged},
        {"batch", "batch", 3,
         oneLine(QStringLiteral("数据导入审核完成,没导入的资料是下面的原因造成的\n\r") + kChanged)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stage(c.records);
        const auto runs = run({"edit", c.role}, 3);
        ASSERT_EQ(runs.size(), 2);
        EXPECT_EQ(runs[0].lines, QStringList{"committed"}) << runs[0].output.toStdString();
        const testsupport::DesktopRun &r = runs[1];
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_TRUE(r.lines.value(0).startsWith("before WS-1")) << r.output.toStdString();
        EXPECT_EQ(told(r), QStringList{c.shown});
        EXPECT_EQ(listedAfter(r), "WS-1") << r.output.toStdString();
        EXPECT_TRUE(r.lines.contains("names " + kEditedName)) << r.output.toStdString();

        EXPECT_EQ(column("SELECT ARCHIVE_NAME FROM ZQ_TARCHIVE_MASTER_TABLE"), QStringList{kEditedName});
        EXPECT_EQ(column("SELECT ARCHIVE_ID FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = 'WS-1'"), QStringList());
        database->exec("DELETE FROM ZQ_TARCHIVE_MASTER_TABLE");
        // The others went in once; S1's uploads were taken back.
        expectOnce(c.records, -1);
        EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE"), c.records - 1);
    }
}

// Two users of one computer share its workstation number: the files both upload at once keep
// ids of their own, and the one that came too late takes back only its own.
TEST_P(VerifyDesktops, TwoUsersOfOneComputerKeepEveryStoredFile)
{
    struct Case {
        const char *name;
        QStringList roles;
        int records;
    };
    const Case cases[] = {
        {"two batches", {"batch", "batch"}, 4},
        {"verify beside a batch", {"verify", "batch"}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stage(c.records);
        const auto runs = run(c.roles, 3, {}, QStringLiteral("7"));
        ASSERT_EQ(runs.size(), c.roles.size());
        for (const testsupport::DesktopRun &r : runs)
            EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        expectOnce(c.records, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, VerifyDesktops, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
