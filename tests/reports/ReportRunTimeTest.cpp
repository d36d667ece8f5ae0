// The report run time: binding by alias and the SetData script, markers, variables, functions
// and sums; pagination (rows never lost, sums per page and in total, blank rows, the last tail);
// printing to PDF read back with pdftotext, the preview's navigation and page set-up.

#include "ReportFixtures.h"

#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "platform/print/Printer.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "reports/MarginFormUnit.h"
#include "reports/PreviewFormUnit.h"
#include "reports/ReportRunTimeUnit.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"

#include <QDate>
#include <QFileInfo>
#include <QStandardPaths>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace reporttest;

namespace {

// Tests the report run time from marker translation to finished output. Templates are built as
// text tables and serialised, a scratch table supplies rows with predictable amounts, and the run
// time binds the query by alias before it paginates. Pages are built in two passes, the first to
// count and the second to store with the known total, and the stored streams are then read back as
// text. Dialogs are answered by a responder scripted beforehand, which also shows when a message
// appeared that nobody expected. The print and preview tests change the shared printer and restore
// it afterwards.
TPrintFieldsArray printFields()
{
    TPrintFieldsArray a;
    a.append({QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"), QStringLiteral("M"), true, true});
    a.append({QStringLiteral("ARCHIVE_NAME"), QStringLiteral("档案名称"), QStringLiteral("M"), true, false});
    a.append({QStringLiteral("AMOUNT"), QStringLiteral("金额"), QStringLiteral("M"), false, true});
    return a;
}

// A template of texts, one list per line; a line's cells share the page width.
QByteArray templateOf(const QList<QStringList> &lines, const std::function<void(TReportControl &)> &tune = {})
{
    TReportControl rc;
    // The first list fixes the number of columns for the whole table. A longer list further down
    // loses its extra texts, because the loop also stops at the line's own cell count.
    rc.BuildNewTable(int(lines.first().size()), int(lines.size()));
    for (int l = 0; l < lines.size(); ++l)
        for (int c = 0; c < lines[l].size() && c < rc.Line(l)->CellCount(); ++c)
            rc.Line(l)->Cell(c)->SetCellText(lines[l][c]);
    // The hook runs after the texts are set and before UpdateLines, so heights, formats and merges
    // it changes are laid out before the template is serialised. An empty std::function would
    // throw when called, hence the test.
    if (tune)
        tune(rc);
    rc.UpdateLines();
    return rc.TemplateBytes();
}

// The usual list: a head, the detail line, a page-sum line and a total line.
QByteArray listTemplate(const std::function<void(TReportControl &)> &tune = {})
{
    return templateOf({{QStringLiteral("<单位名称>"), QStringLiteral("档案资料"), QStringLiteral("<PageNum/>")},
                       {QStringLiteral("<序号>"), QStringLiteral("[档案编号]"), QStringLiteral("[金额]")},
                       {QStringLiteral("本页合计"), QString(), QStringLiteral("<SumPage(3)>")},
                       {QStringLiteral("总计"), QString(), QStringLiteral("<Sum(3)>")}},
                      [&](TReportControl &rc) {
                          for (int l = 1; l < 4; ++l) {
                              rc.Line(l)->Cell(2)->SetCellDisplayFormat(QStringLiteral("0.00"));
                              rc.Line(l)->Cell(2)->FHorzAlign = 2;
                          }
                          // The caller's hook comes last, so it can override the formats and texts
                          // set here.
                          if (tune)
                              tune(rc);
                      });
}

// The texts of every page: one string per line, cells joined by "|".
QList<QStringList> pageTexts(const TReportRunTime &rt)
{
    QList<QStringList> pages;
    for (const QByteArray &stream : rt.PageStreams()) {
        TReportTable t;
        // This has to be EXPECT and not ASSERT: ASSERT returns without a value, which does not
        // compile in a function that returns a list.
        EXPECT_EQ(ReadReportTable(stream, 0, t), TStreamResult::Ok);
        QStringList lines;
        for (TReportLine *line : t.lines) {
            QStringList cells;
            // Empty cells are kept, so the position between the bars is the column. A page-sum
            // line whose middle cell is empty reads "本页合计||1151.50".
            for (TReportCell *c : line->FCells)
                cells << c->FCellText;
            lines << cells.join(QLatin1Char('|'));
        }
        pages << lines;
    }
    return pages;
}

// Row 47 gives 47.5, row 100 gives 0.5 and row 101 gives 1.5. Halves are exact in a double, so
// sums can be compared as text without rounding differences. Rows 1 to 100 add up to 4950 + 50 =
// 5000.
double amountOf(int n) { return (n % 100) + 0.5; }

// The scratch database with an items table of n rows: ARCHIVE_ID "A00001"..., AMOUNT.
struct Items {
    // The order of these members matters: they are destroyed in reverse, so the query goes before
    // the database it points to.
    std::unique_ptr<testsupport::TestDatabase> db;
    std::unique_ptr<db::Query> query;
    Items(db::Backend backend, int n)
    {
        db = testsupport::TestDatabase::create(backend);
        db->exec(QStringLiteral("CREATE TABLE T_ARCHIVE (ID INTEGER NOT NULL PRIMARY KEY, ARCHIVE_ID VARCHAR(20), "
                                "ARCHIVE_NAME VARCHAR(60), AMOUNT NUMERIC(12,2))"));
        // Rows go in by batches of 500 per INSERT, so 10000 rows take 20 statements. With n = 0
        // the loop does not run and the table stays empty.
        for (int start = 1; start <= n; start += 500) {
            QStringList values;
            // The first arg fills both places marked %1, the second pads the number to five
            // digits. Row 7 becomes (7, 'A00007', '档案7', 7.5).
            for (int i = start; i < start + 500 && i <= n; ++i)
                values << QStringLiteral("(%1, 'A%2', '档案%1', %3)").arg(i).arg(i, 5, 10, QLatin1Char('0')).arg(amountOf(i));
            db->exec(QStringLiteral("INSERT INTO T_ARCHIVE (ID, ARCHIVE_ID, ARCHIVE_NAME, AMOUNT) VALUES ") + values.join(','));
        }
        query = std::make_unique<db::Query>();
        query->setDatabase(&db->database());
        query->sql().setText(QStringLiteral("SELECT * FROM T_ARCHIVE ORDER BY ID"));
        // The query is handed over open and sorted by ID, so the row numbers on the pages can be
        // compared directly with the number in ARCHIVE_ID.
        query->open();
    }
};

class RunTimeOnBackends : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        // The server is asked for before the test body runs, and so before Items tries to create
        // its scratch database. The SQLite variant does not need it.
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
    }
};

// The printer is one instance shared by the whole process, so paper and orientation chosen in one
// test would carry over into the next. Restoring in a destructor also covers a test that an ASSERT
// leaves early.
struct PrinterReset {
    ~PrinterReset()
    {
        print::Printer::instance().devMode() = print::DevMode();
        print::Printer::instance().applyDevMode();
    }
};

} // namespace

TEST(ReportRunTime, MarkersAndReferences)
{
    TReportRunTime rt;
    // The two flags of a print field decide where its caption is translated: the first for the
    // braces of the master, the second for the square brackets of the detail. 档案编号 has both set,
    // 档案名称 only the first and 金额 only the second.
    rt.PrintFields = printFields();
    struct Case {
        QString text, expected;
    } cases[] = {
        {QStringLiteral("{档案编号}"), QStringLiteral("@M.ARCHIVE_ID")},
        {QStringLiteral("{ 档案名称 }"), QStringLiteral("@M.ARCHIVE_NAME")},
        {QStringLiteral("[档案编号]"), QStringLiteral("#M.ARCHIVE_ID")},
        {QStringLiteral("[档案名称]"), QStringLiteral("[档案名称]")},     // not offered in the detail list
        {QStringLiteral("{金额}"), QStringLiteral("{金额}")},             // not offered in the master list
        {QStringLiteral("{没有}"), QStringLiteral("{没有}")},
        {QStringLiteral("<Date>"), QStringLiteral("`Date")},
        {QStringLiteral("<SumPage(3)>"), QStringLiteral("`SumPage(3)")},
        {QStringLiteral("<>"), QStringLiteral("<>")},
        {QStringLiteral("plain text"), QStringLiteral("plain text")},
        {QStringLiteral("{档案编号} tail"), QStringLiteral("@M.ARCHIVE_ID")},
    };
    // A translated marker begins with "@" for the master, "#" for the detail or a backtick for a
    // variable or function. What cannot be resolved comes back unchanged, while text after a
    // resolved marker is dropped, as in "{档案编号} tail".
    for (const Case &c : cases)
        EXPECT_EQ(rt.TranslateCellMarker(c.text), c.expected) << c.text.toStdString();
    // The parts of a reference: the alias without blanks and tabs, its letters a to z upper-cased.
    struct RefCase {
        QString ref, alias, field;
    } refs[] = {
        {QStringLiteral("@ m .FIELD"), QStringLiteral("M"), QStringLiteral("FIELD")},
        {QStringLiteral("#D.Fi eld.X"), QStringLiteral("D"), QStringLiteral("FieldX")},
        {QStringLiteral("M.FIELD"), QString(), QString()},
        {QStringLiteral("@\tm\t.F\tX"), QStringLiteral("M"), QStringLiteral("FX")},
        {QStringLiteral("#az档.F"), QStringLiteral("AZ档"), QStringLiteral("F")},
        {QStringLiteral("@`{.F"), QStringLiteral("`{"), QStringLiteral("F")},   // the neighbours of a and z
    };
    // The first dot separates alias and field. Later dots, blanks and tabs are removed from the
    // field, whose case is kept: "#D.Fi eld.X" gives D and FieldX. Without a leading "@" or "#"
    // both parts are empty.
    for (const RefCase &c : refs) {
        EXPECT_EQ(TReportRunTime::RefAliasPart(c.ref), c.alias) << c.ref.toStdString();
        EXPECT_EQ(TReportRunTime::RefFieldPart(c.ref), c.field) << c.ref.toStdString();
    }
}

TEST(ReportRunTime, VariablesAndFunctions)
{
    TReportRunTime rt;
    rt.SetVarValue(QStringLiteral("单位名称"), QStringLiteral("档案室"));
    rt.SetVarValue(QStringLiteral("title"), QStringLiteral("一"));
    rt.SetVarValue(QStringLiteral("TITLE"), QStringLiteral("二"));
    rt.SetVarValue(QString(), QStringLiteral("ignored"));
    // Four calls leave two variables: "title" and "TITLE" are one name whose later value wins, and
    // the empty name is ignored.
    EXPECT_EQ(rt.Variables().size(), 2);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    struct Case {
        QString text, expected;
    } cases[] = {
        {QStringLiteral("`单位名称"), QStringLiteral("档案室")},
        {QStringLiteral("`Title"), QStringLiteral("二")},
        {QStringLiteral("`DATE"), today},
        {QStringLiteral("`date"), today},
        {QStringLiteral("`序号"), QString()},
        {QStringLiteral("`nothing"), QString()},
        {QStringLiteral("no tick"), QString()},
    };
    // Lookup ignores the case of a to z, so "`Title" finds the value set under TITLE. A name that
    // is not known, or a text without the leading backtick, gives an empty string and not an
    // error.
    for (const Case &c : cases)
        EXPECT_EQ(rt.GetVarValue(c.text), c.expected) << c.text.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(rt.GetVarValue(QStringLiteral("`Time"))).hasMatch());
    EXPECT_TRUE(rt.GetVarValue(QStringLiteral("`DateTime")).startsWith(today));
    // A variable named like a function wins.
    rt.SetVarValue(QStringLiteral("Date"), QStringLiteral("昨天"));
    // The built-in date was returned for this same reference a few lines above, so variables have
    // to be searched before functions.
    EXPECT_EQ(rt.GetVarValue(QStringLiteral("`Date")), QStringLiteral("昨天"));
    // The script: keywords in any case, the value runs to the first ")".
    rt.ParseSetDataLine(QStringLiteral("SETVARVALUE(Title,A,B);"), false, true);
    // Only the first comma separates name and value, so the second one stays in the value as
    // "A,B".
    EXPECT_EQ(rt.GetVarValue(QStringLiteral("`TITLE")), QStringLiteral("A,B"));
    rt.ParseSetDataLine(QStringLiteral("setvarvalue(X,1)"), false, true);
    // The closing semicolon is optional, and a lower-case keyword does the same work.
    EXPECT_EQ(rt.GetVarValue(QStringLiteral("`x")), QStringLiteral("1"));
    rt.ParseSetDataLine(QStringLiteral("Other(Y,2)"), false, true);
    // A keyword the script does not know is passed over and must not create a variable from its
    // arguments.
    EXPECT_EQ(rt.GetVarValue(QStringLiteral("`Y")), QString());
    // Names are upper-cased from a to z, nothing else.
    struct NameCase {
        QString line, lookup, expected;
    } names[] = {
        {QStringLiteral("SETVARVALUE(zone,Z1);"), QStringLiteral("`ZONE"), QStringLiteral("Z1")},
        {QStringLiteral("SETVARVALUE(ZEBRA,Z2);"), QStringLiteral("`zebra"), QStringLiteral("Z2")},
        {QStringLiteral("SETVARVALUE(abc,A1);"), QStringLiteral("`ABC"), QStringLiteral("A1")},
        {QStringLiteral("SETVARVALUE(单位z,C1);"), QStringLiteral("`单位Z"), QStringLiteral("C1")},
        {QStringLiteral("SETVARVALUE({x},B1);"), QStringLiteral("`{X}"), QStringLiteral("B1")},
    };
    for (const NameCase &c : names) {
        // All these names are set on the same object without clearing it, so each case needs a
        // name of its own or it could pass on an earlier value.
        rt.ParseSetDataLine(c.line, false, true);
        EXPECT_EQ(rt.GetVarValue(c.lookup), c.expected) << c.line.toStdString();
    }
    // "{" is no letter: upper-casing it would make the name "[X}".
    EXPECT_EQ(rt.GetVarValue(QStringLiteral("`[X}")), QString());
}

TEST_P(RunTimeOnBackends, SetDataBindsDatasetsOfNamedWindows)
{
    testsupport::Responder responder;   // no message is expected
    // Items is declared before the window, so the window and the query it owns are destroyed while
    // the database still exists.
    Items items(GetParam(), 3);
    ui::Form window;
    window.setObjectName(QStringLiteral("ArchiveForm"));
    auto *query = new db::Query(&window);
    query->setObjectName(QStringLiteral("Query"));
    query->setDatabase(&items.db->database());
    // The descending order tells the two queries apart: this one starts at A00003, the one inside
    // Items at A00001.
    query->sql().setText(QStringLiteral("SELECT * FROM T_ARCHIVE ORDER BY ID DESC"));
    window.show();

    TReportRunTime rt;
    // Of the three lines only the first can be resolved. An unknown window and an unknown dataset
    // register nothing and, as the last check of this test requires, show no message.
    rt.SetSetData({QStringLiteral("SetDataSet(M,ArchiveForm.Query);"), QStringLiteral("SetDataSet(D,NoSuchForm.Query);"),
                   QStringLiteral("SetDataSet(E,ArchiveForm.NoSuchQuery);")});
    ASSERT_EQ(rt.DataSets().size(), 1);
    EXPECT_EQ(rt.DataSetByAlias(QStringLiteral("M")), query);
    EXPECT_TRUE(query->active());   // a closed dataset is opened
    // An alias written with any of the letters a to z and a tab in the reference.
    rt.ParseSetDataLine(QStringLiteral("SetDataSet(xyz,ArchiveForm.Query);"), false, true);
    EXPECT_EQ(rt.DataSets().last().Alias, QStringLiteral("XYZ"));
    // Blanks and tabs are removed from the alias and its letters upper-cased, so this spelling is
    // reduced to XYZ before the lookup.
    EXPECT_EQ(rt.DataSetOfRef(QStringLiteral("@\tx y\tZ.ARCHIVE_ID")), query);
    // Two registrations under one alias: references use the later one.
    rt.AddDataSetAlias(QStringLiteral("m"), items.query.get());
    // The lower-case "m" is registered as M beside the entry made by the script. The search must
    // therefore favour the newest entry, or this would still return the window's query.
    EXPECT_EQ(rt.DataSetOfRef(QStringLiteral("@M.ARCHIVE_ID")), items.query.get());
    EXPECT_EQ(rt.FieldOfRef(QStringLiteral("@M.ARCHIVE_ID"))->asString(), QStringLiteral("A00001"));
    EXPECT_THROW(rt.FieldOfRef(QStringLiteral("@M.NO_SUCH_FIELD")), core::Error);
    // An alias nobody registered falls back on the default dataset.
    rt.DefaultDataSet = query;
    // A00003 is the first row of the descending query, which shows that the value came from the
    // default dataset and not from the one registered last.
    EXPECT_EQ(rt.FieldOfRef(QStringLiteral("@X.ARCHIVE_ID"))->asString(), QStringLiteral("A00003"));
    // With the bind flag off a line gives its dataset's controls back.
    query->disableControls();
    rt.ParseSetDataLine(QStringLiteral("SetDataSet(M,ArchiveForm.Query);"), false, false);
    EXPECT_FALSE(query->controlsDisabled());
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST_P(RunTimeOnBackends, PagesSumsAndRowNumbers)
{
    testsupport::Responder responder;
    Items items(GetParam(), 100);
    TReportRunTime rt;
    rt.PrintFields = printFields();
    ASSERT_TRUE(rt.LoadTemplateStream(listTemplate()));
    rt.AddDataSetAlias(QStringLiteral("M"), items.query.get());
    rt.SetVarValue(QStringLiteral("单位名称"), QStringLiteral("档案室"));
    // The first pass is given 0 because the number of pages is not known yet. The second needs the
    // result, since "第 1/3 页" prints the total on every page.
    const int n = rt.BuildPages(false, 0);
    EXPECT_EQ(rt.BuildPages(true, n), 1);   // the index of the detail line
    // 47 rows fit between the head and the page-sum line of an A4 page: 47, 47, 6.
    ASSERT_EQ(n, 3);
    const QList<QStringList> pages = pageTexts(rt);
    ASSERT_EQ(pages.size(), 3);
    int next = 1;
    double total = 0;
    for (int p = 0; p < 3; ++p) {
        const QStringList &lines = pages[p];
        EXPECT_EQ(lines.first(), QStringLiteral("档案室|档案资料|第 %1/3 页").arg(p + 1));
        double pageSum = 0;
        int rows = 0;
        for (const QString &line : lines) {
            const QStringList cells = line.split(QLatin1Char('|'));
            bool isRow = false;
            // Only detail lines begin with a number. The head, page-sum and total lines fail the
            // conversion and are skipped.
            const int no = cells[0].toInt(&isRow);
            if (!isRow)
                continue;
            // The counter runs on across the pages, so a row lost or repeated at a page break
            // shows up at the first number after it.
            EXPECT_EQ(no, next);
            EXPECT_EQ(cells[1], QStringLiteral("A%1").arg(no, 5, 10, QLatin1Char('0')));
            EXPECT_EQ(cells[2], QString::number(amountOf(no), 'f', 2));
            pageSum += amountOf(no);
            ++next;
            ++rows;
        }
        total += pageSum;
        EXPECT_EQ(rows, p < 2 ? 47 : 6);
        // The page sums are 1151.50 for rows 1 to 47, 3360.50 for rows 48 to 94 and 488.00 for
        // rows 95 to 100, where row 100 adds only 0.50.
        EXPECT_TRUE(lines.contains(QStringLiteral("本页合计||") + QString::number(pageSum, 'f', 2))) << p;
        // The total line is on the last page only.
        EXPECT_EQ(lines.contains(QStringLiteral("总计||") + QString::number(total, 'f', 2)), p == 2) << p;
        // One head line, the rows, and one or two tail lines: 49 lines on a full page and 1 + 6 +
        // 2 = 9 on the last.
        EXPECT_EQ(lines.size(), 1 + rows + (p < 2 ? 1 : 2));
    }
    EXPECT_EQ(next, 101);
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST_P(RunTimeOnBackends, RowsAreNeverLost)
{
    struct Case {
        const char *name;
        int rows;
        std::function<void(TReportControl &)> tune;
        bool addSpace;
        // Blank rows count as rows here. With 5 records and 41 blanks the single page holds 46,
        // the same limit that moves record 47 to a second page when the total line has to fit as
        // well.
        QList<int> rowsPerPage;
        int blankRows;
    } cases[] = {
        // A row taller than a page gets a page of its own.
        {"rows taller than a page", 3, [](TReportControl &rc) { rc.Line(1)->SetDragHeight(1200); }, false, {1, 1, 1}, 0},
        // The last record fits with the page-sum line but not with the total: it moves, alone.
        {"the last record moves with the last tail", 47, {}, false, {46, 1}, 0},
        {"one page", 10, {}, false, {10}, 0},
        // Blank rows fill the last page until one more would not fit with the last tail.
        {"blank rows", 5, {}, true, {46}, 41},
        {"blank rows on an empty dataset", 0, {}, true, {46}, 46},
    };
    for (const Case &c : cases) {
        testsupport::Responder responder;
        // Each case gets a fresh scratch database and run time, so row counts, registrations and
        // the blank-row setting do not carry over.
        Items items(GetParam(), c.rows);
        TReportRunTime rt;
        rt.PrintFields = printFields();
        ASSERT_TRUE(rt.LoadTemplateStream(listTemplate(c.tune)));
        rt.AddDataSetAlias(QStringLiteral("M"), items.query.get());
        rt.SetAddSpace(c.addSpace);
        const int n = rt.BuildPages(false, 0);
        rt.BuildPages(true, n);
        QList<int> perPage;
        int blanks = 0, next = 1;
        for (const QStringList &lines : pageTexts(rt)) {
            int rows = 0;
            // Counting starts after the head line at index 0, and the two tail lines are
            // recognised by their first cell. What remains is a record or a blank row.
            for (int k = 1; k < lines.size(); ++k) {
                const QStringList cells = lines[k].split(QLatin1Char('|'));
                if (cells[0] == QStringLiteral("本页合计") || cells[0] == QStringLiteral("总计"))
                    continue;
                ++rows;
                // A blank row has neither a row number nor an ARCHIVE_ID. Such rows are counted
                // apart and must not advance the expected number.
                if (cells[0].isEmpty() && cells[1].isEmpty())
                    ++blanks;
                else
                    EXPECT_EQ(cells[0].toInt(), next++) << c.name;
            }
            perPage << rows;
        }
        EXPECT_EQ(perPage, c.rowsPerPage) << c.name;
        EXPECT_EQ(blanks, c.blankRows) << c.name;
        // The counter starts at 1, so it ends one above the number of records: 48 for 47 rows, and
        // still 1 for an empty dataset.
        EXPECT_EQ(next, c.rows + 1) << c.name;
        EXPECT_TRUE(responder.shown().isEmpty()) << c.name;
    }
}

TEST_P(RunTimeOnBackends, NoRowsSayNoDataTwiceAndShowNoPreview)
{
    testsupport::Responder responder;
    // Two answers are queued, one for each time the message appears. No answer is queued for a
    // preview window.
    responder.message(ui::mrOk, QStringLiteral("没有数据记录")).message(ui::mrOk, QStringLiteral("没有数据记录"));
    Items items(GetParam(), 0);
    TReportRunTime rt;
    rt.PrintFields = printFields();
    ASSERT_TRUE(rt.LoadTemplateStream(listTemplate()));
    rt.AddDataSetAlias(QStringLiteral("M"), items.query.get());
    rt.PreviewReport(true);
    EXPECT_TRUE(responder.allAnswered());
    // Exactly two dialogs were shown and both were the message, so no preview window opened.
    EXPECT_EQ(responder.shown().size(), 2);
    EXPECT_TRUE(rt.DataSets().isEmpty());   // registrations are freed after a preview
}

// Merged blocks of the tail stay merged on every page: a block over two page-sum lines is in the
// intermediate and in the last tail, a block over the page-sum and the total line only in the
// last. Every page stores each block's owner with the slaves of its own page and a rectangle
// over exactly the lines of the block.
TEST_P(RunTimeOnBackends, MergedTailBlocksStayWholeOnEveryPage)
{
    auto merge = [](TReportControl &rc, int from, int to, const QString &text) {
        // The old selection has to go first, because cells are added to it and a leftover cell
        // would be merged too. The text is set last, on the top cell, which owns the block after
        // the merge.
        rc.ClearSelection();
        for (int l = from; l <= to; ++l)
            rc.AddToSelection(rc.Line(l)->Cell(0));
        rc.MergeSelectedCells();
        rc.Line(from)->Cell(0)->SetCellText(text);
    };
    const QByteArray twoPageSums = templateOf(
        {{QStringLiteral("档案资料"), QString(), QStringLiteral("<PageNum/>")},
         {QStringLiteral("<序号>"), QStringLiteral("[档案编号]"), QStringLiteral("[金额]")},
         {QString(), QStringLiteral("金额"), QStringLiteral("<SumPage(3)>")},
         {QString(), QStringLiteral("件数"), QStringLiteral("<SumPage(1)>")},
         {QStringLiteral("总计"), QString(), QStringLiteral("<Sum(3)>")}},
        [&](TReportControl &rc) { merge(rc, 2, 3, QStringLiteral("本页合计")); });
    // The page-sum and total labels set by listTemplate are replaced by one text over both lines.
    // Its first four characters are still 本页合计, which is what the check on each page compares.
    const QByteArray pageSumOverTotal = listTemplate([&](TReportControl &rc) {
        merge(rc, 2, 3, QStringLiteral("本页合计\r\n总计"));
    });
    struct Case {
        const char *name;
        QByteArray bytes;
        int blockLines;                 // lines of the tail block on the last page
        bool onIntermediatePages;       // the block's slave is on every page
    } cases[] = {
        {"a block over two page-sum lines", twoPageSums, 2, true},
        {"本页合计 over 总计", pageSumOverTotal, 2, false},
    };
    for (const Case &c : cases) {
        testsupport::Responder responder;
        Items items(GetParam(), 100);
        TReportRunTime rt;
        rt.PrintFields = printFields();
        ASSERT_TRUE(rt.LoadTemplateStream(c.bytes)) << c.name;
        rt.AddDataSetAlias(QStringLiteral("M"), items.query.get());
        const int n = rt.BuildPages(false, 0);
        rt.BuildPages(true, n);
        // With a single page there would be no intermediate tail, and half of the expectation
        // would go untested.
        ASSERT_GE(rt.PageStreams().size(), 2) << c.name;
        for (qsizetype p = 0; p < rt.PageStreams().size(); ++p) {
            const bool last = p == rt.PageStreams().size() - 1;
            TReportTable t;   // the page as stored, nothing laid out again
            ASSERT_EQ(ReadReportTable(rt.PageStreams()[p], 0, t), TStreamResult::Ok);
            int blocks = 0;
            for (TReportLine *line : t.lines)
                for (TReportCell *owner : line->FCells) {
                    // Only the owner of a merged block lists slaves, so plain cells and the slaves
                    // themselves are passed over.
                    if (owner->FSlaveCells.isEmpty())
                        continue;
                    ++blocks;
                    EXPECT_EQ(owner->FCellText.left(4), QStringLiteral("本页合计")) << c.name << " page " << p;
                    EXPECT_EQ(owner->SlaveCount(), c.blockLines - 1) << c.name << " page " << p;
                    const TReportLine *bottom = owner->FSlaveCells.last()->FOwnerLine;
                    EXPECT_EQ(bottom, t.lines[line->FIndex + owner->SlaveCount()]) << c.name << " page " << p;
                    EXPECT_EQ(owner->FCellRect.top, line->FLineRect.top) << c.name << " page " << p;
                    // The rectangle must span from the top of the first line to the bottom of the
                    // last one as stored, since nothing is laid out again after reading.
                    EXPECT_EQ(owner->FCellRect.bottom, bottom->FLineRect.bottom) << c.name << " page " << p;
                }
            // A block over the page-sum and total lines has only one of its lines on an
            // intermediate page, so there it has no slave left and is not counted as a block.
            EXPECT_EQ(blocks, last || c.onIntermediatePages ? 1 : 0) << c.name << " page " << p;
        }
        EXPECT_TRUE(responder.shown().isEmpty()) << c.name;
    }
}

TEST(ReportRunTime, ATemplateWithoutDetailLineIsOnePage)
{
    TReportRunTime rt;
    // The second line is made 3000 high, more than a sheet holds, and the result must still be one
    // page because there is no detail line to break at.
    ASSERT_TRUE(rt.LoadTemplateStream(templateOf({{QStringLiteral("<PageNum->")}, {QStringLiteral("a")}},
                                                 [](TReportControl &rc) { rc.Line(1)->SetDragHeight(3000); })));
    EXPECT_EQ(rt.BuildPages(false, 0), 1);
    // The total passed in is printed as given and not corrected to the real count. With 5 for a
    // single page the marker yields "第 5-1 页", total first and page second.
    rt.BuildPages(true, 5);
    ASSERT_EQ(rt.PageStreams().size(), 1);
    EXPECT_EQ(pageTexts(rt).first().first(), QStringLiteral("第 5-1 页"));
}

TEST(ReportRunTime, SumFunctions)
{
    struct Case {
        const char *name;
        QString text;
        bool all;
        QString result;
        QStringList messages;
    } cases[] = {
        {"empty parentheses", QStringLiteral("`Sum()"), true, QStringLiteral("0"),
         {QStringLiteral("统计时发生错误，请检查`SumAll()设置是否正确")}},
        {"no closing parenthesis", QStringLiteral("`Sum(2"), true, QString(), {QStringLiteral("统计时发生错误，请检查`SumAll()设置是否正确")}},
        {"a zero column", QStringLiteral("`SumPage(0)"), false, QString(), {QStringLiteral("模板中`Sumpage()括号内参数不应为零")}},
        {"not a number", QStringLiteral("`SumPage(x)"), false, QString(),
         {QStringLiteral("统计时发生错误，请检查`Sumpage()设置是否正确")}},
        {"a column beyond the slots adds nothing", QStringLiteral("`Sum(42)"), true, QStringLiteral("0"), {}},
        {"zero sums: page sum empty", QStringLiteral("`SumPage(3)"), false, QString(), {}},
    };
    for (const Case &c : cases) {
        testsupport::Responder responder;
        // The messages are not scripted one by one here; they are compared as a list after the
        // call, which also catches a message too many.
        responder.setLenient(true);
        TReportRunTime rt;
        // Nothing was loaded or built, so the sums are zero and each result comes from reading the
        // argument alone. A total then gives "0" where a page sum gives an empty text.
        const QString got = c.all ? rt.EvalSumAll(QString(), c.text) : rt.EvalSumPage(QString(), c.text);
        EXPECT_EQ(got, c.result) << c.name;
        EXPECT_EQ(responder.messageTexts(), c.messages) << c.name;
    }
}

TEST_P(RunTimeOnBackends, SumsOfSeveralColumnsAndCapitalAmounts)
{
    testsupport::Responder responder;
    Items items(GetParam(), 4);
    TReportRunTime rt;
    rt.PrintFields = printFields();
    // The detail line comes first and has the amount in two columns, so Sum(1+2) gives 12 + 12 =
    // 24 and Sum(2-1) gives 12 - 12 = 0. The third tail cell shows that a display format can turn
    // a sum into capitals.
    ASSERT_TRUE(rt.LoadTemplateStream(
        templateOf({{QStringLiteral("[金额]"), QStringLiteral("[金额]"), QStringLiteral("[档案编号]")},
                    {QStringLiteral("<Sum(1+2)>"), QStringLiteral("<Sum(2-1)>"), QStringLiteral("<SumPage(1)>")}},
                   [](TReportControl &rc) { rc.Line(1)->Cell(2)->SetCellDisplayFormat(QStringLiteral("大写金额")); })));
    rt.AddDataSetAlias(QStringLiteral("M"), items.query.get());
    rt.BuildPages(true, rt.BuildPages(false, 0));
    const QStringList lines = pageTexts(rt).first();
    // Amounts 1.5 + 2.5 + 3.5 + 4.5 = 12 in each column.
    EXPECT_EQ(lines.last(), QStringLiteral("24|0|") + AmountToCapital(QStringLiteral("12")));
}

TEST_P(RunTimeOnBackends, TenThousandRowsToPdfReadBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (tools/install-deps installs it)";
    // Declared first, so it is destroyed last, after the run time that printed has gone.
    PrinterReset reset;
    QTemporaryDir dir;
    // A path given in the environment keeps the PDF for inspection; otherwise it disappears
    // together with the temporary directory.
    const QString pdf = qEnvironmentVariableIsSet("DOSSARO_KEEP_PDF") ? qEnvironmentVariable("DOSSARO_KEEP_PDF")
                                                                      : dir.filePath(QStringLiteral("archive.pdf"));
    testsupport::Responder responder;
    responder.file(pdf);
    Items items(GetParam(), 10000);
    TReportRunTime rt;
    rt.PrintFields = printFields();
    ASSERT_TRUE(rt.LoadTemplateStream(listTemplate()));
    rt.AddDataSetAlias(QStringLiteral("M"), items.query.get());
    rt.SetVarValue(QStringLiteral("单位名称"), QStringLiteral("档案室"));
    rt.ReportName = QStringLiteral("档案资料");
    rt.PrintReport(true);
    ASSERT_TRUE(responder.allAnswered());
    // The file dialog must be the only one shown. If there was a message as well, its text is
    // added to the failure.
    ASSERT_EQ(responder.shown().size(), 1) << responder.messageTexts().join(',').toStdString();

    QProcess p;
    // The layout option keeps the cells of one row on one line of text, which the patterns below
    // rely on, and the last argument sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(120000));
    // The CJK face maps the glyph of 页 to its radical form as well; either is the same page.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0x2EDA), QChar(0x9875));
    // pdftotext puts a form feed after each page, including the last, so the empty part at the end
    // has to be skipped for the count to be right.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 213);     // 10000 rows at 47 a page
    // The pattern is anchored at both ends, so head and tail lines cannot match. Row 7 reads as 7,
    // A00007 and 7.50, and the digits after the A convert to 7 again.
    const QRegularExpression row(QStringLiteral("^\\s*(\\d+)\\s+A(\\d{5})\\s+(\\d+\\.\\d\\d)\\s*$"));
    const QRegularExpression pageSum(QStringLiteral("^\\s*本页合计\\s+(\\d+\\.\\d\\d)\\s*$"));
    int next = 1;
    for (int k = 0; k < pages.size(); ++k) {
        double sum = 0;
        bool sawSum = false;
        EXPECT_TRUE(pages[k].contains(QStringLiteral("第 %1/213 页").arg(k + 1))) << k;
        for (const QString &line : pages[k].split(QLatin1Char('\n'))) {
            if (const auto m = row.match(line); m.hasMatch()) {
                // Row number and ARCHIVE_ID are compared with the same counter, so a wrong row
                // number and a wrong record are told apart.
                EXPECT_EQ(m.captured(1).toInt(), next);
                EXPECT_EQ(m.captured(2).toInt(), next);
                sum += amountOf(next);
                ++next;
            } else if (const auto s = pageSum.match(line); s.hasMatch()) {
                EXPECT_EQ(s.captured(1), QString::number(sum, 'f', 2)) << "page " << k + 1;
                sawSum = true;
            }
        }
        // Without this a page whose sum line is missing or unreadable would pass, as the
        // comparison above runs only on a match.
        EXPECT_TRUE(sawSum) << k;
    }
    // 212 full pages hold 9964 rows and the last page the remaining 36.
    EXPECT_EQ(next, 10001);
    double total = 0;
    // The total is computed afresh and not taken from the matched lines, so it does not depend on
    // the reading above. It comes to 500000.00.
    for (int i = 1; i <= 10000; ++i)
        total += amountOf(i);
    EXPECT_TRUE(pages.last().contains(QString::number(total, 'f', 2)));
}

TEST_P(RunTimeOnBackends, PreviewNavigatesPrintsAndSetsUpTheDatabaseTemplate)
{
    PrinterReset reset;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
    testsupport::Responder responder;
    Items items(GetParam(), 100);
    TReportRunTime rt;
    rt.PrintFields = printFields();
    ASSERT_TRUE(rt.LoadTemplateStream(listTemplate()));   // from the database: no file name
    rt.AddDataSetAlias(QStringLiteral("M"), items.query.get());

    QStringList statusTexts;
    // This handler stays open while the others run: its button clicks open the printer, file,
    // margin and printer set-up dialogs, which take their answers in the order queued below.
    // Changing the order of the clicks means changing the order of the queue.
    responder.form([&](QDialog *d) {
        auto *f = dynamic_cast<TPreviewForm *>(d);
        EXPECT_NE(f, nullptr);
        // EXPECT does not stop the handler, so a wrong dialog type has to be left here before the
        // pointer is used.
        if (!f)
            return int(ui::mrCancel);
        statusTexts << f->StatusBar1->panelText(0);
        EXPECT_FALSE(f->PriorButton->isEnabled());
        EXPECT_FALSE(f->FirstButton->isEnabled());
        EXPECT_TRUE(f->NextButton->isEnabled());
        f->NextButton->performClick();
        statusTexts << f->StatusBar1->panelText(0);
        // Printing from the preview leaves the preview with pages it can still show.
        f->PrintButton->performClick();
        // Moving to the last page after printing shows that the stored pages survived it; the
        // status must read page 3 of 3.
        f->LastButton->performClick();
        statusTexts << f->StatusBar1->panelText(0);
        EXPECT_EQ(f->PageControl()->Line(0)->Cell(2)->FCellText, QStringLiteral("第 3/3 页"));
        // The page set-up of a template from the database: new margins, A5 landscape.
        f->SetupButton->performClick();
        // Accepting the set-up rebuilds the pages, and the preview starts again at page 1, now of
        // 6.
        statusTexts << f->StatusBar1->panelText(0);
        EXPECT_EQ(f->PageControl()->LeftMarginPx(), 108);
        f->LastButton->performClick();
        statusTexts << f->StatusBar1->panelText(0);
        return int(ui::mrCancel);
    });
    responder.printer(true).file(pdf);
    responder.form([&](QDialog *d) {
        auto *m = dynamic_cast<TMarginForm *>(d);
        EXPECT_NE(m, nullptr);
        if (!m)
            return int(ui::mrCancel);
        // The fields open with the margins of the loaded template in millimetres, before anything
        // is changed.
        EXPECT_EQ(m->LeftEdit->value(), 20);
        EXPECT_EQ(m->BottomEdit->value(), 15);
        m->LeftEdit->setValue(30);
        // The paper is chosen while the margin form is still open, and OK then confirms margins
        // and paper together.
        m->SetupButton->performClick();
        m->OkButton->performClick();
        return m->modalResult();
    });
    responder.printerScript([](QPrinter *printer) {
        // The script changes the QPrinter as a user would in the dialog, and returning true
        // accepts it.
        printer->setPageSize(QPageSize(QPageSize::A5));
        printer->setPageOrientation(QPageLayout::Landscape);
        return true;
    });
    rt.PreviewReport(true);
    EXPECT_TRUE(responder.allAnswered());
    // A5 landscape with the new margins holds 19 rows a page.
    EXPECT_EQ(statusTexts, QStringList({QStringLiteral("第1／3页"), QStringLiteral("第2／3页"), QStringLiteral("第3／3页"),
                                        QStringLiteral("第1／6页"), QStringLiteral("第6／6页")}));
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    // The template keeps the new margins and the chosen paper.
    EXPECT_EQ(rt.Settings().leftMarginMm, 30);
    EXPECT_EQ(rt.Settings().paperSize, print::PaperA5);
    EXPECT_EQ(rt.Settings().orientation, 2);
    // An upright A4 sheet is also 210 mm wide and has the same 794, so the width alone would not
    // prove the change. Paper size and orientation are checked for that reason.
    EXPECT_EQ(rt.Settings().pageWidth, 794);   // A5 landscape: 210 mm across
    // The registrations end with the preview, so a further one on the same object needs its
    // datasets added again.
    EXPECT_TRUE(rt.DataSets().isEmpty());
}

// The last argument names each variant after its backend, so a single one can be filtered, as in
// Backends/RunTimeOnBackends.RowsAreNeverLost/SQLite.
INSTANTIATE_TEST_SUITE_P(Backends, RunTimeOnBackends, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL"; });

TEST(ReportRunTime, DamagedTemplatesKeepThePreviousOne)
{
    testsupport::Responder responder;
    TReportRunTime rt;
    // A good template comes first, as each failure below is judged by whether its text "keep" is
    // still there.
    ASSERT_TRUE(rt.LoadTemplateStream(templateOf({{QStringLiteral("keep")}})));
    responder.message(ui::mrOk, QStringLiteral("格式不正确..."));
    EXPECT_FALSE(rt.LoadTemplateStream(QByteArray("PK\x03\x04")));
    QByteArray cut = templateOf({{QStringLiteral("new")}});
    // The beginning is valid and only the last 30 bytes are missing, so the fault shows up while
    // reading and not at the signature. It has a message of its own, and nothing read up to that
    // point may replace the loaded template.
    cut.chop(30);
    responder.message(ui::mrOk, DamagedStreamMessage());
    EXPECT_FALSE(rt.LoadTemplateStream(cut));
    EXPECT_EQ(rt.TemplateLines().first()->Cell(0)->FCellText, QStringLiteral("keep"));
    // A file with a foreign magic says so in its own words.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("x.Rep")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a template");
    // Closing flushes the bytes, so that the file has its content when SetReportFile reads it.
    f.close();
    responder.message(ui::mrOk, QStringLiteral("打开报表错误"));
    rt.SetReportFile(f.fileName());
    // SetReportFile is called without a result to test, so the outcome is read from the message
    // and from the template that is still loaded.
    EXPECT_EQ(rt.TemplateLines().first()->Cell(0)->FCellText, QStringLiteral("keep"));
    EXPECT_TRUE(responder.allAnswered());
}

TEST(ReportRunTime, PelwinFormsRefuseThePlainConstructor)
{
    // Both forms throw when built with a parent alone. The extra TPelwinCreate argument selects
    // the constructor that works, so code creating such a form has to pass it explicitly.
    EXPECT_THROW(TPelwinForm(nullptr), core::Error);
    EXPECT_THROW(TMarginForm(nullptr), core::Error);
    TMarginForm ok(nullptr, TPelwinCreate{});
    EXPECT_EQ(ok.caption(), QStringLiteral("报表属性设置"));
}
