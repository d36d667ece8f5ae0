// A desktop (a process of its own) that dies while it uploads a document to a real file server:
// no row names a file that is not there, a replaced file and its row stay as they were, and what
// is left on the server is at most the broken upload's temporary file, which the server's start
// sweeps away.
#include "DocumentsFixture.h"

#include "components/ComponentServicesUnit.h"
#include "components/ZQEditUnit.h"
#include "documents/EditArchivesFileFormUnit.h"
#include "documents/SelectArchivesMasterFileFormUnit.h"
#include "tests/support/Desktops.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTimer>
#include <csignal>
#include <unistd.h>

using namespace documentstest;

namespace {

const QString kUploading = QStringLiteral(".uploading");

// A local file of `megabytes` that takes the upload many blocks.
QString bigFile(const QString &folder, const QString &name, int megabytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 31 + 7);
    for (int m = 0; m < megabytes; ++m)
        f.write(block);
    return path;
}

class UploadKilled : public DocumentsTest {
public:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        startFileServer();
        archive("A1", "2024-001", "基建合同");
    }
    // One desktop that adds a document of archive A1 (in the dialog, or with the batch command
    // given BATCH), or replaces the one given REPLACE, and dies while its file travels.
    QStringList runKilledDesktop(const QString &setting = {})
    {
        const auto runs = testsupport::runDesktops(*scratch, QStringLiteral("UploadKilled_Desktop.DiesWhileUploading"), 1,
                                                   [&](int) {
                                                       return QStringList{QStringLiteral("PORT=%1").arg(server->port()),
                                                                          QStringLiteral("STORE=") + server->storeDir(),
                                                                          setting};
                                                   });
        EXPECT_NE(runs.value(0).exitCode, 0) << "the desktop was to die while uploading";
        return runs.value(0).lines;
    }
    // The server notices the broken connection; then its start's sweep leaves no temporary file.
    QStringList leftInTheStoreAfterASweep()
    {
        const QDeadlineTimer deadline(10000);
        while (server->store().removeStaleUploads() == 0 && !deadline.hasExpired()
               && !QDir(server->storeDir()).entryList({QStringLiteral("*") + kUploading}, QDir::Files).isEmpty())
            pump(1);
        return QDir(server->storeDir()).entryList(QDir::Files);
    }
};

} // namespace

// The desktop's part: the document list of A1 and its dialog, a file of 64 MB chosen; the
// program is killed as soon as the server holds the first blocks of the upload.
TEST(UploadKilled_Desktop, DiesWhileUploading)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    testsupport::Responder responder;
    responder.setLenient(true);
    auto database = testsupport::connectDesktopDatabase();
    startSession();
    RegisterComponentServices();
    ServerAddress = QStringLiteral("127.0.0.1");
    FileServerPort = testsupport::desktopSetting(QStringLiteral("PORT"));
    const QString store = testsupport::desktopSetting(QStringLiteral("STORE"));
    const QString replace = testsupport::desktopSetting(QStringLiteral("REPLACE"));
    const bool batch = !testsupport::desktopSetting(QStringLiteral("BATCH")).isEmpty();
    QTemporaryDir local;
    const QString path = bigFile(local.path(), QStringLiteral("大文件.pdf"), 64);
    ASSERT_FALSE(path.isEmpty());

    auto masters = DocumentsTest::archiveQuery();
    TFileServerClient client;
    TSelectAttachmentListForm *list = showList(TAttachmentKind::MasterFile, masters.get(), nullptr, client);
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [&] {
        for (const QFileInfo &f : QDir(store).entryInfoList({QStringLiteral("*") + kUploading}, QDir::Files))
            if (f.size() >= 65536) {
                testsupport::report(QStringLiteral("killed ") + f.fileName());
                ::kill(::getpid(), SIGKILL);
            }
    });
    if (batch) {
        choose(responder, 1);
        responder.files({path});
        killer.start(1);
        list->button_save->performClick();
        testsupport::report(QStringLiteral("survived ") + responder.messageTexts().join(QLatin1Char('|')));
        return;
    }
    responder.form([&](QDialog *d) {
        auto *dialog = qobject_cast<TEditAttachmentForm *>(d);
        if (!dialog)
            return int(ui::mrCancel);
        if (!replace.isEmpty())
            responder.message(ui::mrYes);   // the file to be replaced
        responder.file(path);
        dialog->ZQDBComboEdit1->DoButtonClick();
        dialog->EditDataSet->fieldByName(QStringLiteral("NOTE")).setAsString(QStringLiteral("新版"));
        killer.start(1);
        dialog->button_save->performClick();
        testsupport::report(QStringLiteral("survived ") + responder.messageTexts().join(QLatin1Char('|')));
        return int(ui::mrCancel);
    });
    (replace.isEmpty() ? list->button_add : list->button_edit)->performClick();
}

TEST_P(UploadKilled, ANewDocumentOfAKilledDesktopHasNoRow)
{
    for (const QString &how : {QString(), QStringLiteral("BATCH=1")}) {
        SCOPED_TRACE(how.isEmpty() ? "the dialog" : "the batch command");
        const QStringList lines = runKilledDesktop(how);
        ASSERT_EQ(lines.size(), 1);
        ASSERT_TRUE(lines.first().startsWith(QStringLiteral("killed ")) && lines.first().endsWith(kUploading))
            << lines.first().toStdString();
        EXPECT_EQ(count(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE")), 0);
        EXPECT_EQ(leftInTheStoreAfterASweep(), QStringList());
    }
}

TEST_P(UploadKilled, AReplacementOfAKilledDesktopKeepsTheOldFileAndRow)
{
    const QByteArray old = bytesOf(QStringLiteral("第一版"));
    store(QStringLiteral("B3240506090000"), old);
    attachmentRow(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("A1"), QStringLiteral("B3240506090000"),
                  QStringLiteral("第一版.pdf"), 1, QStringLiteral("原件"));
    const QStringList lines = runKilledDesktop(QStringLiteral("REPLACE=B3240506090000"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first(), QStringLiteral("killed B3240506090000") + kUploading);
    EXPECT_EQ(column(QStringLiteral("SELECT FILE_TITLE_NAME FROM ZQ_MARCHIVE_MASTER_FILE_TABLE")), QStringList{QStringLiteral("第一版.pdf")});
    EXPECT_EQ(value(QStringLiteral("SELECT NOTE FROM ZQ_MARCHIVE_MASTER_FILE_TABLE")).toString(), QStringLiteral("原件"));
    EXPECT_EQ(leftInTheStoreAfterASweep(), QStringList{QStringLiteral("B3240506090000")});
    EXPECT_EQ(stored(QStringLiteral("B3240506090000")), old);
}

INSTANTIATE_TEST_SUITE_P(Backends, UploadKilled, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);
