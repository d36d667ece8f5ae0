// The four attachment lists and their edit dialogs against a real file server: attaching,
// viewing, exporting, replacing and deleting documents and pictures of archives and detail
// records with byte-exact round trips; the two phases of a deletion; a failed upload on add; a
// failed replacement; the chosen file after navigation; titles with path components; owner
// navigation and read-only openers; a save while the archive is reviewed on another desktop.
#include "DocumentsFixture.h"

#include "components/ComponentServicesUnit.h"
#include "components/ShowPictureFormUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "documents/AttachmentFilesUnit.h"
#include "documents/EditArchivesFileFormUnit.h"
#include "documents/SelectArchivesMasterFileFormUnit.h"
#include "platform/ui/Controls.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QThread>

using namespace documentstest;
using testsupport::Responder;

namespace {

// The confirmation questions are matched by their full text, and the shown text ends in a blank
// and a question mark. For example, ask("请确认是否删除") gives "请确认是否删除 ?", so leaving the helper out
// would make an expected text differ from the shown one.
QString ask(const QString &question) { return question + QStringLiteral(" ?"); }

// Pairs a kind with a readable name for SCOPED_TRACE, so a failure inside a loop over the kinds
// says which list it came from.
struct KindCase {
    TAttachmentKind kind;
    const char *name;
};

// Fixture for one list window at a time. The window keeps plain pointers to the fixture's queries
// and file client, so it must be freed before they go. A test that opens a second window frees the
// first one itself, because open() overwrites the pointer without freeing what it held.
class AttachmentLists : public DocumentsTest {
public:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here again; otherwise the lines below would run on a fixture that was not
        // set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterComponentServices();
        startFileServer();
        // The three archives make the navigation order A1, A2, A3, and A1 is the owner shown after
        // opening. Both details belong to A1, and D11 comes first, which is why detail lists show
        // number 0001 in their caption.
        archive("A1", "2024-001", "基建合同");
        archive("A2", "2024-002", "人事档案");
        archive("A3", "2024-003", "会计凭证", QStringLiteral("已审核"));
        detail("A1", "D11", "0001", "施工合同正本");
        detail("A1", "D12", "0002", "补充协议");
        masters = archiveQuery();
        details = detailQuery("A1");
        opened.clear();
        // Documents meant for an outside program are recorded as paths instead of being launched,
        // and the returned true reports success. The lambda holds this fixture's pointer, so it
        // must be taken out again before the fixture dies.
        SetDocumentOpener([this](const QString &path) {
            opened << path;
            return true;
        });
    }
    // GoogleTest calls this even after a skipped SetUp, so the window may never have been opened;
    // hence the null check. The window goes first, then the queries it points to, then the base
    // fixture.
    void TearDown() override
    {
        if (list)
            list->free();
        list = nullptr;
        // An empty opener replaces the lambda that captured this fixture, so nothing keeps a
        // pointer to an object that is about to be destroyed.
        SetDocumentOpener({});
        details.reset();
        masters.reset();
        DocumentsTest::TearDown();
    }

    // The list of a kind as its opener shows it: the archive window for master lists, the
    // detail list for detail lists.
    TSelectAttachmentListForm *open(TAttachmentKind kind, bool addRight = true)
    {
        list = CreateAttachmentList(kind);
        const TAttachmentKindInfo &info = AttachmentKindInfo(kind);
        // A detail list is owned by a detail record and also needs the archive above it; a master
        // list is owned by the archive itself. The details query was built for A1, so a detail
        // list opens on D11.
        if (info.Detail) {
            list->OwnerDataSet = details.get();
            list->MasterDataSet = masters.get();
        } else {
            list->OwnerDataSet = masters.get();
        }
        // The attachment query's master is the archive for both families, also where the direct
        // owner is a detail record. That link is separate from OwnerDataSet.
        list->Query->QyMaster = masters.get();
        // Slot 0 is the right to change attachments: with 0 in it the add, edit and delete buttons
        // are disabled. It is set, like the data sets and the client, before show(), so the window
        // never appears half configured.
        list->Rights[0] = addRight ? 1 : 0;
        list->FileServerClient = &client;
        list->show();
        pump();
        return list;
    }
    const TAttachmentKindInfo &info() const { return list->Info; }
    QString table() const { return list->Info.Table; }
    QString ownerId() const { return list->OwnerRecordId(); }
    // Reads the titles from the database rather than from the list's own query, so a test sees
    // what was really written and not what the window still holds in memory. It needs an open
    // list, because table, columns and owner all come from it.
    QStringList titles()
    {
        // Rows sort by their order number and then by id, so two rows with the same order number
        // still come back in a fixed sequence and can be compared as a whole list.
        return column(QStringLiteral("SELECT ") + info().TitleColumn + QStringLiteral(" FROM ") + table()
                          + QStringLiteral(" WHERE ") + info().OwnerColumn + QStringLiteral(" = :O ORDER BY ")
                          + info().OrderColumn + QStringLiteral(", ") + info().IdColumn,
                      {{"O", ownerId()}});
    }
    // Uses the same filter and sort as titles(), so the entry at a position here belongs to the
    // title at the same position there.
    QStringList ids()
    {
        return column(QStringLiteral("SELECT ") + info().IdColumn + QStringLiteral(" FROM ") + table()
                          + QStringLiteral(" WHERE ") + info().OwnerColumn + QStringLiteral(" = :O ORDER BY ")
                          + info().OrderColumn + QStringLiteral(", ") + info().IdColumn,
                      {{"O", ownerId()}});
    }
    QString currentId() const { return list->Query->fieldByName(list->Info.IdColumn).asString(); }
    // Tells whether the file server holds a deletion request for this file, whether or not it has
    // been confirmed. Ids are compared without regard to case, so the server's spelling of an id
    // does not matter.
    bool queued(const QString &id) const
    {
        for (const auto &[file, owner] : server->store().pendingDeletes())
            if (QString::fromLatin1(file).compare(id, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // Runs the edit dialog from "新增[F5]" (add) or "编辑[F6]": inside it, picks the local file
    // (answering the replace question with yes when asked), sets the note, saves; the script
    // then closes the dialog.
    void addOrReplace(Responder &r, bool add, const QString &path, const QString &note = {},
                      const QStringList &expectedAfterSave = {})
    {
        // The script is registered before the button is clicked, because the click opens the
        // dialog and the script has to be waiting for it. Path, note and messages are copied in;
        // the responder is held by reference and must outlive the click, which it does as a local
        // of the test.
        r.form([&r, path, note, expectedAfterSave, this](QDialog *d) {
            auto *dialog = qobject_cast<TEditAttachmentForm *>(d);
            EXPECT_NE(dialog, nullptr);
            // EXPECT_NE does not stop the script, so another dialog is cancelled here before the
            // null pointer is used.
            if (!dialog)
                return int(ui::mrCancel);
            // The note and the order are typed; the title only comes from the chosen file.
            EXPECT_FALSE(dialog->ZQDBEdit1->isReadOnly());
            EXPECT_FALSE(dialog->ZQDBEdit2->isReadOnly());
            EXPECT_TRUE(dialog->ZQDBComboEdit1->ReadOnly());
            // The replace question comes only when the row already has a title. A new row has
            // none, so queueing a yes for it would leave an answer that nobody asks for and make
            // allAnswered() fail.
            if (!dialog->EditDataSet->fieldByName(dialog->TitleColumn()).asString().isEmpty())
                r.message(ui::mrYes);
            r.file(path);
            dialog->ZQDBComboEdit1->DoButtonClick();
            // An empty note means the row's note is left alone, not cleared. The value goes
            // straight into the data set's field, without passing through the edit control.
            if (!note.isEmpty())
                dialog->EditDataSet->fieldByName(QStringLiteral("NOTE")).setAsString(note);
            // The expected messages are queued in the order in which they appear, before the click
            // that raises them. For a failed upload that is the client's message first and the
            // dialog's own second.
            for (const QString &m : expectedAfterSave)
                r.message(ui::mrOk, m);
            dialog->button_save->performClick();
            // Read right after the save, before a cancel can change the dialog's chosen file.
            lastLocalFileAfterSave = dialog->LocalFileName;
            // A save that left the row open (its upload failed) kept what was typed; the
            // dialog closes only after a cancel.
            const db::DataSetState state = dialog->EditDataSet->state();
            // A successful save puts the data set back into browsing, so a row still in insert or
            // edit state means that the save was refused. The three results are overwritten by
            // each call and describe the latest one only.
            lastRowLeftOpen = state == db::dsInsert || state == db::dsEdit;
            lastTitleLeftOpen = lastRowLeftOpen ? dialog->EditDataSet->fieldByName(dialog->TitleColumn()).asString() : QString();
            // The title had to be read before this, since the cancel throws the typed values away.
            if (lastRowLeftOpen)
                dialog->button_cancel->performClick();
            // Ends the dialog in both cases. After a successful save the row is already written,
            // so the cancel result undoes nothing.
            return int(ui::mrCancel);
        });
        if (add)
            list->button_add->performClick();
        else
            list->button_edit->performClick();
    }

    // Owned here while the window only points to them, which fixes the order in TearDown: window
    // first, queries after.
    std::unique_ptr<TZQQuery> masters, details;
    TSelectAttachmentListForm *list = nullptr;
    // Paths handed to the document opener, in order. Pictures do not show up here, because they
    // open in the picture window instead.
    QStringList opened;
    QString lastLocalFileAfterSave;
    bool lastRowLeftOpen = false;
    QString lastTitleLeftOpen;
};

// The tests that must hold for all four lists loop over this table within one test, on one
// database and one file server, so each round has to leave both as it found them.
const KindCase kinds[] = {
    {TAttachmentKind::MasterFile, "master documents"},
    {TAttachmentKind::DetailFile, "detail documents"},
    {TAttachmentKind::MasterPicture, "master pictures"},
    {TAttachmentKind::DetailPicture, "detail pictures"},
};

// Builds a real 40 by 30 image in one colour, because the picture viewer has to be able to load
// it. Two colours give different bytes in the same format, so a replaced picture can be told from
// the one before.
QByteArray bmpBytes(const QColor &colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace

TEST_P(AttachmentLists, AttachViewExportReplaceAndDeleteInEveryList)
{
    // One round per kind takes a single attachment through its whole life. The later steps build
    // on the earlier ones: viewing and export need the upload, and the deletion leaves the table
    // empty for the next round.
    for (const KindCase &k : kinds) {
        SCOPED_TRACE(k.name);
        const bool picture = AttachmentKindInfo(k.kind).Picture;
        Responder responder;
        open(k.kind);
        EXPECT_EQ(list->caption(), AttachmentWords(k.kind).ListCaption);
        EXPECT_EQ(list->ZQ3DLabel1->Caption(), AttachmentKindInfo(k.kind).Detail
                                                   ? QStringLiteral("资料编号: 0001  资料名称: 施工合同正本")
                                                   : QStringLiteral("档案编号: 2024-001  档案名称: 基建合同"));
        EXPECT_EQ(list->Query->recordCount(), 0);

        // Attach: the row is written, then the file stored under the row's id.
        const QByteArray first = picture ? bmpBytes(Qt::red) : bytesOf(QStringLiteral("合同正文"));
        // The mixed-case ending and the Chinese name must come through unchanged: the title is
        // compared exactly, and the viewed and exported copies are looked up under the same name.
        const QString firstName = picture ? QStringLiteral("扫描件.Bmp") : QStringLiteral("合同正文.pdf");
        const QString firstPath = localFile(QStringLiteral("in/") + firstName, first);
        addOrReplace(responder, true, firstPath, QStringLiteral("原件"));
        ASSERT_TRUE(responder.allAnswered());
        // The file was chosen from the folder "in/", yet the title is only its name. This stops
        // the test on failure, because everything after it needs the new row's id.
        ASSERT_EQ(titles(), QStringList{firstName});
        const QString id = ids().value(0);
        // A new id has the same shape as the hand-made ids in the other tests: 14 characters,
        // starting with the kind's letter and a 3, as in B3240506101010.
        EXPECT_EQ(id.length(), 14);
        EXPECT_EQ(id.left(2), AttachmentKindInfo(k.kind).IdLetter + QStringLiteral("3"));
        EXPECT_EQ(stored(id), first);
        EXPECT_EQ(lastLocalFileAfterSave, firstPath);   // kept for the row it was saved with
        // The script never sets an order number. The list was empty, so the save itself must have
        // numbered the first row 1.
        EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :I")
                            .arg(list->Info.OrderColumn, table(), list->Info.IdColumn),
                        {{"I", id}})
                      .toInt(),
                  1);
        // The creator's name is also filled in by the save and not by the script.
        EXPECT_EQ(value(QStringLiteral("SELECT CREATE_NAME FROM %1 WHERE %2 = :I").arg(table(), list->Info.IdColumn),
                        {{"I", id}})
                      .toString(),
                  QStringLiteral("张明"));
        EXPECT_EQ(list->Query->recordCount(), 1);

        // Browse: downloaded into the private view folder, then shown.
        choose(responder, 2);
        // Only pictures raise a second dialog, so only they get a second script. Queued for a
        // document, it would stay unanswered.
        if (picture)
            responder.form([](QDialog *d) {
                auto *viewer = qobject_cast<TShowPictureForm *>(d);
                EXPECT_NE(viewer, nullptr);
                EXPECT_EQ(d->windowTitle(), QStringLiteral("图片显示窗口"));
                return int(ui::mrCancel);
            });
        list->button_find->performClick();
        EXPECT_TRUE(responder.allAnswered());
        const QString viewed = ViewFolder() + firstName;
        // The downloaded copy keeps the attachment's title as its file name, and the bytes must be
        // exactly those uploaded.
        EXPECT_EQ(contents(viewed), first);
        // Copies of archive documents lie in this folder, so group and others must not be able to
        // read it, nor others write to it. The mask picks out these three bits, and all of them
        // must be off.
        EXPECT_EQ(QFileInfo(ViewFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
        EXPECT_EQ(opened, picture ? QStringList{} : QStringList{viewed});

        // Export to a path the user chooses.
        const QString exported = QDir(local.path()).filePath(QStringLiteral("out/") + firstName);
        QDir().mkpath(QFileInfo(exported).path());
        // For the find button, choice 1 exports the current attachment and choice 2 views it. The
        // answers are used in the order queued: the choice, the target path, then the message
        // naming that path.
        choose(responder, 1);
        responder.file(exported).message(ui::mrOk, QStringLiteral("电子文档存放在：") + exported);
        list->button_find->performClick();
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_EQ(contents(exported), first);

        // Replace: the same row, a new title and new bytes under the same id.
        const QByteArray second = picture ? bmpBytes(Qt::blue) : bytesOf(QStringLiteral("修订稿"), 100000);
        // The picture's replacement is still BMP data under a JPEG name. It is only stored and
        // compared from here on, never displayed, so the mismatch does not matter.
        const QString secondName = picture ? QStringLiteral("修订.JPEG") : QStringLiteral("修订稿.docx");
        addOrReplace(responder, false, localFile(QStringLiteral("in/") + secondName, second));
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_EQ(titles(), QStringList{secondName});
        // The id must stay the same, since the stored file is found by it. A replacement that made
        // a new row would leave the old file behind under an id that no row has.
        EXPECT_EQ(ids(), QStringList{id});
        EXPECT_EQ(stored(id), second);

        // Delete: the question, the row, then the stored file once confirmed.
        responder.message(ui::mrYes, ask(QStringLiteral("请确认是否删除")));
        list->button_delete->performClick();
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_TRUE(titles().isEmpty());
        EXPECT_EQ(list->Query->recordCount(), 0);
        // Deleting the row only requests and confirms the file's removal. The server removes the
        // file in this pass, so the check has to come after it.
        server->deletionPass();
        EXPECT_FALSE(isStored(id));
        list->free();
        list = nullptr;
        // The opened paths are compared as a whole list in each round, so a document from this
        // round would spoil the next comparison.
        opened.clear();
    }
}

TEST_P(AttachmentLists, TheTwoPhasesOfADeletion)
{
    // A row of the table says where the deletion is interrupted and what must be left. The two
    // flags at the end differ on purpose: a failed confirmation loses the row but keeps the file.
    struct Case {
        const char *name;
        int answer;              // to "请确认是否删除"
        bool serverDown;         // for DELETE_FILE
        bool checkFails;         // DELETE_FILE_CHECK cannot reach the server
        QStringList messages;    // after the question
        bool rowGone;
        bool fileGone;           // after the server's deletion pass
    };
    const QString connect = QStringLiteral("不能连接文件服务器,请检查服务器上文件管理服务器是否启动");
    const Case cases[] = {
        {"declined", ui::mrNo, false, false, {}, false, false},
        {"DELETE_FILE fails", ui::mrYes, true, false, {connect, QStringLiteral("该档案的电子文档资料删除过程发生错误")},
         false, false},
        {"confirmation fails", ui::mrYes, false, true, {connect, QStringLiteral("电子文件删除过程发生错误")}, true, false},
        {"success", ui::mrYes, false, false, {}, true, true},
    };
    const QString port = FileServerPort;
    // Nothing listens on this port, so pointing the client to it makes a connection fail without
    // stopping the real server, whose store can still be examined.
    const QString closed = QString::number(testsupport::freeTcpPort());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left the closed port in place. Row and file are also made anew,
        // because some cases keep them and others remove them.
        FileServerPort = port;
        exec(QStringLiteral("DELETE FROM ZQ_MARCHIVE_MASTER_FILE_TABLE"));
        store(QStringLiteral("B3240506101010"), bytesOf(QStringLiteral("x")));
        attachmentRow(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("A1"), QStringLiteral("B3240506101010"),
                      QStringLiteral("凭证.pdf"), 1);
        Responder responder;
        open(TAttachmentKind::MasterFile);
        // The order of the steps: the file is queued before the row goes, confirmed after.
        bool queuedWhileDeleting = false;
        // The window's own handler is kept and called first, so the deletion runs as usual and the
        // test only looks in afterwards, at the moment when the request has been sent and the row
        // still exists.
        const auto original = list->Query->BeforeDelete;
        list->Query->BeforeDelete = [&](db::Query &q) {
            original(q);
            queuedWhileDeleting = queued(QStringLiteral("B3240506101010"));
            // Switching the port here, after the request and before the row goes, makes only the
            // later confirmation fail. Switched before the click, the request itself would fail,
            // which is the other case.
            if (c.checkFails)
                FileServerPort = closed;
        };
        if (c.serverDown)
            FileServerPort = closed;
        responder.message(c.answer, ask(QStringLiteral("请确认是否删除")));
        for (const QString &m : c.messages)
            responder.message(ui::mrOk, m);
        list->button_delete->performClick();
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_EQ(count(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE")), c.rowGone ? 0 : 1);
        // The file is queued at this point only if the user agreed and the server could be
        // reached. So "declined" and "DELETE_FILE fails" give false, and the other two give true.
        EXPECT_EQ(queuedWhileDeleting, c.answer == ui::mrYes && !c.serverDown);
        if (c.answer == ui::mrNo || c.serverDown) {
            EXPECT_FALSE(queued(QStringLiteral("B3240506101010")));
        }
        server->deletionPass();
        // In "confirmation fails" the row is gone and the request is still queued, but the pass
        // leaves an unconfirmed file alone. Only "success" removes it.
        EXPECT_EQ(isStored(QStringLiteral("B3240506101010")), !c.fileGone);
        list->free();
        list = nullptr;
        // What a failed confirmation left queued does not follow the next case.
        server->store().confirmOwnerDelete("B3240506101010");
        server->deletionPass();
    }
}

TEST_P(AttachmentLists, AFailedUploadOnAddWritesNoRowAndAsksTheServerNothing)
{
    // An older attachment is there so that a failed add which wrongly asked for a deletion, or
    // touched another row, would be noticed.
    store(QStringLiteral("B3240506090000"), bytesOf(QStringLiteral("old")));
    attachmentRow(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("A1"), QStringLiteral("B3240506090000"),
                  QStringLiteral("旧文件.pdf"), 1);
    Responder responder;
    open(TAttachmentKind::MasterFile);
    // The file has no content, so the client refuses it before anything is stored. Two messages
    // follow: the reason, then the dialog's statement that the save failed.
    addOrReplace(responder, true, localFile(QStringLiteral("空文件.txt"), {}), {},
                 {QStringLiteral("文件长度是零,不能保存"), QStringLiteral("电子文档保存过程发生错误")});
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_TRUE(lastRowLeftOpen);
    EXPECT_EQ(lastTitleLeftOpen, QStringLiteral("空文件.txt"));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("旧文件.pdf")});
    // No file was stored for the new row, so there is nothing to take back and no deletion may be
    // requested.
    EXPECT_TRUE(server->store().pendingDeletes().isEmpty());
    EXPECT_EQ(list->Query->recordCount(), 1);

    // The server down: the client's message, then the dialog's; again nothing is left.
    const QString port = FileServerPort;
    FileServerPort = QString::number(testsupport::freeTcpPort());
    // This file has three bytes, so it passes the length check and the save gets as far as the
    // connection, which fails on the closed port.
    addOrReplace(responder, true, localFile(QStringLiteral("新文件.txt"), "abc"), {},
                 {QStringLiteral("不能连接文件服务器,请检查服务器上文件管理服务器是否启动"),
                  QStringLiteral("电子文档保存过程发生错误")});
    EXPECT_TRUE(responder.allAnswered());
    FileServerPort = port;
    EXPECT_EQ(titles(), QStringList{QStringLiteral("旧文件.pdf")});

    // The next deletion asks the server as every deletion does.
    list->Query->first();
    // After two failed adds, deleting the older attachment must still run both phases: only the
    // question appears, and the pass then removes the file.
    responder.message(ui::mrYes, ask(QStringLiteral("请确认是否删除")));
    list->button_delete->performClick();
    EXPECT_TRUE(responder.allAnswered());
    server->deletionPass();
    EXPECT_FALSE(isStored(QStringLiteral("B3240506090000")));
}

TEST_P(AttachmentLists, AFailedReplacementKeepsTheStoredFileAndTheRowsValues)
{
    const QByteArray old = bytesOf(QStringLiteral("第一版"));
    store(QStringLiteral("A3240506090000"), old);
    attachmentRow(QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("A1"), QStringLiteral("A3240506090000"),
                  QStringLiteral("第一版.jpg"), 1, QStringLiteral("封面"));
    Responder responder;
    open(TAttachmentKind::MasterPicture);
    const QString failed = QStringLiteral("电子图片保存过程发生错误\r\n以前保存的图片没有被替换");
    // The new title and the note are both typed before the save fails, so the checks below can
    // show that neither reached the row. The dialog's message also says that the earlier picture
    // was kept.
    addOrReplace(responder, false, localFile(QStringLiteral("第二版.jpg"), {}), QStringLiteral("改了"),
                 {QStringLiteral("文件长度是零,不能保存"), failed});
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_TRUE(lastRowLeftOpen);
    EXPECT_EQ(lastTitleLeftOpen, QStringLiteral("第二版.jpg"));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("第一版.jpg")});
    EXPECT_EQ(value(QStringLiteral("SELECT NOTE FROM ZQ_MARCHIVE_MASTER_PICTURE_TABLE")).toString(), QStringLiteral("封面"));
    // Nothing was written, so the row must not carry an editor's name either.
    EXPECT_TRUE(value(QStringLiteral("SELECT EDIT_NAME FROM ZQ_MARCHIVE_MASTER_PICTURE_TABLE")).isNull());
    EXPECT_EQ(stored(QStringLiteral("A3240506090000")), old);

    const QString port = FileServerPort;
    FileServerPort = QString::number(testsupport::freeTcpPort());
    addOrReplace(responder, false, localFile(QStringLiteral("第三版.jpg"), bytesOf(QStringLiteral("第三版"))), {},
                 {QStringLiteral("不能连接文件服务器,请检查服务器上文件管理服务器是否启动"), failed});
    EXPECT_TRUE(responder.allAnswered());
    FileServerPort = port;
    EXPECT_EQ(titles(), QStringList{QStringLiteral("第一版.jpg")});
    EXPECT_EQ(stored(QStringLiteral("A3240506090000")), old);
    // The list's own query must show the old title as well, not just the database, so the
    // cancelled edit left nothing behind in the window.
    EXPECT_EQ(list->Query->fieldByName(QStringLiteral("PICTURE_TITLE_NAME")).asString(), QStringLiteral("第一版.jpg"));
}

TEST_P(AttachmentLists, AReplacementWhoseRowTheDatabaseRefusesPutsTheStoredFileBack)
{
    const QByteArray old = bytesOf(QStringLiteral("第一版"), 200000);
    store(QStringLiteral("A3240506090000"), old);
    attachmentRow(QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("A1"), QStringLiteral("A3240506090000"),
                  QStringLiteral("第一版.jpg"), 1, QStringLiteral("封面"));
    // The database refuses the row's write after its checks passed (as one restarted under the
    // save would): the new file is already stored by then.
    const bool sqlite = GetParam() == db::Backend::SQLite;
    // SQLite aborts directly from the trigger body, while PostgreSQL needs a separate function
    // that the trigger calls. Both refuse each UPDATE of the table, while reads go on working.
    if (sqlite) {
        exec(QStringLiteral("CREATE TRIGGER REFUSE_PICTURE BEFORE UPDATE ON ZQ_MARCHIVE_MASTER_PICTURE_TABLE "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    } else {
        exec(QStringLiteral("CREATE FUNCTION REFUSE_PICTURE() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                            "LANGUAGE plpgsql"));
        exec(QStringLiteral("CREATE TRIGGER REFUSE_PICTURE BEFORE UPDATE ON ZQ_MARCHIVE_MASTER_PICTURE_TABLE "
                            "FOR EACH ROW EXECUTE FUNCTION REFUSE_PICTURE()"));
    }
    Responder responder;
    // The error text comes from the database and differs between the two backends, so it is not
    // matched here.
    responder.setLenient(true);   // the database's own message
    open(TAttachmentKind::MasterPicture);
    const QByteArray second = bytesOf(QStringLiteral("第二版"), 150000);
    addOrReplace(responder, false, localFile(QStringLiteral("第二版.jpg"), second), QStringLiteral("改了"));
    EXPECT_TRUE(lastRowLeftOpen);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("第一版.jpg")});
    EXPECT_EQ(value(QStringLiteral("SELECT NOTE FROM ZQ_MARCHIVE_MASTER_PICTURE_TABLE")).toString(), QStringLiteral("封面"));
    // By the time the row was refused the second version had taken the old file's place, so
    // finding the first version here proves that it was put back. EXPECT_TRUE on the comparison
    // keeps a failure from printing both byte arrays.
    EXPECT_TRUE(stored(QStringLiteral("A3240506090000")) == old);
    EXPECT_TRUE(server->store().pendingDeletes().isEmpty());

    // Taken again, the same replacement stores the new file with its row.
    exec(sqlite ? QStringLiteral("DROP TRIGGER REFUSE_PICTURE")
                : QStringLiteral("DROP TRIGGER REFUSE_PICTURE ON ZQ_MARCHIVE_MASTER_PICTURE_TABLE"));
    // Repeating the same call with the trigger dropped shows that the refused attempt left neither
    // the row nor the stored file in a state that blocks a later replacement.
    addOrReplace(responder, false, localFile(QStringLiteral("第二版.jpg"), second), QStringLiteral("改了"));
    EXPECT_FALSE(lastRowLeftOpen);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("第二版.jpg")});
    EXPECT_TRUE(stored(QStringLiteral("A3240506090000")) == second);
}

// The dialog stays open while the user moves between rows, so a chosen file must be remembered for
// its own row only. Carried over to another row, it would overwrite that row's document.
TEST_P(AttachmentLists, TheChosenFileBelongsToItsRowOnly)
{
    const QByteArray one = bytesOf(QStringLiteral("一")), two = bytesOf(QStringLiteral("二"));
    store(QStringLiteral("B3240506090001"), one);
    store(QStringLiteral("B3240506090002"), two);
    attachmentRow(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("A1"), QStringLiteral("B3240506090001"),
                  QStringLiteral("一.txt"), 1);
    attachmentRow(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("A1"), QStringLiteral("B3240506090002"),
                  QStringLiteral("二.txt"), 2);
    Responder responder;
    open(TAttachmentKind::MasterFile);
    const QByteArray fresh = bytesOf(QStringLiteral("新"));
    const QString freshPath = localFile(QStringLiteral("新.txt"), fresh);
    const QString otherPath = localFile(QStringLiteral("另一个.txt"), bytesOf(QStringLiteral("另")));
    const QString without = QStringLiteral("必须选择要保存的电子文档");
    // One script goes through the entire sequence in a single dialog, because the remembered file
    // lives in that dialog. Answers are queued just before the step that needs them.
    responder.form([&](QDialog *d) {
        auto *dialog = qobject_cast<TEditAttachmentForm *>(d);
        // Row one: replaced and saved.
        responder.message(ui::mrYes).file(freshPath);
        dialog->ZQDBComboEdit1->DoButtonClick();
        dialog->button_save->performClick();
        EXPECT_EQ(stored(QStringLiteral("B3240506090001")), fresh);
        // Edited and saved at once again: the file kept for the row goes again, as it is now.
        const QByteArray changed = bytesOf(QStringLiteral("新，改过"));
        // Rewrites the same path with other content. The dialog keeps the path and not the bytes,
        // so the second save, made without a new choice, uploads what the file holds now.
        localFile(QStringLiteral("新.txt"), changed);
        dialog->button_edit->performClick();
        dialog->button_save->performClick();
        EXPECT_EQ(dialog->EditDataSet->state(), db::dsBrowse);
        EXPECT_EQ(stored(QStringLiteral("B3240506090001")), changed);
        // Another file chosen and the edit cancelled: the row's kept file again.
        dialog->button_edit->performClick();
        responder.message(ui::mrYes).file(otherPath);
        dialog->ZQDBComboEdit1->DoButtonClick();
        EXPECT_EQ(dialog->LocalFileName, otherPath);
        dialog->button_cancel->performClick();
        dialog->button_edit->performClick();
        // The cancelled choice is dropped and the file last saved with this row comes back, so a
        // later save would not upload the file the user gave up.
        EXPECT_EQ(dialog->LocalFileName, freshPath);
        dialog->button_cancel->performClick();
        // Row two: a file chosen, the edit cancelled, then edited and saved without a choice.
        dialog->button1_next->performClick();
        dialog->button_edit->performClick();
        responder.message(ui::mrYes).file(freshPath);
        dialog->ZQDBComboEdit1->DoButtonClick();
        dialog->button_cancel->performClick();
        dialog->button_edit->performClick();
        // Row two has never been saved with a file in this dialog, so the cancelled choice leaves
        // it with none, and the save is refused rather than reusing what was picked.
        responder.message(ui::mrOk, without);
        dialog->button_save->performClick();
        dialog->button_cancel->performClick();
        // Back to row one and on again: row two never takes row one's file.
        dialog->button1_first->performClick();
        // There are just two rows, so last is row two again, reached this time after passing
        // through row one, which does have a remembered file.
        dialog->button1_last->performClick();
        dialog->button_edit->performClick();
        responder.message(ui::mrOk, without);
        dialog->button_save->performClick();
        dialog->button_cancel->performClick();
        // A new row starts without a file.
        dialog->Button_addClick(dialog);
        EXPECT_TRUE(dialog->LocalFileName.isEmpty());
        dialog->button_cancel->performClick();
        return int(ui::mrCancel);
    });
    list->button_edit->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(stored(QStringLiteral("B3240506090002")), two);
    EXPECT_EQ(stored(QStringLiteral("B3240506090001")), bytesOf(QStringLiteral("新，改过")));
    // Only row one has a new title. Row two's cancelled edits changed neither its title nor its
    // stored bytes.
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("新.txt"), QStringLiteral("二.txt")}));
}

TEST_P(AttachmentLists, StoredTitlesWithFoldersStayInsideTheChosenFolder)
{
    // Pairs a stored title with the local name it may produce. Titles come from the database and
    // can hold the path syntax of another system, so both slashes and backslashes count as
    // separators.
    struct Case {
        const char *title;
        const char *localName;   // empty: refused
    };
    const Case cases[] = {
        {"../上一级.txt", "上一级.txt"}, {"a\\b.txt", "b.txt"}, {"/etc/passwd-x", "passwd-x"},
        {"C:\\Windows\\win.ini", "win.ini"}, {"..", ""}, {"目录/", ""}, {".", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LocalFileNameOf(QString::fromUtf8(c.title)), QString::fromUtf8(c.localName)) << c.title;

    // Browsing, single export (the proposed name) and the batch export write only inside.
    int n = 0;
    for (const Case &c : cases) {
        // Titles that give no name are left out of this part, which leaves four rows. The counter
        // n rises only for those, so their order numbers run from 1 to 4 without gaps.
        if (!*c.localName)
            continue;
        // The number is padded to two digits, which keeps the id at 14 characters: n = 1 gives
        // B3240506090001.
        const QString id = QStringLiteral("B32405060900%1").arg(++n, 2, 10, QLatin1Char('0'));
        store(id, bytesOf(QString::fromUtf8(c.title)));
        attachmentRow(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("A1"), id,
                      QString::fromUtf8(c.title), n);
    }
    Responder responder;
    open(TAttachmentKind::MasterFile);
    for (list->Query->first(); !list->Query->eof(); list->Query->next()) {
        const QString title = list->Query->fieldByName(QStringLiteral("FILE_TITLE_NAME")).asString();
        choose(responder, 2);
        list->button_find->performClick();
        // The last opened path must lie directly in the view folder. If nothing was opened,
        // value(-1) gives an empty string, so the comparison fails instead of reading outside the
        // list.
        EXPECT_EQ(opened.value(opened.size() - 1), ViewFolder() + LocalFileNameOf(title));
    }
    EXPECT_EQ(opened.size(), 4);

    const QString folder = QDir(local.path()).filePath(QStringLiteral("导出/内"));
    QDir().mkpath(folder);
    // For the save button, choice 2 is the export of the whole list into a folder. On this button
    // 1 stands for adding and 3 for deleting, unlike the find button's numbers.
    choose(responder, 2);
    responder.folder(folder).message(ui::mrOk, QStringLiteral("电子文档已经成功导出到") + folder);
    list->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"b.txt", "passwd-x", "win.ini", "上一级.txt"}));
    // The title "../上一级.txt", used as it stands, would have been written into this parent folder,
    // so it must hold no files.
    EXPECT_EQ(QDir(QDir(local.path()).filePath(QStringLiteral("导出"))).entryList(QDir::Files), QStringList{});
    EXPECT_EQ(contents(folder + QStringLiteral("/b.txt")), bytesOf(QStringLiteral("a\\b.txt")));

    // A title that gives no name is refused, also by the batch export.
    exec(QStringLiteral("UPDATE ZQ_MARCHIVE_MASTER_FILE_TABLE SET FILE_TITLE_NAME = '..' WHERE FILE_ORDER = 2"));
    // The title was changed by SQL behind the window, so the list has to be reloaded before it can
    // show it. The row with order 2 is the second one, reached by first and next.
    list->ShowOwnerFiles();
    list->Query->first();
    list->Query->next();
    choose(responder, 2);
    responder.message(ui::mrOk, QStringLiteral("文件名称\"..\"不能作为本机的文件名"));
    list->button_find->performClick();
    choose(responder, 2);
    // In the batch export the refused title gives two messages: the one naming the title, then the
    // one saying that the export failed. Viewing gives just the first.
    responder.folder(folder)
        .message(ui::mrOk, QStringLiteral("文件名称\"..\"不能作为本机的文件名"))
        .message(ui::mrOk, QStringLiteral("电子文档导出过程发生错误"));
    list->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(AttachmentLists, NavigationMovesTheOwnerAndReloads)
{
    // Only A2 has an attachment, so the row count shows whether the list was really reloaded after
    // a move: 0 for A1, 1 for A2, 0 for A3.
    attachmentRow(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("A2"), QStringLiteral("B3240506090011"),
                  QStringLiteral("任命书.pdf"), 1);
    Responder responder;
    open(TAttachmentKind::MasterFile);
    // Names the button as a pointer to member, because the table is built apart from the window it
    // is used on. A null message means that the step must move without saying anything.
    struct Step {
        ui::Button *TSelectAttachmentListForm::*button;
        const char *message;
        const char *owner;
        int rows;
    };
    // The steps depend on each other: prior at A1 stays there with a message, next goes to A2,
    // last to A3, next stays at A3 with a message, and first returns to A1.
    const Step steps[] = {
        {&TSelectAttachmentListForm::button1_prior, "已到第一个纪录", "A1", 0},
        {&TSelectAttachmentListForm::button1_next, nullptr, "A2", 1},
        {&TSelectAttachmentListForm::button1_last, nullptr, "A3", 0},
        {&TSelectAttachmentListForm::button1_next, "已到最后一个纪录", "A3", 0},
        {&TSelectAttachmentListForm::button1_first, nullptr, "A1", 0},
    };
    for (const Step &s : steps) {
        if (s.message)
            responder.message(ui::mrOk, QString::fromUtf8(s.message));
        (list->*s.button)->performClick();
        EXPECT_TRUE(responder.allAnswered()) << s.owner;
        EXPECT_EQ(list->OwnerRecordId(), QString::fromLatin1(s.owner));
        EXPECT_EQ(list->Query->recordCount(), s.rows) << s.owner;
    }
    // The order of a new row counts within the owner shown.
    masters->first();
    masters->next();
    // The archive query was moved directly and not through the window's buttons, so the list must
    // be told to load the files of the new owner.
    list->ShowOwnerFiles();
    addOrReplace(responder, true, localFile(QStringLiteral("二号.pdf"), "22"));
    // A2 already has a row with order 1, so the added one must get 2.
    EXPECT_EQ(value(QStringLiteral("SELECT MAX(FILE_ORDER) FROM ZQ_MARCHIVE_MASTER_FILE_TABLE WHERE ARCHIVE_RECORD_ID = 'A2'"))
                  .toInt(),
              2);
    // Editing an empty list says so; the empty delete does nothing.
    masters->first();
    // Back on A1, which has no attachments. Edit has a message of its own for this, while delete
    // is expected to end without even asking its question.
    list->ShowOwnerFiles();
    responder.message(ui::mrOk, QStringLiteral("没有电子文挡资料"));
    list->button_edit->performClick();
    list->button_delete->performClick();
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(AttachmentLists, AReadOnlyOpenerAllowsViewingAndExportOnly)
{
    store(QStringLiteral("D3240506090000"), bytesOf(QStringLiteral("图")));
    attachmentRow(QStringLiteral("ZQ_DARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("D11"), QStringLiteral("D3240506090000"),
                  QStringLiteral("图.bmp"), 1);
    Responder responder;
    // Opened without the add right. Buttons that only read stay enabled, and the save button stays
    // enabled too because it also offers the batch export.
    open(TAttachmentKind::DetailPicture, false);
    EXPECT_FALSE(list->button_add->isEnabled());
    EXPECT_FALSE(list->button_edit->isEnabled());
    EXPECT_FALSE(list->button_delete->isEnabled());
    EXPECT_TRUE(list->button_save->isEnabled());
    EXPECT_TRUE(list->button_find->isEnabled());
    EXPECT_FALSE(list->Button_Print->isVisible());
    EXPECT_FALSE(list->button_Ok->isVisible());
    choose(responder, 1);
    // Adding and deleting can also be chosen through the save button, which is enabled here. The
    // right is therefore checked again behind the choice, with a separate message for each.
    responder.message(ui::mrOk, QStringLiteral("您没有档案的编辑权限,不可以增加新电子图片档案"));
    list->button_save->performClick();
    choose(responder, 3);
    responder.message(ui::mrOk, QStringLiteral("您没有档案的编辑权限,不可以删除电子图片档案"));
    list->button_save->performClick();
    EXPECT_TRUE(responder.allAnswered());
    // F5 and F7 find their buttons disabled; F8 is no key of this window.
    for (int key : {int(Qt::Key_F5), int(Qt::Key_F7), int(Qt::Key_F8)}) {
        int k = key;
        list->FormKeyDown(list, k, Qt::NoModifier);
    }
    // The four are the two choice dialogs and the two refusals above, so none of the three keys
    // opened anything.
    EXPECT_TRUE(responder.shown().size() == 4);
    // The single export works without a progress window.
    const QString target = QDir(local.path()).filePath(QStringLiteral("图.bmp"));
    choose(responder, 1);
    responder.file(target).message(ui::mrOk, QStringLiteral("电子文档存放在：") + target);
    // F10 does what the find button does: it asks for the choice and, with 1, exports the current
    // picture.
    int f10 = Qt::Key_F10;
    list->FormKeyDown(list, f10, Qt::NoModifier);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(contents(target), bytesOf(QStringLiteral("图")));
}

// ROLE=review holds a review of A1 (ROLE=delete its deletion) written but not yet committed while
// the other desktop saves a document of A1 from the list's edit dialog (MODE=add: a new one;
// otherwise the file of the row there replaced), the local file FILE, then commits it. The saving
// desktop reports what it was told and whether its dialog kept the row open.
TEST(AttachmentSaveReviewed_Desktop, ReviewsOrSaves)
{
    // This test is the program of a second process that other tests start. In an ordinary run it
    // has no role to play and skips itself.
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    Responder responder;
    responder.setLenient(true);
    auto connection = testsupport::connectDesktopDatabase();
    startSession();
    // Each helper returns true if this process was given its role, and its work is then done. A
    // process that gets past both is the saving desktop.
    if (testsupport::holdReviewWhenAsked(*connection, QStringLiteral("A1"))
        || testsupport::holdArchiveDeletionWhenAsked(*connection, QStringLiteral("A1")))
        return;
    // This process shares no memory with the test that started it, so it needs its own client,
    // pointed to the server whose port it was given.
    TFileServerClient client;
    reachTestFileServer(client);
    std::unique_ptr<TZQQuery> masters = DocumentsTest::archiveQuery();
    auto *list = showList(TAttachmentKind::MasterFile, masters.get(), nullptr, client);
    const bool add = testsupport::desktopSetting(QStringLiteral("MODE")) == QLatin1String("add");
    responder.form([&](QDialog *d) {
        auto *dialog = qobject_cast<TEditAttachmentForm *>(d);
        if (!dialog)
            return int(ui::mrCancel);
        // Only a replacement asks this question, since a new row has no title yet. It has to be
        // queued before the file, which is the order in which the dialog asks.
        if (!add)
            responder.message(ui::mrYes);   // the file that the new one replaces
        responder.file(testsupport::desktopSetting(QStringLiteral("FILE")));
        dialog->ZQDBComboEdit1->DoButtonClick();
        // Remembers how many messages there were before the save, so that only those raised by the
        // save are reported.
        const qsizetype before = responder.messageTexts().size();
        testsupport::waitAtStartLine();
        // Gives the other desktop a short lead after the common start, so that its uncommitted
        // change is already in place when the save reaches the database.
        QThread::msleep(100);
        dialog->button_save->performClick();
        for (const QString &text : responder.messageTexts().mid(before))
            testsupport::report(QStringLiteral("told: ") + text);
        const bool open = dialog->EditDataSet->state() == db::dsInsert || dialog->EditDataSet->state() == db::dsEdit;
        // The starting test compares these lines exactly and in order: first each "told:" line,
        // then one word for the outcome. Any extra line printed through report() would make it
        // fail.
        testsupport::report(open ? QStringLiteral("kept") : QStringLiteral("saved"));
        if (open)
            dialog->button_cancel->performClick();
        return int(ui::mrCancel);
    });
    (add ? list->button_add : list->button_edit)->performClick();
    list->free();
}

TEST_P(AttachmentLists, ASaveWhileTheArchiveIsReviewedOnAnotherDesktopIsRefusedAndKeepsTheFiles)
{
    const QString id = QStringLiteral("B3240506090000");
    const QByteArray old = bytesOf(QStringLiteral("第一版"));
    store(id, old);
    attachmentRow(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("A1"), id, QStringLiteral("第一版.doc"), 1);
    const QString chosen = localFile(QStringLiteral("第二版.doc"), bytesOf(QStringLiteral("第二版")));
    // The saving desktop is another process and must reach this test's file server, so the port is
    // handed over as a setting.
    const QString port = QString::number(server->port());
    struct Case {
        const char *mode;
        const char *told;
    };
    // The refusal differs by mode: adding is refused because of the state of the archive above,
    // replacing because the record may not be edited.
    const Case cases[] = {
        {"add", "主档纪录状态为： “ 已审核 ”的从档不能增加新记录"},
        {"replace", "主档纪录状态为： “ 已审核 ”的记录不能编辑"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const testsupport::DesktopRun saver = testsupport::runBesideAHeldReview(
            *scratch, QStringLiteral("AttachmentSaveReviewed_Desktop.ReviewsOrSaves"), QStringLiteral("save"),
            {QStringLiteral("MODE=") + QLatin1String(c.mode), QStringLiteral("FILE=") + chosen, QStringLiteral("PORT=") + port});
        EXPECT_EQ(saver.lines, (QStringList{QStringLiteral("told: ") + QString::fromUtf8(c.told), QStringLiteral("kept")}))
            << saver.output.toStdString();
        // Reads the whole table without a filter, so this one check covers both modes: no second
        // row from the add, and no new title from the replacement.
        EXPECT_EQ(column(QStringLiteral("SELECT FILE_TITLE_NAME FROM ZQ_MARCHIVE_MASTER_FILE_TABLE")),
                  QStringList{QStringLiteral("第一版.doc")});
        EXPECT_TRUE(stored(id) == old);
        server->deletionPass();
        // Exactly one file may remain after the pass. A second one would be an upload from the
        // refused add, which no row would ever point to.
        EXPECT_EQ(QDir(server->storeDir()).entryList(QDir::Files).size(), 1);
        // The other desktop's review has been committed by now. Without this reset the second case
        // would begin with an archive already reviewed and would not meet a review still being
        // held.
        exec(QStringLiteral("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '未审核' WHERE ARCHIVE_RECORD_ID = 'A1'"));
    }
}

// The same while another desktop deletes the archive: the save waits for the deletion, then is
// refused as a record gone and leaves neither a row nor a stored file.
TEST_P(AttachmentLists, AnAddWhileTheArchiveIsDeletedOnAnotherDesktopIsRefusedAndLeavesNoFile)
{
    // Nothing is stored beforehand, so at the end both the table and the server's folder must be
    // completely empty.
    const QString chosen = localFile(QStringLiteral("第二版.doc"), bytesOf(QStringLiteral("第二版")));
    const testsupport::DesktopRun saver = testsupport::runBesideAHeldChange(
        *scratch, QStringLiteral("AttachmentSaveReviewed_Desktop.ReviewsOrSaves"), QStringLiteral("delete"),
        QStringLiteral("save"),
        {QStringLiteral("MODE=add"), QStringLiteral("FILE=") + chosen, QStringLiteral("PORT=") + QString::number(server->port())});
    // The message must be the one for a vanished record, not one about the archive's state, and
    // the dialog must still hold the row after it.
    EXPECT_EQ(saver.lines, (QStringList{QStringLiteral("told: ") + zqquery::RowGoneMessage, QStringLiteral("kept")}))
        << saver.output.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ZQ_MARCHIVE_MASTER_FILE_TABLE")).toInt(), 0);
    server->deletionPass();
    EXPECT_TRUE(QDir(server->storeDir()).entryList(QDir::Files).isEmpty());
}

// Another desktop deletes the record a list shows (an archive with its details, or one detail) while
// this one adds a document or picture to it: the add is refused as a record gone, the dialog keeps
// the chosen file until cancelled, and neither a row nor a stored file is left (the add used to be
// saved as an attachment of no record, which no window shows).
TEST_P(AttachmentLists, AnAddToARecordDeletedOnAnotherDesktopIsRefusedAndLeavesNoFile)
{
    for (const KindCase &k : kinds) {
        SCOPED_TRACE(k.name);
        Responder responder;
        open(k.kind);
        const bool picture = list->Info.Picture, ofDetail = list->Info.Detail;
        // Read while the record still exists, for use in the failure text below.
        const QString owner = ownerId();
        if (ofDetail)
            other->execute(QStringLiteral("DELETE FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID = 'D11'"));
        else
            other->execute(QStringLiteral("DELETE FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'A1'"));
        const QString path = picture ? localFile(QStringLiteral("现场照片.bmp"), bmpBytes(Qt::darkGreen))
                                     : localFile(QStringLiteral("会议纪要.doc"), bytesOf(QStringLiteral("纪要")));
        // One message is expected, without the upload messages that follow a file server failure.
        addOrReplace(responder, true, path, {}, {zqquery::RowGoneMessage});
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_TRUE(lastRowLeftOpen);
        EXPECT_EQ(lastTitleLeftOpen, QFileInfo(path).fileName());
        // Counts the whole table of this kind and not just the owner's rows, so a row attached to
        // no record or to a wrong one would be found too.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ") + table()).toInt(), 0) << owner.toStdString();
        server->deletionPass();
        // Checked after the pass, so a file that was uploaded and then taken back may still be
        // waiting for removal until then, but must be gone now.
        EXPECT_TRUE(QDir(server->storeDir()).entryList(QDir::Files).isEmpty());
        list->free();
        list = nullptr;
        // the record back for the next kind, as it was
        if (ofDetail)
            detail("A1", "D11", "0001", "施工合同正本");
        else
            archive("A1", "2024-001", "基建合同");
    }
}

// The TEST_P bodies run only through this instantiation, once for each database backend.
// GetParam() gives the backend, which just the refused-row test needs, for its trigger. The
// desktop test is a plain TEST and is not part of it.
DOCUMENTS_BOTH_BACKENDS(AttachmentLists);
