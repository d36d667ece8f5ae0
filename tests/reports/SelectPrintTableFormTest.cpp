// The print entry window: the SetData lines and field list each opener's request gives the run
// time, every template listed and found without regard to case, a missing body, a request
// without a catalogue key, delete and the limit on new templates, the whole-page setting, the
// list query back on its row after printing (also when printing fails) and the Excel export.

#include "ReportWindowsFixture.h"

#include "components/ZQExcelUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/PrintEntryUnit.h"
#include "lib/SharedSettingsUnit.h"
#include "platform/ui/Controls.h"
#include "reports/PreviewFormUnit.h"
#include "reports/ReportRunTimeUnit.h"
#include "reports/ReportsWindows.h"
#include "reports/SelectPrintTableFormUnit.h"
#include "reports/VantorFormUnit.h"
#include "tests/support/PdfText.h"
#include "tests/support/XlsxRead.h"

#include <QTemporaryDir>
#include <QTest>

using namespace reportwintest;

namespace {

// The tests store their bodies in this table, and it is also the request's TemplateTable, so the
// window looks for a body where addTemplate put it.
const QString kMaster = QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE");

// Builds the two columns the list template names. The tag is the dataset alias and has to match
// the part before the comma in a spec such as "M,ArchiveForm.Query". The two flags go unchanged
// into both entries, so one call describes columns of a single dataset.
TPrintFieldsArray fields(const QString &tag, bool master, bool detail)
{
    TPrintFieldsArray a;
    a.append({QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"), tag, master, detail});
    a.append({QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称"), tag, master, detail});
    return a;
}

// A list window others print through: a form of that name with a query "Query".
struct ListWindow {
    ui::Form *form;
    TZQQuery *query;
    // The object names come from the caller because a dataset spec names its query as form and
    // query, "ArchiveForm.Query". A list window made under another name would not match the
    // request that refers to it.
    ListWindow(const QString &name, const QString &sql)
    {
        form = ui::createForm<ui::Form>(nullptr);
        form->setObjectName(name);
        query = new TZQQuery(form);
        query->setObjectName(QStringLiteral("Query"));
        query->setDatabaseName(DossaroSQLDataBase);
        query->sql().setText(sql);
        // Opened here so that the list already has rows and a current row when a print window is
        // given it.
        query->open();
    }
    // The query was created with the form as its owner, so freeing the form is enough. Pointers to
    // the query are invalid from here on, which is why print windows must go first.
    ~ListWindow() { form->free(); }
};

// Runs every test against a fresh database, a list window on five records and a request already
// filled in for that list. A test first changes the request and adds its templates, then calls
// open(), since the window takes both in while it opens.
class PrintEntry : public ReportWindowsTest {
protected:
    void SetUp() override
    {
        ReportWindowsTest::SetUp();
        // A return inside the base SetUp leaves only that function, so this one has to stop by
        // itself when there is no database. The list then stays null, and TearDown copes with
        // that.
        if (!database)
            return;
        // Gives A-1 to A-5 with the titles 档案1 to 档案5. Sorted by ARCHIVE_ID the first row is A-1,
        // so first() followed by two next() calls stands on A-3.
        for (int i = 1; i <= 5; ++i)
            database->addArchive(QStringLiteral("R%1").arg(i), "001", QStringLiteral("A-%1").arg(i),
                                 QStringLiteral("档案%1").arg(i));
        // Created after the records are in, because the constructor opens the query at once.
        list = std::make_unique<ListWindow>(QStringLiteral("ArchiveForm"),
                                            QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"));
        request.PrintIndex = QStringLiteral("ArchiveForm");
        request.PrintKind = 1;
        // The two field lists are separate arrays that differ in their detail flag, which lets a
        // test tell which of them the window picked for a template type.
        request.SingleTableFields = fields("M", true, true);
        request.MasterDetailFields = fields("M", true, false);
        request.MasterDataSetSpec = QStringLiteral("M,ArchiveForm.Query");
        request.TemplateTable = kMaster;
        request.ListQuery = list->query;
        // A heading line with the company name and page number, and below it a line of field
        // markers that is filled from the list's records. The tests look for 第一档案室 and the archive
        // ids in the printed text to see that both were replaced.
        listTemplate = templateOf({{"<单位名称>", "<PageNum/>"}, {"[档案编号]", "[档案名称]"}});
    }
    void TearDown() override
    {
        // The window goes before the list, because its request and run time refer to the list's
        // query. Tests that free the window themselves set the pointer to null so that it is not
        // freed a second time here.
        if (form)
            form->free();
        list.reset();
    }
    // Overwrites the form pointer, so a test that opens a second window has to free the first one
    // before calling this again.
    TSelectPrintTableForm *open()
    {
        form = ui::createForm<TSelectPrintTableForm>(nullptr);
        // The request is handed over before show(), so the window knows its catalogue key and
        // datasets by the time it appears.
        form->SetRequest(request);
        form->show();
        pump();
        return form;
    }
    // Prints the chosen template to a PDF file; its pages.
    QStringList printToPdf()
    {
        // The counter gives print1.pdf, print2.pdf and so on. A print that writes nothing
        // therefore cannot be mistaken for an earlier one whose file is still in the folder.
        const QString pdf = dir.filePath(QStringLiteral("print%1.pdf").arg(++prints));
        // The file name has to be queued before the key is pressed, because the print asks for it
        // while keyClick is still running.
        guard.file(pdf);
        QTest::keyClick(form, Qt::Key_F11);
        return testsupport::pdfPages(pdf);
    }

    QTemporaryDir dir;
    int prints = 0;
    std::unique_ptr<ListWindow> list;
    // SetUp fills it for the plain archive list. Tests change single members before open(); a
    // change made later is not passed to a window that is already there.
    TPrintRequest request;
    QByteArray listTemplate;
    TSelectPrintTableForm *form = nullptr;
};

TEST_P(PrintEntry, EachOpenerBindsItsDatasetsAndFieldLists)
{
    // The second case names this window's query in its detail spec, so it has to exist for as long
    // as the print windows do. It is a local of the test, and each round frees its print window
    // before the test ends.
    ListWindow detail(QStringLiteral("SelectArchivesDetailForm"), QStringLiteral("SELECT * FROM ZQ_ARCHIVE_DETAIL_TABLE"));
    const TPrintFieldsArray single = fields("M", true, true), both = fields("M", true, false);
    struct Case {
        const char *index;
        int kind;
        const char *masterSpec, *detailSpec;
        // True for the openers that hand over their query directly and give no specs. For them no
        // SetData line is expected and the query becomes the default dataset instead.
        bool listQuery;
        const char *type;          // of the template printed
        QStringList setData;
        // Points at one of the two arrays above rather than holding a copy, so the check can ask
        // whether the run time shares that very list.
        const TPrintFieldsArray *printFields;
    };
    // The first two openers bind by spec and the last two by list query. With both specs the
    // master line must come before the detail line; with neither the list of lines is empty.
    const Case cases[] = {
        {"ArchiveForm", 1, "M,ArchiveForm.Query", "", false, "M", {"SetDataSet(M,ArchiveForm.Query);"}, &single},
        {"SelectArchivesDetailForm", 2, "M,ArchiveForm.Query", "D,SelectArchivesDetailForm.Query", false, "MD",
         {"SetDataSet(M,ArchiveForm.Query);", "SetDataSet(D,SelectArchivesDetailForm.Query);"}, &both},
        {"QueryArchiveDetailForm", 1, "", "", true, "M", {}, &single},
        {"QueryArchiveLendForm", 1, "", "", true, "M", {}, &single},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        // The ids ID-1 to ID-4 make the template of each round distinct although all four have the
        // same title and body.
        const QString id = QStringLiteral("ID-%1").arg(++n);
        addTemplate(c.index, QStringLiteral("报表"), c.type, id, kMaster, listTemplate);
        request.PrintIndex = QString::fromUtf8(c.index);
        request.PrintKind = c.kind;
        request.SingleTableFields = single;
        request.MasterDetailFields = both;
        request.MasterDataSetSpec = QString::fromUtf8(c.masterSpec);
        request.DetailDataSetSpec = QString::fromUtf8(c.detailSpec);
        // Set to null in the spec cases, so their rows can come only through the alias.
        request.ListQuery = c.listQuery ? list->query : nullptr;
        open();
        // Checked before a template is chosen, which shows that the lines follow from the request
        // and not from the template.
        EXPECT_EQ(form->ReportRunTime1->SetData(), c.setData);
        EXPECT_EQ(form->ReportRunTime1->DefaultDataSet, c.listQuery ? list->query : nullptr);
        // Finding comes before loading: it puts the catalogue query on the chosen row, and the
        // load then works for that row. Both are asserted, as the checks below mean nothing
        // without a loaded template.
        ASSERT_TRUE(form->FindTemplateByName());
        ASSERT_TRUE(form->LoadPrintTemplate());
        // The two arrays have the same names and titles, so comparing texts would not show a
        // mix-up. Sharing does: "M" must take the single-table list and "MD" the master-detail
        // one.
        EXPECT_TRUE(form->ReportRunTime1->PrintFields.sharesWith(*c.printFields));
        EXPECT_EQ(form->CurrentTemplateId, id);
        // The rows printed are the list's, through the alias or the list query.
        const QStringList pages = printToPdf();
        ASSERT_EQ(pages.size(), 1);
        // The row check is made for "M" templates. The "MD" case is checked by its heading alone,
        // since this test adds no detail records.
        if (QString::fromUtf8(c.type) == QLatin1String("M")) {
            for (int i = 1; i <= 5; ++i)
                EXPECT_TRUE(pages[0].contains(QStringLiteral("A-%1").arg(i))) << i;
        }
        EXPECT_TRUE(pages[0].contains(QStringLiteral("第一档案室")));
        // After printing the run must have let go of its datasets, so nothing in it still refers
        // to a list window that may be closed next.
        EXPECT_TRUE(form->ReportRunTime1->DataSets().isEmpty());
        // Freed and cleared in each round, otherwise the next open() would lose this window and
        // TearDown would free just the last one.
        form->free();
        form = nullptr;
    }
    // Answers are queued ahead of the dialogs they belong to. One that is left over means an
    // expected dialog did not come, and the texts that did come are printed with the failure.
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();
}

TEST_P(PrintEntry, ListsEveryTemplateAndFindsTheChosenOneWithoutRegardToCase)
{
    // Numbers not divisible by three get "M", so 1, 2, 4, 5, 7, 8 and 10 make seven and 3, 6 and 9
    // are "MD". The two-digit padding makes the order by title the same as the order by number.
    for (int i = 1; i <= 10; ++i)
        addTemplate("ArchiveForm", QStringLiteral("模板%1").arg(i, 2, 10, QLatin1Char('0')), i % 3 ? "M" : "MD",
                    QStringLiteral("BX%1").arg(i), kMaster, listTemplate);
    // Stored in the same tables under another window's key. The count of ten below shows that it
    // is kept out of this list.
    addTemplate("QueryArchiveLendForm", QStringLiteral("别的窗口"), "M", "BX99", kMaster, listTemplate);
    open();
    const QStringList items = form->RadioGroup->items();
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items.first(), QStringLiteral("模板01"));
    EXPECT_EQ(items[6], QStringLiteral("模板10"));     // the seven "M" first
    EXPECT_EQ(items.last(), QStringLiteral("模板09"));
    EXPECT_EQ(form->RadioGroup->itemIndex(), 0);
    // The last of ten can be chosen and printed.
    form->RadioGroup->setItemIndex(9);
    // Index 9 is 模板09, the last of the "MD" group, so the id expected next is BX9 and not BX10.
    EXPECT_EQ(printToPdf().size(), 1);
    EXPECT_EQ(form->CurrentTemplateId, QStringLiteral("BX9"));

    // Renamed meanwhile to another letter case: still found; deleted meanwhile: not found.
    database->exec("UPDATE SYS_PRINT_NAME_TABLE SET PRINT_NAME = 'abc' WHERE PRINT_ID = 'BX1'");
    // The window still holds the rows it read on opening. Closing and opening the query brings in
    // the changed name.
    form->Query->CloseData();
    form->Query->OpenData();
    // The buttons are set by hand to stand for a list that is out of date: "ABC" differs from the
    // stored "abc" only in case, and "gone" has no row at all.
    form->RadioGroup->setItems({QStringLiteral("ABC"), QStringLiteral("gone")});
    form->RadioGroup->setItemIndex(0);
    EXPECT_TRUE(form->FindTemplateByName());
    // A successful search leaves the query on the row it found; the commands that follow take the
    // template's id from there.
    EXPECT_EQ(form->Query->fieldByName("PRINT_ID").asString(), QStringLiteral("BX1"));
    form->RadioGroup->setItemIndex(1);
    guard.message(ui::mrOk, QStringLiteral("没有找到报表模版,不能打印报表"));
    form->Button_Print->performClick();
    guard.message(ui::mrOk, QStringLiteral("没有找到报表模版,不能预览报表"));
    form->Button_Pre->performClick();
    guard.message(ui::mrOk, QStringLiteral("没有找到报表模版,不能修改报表模版"));
    form->button_Edit->performClick();
    guard.message(ui::mrOk, QStringLiteral("没有找到报表模版,不能删除报表模版"));
    form->Button_Delete->performClick();
    // With no button chosen the commands stop earlier, with a request to choose a template instead
    // of the not-found text.
    form->RadioGroup->setItemIndex(-1);
    // The four texts are queued in the order in which the loop below clicks: print, preview, edit,
    // delete.
    for (const char *text : {"请选择要打印的报表模版", "请选择要预览的报表模版", "请选择要修改的报表模版", "请选择要删除的报表模版"})
        guard.message(ui::mrOk, QString::fromUtf8(text));
    for (ui::Button *b : {form->Button_Print, form->Button_Pre, form->button_Edit, form->Button_Delete})
        b->performClick();
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();
}

TEST_P(PrintEntry, MissingBodiesWrongTypesAndMissingKeysAreReported)
{
    // The empty optional makes a catalogue row without a body, so the title is listed and found
    // but loading has nothing to read.
    addTemplate("ArchiveForm", "无模板", "M", "BX1", kMaster, std::nullopt);
    addTemplate("ArchiveForm", "错类型", "X", "BX2", kMaster, listTemplate);
    open();
    guard.message(ui::mrOk, QStringLiteral("数据库里没有找到报表模版文件"));
    // Looked up by title, so the test does not depend on how the two types are sorted in the list.
    form->RadioGroup->setItemIndex(form->RadioGroup->items().indexOf(QStringLiteral("无模板")));
    form->Button_Print->performClick();
    // "X" has a body but belongs to neither field list, so preview must stop with this message
    // rather than run without fields.
    guard.message(ui::mrOk, QStringLiteral("没有打印字段列表"));
    form->RadioGroup->setItemIndex(form->RadioGroup->items().indexOf(QStringLiteral("错类型")));
    form->Button_Pre->performClick();
    form->button_Edit->performClick();   // neither "M" nor "MD": nothing
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();
    form->free();
    form = nullptr;

    // No catalogue key: an empty list, every button says so; the Excel export still works.
    QString workbook;
    // Replaces the program that would open the finished workbook with one that notes its path and
    // reports success. The lambda refers to a local variable, so it must be taken out again before
    // the test returns.
    TZQExcel::SetWorkbookOpener([&](const QString &path) {
        workbook = path;
        return true;
    });
    // The key is what selects the templates. The Excel settings beside it do not depend on it, and
    // that independence is what this part checks.
    request.PrintIndex.clear();
    request.ExcelEnabled = true;
    request.ExcelDataSet = list->query;
    request.ExcelReportName = QStringLiteral("档案资料");
    // Puts a 序号 column in front of the listed ones, which moves the archive id from column A to
    // column B.
    request.ExcelRowNumbers = true;
    request.ExcelColumns.append({QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号")});
    request.ExcelColumns.append({QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称")});
    // Queued before open(), since the window complains about the missing key while it is being
    // shown.
    guard.message(ui::mrOk, QStringLiteral("没有GPRINT_INDEX"));
    open();
    EXPECT_TRUE(form->RadioGroup->items().isEmpty());
    guard.message(ui::mrOk, QStringLiteral("没有报表模版记录,不能打印报表"));
    // F11 has to behave as the print button does, including the refusal when there is nothing to
    // print.
    QTest::keyClick(form, Qt::Key_F11);
    guard.message(ui::mrOk, QStringLiteral("没有报表模版记录,不能预览报表"));
    form->Button_Pre->performClick();
    guard.message(ui::mrOk, QStringLiteral("没有报表模版记录,不能修改报表模版"));
    form->button_Edit->performClick();
    form->Button_Delete->performClick();   // the catalogue is not open: nothing
    ASSERT_TRUE(form->Button_Excel->isEnabled());
    form->Button_Excel->performClick();
    // Also drops the reference to the local variable, so exports in later tests do not write to
    // it.
    TZQExcel::SetWorkbookOpener({});
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();
    // One heading row and five records fill rows 1 to 6. So A6 holds the number 5, B6 the last id
    // A-5, and row 7 must not exist.
    const testsupport::Sheet sheet = testsupport::readXlsx(workbook);
    for (const auto &[ref, text] : {std::pair{"A1", "序号"}, {"B1", "档案编号"}, {"C1", "档案名称"}, {"A6", "5"},
                                    {"B6", "A-5"}, {"C6", "档案5"}})
        EXPECT_EQ(sheet.text(QString::fromLatin1(ref)), QString::fromUtf8(text)) << ref;
    EXPECT_FALSE(sheet.has(QStringLiteral("B7")));
}

TEST_P(PrintEntry, DeleteLeavesTheBodyAndAddKeepsItsLimit)
{
    // With six "M" templates the index in the list is one less than the number, so index 2 below
    // is 模板3 with the id BX3.
    for (int i = 1; i <= 6; ++i)
        addTemplate("ArchiveForm", QStringLiteral("模板%1").arg(i), "M", QStringLiteral("BX%1").arg(i), kMaster, listTemplate);
    open();
    form->RadioGroup->setItemIndex(2);
    guard.message(ui::mrYes, QStringLiteral("请确认是否删除 ?"));
    form->Button_Delete->performClick();
    EXPECT_EQ(count("SYS_PRINT_NAME_TABLE", "PRINT_ID = 'BX3'"), 0);
    // Deleting removes the catalogue row alone. The body stays in its table, unlisted but
    // unchanged.
    EXPECT_EQ(body(kMaster, "BX3"), listTemplate);
    // The list is read again after the delete, and the choice goes back to the first entry instead
    // of keeping the old index.
    EXPECT_EQ(form->RadioGroup->items().size(), 5);
    EXPECT_EQ(form->RadioGroup->itemIndex(), 0);

    // Add opens the designer for the window's kind; six templates leave room for one more.
    addTemplate("ArchiveForm", "模板7", "M", "BX7", kMaster, listTemplate);
    // The handler runs while the designer is open and its result closes it. It looks at what the
    // print window passed on, then cancels so that no template is made.
    guard.form([&](QDialog *d) {
        // The cast is checked because the handler receives whatever dialog comes up. Returning
        // mrCancel for a wrong one keeps the test from hanging or using a null pointer.
        auto *v = dynamic_cast<TVantorForm *>(d);
        EXPECT_NE(v, nullptr);
        if (!v)
            return int(ui::mrCancel);
        EXPECT_EQ(v->PrintType, QStringLiteral("M"));
        EXPECT_EQ(v->PrintIndex, QStringLiteral("ArchiveForm"));
        EXPECT_EQ(v->TemplateTable, kMaster);
        EXPECT_EQ(v->CompanyValue, QStringLiteral("第一档案室"));
        EXPECT_EQ(v->ListQuery, list->query);
        EXPECT_TRUE(v->DesignFields.sharesWith(request.SingleTableFields));
        // A new template has no place of its own yet, so the designer must start with neither a
        // catalogue row nor a file as the target for saving.
        EXPECT_FALSE(v->CatalogueMode || v->FileMode);
        return int(ui::mrCancel);
    });
    form->button_Add->performClick();
    // The catalogue is read again when the designer closes: five templates were left after the
    // delete, and BX7 makes six even though the designer was cancelled.
    EXPECT_EQ(form->RadioGroup->items().size(), 6);
    addTemplate("ArchiveForm", "模板8", "M", "BX8", kMaster, listTemplate);
    // Makes the window see the seventh template. Without this it would still count six and open
    // the designer once more.
    form->Query->CloseData();
    form->Query->OpenData();
    // No designer is queued for this click, as the refusal has to come before one is opened.
    guard.message(ui::mrOk, QStringLiteral("不能超过10个报表"));
    form->button_Add->performClick();
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();
}

TEST_P(PrintEntry, EditOpensTheChosenTemplateWithTheDetailDatasetAndList)
{
    addTemplate("SelectArchivesDetailForm", "明细", "MD", "BX1", kMaster, listTemplate);
    request.PrintIndex = QStringLiteral("SelectArchivesDetailForm");
    request.PrintKind = 2;
    // No window of this name is created here. The spec is followed as text into the designer and
    // its SetData lines, and nothing is run with it.
    request.DetailDataSetSpec = QStringLiteral("D,SelectArchivesDetailForm.Query");
    open();
    guard.form([&](QDialog *d) {
        auto *v = static_cast<TVantorForm *>(d);
        // Editing passes on the id of the chosen template and sets catalogue mode, so saving in
        // the designer goes back to the same row. Adding, by contrast, leaves both modes off.
        EXPECT_EQ(v->TemplateId, QStringLiteral("BX1"));
        EXPECT_EQ(v->PrintType, QStringLiteral("MD"));
        EXPECT_TRUE(v->CatalogueMode);
        EXPECT_EQ(v->DetailDataSetSpec, QStringLiteral("D,SelectArchivesDetailForm.Query"));
        EXPECT_EQ(v->ListQuery, list->query);
        // The "MD" type decides here: the designer must offer the master-detail fields and not the
        // single-table list that the request holds as well.
        EXPECT_TRUE(v->DesignFields.sharesWith(request.MasterDetailFields));
        // The texts of the cells are compared, not the bytes, so the designer may write the table
        // its own way as long as the contents are the same.
        EXPECT_EQ(cellTexts(v->ReportControl1->TemplateBytes()), cellTexts(listTemplate));
        EXPECT_EQ(v->ReportRunTime1->SetData(), QStringList({"SetDataSet(M,ArchiveForm.Query);",
                                                             "SetDataSet(D,SelectArchivesDetailForm.Query);"}));
        return int(ui::mrCancel);
    });
    form->button_Edit->performClick();
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();
}

TEST_P(PrintEntry, WholePagesIsOneSharedSetting)
{
    addTemplate("ArchiveForm", "目录", "M", "BX1", kMaster, listTemplate);
    open();
    EXPECT_FALSE(form->CheckBox1->isChecked());
    // A setting that was never stored reads as an empty string and counts as off. Opening the
    // window must leave it that way and not store a default.
    EXPECT_EQ(ReadSetting(QStringLiteral("整页打印")), QString());   // reading writes nothing
    form->CheckBox1->click();
    EXPECT_TRUE(IsSettingOn(QStringLiteral("整页打印")));
    // Blank rows fill the last page.
    const QStringList pages = printToPdf();
    ASSERT_EQ(pages.size(), 1);
    // Read after the print, which is when the check box has been passed on to the run time.
    EXPECT_TRUE(form->ReportRunTime1->AddSpace());
    // A second window is opened to show that the choice is kept in the stored setting and not in
    // the window.
    form->free();
    form = nullptr;
    open();
    EXPECT_TRUE(form->CheckBox1->isChecked());
    form->CheckBox1->click();
    // Switching off stores 否, so a setting turned off can be told from one that was never set,
    // which reads as empty.
    EXPECT_EQ(ReadSetting(QStringLiteral("整页打印")), QStringLiteral("否"));
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();
}

TEST_P(PrintEntry, TheListStaysOnItsRowAlsoWhenPrintingFails)
{
    addTemplate("QueryArchiveDetailForm", "好", "M", "BX1", kMaster, listTemplate);
    // A field the list does not have: the run time's general error.
    addTemplate("QueryArchiveDetailForm", "坏", "M", "BX2", kMaster,
                templateOf({{"<单位名称>"}, {"[未知]"}}));
    request.PrintIndex = QStringLiteral("QueryArchiveDetailForm");
    // Leaves the list query as the one source of rows, so the position checked below is that of
    // the query handed over directly.
    request.MasterDataSetSpec.clear();
    // Gives the title 未知 a field name that no column of the list has. The entry has to be in the
    // request before open() passes it on.
    request.SingleTableFields.append({QStringLiteral("NO_SUCH_FIELD"), QStringLiteral("未知"), "M", true, true});
    open();
    // Puts the list on A-3, a row in the middle. Neither a run that stops at the end nor one that
    // goes back to the start would leave it there by chance.
    list->query->first();
    list->query->next();
    list->query->next();
    form->RadioGroup->setItemIndex(form->RadioGroup->items().indexOf(QStringLiteral("好")));
    EXPECT_EQ(printToPdf().size(), 1);
    EXPECT_EQ(list->query->fieldByName("ARCHIVE_ID").asString(), QStringLiteral("A-3"));
    form->RadioGroup->setItemIndex(form->RadioGroup->items().indexOf(QStringLiteral("坏")));
    // Queued for the second template. The failing run has to report its error and still put the
    // list back on A-3.
    guard.message(ui::mrOk, QStringLiteral("形成报表时发生错误，请检查各项参数与模板设置等是否正确"));
    QTest::keyClick(form, Qt::Key_F11);
    EXPECT_EQ(list->query->fieldByName("ARCHIVE_ID").asString(), QStringLiteral("A-3"));
    // The preview shows the list's rows and leaves it on its row too.
    form->RadioGroup->setItemIndex(form->RadioGroup->items().indexOf(QStringLiteral("好")));
    guard.form([](QDialog *d) {
        auto *p = dynamic_cast<TPreviewForm *>(d);
        EXPECT_NE(p, nullptr);
        if (p) {
            EXPECT_EQ(p->PageControl()->Line(1)->Cell(0)->FCellText, QStringLiteral("A-1"));
        }
        return int(ui::mrCancel);
    });
    form->Button_Pre->performClick();
    EXPECT_EQ(list->query->fieldByName("ARCHIVE_ID").asString(), QStringLiteral("A-3"));
    // F12 leaves the window with the cancel result, like a dialog that is dismissed.
    QTest::keyClick(form, Qt::Key_F12);
    EXPECT_EQ(form->modalResult(), ui::mrCancel);
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();
}

// A window that hands over no list of its own (the intake manager) has its query bound through
// "M" alone. The run walks that query to its last row; the window's next command must still act
// on the record the user chose.
TEST_P(PrintEntry, AQueryBoundThroughItsAliasAloneStaysOnItsRow)
{
    addTemplate("ArchiveForm", "好", "M", "BX1", kMaster, listTemplate);
    // The query is now known to the window through "M,ArchiveForm.Query" alone, so the row to
    // return to must be taken from the dataset bound by that name.
    request.ListQuery = nullptr;
    open();
    list->query->first();
    list->query->next();
    form->RadioGroup->setItemIndex(form->RadioGroup->items().indexOf(QStringLiteral("好")));
    const QStringList pages = printToPdf();
    ASSERT_EQ(pages.size(), 1);
    // A-5 is the last record, so its presence on the page proves the run moved through the whole
    // list before the position is checked.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("A-5"))) << pages[0].toStdString();
    EXPECT_EQ(list->query->fieldByName("ARCHIVE_ID").asString(), QStringLiteral("A-2"));
    // The preview needs no answer beyond being closed. Making it already walks the query, and
    // afterwards that must be back on A-2.
    guard.form([](QDialog *) { return int(ui::mrCancel); });
    form->Button_Pre->performClick();
    EXPECT_EQ(list->query->fieldByName("ARCHIVE_ID").asString(), QStringLiteral("A-2"));
    EXPECT_TRUE(guard.allAnswered()) << guard.messageTexts().join('|').toStdString();
}

TEST_P(PrintEntry, RegisteredForTheListWindows)
{
    // Clears what another test may have registered, so the change from unavailable to available is
    // due to RegisterReportWindows alone.
    RegisterPrintEntry({});
    EXPECT_FALSE(PrintEntryAvailable());
    RegisterReportWindows();
    ASSERT_TRUE(PrintEntryAvailable());
    addTemplate("ArchiveForm", "目录", "M", "BX1", kMaster, listTemplate);
    // The dialog is created inside OpenPrintEntry, so the handler is the one place where its
    // caption, list and size can be looked at.
    guard.form([](QDialog *d) {
        auto *f = dynamic_cast<TSelectPrintTableForm *>(d);
        EXPECT_NE(f, nullptr);
        if (!f)
            return int(ui::mrCancel);
        EXPECT_EQ(f->caption(), QStringLiteral("打印报表选择窗口"));
        EXPECT_EQ(f->RadioGroup->items(), QStringList({"目录"}));
        EXPECT_EQ(f->size(), QSize(393, 270));
        return int(ui::mrCancel);
    });
    OpenPrintEntry(request);
    // The registration outlives the test and is taken back, so that a later one does not find the
    // print window available by accident.
    RegisterPrintEntry({});
    EXPECT_TRUE(guard.allAnswered());
}

// Each test runs once per database, and backendName puts the database into the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, PrintEntry, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
