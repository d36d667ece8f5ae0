// Cells and lines: heights, rectangles, merging, copying, and what a cell paints on screen and
// on paper; the line breaking every device shares.

#include "ReportFixtures.h"

#include "platform/print/TextLayout.h"

#include <QPainter>
#include <QRandomGenerator>

using namespace reporttest;

namespace {

// A run-time style table (no control): lines of n cells of the given width from x = 10.
struct Table {
    QList<TReportLine *> lines;
    Table(int rows, int cols, int width = 100)
    {
        for (int r = 0; r < rows; ++r) {
            auto *line = new TReportLine;
            line->CreateCells(10, cols, cols * width);
            lines.append(line);
        }
        layout();
    }
    ~Table() { FreeLines(lines); }
    void layout() { LayoutLines(lines, 10); }
    TReportCell *at(int r, int c) const { return lines[r]->Cell(c); }
};

QImage paint(const Table &t, bool printing)
{
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (TReportLine *line : t.lines)
        for (TReportCell *c : line->FCells)
            c->PaintCell(p, printing);
    return img;
}

bool dark(const QImage &img, int x, int y) { return qGray(img.pixel(x, y)) < 100; }
bool grey(const QImage &img, int x, int y) { return img.pixelColor(x, y) == QColor(192, 192, 192); }
bool white(const QImage &img, int x, int y) { return img.pixel(x, y) == qRgb(255, 255, 255); }

} // namespace

TEST(ReportCell, LineBreaking)
{
    const print::LogFont f = print::defaultLogFont();
    const int han = print::textWidth(QStringLiteral("汉"), f);
    EXPECT_EQ(han, 16);
    struct Case {
        const char *name;
        QString text;
        int width;
        QStringList lines;
    } cases[] = {
        {"one line", QStringLiteral("档案"), 100, {QStringLiteral("档案")}},
        {"Chinese breaks between characters", QStringLiteral("档案资料报表"), 3 * han, {QStringLiteral("档案资"), QStringLiteral("料报表")}},
        {"CR LF ends a line", QStringLiteral("甲\r\n乙"), 100, {QStringLiteral("甲"), QStringLiteral("乙")}},
        {"a line break at the end adds no line", QStringLiteral("甲\r\n"), 100, {QStringLiteral("甲")}},
        {"an empty line in the middle counts", QStringLiteral("甲\r\n\r\n乙"), 100, {QStringLiteral("甲"), QString(), QStringLiteral("乙")}},
        {"words wrap at blanks", QStringLiteral("aaa bbb"), print::textWidth(QStringLiteral("aaa b"), f), {QStringLiteral("aaa"), QStringLiteral("bbb")}},
        {"a word wider than the line is broken", QStringLiteral("abcdefgh"), print::textWidth(QStringLiteral("abc"), f),
         {QStringLiteral("abc"), QStringLiteral("def"), QStringLiteral("gh")}},
        {"a narrow line still takes a character", QStringLiteral("汉字"), 3, {QStringLiteral("汉"), QStringLiteral("字")}},
        {"closing punctuation takes the character before it along", QStringLiteral("档案资料）。"), 4 * han,
         {QStringLiteral("档案资"), QStringLiteral("料）。")}},
        {"a narrow comma", QStringLiteral("档案资料,甲"), 4 * han, {QStringLiteral("档案资"), QStringLiteral("料,甲")}},
        {"blanks leading the text are no part of the line", QStringLiteral("  档。"), print::textWidth(QStringLiteral("  "), f) + han,
         {QStringLiteral("  档"), QStringLiteral("。")}},
        {"opening punctuation goes to the next line", QStringLiteral("档案资（料）"), 4 * han,
         {QStringLiteral("档案资"), QStringLiteral("（料）")}},
        {"a line of one character and a closing mark keeps the break", QStringLiteral("档。"), han,
         {QStringLiteral("档"), QStringLiteral("。")}},
        {"a carried character with its mark wider than the line breaks again", QStringLiteral("a甲）"),
         print::textWidth(QStringLiteral("a"), f) + han, {QStringLiteral("a"), QStringLiteral("甲"), QStringLiteral("）")}},
        {"the mark before a blank breaks as before", QStringLiteral("档案 。"), 2 * han,
         {QStringLiteral("档案"), QStringLiteral("。")}},
    };
    for (const Case &c : cases) {
        QStringList got;
        for (const print::TextLine &l : print::breakText(c.text, f, c.width))
            got << l.text;
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

// Random texts of Chinese characters, punctuation, words and blanks at random widths: the lines
// hold every character in order (blanks at a break excepted), and a line wider than the cell is
// one character.
TEST(ReportCell, LineBreakingKeepsEveryCharacterAndTheWidth)
{
    const print::LogFont f = print::defaultLogFont();
    const QString pieces[] = {QStringLiteral("档"), QStringLiteral("案"), QStringLiteral("，"), QStringLiteral("。"),
                              QStringLiteral("（"), QStringLiteral("）"), QStringLiteral("《"), QStringLiteral("》"),
                              QStringLiteral("abc"), QStringLiteral("x"), QStringLiteral(","), QStringLiteral("("),
                              QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("2026")};
    QRandomGenerator random(20261227);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int k = int(random.bounded(1, 24)); k > 0; --k)
            text += pieces[random.bounded(int(std::size(pieces)))];
        const int width = int(random.bounded(1, 120));
        QString joined;
        for (const print::TextLine &l : print::breakText(text, f, width)) {
            joined += l.text;
            const QString inked = QString(l.text).remove(QLatin1Char(' '));
            if (inked.size() > 1) {
                EXPECT_LE(print::textWidth(l.text, f), width) << qPrintable(text) << " at " << width;
            }
        }
        EXPECT_EQ(joined.remove(QLatin1Char(' ')), QString(text).remove(QLatin1Char(' ')))
            << qPrintable(text) << " at " << width;
    }
}

TEST(ReportCell, HeightsFollowTextEdgesAndWidth)
{
    struct Case {
        const char *name;
        int width;
        QString text;
        int top, bottom;
        int minHeight;
    } cases[] = {
        {"empty cell keeps a text row", 100, QString(), 1, 1, 16 + 4},
        {"one line", 100, QStringLiteral("档案"), 1, 1, 20},
        {"two lines", 100, QStringLiteral("甲\r\n乙"), 1, 1, 36},
        {"a trailing CR LF is one line more", 100, QStringLiteral("甲\r\n乙\r\n"), 1, 1, 52},
        {"wide edges", 100, QStringLiteral("档案"), 2, 3, 16 + 2 + 5},
        {"wrapping in a narrow cell", 10 + 32, QStringLiteral("档案资料"), 1, 1, 2 * 16 + 4},
        {"no room for text: edges and 18", 10, QStringLiteral("档案资料"), 2, 1, 2 + 18 + 1},
    };
    for (const Case &c : cases) {
        Table t(1, 1);
        TReportCell *cell = t.at(0, 0);
        cell->SetCellWidth(c.width);
        cell->SetTopEdgeWidth(c.top);
        cell->SetBottomEdgeWidth(c.bottom);
        cell->SetCellText(c.text);
        t.layout();
        EXPECT_EQ(cell->FMinHeight, c.minHeight) << c.name;
        EXPECT_EQ(t.lines[0]->LineHeight(), c.minHeight) << c.name;
    }
}

TEST(ReportCell, WidthsAreAtLeastTen)
{
    Table t(1, 1);
    TReportCell *c = t.at(0, 0);
    c->SetCellWidth(3);
    EXPECT_EQ(c->FCellWidth, 10);
    c->FMinHeight = 999;
    c->SetCellWidth(10);      // unchanged width: nothing recalculated
    EXPECT_EQ(c->FMinHeight, 999);
}

TEST(ReportCell, RectanglesAndAlignment)
{
    struct Case {
        const char *name;
        int vertical;
        int drag;
        TRect text;
    } cases[] = {
        {"top", 0, 40, {10 + 5 + 1, 10 + 1 + 1, 110 - 5 - 1, 10 + 20 - 1 - 1}},
        {"middle moves by half the spare height", 1, 40, {16, 12 + 10, 104, 28 + 10}},
        {"bottom moves by all of it", 2, 40, {16, 12 + 20, 104, 28 + 20}},
        {"middle of an odd spare height rounds up", 1, 41, {16, 12 + 11, 104, 28 + 11}},
    };
    for (const Case &c : cases) {
        Table t(1, 1);
        TReportCell *cell = t.at(0, 0);
        cell->FVertAlign = c.vertical;
        t.lines[0]->SetDragHeight(c.drag);
        t.layout();
        EXPECT_EQ(cell->FCellRect, (TRect{10, 10, 110, 10 + c.drag})) << c.name;
        EXPECT_EQ(cell->FTextRect, c.text) << c.name;
    }
    // Lines stack from the top, each as high as its tallest cell or its dragged height.
    Table t(3, 2);
    t.at(1, 1)->SetCellText(QStringLiteral("甲\r\n乙"));
    t.lines[2]->SetDragHeight(5);   // lower than its text needs: no effect
    t.layout();
    EXPECT_EQ(t.lines[1]->FLineTop, 30);
    EXPECT_EQ(t.lines[2]->FLineTop, 66);
    EXPECT_EQ(t.lines[2]->LineHeight(), 20);
    EXPECT_EQ(t.lines[1]->FLineRect, (TRect{10, 30, 210, 66}));
}

TEST(ReportCell, MergingVertically)
{
    Table t(3, 1);
    TReportCell *owner = t.at(0, 0), *s1 = t.at(1, 0), *s2 = t.at(2, 0);
    owner->SetCellText(QStringLiteral("A"));
    s1->SetCellText(QStringLiteral("B"));
    owner->AddSlaveCell(s1);
    owner->AddSlaveCell(s2);
    t.layout();
    EXPECT_EQ(owner->FCellText, QStringLiteral("AB"));
    EXPECT_TRUE(s1->FCellText.isEmpty());
    EXPECT_EQ(s1->FOwnerCell, owner);
    EXPECT_EQ(owner->FCellRect, (TRect{10, 10, 110, 10 + 3 * 20}));
    // The owner's text rect is inset by the margin only on the right.
    EXPECT_EQ(owner->FTextRect.right, 110 - 5);
    EXPECT_EQ(t.at(1, 0)->FTextRect.right, 110 - 5 - 1);

    // Text taller than the block: the extra height goes to the bottom-most slave's line.
    owner->SetCellText(QStringLiteral("甲\r\n乙\r\n丙\r\n丁\r\n戊"));
    t.layout();
    const int needed = 5 * 16 + 4;
    EXPECT_EQ(t.lines[0]->LineHeight(), 20);
    EXPECT_EQ(t.lines[1]->LineHeight(), 20);
    EXPECT_EQ(t.lines[2]->LineHeight(), needed - 40);
    EXPECT_EQ(owner->FCellRect.bottom - owner->FCellRect.top, needed);

    // Unmerging keeps the joined text in the owner.
    owner->ReleaseSlaves();
    t.layout();
    EXPECT_EQ(owner->SlaveCount(), 0);
    EXPECT_EQ(s1->FOwnerCell, nullptr);
    EXPECT_TRUE(s1->FCellText.isEmpty());
    EXPECT_EQ(t.lines[2]->LineHeight(), 20);
}

TEST(ReportCell, MergeTakesOverTheSlavesOfTheMergedCell)
{
    Table t(3, 1);
    t.at(1, 0)->AddSlaveCell(t.at(2, 0));
    t.at(0, 0)->AddSlaveCell(t.at(1, 0));
    EXPECT_EQ(t.at(0, 0)->SlaveCount(), 2);
    EXPECT_EQ(t.at(2, 0)->FOwnerCell, t.at(0, 0));
    EXPECT_EQ(t.at(1, 0)->SlaveCount(), 0);
    // A slave merged into a second owner leaves the first one's list.
    Table u(1, 1);
    u.at(0, 0)->AddSlaveCell(t.at(2, 0));
    EXPECT_FALSE(t.at(0, 0)->FSlaveCells.contains(t.at(2, 0)));
    EXPECT_EQ(t.at(2, 0)->FOwnerCell, u.at(0, 0));
    FreeLines(u.lines);   // the owner goes first: its slave forgets it
    EXPECT_EQ(t.at(2, 0)->FOwnerCell, nullptr);
}

// A table half read from a damaged stream: the owner lists its slaves, whose owner links were
// never set, and a later slave names an owner that does not list it. Freeing it (last line
// first) must not follow a link to a freed cell (the sanitizer run sees it).
TEST(ReportCell, FreeingUndoesOneSidedLinks)
{
    auto *t = new Table(4, 1);
    t->at(0, 0)->FSlaveCells = {t->at(1, 0), t->at(2, 0)};
    t->at(3, 0)->FOwnerCell = t->at(1, 0);
    FreeLines(t->lines);
    EXPECT_TRUE(t->lines.isEmpty());
    delete t;

    // Cells outside the freed lines forget the freed ones.
    Table kept(1, 1);
    Table freed(1, 1);
    freed.at(0, 0)->AddSlaveCell(kept.at(0, 0));
    FreeLines(freed.lines);
    EXPECT_EQ(kept.at(0, 0)->FOwnerCell, nullptr);
}

TEST(ReportCell, CopyingKeepsLayoutNotContent)
{
    Table t(2, 1);
    TReportCell *src = t.at(1, 0);
    t.at(0, 0)->AddSlaveCell(src);
    src->FCellDispformat = QStringLiteral("0.00");
    src->SetPicture(bitmapFile(2, 2, 24));
    src->SetBottomEdgeWidth(2);
    src->FBackColor = 0x123456;
    auto *line = new TReportLine;
    t.lines.append(line);
    line->CopyLine(t.lines[1], false);
    TReportCell *copy = line->Cell(0);
    EXPECT_EQ(line->FMinHeight, 20);
    EXPECT_EQ(copy->FBottomEdge.width, 2);
    EXPECT_EQ(copy->FBackColor, 0x123456u);
    EXPECT_TRUE(copy->FCellDispformat.isEmpty());
    EXPECT_FALSE(copy->FbmpYn);
    // Without keeping the link the owner merges the copy (at the end of its list).
    EXPECT_EQ(copy->FOwnerCell, t.at(0, 0));
    EXPECT_EQ(t.at(0, 0)->FSlaveCells.last(), copy);
    // Keeping the link inserts it before the source, the owner's text untouched.
    t.at(0, 0)->FCellText = QStringLiteral("T");
    auto *kept = new TReportCell;
    kept->SetOwnerLine(line);
    line->FCells.append(kept);
    kept->CopyCell(src, true);
    EXPECT_EQ(t.at(0, 0)->FSlaveCells.indexOf(kept), t.at(0, 0)->FSlaveCells.indexOf(src) - 1);
    EXPECT_EQ(t.at(0, 0)->FCellText, QStringLiteral("T"));
}

TEST(ReportCell, ScreenShowsHiddenEdgesAsAGreyGridPaperDoesNot)
{
    Table t(2, 2);
    for (TReportLine *line : t.lines)
        for (TReportCell *c : line->FCells) {
            c->SetLeftEdgeVisible(false);
            c->SetTopEdgeVisible(false);
            c->SetRightEdgeVisible(false);
            c->SetBottomEdgeVisible(false);
        }
    t.layout();
    const QImage screen = paint(t, false);
    const QImage paper = paint(t, true);
    // Cell (1,1) spans x 110..210, y 30..50.
    struct Probe {
        const char *name;
        int x, y;
        bool greyOnScreen;
    } probes[] = {
        {"right edge of an inner cell", 210, 40, true},
        {"bottom edge of an inner cell", 160, 50, true},
        {"left edge of the first cell of a line", 10, 40, true},
        {"top edge of the first line", 60, 10, true},
        {"left edge of a second cell (its neighbour's right edge)", 110, 40, true},
        {"inside a cell", 150, 40, false},
    };
    for (const Probe &p : probes) {
        EXPECT_EQ(grey(screen, p.x, p.y), p.greyOnScreen) << p.name;
        EXPECT_TRUE(white(paper, p.x, p.y)) << p.name;
    }
    // A hidden top edge of a second line shows only because the line above draws its bottom.
    Table u(2, 1);
    u.at(1, 0)->SetTopEdgeVisible(false);
    u.at(0, 0)->SetBottomEdgeVisible(false);
    u.layout();
    EXPECT_TRUE(grey(paint(u, false), 60, 30));
    EXPECT_TRUE(white(paint(u, true), 60, 30));
}

TEST(ReportCell, PaintsFillEdgesDiagonalsAndText)
{
    Table t(1, 1, 200);
    TReportCell *c = t.at(0, 0);
    c->SetCellText(QStringLiteral("档案"));
    c->FBackColor = 0x0000FF;       // red
    c->SetRightEdgeWidth(3);
    c->FHorzAlign = 2;
    t.lines[0]->SetDragHeight(60);
    t.layout();
    const QImage img = paint(t, true);
    EXPECT_EQ(img.pixelColor(60, 60), QColor(255, 0, 0));            // fill
    EXPECT_TRUE(dark(img, 10, 40));                                   // left edge
    EXPECT_TRUE(dark(img, 211, 40) && dark(img, 209, 40));            // 3-pixel right edge
    // The text sits at the right of its rectangle, in the middle of the line.
    int darkLeft = 400, darkRight = 0, darkTop = 300, darkBottom = 0;
    for (int y = 12; y < 68; ++y)
        for (int x = 12; x < 205; ++x)
            if (img.pixelColor(x, y).red() < 100 && img.pixelColor(x, y).green() < 100) {
                darkLeft = std::min(darkLeft, x);
                darkRight = std::max(darkRight, x);
                darkTop = std::min(darkTop, y);
                darkBottom = std::max(darkBottom, y);
            }
    EXPECT_GT(darkLeft, 150);
    EXPECT_LE(darkRight, 210 - 5 - 1);
    EXPECT_GE(darkTop, 10 + 20);
    EXPECT_LE(darkBottom, 10 + 40 + 2);
}

TEST(ReportCell, Diagonals)
{
    struct Case {
        quint32 bit;
        int x, y;       // a point on the stroke in a cell of 10..110 x 10..50
    } cases[] = {
        {LeftDiagonal1, 60, 30},
        {LeftDiagonal2, 60, 20},
        {LeftDiagonal3, 35, 30},
        {RightDiagonal1, 60, 30},
        {RightDiagonal2, 60, 20},
        {RightDiagonal3, 85, 30},
    };
    for (const Case &c : cases) {
        Table t(1, 1);
        t.at(0, 0)->FDiagonal = c.bit;
        t.lines[0]->SetDragHeight(40);
        t.layout();
        const QImage img = paint(t, true);
        bool found = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                found = found || dark(img, c.x + dx, c.y + dy);
        EXPECT_TRUE(found) << c.bit;
        // Only that stroke: the opposite corner region stays white.
        Table none(1, 1);
        none.lines[0]->SetDragHeight(40);
        none.layout();
        EXPECT_TRUE(white(paint(none, true), c.x, c.y)) << c.bit;
    }
}

TEST(ReportCell, ColoursAndSystemColours)
{
    EXPECT_EQ(colorOfRef(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(colorOfRef(0xFF0000), QColor(0, 0, 255));
    EXPECT_TRUE(colorOfRef(0xFF000005).isValid());   // window colour
}

namespace {

// The left and right ends of the dark pixels of an image (-1 when there are none).
std::pair<int, int> inkColumns(const QImage &img)
{
    int left = -1, right = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 160) {
                if (left < 0) left = x;
                right = x;
                break;
            }
    return {left, right};
}

} // namespace

// A text that ends at its cell's right edge is drawn whole at every zoom of the preview: it
// takes as much ink as the same text drawn from the left of a wide cell.
TEST(ReportCell, RightAlignedTextIsDrawnWholeAtEveryScale)
{
    const QString texts[] = {QStringLiteral("2026-12-26"), QStringLiteral("第 1 页 共 12 页"),
                             QStringLiteral("制表日期：2026年12月26日"), QStringLiteral("WS-2025-001")};
    for (const QString &text : texts) {
        for (const double scale : {0.5, 0.75, 1.0, 1.25, 1.6, 2.0}) {
            int widths[2] = {0, 0};
            for (int wide = 0; wide < 2; ++wide) {
                Table t(1, 1, 400);
                TReportCell *c = t.at(0, 0);
                c->SetCellText(text);
                c->SetLeftEdgeVisible(false);
                c->SetTopEdgeVisible(false);
                c->SetRightEdgeVisible(false);
                c->SetBottomEdgeVisible(false);
                if (!wide) {
                    // just as wide as the text, aligned right
                    c->SetCellWidth(print::textWidth(text, c->FLogFont) + 2 * c->FLeftMargin);
                    c->FHorzAlign = 2;
                }
                t.layout();
                QImage img(int(500 * scale) + 10, int(80 * scale) + 10, QImage::Format_RGB32);
                img.fill(Qt::white);
                {
                    QPainter p(&img);
                    p.scale(scale, scale);
                    c->PaintCell(p, true);
                }
                const auto [left, right] = inkColumns(img);
                ASSERT_GE(left, 0) << qPrintable(text) << " at " << scale;
                widths[wide] = right - left;
            }
            EXPECT_NEAR(widths[0], widths[1], 1) << qPrintable(text) << " at " << scale;
        }
    }
}
