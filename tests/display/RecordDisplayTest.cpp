// The two read-only record displays: their layout and compaction as geometry tables, the
// category path and status line of the archive display, the caption line of the detail display,
// stepping through the opener's rows (also when the record cannot be read), read-only editors
// and keys, the document and picture lists of the archive display, and what the detail display
// leaves alone (the opener's configuration query, the captions of a missing configuration).
#include "DisplayFixture.h"

#include "archive/ArchiveHooks.h"
#include "components/ZQ3DLABELUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "display/ShowArchivesDetailFormUnit.h"
#include "display/ShowArchivesFormUnit.h"
#include "frame/ZQAppUnit.h"
#include "platform/ui/Controls.h"

using namespace displaytest;
using testsupport::Responder;

namespace {

// One configured field, with slot as its place in the panel. Slots count from 1 with four to a
// row, so 5 starts row 2 and 29, the note, comes after row 7.
struct Row {
    const char *column, *caption, *findType;
    int slot;
};

// The tests play the opener: they own the list query and the configuration query, hand raw
// pointers to a display and then look at what it did to them.
class RecordDisplay : public DisplayTest {
public:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        category("001", "文书档案", "G001", 1);
        category("001002", "行政类", "001", 1);
        category("001002003", "发文", "001002", 1);
        // A1 has two details, A2 one and A3 none. The opener lists details, so stepping from D1 to
        // D2 shows A1 twice and A3 does not come up.
        archive("A1", "001002003", "WS-001", "年度工作计划", "未审核");
        archive("A2", "001002", "WS-002", "会议纪要汇编", "已审核");
        archive("A3", "001", "WS-003", "综合卷", "");
        detail("A1", "D1", "0001", "计划草稿", {{"DETAIL_TEXT_FIELD1", "办公室"}});
        detail("A1", "D2", "0002", "计划定稿");
        detail("A2", "D3", "0001", "纪要");
        ArchiveHooks() = TArchiveHooks{};
    }
    void TearDown() override
    {
        // The displays hold raw pointers to opener and fieldQuery, so they are freed before the
        // two queries are reset. Tests that free a display themselves set the member to null,
        // which keeps it from being freed again.
        if (master)
            master->free();
        if (detailForm)
            detailForm->free();
        master = nullptr;
        detailForm = nullptr;
        ArchiveHooks() = TArchiveHooks{};
        opener.reset();
        fieldQuery.reset();
        DisplayTest::TearDown();
    }
    void rows(bool detailKind, const std::vector<Row> &config)
    {
        // Replaces the whole configuration of one kind, so a table case is not mixed with the rows
        // of the case before. Type String and length 20 are fixed.
        exec(QStringLiteral("DELETE FROM ") + (detailKind ? "SYS_ARCHIVE_DETAIL_FIELD_TABLE" : "SYS_ARCHIVE_FIELD_TABLE"));
        for (const Row &r : config)
            fieldRow(detailKind, QString::fromLatin1(r.column), QString::fromUtf8(r.caption), "String",
                     QString::fromLatin1(r.findType), 20, r.slot);
    }
    // The opener's list: the detail query window's rows (details with their archive's category).
    void openOpener(const QString &sql)
    {
        // Assigning new queries destroys the earlier ones, so a display opened on them has to be
        // freed before this is called again.
        opener = std::make_unique<TZQQuery>();
        opener->setDatabaseName(DossaroSQLDataBase);
        opener->sql().setText(sql);
        opener->OpenData();
        fieldQuery = std::make_unique<TZQQuery>();
        fieldQuery->setDatabaseName(DossaroSQLDataBase);
        // Left closed, with a statement that is easy to recognise: afterwards its text tells
        // whether the display put its own statement in. The archive display does, the detail
        // display does not.
        fieldQuery->sql().setText("SELECT * FROM SYS_ARCHIVE_FIELD_TABLE WHERE 1 = 0");
    }
    TShowArchivesForm *showArchive(int documents = 1)
    {
        // Sorted by record id the rows are D1, D2, D3 and the opener starts on the first, so
        // TypeId below is A1's category 001002003.
        openOpener("SELECT A.*, B.ARCHIVE_TYPE_ID FROM ZQ_ARCHIVE_DETAIL_TABLE A, ZQ_ARCHIVE_MASTER_TABLE B "
                   "WHERE A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID ORDER BY A.DETAIL_RECORD_ID");
        master = ui::createForm<TShowArchivesForm>(nullptr);
        master->TypeId = opener->fieldByName("ARCHIVE_TYPE_ID").asString();
        master->Rights[6] = quint8(documents);
        master->EditDataSet = opener.get();
        master->FieldQuery = fieldQuery.get();
        master->show();
        pump();
        return master;
    }
    TShowArchivesDetailForm *showDetail()
    {
        openOpener("SELECT * FROM ZQ_ARCHIVE_DETAIL_TABLE ORDER BY DETAIL_RECORD_ID");
        detailForm = ui::createForm<TShowArchivesDetailForm>(nullptr);
        detailForm->EditDataSet = opener.get();
        detailForm->FieldQuery = fieldQuery.get();
        detailForm->show();
        pump();
        return detailForm;
    }

    std::unique_ptr<TZQQuery> opener, fieldQuery;
    TShowArchivesForm *master = nullptr;
    TShowArchivesDetailForm *detailForm = nullptr;
};

} // namespace

TEST_P(RecordDisplay, ArchiveLayoutAndCompactionAsATable)
{
    struct Case {
        const char *what;
        std::vector<Row> config;
        int idWidth;
        std::vector<std::pair<int, int>> textWidths;   // text column n, width
        int noteLabelTop;
    };
    // An editor is 135 wide and takes in 237 for each empty slot to its right in the row. Slot 5
    // with 6 to 8 empty is 135 + 3 * 237 = 846; with 7 defined it stops at 135 + 237 = 372. Slot
    // 26 with 27 and 28 empty gives 609. The number is the exception: it ends at 336 even with
    // slots 2 to 4 empty. A configured note takes the place of the first wholly empty row, here
    // row 3 with its label at 54.
    const std::vector<Case> cases = {
        {"slot 2 empty: the number widens to 336 only",
         {{"ARCHIVE_ID", "档案号", "T", 1}, {"TEXT_FIELD1", "密级", "T", 5}, {"TEXT_NOTE", "备注", "T", 29}},
         336, {{1, 846}}, 54},
        {"a text field in slot 5, slot 7 defined",
         {{"ARCHIVE_ID", "档案号", "T", 1}, {"ARCHIVE_NAME", "题名", "T", 2}, {"TEXT_FIELD1", "密级", "T", 5},
          {"TEXT_FIELD2", "位置", "DT", 7}, {"TEXT_FIELD3", "期限", "T", 4}, {"TEXT_NOTE", "备注", "T", 29}},
         135, {{1, 372}, {3, 135}}, 54},
        {"rows 1 to 8 and row 25 to 28: the note sits above row 7",
         {{"ARCHIVE_ID", "档案号", "T", 1}, {"ARCHIVE_NAME", "题名", "T", 2}, {"TEXT_FIELD1", "密级", "T", 5},
          {"TEXT_FIELD2", "位置", "T", 26}, {"TEXT_NOTE", "备注", "T", 29}},
         135, {{1, 846}, {2, 609}}, 54},
        {"no note configured: nothing moves",
         {{"ARCHIVE_ID", "档案号", "T", 1}, {"ARCHIVE_NAME", "题名", "T", 2}},
         135, {}, 154},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rows(false, c.config);
        showArchive();
        TFieldPanel *p = master->FieldPanel;
        EXPECT_EQ(p->IdEditor()->width(), c.idWidth);
        // A text column may be shown by its text editor or by a pick editor; if the first is
        // hidden, the second is measured.
        for (const auto &[n, width] : c.textWidths)
            EXPECT_EQ(p->TextEditor(n)->isVisibleTo(master) ? p->TextEditor(n)->width() : p->PickEditor(n)->width(), width)
                << "text column " << n;
        EXPECT_EQ(p->Label(29)->y(), c.noteLabelTop);
        // The label of an empty slot is hidden; the number's and the note's never.
        EXPECT_FALSE(p->Label(3)->isVisibleTo(master));
        EXPECT_TRUE(p->Label(1)->isVisibleTo(master));
        EXPECT_TRUE(p->Label(29)->isVisibleTo(master));
        // The opener's configuration query keeps the statement the display gave it.
        EXPECT_EQ(fieldQuery->sql().text().trimmed(), "SELECT * FROM SYS_ARCHIVE_FIELD_TABLE  ORDER BY FIELD_ORDER");
        master->free();
        master = nullptr;
    }
}

TEST_P(RecordDisplay, ArchivePathStatusAndSteppingThroughTheOpener)
{
    rows(false, {{"ARCHIVE_ID", "档案号", "T", 1}, {"ARCHIVE_NAME", "题名", "T", 2}});
    Responder responder;
    showArchive();
    EXPECT_EQ(master->caption(), "档案资料显示窗口");
    EXPECT_EQ(master->Label240->Caption(), "文书档案 行政类 发文");
    EXPECT_EQ(master->Panel3->caption(), "未审核");
    EXPECT_EQ(ui::widgetColor(master->Panel3), ui::Color(0xFFE8FF));
    EXPECT_EQ(master->FieldPanel->IdEditor()->text(), "WS-001");
    EXPECT_EQ(master->FieldPanel->NameEditor()->text(), "年度工作计划");
    // The opener starts on D1: prior reports the first record, last goes to D3 and so to A2, next
    // reports the end, first returns to D1. The final next reaches D2, again of A1, so nothing
    // visible changes; the opener's own row, checked after the loop, shows that the step was made.
    struct Step {
        void (TShowArchivesForm::*click)(QObject *);
        const char *message;
        const char *archive, *path, *status;
        ui::Color colour;
    };
    const Step steps[] = {
        {&TShowArchivesForm::button1_priorClick, "已到第一个纪录", "WS-001", "文书档案 行政类 发文", "未审核", 0xFFE8FF},
        {&TShowArchivesForm::button1_lastClick, nullptr, "WS-002", "文书档案 行政类", "已审核", 0xFBFFFF},
        {&TShowArchivesForm::button1_nextClick, "已到最后一个纪录", "WS-002", "文书档案 行政类", "已审核", 0xFBFFFF},
        {&TShowArchivesForm::button1_firstClick, nullptr, "WS-001", "文书档案 行政类 发文", "未审核", 0xFFE8FF},
        {&TShowArchivesForm::button1_nextClick, nullptr, "WS-001", "文书档案 行政类 发文", "未审核", 0xFFE8FF},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.archive);
        // The message has to be queued before the click, because the click returns only after its
        // box is answered.
        if (s.message)
            responder.message(ui::mrOk, QString::fromUtf8(s.message));
        (master->*s.click)(master);
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_EQ(master->FieldPanel->IdEditor()->text(), QString::fromUtf8(s.archive));
        EXPECT_EQ(master->Label240->Caption(), QString::fromUtf8(s.path));
        EXPECT_EQ(master->Panel3->caption(), QString::fromUtf8(s.status));
        EXPECT_EQ(ui::widgetColor(master->Panel3), s.colour);
    }
    // The opener stands on the last row shown.
    EXPECT_EQ(opener->fieldByName("DETAIL_RECORD_ID").asString(), "D2");

    // A record that cannot be read: the editors and the status line show nothing of the one before.
    exec("ALTER TABLE ZQ_ARCHIVE_MASTER_TABLE RENAME TO ZQ_ARCHIVE_MASTER_AWAY");
    // With the table renamed, the step from D2 to D3 fails in the read. The display reports it in
    // a message and still lets the exception reach the caller, so both are expected.
    responder.message(ui::mrOk, "数据库操作过程发生错误");
    EXPECT_ANY_THROW(master->button1_nextClick(master));
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(master->Panel3->caption(), QString());
    EXPECT_EQ(master->FieldPanel->IdEditor()->text(), QString());
    exec("ALTER TABLE ZQ_ARCHIVE_MASTER_AWAY RENAME TO ZQ_ARCHIVE_MASTER_TABLE");

    // A record deleted since: empty editors, empty status on the light colour.
    exec("DELETE FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'A2'");
    // The opener was read before the delete and still holds D3, so last moves to a row whose
    // archive A2 is gone. That is no error: no message is queued and nothing is thrown.
    master->button1_lastClick(master);
    EXPECT_EQ(master->FieldPanel->IdEditor()->text(), QString());
    EXPECT_EQ(master->Panel3->caption(), QString());
    EXPECT_EQ(ui::widgetColor(master->Panel3), ui::Color(0xFBFFFF));
    responder.message(ui::mrOk, "没有档案资料,不能有档案电子文档");
    master->Button_addClick(master);
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(RecordDisplay, ArchiveDisplayIsReadOnlyAndOpensTheListsForViewing)
{
    rows(false, {{"ARCHIVE_ID", "档案号", "T", 1}, {"ARCHIVE_NAME", "题名", "T", 2}});
    std::vector<TArchiveListHandOver> opened;
    ArchiveHooks().OpenFileList = [&](const TArchiveListHandOver &h) { opened.push_back(h); };
    ArchiveHooks().OpenPictureList = [&](const TArchiveListHandOver &h) {
        opened.push_back(h);
        // Runs while the list is open; the button is off for that time and on again once the click
        // has returned.
        EXPECT_FALSE(master->button_edit->isEnabled());
    };
    Responder responder;
    showArchive();
    EXPECT_TRUE(master->FieldPanel->IdEditor()->isReadOnly());
    EXPECT_TRUE(master->FieldPanel->NameEditor()->isReadOnly());
    EXPECT_EQ(master->Button_add->caption(), "电子文档");
    EXPECT_EQ(master->button_edit->caption(), "图片资料");
    for (ui::Button *hidden : {master->button_delete, master->button_save, master->button_cancel, master->Button_Print,
                               master->button_Ok})
        EXPECT_FALSE(hidden->isVisibleTo(master));
    // These keys go first, and the size check after F5 and F6 covers them as well: had one opened
    // a list, there would be more than two entries.
    for (int key : {Qt::Key_F3, Qt::Key_F7, Qt::Key_F8, Qt::Key_F9, Qt::Key_F11}) {
        int k = key;
        master->FormKeyDown(master, k, {});
    }
    int f5 = Qt::Key_F5, f6 = Qt::Key_F6;
    master->FormKeyDown(master, f5, {});
    master->FormKeyDown(master, f6, {});
    ASSERT_EQ(opened.size(), 2u);
    for (const TArchiveListHandOver &h : opened) {
        EXPECT_EQ(h.MasterQuery, master->QyMaster);
        EXPECT_EQ(h.Rights[0], 0);   // no add, edit or delete in the lists
        EXPECT_EQ(h.ProgressThread, nullptr);
    }
    EXPECT_TRUE(master->button_edit->isEnabled());
    master->free();
    master = nullptr;

    // Without the documents right both buttons are off and their keys do nothing.
    showArchive(0);
    EXPECT_FALSE(master->Button_add->isEnabled());
    EXPECT_FALSE(master->button_edit->isEnabled());
    master->FormKeyDown(master, f5, {});
    // Still the two entries from the first display: F5 with the button off adds none.
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST_P(RecordDisplay, DetailLayoutAndCompactionAsATable)
{
    struct Case {
        const char *what;
        std::vector<Row> config;
        int idWidth, noteLabelTop, noteEditorTop;
    };
    // Widths follow the same step of 237, but here the number can fill the row: 135 + 2 * 237 =
    // 609 up to slot 4, 846 with 2 to 4 empty. A configured note goes to the first wholly empty
    // row, even with filled rows below. Row r has its label at 14 + 20 * (r - 1): row 2 gives 34,
    // row 4 gives 74, and the note's own row 8 gives 154. The note's editor sits 4 higher.
    const std::vector<Case> cases = {
        {"slots 2 and 3 empty, slot 4 defined", {{"DETAIL_ARCHIVE_ID", "件号", "T", 1}, {"DETAIL_TEXT_FIELD1", "责任者", "T", 4}},
         609, 154, 150},
        {"slots 2 to 4 empty", {{"DETAIL_ARCHIVE_ID", "件号", "T", 1}, {"DETAIL_TEXT_FIELD1", "责任者", "T", 5}}, 846, 154, 150},
        {"only the number and the note",
         {{"DETAIL_ARCHIVE_ID", "件号", "T", 1}, {"DETAIL_TEXT_NOTE", "附注", "T", 29}}, 846, 34, 30},
        {"row of slots 13 to 16 empty between filled rows",
         {{"DETAIL_ARCHIVE_ID", "件号", "T", 1}, {"DETAIL_ARCHIVE_NAME", "题名", "T", 2},
          {"DETAIL_TEXT_FIELD1", "责任者", "T", 5}, {"DETAIL_TEXT_FIELD2", "密级", "T", 9},
          {"DETAIL_TEXT_FIELD3", "期限", "T", 17}, {"DETAIL_TEXT_FIELD4", "页号", "T", 21},
          {"DETAIL_TEXT_FIELD5", "盒号", "T", 25}, {"DETAIL_TEXT_NOTE", "附注", "T", 29}},
         135, 74, 70},
        {"no row wholly empty",
         {{"DETAIL_ARCHIVE_ID", "件号", "T", 1}, {"DETAIL_ARCHIVE_NAME", "题名", "T", 2},
          {"DETAIL_TEXT_FIELD1", "a", "T", 5}, {"DETAIL_TEXT_FIELD2", "b", "T", 9}, {"DETAIL_TEXT_FIELD3", "c", "T", 13},
          {"DETAIL_TEXT_FIELD4", "d", "T", 17}, {"DETAIL_TEXT_FIELD5", "e", "T", 21}, {"DETAIL_TEXT_FIELD6", "f", "T", 25},
          {"DETAIL_TEXT_NOTE", "附注", "T", 29}},
         135, 154, 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rows(true, c.config);
        showDetail();
        TFieldPanel *p = detailForm->FieldPanel;
        EXPECT_EQ(p->IdEditor()->width(), c.idWidth);
        EXPECT_EQ(p->Label(29)->y(), c.noteLabelTop);
        // With no note configured and the label at 154 the editor's place is left open, so it is
        // not compared. In the fifth case the label is also at 154, but slot 29 is filled and the
        // editor must be at 150.
        if (c.noteLabelTop != 154 || !p->SlotEmpty(29)) {
            EXPECT_EQ(p->NoteEditor()->y(), c.noteEditorTop);
        }
        EXPECT_EQ(p->IdEditor()->text(), "0001");
        detailForm->free();
        detailForm = nullptr;
    }
}

TEST_P(RecordDisplay, DetailCaptionLineAndStepping)
{
    rows(true, {{"DETAIL_ARCHIVE_ID", "件号", "T", 1}, {"DETAIL_ARCHIVE_NAME", "题名", "T", 2},
                {"DETAIL_TEXT_FIELD1", "责任者", "T", 3}});
    // The two captions of the line above the editors come from the archive configuration, while
    // the editors follow the detail configuration written before.
    fieldRow(false, "ARCHIVE_ID", "案卷号", "String", "T", 20, 1);
    fieldRow(false, "ARCHIVE_NAME", "案卷题名", "String", "T", 60, 2);
    Responder responder;
    showDetail();
    EXPECT_EQ(detailForm->caption(), "档案明细资料显示窗口");
    EXPECT_EQ(ArchiveIdCaption, "案卷号");
    EXPECT_EQ(detailForm->Label240->Caption(), "案卷号: WS-001  案卷题名: 年度工作计划");
    EXPECT_EQ(detailForm->FieldPanel->TextEditor(1)->text(), "办公室");
    EXPECT_TRUE(detailForm->FieldPanel->TextEditor(1)->isReadOnly());
    // The display reads the detail configuration itself: the opener's query is untouched.
    EXPECT_EQ(fieldQuery->sql().text(), "SELECT * FROM SYS_ARCHIVE_FIELD_TABLE WHERE 1 = 0");
    EXPECT_FALSE(fieldQuery->active());

    detailForm->button1_lastClick(detailForm);
    EXPECT_EQ(detailForm->Label240->Caption(), "案卷号: WS-002  案卷题名: 会议纪要汇编");
    EXPECT_EQ(detailForm->FieldPanel->NameEditor()->text(), "纪要");
    responder.message(ui::mrOk, "已到最后一个纪录");
    detailForm->button1_nextClick(detailForm);
    EXPECT_EQ(detailForm->FieldPanel->NameEditor()->text(), "纪要");
    EXPECT_TRUE(responder.allAnswered());

    // A record that cannot be read leaves no caption of the one before.
    exec("ALTER TABLE ZQ_ARCHIVE_MASTER_TABLE RENAME TO ZQ_ARCHIVE_MASTER_AWAY");
    responder.message(ui::mrOk, "数据库操作过程发生错误");
    // The step goes back to D1, whose own table is intact; it is the read of the archive that
    // fails. Message and exception both come, as in the archive display.
    EXPECT_ANY_THROW(detailForm->button1_firstClick(detailForm));
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(detailForm->Label240->Caption(), QString());
    exec("ALTER TABLE ZQ_ARCHIVE_MASTER_AWAY RENAME TO ZQ_ARCHIVE_MASTER_TABLE");

    // A detail deleted since: empty editors, the captions with empty values.
    exec("DELETE FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID = 'D1'");
    detailForm->button1_firstClick(detailForm);
    EXPECT_EQ(detailForm->FieldPanel->IdEditor()->text(), QString());
    // Both captions are configured, so both stay. The parts are joined by two spaces, and as the
    // first value is empty, three spaces follow its colon.
    EXPECT_EQ(detailForm->Label240->Caption(), "案卷号:   案卷题名: ");
    // The two are the end-of-list report and the database error; the deleted detail brought no
    // message.
    EXPECT_TRUE(responder.shown().size() == 2);

    // The caption line by the two captions.
    struct Case { const char *id, *name, *line; };
    // A part whose caption is empty drops out with its value and the spaces between, so an empty
    // name caption gives 档案号: X without Y. With both empty the line is empty.
    for (const Case &c : {Case{"档案号", "", "档案号: X"}, Case{"", "档案名", "档案名: Y"}, Case{"", "", ""}}) {
        ArchiveIdCaption = QString::fromUtf8(c.id);
        ArchiveNameCaption = QString::fromUtf8(c.name);
        EXPECT_EQ(TShowArchivesDetailForm::CaptionLine("X", "Y"), QString::fromUtf8(c.line));
    }
}

// The archive captions come from the archive configuration alone: a missing row gives an empty
// caption, whatever a window before left in them.
TEST_P(RecordDisplay, AMissingArchiveConfigurationGivesEmptyCaptions)
{
    rows(true, {{"DETAIL_ARCHIVE_ID", "件号", "T", 1}});
    struct Case { bool idRow; const char *id, *name, *line; };
    for (const Case &c : {Case{false, "", "", ""}, Case{true, "案卷号", "", "案卷号: WS-001"}}) {
        SCOPED_TRACE(c.line);
        if (c.idRow)
            fieldRow(false, "ARCHIVE_ID", "案卷号", "String", "T", 20, 1);
        // Left-over values make a display that skips the missing row visible: without the preset
        // an empty caption would prove nothing.
        ArchiveIdCaption = QStringLiteral("档案编号");   // an earlier window's
        ArchiveNameCaption = QStringLiteral("档案名称");
        showDetail();
        EXPECT_EQ(ArchiveIdCaption, QString::fromUtf8(c.id));
        EXPECT_EQ(ArchiveNameCaption, QString::fromUtf8(c.name));
        EXPECT_EQ(detailForm->Label240->Caption(), QString::fromUtf8(c.line));
        if (!c.idRow) {
            // The second display stays open for the keys below; TearDown frees it.
            detailForm->free();
            detailForm = nullptr;
        }
    }
    // Only the keys of visible, enabled buttons act: F12 closes, the others do nothing.
    for (int key : {Qt::Key_F3, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F9, Qt::Key_F11}) {
        int k = key;
        detailForm->FormKeyDown(detailForm, k, {});
        // Browse state shows that no key put the opener into edit or insert.
        EXPECT_EQ(opener->state(), db::dsBrowse);
    }
}

// Instantiates the TEST_P bodies above, which would otherwise not run.
DISPLAY_BOTH_BACKENDS(RecordDisplay);
