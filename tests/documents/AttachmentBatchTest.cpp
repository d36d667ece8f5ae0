// The batch command of the attachment lists against a real file server: many files added at
// once (ids that fit and never collide, orders that continue, a failure at one file keeping the
// files before it), every file shown exported into a folder, every row shown deleted, the stop
// button, and the refusals; two users of one computer adding at once; and the ids of batch rows
// as a table.
#include "DocumentsFixture.h"

#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "documents/AttachmentFilesUnit.h"
#include "documents/EditArchivesFileFormUnit.h"
#include "documents/SelectArchivesMasterFileFormUnit.h"
#include "lib/ZQThreadUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/ui/Controls.h"
#include "tests/support/Desktops.h"

#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QSet>
#include <QThread>
#include <memory>

using namespace documentstest;
using testsupport::Responder;

namespace {


// Presses "停止" of the progress window once the dataset event has fired n times: the command
// sees it at its next check.
void stopAfter(TZQThread &progress, db::DataSetNotifyEvent &event, int n)
{
    auto fired = std::make_shared<int>(0);
    event = [kept = event, fired, n, &progress](db::Query &q) {
        if (kept)
            kept(q);
        if (++*fired == n && progress.form())
            progress.form()->button_closeClick();
    };
}

class AttachmentBatch : public DocumentsTest {
public:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        startFileServer();
        archive("A1", "2024-001", "基建合同");
        archive("A3", "2024-003", "会计凭证", QStringLiteral("已审核"));
        detail("A3", "D31", "0001", "凭证一");
        masters = archiveQuery();
    }
    void TearDown() override
    {
        if (list)
            list->free();
        list = nullptr;
        details.reset();
        masters.reset();
        DocumentsTest::TearDown();
    }
    TSelectAttachmentListForm *open(TAttachmentKind kind, const QString &archiveRecordId = QStringLiteral("A1"))
    {
        masters->first();
        while (!masters->eof() && masters->fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")).asString() != archiveRecordId)
            masters->next();
        if (AttachmentKindInfo(kind).Detail)
            details = detailQuery(archiveRecordId);
        list = showList(kind, masters.get(), details.get(), client, &progress);
        return list;
    }
    QStringList files(int n, const QString &stem, int emptyAt = 0)
    {
        QStringList out;
        for (int i = 1; i <= n; ++i)
            out << localFile(QStringLiteral("批量/%1%2.dat").arg(stem).arg(i, 3, 10, QLatin1Char('0')),
                             i == emptyAt ? QByteArray() : bytesOf(stem + QString::number(i), 1000 + 37 * i));
        return out;
    }
    struct Row {
        QString id, title;
        int order;
    };
    QList<Row> rows(const QString &table = QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"),
                    const QString &what = QStringLiteral("FILE"))
    {
        QList<Row> out;
        std::unique_ptr<db::Query> q = OpenAdoSql(*other,
            QStringLiteral("SELECT %1_RECORD_ID, %1_TITLE_NAME, %1_ORDER FROM %2 ORDER BY %1_ORDER").arg(what, table));
        for (q->first(); !q->eof(); q->next())
            out.append({q->fieldList().at(0)->asString(), q->fieldList().at(1)->asString(),
                        q->fieldList().at(2)->value().toInt()});
        return out;
    }

    std::unique_ptr<TZQQuery> masters, details;
    TSelectAttachmentListForm *list = nullptr;
    TZQThread progress;
};

} // namespace

TEST_P(AttachmentBatch, ManyFilesGetIdsThatFitAndNeverCollideAndOrdersThatContinue)
{
    attachmentRow(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("A1"), QStringLiteral("B3240506080000"),
                  QStringLiteral("已有.pdf"), 4);
    const QStringList chosen = files(120, QStringLiteral("卷宗"));
    Responder responder;
    open(TAttachmentKind::MasterFile);
    choose(responder, 1);
    responder.files(chosen);
    list->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
    const QList<Row> all = rows();
    ASSERT_EQ(all.size(), 121);
    QSet<QString> ids;
    for (int i = 1; i <= 120; ++i) {
        const Row &r = all.at(i);
        EXPECT_EQ(r.order, 4 + i);
        EXPECT_EQ(r.title, QFileInfo(chosen.at(i - 1)).fileName());
        EXPECT_EQ(r.id.length(), 16) << r.id.toStdString();
        EXPECT_TRUE(r.id.startsWith(QLatin1String("B03"))) << r.id.toStdString();
        ids.insert(r.id.toUpper());
        EXPECT_EQ(stored(r.id), contents(chosen.at(i - 1))) << i;
    }
    EXPECT_EQ(ids.size(), 120);
    EXPECT_FALSE(list->Query->SilentEdit);
    EXPECT_FALSE(list->Query->controlsDisabled());
    EXPECT_EQ(list->Query->state(), db::dsBrowse);
    EXPECT_FALSE(progress.Active());
    EXPECT_EQ(list->Query->recordCount(), 121);

    // The list's own rules are back: a single add gets its 14-character id and the next order.
    list->Query->AppendData();
    EXPECT_EQ(list->Query->fieldByName(QStringLiteral("FILE_RECORD_ID")).asString().length(), 14);
    EXPECT_EQ(list->Query->fieldByName(QStringLiteral("FILE_ORDER")).value().toInt(), 125);
    list->Query->CancelData();

    // A second batch in the same minute carries on after the numbers already handed out.
    choose(responder, 1);
    responder.files(files(3, QStringLiteral("续")));
    list->button_save->performClick();
    QSet<QString> after;
    for (const Row &r : rows())
        after.insert(r.id.toUpper());
    EXPECT_EQ(after.size(), 124);
}

TEST_P(AttachmentBatch, AFailureAtOneFileKeepsTheFilesBeforeIt)
{
    const QStringList chosen = files(6, QStringLiteral("图"), 4);
    Responder responder;
    open(TAttachmentKind::MasterPicture);
    choose(responder, 1);
    responder.files(chosen)
        .message(ui::mrOk, QStringLiteral("文件长度是零,不能保存"))
        .message(ui::mrOk, QStringLiteral("电子图片保存过程发生错误"));
    list->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
    const QList<Row> kept = rows(QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("PICTURE"));
    ASSERT_EQ(kept.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(stored(kept.at(i).id), contents(chosen.at(i)));
    EXPECT_TRUE(server->store().pendingDeletes().isEmpty());
    EXPECT_FALSE(list->Query->SilentEdit);
    EXPECT_FALSE(list->Query->controlsDisabled());
    EXPECT_FALSE(progress.Active());
    EXPECT_EQ(list->Query->recordCount(), 3);

    // Stopped after two files: those two stay.
    exec(QStringLiteral("DELETE FROM ZQ_MARCHIVE_MASTER_PICTURE_TABLE"));
    list->ShowOwnerFiles();
    const QStringList more = files(8, QStringLiteral("停"));
    choose(responder, 1);
    responder.files(more);
    stopAfter(progress, list->Query->AfterPost, 2);
    list->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(count(QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE")), 2);
    EXPECT_FALSE(list->Query->SilentEdit);
}

TEST_P(AttachmentBatch, AReviewedArchiveRefusesAddAndDeleteButExports)
{
    struct Case {
        TAttachmentKind kind;
        int option;
        const char *message;
    };
    const Case cases[] = {
        {TAttachmentKind::MasterFile, 1, "状态是 已审核 的档案不可以增加电子文档"},
        {TAttachmentKind::MasterFile, 3, "状态是 已审核 的档案不可以删除电子文档"},
        {TAttachmentKind::DetailPicture, 1, "状态是 已审核 的档案不可以增加电子图片"},
        {TAttachmentKind::DetailPicture, 3, "状态是 已审核 的档案不可以删除电子图片"},
    };
    for (const Case &c : cases) {
        Responder responder;
        open(c.kind, QStringLiteral("A3"));
        choose(responder, c.option);
        responder.message(ui::mrOk, QString::fromUtf8(c.message));
        list->button_save->performClick();
        EXPECT_TRUE(responder.allAnswered()) << c.message;
        // An empty list exports at once and says so.
        const QString folder = QDir(local.path()).filePath(QStringLiteral("空"));
        QDir().mkpath(folder);
        choose(responder, 2);
        responder.folder(folder).message(ui::mrOk, AttachmentWords(c.kind).ExportDone + folder);
        list->button_save->performClick();
        EXPECT_TRUE(responder.allAnswered()) << c.message;
        list->free();
        list = nullptr;
    }
}

// ROLE=review holds a review of A1 written but not yet committed while the other desktop runs a
// batch of A1's document list (OPTION=1: adds the FILES, 3: deletes every row shown), then
// commits it. The batch desktop reports what it was told. ROLE=single adds the first of the FILES
// through the add dialog with the drawn id set to STAMP (as when two desktops drew the same
// second) and reports whether the row was saved, then what it was told.
TEST(AttachmentReviewed_Desktop, ReviewsOrRunsABatch)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    Responder responder;
    responder.setLenient(true);
    auto connection = testsupport::connectDesktopDatabase();
    startSession();
    if (testsupport::holdReviewWhenAsked(*connection, QStringLiteral("A1")))
        return;
    TFileServerClient client;
    reachTestFileServer(client);
    TZQThread progress;
    std::unique_ptr<TZQQuery> masters = DocumentsTest::archiveQuery();
    auto *list = showList(TAttachmentKind::MasterFile, masters.get(), nullptr, client, &progress);
    const QStringList files = testsupport::desktopSetting(QStringLiteral("FILES")).split(QLatin1Char('|'));
    if (testsupport::desktopSetting(QStringLiteral("ROLE")) == QLatin1String("single")) {
        responder.form([&](QDialog *d) {
            auto *dialog = qobject_cast<TEditAttachmentForm *>(d);
            if (!dialog)
                return int(ui::mrCancel);
            responder.file(files.value(0));
            dialog->ZQDBComboEdit1->DoButtonClick();
            dialog->EditDataSet->fieldByName(QStringLiteral("FILE_RECORD_ID"))
                .setAsString(testsupport::desktopSetting(QStringLiteral("STAMP")));
            testsupport::waitAtStartLine();
            dialog->button_save->performClick();
            const bool open = dialog->EditDataSet->state() == db::dsInsert || dialog->EditDataSet->state() == db::dsEdit;
            if (open)
                dialog->button_cancel->performClick();
            testsupport::report(open ? QStringLiteral("kept") : QStringLiteral("saved"));
            return int(ui::mrCancel);
        });
        list->button_add->performClick();
    } else {
        const int option = testsupport::desktopSetting(QStringLiteral("OPTION")).toInt();
        choose(responder, option);
        if (option == 1)
            responder.files(files);
        else
            responder.message(ui::mrYes, QStringLiteral("是否删除显示的全部电子文档 ?"));
        testsupport::waitAtStartLine();
        QThread::msleep(100);
        try {
            list->button_save->performClick();
        } catch (const core::Abort &) {
        }
    }
    for (const QString &text : responder.messageTexts())
        testsupport::report(QStringLiteral("told: ") + text);
    list->free();
}

TEST_P(AttachmentBatch, ABatchWhileTheArchiveIsReviewedOnAnotherDesktopChangesNothing)
{
    for (const char *id : {"B3240506080001", "B3240506080002"}) {
        store(QString::fromLatin1(id), bytesOf(QString::fromLatin1(id)));
        attachmentRow(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("A1"), QString::fromLatin1(id),
                      QStringLiteral("合同%1.pdf").arg(id), 1);
    }
    struct Case {
        int option;
        const char *told;
    };
    const Case cases[] = {
        {1, "状态是 已审核 的档案不可以增加电子文档"},
        {3, "状态是 已审核 的档案不可以删除电子文档"},
    };
    const QString port = QString::number(server->port());
    const QString chosen = files(2, QStringLiteral("卷宗")).join(QLatin1Char('|'));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        const testsupport::DesktopRun batch = testsupport::runBesideAHeldReview(
            *scratch, QStringLiteral("AttachmentReviewed_Desktop.ReviewsOrRunsABatch"), QStringLiteral("batch"),
            {QStringLiteral("OPTION=%1").arg(c.option), QStringLiteral("FILES=") + chosen, QStringLiteral("PORT=") + port});
        EXPECT_TRUE(batch.lines.contains(QStringLiteral("told: ") + QString::fromUtf8(c.told))) << batch.output.toStdString();
        EXPECT_EQ(count(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID = 'A1'")), 2);
        server->deletionPass();
        EXPECT_TRUE(isStored(QStringLiteral("B3240506080001")));
        EXPECT_TRUE(isStored(QStringLiteral("B3240506080002")));
        EXPECT_EQ(QDir(server->storeDir()).entryList(QDir::Files).size(), 2);
        exec(QStringLiteral("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '未审核' WHERE ARCHIVE_RECORD_ID = 'A1'"));
    }
}

// The archive deleted on another desktop while its list runs a batch of additions: the first save
// is refused as a record gone, the batch ends there, and neither a row nor a stored file is left.
TEST_P(AttachmentBatch, ABatchForAnArchiveDeletedMeanwhileAddsNothing)
{
    Responder responder;
    open(TAttachmentKind::MasterFile);
    other->execute(QStringLiteral("DELETE FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'A1'"));
    choose(responder, 1);
    responder.files(files(3, QStringLiteral("卷宗"))).message(ui::mrOk, zqquery::RowGoneMessage);
    list->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(list->Query->state(), db::dsBrowse);
    server->deletionPass();
    EXPECT_TRUE(QDir(server->storeDir()).entryList(QDir::Files).isEmpty());
}

TEST_P(AttachmentBatch, ExportWritesEveryFileShownIntoTheFolder)
{
    const char *titles[] = {"会议纪要.doc", "批复.pdf", "会议纪要.doc", "附件.xls"};
    for (int i = 0; i < 4; ++i) {
        const QString id = QStringLiteral("B324050608000%1").arg(i);
        store(id, bytesOf(QString::number(i), 40000 + i));
        attachmentRow(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("A1"), id, QString::fromUtf8(titles[i]),
                      i + 1);
    }
    Responder responder;
    open(TAttachmentKind::MasterFile);
    const QString folder = QDir(local.path()).filePath(QStringLiteral("导出"));
    QDir().mkpath(folder);
    choose(responder, 2);
    responder.folder(folder).message(ui::mrOk, QStringLiteral("电子文档已经成功导出到") + folder);
    list->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"会议纪要.doc", "批复.pdf", "附件.xls"}));
    // Two rows of one title: the later one's file.
    EXPECT_EQ(contents(folder + QStringLiteral("/会议纪要.doc")), bytesOf(QStringLiteral("2"), 40002));
    EXPECT_EQ(contents(folder + QStringLiteral("/附件.xls")), bytesOf(QStringLiteral("3"), 40003));
    EXPECT_FALSE(progress.Active());

    // Stopped after the first file: no success message, what was written stays.
    const QString second = QDir(local.path()).filePath(QStringLiteral("导出二"));
    QDir().mkpath(second);
    choose(responder, 2);
    responder.folder(second);
    stopAfter(progress, list->Query->AfterScroll, 2);   // the move to the first row, then the next
    list->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(QDir(second).entryList(QDir::Files), QStringList{"会议纪要.doc"});

    // A file the server does not have ends the export with the message.
    exec(QStringLiteral("UPDATE ZQ_MARCHIVE_MASTER_FILE_TABLE SET FILE_RECORD_ID = 'B3999999999999' WHERE FILE_ORDER = 2"));
    list->ShowOwnerFiles();
    choose(responder, 2);
    responder.folder(second)
        .message(ui::mrOk, QStringLiteral("文件不存在"))
        .message(ui::mrOk, QStringLiteral("电子文档导出过程发生错误"));
    list->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(AttachmentBatch, DeleteRemovesEveryRowShownWithItsFile)
{
    for (int i = 0; i < 5; ++i) {
        const QString id = QStringLiteral("C324050608000%1").arg(i);
        store(id, bytesOf(QString::number(i)));
        attachmentRow(QStringLiteral("ZQ_DARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("D11"), id,
                      QStringLiteral("明细%1.pdf").arg(i), i + 1);
    }
    attachmentRow(QStringLiteral("ZQ_DARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("D12"), QStringLiteral("C3240506089999"),
                  QStringLiteral("别的.pdf"), 1);
    detail("A1", "D11", "0001", "施工合同正本");
    detail("A1", "D12", "0002", "补充协议");
    Responder responder;
    open(TAttachmentKind::DetailFile);
    EXPECT_EQ(list->Query->recordCount(), 5);

    // Declined: nothing happens.
    choose(responder, 3);
    responder.message(ui::mrNo, QStringLiteral("是否删除显示的全部电子文档 ?"));
    list->button_save->performClick();
    EXPECT_EQ(count(QStringLiteral("ZQ_DARCHIVE_MASTER_FILE_TABLE")), 6);

    // Stopped after two rows: those two are gone with their files, the others stay.
    choose(responder, 3);
    responder.message(ui::mrYes, QStringLiteral("是否删除显示的全部电子文档 ?"));
    stopAfter(progress, list->Query->AfterDelete, 2);
    list->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(count(QStringLiteral("ZQ_DARCHIVE_MASTER_FILE_TABLE")), 4);
    server->deletionPass();
    EXPECT_FALSE(isStored(QStringLiteral("C3240506080000")));
    EXPECT_FALSE(isStored(QStringLiteral("C3240506080001")));
    EXPECT_TRUE(isStored(QStringLiteral("C3240506080002")));
    EXPECT_FALSE(list->Query->controlsDisabled());

    // The rest.
    choose(responder, 3);
    responder.message(ui::mrYes, QStringLiteral("是否删除显示的全部电子文档 ?"));
    list->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(count(QStringLiteral("ZQ_DARCHIVE_MASTER_FILE_TABLE")), 1);
    server->deletionPass();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(isStored(QStringLiteral("C324050608000%1").arg(i)));
    EXPECT_EQ(list->Query->recordCount(), 0);
    EXPECT_FALSE(progress.Active());

    // An empty list: the progress window opens and closes, nothing is deleted.
    choose(responder, 3);
    responder.message(ui::mrYes, QStringLiteral("是否删除显示的全部电子文档 ?"));
    list->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(count(QStringLiteral("ZQ_DARCHIVE_MASTER_FILE_TABLE")), 1);
}

// Two users of one computer (two client processes with the same workstation number) adding
// documents to A1 at the same moment: by the batch add in the same minute and by the add dialog
// in the same second. Every row must name a stored file of its own, with the content of the file
// it was added with, and nothing else may be left stored.
TEST_P(AttachmentBatch, TwoUsersOfOneComputerKeepEveryFileTheyAdd)
{
    struct Case {
        const char *role;
        int filesEach;
    };
    const Case cases[] = {{"batch", 40}, {"single", 1}};
    const QString port = QString::number(server->port());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        exec(QStringLiteral("DELETE FROM ZQ_MARCHIVE_MASTER_FILE_TABLE"));
        for (const QString &file : QDir(server->storeDir()).entryList(QDir::Files))
            QFile::remove(server->storeDir() + QLatin1Char('/') + file);
        // The id both desktops' dialogs drew: this second of workstation 3.
        const QString stamp = QStringLiteral("B3") + QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmss"));
        QMap<QString, QByteArray> added;   // title -> content
        QStringList chosen[2];
        for (int d = 0; d < 2; ++d)
            for (int i = 1; i <= c.filesEach; ++i) {
                const QString title = QStringLiteral("%1_第%2台_%3.pdf").arg(QLatin1String(c.role)).arg(d + 1).arg(i);
                added.insert(title, bytesOf(title, 900 + 61 * i + 17 * d));
                chosen[d] << localFile(title, added.value(title));
            }
        // Both desktops are sessions of workstation 3.
        const auto runs = testsupport::runDesktops(
            *scratch, QStringLiteral("AttachmentReviewed_Desktop.ReviewsOrRunsABatch"), 2, [&](int i) {
                return QStringList{QStringLiteral("ROLE=") + QLatin1String(c.role), QStringLiteral("OPTION=1"),
                                   QStringLiteral("FILES=") + chosen[i].join(QLatin1Char('|')),
                                   QStringLiteral("STAMP=") + stamp, QStringLiteral("PORT=") + port};
            });
        ASSERT_EQ(runs.size(), 2);
        for (const testsupport::DesktopRun &r : runs) {
            EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
            const bool single = QLatin1String(c.role) == QLatin1String("single");
            const QStringList expected = single ? QStringList{QStringLiteral("saved")} : QStringList{};
            EXPECT_EQ(r.lines, expected) << r.output.toStdString();
        }
        QSet<QString> ids, titles;
        std::unique_ptr<db::Query> rows =
            OpenAdoSql(*other, QStringLiteral("SELECT FILE_RECORD_ID, FILE_TITLE_NAME FROM ZQ_MARCHIVE_MASTER_FILE_TABLE"));
        for (rows->first(); !rows->eof(); rows->next()) {
            const QString id = rows->fieldList().at(0)->asString();
            const QString title = rows->fieldList().at(1)->asString();
            SCOPED_TRACE(title.toStdString() + " " + id.toStdString());
            ids.insert(id.toUpper());
            titles.insert(title);
            EXPECT_EQ(id.length(), QLatin1String(c.role) == QLatin1String("single") ? 14 : 16);
            EXPECT_TRUE(stored(id) == added.value(title)) << "the row's own file";
        }
        EXPECT_EQ(titles.size(), added.size());
        EXPECT_EQ(ids.size(), added.size());
        server->deletionPass();
        EXPECT_EQ(QDir(server->storeDir()).entryList(QDir::Files).size(), added.size()) << "nothing else stored";
    }
}

DOCUMENTS_BOTH_BACKENDS(AttachmentBatch);

// ---- ids of batch rows

TEST(BatchIds, TheFormAndItsParts)
{
    struct Case {
        const char *computer;
        const char *minute;
        int number;
        const char *id;
    };
    const Case cases[] = {
        {"1", "2405061015", 0, "B012405061015000"},
        {"7", "2405061015", 35, "B07240506101500Z"},
        {"12", "2405061015", 36, "B122405061015010"},
        {"99", "2412312359", 46655, "B992412312359ZZZ"},
    };
    for (const Case &c : cases) {
        const QString id = TBatchIdSequence::Format(QStringLiteral("B"), QString::fromLatin1(c.computer),
                                                    QString::fromLatin1(c.minute), c.number);
        EXPECT_EQ(id.length(), 16) << c.id;
        EXPECT_EQ(id, QString::fromLatin1(c.id));
        EXPECT_EQ(TBatchIdSequence::NumberOf(id, id.left(13)), c.number);
    }
    EXPECT_EQ(TBatchIdSequence::NumberOf(QStringLiteral("B032405061015"), QStringLiteral("B032405061015")), -1);
    EXPECT_EQ(TBatchIdSequence::NumberOf(QStringLiteral("B032405061015A!C"), QStringLiteral("B032405061015")), -1);
    EXPECT_EQ(TBatchIdSequence::NextMinute(QStringLiteral("2412312359")), QStringLiteral("2501010000"));
    EXPECT_EQ(TBatchIdSequence::NextMinute(QStringLiteral("2402282359")), QStringLiteral("2402290000"));
    EXPECT_EQ(TBatchIdSequence::NextMinute(QStringLiteral("2405061015")), QStringLiteral("2405061016"));
}

class BatchIdSequence : public DocumentsTest {};

TEST_P(BatchIdSequence, NumbersContinueAfterStoredOnesAndMoveOnWhenAMinuteIsFull)
{
    const QString table = QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE");
    // Another program run of this workstation handed out numbers 0 ... 4 in this minute; a
    // single add of workstation 10 in the same minute has the same first characters.
    for (int n = 0; n < 5; ++n)
        attachmentRow(table, QStringLiteral("A1"),
                      TBatchIdSequence::Format(QStringLiteral("A"), QStringLiteral("10"), QStringLiteral("2405061015"), n),
                      QStringLiteral("x.jpg"), n);
    attachmentRow(table, QStringLiteral("A1"), QStringLiteral("A102405061015ZZ"), QStringLiteral("y.jpg"), 9);
    TBatchIdSequence ten(table, QStringLiteral("PICTURE_RECORD_ID"), QStringLiteral("A"), QStringLiteral("10"));
    EXPECT_EQ(ten.Next(QStringLiteral("A10240506101530")), QStringLiteral("A102405061015005"));
    EXPECT_EQ(ten.Next(QStringLiteral("A10240506101531")), QStringLiteral("A102405061015006"));
    // The clock went back: the sequence stays in its minute.
    EXPECT_EQ(ten.Next(QStringLiteral("A10240506101459")), QStringLiteral("A102405061015007"));
    EXPECT_EQ(ten.Next(QStringLiteral("A10240506101600")), QStringLiteral("A102405061016000"));
    // Another workstation in the same minute.
    TBatchIdSequence one(table, QStringLiteral("PICTURE_RECORD_ID"), QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_EQ(one.Next(QStringLiteral("A1240506101600")), QStringLiteral("A012405061016000"));
    EXPECT_EQ(one.Next(QStringLiteral("not an id")), QString());

    // A full minute: the sequence goes on in the next one.
    attachmentRow(table, QStringLiteral("A1"),
                  TBatchIdSequence::Format(QStringLiteral("A"), QStringLiteral("5"), QStringLiteral("2405061017"),
                                           TBatchIdSequence::NumbersPerMinute - 1),
                  QStringLiteral("z.jpg"), 1);
    TBatchIdSequence five(table, QStringLiteral("PICTURE_RECORD_ID"), QStringLiteral("A"), QStringLiteral("5"));
    EXPECT_EQ(five.Next(QStringLiteral("A5240506101700")), QStringLiteral("A052405061018000"));
    EXPECT_EQ(five.Next(QStringLiteral("A5240506101712")), QStringLiteral("A052405061018001"));
}

// Two program runs of one workstation number (two users of one computer) drawing in the same
// minute, interleaved: the numbers each reserves are its own, also past a reserved block, and a
// draw inside a transaction that is rolled back leaves nothing that another run could draw twice.
TEST_P(BatchIdSequence, RunsOfOneWorkstationAtTheSameTimeNeverHandOutAnIdTwice)
{
    const QString table = QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE");
    const QString column = QStringLiteral("FILE_RECORD_ID");
    const QString single = QStringLiteral("B3240506101530");
    attachmentRow(table, QStringLiteral("A1"),
                  TBatchIdSequence::Format(QStringLiteral("B"), QStringLiteral("3"), QStringLiteral("2405061015"), 0),
                  QStringLiteral("x.pdf"), 1);
    QSet<QString> ids;
    auto draw = [&](TBatchIdSequence &sequence, int n) {
        for (int i = 0; i < n; ++i) {
            const QString id = sequence.Next(single);
            EXPECT_TRUE(id.startsWith(QLatin1String("B032405061015"))) << id.toStdString();
            EXPECT_FALSE(ids.contains(id)) << id.toStdString();
            ids.insert(id);
        }
    };
    TBatchIdSequence first(table, column, QStringLiteral("B"), QStringLiteral("3"));
    TBatchIdSequence second(table, column, QStringLiteral("B"), QStringLiteral("3"));
    draw(first, 1);
    draw(second, 1);
    draw(first, TBatchIdSequence::ReservedBlock + 5);
    draw(second, TBatchIdSequence::ReservedBlock);
    // runs that draw many take larger blocks, still each its own
    draw(first, 4 * TBatchIdSequence::ReservedBlock);
    draw(second, 3 * TBatchIdSequence::ReservedBlock);
    draw(first, 2 * TBatchIdSequence::ReservedBlock);
    EXPECT_FALSE(ids.contains(QStringLiteral("B032405061015000"))) << "the stored row's id";

    TBatchIdSequence inTransaction(table, column, QStringLiteral("B"), QStringLiteral("3"));
    scratch->database().startTransaction();
    inTransaction.Next(single);
    scratch->database().rollback();
    TBatchIdSequence later(table, column, QStringLiteral("B"), QStringLiteral("3"));
    for (int i = 0; i < 3; ++i) {
        draw(later, 1);
        draw(inTransaction, 1);
    }
    EXPECT_EQ(ids.size(), 11 * TBatchIdSequence::ReservedBlock + 13);
}

// The single-add id of a second that another run of the same prefix already reserved moves on to
// the second after the last one reserved; a later one and another prefix's are kept.
TEST_P(BatchIdSequence, ASingleAddIdIsReservedForOneRunOnly)
{
    const struct {
        const char *prefix, *drawn, *reserved;
    } cases[] = {
        {"B3", "B3240506101530", "B3240506101530"},
        {"B3", "B3240506101530", "B3240506101531"},
        {"B3", "B3240506101530", "B3240506101532"},
        {"B3", "B3240506101559", "B3240506101559"},
        {"B3", "B3240506101500", "B3240506101600"},
        {"B4", "B4240506101530", "B4240506101530"},
        {"B31", "B31240506101530", "B31240506101530"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.drawn);
        EXPECT_EQ(ReserveSingleAddId(QString::fromLatin1(c.prefix), QString::fromLatin1(c.drawn)),
                  QString::fromLatin1(c.reserved));
    }
}

DOCUMENTS_BOTH_BACKENDS(BatchIdSequence);
