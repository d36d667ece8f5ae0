// The report windows end to end: a template designed in the designer from the archive window's
// print button, stored in the database and printed from the archive list to PDF, read back
// with pdftotext; each of the five default templates that the set-up stores prints the list it
// belongs to with the fields its window hands over.

#include "ReportWindowsFixture.h"

#include "components/ZQEditUnit.h"
#include "components/ZQQueryUnit.h"
#include "frame/EnrolFormUnit.h"
#include "frame/PrintEntryUnit.h"
#include "reports/DesignerDialogsUnit.h"
#include "reports/PreviewFormUnit.h"
#include "reports/ReportsWindows.h"
#include "reports/SavePrintTableFormUnit.h"
#include "reports/SelectPrintTableFormUnit.h"
#include "reports/VantorFormUnit.h"
#include "tests/archive/ArchiveWindowFixture.h"
#include "tests/support/PdfText.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using testsupport::Responder;

namespace {

const QString kMaster = QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE");

// Both tests lean on the same thirty archives and session globals, so the row numbers, the sum and
// the texts checked below follow from the values set here. A change to the loop or to the company
// name has to be carried into those checks.
class ReportsEndToEnd : public archivetest::ArchiveWindowTest {
protected:
    void SetUp() override
    {
        archivetest::ArchiveWindowTest::SetUp();
        // The base SetUp may end without having made a database, and its return does not end this
        // function. Without this check the calls below would go through a null pointer.
        if (!database)
            return;
        // This text comes back as the first cell of the designed table and on the page of each
        // default template.
        CompanyName = QStringLiteral("第一档案室");
        CurrentDate = QStringLiteral("2024-03-15");
        QList<archivetest::ConfigRow> rows = archivetest::defaultMasterRows();
        // The designer test picks this field by its caption and sums it, so the archive list needs
        // a numeric column beyond the default configuration.
        rows.append({QStringLiteral("NUMBER_FIELD1"), QStringLiteral("页数"), QStringLiteral("N"), QStringLiteral("8"),
                     QStringLiteral("Float")});
        database->addConfigs(rows);
        // Row 7 becomes R07, WS-007, volume 7 and 70.5 in the number field. The padding in the two
        // identifiers makes their text order the same as their numeric order, which the check of
        // consecutive printed rows depends on.
        for (int i = 1; i <= 30; ++i)
            database->addArchive(QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')), "001",
                                 QStringLiteral("WS-%1").arg(i, 3, 10, QLatin1Char('0')),
                                 QStringLiteral("二〇二三年文书档案第%1卷").arg(i), QStringLiteral("未审核"),
                                 {{"NUMBER_FIELD1", i * 10 + 0.5}, {"TEXT_FIELD1", QStringLiteral("秘密")},
                                  {"TEXT_FIELD2", QStringLiteral("一号柜")}, {"DATE_FIELD1", QStringLiteral("2023-05-06")}});
        RegisterReportWindows();
        // DOSSARO_KEEP_PDF keeps the printed files for a look.
        if (qEnvironmentVariableIsSet("DOSSARO_KEEP_PDF")) {
            dir.setAutoRemove(false);
            // The folder gets a random name, so its path is printed for whoever wants to open the
            // files.
            std::fprintf(stderr, "PDF files in %s\n", qPrintable(dir.path()));
        }
    }
    void TearDown() override
    {
        // The registration goes through a free function and is not tied to this object, so it is
        // replaced by an empty one before the base class takes its windows and database down.
        RegisterPrintEntry({});
        archivetest::ArchiveWindowTest::TearDown();
    }
    // Opens the window and leaves it on its first row. The answer for the find dialog must be
    // queued before the call of open, because the dialog runs inside it. Rows the window should
    // show have to be in the database by then.
    void openArchiveWindow(Responder &responder)
    {
        // The configuration has no sort columns: the find dialog only.
        archivetest::answerFindAll(responder);
        open(responder);
        ASSERT_TRUE(window->button_print->isEnabled());
        window->Query->first();
    }
    // Looks along the PATH. An empty result makes the tests skip, since the printed text could not
    // be read back.
    static bool havePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

    // A fresh fixture object is made for each test and backend, so their PDF files never share a
    // folder.
    QTemporaryDir dir;
};

// What a user does in the designer: a new table, the organisation and captions typed, the
// fields and functions chosen from the lists, a sum under the number column, save-as into the
// database, a look at the preview, and out.
void designArchiveList(Responder &responder, TVantorForm *v)
{
    // A modal dialog blocks the click that opens it, so its answer is queued first; the same holds
    // for the other dialogs here. The four lines become the heading, the captions, the repeated
    // data line and the total.
    responder.form([](QDialog *d) {
        auto *f = static_cast<TfrmNewTable *>(d);
        f->RowsEdit->setText(QStringLiteral("4"));
        f->ColumnsEdit->setText(QStringLiteral("4"));
        return int(ui::mrOk);
    });
    v->NewTableClick();
    TReportControl *rc = v->ReportControl1;
    // The designer's handlers work on the current selection, so each edit first selects its cells
    // here. Lines and cells count from 0, and the old selection is cleared so that an edit does
    // not spill into earlier cells.
    auto select = [rc](int line, std::initializer_list<int> cells) {
        rc->ClearSelection();
        for (int c : cells)
            rc->AddToSelection(rc->Line(line)->Cell(c));
    };
    // Chooses by text, so the test does not depend on the order of the list. A text that is not in
    // the list gives the index -1.
    auto choose = [](TZQListBox *list, const QString &item) { list->setCurrentRow(list->items().indexOf(item)); };
    select(0, {0, 1, 2, 3});
    v->MergeClick();
    select(0, {0});
    // The item is set first and the change handler is then called directly, in the order a user's
    // choice would take. The other combo box choices follow the same pattern.
    v->Lsum->setItemIndex(v->Lsum->findText(QStringLiteral("单位名称")));
    v->LsumChange();
    const QStringList captions = {QStringLiteral("序号"), QStringLiteral("档案编号"), QStringLiteral("档案名称"),
                                  QStringLiteral("页数")};
    for (int c = 0; c < 4; ++c) {
        select(1, {c});
        rc->SetSelectionText(captions[c]);
    }
    select(2, {0});
    v->Lsum->setItemIndex(v->Lsum->findText(QStringLiteral("序号")));
    v->LsumChange();
    // The caption list serves twice, as column headings and as the names looked up in the field
    // list. A caption that differs from the configured field caption would therefore find no
    // field.
    for (int c = 1; c < 4; ++c) {
        select(2, {c});
        choose(v->DetailListBox, captions[c]);
        v->DetailFieldClick();
    }
    select(2, {3});
    // Two fixed decimals turn 10.5 into 10.50. The row pattern in the PDF check matches only
    // numbers of that form.
    v->CellDispFormt->setItemIndex(v->CellDispFormt->findText(QStringLiteral("0.00")));
    v->DisplayFormatChange();
    select(3, {0});
    rc->SetSelectionText(QStringLiteral("合计"));
    select(3, {3});
    // Sum counts columns from 1, so the 4 typed below means the cell with index 3. The total is 10
    // * (1 + ... + 30) = 4650 plus thirty halves, 15, which gives 4665.00.
    v->Lsum->setItemIndex(v->Lsum->findText(QStringLiteral("Sum()")));
    v->LsumChange();
    rc->SetSelectionText(QStringLiteral("<Sum(4)>"));   // the column typed between the parentheses
    v->CellDispFormt->setItemIndex(v->CellDispFormt->findText(QStringLiteral("0.00")));
    v->DisplayFormatChange();

    // Save-as asks twice, first with an option dialog and then for the name, and the answers are
    // queued in that order. The name typed here is the one the print entry must list afterwards.
    reportwintest::answerChoice(responder, 1);
    responder.form([](QDialog *d) {
        auto *t = static_cast<TSavePrintTableForm *>(d);
        t->ZQEdit1->setText(QStringLiteral("年度档案目录"));
        t->Button_OkClick(t);
        return t->modalResult();
    });
    v->SaveAsClick();
    EXPECT_TRUE(v->Saved);
    EXPECT_TRUE(v->CatalogueMode);

    // The designer's preview shows the archive list through the window's dataset.
    responder.form([](QDialog *d) {
        auto *p = dynamic_cast<TPreviewForm *>(d);
        EXPECT_NE(p, nullptr);
        if (p) {
            // Thirty data lines with heading, captions and total fit on one page. The archive
            // window stands on its third row at this moment, so WS-001 in the first data line
            // shows that the preview starts from the first record, not from the current one.
            EXPECT_EQ(p->PageCount(), 1);
            EXPECT_EQ(p->PageControl()->Line(0)->Cell(0)->FCellText, QStringLiteral("第一档案室"));
            EXPECT_EQ(p->PageControl()->Line(2)->Cell(1)->FCellText, QStringLiteral("WS-001"));
        }
        return int(ui::mrCancel);
    });
    v->PreviewClick();
    // No answer is queued for leaving: the table has just been saved, and no question is expected.
    v->ExitClick();
}

TEST_P(ReportsEndToEnd, DesignedInTheDesignerStoredAndPrintedFromTheArchiveList)
{
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext is not installed (tools/install-deps installs it)";
    Responder responder;
    openArchiveWindow(responder);
    // Two steps take the window to WS-003. Away from the first row, the check after printing can
    // tell a restored position from a plain rewind.
    window->Query->next();
    window->Query->next();
    const QString pdf = dir.filePath(QStringLiteral("目录.pdf"));
    // The handlers are nested like the dialogs: the entry's runs while the entry is open and
    // queues the designer's just before the click that opens it. Capturing by reference works
    // because the print button's click below returns only after the dialogs are done, while these
    // locals still exist.
    responder.form([&](QDialog *d) {
        auto *entry = dynamic_cast<TSelectPrintTableForm *>(d);
        EXPECT_NE(entry, nullptr);
        if (!entry)
            return int(ui::mrCancel);
        EXPECT_TRUE(entry->RadioGroup->items().isEmpty());
        responder.form([&](QDialog *dd) {
            auto *v = dynamic_cast<TVantorForm *>(dd);
            EXPECT_NE(v, nullptr);
            if (v)
                designArchiveList(responder, v);
            return int(ui::mrCancel);
        });
        entry->button_Add->performClick();
        // The entry started with an empty list and must show the new table without being reopened.
        EXPECT_EQ(entry->RadioGroup->items(), QStringList({QStringLiteral("年度档案目录")}));
        responder.file(pdf);
        entry->Button_Print->performClick();
        entry->Button_Close->performClick();
        return entry->modalResult();
    });
    window->button_print->performClick();
    EXPECT_TRUE(responder.allAnswered()) << responder.messageTexts().join('|').toStdString();
    // The list is back on the row it was on.
    EXPECT_EQ(window->Query->fieldByName("ARCHIVE_ID").asString(), QStringLiteral("WS-003"));

    const QStringList pages = testsupport::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QString text = pages.first();
    EXPECT_TRUE(text.contains(QStringLiteral("第一档案室")));
    for (const QString &caption : {QStringLiteral("序号"), QStringLiteral("档案编号"), QStringLiteral("档案名称"),
                                   QStringLiteral("页数")})
        EXPECT_TRUE(text.contains(caption)) << caption.toStdString();
    // Matches a complete data line only, so heading, captions and total are passed over. For the
    // seventh archive the captures are 7, 007, 7 and 70.50, and the first three all read as the
    // number 7.
    const QRegularExpression row(QStringLiteral("^\\s*(\\d+)\\s+WS-(\\d{3})\\s+二〇二三年文书档案第(\\d+)卷\\s+(\\d+\\.\\d\\d)\\s*$"));
    int next = 1;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const auto m = row.match(line);
        if (!m.hasMatch())
            continue;
        EXPECT_EQ(m.captured(1).toInt(), next);
        EXPECT_EQ(m.captured(2).toInt(), next);
        EXPECT_EQ(m.captured(3).toInt(), next);
        EXPECT_EQ(m.captured(4), QString::number(next * 10 + 0.5, 'f', 2));
        ++next;
    }
    // The counter goes up once for each matched line, so 31 means that exactly thirty lines were
    // found. A missing, repeated or misplaced row also fails the comparisons in the loop.
    EXPECT_EQ(next, 31);
    // 10.5 + 20.5 + ... + 300.5
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("合计\\s+4665\\.00")))) << text.toStdString();
}

// ---- the five default templates

// A list window others print through: a form of that name with a query "Query".
struct ListWindow {
    // The form's name and the query's name together make the dataset name in a print request, such
    // as SelectArchivesDetailForm.Query. The form owns the query, so freeing the form ends both,
    // and the object must outlive the printing that uses it.
    ui::Form *form;
    TZQQuery *query;
    ListWindow(const QString &name, const QString &sql, const QVariantMap &params = {})
    {
        form = ui::createForm<ui::Form>(nullptr);
        form->setObjectName(name);
        query = new TZQQuery(form);
        query->setObjectName(QStringLiteral("Query"));
        query->setDatabaseName(DossaroSQLDataBase);
        SetSqlWithParams(*query, sql, params);
        query->open();
    }
    ~ListWindow() { form->free(); }
};

TPrintFields field(const char *name, const char *caption, const char *tag, bool master, bool detail)
{
    return {QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(tag), master, detail};
}

// The detail fields of a detail list (the window's configuration by default).
TPrintFieldsArray detailFields()
{
    TPrintFieldsArray a;
    a.append(field("DETAIL_ARCHIVE_ID", "资料编号", "D", false, true));
    a.append(field("DETAIL_ARCHIVE_NAME", "资料名称", "D", false, true));
    a.append(field("DETAIL_TEXT_NOTE", "备注", "D", false, true));
    return a;
}

// The lend list's eleven print fields.
TPrintFieldsArray lendFields()
{
    TPrintFieldsArray a;
    const char *names[][2] = {{"LEND_ID", "借阅编号"},         {"LEND_DATE", "借阅日期"},   {"LEND_NAME", "借阅人员"},
                              {"RETURN_LIMIT_DATE", "归还期限"}, {"RETURN_DATE", "归还日期"}, {"NOTE", "借阅备注"},
                              {"CREATE_NAME", "建档人员"},       {"CREATE_DATE", "建档日期"}, {"EDIT_NAME", "修改人员"},
                              {"EDIT_DATE", "修改日期"}};
    for (auto &n : names)
        a.append(field(n[0], n[1], "D", true, true));
    // The table above holds ten fields; an empty entry takes the eleventh place.
    a.append({});
    return a;
}

// The archive window's master fields with a list's fields from entry 40 on.
TPrintFieldsArray masterDetail(const TPrintFieldsArray &archive, const TPrintFieldsArray &list)
{
    TPrintFieldsArray a;
    // Takes at most 40 entries and adds no padding. The list's fields start at entry 40 only if
    // the archive brings at least 40; with 45, the last five are left out.
    for (int i = 0; i < 40 && i < archive.length(); ++i)
        a.append(archive[i]);
    for (const TPrintFields &f : list)
        a.append(f);
    return a;
}

TEST_P(ReportsEndToEnd, EachDefaultTemplatePrintsItsList)
{
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext is not installed (tools/install-deps installs it)";
    // The set-up stores the five templates from the files next to the program.
    {
        // This responder lives only in this block, so an empty record of shown dialogs proves that
        // storing the templates asked and reported nothing.
        Responder setUp;
        auto *enrol = ui::createForm<TEnrolForm>(nullptr);
        // The templates are read from the folder of the running program, so for this test they
        // must lie next to the test executable.
        EXPECT_EQ(enrol->TemplateFolder, QCoreApplication::applicationDirPath());
        EXPECT_TRUE(enrol->LoadTemplates());
        enrol->free();
        EXPECT_TRUE(setUp.shown().isEmpty()) << setUp.messageTexts().join('|').toStdString();
    }
    // A template is stored in two places joined by PRINT_ID: the body in its own table and the
    // name in the catalogue. Each must be there exactly once.
    for (const TDefaultTemplate &t : DefaultTemplates()) {
        EXPECT_EQ(database->count(t.Table, "PRINT_ID = :I", {{"I", t.PrintId}}), 1) << t.File.toStdString();
        EXPECT_EQ(database->count("SYS_PRINT_NAME_TABLE", "PRINT_ID = :I AND PRINT_INDEX = :X AND PRINT_TYPE = :T",
                                  {{"I", t.PrintId}, {"X", t.PrintIndex}, {"T", t.PrintType}}),
                  1);
    }
    // A number that just fits its column prints whole.
    database->addArchive("R31", "001", "WS-2023-001", QStringLiteral("年度检查通知"));
    // R02 has two detail rows and R03 has one. ZL-03 must therefore appear in the query over all
    // details but stay off the page for WS-002. The NULL gives an empty note to print.
    database->exec("INSERT INTO ZQ_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID, "
                   "DETAIL_ARCHIVE_NAME, DETAIL_TEXT_NOTE) VALUES ('R02', 'D1', 'ZL-01', '会议纪要', '原件'), "
                   "('R02', 'D2', 'ZL-02', '发文登记', NULL), ('R03', 'D3', 'ZL-03', '收文登记', '复印件')");
    // Two loans belong to R02 and one to R05, so the third borrower appears in the query report
    // and not on the slip for WS-002. Some return dates and notes are NULL.
    database->exec("INSERT INTO ZQ_ARCHIVE_LEND_TABLE (LEND_ID, ARCHIVE_RECORD_ID, LEND_NAME, LEND_DATE, "
                   "RETURN_LIMIT_DATE, RETURN_DATE, NOTE) VALUES ('202400000001', 'R02', '李明', '2024-03-01', "
                   "'2024-03-20', NULL, '查阅'), ('202400000002', 'R02', '张华', '2024-02-01', '2024-02-10', "
                   "'2024-02-09', NULL), ('202400000003', 'R05', '赵云', '2024-03-05', NULL, NULL, NULL)");
    Responder responder;
    openArchiveWindow(responder);
    // WS-002 is record R02, the master row of the two master-detail cases. The detail and lend
    // lists below are given R02 by hand, so the two choices must agree.
    ASSERT_TRUE(window->Query->locate("ARCHIVE_ID", QStringLiteral("WS-002")));

    ListWindow detailList(QStringLiteral("SelectArchivesDetailForm"),
                          "SELECT * FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = :R ORDER BY DETAIL_ARCHIVE_ID",
                          {{"R", "R02"}});
    ListWindow detailQuery(QStringLiteral("QueryArchiveDetailForm"),
                           "SELECT A.* FROM ZQ_ARCHIVE_DETAIL_TABLE A ORDER BY A.DETAIL_ARCHIVE_ID");
    ListWindow lendList(QStringLiteral("SelectArchivesLendForm"),
                        "SELECT * FROM ZQ_ARCHIVE_LEND_TABLE WHERE ARCHIVE_RECORD_ID = :R ORDER BY LEND_ID", {{"R", "R02"}});
    ListWindow lendQuery(QStringLiteral("QueryArchiveLendForm"),
                         "SELECT A.*, B.ARCHIVE_ID, B.ARCHIVE_NAME FROM ZQ_ARCHIVE_LEND_TABLE A, ZQ_ARCHIVE_MASTER_TABLE B "
                         "WHERE A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID ORDER BY A.LEND_ID");
    TPrintFieldsArray lendQueryFields;
    // The empty entry in front moves the fields up by one: LEND_ID stands at index 1 and NOTE at
    // index 8.
    lendQueryFields.append({});
    for (const TPrintFields &f : {field("LEND_ID", "借阅编号", "M", true, true), field("LEND_DATE", "借阅日期", "M", true, true),
                                  field("LEND_NAME", "借阅人员", "M", true, true), field("ARCHIVE_ID", "档案编号", "M", true, true),
                                  field("ARCHIVE_NAME", "档案名称", "M", true, true),
                                  field("RETURN_LIMIT_DATE", "归还期限", "D", true, true),
                                  field("RETURN_DATE", "归还日期", "M", true, true), field("NOTE", "备注", "M", true, true)})
        lendQueryFields.append(f);

    // Kind 1 prints the rows of list with fields as single-table fields. Kind 2 has no list query;
    // it names its master and detail datasets as text and passes fields as master-detail fields.
    struct Case {
        QString index;
        int kind;
        TPrintFieldsArray fields;
        QString master, detail;
        TZQQuery *list;
        QString table;
        QStringList expected;   // texts the page shows
        // Holds rows of other archives, and also bracketed field names, which would still be on
        // the page if a field had not been replaced by its value.
        QStringList absent;
    };
    const TPrintFieldsArray archiveFields = window->Fields.PrintFields;
    const TPrintFieldsArray archiveMaster = window->Fields.MasterPrintFields;
    // The order matters: the first case runs through the archive window's own query, and the
    // master-detail cases after it need that query back on WS-002.
    const QList<Case> cases = {
        {"ArchiveForm", 1, archiveFields, "M,ArchiveForm.Query", {}, window->Query, "SYS_PRINT_ARCHIVE_MASTER_TABLE",
         {"档案资料目录", "档案编号", "保密等级", "存放位置", "WS-001", "WS-030", "WS-2023-001", "二〇二三年文书档案第17卷", "秘密", "一号柜",
          "2023-05-06", "文书档案", "第 1/1 页"},
         {"[档案编号]"}},
        {"QueryArchiveDetailForm", 1, detailFields(), {}, {}, detailQuery.query, "SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE",
         {"档案明细资料查询报表", "资料编号", "ZL-01", "ZL-02", "ZL-03", "收文登记", "复印件", "第 1/1 页"}, {}},
        {"SelectArchivesDetailForm", 2, masterDetail(archiveMaster, detailFields()), "M,ArchiveForm.Query",
         "D,SelectArchivesDetailForm.Query", nullptr, "SYS_PRINT_ARCHIVE_DETAIL_TABLE",
         {"档案明细资料", "档案编号", "WS-002", "二〇二三年文书档案第2卷", "ZL-01", "会议纪要", "原件", "ZL-02"},
         {"ZL-03", "{档案编号}"}},
        {"SelectArchivesLend", 2, masterDetail(archiveMaster, lendFields()), "M,ArchiveForm.Query",
         "D,SelectArchivesLendForm.Query", nullptr, "SYS_PRINT_ARCHIVE_LEND_TABLE",
         {"档案借阅单", "WS-002", "202400000001", "李明", "2024-03-20", "查阅", "202400000002", "张华", "2024-02-09",
          "借阅人", "经办人"},
         {"赵云"}},
        {"QueryArchiveLendForm", 1, lendQueryFields, {}, {}, lendQuery.query, "SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE",
         {"档案借阅资料查询报表", "借阅编号", "202400000003", "赵云", "WS-005", "2024-03-05", "李明"}, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index.toStdString());
        TPrintRequest request;
        request.PrintIndex = c.index;
        request.PrintKind = c.kind;
        (c.kind == 1 ? request.SingleTableFields : request.MasterDetailFields) = c.fields;
        request.MasterDataSetSpec = c.master;
        request.DetailDataSetSpec = c.detail;
        request.TemplateTable = c.table;
        request.ListQuery = c.list;
        // Each case gets its own file, default1.pdf to default5.pdf, so a print that fails cannot
        // pass on the output of an earlier case.
        const QString pdf = dir.filePath(QStringLiteral("default%1.pdf").arg(++n));
        // Only the template stored by the set-up may be listed. Print is pressed without choosing
        // one, and the cancel result then closes the entry.
        responder.form([&](QDialog *d) {
            auto *entry = static_cast<TSelectPrintTableForm *>(d);
            EXPECT_EQ(entry->RadioGroup->items().size(), 1);
            responder.file(pdf);
            entry->Button_Print->performClick();
            return int(ui::mrCancel);
        });
        OpenPrintEntry(request);
        const QStringList pages = testsupport::pdfPages(pdf);
        // Stops the test at once, because the checks below read the first page.
        ASSERT_EQ(pages.size(), 1);
        for (const QString &text : c.expected)
            EXPECT_TRUE(pages[0].contains(text)) << text.toStdString() << "\n" << pages[0].toStdString();
        for (const QString &text : c.absent)
            EXPECT_FALSE(pages[0].contains(text)) << text.toStdString();
        EXPECT_TRUE(pages[0].contains(QStringLiteral("第一档案室")));
        // The expected date comes from the system clock, not from the fixed CurrentDate of the
        // fixture.
        EXPECT_TRUE(pages[0].contains(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))) << "the print date";
    }
    EXPECT_TRUE(responder.allAnswered()) << responder.messageTexts().join('|').toStdString();
}

// Runs both tests once per backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, ReportsEndToEnd, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         archivetest::backendName);

} // namespace
