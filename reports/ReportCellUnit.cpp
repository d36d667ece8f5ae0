/*
 * Measures, places and paints the cells of a table. A cell derives its minimum height from its
 * text, a line takes the largest of its cells and sets them side by side, and LayoutLines stacks
 * the lines. In a merged block the owner cell lists its slaves and each slave points back; the
 * owner paints text over the whole block and the slaves paint nothing. Heights must be settled
 * before rectangles, which are computed from line tops and heights. Lines own their cells, while
 * merge links own nothing and are cut by FreeLines before cells are deleted.
 */
#include "reports/ReportCellUnit.h"

#include "platform/print/TextLayout.h"
#include "platform/ui/Colors.h"
#include "reports/ReportControl.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <climits>

namespace {

// Positions and sizes saturate at the table's bound: a damaged height can never wrap a position,
// and a text too tall for any page still gives values the stream carries.
int clampCoord(qint64 v) { return int(std::clamp<qint64>(v, -MaxTableCoordinate, MaxTableCoordinate)); }
// The parameters are 64 bits wide so that two large ints cannot overflow before the sum is
// clamped.
int addClamped(qint64 a, qint64 b) { return clampCoord(a + b); }

// A Qt pen of width 0 stays one pixel wide at any scale, so 0 is raised to 1. The square cap
// carries a stroke past its end point, which closes the corners where two edges meet.
QPen solidPen(const QColor &c, int width)
{
    QPen pen(c);
    pen.setWidth(std::clamp(width, 1, 100));
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

} // namespace

// The comparisons are strict: rectangles that only touch, such as 0..10 and 10..20, do not
// intersect, and an empty rectangle intersects nothing.
bool TRect::intersects(const TRect &o) const
{
    return std::max(left, o.left) < std::min(right, o.right) && std::max(top, o.top) < std::min(bottom, o.bottom);
}

// Red is in the lowest byte, so 0x0000FF is red and 0xFF0000 blue. From 0xFF000000 upwards the low
// byte is the index of a system colour.
QColor colorOfRef(TColorRef c)
{
    if (c >= 0xFF000000u)
        return ui::toQColor(ui::clSystemColor | int(c & 0xFF));
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// ---------------------------------------------------------------------------------------------
// TReportCell

TReportCell::TReportCell() : FLogFont(print::defaultLogFont()) {}

TReportCell::~TReportCell()
{
    // Cells of other lines may still name this one as owner or slave; they forget it, so no
    // list ever holds a freed cell.
    if (FOwnerCell)
        FOwnerCell->FSlaveCells.removeAll(this);
    for (TReportCell *s : FSlaveCells)
        if (s->FOwnerCell == this)
            s->FOwnerCell = nullptr;
}

// Null is ignored, so a cell that has a line can be moved to another but not detached.
void TReportCell::SetOwnerLine(TReportLine *line)
{
    if (line)
        FOwnerLine = line;
}

// Sets only the back pointer. The owner's slave list is not touched, so the caller has to keep
// both ends in agreement; AddSlaveCell does both.
void TReportCell::SetOwnerCell(TReportCell *cell) { FOwnerCell = cell; }

// The height comes first because CalcCellRect reads the minimum height to place the text.
void TReportCell::geometryChanged()
{
    CalcCellHeight();
    CalcCellRect();
}

void TReportCell::SetCellLeft(int x)
{
    if (x == FCellLeft)
        return;
    FCellLeft = x;
    CalcCellRect();
}

void TReportCell::SetCellWidth(int w)
{
    if (w == FCellWidth)
        return;
    // The width is kept between 10 and the table's bound, so 4 is stored as 10. The text breaks
    // differently in a new width, hence the new measurement.
    FCellWidth = w > 10 ? std::min(w, MaxTableCoordinate) : 10;
    geometryChanged();
}

// Edge widths are part of the cell's height and shift its text, so a change recomputes both. The
// width of a hidden edge still counts.
#define EDGE_SETTER(name, edge, member, type)                                                      \
    void TReportCell::name(type v)                                                                 \
    {                                                                                              \
        if (edge.member == v)                                                                      \
            return;                                                                                \
        edge.member = v;                                                                           \
        geometryChanged();                                                                         \
    }
EDGE_SETTER(SetLeftEdgeVisible, FLeftEdge, visible, bool)
EDGE_SETTER(SetTopEdgeVisible, FTopEdge, visible, bool)
EDGE_SETTER(SetRightEdgeVisible, FRightEdge, visible, bool)
EDGE_SETTER(SetBottomEdgeVisible, FBottomEdge, visible, bool)
EDGE_SETTER(SetLeftEdgeWidth, FLeftEdge, width, int)
EDGE_SETTER(SetTopEdgeWidth, FTopEdge, width, int)
EDGE_SETTER(SetRightEdgeWidth, FRightEdge, width, int)
EDGE_SETTER(SetBottomEdgeWidth, FBottomEdge, width, int)
#undef EDGE_SETTER

void TReportCell::SetCellText(const QString &s)
{
    if (s == FCellText)
        return;
    FCellText = s;
    // Only the height is refreshed; the rectangles keep their old values until the line is laid
    // out again.
    CalcCellHeight();
}

void TReportCell::SetCellFont(const print::LogFont &font)
{
    FLogFont = font;
    CalcCellHeight();
}

void TReportCell::SetCellTextColour(TColorRef c) { FTextColor = c; }
void TReportCell::SetCellBackColour(TColorRef c) { FBackColor = c; }

void TReportCell::SetCellDisplayFormat(const QString &s)
{
    if (s != FCellDispformat)
        FCellDispformat = s;
}

int TReportCell::EffectiveMinHeight() const
{
    if (!FOwnerLine)
        return 0;
    // A fixed height is a lower bound and not a limit: with 30 fixed and 44 needed by the text the
    // result is 44.
    return FFixedHeight > FMinHeight ? FFixedHeight : FMinHeight;
}

int TReportCell::CellLineTop() const { return FOwnerLine ? FOwnerLine->FLineTop : 0; }
int TReportCell::CellHeight() const { return FOwnerLine ? FOwnerLine->LineHeight() : 0; }

// Merges c into this cell: its text is appended here and emptied there, and its own slaves are
// taken over, so links stay one level deep. If c held s1 and s2, this cell ends with c, s1 and s2.
// This cell's own height is not recomputed, so a layout has to follow.
void TReportCell::AddSlaveCell(TReportCell *c)
{
    if (!c || c == this || FSlaveCells.contains(c))
        return;
    // A cell is the slave of one owner at a time: leaving the old owner's list keeps every list
    // free of cells that another owner may free.
    if (c->FOwnerCell && c->FOwnerCell != this)
        c->FOwnerCell->RemoveSlave(c);
    c->FOwnerCell = this;
    FCellText += c->FCellText;
    c->SetCellText(QString());
    FSlaveCells.append(c);
    // The list is copied because ReleaseSlaves empties it and clears the owner links, which are
    // then set anew below.
    const QList<TReportCell *> taken = c->FSlaveCells;
    c->ReleaseSlaves();
    for (TReportCell *s : taken) {
        // If this cell was itself a slave of c, it must not become its own slave.
        if (s == this || FSlaveCells.contains(s))
            continue;
        FSlaveCells.append(s);
        s->FOwnerCell = this;
    }
}

// The list and the owner link are cleared before measuring, so each slave is measured as an
// ordinary cell. Text joined by the merge stays with this cell, whose own height is left as it
// was.
void TReportCell::ReleaseSlaves()
{
    const QList<TReportCell *> slaves = FSlaveCells;
    FSlaveCells.clear();
    for (TReportCell *s : slaves) {
        s->FOwnerCell = nullptr;
        s->CalcCellHeight();
    }
}

void TReportCell::RemoveSlave(TReportCell *c)
{
    // The link is cleared only for a cell that was really listed, so a slave of another owner
    // keeps its own.
    if (FSlaveCells.removeAll(c) > 0 && c)
        c->FOwnerCell = nullptr;
}

// Copies geometry and appearance; text, display format and picture are not taken over, and a copy
// of an owner starts without slaves. The rectangles are emptied because they depend on the new
// line's position. A copy of a slave joins the same owner in either mode.
void TReportCell::CopyCell(TReportCell *source, bool keepLink)
{
    FLeftMargin = source->FLeftMargin;
    FCellIndex = source->FCellIndex;
    FCellLeft = source->FCellLeft;
    FCellWidth = source->FCellWidth;
    FCellRect = TRect();
    FTextRect = TRect();
    FFixedHeight = source->FFixedHeight;
    FMinHeight = source->FMinHeight;
    FLeftEdge = source->FLeftEdge;
    FTopEdge = source->FTopEdge;
    FRightEdge = source->FRightEdge;
    FBottomEdge = source->FBottomEdge;
    FDiagonal = source->FDiagonal;
    FTextColor = source->FTextColor;
    FBackColor = source->FBackColor;
    FHorzAlign = source->FHorzAlign;
    FVertAlign = source->FVertAlign;
    FLogFont = source->FLogFont;
    if (TReportCell *owner = source->FOwnerCell) {
        if (keepLink) {
            // The copy takes the place just before its source in the owner's list, or the end when
            // the source is not listed.
            const qsizetype at = owner->FSlaveCells.indexOf(source);
            owner->FSlaveCells.insert(at < 0 ? owner->FSlaveCells.size() : at, this);
            FOwnerCell = owner;
        } else {
            owner->AddSlaveCell(this);
        }
    }
}

// Sets FMinHeight in one of three ways. A plain cell asks for its text height plus 2 and both edge
// widths: 16 + 2 + 1 + 1 = 20. An owner stores that sum in FRequiredHeight and asks only for the
// bare height of 18 plus edges. A slave also asks for the bare height, except the lowest, which
// adds what the block still lacks.
void TReportCell::CalcCellHeight()
{
    const int top = FTopEdge.width, bottom = FBottomEdge.width;
    const int edgeHeight = addClamped(qint64(top) + 18, bottom);
    // No width is left between the margins, and measuring would get a zero or negative width.
    if (FCellWidth <= 2 * FLeftMargin) {
        FMinHeight = edgeHeight;
        return;
    }
    if (FOwnerCell) {
        FMinHeight = edgeHeight;
        TReportCell *owner = FOwnerCell;
        qint64 sum = 0;
        TReportCell *bottomMost = nullptr;
        for (TReportCell *s : owner->FSlaveCells) {
            // Every slave goes back to its bare height first; otherwise an earlier addition to the
            // lowest one would count as height already available.
            s->FMinHeight = addClamped(qint64(s->FTopEdge.width) + 18, s->FBottomEdge.width);
            if (s->FOwnerLine)
                s->FOwnerLine->UpdateLineMinHeight();
            sum += s->CellHeight();
            // On equal line tops the slave listed first stays, so a single cell takes the
            // shortfall.
            if (!bottomMost || s->CellLineTop() > bottomMost->CellLineTop())
                bottomMost = s;
        }
        if (bottomMost == this) {
            const qint64 h = owner->CellHeight() + sum;
            if (h < owner->FRequiredHeight)
                FMinHeight = addClamped(CellHeight(), owner->FRequiredHeight - h);
            else
                FMinHeight = edgeHeight;
        }
        return;
    }
    // Measure the text (one line of a Chinese character when it is empty) in the text width.
    const QString measured = FCellText.isEmpty() ? QStringLiteral("汉") : FCellText;
    int h = print::measureTextHeight(measured, FLogFont, FCellWidth - 2 * FLeftMargin);
    if (FCellText.size() >= 2 && FCellText.endsWith(QStringLiteral("\r\n")))
        h += print::lineHeight(FLogFont);   // a trailing empty line counts
    if (h <= 0)
        h = 16;
    if (FSlaveCells.isEmpty()) {
        FMinHeight = addClamped(qint64(h) + 2, qint64(top) + bottom);
        return;
    }
    // The full need is kept apart from FMinHeight so that a long merged text does not stretch the
    // owner's own line.
    FRequiredHeight = addClamped(qint64(h) + 2, qint64(top) + bottom);
    FMinHeight = edgeHeight;
    // The owner's line is updated before the slaves are computed, because they subtract its height
    // from the need.
    if (FOwnerLine)
        FOwnerLine->UpdateLineMinHeight();
    for (TReportCell *s : FSlaveCells)
        s->CalcCellHeight();
}

// Needs current line tops and heights. For a plain cell at top 100 with a line height of 60, a
// minimum height of 20, edges of 1 and vertical centring, the shift is (60 - 20) / 2 = 20, so the
// text runs from 122 to 138, exactly the 16 measured. Bottom alignment would shift it by 40.
void TReportCell::CalcCellRect()
{
    const int L = FCellLeft, W = FCellWidth, Y = CellLineTop(), M = FLeftMargin;
    const int T = FTopEdge.width, B = FBottomEdge.width;
    const int Hc = CellHeight();
    auto textRect = [&](qint64 right, qint64 bottom, qint64 shift) {
        FTextRect = {clampCoord(qint64(L) + M + 1), clampCoord(qint64(Y) + T + 1 + shift), clampCoord(right),
                     clampCoord(bottom + shift)};
    };
    if (FSlaveCells.isEmpty()) {
        const qint64 m = FMinHeight;
        FCellRect = {L, Y, addClamped(L, W), addClamped(Y, Hc)};
        qint64 shift = 0;
        if (FVertAlign == 1)
            shift = TruncHalf((Hc - m) / 2.0);
        else if (FVertAlign == 2)
            shift = Hc - m;
        textRect(qint64(L) + W - M - 1, qint64(Y) + m - 1 - B, shift);
        return;
    }
    // A merged block spans its own line and those of its slaves, and its text is aligned as a
    // block of FRequiredHeight, which CalcCellHeight must have set before.
    qint64 total = Hc;
    for (TReportCell *s : FSlaveCells)
        total += s->CellHeight();
    FCellRect = {L, Y, addClamped(L, W), addClamped(Y, total)};
    qint64 shift = 0;
    if (FVertAlign == 1)
        shift = TruncHalf((total - FRequiredHeight) / 2.0);
    else if (FVertAlign == 2)
        shift = total - FRequiredHeight;
    textRect(qint64(L) + W - M, qint64(Y) + FRequiredHeight - 1 - B, shift);
}

void TReportCell::PaintCell(QPainter &p, bool printing) const
{
    // The owner's rectangle covers its slaves, so painting them would draw over its text.
    if (FOwnerCell)
        return;
    p.save();
    p.setBackgroundMode(Qt::TransparentMode);
    const TRect R = FCellRect;
    // White is not filled and leaves the ground as it is. QRect includes both corner points, so
    // the inset by one keeps the fill off the top and bottom edges.
    if (FBackColor != 0xFFFFFF)
        p.fillRect(QRect(QPoint(R.left, R.top + 1), QPoint(R.right, R.bottom - 1)), colorOfRef(FBackColor));

    const QColor grey(192, 192, 192);
    auto edge = [&](const TCellEdge &e, bool drawHidden, int x1, int y1, int x2, int y2) {
        if (e.visible)
            p.setPen(solidPen(Qt::black, e.width));
        else if (drawHidden)
            p.setPen(solidPen(grey, 1));
        else
            return;
        p.drawLine(x1, y1, x2, y2);
    };
    // A hidden left or top edge gets its grey guide only at the table's border. Elsewhere the
    // neighbour's right or bottom edge lies on the same line, and grey could cover its black
    // stroke. Printing draws no guides at all.
    const bool firstInLine = FCellIndex == 0;
    const bool firstLine = FOwnerLine && FOwnerLine->FIndex == 0;
    edge(FLeftEdge, !printing && firstInLine, R.left, R.top, R.left, R.bottom);
    edge(FTopEdge, !printing && firstLine, R.left, R.top, R.right, R.top);
    edge(FRightEdge, !printing, R.right, R.top, R.right, R.bottom);
    edge(FBottomEdge, !printing, R.left, R.bottom, R.right, R.bottom);

    // The value is a set of bits, so several diagonals can be drawn together. They end one unit
    // inside the rectangle, or at the middle of a side: 120 for a cell from 100 to 140.
    if (FDiagonal) {
        p.setPen(solidPen(Qt::black, 1));
        const int midY = TruncHalf((R.top + R.bottom) / 2.0);
        const int midX = TruncHalf((R.left + R.right) / 2.0);
        if (FDiagonal & LeftDiagonal1)
            p.drawLine(R.left + 1, R.top + 1, R.right - 1, R.bottom - 1);
        if (FDiagonal & LeftDiagonal2)
            p.drawLine(R.left + 1, R.top + 1, R.right - 1, midY);
        if (FDiagonal & LeftDiagonal3)
            p.drawLine(R.left + 1, R.top + 1, midX, R.bottom - 1);
        if (FDiagonal & RightDiagonal1)
            p.drawLine(R.right - 1, R.top + 1, R.left + 1, R.bottom - 1);
        if (FDiagonal & RightDiagonal2)
            p.drawLine(R.right - 1, R.top + 1, R.left + 1, midY);
        if (FDiagonal & RightDiagonal3)
            p.drawLine(R.right - 1, R.top + 1, midX, R.bottom - 1);
    }

    if (!FCellText.isEmpty()) {
        const TRect t = FTextRect;
        const print::HAlign align = FHorzAlign == 1 ? print::HAlign::Center
                                  : FHorzAlign == 2 ? print::HAlign::Right
                                                    : print::HAlign::Left;
        // The lines break in the width the height was measured in (CalcCellHeight), so a text
        // that just fits one line is not drawn as two with the second cut off.
        const int width = std::max(1, int(FCellWidth - 2 * FLeftMargin));
        // the text may reach into the margin, short of the edges' strokes
        print::drawText(p, QRect(t.left, t.top, width, t.bottom - t.top), FCellText, FLogFont,
                        colorOfRef(FTextColor), align, std::max(0, int(FLeftMargin) - 2));
    }
    p.restore();
}

QImage TReportCell::PictureImage() const
{
    if (!m_imageDecoded) {
        // The flag is set before decoding, so a picture that cannot be read gives a null image and
        // is not tried again at each call.
        m_imageDecoded = true;
        m_image = QImage();
        if (FbmpYn && !FBmp.isEmpty()) {
            QBuffer buffer;
            buffer.setData(FBmp);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "BMP");
            m_image = reader.read();
        }
    }
    return m_image;
}

// Only the bytes are stored here; clearing the flag makes the next PictureImage decode them. An
// empty array means no picture.
void TReportCell::SetPicture(const QByteArray &bmp)
{
    FBmp = bmp;
    FbmpYn = !bmp.isEmpty();
    m_imageDecoded = false;
}

void TReportCell::ClearPicture()
{
    FBmp.clear();
    FbmpYn = false;
    m_imageDecoded = false;
}

// ---------------------------------------------------------------------------------------------
// TReportLine

TReportLine::TReportLine() = default;

TReportLine::~TReportLine()
{
    // The line owns its cells; each one leaves the list before it is deleted.
    while (!FCells.isEmpty())
        delete FCells.takeLast();
}

void TReportLine::CreateCells(int left, int n, int totalWidth)
{
    if (n <= 0)
        return;
    // The rest of the division is not spread: a width of 100 for 3 cells gives three of 33.
    // Indexes and positions count from zero cells, so the line should be empty beforehand.
    const int w = TruncHalf(double(totalWidth) / n);
    for (int k = 0; k < n; ++k) {
        auto *cell = new TReportCell;
        cell->SetOwnerLine(this);
        cell->FCellIndex = k;
        cell->SetCellLeft(left + k * w);
        cell->SetCellWidth(w);
        FCells.append(cell);
    }
}

// Also renumbers the cells and closes them up from left to right, each starting where the one
// before ends, so the order of the loop matters. The first cell goes to the left margin, or stays
// where it is without a report control. Starting from 0 lets a line shrink again; the cells' own
// heights must be current.
void TReportLine::UpdateLineMinHeight()
{
    FMinHeight = 0;
    for (int k = 0; k < FCells.size(); ++k) {
        TReportCell *c = FCells[k];
        FMinHeight = std::max(FMinHeight, c->EffectiveMinHeight());
        c->FCellIndex = k;
        if (k == 0) {
            if (FReportControl)
                c->SetCellLeft(FReportControl->LeftMarginPx());
        } else {
            TReportCell *prev = FCells[k - 1];
            c->SetCellLeft(addClamped(prev->FCellLeft, prev->FCellWidth));
        }
    }
}

void TReportLine::CopyLine(TReportLine *source, bool keepLink)
{
    FDragHeight = 0;
    // A starting value only; UpdateLineMinHeight replaces it with the height the cells ask for.
    FMinHeight = 20;
    FReportControl = source->FReportControl;
    for (TReportCell *s : source->FCells) {
        auto *cell = new TReportCell;
        cell->SetOwnerLine(this);
        FCells.append(cell);
        cell->CopyCell(s, keepLink);
    }
}

// Recomputes the cells' rectangles too, because a change in line height moves centred and
// bottom-aligned text even when the top stays the same.
TRect TReportLine::UpdateLineRect()
{
    qint64 width = 0;
    for (int k = 0; k < FCells.size(); ++k) {
        FCells[k]->FCellIndex = k;
        FCells[k]->CalcCellRect();
        width += FCells[k]->FCellWidth;
    }
    const int left = FCells.isEmpty() ? 0 : FCells[0]->FCellLeft;
    FLineRect = {left, FLineTop, addClamped(left, width), addClamped(FLineTop, LineHeight())};
    return FLineRect;
}

void TReportLine::SetLineTop(int y)
{
    // With an unchanged top the cells are not recomputed, which is why LayoutLines also calls
    // UpdateLineRect.
    if (y == FLineTop)
        return;
    FLineTop = y;
    for (TReportCell *c : FCells)
        c->CalcCellRect();
}

// The passes depend on each other. Owners are measured first, which hands their shortfall to the
// lowest slave; then every line takes its height; only then can tops be added up and rectangles
// computed, since a merged rectangle needs the heights of lines further down. With top 50 and
// heights 20 and 35 the lines start at 50 and 70, and a third at 105.
void LayoutLines(const QList<TReportLine *> &lines, int top)
{
    for (TReportLine *line : lines)
        for (TReportCell *c : line->FCells)
            if (!c->FSlaveCells.isEmpty())
                c->CalcCellHeight();
    for (TReportLine *line : lines)
        line->UpdateLineMinHeight();
    for (int k = 0; k < lines.size(); ++k) {
        TReportLine *line = lines[k];
        line->FIndex = k;
        if (k == 0)
            line->SetLineTop(top);
        else
            line->SetLineTop(addClamped(lines[k - 1]->FLineTop, lines[k - 1]->LineHeight()));
        line->UpdateLineRect();
    }
}

void FreeLines(QList<TReportLine *> &lines)
{
    // Every merge link is undone while all the cells still live: a table half read from a
    // damaged stream may list a slave whose owner link was never set, and the cells are freed
    // last line first, so a destructor must not have to follow a link.
    for (TReportLine *line : lines)
        for (TReportCell *c : line->FCells) {
            for (TReportCell *s : c->FSlaveCells)
                if (s->FOwnerCell == c)
                    s->FOwnerCell = nullptr;
            c->FSlaveCells.clear();
            if (c->FOwnerCell) {
                c->FOwnerCell->FSlaveCells.removeAll(c);
                c->FOwnerCell = nullptr;
            }
        }
    // The list owns its lines and they own their cells, so pointers to either kept elsewhere are
    // invalid afterwards.
    while (!lines.isEmpty())
        delete lines.takeLast();
}
