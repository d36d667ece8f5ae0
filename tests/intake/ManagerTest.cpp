// The intake manager: what the list shows by tree node and find condition, the sort question,
// the import from the manager, the refusals of its commands, the move to another category, the
// batch delete on the list's own condition, the print request and the registration.
#include "ManagerFixture.h"

#include "components/SelectArchivesTypeFormUnit.h"
#include "components/ZQ3DLABELUnit.h"
#include "frame/MainFormUnit.h"
#include "frame/PrintEntryUnit.h"
#include "intake/EditIntoArchivesFormUnit.h"
#include "intake/IntakeWindows.h"
#include "intake/IntoArchiveFormUnit.h"
#include "intake/SelectExcelIntoFormUnit.h"
#include "intake/SheetTableUnit.h"
#include "lib/ChooseUnit.h"
#include "lib/FindFormUnit.h"
#include "reports/ReportRunTimeUnit.h"
#include "reports/ReportsWindows.h"
#include "reports/SelectPrintTableFormUnit.h"

using namespace intaketest;
using archivetest::answerChoice;
using archivetest::answerFind;
using archivetest::answerFindAll;
using archivetest::answerFindClosed;
using archivetest::answerType;
using testsupport::Responder;


namespace {

// The named suite that TEST_P and the instantiation at the end refer to. It adds nothing to
// ManagerTest, whose SetUp builds a new scratch database for each test and backend.
class Manager : public ManagerTest {};

TEST_P(Manager, TheListByNodeAndCondition)
{
    addStagedRecords();
    struct Case {
        // Queued before the window is created, because opening the manager already asks for the
        // find condition; open() then checks that the answer was used.
        std::function<void(Responder &)> firstFind;
        QString caption;
        QList<std::pair<QString, QStringList>> nodes;   // node -> listed numbers
    };
    // The word 会议 occurs in the names of A-02, A-03 and B-01 only. A node also lists the
    // categories below it, so 001 gives A-02 (001001) and A-03 (001001001), while the root lists
    // nothing, even with an empty condition.
    const Case cases[] = {
        {[](Responder &r) { answerFind(r, {{"档案名称", "相似", "会议"}}); }, "查找条件：档案名称 相似 会议",
         {{"001", {"A-02", "A-03"}}, {"001001001", {"A-03"}}, {"002", {"B-01"}}, {"G001", {}}}},
        // Cancelled: nothing shows until a new find.
        {answerFindClosed, "查找条件：不显示资料", {{"G001", {}}, {"001", {}}, {"002", {}}}},
        {answerFindAll, "查找条件：",
         {{"G001", {}}, {"001", {"A-01", "A-02", "A-03", "A-04"}}, {"001001", {"A-02", "A-03"}}, {"002", {"B-01"}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        // The first find runs only while a window opens, so each case needs a new one. TearDown
        // frees just the window of the last case.
        if (window)
            window->free();
        Responder responder;
        c.firstFind(responder);
        open(responder);
        EXPECT_EQ(window->caption(), QStringLiteral("EXCEL资料导入管理窗口"));
        // Spaces are dropped on both sides, so the test checks the words of the condition and not
        // how the label spaces them.
        EXPECT_EQ(QString(window->ZQ3DLabel1->Caption()).remove(' '), QString(c.caption).remove(' '));
        EXPECT_EQ(window->SelectedNode, window->ZQTreeView->RootNode());
        for (const auto &[typeId, numbers] : c.nodes) {
            select(typeId);
            EXPECT_EQ(listed(), numbers) << typeId.toStdString();
        }
    }
    // A find from the window; the category name is a column of the list.
    Responder responder;
    // A-04 belongs to 001002, below the selected 001. The row must therefore show its own category
    // name, 人事类, and not that of the selected node.
    answerFind(responder, {{"档案编号", "等于", "A-04"}});
    select("001");
    window->button_find->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(listed(), QStringList{"A-04"});
    EXPECT_EQ(listed("ARCHIVE_TYPE_NAME"), QStringList{"人事类"});
    // A new find replaces the earlier condition instead of narrowing it: from A-04 alone the list
    // goes back to all four records under 001.
    answerFindAll(responder);
    window->button_find->performClick();
    EXPECT_EQ(listed(), (QStringList{"A-01", "A-02", "A-03", "A-04"}));
    EXPECT_EQ(window->ZQ3DLabel1->Caption(), QStringLiteral("查找条件："));
}

TEST_P(Manager, TheSortQuestion)
{
    addStagedRecords();
    // Done before the window opens, since the first sort question comes right after the first
    // find. The columns marked here are the ones it offers.
    database->exec("UPDATE SYS_ARCHIVE_FIELD_TABLE SET FIELD_ORDER_TYPE = '是' WHERE FIELD_NAME IN ('ARCHIVE_ID', 'ARCHIVE_NAME')");
    Responder responder;
    answerFindAll(responder);
    QStringList offered;
    // Choices count from 1, so 2 picks the second line offered, 按档案名称排序. The answers are queued in
    // the order the dialogs appear: the find first, then the sort.
    answerChoice(responder, 2, &offered);   // by name
    open(responder);
    EXPECT_EQ(offered, (QStringList{"按档案编号排序", "按档案名称排序"}));
    select("001");
    // The names start with 二, 人, 文 and 行, whose code points rise in that order (4E8C, 4EBA, 6587,
    // 884C). This gives A-03, A-04, A-01, A-02, which can't be mistaken for the order by number.
    EXPECT_EQ(listed(), (QStringList{"A-03", "A-04", "A-01", "A-02"})) << "by name, not asked again";
    // A find asks again.
    answerFindAll(responder);
    answerChoice(responder, 1);
    window->button_find->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(listed(), (QStringList{"A-01", "A-02", "A-03", "A-04"}));
}

TEST_P(Manager, CommandsThatNeedACategoryOrRows)
{
    Responder responder;
    answerFindAll(responder);
    // No records are staged in this test and no node is selected, so the window stays at the root
    // with an empty list for all the commands below.
    open(responder);
    // At the root: no import, but a double click opens the dialog (on the empty list).
    responder.message(ui::mrOk, QStringLiteral("必须选择一个档案类别节点"));
    window->button_add->performClick();
    responder.message(ui::mrOk, QStringLiteral("没有档案资料"));
    window->button_edit->performClick();
    responder.form([](QDialog *d) {
        auto *dialog = static_cast<TEditIntoArchivesForm *>(d);
        EXPECT_EQ(dialog->caption(), QStringLiteral("临时档案资料录入编辑窗口"));
        // Browse state shows that opening the dialog on an empty list does not start a new record
        // by itself.
        EXPECT_EQ(dialog->EditDataSet->state(), db::dsBrowse);
        return int(ui::mrCancel);
    });
    window->DBGrid1DblClick(window->DBGrid1);
    responder.message(ui::mrOk, QStringLiteral("没有档案记录"));
    // Despite its name, this button is the move to another category. Without a current record it
    // stops at the message and does not get as far as the category dialog.
    window->button_close->performClick();
    EXPECT_TRUE(responder.allAnswered());
    // Verification and the batch do nothing on an empty list.
    window->button_check->performClick();
    window->Button_Other->performClick();
    EXPECT_TRUE(responder.allAnswered());
}

TEST_P(Manager, ImportFromTheManagerShowsTheCategory)
{
    // A record in a category that is neither selected nor imported into. It must still be there at
    // the end, which shows that the import clears only its target category.
    addStaged("OLD", "001002", "A-9", "旧");
    Responder responder;
    answerFindAll(responder);
    open(responder);
    select("001001");
    const QString file = path("目录.xlsx");
    writeWorkbook(file, {{"S", {{"档案编号", "档案名称"}, {"W-1", "甲"}, {"W-2", "乙"}}}});
    responder.form([&](QDialog *d) {
        auto *w = static_cast<TSelectExcelIntoForm *>(d);
        // The window starts with the category of the selected tree node and shows it as the path
        // of names from the top, joined by spaces.
        EXPECT_EQ(w->TypeId, QStringLiteral("001001"));
        EXPECT_EQ(w->ZQComboEdit2->text(), QStringLiteral("文书档案 行政类"));
        // The category can be chosen again in the window: 002 科技档案.
        Responder inner;
        // The dialogs opened from inside this window get their own responder, because the outer
        // one is still busy with its answer. The queue follows the clicks: category, file, then
        // mapping, confirmation and completion message, the last three all raised by Button_ok.
        answerType(inner, "002");
        w->ZQComboEdit2->DoButtonClick();
        EXPECT_EQ(w->ZQComboEdit2->text(), QStringLiteral("科技档案"));
        inner.file(file);
        w->ZQComboEdit1->DoButtonClick();
        answerMapping(inner, {{"档案编号", "档案编号"}, {"档案名称", "档案名称"}});
        inner.message(ui::mrYes,
                      QStringLiteral("档案类别: 科技档案\n\r导入新的EXCEL文件中的资料时档案临时中转库该类别下的档案记录将被删除,是否开始导入 ?"));
        inner.message(ui::mrOk, QStringLiteral("档案资料导入完成"));
        w->Button_ok->performClick();
        EXPECT_TRUE(inner.allAnswered());
        // Hands back the result that the window's own OK handler set, so the manager goes on as
        // after a real import.
        return w->modalResult();
    });
    window->button_add->performClick();
    EXPECT_TRUE(responder.allAnswered());
    // The manager takes the folder of the chosen workbook as its base folder.
    EXPECT_EQ(window->BaseFolder, folder.path());
    // The tree was at 001001 when the import started, but the category was changed to 002 in the
    // window, so the new rows have to be looked for there.
    select("002");
    EXPECT_EQ(listed(), (QStringList{"W-1", "W-2"}));
    EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID = 'OLD'"), 1);
}

TEST_P(Manager, MoveToAnotherCategory)
{
    addStagedRecords();
    Responder responder;
    answerFindAll(responder);
    open(responder);
    select("001001");
    // The move applies to the current row, so the cursor must be on A-02 first; if it is not
    // found, the test stops rather than move another record.
    ASSERT_TRUE(window->Query->locate("ARCHIVE_ID", "A-02"));
    answerType(responder, "002");
    window->button_close->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->value("SELECT ARCHIVE_TYPE_ID FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'S2'").toString(),
              QStringLiteral("002"));
    EXPECT_EQ(listed(), (QStringList{"A-02", "A-03"})) << "it shows until the list is opened again";
    // A cancelled choice moves nothing.
    responder.form([](QDialog *) { return int(ui::mrCancel); });
    window->button_close->performClick();
    // The two are S5, which was there from the start, and S2, moved above; the cancelled choice
    // added no third.
    EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE", "ARCHIVE_TYPE_ID = '002'"), 2);
}

TEST_P(Manager, BatchDeleteTakesExactlyTheListedRows)
{
    addStagedRecords();
    // This name also contains 纪要, so the row is listed. The apostrophes in its number and name
    // check that such values get through the delete, which would fail if they ended a quoted SQL
    // text early.
    addStaged("S6", "001001", "A-'6", "会议 纪要 O'Brien");
    Responder responder;
    answerFind(responder, {{"档案名称", "相似", "纪要"}});
    open(responder);
    select("001001");
    EXPECT_EQ(listed(), (QStringList{"A-'6", "A-02", "A-03"}));
    // Declined: nothing happens.
    answerChoice(responder, 2);
    responder.message(ui::mrNo, QStringLiteral("批量删除: 列表中的3个临时档案记录将被删除,是否开始删除 ?"));
    window->Button_Other->performClick();
    EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), 6);
    answerChoice(responder, 2);
    responder.message(ui::mrYes);
    responder.message(ui::mrOk, QStringLiteral("数据删除完成"));
    window->Button_Other->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_TRUE(listed().isEmpty());
    // S1 and S4 do not match 纪要. S5 does (科技会议纪要) but lies under 002, so only the condition and
    // the node together explain what is left.
    EXPECT_EQ(column("SELECT ARCHIVE_RECORD_ID FROM ZQ_TARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID"),
              (QStringList{"S1", "S4", "S5"}));
    // A failing statement says so and deletes nothing.
    select("002");
    EXPECT_EQ(listed(), QStringList{"B-01"});
    // The trigger makes the database reject the delete, which brings on the error message. It is
    // set only now because the successful delete above would have failed too.
    refuse("ZQ_TARCHIVE_MASTER_TABLE", "DELETE");
    answerChoice(responder, 2);
    responder.message(ui::mrYes);
    responder.message(ui::mrOk, QStringLiteral("数据删除过程发生错误"));
    window->Button_Other->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), 3);
    // Removed before the next step, so that the unchanged count there is due to the missing right
    // and not to the trigger.
    allow("ZQ_TARCHIVE_MASTER_TABLE", "DELETE");
    // Without the delete right it is refused.
    window->Rights[2] = 0;
    answerChoice(responder, 2);
    responder.message(ui::mrOk, QStringLiteral("您没有删除权限,不能批量删除"));
    window->Button_Other->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), 3);
}

TEST_P(Manager, PrintRequestAndColumns)
{
    // Both settings are made before the window opens, because the path columns checked below
    // belong to the import of files. The session of the fixture starts with it switched off.
    ImportFilesEnabled = true;
    database->exec("INSERT INTO SYS_ID_TABLE (NAME_ID, AUTO_ID) VALUES ('导入电子文件', '是')");
    addStagedRecords();
    TPrintRequest seen;
    // The handler only keeps a copy of the request, so its contents can be checked without a print
    // window. It refers to a local variable and is therefore unregistered before the test ends.
    RegisterPrintEntry([&seen](const TPrintRequest &r) { seen = r; });
    Responder responder;
    answerFindAll(responder);
    open(responder);
    EXPECT_TRUE(ImportFilesEnabled);
    select("001");
    ASSERT_TRUE(window->button_print->isEnabled());
    window->button_print->performClick();
    EXPECT_EQ(seen.PrintIndex, QStringLiteral("ArchiveForm"));
    EXPECT_EQ(seen.MasterDataSetSpec, QStringLiteral("M,IntoArchiveForm.Query"));
    EXPECT_EQ(seen.TemplateTable, QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE"));
    EXPECT_EQ(seen.ListQuery, nullptr);
    EXPECT_EQ(seen.ExcelDataSet, window->Query);
    EXPECT_EQ(seen.ExcelColumns.length(), 40);
    QStringList printed;
    for (const TPrintFields &p : seen.SingleTableFields) {
        // Entries without a field name are unused places and are left out of the checks.
        if (p.FieldName.isEmpty())
            continue;
        printed << p.FieldName;
        EXPECT_FALSE(p.InMasterList);
        EXPECT_TRUE(p.InDetailList);
    }
    EXPECT_FALSE(printed.contains("VERIFY_NAME"));
    EXPECT_TRUE(printed.contains("ARCHIVE_NAME"));
    // The list: the category first, the path columns after the configured ones.
    const TFieldsDataArray &columns = window->Fields.ColumnDescriptors;
    EXPECT_EQ(columns[0].FieldName, QStringLiteral("ARCHIVE_TYPE_NAME"));
    EXPECT_EQ(columns[0].FooterText, QStringLiteral("合计"));
    // Index 7 follows from the category at 0 and the six columns configured in SetUp at 1 to 6;
    // the two path columns take 7 and 8.
    EXPECT_EQ(columns[7].FieldName, QStringLiteral("ARCHIVE_PICTURE_DIR"));
    EXPECT_EQ(columns[8].FieldName, QStringLiteral("ARCHIVE_FILE_DIR"));
    EXPECT_TRUE(window->Query->fieldByName("ARCHIVE_FILE_DIR").visible());
    EXPECT_EQ(window->Captions.ArchiveId, QStringLiteral("档案编号"));
    // Without the print window the button is off.
    RegisterPrintEntry({});
    // Unregistering the entry does not itself refresh the button. Its enabled state is worked out
    // again in this handler, so the test calls it directly.
    window->DSStateChange(window->DS);
    EXPECT_FALSE(window->button_print->isEnabled());
}

TEST_P(Manager, PrintOpensThePrintEntryWindowOverTheStagedList)
{
    addStagedRecords();
    // Registers the real print window as the print entry, where the test before used a recording
    // handler.
    RegisterReportWindows();
    Responder responder;
    answerFindAll(responder);
    open(responder);
    select("001");
    ASSERT_TRUE(window->button_print->isEnabled());
    bool shown = false;
    responder.form([&](QDialog *d) {
        auto *entry = qobject_cast<TSelectPrintTableForm *>(d);
        EXPECT_NE(entry, nullptr);
        // An ASSERT can't be used in a lambda that returns a value, so a wrong dialog is cancelled
        // here before the null pointer is used.
        if (!entry)
            return int(ui::mrCancel);
        shown = true;
        EXPECT_EQ(entry->windowTitle(), QStringLiteral("打印报表选择窗口"));
        EXPECT_EQ(entry->PrintIndex, QStringLiteral("ArchiveForm"));
        EXPECT_EQ(entry->TemplateTable, QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE"));
        EXPECT_TRUE(entry->Button_Excel->isEnabled());
        // The templates' master data set is this window's list while the entry is open.
        const QString spec = entry->MasterDataSetSpec;
        // The spec is "M,IntoArchiveForm.Query"; the part after the comma,
        // "IntoArchiveForm.Query", must lead to this very query object.
        EXPECT_EQ(TReportRunTime::FindDataSetComponent(nullptr, spec.mid(spec.indexOf(',') + 1)), window->Query);
        EXPECT_TRUE(window->Query->controlsDisabled());
        entry->Button_Close->performClick();
        return int(ui::mrCancel);
    });
    window->button_print->performClick();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(responder.allAnswered()) << responder.messageTexts().join('|').toStdString();
    // The list was cut off from its controls while the print window was open and must be connected
    // again once it closes.
    EXPECT_FALSE(window->Query->controlsDisabled());
    RegisterPrintEntry({});
}

TEST_P(Manager, TheMainWindowsCommandOpensIt)
{
    RegisterIntakeWindows();
    // Stops the test if nothing is registered under this name, since the next line calls the
    // factory.
    ASSERT_TRUE(bool(ChildWindowFactory(QStringLiteral("IntoArchiveForm"))));
    TZQBaseForm *form = ChildWindowFactory(QStringLiteral("IntoArchiveForm"))(nullptr, TChildWindowPreset{});
    ASSERT_NE(form, nullptr);
    // The factory sets IntakeWindow itself, which open() in the fixture does by hand. The
    // fixture's window pointer stays null here, so the form has to be freed in the test.
    EXPECT_EQ(IntakeWindow.data(), form);
    form->free();
    // IntakeWindow must become null when the form is freed, so that no code reaches a deleted
    // window through it.
    EXPECT_EQ(IntakeWindow.data(), nullptr);
    RegisterChildWindow(QStringLiteral("IntoArchiveForm"), {});
}

// Runs every test above once per backend; for PostgreSQL, SetUp first requires that a server is
// available.
INSTANTIATE_TEST_SUITE_P(Backends, Manager, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL), backendName);

} // namespace
