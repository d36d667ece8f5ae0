// Pictures in cells: loaded from a file into the template, taken from a picture column of a
// dataset, carried by the page streams and drawn on the printer page.

#include "ReportFixtures.h"

#include "platform/db/Query.h"
#include "reports/ReportRunTimeUnit.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>

using namespace reporttest;

namespace {

// Exercises pictures in report cells from source to output. One test writes a PNG, loads it into a
// cell and takes it through template bytes into a second control. The other, run per database
// backend, stores a PNG in a table, binds the query under the alias M, builds pages, loads the
// first and samples pixels of the painted result. Solid colours make a single pixel enough to
// recognise a picture.
QByteArray pngOf(int w, int h, QColor colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

class PictureOnBackends : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
    }
};

} // namespace

TEST(ReportPicture, LoadedFromAFileKeptAsABitmap)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("印章.png"));
    {
        // The inner scope closes the file and flushes its bytes before LoadCellPicture opens it by
        // name.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pngOf(30, 20, Qt::red));
    }
    TReportControl rc;
    rc.BuildNewTable(2, 1);
    TReportCell *cell = rc.Line(0)->Cell(0);
    rc.LoadCellPicture(cell, file);
    ASSERT_TRUE(cell->FbmpYn);
    // The source was a PNG, so the "BM" signature shows that the cell keeps a converted bitmap and
    // not the file's own bytes.
    EXPECT_TRUE(cell->FBmp.startsWith("BM"));
    EXPECT_EQ(rc.CellPicture(cell).size(), QSize(30, 20));
    TReportControl again;
    ASSERT_TRUE(again.ReadTemplate(rc.TemplateBytes()));
    EXPECT_EQ(again.CellPicture(again.Line(0)->Cell(0)).pixelColor(5, 5), QColor(255, 0, 0));
    rc.ClearCellPicture(cell);
    EXPECT_FALSE(cell->FbmpYn);
    EXPECT_THROW(rc.LoadCellPicture(cell, dir.filePath(QStringLiteral("none.png"))), core::Error);
}

TEST_P(PictureOnBackends, APictureColumnFillsTheCellAndIsPrinted)
{
    testsupport::Responder responder;
    auto t = testsupport::TestDatabase::create(GetParam());
    t->exec(QStringLiteral("CREATE TABLE T_PIC (ID INTEGER NOT NULL PRIMARY KEY, PICTURE IMAGE NULL)"));
    t->database().execute(QStringLiteral("INSERT INTO T_PIC (ID, PICTURE) VALUES (1, :P)"),
                          {{QStringLiteral("P"), pngOf(40, 10, Qt::blue)}});
    db::Query q;
    q.setDatabase(&t->database());
    q.sql().setText(QStringLiteral("SELECT * FROM T_PIC"));
    q.open();
    TReportControl rc;
    rc.BuildNewTable(1, 1);
    rc.Line(0)->Cell(0)->SetCellText(QStringLiteral("@M.PICTURE"));
    rc.Line(0)->SetDragHeight(60);
    rc.UpdateLines();
    TReportRunTime rt;
    ASSERT_TRUE(rt.LoadTemplateStream(rc.TemplateBytes()));
    rt.AddDataSetAlias(QStringLiteral("M"), &q);
    // The inner call runs first and returns the page count, which the outer call takes as the
    // total while it stores the pages.
    rt.BuildPages(true, rt.BuildPages(false, 0));
    ASSERT_EQ(rt.PageStreams().size(), 1);
    ASSERT_TRUE(rt.LoadPage(1));
    TReportCell *cell = rt.PageLines().first()->Cell(0);
    ASSERT_TRUE(cell->FbmpYn);
    EXPECT_TRUE(cell->FCellText.isEmpty());
    // The rectangle is copied because drawing empties PageLines, as the last check shows, and the
    // cell must not be used after that.
    const TRect r = cell->FCellRect;
    // The printer draws it at its own size, centred across, near the top.
    QImage page(rt.ViewWidth(), rt.ViewHeight(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    rt.DrawPageToPrinter(p, page.size());
    p.end();
    const int cx = (r.left + r.right) / 2;
    EXPECT_EQ(page.pixelColor(cx, r.top + 3 + 5), QColor(0, 0, 255));
    EXPECT_EQ(page.pixelColor(r.left + 5, r.top + 30), QColor(255, 255, 255));
    EXPECT_TRUE(rt.PageLines().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, PictureOnBackends, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL"; });
