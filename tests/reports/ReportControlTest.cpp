// The report control: page size, margins, the table operations of the designer, selection,
// hit testing, edge dragging and the in-place editor, driven as a user drives them.

#include "ReportFixtures.h"

#include "platform/core/Exceptions.h"
#include "platform/print/TextLayout.h"
#include "platform/text/Gbk.h"
#include "tests/support/Responder.h"

#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <functional>
#include <QTemporaryDir>
#include <QTest>

using namespace reporttest;

namespace {

// Reads the widths from left to right straight from the cells, so one comparison checks the number
// of cells in a line as well as each width.
QList<int> widths(const TReportLine *line)
{
    QList<int> out;
    for (TReportCell *c : line->FCells)
        out << c->FCellWidth;
    return out;
}

// Replaces the selection with the given {line, cell} pairs. The indices refer to the table as it
// is at the call: once two neighbours are merged, the cells to their right have moved down one
// index.
void select(TReportControl &rc, std::initializer_list<std::pair<int, int>> cells)
{
    rc.ClearSelection();
    for (auto [l, c] : cells)
        rc.AddToSelection(rc.Line(l)->Cell(c));
}

// Types a text as key presses carrying the characters (as an input method delivers Chinese).
void typeText(QWidget *w, const QString &text)
{
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// A point that selects and does not drag: 15 pixels from the left edge, 8 from the top and, in a
// line of 20, 12 from the bottom, all outside the 3-pixel reach of the edges. It is in page
// pixels, which match control pixels only at zoom 100. For a merged cell it lies in that cell's
// own line.
QPoint inside(const TReportCell *c) { return QPoint(c->FCellLeft + 15, c->FCellRect.top + 8); }

} // namespace

TEST(ReportControl, PageSizeAndMargins)
{
    TReportControl rc;
    // The PDF printer of a machine without printers: a whole A4 sheet.
    EXPECT_EQ(rc.PageWidth(), 794);
    EXPECT_EQ(rc.PageHeight(), 1123);
    EXPECT_EQ(rc.width(), 794);
    EXPECT_EQ(QList<int>({rc.LeftMarginPx(), rc.RightMarginPx(), rc.TopMarginPx(), rc.BottomMarginPx()}),
              QList<int>({77, 38, 77, 58}));
    // GetMargins speaks millimetres in the order left, top, right, bottom, while the pixel list
    // above is read as left, right, top, bottom. Mixing up the two orders would compare the wrong
    // sides.
    int l, t, r, b;
    rc.GetMargins(l, t, r, b);
    EXPECT_EQ(QList<int>({l, t, r, b}), QList<int>({20, 20, 10, 15}));
    // Setting the same margins changes nothing; others convert at 758/210 and 1037/297 px per mm.
    rc.SetMargins(20, 20, 10, 15);
    EXPECT_EQ(rc.LeftMarginPx(), 77);
    // Changing one margin converts all four again with rounding, so the untouched ones move too:
    // left 20 * 758 / 210 = 72.2 gives 72 where it was 77, and bottom 16 * 1037 / 297 = 55.9 gives
    // 56, less than the 58 it had for 15 mm.
    rc.SetMargins(20, 20, 10, 16);
    EXPECT_EQ(QList<int>({rc.LeftMarginPx(), rc.TopMarginPx(), rc.RightMarginPx(), rc.BottomMarginPx()}),
              QList<int>({72, 70, 36, 56}));
    // Zoom scales the control, not the page.
    rc.SetZoom(150);
    // 794 * 150 / 100 = 1191. Cell positions stay in page pixels, so code that maps them to the
    // control has to apply the zoom.
    EXPECT_EQ(rc.width(), 1191);
    EXPECT_EQ(rc.PageWidth(), 794);
    // A remembered size is kept while a printer is there.
    rc.SetPageSizePx(500, 700);
    rc.UpdatePageSize();
    EXPECT_EQ(rc.PageWidth(), 500);
    // A remembered width of 0 stands for no remembered size, so the next update takes the
    // printer's sheet again and the width goes from 500 back to 794.
    rc.RememberedPageWidth = 0;
    rc.UpdatePageSize();
    EXPECT_EQ(rc.PageWidth(), 794);
}

TEST(ReportControl, NewTable)
{
    testsupport::Responder responder;
    TReportControl rc;
    // The arguments are columns, then lines. The columns share the width between the margins, 794
    // - 77 - 38 = 679, and 679 / 3 rounds down to 226, which leaves one pixel unused at the right.
    rc.BuildNewTable(3, 2);
    ASSERT_EQ(rc.LineCount(), 2);
    EXPECT_EQ(widths(rc.Line(1)), QList<int>({226, 226, 226}));
    EXPECT_EQ(rc.Line(0)->Cell(0)->FCellLeft, 77);
    EXPECT_EQ(rc.Line(1)->Cell(2)->FCellLeft, 77 + 2 * 226);
    EXPECT_EQ(rc.Line(0)->FLineTop, 77);
    EXPECT_EQ(rc.Line(1)->FLineTop, 97);

    // The answer has to be registered before the call that brings up the message. Building over an
    // existing table is refused, so the two lines stay and the 5 x 5 table is not made.
    responder.message(ui::mrOk, QStringLiteral("关闭正在编辑的报表后，才能建立新表格。"));
    rc.BuildNewTable(5, 5);
    EXPECT_EQ(rc.LineCount(), 2);
    EXPECT_EQ(responder.shown().last().caption, QStringLiteral("警告"));
    // Clearing is what permits a new table; the build after it shows no message and needs no
    // answer.
    rc.ClearTable();
    rc.BuildNewTable(1, 1);
    EXPECT_EQ(rc.LineCount(), 1);
}

// The table operations, each on a 3 x 3 table, described by what the table looks like after.
TEST(ReportControl, TableOperations)
{
    // One line per table line: the cell widths, "*" for an owner, "^" for a slave, and texts.
    auto shape = [](const TReportControl &rc) {
        QStringList out;
        for (TReportLine *line : rc.Lines()) {
            QStringList cells;
            for (TReportCell *c : line->FCells)
                cells << QString::number(c->FCellWidth) + (c->SlaveCount() ? "*" : "") + (c->FOwnerCell ? "^" : "")
                             + (c->FCellText.isEmpty() ? QString() : ":" + c->FCellText);
            out << cells.join(' ');
        }
        return out;
    };
    // Each case acts on a freshly filled table, so no case depends on the one before it. The
    // expected strings are the whole table, which also catches changes in cells the operation
    // should have left alone.
    struct Case {
        const char *name;
        std::function<void(TReportControl &)> act;
        QStringList expected;
    };
    const Case cases[] = {
        {"merge side by side keeps the first text",
         [](TReportControl &rc) { select(rc, {{0, 0}, {0, 1}}); rc.MergeSelectedCells(); },
         {"452:A0 226:C0", "226:A1 226:B1 226:C1", "226:A2 226:B2 226:C2"}},
        {"merge one above the other joins the texts",
         [](TReportControl &rc) { select(rc, {{0, 0}, {1, 0}}); rc.MergeSelectedCells(); },
         {"226*:A0A1 226:B0 226:C0", "226^ 226:B1 226:C1", "226:A2 226:B2 226:C2"}},
        {"merge a 2 x 2 block",
         [](TReportControl &rc) { select(rc, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}); rc.MergeSelectedCells(); },
         {"452*:A0A1 226:C0", "452^ 226:C1", "226:A2 226:B2 226:C2"}},
        {"an L-shaped selection is not merged",
         [](TReportControl &rc) { select(rc, {{0, 0}, {0, 1}, {1, 0}}); rc.MergeSelectedCells(); },
         {"226:A0 226:B0 226:C0", "226:A1 226:B1 226:C1", "226:A2 226:B2 226:C2"}},
        {"append a line below a merged block extends the block",
         [](TReportControl &rc) {
             // Merges the first cells of the last two lines, so the block reaches the bottom of
             // the table. The appended line takes its layout from the last line, whose first cell
             // is a slave, and its own first cell therefore joins the same owner.
             select(rc, {{1, 0}, {2, 0}});
             rc.MergeSelectedCells();
             rc.ClearSelection();
             rc.AppendLine();
         },
         {"226:A0 226:B0 226:C0", "226*:A1A2 226:B1 226:C1", "226^ 226:B2 226:C2", "226^ 226 226"}},
        {"insert a line inside a merged block keeps the owner's text",
         [](TReportControl &rc) {
             select(rc, {{0, 0}, {1, 0}, {2, 0}});
             rc.MergeSelectedCells();
             select(rc, {{1, 1}});
             rc.InsertLineBefore();
         },
         {"226*:A0A1A2 226:B0 226:C0", "226^ 226 226", "226^ 226:B1 226:C1", "226^ 226:B2 226:C2"}},
        {"delete the line of a merge owner leaves plain empty cells",
         [](TReportControl &rc) {
             select(rc, {{0, 0}, {1, 0}, {2, 0}});
             rc.MergeSelectedCells();
             select(rc, {{0, 1}});
             rc.DeleteSelectedLines();
         },
         {"226 226:B1 226:C1", "226 226:B2 226:C2"}},
        {"delete every cell of a middle line removes the line",
         [](TReportControl &rc) { select(rc, {{1, 0}, {1, 1}, {1, 2}}); rc.DeleteSelectedCells(); },
         {"226:A0 226:B0 226:C0", "226:A2 226:B2 226:C2"}},
        {"delete a merge owner frees its slaves",
         [](TReportControl &rc) {
             select(rc, {{0, 2}, {1, 2}});
             rc.MergeSelectedCells();
             rc.DeleteSelectedCells();
         },
         {"226:A0 226:B0", "226:A1 226:B1", "226:A2 226:B2 226:C2"}},
        {"append and insert a cell",
         [](TReportControl &rc) {
             select(rc, {{0, 1}});
             // The new cell goes to the end of the line, not next to the selected one, and the
             // selection stays on B0. That is why the insert that follows puts its cell directly
             // before B0.
             rc.AppendCell();
             rc.InsertCellBefore();
         },
         {"226:A0 226 226:B0 226:C0 226", "226:A1 226:B1 226:C1", "226:A2 226:B2 226:C2"}},
        {"split a merged column into merged columns",
         [](TReportControl &rc) {
             select(rc, {{0, 0}, {1, 0}});
             rc.MergeSelectedCells();
             // The split runs through every line of the block: 226 / 2 = 113 in both lines. Each
             // new column is a merged block with its own owner, and the text stays in the first
             // one.
             rc.SplitCellColumns(2);
         },
         {"113*:A0A1 113* 226:B0 226:C0", "113^ 113^ 226:B1 226:C1", "226:A2 226:B2 226:C2"}},
        {"unmerge",
         [](TReportControl &rc) {
             select(rc, {{0, 0}, {1, 0}});
             rc.MergeSelectedCells();
             // Unmerging does not undo the joining of the texts: the former owner keeps A0A1 and
             // the released cell stays empty.
             rc.UnmergeCell();
         },
         {"226:A0A1 226:B0 226:C0", "226 226:B1 226:C1", "226:A2 226:B2 226:C2"}},
    };
    for (const Case &c : cases) {
        TReportControl rc;
        rc.BuildNewTable(3, 3);
        // The texts name their origin, the letter for the column and the digit for the line, so B2
        // is the second cell of the third line. This shows in the result which cell survived and
        // in what order texts were joined.
        for (int l = 0; l < 3; ++l)
            for (int k = 0; k < 3; ++k)
                rc.Line(l)->Cell(k)->SetCellText(QString(QChar('A' + k)) + QString::number(l));
        rc.UpdateLines();
        c.act(rc);
        EXPECT_EQ(shape(rc), c.expected) << c.name;
        // Whatever the operation, the table reads back the same.
        TReportControl again;
        // Writes the table and reads it into a second control, so the owner and slave links, the
        // widths and the texts must all survive the stored form. A link left half undone by an
        // operation can show up here even if the first comparison passed.
        ASSERT_TRUE(again.ReadTemplate(rc.TemplateBytes())) << c.name;
        EXPECT_EQ(shape(again), c.expected) << c.name;
    }
}

// Splitting may give fewer parts than asked for. Ten parts of 100 pixels would be 10 wide each;
// the result is eight parts, since 100 / 12 = 8 with 4 left over, and the second part takes the
// remainder: 12 + 4 = 16. The sum stays 100, so the rest of the line does not shift.
TEST(ReportControl, SplitIntoNarrowParts)
{
    TReportControl rc;
    rc.BuildNewTable(1, 1);
    TReportCell *c = rc.Line(0)->Cell(0);
    c->SetCellWidth(100);
    rc.UpdateLines();
    select(rc, {{0, 0}});
    rc.SplitCellColumns(10);
    EXPECT_EQ(widths(rc.Line(0)), QList<int>({12, 16, 12, 12, 12, 12, 12, 12}));
    // Too narrow to split: nothing happens.
    TReportControl small;
    small.BuildNewTable(1, 1);
    // A cell of 10 pixels cannot hold even two parts of 12, so the call must leave the line with
    // its one cell.
    small.Line(0)->Cell(0)->SetCellWidth(10);
    select(small, {{0, 0}});
    small.SplitCellColumns(5);
    EXPECT_EQ(small.Line(0)->CellCount(), 1);
}

TEST(ReportControl, ARefusedMergeKeepsTheSelection)
{
    TReportControl rc;
    rc.BuildNewTable(3, 3);
    select(rc, {{0, 0}, {1, 0}});
    rc.MergeSelectedCells();
    select(rc, {{0, 0}, {2, 1}});     // the owner (with its slave) and a cell elsewhere
    // A copy taken before the attempt. The comparison afterwards covers the cells and their order,
    // so a refused merge may not clear, sort or extend the selection.
    const QList<TReportCell *> before = rc.Selection();
    rc.MergeSelectedCells();
    EXPECT_EQ(rc.Selection(), before);
}

TEST(ReportControl, FreedCellsLeaveTheSelectionAndTheLastSelectedCell)
{
    // In each case selected cells are freed by the action itself, which is when stale pointers can
    // stay behind. Merging side by side counts too, because the second cell is removed from the
    // line.
    struct Case {
        const char *name;
        std::function<void(TReportControl &)> act;
    } cases[] = {
        {"merge", [](TReportControl &rc) { select(rc, {{0, 0}, {0, 1}}); rc.MergeSelectedCells(); }},
        {"delete cells", [](TReportControl &rc) { select(rc, {{0, 0}, {0, 1}}); rc.DeleteSelectedCells(); }},
        {"delete lines", [](TReportControl &rc) { select(rc, {{0, 0}, {0, 1}}); rc.DeleteSelectedLines(); }},
        {"clear", [](TReportControl &rc) { select(rc, {{0, 0}, {0, 1}}); rc.ClearTable(); }},
    };
    for (const Case &c : cases) {
        TReportControl rc;
        rc.BuildNewTable(3, 2);
        c.act(rc);
        // Collects the cells the table still owns. The pointers held by the control are only
        // looked up in this set and not followed, so a stale one fails the test and is not read.
        QSet<TReportCell *> alive;
        for (TReportLine *line : rc.Lines())
            for (TReportCell *cell : line->FCells)
                alive.insert(cell);
        for (TReportCell *s : rc.Selection())
            EXPECT_TRUE(alive.contains(s)) << c.name;
        EXPECT_TRUE(!rc.LastSelectedCell || alive.contains(rc.LastSelectedCell)) << c.name;
        EXPECT_TRUE(!rc.SelectionMark || alive.contains(rc.SelectionMark)) << c.name;
        // Every command on what remains still works.
        rc.SetSelectionText(QStringLiteral("x"));
        // After the clear case there is no line and no selection left, so these commands must also
        // cope with an empty table.
        rc.AppendCell();
        rc.UpdateLines();
    }
}

TEST(ReportControl, SelectionProperties)
{
    TReportControl rc;
    rc.BuildNewTable(2, 2);
    select(rc, {{0, 0}, {1, 1}});
    // Four visibility flags, then four widths, both in the order left, top, right, bottom. The top
    // width 2 and the bottom width 3 enter the line height checked at the end.
    rc.SetSelectionBorders(false, true, false, true, 1, 2, 1, 3);
    rc.SetSelectionAlignment(2, 0);
    rc.SetSelectionColours(0x0000FF, 0x00FF00);
    rc.SetSelectionDisplayFormat(QStringLiteral("0.00"));
    rc.SetSelectionDiagonals(LeftDiagonal1);
    // Size 18 gives a text row of 24 pixels. The line height becomes 24 + 2 for the inner margins
    // + 2 and 3 for the edges = 31, and no UpdateLines is called here, so the selection setters
    // must lay out the table themselves.
    const print::LogFont big = print::logFontFor(QStringLiteral("黑体"), 18, true, false, false);
    rc.SetSelectionFont(big);
    for (auto [l, c] : {std::pair{0, 0}, std::pair{1, 1}}) {
        TReportCell *cell = rc.Line(l)->Cell(c);
        EXPECT_FALSE(cell->FLeftEdge.visible);
        EXPECT_EQ(cell->FBottomEdge.width, 3);
        EXPECT_EQ(cell->FHorzAlign, 2);
        EXPECT_EQ(cell->FVertAlign, 0);
        EXPECT_EQ(cell->FTextColor, 0x0000FFu);
        EXPECT_EQ(cell->FBackColor, 0x00FF00u);
        EXPECT_EQ(cell->FCellDispformat, QStringLiteral("0.00"));
        EXPECT_EQ(cell->FDiagonal, quint32(LeftDiagonal1));
        EXPECT_EQ(cell->FLogFont, big);
    }
    // The neighbour that was not selected keeps the default white, although it is in the same line
    // as a changed cell.
    EXPECT_EQ(rc.Line(0)->Cell(1)->FBackColor, 0xFFFFFFu);
    // The taller font and the wider edges grow the lines.
    EXPECT_EQ(rc.Line(0)->LineHeight(), 24 + 2 + 2 + 3);
}

TEST(ReportControl, TemplateFiles)
{
    QTemporaryDir dir;
    TReportControl rc;
    rc.BuildNewTable(2, 2);
    rc.Line(0)->Cell(0)->SetCellText(QStringLiteral("档案资料"));
    // The file name has Chinese characters too, so the path as well as the content has to pass
    // through unharmed.
    const QString file = dir.filePath(QStringLiteral("档案资料报表.Rep"));
    rc.SaveTemplateFile(file);
    TReportControl other;
    ASSERT_TRUE(other.LoadTemplateFile(file));
    EXPECT_EQ(other.Line(0)->Cell(0)->FCellText, QStringLiteral("档案资料"));
    // A file that cannot be opened is reported by an exception, not by a false result, and saving
    // into a folder that does not exist does the same. Callers have to catch core::Error.
    EXPECT_THROW(other.LoadTemplateFile(dir.filePath(QStringLiteral("missing.Rep"))), core::Error);
    EXPECT_THROW(rc.SaveTemplateFile(dir.filePath(QStringLiteral("no/such/folder.Rep"))), core::Error);
}

// The mouse: presses near edges drag them, elsewhere they select.
TEST(ReportControl, PressesSelectOrDragEdges)
{
    TReportControl rc;
    rc.BuildNewTable(3, 3);
    rc.show();
    TReportCell *c00 = rc.Line(0)->Cell(0);
    const int right = c00->FCellRect.right;   // 303
    const int y = c00->FCellRect.top + 8;

    // 4 pixels left of the right edge: a selection.
    QTest::mousePress(&rc, Qt::LeftButton, {}, QPoint(right - 4, y));
    QTest::mouseRelease(&rc, Qt::LeftButton, {}, QPoint(right - 4, y));
    EXPECT_EQ(rc.Selection(), QList<TReportCell *>({c00}));
    EXPECT_EQ(rc.LastSelectedCell, c00);

    // Shift adds; Ctrl + Shift starts again.
    TReportCell *c11 = rc.Line(1)->Cell(1);
    QTest::mouseClick(&rc, Qt::LeftButton, Qt::ShiftModifier, inside(c11));
    EXPECT_EQ(rc.Selection().size(), 2);
    QTest::mouseClick(&rc, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, inside(c11));
    EXPECT_EQ(rc.Selection(), QList<TReportCell *>({c11}));

    // Rubber band from (0,0) to (1,1).
    QTest::mousePress(&rc, Qt::LeftButton, {}, inside(c00));
    QTest::mouseMove(&rc, inside(c11));
    QTest::mouseRelease(&rc, Qt::LeftButton, {}, inside(c11));
    EXPECT_EQ(rc.Selection().size(), 4);

    // 3 pixels left of the right edge with nothing selected: the whole column edge moves.
    rc.ClearSelection();
    QTest::mousePress(&rc, Qt::LeftButton, {}, QPoint(right - 3, y));
    // The edge goes to the pointer, not by the distance the pointer travelled: pressed at 300 and
    // released at 343, it ends at 343, so the width is 343 - 77 = 266. The next cell gives up the
    // same 40 pixels, 226 - 40 = 186, and its right edge stays in place.
    QTest::mouseMove(&rc, QPoint(right + 40, y));
    QTest::mouseRelease(&rc, Qt::LeftButton, {}, QPoint(right + 40, y));
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(widths(rc.Line(l)), QList<int>({266, 186, 226})) << l;
        EXPECT_EQ(rc.Line(l)->Cell(1)->FCellRect.right, 77 + 2 * 226);
    }
    EXPECT_TRUE(rc.Selection().isEmpty());

    // With a cell of the middle row selected the edge moves only in that row.
    select(rc, {{1, 0}});
    const int right1 = rc.Line(1)->Cell(0)->FCellRect.right;
    const int y1 = rc.Line(1)->Cell(0)->FCellRect.top + 8;
    QTest::mousePress(&rc, Qt::LeftButton, {}, QPoint(right1 - 2, y1));
    // The pointer ends at 343 - 30 = 313, so the first cell is 313 - 77 = 236 wide and the second
    // 452 - 236 = 216. From here on the edges of the lines are no longer aligned.
    QTest::mouseMove(&rc, QPoint(right1 - 30, y1));
    QTest::mouseRelease(&rc, Qt::LeftButton, {}, QPoint(right1 - 30, y1));
    EXPECT_EQ(widths(rc.Line(1)), QList<int>({236, 216, 226}));
    EXPECT_EQ(widths(rc.Line(0)), QList<int>({266, 186, 226}));

    // The edge stops 10 pixels before the next cell's right edge.
    rc.ClearSelection();
    QTest::mousePress(&rc, Qt::LeftButton, {}, QPoint(77 + 266 - 1, y));
    // The second cell ends at 77 + 452 = 529, so the edge stops at 519 although the pointer goes
    // on to 700. The first cell becomes 519 - 77 = 442 wide and the second keeps 10, the smallest
    // width a cell can have.
    QTest::mouseMove(&rc, QPoint(700, y));
    QTest::mouseRelease(&rc, Qt::LeftButton, {}, QPoint(700, y));
    EXPECT_EQ(widths(rc.Line(0)), QList<int>({266 + 176, 10, 226}));
}

TEST(ReportControl, BottomEdgeDragAndZoom)
{
    TReportControl rc;
    rc.BuildNewTable(2, 2);
    rc.show();
    TReportLine *line = rc.Line(0);
    const int bottom = line->FLineTop + line->LineHeight();
    QTest::mousePress(&rc, Qt::LeftButton, {}, QPoint(120, bottom - 2));
    QTest::mouseMove(&rc, QPoint(120, bottom + 30));
    QTest::mouseRelease(&rc, Qt::LeftButton, {}, QPoint(120, bottom + 30));
    EXPECT_EQ(line->LineHeight(), 50);
    EXPECT_EQ(rc.Line(1)->FLineTop, 77 + 50);
    // Dragged up above its text: the line keeps what its text needs; never closer than 5 px.
    QTest::mousePress(&rc, Qt::LeftButton, {}, QPoint(120, 77 + 50 - 1));
    QTest::mouseMove(&rc, QPoint(120, 10));
    QTest::mouseRelease(&rc, Qt::LeftButton, {}, QPoint(120, 10));
    // The dragged height and the resulting height are separate: the drag is stored as 5, while the
    // line stays at the 20 its text row needs. The larger of the two decides.
    EXPECT_EQ(line->FDragHeight, 5);
    EXPECT_EQ(line->LineHeight(), 20);

    // At another zoom a press only sets the zoom back.
    rc.SetZoom(150);
    const QList<TReportCell *> before = rc.Selection();
    // At zoom 150 this point is (133, 100) on the page, over the table, so a press handled as
    // usual could have changed the selection.
    QTest::mouseClick(&rc, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(rc.Zoom(), 100);
    EXPECT_EQ(rc.width(), 794);
    EXPECT_EQ(rc.Selection(), before);
}

TEST(ReportControl, HitTestOfAMergedBlockIsItsOwner)
{
    TReportControl rc;
    rc.BuildNewTable(2, 3);
    select(rc, {{0, 0}, {1, 0}, {2, 0}});
    rc.MergeSelectedCells();
    rc.ClearSelection();
    TReportCell *owner = rc.Line(0)->Cell(0);
    // The point is in the third line, in a slave's own area. The block is drawn and edited through
    // its owner, so a hit on a slave has to lead there; otherwise a click would select a cell that
    // shows nothing.
    EXPECT_EQ(rc.CellAtPoint(inside(rc.Line(2)->Cell(0))), owner);
    EXPECT_EQ(rc.CellAtPoint(QPoint(5, 5)), nullptr);
    rc.show();
    QTest::mouseClick(&rc, Qt::LeftButton, {}, inside(rc.Line(2)->Cell(0)));
    EXPECT_EQ(rc.Selection(), QList<TReportCell *>({owner}));
}

TEST(ReportControl, TypingIntoACell)
{
    TReportControl rc;
    rc.BuildNewTable(2, 2);
    rc.show();
    TReportCell *cell = rc.Line(0)->Cell(0);
    QTest::mouseDClick(&rc, Qt::LeftButton, {}, inside(cell));
    ASSERT_TRUE(rc.CellEditorVisible());
    // The cell text is checked while the editor is still open: each key press is written to the
    // cell at once and not only on closing.
    typeText(rc.CellEditor(), QStringLiteral("档案"));
    EXPECT_EQ(cell->FCellText, QStringLiteral("档案"));
    // A line break grows the line at once, and the editor follows the text rect.
    QTest::keyClick(rc.CellEditor(), Qt::Key_Return);
    typeText(rc.CellEditor(), QStringLiteral("资料"));
    EXPECT_EQ(cell->FCellText, QStringLiteral("档案\r\n资料"));
    EXPECT_EQ(rc.Line(0)->LineHeight(), 36);
    // The editor's geometry is in control coordinates and the text rectangle in page pixels, hence
    // the mapping. The editor is 2 pixels wider than that rectangle, which is inset by one more
    // pixel on either side than the width used for breaking lines.
    const QRect editor = rc.CellEditor()->geometry();
    const QRect text = rc.ToControl(cell->FTextRect);
    EXPECT_EQ(editor.topLeft(), text.topLeft());
    EXPECT_EQ(editor.height(), text.height());
    EXPECT_EQ(editor.width(), cell->FCellWidth - 2 * cell->FLeftMargin);   // the width lines break in
    // Input stops at 3000 bytes.
    rc.CellEditor()->setPlainText(QString(2000, QChar(0x6C49)));
    // The limit counts GBK bytes, not characters. 2000 Chinese characters of 2 bytes each make
    // 4000 bytes, so 1500 of them remain.
    EXPECT_EQ(text::gbkWidth(cell->FCellText), 3000);
    // The next press takes the text and closes the editor.
    rc.CellEditor()->setPlainText(QStringLiteral("编号"));
    QTest::mouseClick(&rc, Qt::LeftButton, {}, inside(rc.Line(1)->Cell(1)));
    EXPECT_FALSE(rc.CellEditorVisible());
    EXPECT_EQ(cell->FCellText, QStringLiteral("编号"));
    QTest::mouseDClick(&rc, Qt::LeftButton, {}, inside(cell));
    rc.CloseCellEditor();
    EXPECT_FALSE(rc.CellEditorVisible());
}

// The editor shows each line where the cell will paint it: lines a font height apart, broken in
// the cell's text width, nothing scrolled out of sight, and the editor inside the cell however
// tall the text grows (a line break, a wrap, a merged block, a large font).
TEST(ReportControl, TheEditorShowsTheLinesWhereTheCellPaintsThem)
{
    // The function prepares the table and returns the cell to edit. It has to leave the layout up
    // to date, because the double click is aimed with the cell's rectangle.
    struct Case {
        const char *name;
        std::function<TReportCell *(TReportControl &)> cell;
        QStringList typed;      // pieces typed with Enter between them
    } cases[] = {
        {"Enter in a cell of the table", [](TReportControl &rc) { return rc.Line(1)->Cell(1); },
         {QStringLiteral("档案"), QStringLiteral("资料"), QStringLiteral("编号")}},
        {"Enter first in an empty cell", [](TReportControl &rc) { return rc.Line(1)->Cell(1); },
         {QString(), QStringLiteral("杭州市档案馆上海分部"), QStringLiteral("金华")}},
        {"a text that wraps in a narrow cell",
         [](TReportControl &rc) {
             // A width of 40 leaves 40 - 10 = 30 pixels for text, room for one 16-pixel character
             // per line. The first piece alone therefore wraps into ten lines without a single
             // Enter.
             rc.Line(1)->Cell(0)->SetCellWidth(40);
             rc.UpdateLines();
             return rc.Line(1)->Cell(0);
         },
         {QStringLiteral("杭州市档案馆上海分部"), QStringLiteral("ab cd")}},
        {"a merged block whose text outgrows it",
         [](TReportControl &rc) {
             // The block starts 40 pixels high, and four lines need 4 * 16 + 4 = 68. The missing
             // 28 go to the line of the last slave, so the editor has to grow with a line other
             // than the one it started in.
             select(rc, {{1, 2}, {2, 2}});
             rc.MergeSelectedCells();
             rc.ClearSelection();
             return rc.Line(1)->Cell(2);
         },
         {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四")}},
        {"a large font at the bottom",
         [](TReportControl &rc) {
             TReportCell *c = rc.Line(2)->Cell(1);
             c->SetCellFont(print::logFontFor(QStringLiteral("黑体"), 22, true, false, false));
             c->FVertAlign = 2;
             c->SetBottomEdgeWidth(2);
             // The alignment is set directly on the field, which lays out nothing, so the lines
             // are updated before the cell is handed back.
             rc.UpdateLines();
             return c;
         },
         {QStringLiteral("总计"), QStringLiteral("金额")}},
    };
    for (const Case &c : cases) {
        TReportControl rc;
        rc.BuildNewTable(3, 4);
        rc.show();
        TReportCell *cell = c.cell(rc);
        QTest::mouseDClick(&rc, Qt::LeftButton, {}, inside(cell));
        ASSERT_TRUE(rc.CellEditorVisible()) << c.name;
        QTextEdit *ed = rc.CellEditor();
        for (int k = 0; k < c.typed.size(); ++k) {
            if (k > 0)
                QTest::keyClick(ed, Qt::Key_Return);
            typeText(ed, c.typed[k]);
            // Lets pending events of the editor and the control run before positions are read, so
            // that the checks see the settled state after each piece.
            QCoreApplication::processEvents();
            const QString where = QStringLiteral("%1, piece %2").arg(QLatin1String(c.name)).arg(k);
            EXPECT_TRUE(rc.ToControl(cell->FCellRect).contains(ed->geometry())) << where.toStdString();
            EXPECT_EQ(ed->verticalScrollBar()->value(), 0) << where.toStdString();
            // The caret moves over lines a font height apart, as many as the cell has.
            const int lh = print::lineHeight(cell->FLogFont);
            int lines = 0;
            // A block is a paragraph ended by Enter and may wrap into several lines. Its top must
            // equal the number of lines before it times the font height, so extra spacing or a
            // document margin would show here. A block without laid-out lines still counts as one,
            // as an empty line does in the cell.
            for (QTextBlock b = ed->document()->begin(); b.isValid(); b = b.next()) {
                const QRectF box = ed->document()->documentLayout()->blockBoundingRect(b);
                EXPECT_EQ(qRound(box.top()), lines * lh) << where.toStdString() << " block " << b.blockNumber();
                lines += std::max(1, b.layout()->lineCount());
            }
            EXPECT_EQ(lines * lh, cell->FTextRect.bottom - cell->FTextRect.top) << where.toStdString();
        }
        // Enter started a new line of the cell text each time.
        EXPECT_EQ(cell->FCellText, c.typed.join(QStringLiteral("\r\n"))) << c.name;
        // What shows while typing is what the cell paints: the editor adds only its caret.
        ed->setCursorWidth(0);
        const QRect area = rc.ToControl(cell->FCellRect);
        // Grabbing the control also draws its child widgets, so this image has the open editor in
        // it and the later one only the painted cell. They must be equal pixel for pixel.
        const QImage editing = rc.grab(area).toImage();
        rc.CloseCellEditor();
        EXPECT_EQ(editing, rc.grab(area).toImage()) << c.name;
    }
}

TEST(ReportControl, RightClickSelectsTheCellUnderIt)
{
    TReportControl rc;
    rc.BuildNewTable(2, 2);
    rc.show();
    select(rc, {{0, 0}, {0, 1}});
    const QPoint p1 = inside(rc.Line(0)->Cell(1));
    // The event is sent directly with the local and the global position. A right click on a cell
    // that is already selected keeps the whole selection, so a menu command can act on both cells.
    QContextMenuEvent onSelected(QContextMenuEvent::Mouse, p1, rc.mapToGlobal(p1));
    QApplication::sendEvent(&rc, &onSelected);
    EXPECT_EQ(rc.Selection().size(), 2);
    const QPoint p2 = inside(rc.Line(1)->Cell(1));
    QContextMenuEvent elsewhere(QContextMenuEvent::Mouse, p2, rc.mapToGlobal(p2));
    QApplication::sendEvent(&rc, &elsewhere);
    // Outside the selection the cell under the pointer replaces it and is not added to it.
    EXPECT_EQ(rc.Selection(), QList<TReportCell *>({rc.Line(1)->Cell(1)}));
}
