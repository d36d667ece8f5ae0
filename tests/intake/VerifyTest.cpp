// Verification of staged records into the archive, with their pictures and documents uploaded
// to a real file server on a free port from a temporary folder tree: single records, the base
// folder and what leads out of it, a failed upload and a failed save with their retries, the
// numbering scopes, the batch with collected reasons and its refresh, and the staging dialog.
#include "ManagerFixture.h"

#include "intake/EditIntoArchivesFormUnit.h"
#include "intake/VerifyStagedUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/ZQThreadUnit.h"
#include "tests/support/AnsweredOutsideTransactions.h"
#include "tests/support/fileserver/FileServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

using namespace intaketest;
using archivetest::answerChoice;
using archivetest::answerFindAll;
using testsupport::Responder;

namespace {

// The suite is parameterised by database backend, so each test below runs once per backend. A test
// starts by putting files under base and staging rows, then opens the window with openOn and
// queues the answers before the click that asks for them.
class Verify : public FilesManagerTest {
protected:
    // Reads the server's copy straight from its storage path, not through the client. A file that
    // cannot be opened gives an empty array, so a missing upload shows up as a difference in
    // contents.
    QByteArray stored(const QString &id)
    {
        QFile f(server->path(id));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Rows must be staged before this call if the list is to show them. The responder covers only
    // the opening and the selection; whatever the verification asks later needs another one in the
    // test.
    void openOn(const QString &typeId)
    {
        Responder responder;
        answerFindAll(responder);
        open(responder);
        select(typeId);
    }
    // The rows of an attachment table of the record: title=id, in order.
    QStringList attachments(const QString &table, const QString &what, const QString &owner)
    {
        // The prefix in what builds the column names: PICTURE gives PICTURE_TITLE_NAME and
        // PICTURE_ORDER. Only these fixed names are joined into the text, while the record id is
        // bound.
        return column("SELECT " + what + "_TITLE_NAME FROM " + table + " WHERE ARCHIVE_RECORD_ID = :O ORDER BY "
                          + what + "_ORDER",
                      {{"O", owner}});
    }

};

TEST_P(Verify, ARecordWithItsPicturesAndDocuments)
{
    // The returned bytes are kept, to be compared at the end with what the server stored under the
    // generated ids.
    const QByteArray a = put("图片/a.jpg"), b = put("图片/b.BMP", 70000);
    put("图片/说明.txt");
    const QByteArray f1 = put("文件/合同.pdf"), f2 = put("文件/附件/清单.xls"), f3 = put("文件/b.doc");
    // The picture list is deliberately untidy: spaces at both ends, an empty piece between two
    // semicolons, a backslash as separator, an upper-case extension and a text file. Two pictures
    // must come out of it. The document field names a whole folder instead of a file.
    addStaged("S07000000000001", "001001", "WS-1", "维修合同",
              {{"ARCHIVE_PICTURE_DIR", "  图片/a.jpg;;图片\\b.BMP;图片/说明.txt  "}, {"ARCHIVE_FILE_DIR", "文件"},
               {"TEXT_FIELD1", "永久"}, {"CREATE_NAME", "张三"}});
    openOn("001001");
    Responder responder;
    // Queued before the click, because the folder question comes up while performClick is still
    // running.
    responder.folder(base);
    window->button_check->performClick();
    EXPECT_TRUE(responder.allAnswered());
    // The archive record: the staged id, not reviewed, the values and stamps of the staged row.
    EXPECT_EQ(database->value("SELECT STATUS FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'S07000000000001'")
                  .toString(),
              QStringLiteral("未审核"));
    EXPECT_EQ(database->value("SELECT TEXT_FIELD1 FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = 'WS-1'").toString(),
              QStringLiteral("永久"));
    EXPECT_EQ(database->value("SELECT CREATE_NAME FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = 'WS-1'").toString(),
              QStringLiteral("张三"));
    // The record moves rather than being copied: once it is in the archive, neither the staging
    // table nor the list keeps it.
    EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), 0);
    EXPECT_TRUE(listed().isEmpty());
    // Pictures: the picture files only, in the order named; documents: the folder's files in
    // name order, then its sub-folder's.
    EXPECT_EQ(attachments("ZQ_MARCHIVE_MASTER_PICTURE_TABLE", "PICTURE", "S07000000000001"),
              (QStringList{"a.jpg", "b.BMP"}));
    EXPECT_EQ(attachments("ZQ_MARCHIVE_MASTER_FILE_TABLE", "FILE", "S07000000000001"),
              (QStringList{"b.doc", "合同.pdf", "清单.xls"}));
    const QStringList pictureIds = column("SELECT PICTURE_RECORD_ID FROM ZQ_MARCHIVE_MASTER_PICTURE_TABLE ORDER BY PICTURE_ORDER");
    const QStringList fileIds = column("SELECT FILE_RECORD_ID FROM ZQ_MARCHIVE_MASTER_FILE_TABLE ORDER BY FILE_ORDER");
    // Picture ids are N07, ten digits and three characters from 0-9A-Z, 16 in all; document ids
    // differ only in starting with M. An empty list would pass both loops, which is why the sizes
    // are asserted further down.
    for (const QString &id : pictureIds)
        EXPECT_TRUE(QRegularExpression("^N07\\d{10}[0-9A-Z]{3}$").match(id).hasMatch()) << id.toStdString();
    for (const QString &id : fileIds)
        EXPECT_TRUE(QRegularExpression("^M07\\d{10}[0-9A-Z]{3}$").match(id).hasMatch()) << id.toStdString();
    // Byte for byte on the server.
    ASSERT_EQ(pictureIds.size(), 2);
    // Both sizes are asserted, not just expected, since the lines below index into the lists. The
    // ids follow FILE_ORDER, so index 0 is b.doc (f3), 1 is 合同.pdf (f1) and 2 is 清单.xls (f2),
    // unlike the order in which the files were created.
    ASSERT_EQ(fileIds.size(), 3);
    EXPECT_EQ(stored(pictureIds[0]), a);
    EXPECT_EQ(stored(pictureIds[1]), b);
    EXPECT_EQ(stored(fileIds[0]), f3);
    EXPECT_EQ(stored(fileIds[1]), f1);
    EXPECT_EQ(stored(fileIds[2]), f2);
    // The attachment row has a creator of its own: it does not take over the name that the archive
    // record kept from the staged row.
    EXPECT_EQ(database->value("SELECT CREATE_NAME FROM ZQ_MARCHIVE_MASTER_FILE_TABLE WHERE FILE_TITLE_NAME = 'b.doc'")
                  .toString(),
              QStringLiteral("王建国"));
}

TEST_P(Verify, PiecesThatLeadOutOfTheFolderAreRefused)
{
    put("图片/a.jpg");
    // A sibling of the base folder, so that "../外面" leads to it from there.
    const QString outside = folder.path() + "/外面";
    QDir().mkpath(outside);
    // The file really exists, so a refusal comes from where it lies and not from its being
    // missing.
    QFile(outside + "/x.jpg").open(QIODevice::WriteOnly);
    // The links have names inside the base folder and targets outside it. Comparing the text of
    // the paths would let them through; they are refused only if the link is resolved or
    // recognised.
    QFile::link(outside + "/x.jpg", base + "/图片/链接.jpg");
    QFile::link(outside, base + "/文件夹链接");
    put("文件/内/y.doc");
    // This link lies two levels down beside an ordinary document, so no staged field names it and
    // only the walk through 文件 comes upon it.
    QFile::link(outside, base + "/文件/内/回去");
    struct Case {
        QString pictures, files;
        QStringList refused;
    };
    // "图片/../../外面/x.jpg" begins with a folder that exists inside the base, but the first ".."
    // only leaves 图片 and the second leaves the base itself. The drive and share paths must be
    // refused on any platform, also where a backslash is no separator. For the last case the
    // message names the full path of the link found, not the folder that was staged.
    const Case cases[] = {
        {"../外面/x.jpg", {}, {"../外面/x.jpg"}},
        {outside + "/x.jpg", {}, {outside + "/x.jpg"}},
        {"图片/../../外面/x.jpg", {}, {"图片/../../外面/x.jpg"}},
        {"图片/链接.jpg", {}, {"图片/链接.jpg"}},
        {{}, "文件夹链接", {"文件夹链接"}},
        {{}, "C:\\档案\\x.doc", {"C:\\档案\\x.doc"}},
        {{}, "\\\\服务器\\共享\\x.doc", {"\\\\服务器\\共享\\x.doc"}},
        {{}, "文件", {base + "/文件/内/回去"}},   // a link met while walking a folder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pictures.toStdString() + c.files.toStdString());
        database->exec("DELETE FROM ZQ_TARCHIVE_MASTER_TABLE");
        // A good picture stands first in every case, so an upload begun before all pieces were
        // checked would leave a file behind. Where pictures is empty the field ends in a
        // semicolon, and the empty piece after it must not be reported.
        addStaged("S1", "001001", "WS-1", "甲", {{"ARCHIVE_PICTURE_DIR", "图片/a.jpg;" + c.pictures}, {"ARCHIVE_FILE_DIR", c.files}});
        if (window)
            window->free();
        openOn("001001");
        Responder responder;
        responder.folder(base);
        QStringList lines;
        answerErrors(responder, &lines);
        window->button_check->performClick();
        EXPECT_TRUE(responder.allAnswered());
        // A refused piece makes three lines: the record's number, the reason with the piece and
        // the chosen folder, and a rule of 50 dashes. The good picture adds no line.
        QStringList expected;
        for (const QString &piece : c.refused)
            expected << "档案记录:WS-1" << "路径\"" + piece + "\"不在选定的目录\"" + base + "\"中,不能上传"
                     << QString(50, QLatin1Char('-'));
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE"), 0);
        EXPECT_EQ(database->count("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"), 0);
        EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), 1);
        EXPECT_EQ(storedFiles(), 0) << "nothing was uploaded";
    }
    // A cancelled folder choice verifies nothing.
    Responder responder;
    // This uses the window and the staged row left by the last case, so the count stays at that
    // one row.
    responder.cancelFile();
    window->button_check->performClick();
    EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), 1);
}

TEST_P(Verify, AFailedUploadOrSaveLeavesNothingAndTheRetryMakesOneRecord)
{
    put("图片/a.jpg");
    put("文件/合同.pdf");
    // The second document does not exist yet. The picture and 合同.pdf come before it, so the first
    // attempt fails with uploads already made.
    addStaged("S1", "001001", "WS-1", "甲", {{"ARCHIVE_PICTURE_DIR", "图片/a.jpg"}, {"ARCHIVE_FILE_DIR", "文件/合同.pdf;文件/没有.pdf"}});
    openOn("001001");
    // The missing file: the client's message, then the document's; the picture and the first
    // document already uploaded are taken back.
    Responder responder;
    responder.folder(base);
    responder.message(ui::mrOk, QStringLiteral("要传送的文件打开错误"));
    responder.message(ui::mrOk, QStringLiteral("电子文档保存过程发生错误"));
    window->button_check->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE"), 0);
    EXPECT_EQ(database->count("ZQ_MARCHIVE_MASTER_PICTURE_TABLE") + database->count("ZQ_MARCHIVE_MASTER_FILE_TABLE"), 0);
    EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), 1);
    // The server is made to run its deletion pass before the files are counted, so that a file
    // still waiting for deletion does not count as left behind.
    server->deletionPass();
    EXPECT_EQ(storedFiles(), 0);

    // The save refused by the database after the uploads: rolled back, the files taken back.
    put("文件/没有.pdf");
    // Only inserts of document rows are refused. The empty archive and picture tables below then
    // show that the rollback takes in the whole record, not just the table that failed.
    refuse("ZQ_MARCHIVE_MASTER_FILE_TABLE", "INSERT");
    responder.folder(base);
    responder.message(ui::mrOk, QStringLiteral("数据保存过程发生错误"));
    window->button_check->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE"), 0);
    EXPECT_EQ(database->count("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"), 0);
    EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), 1);
    EXPECT_EQ(listed(), QStringList{"WS-1"});
    server->deletionPass();
    EXPECT_EQ(storedFiles(), 0);

    // The retry: one archive record with its three files.
    allow("ZQ_MARCHIVE_MASTER_FILE_TABLE", "INSERT");
    responder.folder(base);
    window->button_check->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE"), 1);
    EXPECT_EQ(database->count("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"), 1);
    EXPECT_EQ(database->count("ZQ_MARCHIVE_MASTER_FILE_TABLE"), 2);
    EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), 0);
    // The pass runs here too: it would remove a file of the successful attempt that had been
    // marked for deletion by mistake. What stays is one picture and two documents, with nothing
    // from the two failed attempts.
    server->deletionPass();
    EXPECT_EQ(storedFiles(), 3);
}

TEST_P(Verify, WithoutTheImportOfFilesNothingIsUploaded)
{
    // The row has to go before openOn, after which ImportFilesEnabled is expected to be off.
    database->exec("DELETE FROM SYS_ID_TABLE WHERE NAME_ID = '导入电子文件'");
    put("图片/a.jpg");
    addStaged("S1", "001001", "WS-1", "甲", {{"ARCHIVE_PICTURE_DIR", "图片/a.jpg"}});
    openOn("001001");
    EXPECT_FALSE(ImportFilesEnabled);
    window->button_check->performClick();   // no folder is asked
    EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE"), 1);
    EXPECT_EQ(database->count("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"), 0);
    EXPECT_EQ(storedFiles(), 0);
}

// The staged record's category deleted by an administrator since the import: the verification is
// refused with the category message, and the staged record stays as it was (it used to be put into
// the archive in no category, shown by no list).
TEST_P(Verify, ARecordOfACategoryDeletedMeanwhileStaysStaged)
{
    // With the import of files off, no folder question comes before the category message.
    database->exec("DELETE FROM SYS_ID_TABLE WHERE NAME_ID = '导入电子文件'");
    addStaged("S1", "001001", "WS-1", "甲");
    openOn("001001");
    // Deleted after the window was opened, so the list and the selection still show the category
    // and only a check made at verification can notice that it is gone.
    database->otherExec("DELETE FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = '001001'");
    Responder responder;
    responder.message(ui::mrOk, QStringLiteral("错误的档案类别"));
    window->button_check->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE"), 0);
    EXPECT_EQ(column("SELECT ARCHIVE_ID FROM ZQ_TARCHIVE_MASTER_TABLE"), QStringList{QStringLiteral("WS-1")});
    EXPECT_EQ(listed(), QStringList{QStringLiteral("WS-1")});
}

TEST_P(Verify, NumberingScopesAndTakenIds)
{
    // In the archive: number N-1 under 002, N-2 under 001002, record id S2 taken.
    database->addArchive("R1", "002", "N-1", "科技");
    database->addArchive("R2", "001002", "N-2", "人事");
    database->addArchive("S2", "001001", "N-9", "已有的编号");
    struct Case {
        // 0 compares with the whole archive, 1 with the first-level category, taken as the first
        // three characters of the selection, and 2 with exactly the selected category. Mode 3
        // accepts a number that mode 0 refuses.
        int mode;
        QString node;        // the tree's selection (the scope's category)
        QString number;
        bool verified;
    };
    // In mode 1 the selection 001002 is cut to 001. N-1 lies under 002 and is free there, while
    // N-2 lies under 001002, which belongs to 001, and is taken.
    const Case cases[] = {
        {0, "001002", "N-1", false},
        {1, "001002", "N-1", true},        // another first-level category
        {1, "001002", "N-2", false},       // the same first-level category
        {2, "001", "N-2", true},           // checked against the selected category 001, not 001002
        {2, "001002", "N-2", false},
        {3, "001002", "N-1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.node.toStdString());
        NumberingMode = c.mode;
        database->exec("DELETE FROM ZQ_TARCHIVE_MASTER_TABLE");
        // A verified case leaves S1 in the archive. If it stayed, the next case would find its id
        // taken and draw a fresh one, and the count by record id would no longer tell the outcome.
        database->exec("DELETE FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'S1'");
        addStaged("S1", "001002", c.number, "甲");
        if (window)
            window->free();
        openOn(c.node);
        // With 001 selected, the list must also show the record of its sub-category 001002;
        // otherwise the click would have nothing to verify.
        ASSERT_EQ(listed(), QStringList{c.number});
        Responder responder;
        if (!c.verified) {
            // A refusal gives two messages in this order: the reason from the check, then the
            // general one for the save that did not happen.
            responder.message(ui::mrOk, QStringLiteral("档案编号重复"));
            responder.message(ui::mrOk, QStringLiteral("数据保存过程发生错误"));
        }
        window->button_check->performClick();
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID = 'S1'"), c.verified ? 1 : 0);
        EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), c.verified ? 0 : 1);
        // The scope's value is bound, never part of the condition.
        if (c.mode == 1 || c.mode == 2) {
            EXPECT_TRUE(window->CheckRules[0].ExtraCondition.endsWith("= ?"));
            EXPECT_EQ(window->CheckRules[0].ExtraParams,
                      QVariantList{c.mode == 1 ? c.node.left(3) : c.node});
        }
    }
    // A staged id that is an archive record's already: the verified record draws a fresh id.
    NumberingMode = 0;
    database->exec("DELETE FROM ZQ_TARCHIVE_MASTER_TABLE");
    addStaged("S2", "001001", "N-3", "乙");
    window->free();
    openOn("001001");
    window->button_check->performClick();
    // Looked up by number, since the new id is not known beforehand. It must be K7 and twelve
    // digits, and the archive's own S2 keeps its id.
    const QString id = database->value("SELECT ARCHIVE_RECORD_ID FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = 'N-3'").toString();
    EXPECT_TRUE(QRegularExpression("^K7\\d{12}$").match(id).hasMatch()) << id.toStdString();
    // Mode 2 needs a category.
    NumberingMode = 2;
    addStaged("S3", "001001", "N-4", "丙");
    // S3 was staged while the window was open, so the query is closed and opened again to bring it
    // in. Clearing TypeId then leaves mode 2 without a category to compare with.
    window->Query->CloseData();
    window->Query->OpenData();
    window->TypeId.clear();
    Responder responder;
    responder.message(ui::mrOk, QStringLiteral("错误的档案类别"));
    window->button_check->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), 1);
}

TEST_P(Verify, ItsMessagesAndQuestionsWaitForTheUserWithoutATransactionOpen)
{
    database->addArchive("R1", "001001", "N-1", "已有的名称");
    // Switched off for every field first, so that only the name and TEXT_FIELD1 can raise a
    // question about a repeated value.
    database->exec("UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_ITERATION = 0");
    database->exec("UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_ITERATION = 1 WHERE FIELD_NAME IN ('ARCHIVE_NAME', 'TEXT_FIELD1')");
    database->exec("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET TEXT_FIELD1 = '永久' WHERE ARCHIVE_RECORD_ID = 'R1'");
    NumberingMode = 0;
    struct Case {
        const char *name;
        QString number, title, text;
        // The answers and texts in the order expected. A question answered with No is followed by
        // the message for the failed save.
        QList<std::pair<int, QString>> told;
        bool verified;
    };
    const QString asked = QStringLiteral("档案名称重复,是否保存 ?"), askedText = QStringLiteral("保管期限重复,是否保存 ?");
    const Case cases[] = {
        {"a number taken", "N-1", "新的名称", "", {{ui::mrOk, "档案编号重复"}, {ui::mrOk, "数据保存过程发生错误"}}, false},
        {"a name taken, saved anyway", "N-2", "已有的名称", "", {{ui::mrYes, asked}}, true},
        {"a name taken, not saved", "N-3", "已有的名称", "", {{ui::mrNo, asked}, {ui::mrOk, "数据保存过程发生错误"}}, false},
        // each question once, also when the save runs the checks again
        {"a name and a text taken, saved anyway", "N-4", "已有的名称", "永久", {{ui::mrYes, asked}, {ui::mrYes, askedText}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        database->exec("DELETE FROM ZQ_TARCHIVE_MASTER_TABLE");
        addStaged("S1", "001001", c.number, c.title, {{"TEXT_FIELD1", c.text}});
        if (window)
            window->free();
        openOn("001001");
        ASSERT_EQ(listed(), QStringList{c.number});
        // Besides answering, this responder lists in inside whatever was shown while the
        // connection had a transaction open. A question may wait for minutes, and a transaction
        // held open meanwhile would keep its locks against other users.
        testsupport::AnsweredOutsideTransactions responder(DossaroSQLDataBase);
        for (const auto &[answer, text] : c.told)
            responder.message(answer, text);
        window->button_check->performClick();
        EXPECT_TRUE(responder.allAnswered()) << responder.messageTexts().join('|').toStdString();
        // The exact number matters as well: a question repeated when the save runs the checks
        // again would make the list longer than told.
        EXPECT_EQ(responder.messageTexts().size(), c.told.size()) << responder.messageTexts().join('|').toStdString();
        EXPECT_EQ(responder.inside, QStringList()) << "told or asked while the verification held its transaction";
        // Counted by number, because the archive is not emptied between cases and a later S1 may
        // be given another id. For a refused N-1 the one row is R1 itself; for a refused N-3 there
        // is none.
        EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE", "ARCHIVE_ID = '" + c.number + "'"), c.verified ? 1 : c.number == "N-1");
        EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), c.verified ? 0 : 1);
    }
}

TEST_P(Verify, TheBatchCollectsItsReasonsAndRefreshesTheList)
{
    database->addArchive("R1", "002", "DUP", "已有");
    // Without this, repeated field values could raise questions in the middle of the batch. The
    // numbers below are padded to four digits, 7 becoming B-0007, so that sorting them as text
    // keeps them in numeric order.
    database->exec("UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_ITERATION = 0");
    // 305 records, two of them with a number taken, one with a piece outside the folder.
    for (int i = 1; i <= 305; ++i)
        addStaged(QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')), "001001",
                  i == 7 || i == 300 ? QStringLiteral("DUP") : QStringLiteral("B-%1").arg(i, 4, 10, QLatin1Char('0')),
                  QStringLiteral("第%1件").arg(i), i == 9 ? QVariantMap{{"ARCHIVE_FILE_DIR", "../x.doc"}} : QVariantMap{});
    openOn("001001");
    Responder responder;
    answerChoice(responder, 1);
    // One folder answer serves the whole batch; it is not asked again for each record.
    responder.folder(base);
    QStringList lines;
    answerErrors(responder, &lines);
    // Records 7 and 300 fail for the same reason, yet it is named once. The piece outside the
    // folder is not among these reasons, as it goes to the error list.
    responder.message(ui::mrOk, QStringLiteral("数据导入审核完成,没导入的资料是下面的原因造成的\n\r档案编号重复"));
    window->Button_Other->performClick();
    EXPECT_TRUE(responder.allAnswered());
    // R1 was there already, and of the 305 staged records three stay behind: 7 and 300 for their
    // number and 9 for its path.
    EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE"), 1 + 302);
    EXPECT_EQ(column("SELECT ARCHIVE_RECORD_ID FROM ZQ_TARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID"),
              (QStringList{"B0007", "B0009", "B0300"}));
    EXPECT_EQ(listed(), (QStringList{"B-0009", "DUP", "DUP"}));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("档案记录:B-0009"));
    // The collecting must end with the batch, or the messages of a later single verification would
    // be gathered instead of shown.
    EXPECT_FALSE(window->QyInto->CollectCheckMessages);
    // All failing: one pass, nothing changes, each reason once.
    answerChoice(responder, 1);
    responder.folder(base);
    answerErrors(responder, &lines);
    responder.message(ui::mrOk, QStringLiteral("数据导入审核完成,没导入的资料是下面的原因造成的\n\r档案编号重复"));
    // None of the three remaining records can leave the list now, so the batch must come to its
    // end without relying on the list getting shorter.
    window->Button_Other->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), 3);
}

TEST_P(Verify, TheBatchVerifiesEveryListedRecordUpToTheLast)
{
    database->exec("UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_ITERATION = 0");
    // Verified records leave the list while the batch goes through it, so mistakes would show at
    // its end: a single record, two, and six with the failing one last or last but one.
    const struct {
        int records;
        int failingAt;   // 0: none; else the record whose number is taken
    } cases[] = {{1, 0}, {2, 0}, {6, 0}, {6, 6}, {6, 5}};
    for (const auto &c : cases) {
        // Both values in one number: 65 is the case of six records with the fifth failing.
        SCOPED_TRACE(c.records * 10 + c.failingAt);
        database->exec("DELETE FROM ZQ_TARCHIVE_MASTER_TABLE");
        // The cases use the same numbers again, so an L-1 left in the archive would make the next
        // L-1 a duplicate.
        database->exec("DELETE FROM ZQ_ARCHIVE_MASTER_TABLE");
        database->addArchive("R1", "002", "DUP", "已有");
        for (int i = 1; i <= c.records; ++i)
            addStaged(QStringLiteral("L%1").arg(i), "001001", i == c.failingAt ? QStringLiteral("DUP") : QStringLiteral("L-%1").arg(i),
                      QStringLiteral("第%1件").arg(i));
        if (window)
            window->free();
        window = nullptr;
        openOn("001001");
        Responder responder;
        answerChoice(responder, 1);
        // No folder answer is queued, as none of these records names a file.
        responder.message(ui::mrOk, c.failingAt ? QStringLiteral("数据导入审核完成,没导入的资料是下面的原因造成的\n\r档案编号重复")
                                                : QStringLiteral("数据导入审核完成"));
        window->Button_Other->performClick();
        EXPECT_TRUE(responder.allAnswered()) << responder.messageTexts().join('|').toStdString();
        EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), c.failingAt ? 1 : 0);
        // For six records with the fifth failing this is 1 + 6 - 1 = 6: R1 and five verified ones,
        // among them the sixth, which comes after the failure.
        EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE"), 1 + c.records - (c.failingAt ? 1 : 0));
    }
}

TEST_P(Verify, TheStagingDialogVerifiesAndShowsTheNextRecord)
{
    put("图片/a.jpg");
    addStaged("S1", "001001", "WS-1", "甲", {{"ARCHIVE_PICTURE_DIR", "图片/a.jpg"}});
    // Staged in a sub-category, so the dialog's category caption has to change when it moves on to
    // this record.
    addStaged("S2", "001001001", "WS-2", "乙");
    openOn("001001");
    // The double click opens the current record, so the cursor is first put on the one with the
    // picture.
    ASSERT_TRUE(window->Query->locate("ARCHIVE_ID", "WS-1"));
    Responder responder;
    // Runs while the dialog is open, and its return value closes the dialog. The cast relies on
    // the double click opening the staging form.
    responder.form([&](QDialog *d) {
        auto *dialog = static_cast<TEditIntoArchivesForm *>(d);
        EXPECT_EQ(dialog->Label240->Caption(), QStringLiteral("文书档案 行政类"));
        EXPECT_TRUE(dialog->ZQDBComboEdit_File->isVisible());
        EXPECT_EQ(dialog->ZQDBComboEdit_File->text(), QStringLiteral("图片/a.jpg"));
        // The folder question comes up inside the dialog, so it gets a responder of its own,
        // nested in the one that is handling the form.
        Responder inner;
        inner.folder(base);
        int key = Qt::Key_F3;
        dialog->FormKeyDown(dialog, key, {});
        EXPECT_TRUE(inner.allAnswered());
        // F3 verifies without closing the dialog: the same form now holds the next staged record.
        EXPECT_EQ(dialog->EditDataSet->fieldByName("ARCHIVE_ID").asString(), QStringLiteral("WS-2"));
        EXPECT_EQ(dialog->Label240->Caption(), QStringLiteral("文书档案 行政类 2023年"));
        // Cancelling drops only the record now shown. S1 was already verified by F3 and stays in
        // the archive, while S2 stays staged.
        return int(ui::mrCancel);
    });
    window->DBGrid1DblClick(window->DBGrid1);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->count("ZQ_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID = 'S1'"), 1);
    EXPECT_EQ(database->count("ZQ_MARCHIVE_MASTER_PICTURE_TABLE", "ARCHIVE_RECORD_ID = 'S1'"), 1);
    EXPECT_EQ(listed(), QStringList{"WS-2"});
}

INSTANTIATE_TEST_SUITE_P(Backends, Verify, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL), backendName);

} // namespace
