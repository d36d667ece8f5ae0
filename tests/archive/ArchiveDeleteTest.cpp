// Deleting archive records against a real file server: the cascade removes the record's
// documents, pictures, details with their attachments and lend records in one transaction, the
// server deletes the stored files only after the confirmation; with the server down, after a "no",
// or when a cascade step fails, nothing is deleted and nothing is confirmed. The batch delete
// stops at the first record it cannot delete.
#include "ArchiveWindowFixture.h"

#include "archive/EditArchivesFormUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/ZQThreadUnit.h"
#include "tests/support/fileserver/FileServer.h"

#include <QFile>
#include <QTemporaryDir>

using namespace archivetest;
using testsupport::Responder;

namespace {

class ArchiveDelete : public ArchiveWindowTest {
protected:
    void SetUp() override
    {
        ArchiveWindowTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        server = std::make_unique<testsupport::FileServer>();
        server->publish();
        client.setReadTimeout(3000);
        client.setConnectTimeout(3000);
    }
    void TearDown() override
    {
        ArchiveWindowTest::TearDown();
        server.reset();
    }

    // Stores a file on the server under the id and writes its attachment row.
    void attach(const QString &table, const QString &ownerColumn, const QString &owner, const QString &what,
                const QString &id)
    {
        const QString local = files.filePath(id);
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("contents of " + id).toUtf8());
        f.close();
        ASSERT_TRUE(FileServerSave(client, local, id));
        database->exec("INSERT INTO " + table + " (" + ownerColumn + ", " + what + "_RECORD_ID, " + what
                           + "_TITLE_NAME) VALUES (:O, :I, :T)",
                       {{"O", owner}, {"I", id}, {"T", id + ".pdf"}});
    }
    void detail(const QString &archive, const QString &id, const QString &number)
    {
        database->exec("INSERT INTO ZQ_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID) "
                       "VALUES (:A, :D, :N)",
                       {{"A", archive}, {"D", id}, {"N", number}});
    }
    // R1: one document, one picture, two details with a document and a picture each, one lend.
    // R2: one document of its own, which must survive.
    void fillTwoArchives()
    {
        database->addArchive("R1", "001", "A-1", "会计凭证");
        database->addArchive("R2", "001", "A-2", "会计账簿");
        attach("ZQ_MARCHIVE_MASTER_FILE_TABLE", "ARCHIVE_RECORD_ID", "R1", "FILE", "MF1");
        attach("ZQ_MARCHIVE_MASTER_PICTURE_TABLE", "ARCHIVE_RECORD_ID", "R1", "PICTURE", "MP1");
        detail("R1", "D1", "0001");
        detail("R1", "D2", "0002");
        attach("ZQ_DARCHIVE_MASTER_FILE_TABLE", "DETAIL_RECORD_ID", "D1", "FILE", "DF1");
        attach("ZQ_DARCHIVE_MASTER_PICTURE_TABLE", "DETAIL_RECORD_ID", "D1", "PICTURE", "DP1");
        attach("ZQ_DARCHIVE_MASTER_FILE_TABLE", "DETAIL_RECORD_ID", "D2", "FILE", "DF2");
        attach("ZQ_DARCHIVE_MASTER_PICTURE_TABLE", "DETAIL_RECORD_ID", "D2", "PICTURE", "DP2");
        database->exec("INSERT INTO ZQ_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME) VALUES ('L1', 'R1', '赵敏')");
        attach("ZQ_MARCHIVE_MASTER_FILE_TABLE", "ARCHIVE_RECORD_ID", "R2", "FILE", "MF9");
    }
    int rowsOfR1()
    {
        return database->count("ZQ_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID = 'R1'")
               + database->count("ZQ_MARCHIVE_MASTER_FILE_TABLE", "ARCHIVE_RECORD_ID = 'R1'")
               + database->count("ZQ_MARCHIVE_MASTER_PICTURE_TABLE", "ARCHIVE_RECORD_ID = 'R1'")
               + database->count("ZQ_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID = 'R1'")
               + database->count("ZQ_DARCHIVE_MASTER_FILE_TABLE", "DETAIL_RECORD_ID IN ('D1', 'D2')")
               + database->count("ZQ_DARCHIVE_MASTER_PICTURE_TABLE", "DETAIL_RECORD_ID IN ('D1', 'D2')")
               + database->count("ZQ_ARCHIVE_LEND_TABLE", "ARCHIVE_RECORD_ID = 'R1'");
    }
    QStringList storedFiles()
    {
        QStringList out;
        for (const QString &id : all)
            if (QFile::exists(server->path(id)))
                out << id;
        return out;
    }
    void openOnR1()
    {
        Responder responder;
        answerFindAll(responder);
        answerChoice(responder, 1);
        open(responder);
        locate("A-1");
    }

    QTemporaryDir files;
    std::unique_ptr<testsupport::FileServer> server;
    const QStringList all{"MF1", "MP1", "DF1", "DP1", "DF2", "DP2", "MF9"};
};

TEST_P(ArchiveDelete, CascadeThenConfirmedFilesGo)
{
    fillTwoArchives();
    ASSERT_EQ(rowsOfR1(), 10);
    openOnR1();
    Responder responder;
    responder.message(ui::mrYes, QStringLiteral("请确认是否删除 ?"));
    window->button_delete->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(rowsOfR1(), 0);
    EXPECT_EQ(database->count("ZQ_MARCHIVE_MASTER_FILE_TABLE", "ARCHIVE_RECORD_ID = 'R2'"), 1);
    EXPECT_EQ(listedNumbers(), QStringList{"A-2"});
    // Queued when the rows still existed, confirmed after the commit: the timer's pass removes
    // exactly the record's six files.
    EXPECT_EQ(storedFiles(), all);
    server->deletionPass();
    EXPECT_EQ(storedFiles(), QStringList{"MF9"});
}

TEST_P(ArchiveDelete, NothingGoesWhenTheServerIsDownOrTheUserSaysNo)
{
    fillTwoArchives();
    openOnR1();
    Responder responder;
    // "No": nothing asked of the server, nothing deleted.
    responder.message(ui::mrNo, QStringLiteral("请确认是否删除 ?"));
    window->button_delete->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(rowsOfR1(), 10);

    // The server stopped: the connection's message, then the cascade's; nothing deleted.
    server.reset();
    responder.message(ui::mrYes, QStringLiteral("请确认是否删除 ?"));
    responder.message(ui::mrOk, QStringLiteral("不能连接文件服务器,请检查服务器上文件管理服务器是否启动"));
    responder.message(ui::mrOk, QStringLiteral("该档案的电子文档资料删除过程发生错误,请检查服务器上文件管理服务器是否启动"));
    window->button_delete->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(rowsOfR1(), 10);
    EXPECT_EQ(listedNumbers(), (QStringList{"A-1", "A-2"}));
}

TEST_P(ArchiveDelete, AFailingStepRollsTheCascadeBack)
{
    fillTwoArchives();
    openOnR1();
    // The lend records cannot be deleted: every earlier step is rolled back with it.
    database->exec("DROP TABLE ZQ_ARCHIVE_LEND_TABLE");
    Responder responder;
    responder.message(ui::mrYes, QStringLiteral("请确认是否删除 ?"));
    responder.message(ui::mrOk, QStringLiteral("该档案借阅记录删除过程发生错误"));
    window->button_delete->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID = 'R1'"), 1);
    EXPECT_EQ(database->count("ZQ_MARCHIVE_MASTER_FILE_TABLE", "ARCHIVE_RECORD_ID = 'R1'"), 1);
    EXPECT_EQ(database->count("ZQ_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID = 'R1'"), 2);
    EXPECT_EQ(database->count("ZQ_DARCHIVE_MASTER_PICTURE_TABLE", "DETAIL_RECORD_ID IN ('D1', 'D2')"), 2);
    EXPECT_EQ(listedNumbers(), (QStringList{"A-1", "A-2"}));
    // The queued files were never confirmed.
    server->deletionPass();
    EXPECT_EQ(storedFiles(), all);
}

TEST_P(ArchiveDelete, FromTheRecordDialog)
{
    fillTwoArchives();
    openOnR1();
    Responder responder;
    responder.form([&](QDialog *d) {
        auto *dialog = static_cast<TEditArchivesForm *>(d);
        dialog->button_delete->performClick();
        // The row that is now current shows its status.
        EXPECT_EQ(dialog->Panel3->caption(), QStringLiteral("未审核"));
        return int(ui::mrCancel);
    });
    responder.message(ui::mrYes, QStringLiteral("请确认是否删除 ?"));
    window->DBGrid1DblClick(window->DBGrid1);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(rowsOfR1(), 0);
    server->deletionPass();
    EXPECT_EQ(storedFiles(), QStringList{"MF9"});
}

TEST_P(ArchiveDelete, BatchDeleteStopsAtTheFirstRecordItCannotDelete)
{
    database->addArchive("R1", "001", "B-1", "一");
    database->addArchive("R2", "001", "B-2", "二");
    database->addArchive("R3", "001", "B-3", "三");
    openOnR1();
    ASSERT_TRUE(locate("B-1"));
    // Reviewed by another workstation after the list was read.
    database->otherExec("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '已审核' WHERE ARCHIVE_RECORD_ID = 'R2'");
    Responder responder;
    answerChoice(responder, 3);
    responder.message(ui::mrYes, QStringLiteral("档案删除时，档案的电子文件和借阅记录也同时被删除，是否开始删除 ?"));
    responder.message(ui::mrOk, QStringLiteral("该档案的状态已经被其他用户修改成 已审核，不能删除档案"));
    responder.message(ui::mrOk, QStringLiteral("批量删除已停止：删除了 1 个档案，其余的档案没有删除"));
    window->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE"), 2);
    EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID = 'R1'"), 0);
    EXPECT_FALSE(window->ZQThread->Active());
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveDelete, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
