// The band report: pages by rows per page, the title on the first page only, the fill rows of
// the last page, the system data, and the pages written as PDF and read back; the preview's
// page and zoom limits.
#include "platform/db/Query.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/PdfText.h"
#include "tests/support/Postgres.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The tests run once for each backend. SetUp makes a database with an empty T_LIST, rows() fills
// it and opens q, and make() builds a report that reads its rows through a pointer to q. So rows()
// has to run before the report is prepared, and a report may not be prepared after the fixture is
// gone. q is declared after t and is therefore destroyed first, while the database still exists.
class BandReport : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        t = testsupport::TestDatabase::create(GetParam());
        t->exec(QStringLiteral("CREATE TABLE T_LIST (ROW_NO INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))"));
    }
    void rows(int n)
    {
        // Row numbers run from 1 without gaps, and arg() replaces both %1 marks, so row 7 is
        // stored as (7, '档案7号'). The tests work out from this which names belong on which page.
        for (int i = 1; i <= n; ++i)
            t->exec(QStringLiteral("INSERT INTO T_LIST (ROW_NO, NAME) VALUES (%1, '档案%1号')").arg(i));
        q.setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
        // Without ORDER BY the database may return the rows in any order, and the checks for a
        // given row on a given page would not hold.
        q.sql().setText(QStringLiteral("SELECT * FROM T_LIST ORDER BY ROW_NO"));
        q.open();
    }
    // Every report has the same four bands; only the row limit and the filling differ. A detail
    // row prints its running number and then NAME, so row 21 reads as "21档案21号".
    std::shared_ptr<report::Report> make(int rowsPerPage, bool fill)
    {
        auto r = std::make_shared<report::Report>();
        r->Title = QStringLiteral("测试列表");
        r->DataSet = &q;
        r->RowsPerPage = rowsPerPage;
        r->FillLastPage = fill;
        // A fixed date lets the tests look for the literal text 2009-05-04 in the footer.
        r->PrintDate = QDate(2009, 5, 4);
        r->addBand(report::Band::Title, 100).label(0, 0, 1800, 100, QStringLiteral("测试列表"), report::Align::Center);
        report::Band &header = r->addBand(report::Band::ColumnHeader, 60);
        header.label(0, 0, 200, 60, QStringLiteral("序号"));
        header.label(200, 0, 600, 60, QStringLiteral("名称"));
        report::Band &detail = r->addBand(report::Band::Detail, 50);
        detail.system(0, 0, 200, 50, report::SystemValue::DetailNumber);
        detail.text(200, 0, 600, 50, QStringLiteral("NAME"));
        detail.frame(0, 0, 1800, 50);
        report::Band &footer = r->addBand(report::Band::PageFooter, 60);
        // Labels and system values alternate from left to right, so that page 1 of 3 reads
        // "共:3页第:1页" once spaces are removed.
        footer.label(0, 0, 100, 60, QStringLiteral("共:"));
        footer.system(100, 0, 100, 60, report::SystemValue::PageCount);
        footer.label(200, 0, 100, 60, QStringLiteral("页"));
        footer.label(300, 0, 100, 60, QStringLiteral("第:"));
        footer.system(400, 0, 100, 60, report::SystemValue::PageNumber);
        footer.label(500, 0, 100, 60, QStringLiteral("页"));
        footer.label(700, 0, 300, 60, QStringLiteral("打印日期:"));
        footer.system(1000, 0, 400, 60, report::SystemValue::PrintDate);
        return r;
    }
    std::unique_ptr<testsupport::TestDatabase> t;
    db::Query q;
};

TEST_P(BandReport, PagesFollowTheRowsPerPageAndTheLastPageIsFilledUp)
{
    rows(7);
    struct Case {
        int rowsPerPage;
        bool fill;
        int pages;
        int lastPageDetailRows;   // frames drawn on the last page
    };
    // Seven rows at three to a page split 3 + 3 + 1, which makes three pages. Seven to a page fits
    // exactly and must not start an empty second page. A limit of 0 means no limit, so all seven
    // rows stand on one page.
    const Case cases[] = {{3, false, 3, 1}, {3, true, 3, 3}, {7, true, 1, 7}, {10, true, 1, 10}, {0, false, 1, 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rowsPerPage);
        auto r = make(c.rowsPerPage, c.fill);
        // All cases share one open query, and each prepare() leaves it at its end. The next one
        // must therefore go back to the first row by itself.
        EXPECT_EQ(r->prepare(), c.pages);
        const QStringList first = r->pageTexts(1);
        EXPECT_EQ(first.value(0), QStringLiteral("测试列表"));
        const QStringList last = r->pageTexts(c.pages);
        EXPECT_TRUE(last.contains(QStringLiteral("档案7号")));
        EXPECT_TRUE(last.contains(QStringLiteral("2009-05-04")));
        if (c.pages > 1) {
            EXPECT_FALSE(last.contains(QStringLiteral("测试列表")));   // the title is on the first page only
        }
        int numbered = 0;
        for (const QString &s : last)
            if (s.startsWith(QStringLiteral("档案")))
                ++numbered;
        // Fill rows carry no name, so only real rows count: 7 - 2 * 3 = 1 on the third page at
        // three to a page, and still 7, not 10, at ten to a page.
        EXPECT_EQ(numbered, c.rowsPerPage > 0 ? 7 - (c.pages - 1) * c.rowsPerPage : 7);
        EXPECT_TRUE(q.eof());
    }
    // An empty dataset still makes one page with its headings and footer.
    t->exec(QStringLiteral("DELETE FROM T_LIST"));
    // The DELETE did not go through q, so the SELECT has to run again before the query can show
    // the empty table.
    q.close();
    q.open();
    auto r = make(5, true);
    EXPECT_EQ(r->prepare(), 1);
    EXPECT_TRUE(r->pageTexts(1).contains(QStringLiteral("序号")));
}

TEST_P(BandReport, PdfHoldsEveryRowAndPageNOfN)
{
    rows(45);
    auto r = make(20, true);
    ASSERT_EQ(r->prepare(), 3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    ASSERT_TRUE(r->exportPdf(pdf));
    const QStringList pages = testsupport::pdfPages(pdf);
    // A hard stop, because the loop below indexes pages 0 to 2.
    ASSERT_EQ(pages.size(), 3);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        QString compact = pages[p];
        // Labels and values are drawn as separate pieces, and the text read back may have spaces
        // between them.
        compact.remove(QLatin1Char(' '));
        EXPECT_TRUE(compact.contains(QStringLiteral("共:3页第:%1页").arg(p + 1))) << pages[p].toStdString();
        EXPECT_TRUE(compact.contains(QStringLiteral("打印日期:2009-05-04")));
        EXPECT_EQ(compact.contains(QStringLiteral("测试列表")), p == 0);
        // Page p holds rows p * 20 + 1 to p * 20 + 20, capped at 45, so the last page holds 41 to
        // 45. The number before each name also shows that the count runs on across pages instead
        // of restarting.
        for (int i = p * 20 + 1; i <= qMin(45, p * 20 + 20); ++i)
            EXPECT_TRUE(compact.contains(QStringLiteral("%1档案%1号").arg(i))) << i;
    }
}

TEST_P(BandReport, PreviewIgnoresPagesAndZoomsOutsideItsLimits)
{
    rows(45);
    auto r = make(20, false);
    r->prepare();
    report::Preview preview;
    preview.resize(800, 600);
    int available = 0;
    // Connected before setReport(), because the page count is expected to be announced during that
    // call.
    QObject::connect(&preview, &report::Preview::pagesAvailable, [&available](int n) { available = n; });
    preview.setReport(r);
    EXPECT_EQ(available, 3);
    EXPECT_EQ(preview.pageNumber(), 1);
    struct Step {
        int page;
        int expected;
    };
    // Each step starts from the page the step before left. A page out of range is ignored, not
    // moved to the nearest limit: 4 after 2 stays at 2, where clamping would give 3.
    for (const Step &s : {Step{0, 1}, Step{2, 2}, Step{4, 2}, Step{3, 3}, Step{-1, 3}, Step{1, 1}}) {
        preview.setPageNumber(s.page);
        EXPECT_EQ(preview.pageNumber(), s.expected) << s.page;
    }
    // The page field holds a zoom in percent here. 2 and 2000 are the outermost accepted values;
    // 1, 2001 and 0 leave the zoom as it was. The last step returns to 100, so the fit below has
    // to change it.
    for (const Step &s : {Step{1, 100}, Step{2, 2}, Step{2001, 2}, Step{2000, 2000}, Step{0, 2000}, Step{100, 100}}) {
        preview.setZoom(s.page);
        EXPECT_EQ(preview.zoom(), s.expected) << s.page;
    }
    preview.zoomToFit();
    EXPECT_GE(preview.zoom(), 2);
    EXPECT_LT(preview.zoom(), 100);   // an A4 page is taller than 600 pixels at 1:1
    EXPECT_LE(preview.widget()->height(), preview.viewport()->height());
}

// The generator names the two runs after their backend in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Backends, BandReport, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const ::testing::TestParamInfo<db::Backend> &i) {
                             return std::string(i.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });

} // namespace
