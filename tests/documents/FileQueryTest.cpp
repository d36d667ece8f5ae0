// The document query windows: their statements as a table run on both backends, the show
// sequence, the find sets and the caching of the two views, a clerk's regions, the detail
// window's detail columns and display, and the stored files of the lists against a real file
// server: browse, export, batch export with titles that name other folders, a stop and a failure.
#include "DocumentsFixture.h"
#include "tests/support/FindAnswers.h"

#include "components/ComponentServicesUnit.h"
#include "components/ShowPictureFormUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQNDBGridUnit.h"
#include "components/ZQTreeViewUnit.h"
#include "display/QueryArchiveDetailFormUnit.h"
#include "display/ShowArchivesDetailFormUnit.h"
#include "display/ShowArchivesFormUnit.h"
#include "documents/ArchiveMasterFileQueryFormUnit.h"
#include "documents/AttachmentFilesUnit.h"
#include "documents/DocumentsWindows.h"
#include "frame/MainFormUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/ZQThreadUnit.h"

#include <QBuffer>
#include <QImage>
#include <QTreeWidgetItemIterator>

using namespace documentstest;
using testsupport::Responder;

namespace {

// Short names for the shared answers. Each gives back a function that responder.form() queues and
// that later receives the open dialog and returns its result code, so a test has to queue it
// before the call that opens the dialog.
std::function<int(QDialog *)> closed() { return testsupport::closedAnswer(); }
std::function<int(QDialog *)> allData() { return testsupport::allDataAnswer(); }
std::function<int(QDialog *)> condition(const QString &caption, const QString &relation, const QString &value)
{
    return testsupport::conditionAnswer(caption, relation, value);
}

// Encodes a plain 40 by 30 image in memory, so that the stored picture is a real JPEG that the
// picture viewer can decode; the browse test also compares the downloaded file with these bytes.
QByteArray jpgBytes()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Holds the shared data and the one open window of a test. Three archives lie in different places
// of the category tree, so that node, find and region each cut the lists differently. The fixture
// owns the window: a test that frees it early must set the pointer to null, because TearDown frees
// whatever is still there.
class FileQuery : public DocumentsTest {
public:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, not from
        // this one. Without the check the inserts below would run although the base had not
        // finished its set-up.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterComponentServices();
        // Category ids grow by three digits a level: 001001 lies under 001, and 001 and 002 under
        // the root G001. A1 is filed in 001001, A2 directly in 001 and A3 in 002, so node 001
        // covers A1 and A2 while node 001001 covers A1 alone.
        category("001", "文书档案", "G001", 1);
        category("001001", "行政", "001", 1);
        category("002", "科技档案", "G001", 2);
        archive("A1", "WS-001", "行政发文汇编", "未审核", "001001");
        archive("A2", "WS-002", "综合卷", "未审核", "001");
        archive("A3", "KJ-001", "厂房图纸", "未审核", "002");
        detail("A1", "D11", "0001", "关于印发制度的通知");
        detail("A3", "D31", "0001", "一号厂房");
        const QString docs = QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE");
        const QString pics = QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE");
        // The titles are chosen for the finds. 通知 occurs in a document of A1, 照片 in the picture of
        // A3, and the picture of A1 has neither. A2 has a document but no picture, so the document
        // list has three rows and the picture list two.
        attachmentRow(docs, "A1", "B3240506080001", "发文通知.doc", 1, "正式稿");
        attachmentRow(docs, "A2", "B3240506080002", "综合目录.xls", 1);
        attachmentRow(docs, "A3", "B3240506080003", "图纸说明.pdf", 1);
        attachmentRow(pics, "A1", "A3240506080001", "发文扫描.jpg", 1);
        attachmentRow(pics, "A3", "A3240506080003", "厂房照片.jpg", 1);
        attachmentRow("ZQ_DARCHIVE_MASTER_FILE_TABLE", "D11", "C3240506080001", "通知正文.doc", 1);
        attachmentRow("ZQ_DARCHIVE_MASTER_FILE_TABLE", "D31", "C3240506080003", "厂房验收.doc", 1);
        attachmentRow("ZQ_DARCHIVE_MASTER_PICTURE_TABLE", "D31", "D3240506080003", "验收照片.jpg", 1);
        user("002", "李华", false);
        IsSystemAdmin = true;
        opened.clear();
        // Records the path instead of starting a program. The lambda captures the fixture, so
        // TearDown has to replace it before the fixture is gone.
        SetDocumentOpener([this](const QString &path) {
            opened << path;
            return true;
        });
    }
    void TearDown() override
    {
        // The window goes first: it holds pointers to the fixture's client and progress object,
        // and its queries use the database that the base TearDown comes to afterwards.
        if (window)
            window->free();
        window = nullptr;
        SetDocumentOpener({});
        RegisterChildWindow(QStringLiteral("ArchiveMasterFileQueryForm"), {});
        RegisterChildWindow(QStringLiteral("ArchiveDetailFileQueryForm"), {});
        DocumentsTest::TearDown();
    }
    // Turns the session into user 002 with the browse and currency rights alone. The ids are
    // selected by the names of the module and the program, so a name that matches nothing would
    // insert no right at all. The region rows are separate; a test adds them itself, and it calls
    // this before open().
    void clerk()
    {
        IsSystemAdmin = false;
        CurrentUserId = QStringLiteral("002");
        CurrentUserName = QStringLiteral("李华");
        exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, "
                            "DElETE_RIGHT, BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) "
                            "SELECT '002', P.COMPOSE_ID, P.PROGRAM_ID, '否', '否', '否', '是', '否', '否', '是' FROM "
                            "SYS_PROGRAM_TABLE P, SYS_COMPOSE_TABLE C WHERE P.COMPOSE_ID = C.COMPOSE_ID AND "
                            "C.COMPOSE_NAME = '档案管理' AND P.PROGRAM_NAME = '档案电子文档查询管理'"));
    }
    // Opens a window through the registration; the responder holds the answers of its show.
    TArchiveFileQueryForm *open(bool detail)
    {
        RegisterDocumentsWindows();
        const TChildWindowFactory factory = ChildWindowFactory(
            detail ? QStringLiteral("ArchiveDetailFileQueryForm") : QStringLiteral("ArchiveMasterFileQueryForm"));
        EXPECT_TRUE(bool(factory));
        window = dynamic_cast<TArchiveFileQueryForm *>(factory(nullptr, {}));
        EXPECT_NE(window, nullptr);
        // Put in before show(), so that the transfers use the fixture's own objects; the tests
        // later ask the progress object whether a transfer still runs and press the close button
        // of its form.
        window->FileServerClient = &client;
        window->ProgressThread = &progress;
        window->show();
        pump();
        return window;
    }
    // The titles of a list, sorted; empty for a closed list.
    QStringList titles(bool pictures)
    {
        TZQQuery *q = pictures ? window->QyPicture : window->Query;
        QStringList out;
        if (!q->GetActive())
            return out;
        const QString column = pictures ? QStringLiteral("PICTURE_TITLE_NAME") : QStringLiteral("FILE_TITLE_NAME");
        // The walk moves the cursor of the window's own query and leaves it on the first row. A
        // test that needs a certain row has to call locate() after titles(), not before.
        for (q->first(); !q->eof(); q->next())
            out << q->fieldByName(column).asString();
        q->first();
        // Sorted here by character code, because the two databases may order Chinese titles
        // differently; the expected lists are written in this order.
        out.sort();
        return out;
    }
    QTreeWidgetItem *node(const QString &id)
    {
        // Sees only the nodes created so far. A category whose parent was never opened gives null,
        // which is why select() expands the ancestors first.
        for (QTreeWidgetItemIterator it(window->ZQTreeView); *it; ++it)
            if (window->ZQTreeView->GetNodeId(*it) == id)
                return *it;
        return nullptr;
    }
    // Selects a category, its ancestors expanded first (the tree reads a level when it opens).
    void select(const QString &id)
    {
        // Each ancestor id is a prefix: for 001001 the loop runs once, with length 3, and expands
        // 001. For 001 it does not run. For G001 it looks for G00, finds no node and goes on; the
        // root is then taken by its position.
        for (int length = 3; length < id.size(); length += 3)
            if (QTreeWidgetItem *ancestor = node(id.left(length)))
                ancestor->setExpanded(true);
        QTreeWidgetItem *n = id == "G001" ? window->ZQTreeView->topLevelItem(0) : node(id);
        EXPECT_NE(n, nullptr) << id.toStdString();
        if (n)
            window->ZQTreeView->setSelected(n);
        pump();
    }
    // Runs a statement through a query of its own, without a window, so the table of cases tests
    // the built SQL and its parameters directly.
    QStringList run(const QString &sql, const QVariantMap &params, const QString &column)
    {
        db::Query q;
        q.setDatabaseName(DossaroSQLDataBase);
        SetSqlWithParams(q, sql, params);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(column).asString();
        return out;
    }

    TArchiveFileQueryForm *window = nullptr;
    TZQThread progress;
    QStringList opened;
};

} // namespace

TEST_P(FileQuery, StatementsAsATable)
{
    // Needed by the clerk case only: user 002 gets category 002, so the root shows him the
    // attachments of A3 and its detail record D31. The other cases do not depend on this row.
    region("002", "002");
    struct Case {
        const char *what;
        bool detail, pictures;
        QString find;
        TDetailTypeCondition type;
        QStringList titles;
    };
    const TDetailTypeCondition all{};
    // Names the title column twice on purpose. On pictures only the second pattern matches
    // 厂房照片.jpg, so a builder that renamed just the first FILE_TITLE_NAME would fail the picture
    // case.
    const QString titleFind = "( A.FILE_TITLE_NAME LIKE '%通知%' OR A.FILE_TITLE_NAME LIKE '%照片%')";
    // In the conditions A is the attachment, B the archive and C the detail record. Node 001 must
    // give the documents of A1 and A2 but not of A3. With no node, and with the condition of a
    // cancelled find, the statement must still run and return no row.
    const Case cases[] = {
        {"archive documents", false, false, {}, all, {"发文通知.doc", "图纸说明.pdf", "综合目录.xls"}},
        {"archive pictures", false, true, {}, all, {"厂房照片.jpg", "发文扫描.jpg"}},
        {"detail documents", true, false, {}, all, {"厂房验收.doc", "通知正文.doc"}},
        {"detail pictures", true, true, {}, all, {"验收照片.jpg"}},
        {"a title find on documents", false, false, titleFind, all, {"发文通知.doc"}},
        {"the same find on pictures: every title named is the picture's", false, true, titleFind, all,
         {"厂房照片.jpg"}},
        {"an archive column", false, false, "(B.ARCHIVE_ID = 'WS-002')", all, {"综合目录.xls"}},
        {"a detail column", true, false, "(C.DETAIL_ARCHIVE_NAME = '一号厂房')", all, {"厂房验收.doc"}},
        {"a level-1 category and below", false, false, {}, DetailTypeCondition(true, false, "001", 1, true, "001"),
         {"发文通知.doc", "综合目录.xls"}},
        {"a clerk at the root", true, true, {}, DetailTypeCondition(true, true, "G001", 0, false, "002"),
         {"验收照片.jpg"}},
        {"no node", false, false, {}, DetailTypeCondition(false, false, {}, 0, true, "001"), {}},
        {"a cancelled find", true, false, FileNoRowsWhere, all, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString column = c.pictures ? "PICTURE_TITLE_NAME" : "FILE_TITLE_NAME";
        // The category condition comes in two parts, text and parameters, that belong together:
        // the text goes into the statement and the parameters are bound when it runs.
        QStringList got = run(FileQuerySql(c.detail, c.pictures, c.find, c.type.Where), c.type.Params, column);
        // Ordered by title.
        QStringList sorted = got;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(got.size(), sorted.size());
        EXPECT_EQ(sorted, c.titles);
    }
    // Fixes the exact text: the find comes before the category condition, its title column is
    // renamed for pictures, and the archive's category id is selected beside the attachment's own
    // columns.
    EXPECT_EQ(FileQuerySql(false, true, "(A.FILE_TITLE_NAME = 'x')", "B.Y = 1"),
              "SELECT A.*, B.ARCHIVE_TYPE_ID FROM ZQ_MARCHIVE_MASTER_PICTURE_TABLE A, ZQ_ARCHIVE_MASTER_TABLE B "
              "WHERE A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID AND (A.PICTURE_TITLE_NAME = 'x') AND B.Y = 1 "
              "ORDER BY PICTURE_TITLE_NAME");
}

TEST_P(FileQuery, ShowFindSetsViewsAndTheirCaching)
{
    Responder responder;
    choose(responder, 1);          // find on the documents' columns
    responder.form(allData());
    open(false);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(window->caption(), "档案电子文档查询管理窗口");
    EXPECT_EQ(window->FindMode, 1);
    EXPECT_EQ(window->ZQ3DLabel1->Caption(), "查找条件：");
    EXPECT_EQ(titles(false), (QStringList{"发文通知.doc", "图纸说明.pdf", "综合目录.xls"}));
    // The picture list is not read at show; it opens when the user first switches to it.
    EXPECT_FALSE(window->QyPicture->GetActive());
    EXPECT_EQ(count("SYS_ARCHIVE_FIELD_TABLE"), 6);
    for (ui::ToolButton *hidden : {window->button_analyze, window->button_print, window->Button_New, window->button_Other})
        EXPECT_TRUE(hidden->isHidden());
    EXPECT_FALSE(window->button_analyze->isEnabled());
    // The document grid shows the six columns.
    QStringList captions;
    for (const TFieldsData &f : window->DocumentFields)
        if (f.IsVisible)
            captions << f.DisplayName;
    EXPECT_EQ(captions, (QStringList{"文件名称", "备注", "建档人员", "建档日期", "修改人员", "修改日期"}));

    // The picture view: its list for the same node; back to the documents shows the rows fetched.
    window->RadioButton2->click();
    EXPECT_EQ(window->SpeedButton2->caption(), "浏览图片");
    EXPECT_EQ(titles(true), (QStringList{"厂房照片.jpg", "发文扫描.jpg"}));
    // Adds a fourth document behind the window's back. The count of 3 after switching back proves
    // that the rows fetched earlier are shown again; a new read would give 4.
    attachmentRow("ZQ_MARCHIVE_MASTER_FILE_TABLE", "A2", "B3240506080009", "新目录.xls", 2);
    window->RadioButton1->click();
    EXPECT_EQ(window->SpeedButton2->caption(), "浏览文件");
    EXPECT_EQ(titles(false).size(), 3);

    // A category change in the picture view; the documents of the new category after switching.
    window->RadioButton2->click();
    select("001001");
    EXPECT_EQ(titles(true), QStringList{"发文扫描.jpg"});
    // A category change reads only the list in view and closes the other one, so that rows of the
    // old node cannot come back. Switching to the documents then opens their list for the new
    // node.
    EXPECT_FALSE(window->Query->GetActive());
    window->RadioButton1->click();
    EXPECT_EQ(titles(false), QStringList{"发文通知.doc"});
    // The navigation moves the document list also while the pictures are shown.
    window->RadioButton2->click();
    EXPECT_EQ(window->ActiveDataSet, window->Query);

    // A find on the title made in the picture view: same set keeps the builder's conditions.
    select("G001");
    // Set 1 is the set in use since the show, so the builder would keep its conditions; it has
    // none yet, because the first find asked for all data. The next opening with set 1 finds the
    // one condition added here.
    choose(responder, 1);
    responder.form([](QDialog *d) {
        auto *f = qobject_cast<TZQFindForm *>(d);
        EXPECT_TRUE(f && f->ListBox1->count() == 0);
        return testsupport::conditionAnswer("文件名称", "相似", "照片")(d);
    });
    window->button_findClick(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(titles(true), QStringList{"厂房照片.jpg"});
    // A new find makes the hidden list stale as well, so it is closed here and read again with the
    // new condition on the next switch.
    EXPECT_FALSE(window->Query->GetActive());
    EXPECT_EQ(window->ZQ3DLabel1->Caption(), "查找条件： 文件名称 相似 照片");
    choose(responder, 1);
    responder.form([](QDialog *d) {
        auto *f = qobject_cast<TZQFindForm *>(d);
        EXPECT_TRUE(f && f->ListBox1->count() == 1);   // kept for editing
        return int(ui::mrCancel);
    });
    window->button_findClick(window);
    // Another set empties the builder.
    choose(responder, 2);
    // Conditions on document columns would make no sense among the archive's columns, so the
    // builder starts empty. KJ-001 is A3, which has one picture and one document, and both views
    // must follow the same find.
    responder.form([](QDialog *d) {
        auto *f = qobject_cast<TZQFindForm *>(d);
        EXPECT_TRUE(f && f->ListBox1->count() == 0);
        return testsupport::conditionAnswer("档案编号", "等于", "KJ-001")(d);
    });
    window->button_findClick(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(titles(true), QStringList{"厂房照片.jpg"});
    window->RadioButton1->click();
    EXPECT_EQ(titles(false), QStringList{"图纸说明.pdf"});

    // A closed chooser changes nothing.
    responder.form(closed());
    window->button_findClick(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(titles(false), QStringList{"图纸说明.pdf"});
}

TEST_P(FileQuery, ACancelledFirstFindShowsNothingAndTheButtonsDoNothing)
{
    Responder responder;
    responder.form(closed());      // the chooser closed: the archive columns
    responder.form(closed());      // the builder cancelled
    open(false);
    EXPECT_EQ(window->FindMode, 0);
    // The cancelled find is stored as a condition that matches no row, and not as an empty one,
    // which would list everything. Both views use it, so the pictures stay empty too.
    EXPECT_EQ(window->FindCondition, FileNoRowsWhere);
    EXPECT_EQ(window->ZQ3DLabel1->Caption(), "查找条件：不显示资料");
    EXPECT_TRUE(titles(false).isEmpty());
    window->RadioButton2->click();
    EXPECT_TRUE(titles(true).isEmpty());
    // Empty lists: no window, no box.
    window->SpeedButton1Click(window);
    window->SpeedButton2Click(window);
    EXPECT_TRUE(responder.allAnswered());

    // A later find replaces the condition.
    choose(responder, 1);
    responder.form(allData());
    window->button_findClick(window);
    // The picture view is still the one shown, so the new find reads the pictures: one of A1 and
    // one of A3.
    EXPECT_EQ(titles(true).size(), 2);
}

TEST_P(FileQuery, AClerkSeesTheAttachmentsOfHisRegions)
{
    clerk();
    region("002", "002");
    Responder responder;
    choose(responder, 1);
    responder.form(allData());
    open(false);
    // The root shows only the category the clerk has a region row for, so 001 is missing from the
    // tree and the documents of A1 and A2 from the list.
    EXPECT_EQ(window->ZQTreeView->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(titles(false), QStringList{"图纸说明.pdf"});
    // Freed and set to null here, because open() overwrites the pointer and the region rows are to
    // be read anew by a second window.
    window->free();
    window = nullptr;

    // Without region rows: a root without children and an empty list.
    exec("DELETE FROM SYS_USER_REGION_RIGHT_TABLE");
    choose(responder, 1);
    responder.form(allData());
    open(false);
    EXPECT_EQ(window->ZQTreeView->topLevelItem(0)->childCount(), 0);
    EXPECT_TRUE(titles(false).isEmpty());
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(FileQuery, TheDetailWindowFindsOnDetailColumnsAndShowsTheDetailRecord)
{
    // The detail word of a fresh database, whose program the rights name.
    DetailTitleName = "档案明细";
    DetailFileProgramName = "档案明细电子文档查询";
    Responder responder;
    responder.form(closed());      // the chooser closed: the detail columns
    responder.form(condition("资料名称", "等于", "一号厂房"));
    open(true);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(window->caption(), "档案明细电子文档查询管理窗口");
    EXPECT_EQ(window->SpeedButton1->caption(), "档案明细");
    EXPECT_EQ(window->FindFormDialog->Caption, "档案明细电子文档");
    EXPECT_EQ(window->ProgramName, "档案明细电子文档查询");
    EXPECT_EQ(count("SYS_ARCHIVE_DETAIL_FIELD_TABLE"), 3);
    EXPECT_EQ(titles(false), QStringList{"厂房验收.doc"});
    window->RadioButton2->click();
    EXPECT_EQ(titles(true), QStringList{"验收照片.jpg"});

    // Runs while the click handler is still waiting for the modal display. The button is disabled
    // for that time, so a second display cannot be opened, and is enabled again after the return.
    // The display works on the picture list itself and finds the owner, D31, from its current row.
    responder.form([&](QDialog *d) {
        auto *display = qobject_cast<TShowArchivesDetailForm *>(d);
        EXPECT_NE(display, nullptr);
        if (!display)
            return int(ui::mrCancel);
        EXPECT_FALSE(window->SpeedButton1->isEnabled());
        EXPECT_EQ(display->EditDataSet, window->QyPicture);
        EXPECT_EQ(display->FileServerClient, &client);
        EXPECT_EQ(display->QyMaster->fieldByName("DETAIL_RECORD_ID").asString(), "D31");
        return int(ui::mrCancel);
    });
    window->SpeedButton1Click(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_TRUE(window->SpeedButton1->isEnabled());

    // A find on the archive's columns joins through the detail record.
    choose(responder, 2);
    // WS-001 is archive A1. Its detail record D11 has a document but no picture, so the same find
    // empties one view and leaves one row in the other.
    responder.form(condition("档案编号", "等于", "WS-001"));
    window->button_findClick(window);
    EXPECT_TRUE(titles(true).isEmpty());
    window->RadioButton1->click();
    EXPECT_EQ(titles(false), QStringList{"通知正文.doc"});
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(FileQuery, TheOwnerOfAPictureRowInTheArchiveDisplay)
{
    Responder responder;
    choose(responder, 1);
    responder.form(allData());
    open(false);
    window->RadioButton2->click();
    // Moves off the first row, so that the display must take its archive from the current one.
    // This picture belongs to A1 in category 001001, and the label gives the path from the upper
    // category down.
    ASSERT_TRUE(window->QyPicture->locate("PICTURE_RECORD_ID", "A3240506080001"));
    responder.form([&](QDialog *d) {
        auto *display = qobject_cast<TShowArchivesForm *>(d);
        EXPECT_NE(display, nullptr);
        if (!display)
            return int(ui::mrCancel);
        EXPECT_EQ(display->EditDataSet, window->QyPicture);
        EXPECT_EQ(display->TypeId, "001001");
        EXPECT_EQ(display->Label240->Caption(), "文书档案 行政");
        return int(ui::mrCancel);
    });
    window->SpeedButton1Click(window);
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(FileQuery, StoredFilesAreViewedAndExportedInsideTheChosenPlaces)
{
    startFileServer();
    const QByteArray notice = bytesOf("通知", 90000), photo = jpgBytes();
    store("B3240506080001", notice);
    store("A3240506080001", photo);
    // Titles are changed before open(), because the list keeps the rows it read. One title climbs
    // with slashes, the other has backslashes, so both separators are covered on the platform the
    // test runs on.
    exec("UPDATE ZQ_MARCHIVE_MASTER_FILE_TABLE SET FILE_TITLE_NAME = '../../逃出.doc' WHERE FILE_RECORD_ID = 'B3240506080002'");
    store("B3240506080002", bytesOf("逃出"));
    exec("UPDATE ZQ_MARCHIVE_MASTER_FILE_TABLE SET FILE_TITLE_NAME = 'a\\b\\说明.pdf' WHERE FILE_RECORD_ID = 'B3240506080003'");
    store("B3240506080003", bytesOf("说明"));
    Responder responder;
    choose(responder, 1);
    responder.form(allData());
    open(false);

    // Browse a document: downloaded whole into the view folder, then opened.
    ASSERT_TRUE(window->Query->locate("FILE_RECORD_ID", "B3240506080001"));
    // In this chooser 2 browses the file and 1 exports it. Browsing asks for no path; exporting
    // goes on to the file dialog and then reports the place.
    choose(responder, 2);
    window->SpeedButton2Click(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(opened, QStringList{ViewFolder() + "发文通知.doc"});
    EXPECT_EQ(contents(ViewFolder() + "发文通知.doc"), notice);

    // Export it where the user says.
    const QString target = QDir(local.path()).filePath("导出的通知.doc");
    choose(responder, 1);
    responder.file(target).message(ui::mrOk, "电子文档存放在：" + target);
    window->SpeedButton2Click(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(contents(target), notice);

    // Every listed document into a folder: titles that name other folders stay inside it.
    const QString folder = QDir(local.path()).filePath("全部");
    QDir().mkpath(folder);
    responder.folder(folder).message(ui::mrOk, "电子文档已经成功导出到" + folder);
    window->SpeedButton3Click(window);
    EXPECT_TRUE(responder.allAnswered());
    // Each file is stored under the last part of its title: ../../逃出.doc becomes 逃出.doc and
    // a\b\说明.pdf becomes 说明.pdf. Three rows must give three files in the chosen folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"发文通知.doc", "说明.pdf", "逃出.doc"}));
    EXPECT_EQ(contents(folder + "/说明.pdf"), bytesOf("说明"));
    EXPECT_FALSE(QFile::exists(QDir(local.path()).filePath("逃出.doc")));
    EXPECT_FALSE(progress.Active());

    // A picture row: browsed in the picture viewer; a missing stored file ends the batch.
    window->RadioButton2->click();
    ASSERT_TRUE(window->QyPicture->locate("PICTURE_RECORD_ID", "A3240506080001"));
    choose(responder, 2);
    responder.form([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), "图片显示窗口");
        return int(ui::mrCancel);
    });
    window->SpeedButton2Click(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(contents(ViewFolder() + "发文扫描.jpg"), photo);
    const QString pictures = QDir(local.path()).filePath("图片");
    QDir().mkpath(pictures);
    // Only the picture of A1 was stored on the server, so the batch fails at the one of A3,
    // wherever it stands in the list. First comes the message about the file, then the one about
    // the batch.
    responder.folder(pictures).message(ui::mrOk, "文件不存在").message(ui::mrOk, "电子图片导出过程发生错误");
    window->SpeedButton3Click(window);
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_FALSE(progress.Active());

    // A row without a title says so.
    exec("UPDATE ZQ_MARCHIVE_MASTER_PICTURE_TABLE SET PICTURE_TITLE_NAME = '' WHERE PICTURE_RECORD_ID = 'A3240506080001'");
    choose(responder, 1);
    responder.form(allData());
    window->button_findClick(window);
    ASSERT_TRUE(window->QyPicture->locate("PICTURE_RECORD_ID", "A3240506080001"));
    responder.message(ui::mrOk, "没有保存的图片");
    window->SpeedButton2Click(window);
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(FileQuery, ABatchExportOfAnEmptyListOrStopped)
{
    startFileServer();
    store("B3240506080001", bytesOf("1"));
    store("B3240506080002", bytesOf("2"));
    store("B3240506080003", bytesOf("3"));
    Responder responder;
    choose(responder, 1);
    responder.form(condition("文件名称", "等于", "没有这个"));
    open(false);
    EXPECT_TRUE(titles(false).isEmpty());
    const QString folder = QDir(local.path()).filePath("空");
    QDir().mkpath(folder);
    // An empty list is not an error: the folder is still asked for and success is reported, with
    // nothing written. The folder therefore starts empty for the stopped export below.
    responder.folder(folder).message(ui::mrOk, "电子文档已经成功导出到" + folder);
    window->SpeedButton3Click(window);
    EXPECT_TRUE(responder.allAnswered());

    // Stopped after the first file: no message, the first file stays.
    choose(responder, 1);
    responder.form(allData());
    window->button_findClick(window);
    // Counts the cursor moves of the export, and at the second one presses the close button of the
    // progress form. By then the first file is written and the second not yet begun. The counter
    // sits behind a shared pointer because the lambda cannot change a plain captured copy.
    auto moves = std::make_shared<int>(0);
    window->Query->AfterScroll = [this, moves](db::Query &) {
        if (++*moves == 2 && progress.form())
            progress.form()->button_closeClick();
    };
    responder.folder(folder);
    window->SpeedButton3Click(window);
    // Taken off at once, so that later moves of the query do not reach a hook that belongs to the
    // export alone.
    window->Query->AfterScroll = {};
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"发文通知.doc"});
}

DOCUMENTS_BOTH_BACKENDS(FileQuery);
