// The grid print preview: page buttons and their status texts, zoom keys at their limits, the
// Excel button only where the opener shows it and the row-number column by the opener's flag,
// printing (into a PDF on a machine without a printer), closing frees the window.
#include "components/OwnPrintForm.h"
#include "components/ZQExcelUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/PdfText.h"
#include "tests/support/Responder.h"
#include "tests/support/XlsxRead.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::Responder;

namespace {

// Runs ten rounds of event processing, each limited to 10 ms, so that showing, painting and
// closing take effect before the next check. The Escape check needs it too: the window is tested
// for being gone only after another pump.
void pump()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Fixture with a 50-row SQLite table, a query on it and a prepared report. The members are
// destroyed in reverse order, so the report goes before the query it points to, and the query
// before its database.
class GridPreview : public testing::Test {
protected:
    void SetUp() override
    {
        t = testsupport::TestDatabase::create(db::Backend::SQLite);
        t->exec(QStringLiteral("CREATE TABLE T_NODE (ORDER_ID INTEGER NOT NULL, NODE_NAME VARCHAR(100) NOT NULL, NOTE VARCHAR(80))"));
        // Both %1 places take the same i, so the last row is 类别50 with 备注50, the values the Excel
        // and PDF checks look for.
        for (int i = 1; i <= 50; ++i)
            t->exec(QStringLiteral("INSERT INTO T_NODE (ORDER_ID, NODE_NAME, NOTE) VALUES (1, '类别%1', '备注%1')").arg(i));
        q.setDatabaseName(DossaroSQLDataBase);
        q.sql().setText(QStringLiteral("SELECT * FROM T_NODE"));
        q.open();
        r = std::make_shared<report::Report>();
        r->Title = QStringLiteral("档案类别列表");
        // The report keeps the plain address of q, so q has to live as long as the report reads
        // rows.
        r->DataSet = &q;
        // 50 rows at 20 a page give pages of 20, 20 and 10 rows: the three pages expected
        // throughout.
        r->RowsPerPage = 20;
        r->addBand(report::Band::ColumnHeader, 60).label(0, 0, 600, 60, QStringLiteral("档案类别"));
        r->addBand(report::Band::Detail, 50).text(0, 0, 600, 50, QStringLiteral("NODE_NAME"));
        report::Band &footer = r->addBand(report::Band::PageFooter, 60);
        footer.system(0, 0, 200, 60, report::SystemValue::PageNumber);
        r->prepare();
        // Exported workbooks are recorded here instead of being opened. The lambda holds this
        // fixture's address, so TearDown must take it out again before the fixture dies.
        TZQExcel::SetWorkbookOpener([this](const QString &path) { workbooks << path; return true; });
    }
    // Resets the opener, then removes the whole directory around each recorded workbook, not just
    // the file. PrevForm is tested first because a test may already have closed its window; a
    // window still open is freed while the query and report exist.
    void TearDown() override
    {
        TZQExcel::SetWorkbookOpener({});
        for (const QString &path : workbooks)
            QDir(QFileInfo(path).absolutePath()).removeRecursively();
        if (PrevForm)
            PrevForm->free();
    }
    std::unique_ptr<testsupport::TestDatabase> t;
    db::Query q;
    std::shared_ptr<report::Report> r;
    QStringList workbooks;
    Responder guard;
};

// Starts with the form as created, before any opener has set it up: no row numbers and no Excel
// button. The report is attached afterwards, which puts the preview on page 1.
TEST_F(GridPreview, PageButtonsMoveWithinThePagesAndWriteTheStatusText)
{
    auto *f = ui::createForm<TPrevForm>(nullptr);
    EXPECT_EQ(PrevForm.data(), f);
    EXPECT_FALSE(f->ExcelRowNumbers);
    EXPECT_FALSE(f->Button_Excel->isVisibleTo(f));   // no Excel hand-over, no button
    f->Attach(r);
    f->show();
    pump();
    EXPECT_EQ(f->caption(), QStringLiteral("打印预览窗口"));
    EXPECT_EQ(f->StatusText(), QStringLiteral("总共3页,第1页"));
    struct Step {
        ui::ToolButton *button;
        int page;
    };
    // Starting from page 1, going back stays on 1 and going on from the last page stays on 3; the
    // other steps move to 2, 3, 2 and 1.
    const Step steps[] = {{f->sbtnPre, 1}, {f->sbtnNext, 2}, {f->sbtnEnd, 3}, {f->sbtnNext, 3},
                          {f->sbtnPre, 2}, {f->sbtnFirst, 1}};
    for (const Step &s : steps) {
        s.button->click();
        EXPECT_EQ(f->OwnQRPre->pageNumber(), s.page) << s.button->objectName().toStdString();
        // The page buttons write a space after the comma, while the text after Attach has none.
        // Both are compared exactly.
        EXPECT_EQ(f->StatusText(), QStringLiteral("总共3页, 第%1页").arg(s.page));
    }

    f->sbtnAll->click();
    EXPECT_LT(f->OwnQRPre->zoom(), 100);
    f->sbtn100->click();
    EXPECT_EQ(f->OwnQRPre->zoom(), 100);
    // Each Ctrl+Up or Ctrl+Down changes the zoom by one: 100 to 101, then two steps down to 99.
    QTest::keyClick(f, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(f->OwnQRPre->zoom(), 101);
    QTest::keyClick(f, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(f, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(f->OwnQRPre->zoom(), 99);
    // The zoom is set straight to each limit, so that a single menu step shows whether it is held:
    // 2 stays 2 on the way down and 2000 stays 2000 on the way up.
    f->OwnQRPre->setZoom(2);
    f->N6->click();
    EXPECT_EQ(f->OwnQRPre->zoom(), 2);   // not below 2
    f->OwnQRPre->setZoom(2000);
    f->N5->click();
    EXPECT_EQ(f->OwnQRPre->zoom(), 2000);
    QTest::keyClick(f, Qt::Key_P, Qt::ControlModifier);   // repaints only
    EXPECT_EQ(f->OwnQRPre->pageNumber(), 1);

    // A QPointer turns null when its object is destroyed; f itself would be left dangling and
    // could not be tested.
    QPointer<TPrevForm> alive(f);
    QTest::keyClick(f, Qt::Key_Escape);
    pump();
    EXPECT_TRUE(alive.isNull());   // freed when closed
}

// Each round opens a preview, exports through its Excel button and reads the written workbook
// back, once with and once without row numbers.
TEST_F(GridPreview, ExcelExportFollowsTheOpenersColumnsAndRowNumberFlag)
{
    for (bool rowNumbers : {true, false}) {
        SCOPED_TRACE(rowNumbers);
        TPrevForm *f = OpenGridPreview(nullptr, r, &q, {{QStringLiteral("NODE_NAME"), QStringLiteral("档案类别")},
                                                        {QStringLiteral("NOTE"), QStringLiteral("备注")}},
                                       rowNumbers);
        pump();
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(f->isModal());
        ASSERT_TRUE(f->Button_Excel->isVisible());
        f->Button_Excel->click();
        // The list is not cleared between the rounds, so it holds one path after the first and two
        // after the second; last() is the current one.
        ASSERT_EQ(workbooks.size(), rowNumbers ? 1 : 2);
        const testsupport::Sheet s = testsupport::readXlsx(workbooks.last());
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.name, QStringLiteral("档案类别列表"));
        // Row 1 holds the headings, so record 50 stands in row 51. The row-number column pushes
        // the data one column to the right: the note of record 50 is in C51 with it and in B51
        // without.
        if (rowNumbers) {
            EXPECT_EQ(s.text("A1"), QStringLiteral("序号"));
            EXPECT_EQ(s.text("B1"), QStringLiteral("档案类别"));
            EXPECT_EQ(s.text("A51"), QStringLiteral("50"));
            EXPECT_EQ(s.text("C51"), QStringLiteral("备注50"));
        } else {
            EXPECT_EQ(s.text("A1"), QStringLiteral("档案类别"));
            EXPECT_EQ(s.text("A2"), QStringLiteral("类别1"));
            EXPECT_EQ(s.text("B51"), QStringLiteral("备注50"));
        }
        // This preview is freed before the next round opens another.
        f->free();
    }
}

// Takes one of two paths, depending on the machine. With a printer only the cancelled dialog can
// be checked; without one the output goes to a file the user names.
TEST_F(GridPreview, PrintingWithoutAPrinterWritesThePdfTheUserNames)
{
    TPrevForm *f = OpenGridPreview(nullptr, r, &q, {}, false);
    pump();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("类别.pdf"));
    if (!QPrinterInfo::availablePrinters().isEmpty()) {
        guard.printer(false);   // a printer here: its dialog, cancelled
        QTest::keyClick(f, Qt::Key_F11);
        EXPECT_TRUE(guard.allAnswered());
        return;
    }
    // The first attempt cancels the file dialog and must leave no file. The second names one, and
    // goes through the button instead of F11.
    guard.cancelFile();
    QTest::keyClick(f, Qt::Key_F11);
    EXPECT_FALSE(QFileInfo::exists(pdf));
    guard.file(pdf);
    f->PrintSB->click();
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const QStringList pages = testsupport::pdfPages(pdf);
    ASSERT_EQ(pages.size(), 3);
    // The third page carries rows 41 to 50, so the last record has to be on it.
    EXPECT_TRUE(pages[2].contains(QStringLiteral("类别50")));
    // F11 does nothing while its button is disabled.
    f->PrintSB->setEnabled(false);
    QTest::keyClick(f, Qt::Key_F11);
    // Nothing was scripted for the last key press; both file answers must have been used up by the
    // two attempts before it.
    EXPECT_TRUE(guard.allAnswered());
}

} // namespace
