/*
 * Shows one report table on a sheet and lets the user select, resize and edit its cells. The
 * control owns the lines and their cells; selection, drag state and the in-place editor hold plain
 * pointers into them, so these must be dropped before cells are freed. Mouse handlers turn a
 * position into a cell, record what is being tracked, and apply an edge drag only on release.
 * Changes to text, margins or sizes end in a layout pass that recalculates the rectangles used by
 * painting and hit testing. Loading builds a separate table first and takes over its lines only
 * when reading succeeded.
 */
#include "reports/ReportControl.h"

#include "platform/core/Exceptions.h"
#include "platform/print/Printer.h"
#include "platform/print/TextLayout.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Services.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextFormat>
#include <QTextEdit>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {

constexpr double PxPerMmX = 3.6095238;          // 758 px / 210 mm
constexpr double PxPerMmY = 3.49158249158;      // 1037 px / 297 mm
constexpr int ScreenDpi = 96;

// Rounds to the nearest integer, with halves going to the even neighbour in the default rounding
// mode: 2.5 gives 2 and 3.5 gives 4, where TruncHalf would give 3 and 4.
int roundEven(double v) { return int(std::nearbyint(v)); }

// True when Shift is held without Ctrl, Alt or Meta. The mask drops other flags such as the keypad
// one, so they do not disturb the comparison.
bool onlyShift(Qt::KeyboardModifiers keys)
{
    return (keys & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        == Qt::ShiftModifier;
}

// Returns the right neighbour in the same line, or null after the last cell, because Cell()
// answers an index out of range with null. A null cell or one without a line also gives null, so
// callers can chain the call.
TReportCell *nextCellOf(TReportCell *c)
{
    if (!c || !c->FOwnerLine)
        return nullptr;
    const int i = int(c->FOwnerLine->FCells.indexOf(c));
    return c->FOwnerLine->Cell(i + 1);
}

// Turns editor text into cell text with CR LF line breaks, cut to the byte limit measured in GBK.
QString editorTextToCell(const QString &s)
{
    QString t = s;
    // Existing CR LF pairs are folded to LF first; otherwise the next replacement would turn them
    // into CR CR LF.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text::cutToGbkBytes(t, MaxStreamText);
}

QString cellTextToEditor(const QString &s)
{
    QString t = s;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

// The in-place editor takes the keys and shows the caret and the selection; the text itself is
// what the cell paints under it (the editor's text colour is transparent), so a line break or a wrap
// shows exactly where the cell will print it and nothing is drawn outside the cell. Its lines
// follow the cell's: a font height apart, broken in the cell's text width.
void fitEditorToCell(QTextEdit *ed, const TReportCell *cell)
{
    // Wraps at the cell's text width: a 100 pixel cell with a margin of 5 wraps at 90. The lower
    // bound of 1 covers cells narrower than their two margins.
    ed->setLineWrapMode(QTextEdit::FixedPixelWidth);
    ed->setLineWrapColumnOrWidth(std::max(1, int(cell->FCellWidth - 2 * cell->FLeftMargin)));
    QTextBlockFormat lines;
    lines.setLineHeight(print::lineHeight(cell->FLogFont), QTextBlockFormat::FixedHeight);
    // A separate cursor formats the whole document, so the user's caret and selection stay where
    // they are. The editor's own cursor then gets the same line height, so that typing goes on
    // with it.
    QTextCursor all(ed->document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(lines);
    QTextCursor typing = ed->textCursor();
    typing.mergeBlockFormat(lines);
    ed->setTextCursor(typing);
}

QTextEdit *makeCellEditor(QWidget *parent, const TReportCell *cell)
{
    auto *ed = new QTextEdit(parent);
    ed->setFrameStyle(QFrame::NoFrame);
    ed->setAcceptRichText(false);
    ed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ed->document()->setDocumentMargin(0);
    ed->setFont(print::toQFont(cell->FLogFont));
    // Neither the editor nor its viewport may fill its background, or the text painted by the cell
    // underneath would be hidden.
    ed->setAutoFillBackground(false);
    ed->viewport()->setAutoFillBackground(false);
    QPalette pal = ed->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Qt::transparent);   // the caret keeps its own colour
    pal.setColor(QPalette::Highlight, QColor(0, 120, 215, 90));
    pal.setColor(QPalette::HighlightedText, Qt::transparent);
    ed->setPalette(pal);
    ed->setPlainText(cellTextToEditor(cell->FCellText));
    QTextOption opt = ed->document()->defaultTextOption();
    opt.setAlignment(cell->FHorzAlign == 1 ? Qt::AlignHCenter : cell->FHorzAlign == 2 ? Qt::AlignRight : Qt::AlignLeft);
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    ed->document()->setDefaultTextOption(opt);
    fitEditorToCell(ed, cell);
    // The cell grows with its text, so the editor's view stays where the cell paints.
    for (QScrollBar *bar : {ed->verticalScrollBar(), ed->horizontalScrollBar()})
        QObject::connect(bar, &QScrollBar::valueChanged, bar, [bar](int v) {
            // Undoes any scrolling of the view. Setting 0 raises the signal once more, and the
            // test for 0 ends that second round.
            if (v != 0)
                bar->setValue(0);
        });
    return ed;
}

// A picture as the bitmap file the stream carries: 24 bits per pixel, bottom-up rows.
QByteArray toBitmapFile(const QImage &source)
{
    const QImage img = source.convertToFormat(QImage::Format_RGB888);
    const int w = img.width(), h = img.height();
    // Rows of a bitmap file are padded to a multiple of four bytes. For a width of 5 the pixels
    // take 15 bytes, and (120 + 31) / 32 * 4 gives a stride of 16.
    const int stride = ((w * 24 + 31) / 32) * 4;
    const quint32 bits = quint32(stride) * quint32(h);
    QByteArray out;
    auto put16 = [&](quint16 v) { out.append(char(v & 0xFF)); out.append(char(v >> 8)); };
    auto put32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF)); };
    out.append("BM", 2);
    // The total file size: 14 bytes of file header, 40 bytes of info header, then the pixel rows.
    // The third value written repeats the 54 bytes as the offset of the pixels.
    put32(14 + 40 + bits);
    put32(0);
    put32(14 + 40);
    put32(40);
    put32(quint32(w));
    // A positive height declares the rows as bottom-up, so the loop below has to start at the last
    // image row.
    put32(quint32(h));
    put16(1);
    put16(24);
    put32(0);
    put32(bits);
    // Horizontal and vertical resolution in pixels per metre; 3780 corresponds to 96 dots per
    // inch.
    put32(3780);
    put32(3780);
    put32(0);
    put32(0);
    // One buffer serves all rows. Its padding bytes are zeroed here and are not touched by the
    // pixel loop.
    QByteArray row(stride, '\0');
    for (int y = h - 1; y >= 0; --y) {
        const uchar *src = img.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // RGB888 holds red, green, blue, while the bitmap file wants blue, green, red, so the
            // outer two bytes change places.
            row[3 * x] = char(src[3 * x + 2]);
            row[3 * x + 1] = char(src[3 * x + 1]);
            row[3 * x + 2] = char(src[3 * x]);
        }
        out.append(row);
    }
    return out;
}

} // namespace

TReportControl::TReportControl(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setMouseTracking(true);
    // The starting margins count 25 mm to the inch, so 20 mm becomes 76.8 and is rounded to 77
    // pixels. SetMargins converts with the PxPerMm factors instead.
    m_leftMargin = TruncHalf(ScreenDpi * m_leftMarginMm / 25.0);
    m_rightMargin = TruncHalf(ScreenDpi * m_rightMarginMm / 25.0);
    m_topMargin = TruncHalf(ScreenDpi * m_topMarginMm / 25.0);
    m_bottomMargin = TruncHalf(ScreenDpi * m_bottomMarginMm / 25.0);
    UpdatePageSize();
}

TReportControl::~TReportControl()
{
    // The editor and the selection must let go of the cells before FreeLines deletes them.
    forgetAllCells();
    FreeLines(m_lines);
}

void TReportControl::SetPrintLook(bool on)
{
    m_printLook = on;
    update();
}

// ---------------------------------------------------------------------------------------------
// Page

void TReportControl::UpdatePageSize()
{
    // Without a printer a remembered page size wins. When nothing is remembered yet, the size
    // comes from the printer, or from the fixed 758 x 1037 if there is none. With a printer and a
    // remembered size, the current page size is kept. Whatever results is remembered again, and
    // the widget is resized to it at the current zoom.
    if (!print::PrinterAvailable() && RememberedPageWidth != 0) {
        m_pageWidth = RememberedPageWidth;
        m_pageHeight = RememberedPageHeight;
    } else if (RememberedPageWidth == 0) {
        if (print::PrinterAvailable()) {
            const QSize s = print::Printer::instance().printableScreenPixels();
            m_pageWidth = s.width();
            m_pageHeight = s.height();
        } else {
            m_pageWidth = 758;
            m_pageHeight = 1037;
        }
    }
    RememberedPageWidth = m_pageWidth;
    RememberedPageHeight = m_pageHeight;
    setFixedSize(std::max(1, scaled(m_pageWidth)), std::max(1, scaled(m_pageHeight)));
}

// The remembered size is set along with the page size, because without a printer UpdatePageSize
// copies the remembered one back, for instance at the next change of zoom.
void TReportControl::SetPageSizePx(int width, int height)
{
    // A custom paper of any typed size stays within what a template carries.
    m_pageWidth = RememberedPageWidth = std::clamp(width, 0, MaxTableCoordinate);
    m_pageHeight = RememberedPageHeight = std::clamp(height, 0, MaxTableCoordinate);
    setFixedSize(std::max(1, scaled(m_pageWidth)), std::max(1, scaled(m_pageHeight)));
}

// Only the view changes: the cells keep their template pixels, and UpdatePageSize resizes the
// widget to the scaled page.
void TReportControl::SetZoom(int percent)
{
    // A zoom of nothing or beyond any screen would make the sheet vanish or explode.
    m_zoom = std::clamp(percent, 10, 1000);
    UpdatePageSize();
    update();
}

void TReportControl::GetMargins(int &left, int &top, int &right, int &bottom) const
{
    left = m_leftMarginMm;
    top = m_topMarginMm;
    right = m_rightMarginMm;
    bottom = m_bottomMarginMm;
}

void TReportControl::SetMargins(int left, int top, int right, int bottom)
{
    // With unchanged millimetres the pixel margins stay untouched. That matters after a template
    // was loaded, since its pixel margins are read separately and need not equal the conversion
    // below.
    if (left == m_leftMarginMm && top == m_topMarginMm && right == m_rightMarginMm && bottom == m_bottomMarginMm)
        return;
    m_leftMarginMm = left;
    m_topMarginMm = top;
    m_rightMarginMm = right;
    m_bottomMarginMm = bottom;
    // Across and down use different factors: 20 mm gives 72 pixels at the left or right, but 70 at
    // the top or bottom.
    m_leftMargin = roundEven(left * PxPerMmX);
    m_topMargin = roundEven(top * PxPerMmY);
    m_rightMargin = roundEven(right * PxPerMmX);
    m_bottomMargin = roundEven(bottom * PxPerMmY);
    UpdateLines();
    update();
}

TReportPageSettings TReportControl::PageSettings() const
{
    TReportPageSettings s;
    // The zoom of the view is not part of the template; coordinates are stored at 100 % whatever
    // the screen shows.
    s.zoom = 100;
    s.pageWidth = m_pageWidth;
    s.pageHeight = m_pageHeight;
    s.leftMarginPx = m_leftMargin;
    s.topMarginPx = m_topMargin;
    s.rightMarginPx = m_rightMargin;
    s.bottomMarginPx = m_bottomMargin;
    s.leftMarginMm = m_leftMarginMm;
    s.topMarginMm = m_topMarginMm;
    s.rightMarginMm = m_rightMarginMm;
    s.bottomMarginMm = m_bottomMarginMm;
    s.reserved1 = m_reserved1;
    s.reserved2 = m_reserved2;
    s.reserved3 = m_reserved3;
    s.paperSize = PaperSize;
    s.orientation = PaperOrientation;
    s.paperLength = PaperLength;
    s.paperWidth = PaperWidth;
    s.headLineCount = HeadLineCount;
    return s;
}

// Scales the edges and takes width and height from the scaled edges, rather than scaling the size.
// Cells that share an edge therefore still meet after rounding, without a gap or an overlap.
QRect TReportControl::ToControl(const TRect &r) const
{
    const int l = scaled(r.left), t = scaled(r.top);
    return QRect(l, t, scaled(r.right) - l, scaled(r.bottom) - t);
}

// Converts a widget position to template pixels: at a zoom of 150, x = 100 becomes 66.7 and is
// rounded to 67.
QPoint TReportControl::toPage(QPoint p) const
{
    if (m_zoom == 100)
        return p;
    return QPoint(TruncHalf(p.x() * 100.0 / m_zoom), TruncHalf(p.y() * 100.0 / m_zoom));
}

// ---------------------------------------------------------------------------------------------
// Layout, hit test, selection

void TReportControl::UpdateLines()
{
    // The first line starts at the top margin, so this has to run again whenever that margin
    // changes as well as after changes to cells.
    LayoutLines(m_lines, m_topMargin);
    update();
}

// Finds the cell under a point given in template pixels. A hit on a merged slave returns its
// owner, which stands for the whole block; null means no cell was hit.
TReportCell *TReportControl::CellAtPoint(QPoint p) const
{
    TReportCell *found = nullptr;
    for (TReportLine *line : m_lines) {
        // This test only skips lines quickly and includes the bottom boundary. The cell rectangle
        // decides, and it excludes its bottom pixel, so a point on the boundary goes to the line
        // below.
        if (p.y() < line->FLineTop || p.y() > line->FLineTop + line->LineHeight())
            continue;
        for (TReportCell *c : line->FCells) {
            if (c->FCellRect.contains(p.x(), p.y())) {
                found = c->FOwnerCell ? c->FOwnerCell : c;
                break;
            }
        }
    }
    return found;
}

bool TReportControl::IsCellSelected(TReportCell *cell) const { return cell && m_selection.contains(cell); }

// Ignores null and cells already selected. Callers can therefore pass the result of a failed hit
// test, or repeat the call on each mouse move. The list stays free of duplicates, which the
// inverted painting of the selection relies on.
bool TReportControl::AddToSelection(TReportCell *cell)
{
    if (!cell || m_selection.contains(cell))
        return false;
    m_selection.append(cell);
    LastSelectedCell = SelectionMark = cell;
    m_currentFont = cell->FLogFont;
    // Repaints one pixel more on all sides than the cell's own rectangle.
    update(ToControl(cell->FCellRect).adjusted(-1, -1, 1, 1));
    return true;
}

// Takes the cell out of the selection but leaves LastSelectedCell and SelectionMark pointing at
// it; forgetCell clears those.
bool TReportControl::RemoveFromSelection(TReportCell *cell)
{
    if (!m_selection.removeOne(cell))
        return false;
    update(ToControl(cell->FCellRect).adjusted(-1, -1, 1, 1));
    return true;
}

void TReportControl::ClearSelection()
{
    while (!m_selection.isEmpty())
        RemoveFromSelection(m_selection.last());
}

bool TReportControl::CellEditorVisible() const { return m_editor && m_editor->isVisible(); }

// Removes the editor without reading it. Typed text is not lost, because editorChanged has already
// copied it into the cell while typing. The focus moves to the sheet before the editor is deleted.
void TReportControl::CloseCellEditor()
{
    if (CellEditorVisible() && m_editedCell) {
        setFocus();
        delete m_editor.data();
        m_editedCell = nullptr;
    }
}

// Ends editing and keeps the text: copies it into the cell once more, deletes the editor and lays
// the table out again. Does nothing when no editor is visible.
void TReportControl::takeEditorText()
{
    if (!CellEditorVisible())
        return;
    if (m_editedCell)
        m_editedCell->SetCellText(editorTextToCell(m_editor->toPlainText()));
    setFocus();
    delete m_editor.data();
    m_editedCell = nullptr;
    UpdateLines();
}

// Drops every pointer the control holds to this cell, and has to run while the cell still exists.
// If the cell was the one being dragged, the tracking ends too; if it was being edited, its editor
// goes with it.
void TReportControl::forgetCell(TReportCell *cell)
{
    m_selection.removeAll(cell);
    if (LastSelectedCell == cell)
        LastSelectedCell = nullptr;
    if (SelectionMark == cell)
        SelectionMark = nullptr;
    if (m_pressCell == cell)
        m_pressCell = nullptr;
    if (m_dragCell == cell) {
        m_dragCell = nullptr;
        m_tracking = Tracking::None;
    }
    m_dragCells.removeAll(cell);
    if (m_editedCell == cell) {
        delete m_editor.data();
        m_editedCell = nullptr;
    }
}

// Does the same for all cells at once, without repainting. It belongs before FreeLines.
void TReportControl::forgetAllCells()
{
    m_selection.clear();
    LastSelectedCell = SelectionMark = m_pressCell = m_dragCell = nullptr;
    m_dragCells.clear();
    m_tracking = Tracking::None;
    if (m_editor)
        delete m_editor.data();
    m_editedCell = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Painting

void TReportControl::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    const QRect area = e->rect();
    // bottomRight() of a QRect is the last pixel inside, so one is added to reach the far edge
    // before converting to template pixels.
    const QRect pageArea(toPage(area.topLeft()), toPage(area.bottomRight() + QPoint(1, 1)));
    p.save();
    p.scale(m_zoom / 100.0, m_zoom / 100.0);

    // A pen of width 0 is cosmetic: it stays one device pixel wide at any zoom, although the
    // painter is scaled.
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::white);
    p.drawRect(0, 0, m_pageWidth, m_pageHeight);
    p.setBrush(Qt::NoBrush);

    const int L = m_leftMargin, T = m_topMargin, R = m_rightMargin, B = m_bottomMargin;
    const int W = m_pageWidth, H = m_pageHeight;
    p.setPen(QPen(QColor(128, 128, 128), 0));
    // Marks the four corners of the printable area with two strokes of 25 pixels each, running
    // outward into the margins.
    p.drawLine(L, T, L, T - 25);
    p.drawLine(L, T, L - 25, T);
    p.drawLine(W - R, T, W - R, T - 25);
    p.drawLine(W - R, T, W - R + 25, T);
    p.drawLine(L, H - B, L, H - B + 25);
    p.drawLine(L, H - B, L - 25, H - B);
    p.drawLine(W - R, H - B, W - R, H - B + 25);
    p.drawLine(W - R, H - B, W - R + 25, H - B);

    QList<TReportCell *> pictures;
    for (TReportLine *line : m_lines) {
        for (TReportCell *c : line->FCells) {
            const TRect &r = c->FCellRect;
            // Cells are ordered left to right, so once one begins beyond the exposed area, the
            // rest of its line does too. The break leaves only this line; the outer loop goes on
            // with the next.
            if (r.left > pageArea.right() + 1 || r.top > pageArea.bottom() + 1)
                break;
            if (r.right < pageArea.left() - 1 || r.bottom < pageArea.top() - 1)
                continue;
            // Pictures are collected and drawn after all cells, so that a neighbour's background
            // cannot cover them. Slaves are passed over, as the owner stands for the block.
            if (c->FbmpYn && !c->FOwnerCell)
                pictures.append(c);
            c->PaintCell(p, m_printLook);
        }
    }
    p.restore();

    // The painter is unscaled again here, so the rectangle is converted to widget pixels and the
    // inset of 3 pixels is the same at any zoom.
    for (TReportCell *c : pictures) {
        const QImage img = c->PictureImage();
        if (!img.isNull())
            p.drawImage(ToControl(c->FCellRect).adjusted(3, 3, -3, -3), img);
    }

    if (!m_printLook) {
        // XOR with white inverts the colours, so white paper turns black and black text white.
        // Inverting the same area twice would restore it, hence a cell may be in the selection
        // only once.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        for (TReportCell *c : m_selection) {
            const QRect r = ToControl(c->FCellRect).intersected(area);
            if (!r.isEmpty())
                p.fillRect(r, Qt::white);
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    // The guide line follows m_dragPoint in widget pixels. The table itself stays unchanged until
    // the button is released.
    if (m_tracking == Tracking::BottomEdge || m_tracking == Tracking::RightEdge) {
        QPen pen(Qt::black, 0, Qt::DotLine);
        p.setPen(pen);
        if (m_tracking == Tracking::BottomEdge)
            p.drawLine(0, m_dragPoint.y(), width(), m_dragPoint.y());
        else
            p.drawLine(m_dragPoint.x(), 0, m_dragPoint.x(), height());
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TReportControl::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    if (m_zoom != 100) {
        // A press at another zoom only brings the sheet back to its own size.
        m_zoom = 100;
        UpdatePageSize();
        update();
        e->accept();
        return;
    }
    // This comes before the hit test, because taking over the text lays the table out again and
    // can move the cells.
    takeEditorText();
    // From here on the zoom is 100, so widget and template pixels are the same and no toPage is
    // needed. The drag point and the drag limits rely on this.
    const QPoint pt = e->position().toPoint();
    TReportCell *cell = CellAtPoint(pt);
    // Only the right and bottom edges of the hit cell can be grabbed. With the bottom at 120,
    // presses at y = 117 to 119 start a drag, while y = 120 already lies outside the cell.
    if (cell && (std::abs(cell->FCellRect.bottom - pt.y()) <= 3 || std::abs(cell->FCellRect.right - pt.x()) <= 3)) {
        startEdgeDrag(cell, pt);
    } else {
        // Shift alone extends the selection; any other press starts a new one. A press beside the
        // table gives a null cell, so it merely clears the selection.
        if (!onlyShift(e->modifiers()))
            ClearSelection();
        m_pressCell = cell;
        AddToSelection(cell);
        m_dragPoint = pt;
        m_tracking = Tracking::Selection;
    }
    if (OnMouseDown)
        OnMouseDown(e);
}

void TReportControl::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pt = e->position().toPoint();
    switch (m_tracking) {
    case Tracking::Selection:
        AddToSelection(m_pressCell);
        selectCellsInRect(pt, e->modifiers());
        return;
    case Tracking::BottomEdge:
        // In a tight place the upper limit can fall below the lower one, and std::clamp is
        // undefined for such a range. The max() makes the lower limit win.
        m_dragPoint = QPoint(pt.x(), std::clamp(pt.y(), m_dragMin, std::max(m_dragMin, m_dragMax)));
        update();
        return;
    case Tracking::RightEdge:
        m_dragPoint = QPoint(std::clamp(pt.x(), m_dragMin, std::max(m_dragMin, m_dragMax)), pt.y());
        update();
        return;
    case Tracking::None:
        break;
    }
    // Without a drag only the cursor shape is chosen. This works at any zoom, so the position is
    // converted first.
    const QPoint page = toPage(pt);
    if (TReportCell *c = CellAtPoint(page)) {
        if (std::abs(c->FCellRect.right - page.x()) <= 3)
            setCursor(Qt::SizeHorCursor);
        else if (std::abs(c->FCellRect.bottom - page.y()) <= 3)
            setCursor(Qt::SizeVerCursor);
        else
            setCursor(Qt::IBeamCursor);
    } else {
        setCursor(Qt::ArrowCursor);
    }
    QWidget::mouseMoveEvent(e);
}

void TReportControl::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        // The mode is copied and reset first, so later repaints show no guide line. The drag cells
        // are cleared only after the finishing methods, which still need them.
        const Tracking t = m_tracking;
        m_tracking = Tracking::None;
        if (t == Tracking::BottomEdge)
            finishBottomDrag();
        else if (t == Tracking::RightEdge)
            finishRightDrag();
        m_pressCell = nullptr;
        m_dragCell = nullptr;
        m_dragCells.clear();
        update();
    }
    if (OnMouseUp)
        OnMouseUp(e);
}

// Selects what the band between the press point and the current point touches. Without Shift,
// cells the band has left are deselected again; with Shift alone, cells are only added.
void TReportControl::selectCellsInRect(QPoint point, Qt::KeyboardModifiers keys)
{
    QRect band = QRect(m_dragPoint, point).normalized();
    // A second point one pixel left of the first gives a QRect of width 0, which normalized()
    // leaves as it is. As a TRect it would be empty, so it is widened to one pixel; the height is
    // treated likewise.
    if (band.width() == 0)
        band.setWidth(1);
    if (band.height() == 0)
        band.setHeight(1);
    const TRect rect{band.left(), band.top(), band.left() + band.width(), band.top() + band.height()};
    // Runs backwards because RemoveFromSelection shortens the list that is being walked.
    if (!onlyShift(keys))
        for (qsizetype i = m_selection.size() - 1; i >= 0; --i)
            if (!m_selection[i]->FCellRect.intersects(rect))
                RemoveFromSelection(m_selection[i]);
    for (TReportLine *line : m_lines) {
        if (!line->UpdateLineRect().intersects(rect))
            continue;
        for (TReportCell *c : line->FCells) {
            if (!c->FCellRect.intersects(rect))
                continue;
            // A touched slave selects its owner, so a merged block enters the selection as one
            // cell.
            TReportCell *target = c->FOwnerCell ? c->FOwnerCell : c;
            if (!IsCellSelected(target))
                AddToSelection(target);
        }
    }
}

// Sets up the drag: which cells take part and how far the guide line may go. The bottom edge is
// tested first, so near a corner the drag changes the height.
void TReportControl::startEdgeDrag(TReportCell *cell, QPoint point)
{
    m_dragCell = cell;
    m_dragPoint = point;
    m_dragCells.clear();
    if (std::abs(cell->FCellRect.bottom - point.y()) <= 3) {
        m_tracking = Tracking::BottomEdge;
        m_dragMin = cell->CellLineTop() + 5;
        m_dragMax = height() - 10;
        setCursor(Qt::SizeVerCursor);
        update();
        return;
    }
    m_tracking = Tracking::RightEdge;
    setCursor(Qt::SizeHorCursor);
    TReportCell *next = nextCellOf(cell);
    // Both cells beside the edge keep at least 10 pixels. With this cell starting at 100 and the
    // neighbour ending at 300, the line can move between 110 and 290.
    m_dragMin = cell->FCellLeft + 10;
    m_dragMax = next ? next->FCellRect.right - 10 : width() - 10;
    const int right = cell->FCellRect.right;
    // If the edge touches a selected cell, only edges next to selected cells move. Otherwise all
    // cells in the table with exactly the same right edge move together, which keeps a column
    // straight.
    const bool inSelection = !m_selection.isEmpty()
        && (IsCellSelected(cell) || IsCellSelected(next) || (next && IsCellSelected(next->FOwnerCell)));
    for (TReportLine *line : m_lines) {
        for (TReportCell *c : line->FCells) {
            if (c->FCellRect.right != right)
                continue;
            if (!inSelection)
                m_dragCells.append(c);
            else if (IsCellSelected(c) || IsCellSelected(nextCellOf(c)))
                m_dragCells.append(c);
            if (inSelection)
                break;
        }
    }
    // Narrows the limits to what all participating cells and their right neighbours allow, so one
    // short neighbour restricts the whole drag.
    for (TReportCell *c : m_dragCells) {
        m_dragMin = std::max(m_dragMin, c->FCellLeft + 10);
        if (TReportCell *n = nextCellOf(c))
            m_dragMax = std::min(m_dragMax, n->FCellRect.right - 10);
    }
    update();
}

void TReportControl::finishBottomDrag()
{
    TReportCell *cell = m_dragCell;
    if (!cell || !cell->FOwnerLine)
        return;
    // For a merged block the height goes to the slave in the lowest line, so only the last line of
    // the block grows or shrinks. The first slave replaces the owner at once; later ones only if
    // they lie lower.
    TReportCell *changed = cell;
    for (TReportCell *s : cell->FSlaveCells)
        if (s->CellLineTop() > changed->CellLineTop() || changed == cell)
            changed = s;
    changed->CalcCellHeight();
    // Released at y = 260 on a line starting at 200, the drag height is 60. LineHeight takes the
    // larger of this and the minimum height, so a line needing 80 stays at 80.
    changed->FOwnerLine->SetDragHeight(m_dragPoint.y() - changed->CellLineTop());
    UpdateLines();
}

void TReportControl::finishRightDrag()
{
    QList<TReportCell *> cells = m_dragCells;
    if (cells.isEmpty())
        return;
    // Slaves get the same width as their owner, otherwise the merged block would no longer have a
    // common right edge.
    for (TReportCell *c : m_dragCells)
        for (TReportCell *s : c->FSlaveCells)
            if (!cells.contains(s))
                cells.append(s);
    int lowest = INT_MIN;
    for (TReportCell *c : cells)
        lowest = std::max(lowest, c->FCellRect.bottom);
    // Gives up without a change when the first cell's right neighbour is itself merged into a cell
    // above it.
    if (TReportCell *n = nextCellOf(cells.first()); n && n->FOwnerCell)
        return;
    // A neighbour reaching below the moved cells is a block that would be shifted in some of its
    // lines only. With the moved cells ending at 120 and a neighbour at 160, the drag is dropped.
    for (TReportCell *c : cells)
        if (TReportCell *n = nextCellOf(c); n && n->FCellRect.bottom > lowest)
            return;
    // What one cell gains its neighbour loses. A cell at 100 with width 80, released at 200,
    // becomes 100 wide; a neighbour at 180 with width 60 moves to 200 and keeps 40, so its right
    // edge stays at 240. The last cell of a line has no neighbour and changes the width of the
    // line.
    for (TReportCell *c : cells) {
        TReportCell *n = nextCellOf(c);
        const int oldWidth = c->FCellWidth;
        const int newWidth = m_dragPoint.x() - c->FCellLeft;
        c->SetCellWidth(newWidth);
        if (n) {
            n->SetCellLeft(n->FCellLeft + newWidth - oldWidth);
            n->SetCellWidth(n->FCellWidth + oldWidth - newWidth);
        }
    }
    UpdateLines();
}

void TReportControl::mouseDoubleClickEvent(QMouseEvent *e)
{
    ClearSelection();
    TReportCell *cell = CellAtPoint(toPage(e->position().toPoint()));
    if (cell && cell->FCellWidth > 10) {
        m_editedCell = cell;
        if (m_editor)
            delete m_editor.data();
        QTextEdit *ed = makeCellEditor(this, cell);
        m_editor = ed;
        ed->installEventFilter(this);
        ed->setGeometry(editorRect(cell));
        // Connected only after makeCellEditor has filled in the text, so opening the editor does
        // not count as a change.
        connect(ed, &QTextEdit::textChanged, this, &TReportControl::editorChanged);
        ed->show();
        ed->setFocus();
    }
    // The inherited handling would treat the double click as a press, which closes the editor.
    e->accept();
    if (OnMouseDown)
        OnMouseDown(e);
}

// Runs on each change of the text: copies it into the cell, lays the table out and moves the
// editor along. The m_editorUpdating flag keeps the setPlainText below from entering this method
// again.
void TReportControl::editorChanged()
{
    if (!m_editor || !m_editedCell || m_editorUpdating)
        return;
    const QString typed = m_editor->toPlainText();
    const QString kept = editorTextToCell(typed);
    if (kept != editorTextToCell(cellTextToEditor(kept)) || text::gbkWidth(typed) > MaxStreamText) {
        // Input stops at the longest text a cell can hold.
        m_editorUpdating = true;
        m_editor->setPlainText(cellTextToEditor(kept));
        // Replacing the text puts the caret at the start, so it is moved to the end. The line
        // height and the wrap width are then applied to the new text.
        QTextCursor cur = m_editor->textCursor();
        cur.movePosition(QTextCursor::End);
        m_editor->setTextCursor(cur);
        fitEditorToCell(m_editor, m_editedCell);
        m_editorUpdating = false;
    }
    // A copy, not a reference, because the layout below changes the cell's own rectangle and the
    // two are compared afterwards.
    const TRect before = m_editedCell->FTextRect;
    m_editedCell->SetCellText(kept);
    UpdateLines();
    if (m_editedCell && !(m_editedCell->FTextRect == before))
        m_editor->setGeometry(editorRect(m_editedCell));
}

QRect TReportControl::editorRect(const TReportCell *cell) const
{
    // The width the text is broken in (the text rect is a pixel narrower on each side), within
    // the cell's own rectangle.
    const TRect &t = cell->FTextRect;
    // With a text rect starting at 106, a cell width of 100 and a margin of 5, the editor reaches
    // to 196, the same 90 pixels that fitEditorToCell wraps at.
    TRect r{t.left, t.top, t.left + std::max(1, int(cell->FCellWidth - 2 * cell->FLeftMargin)), t.bottom};
    r.right = std::min(r.right, cell->FCellRect.right - 1);
    r.top = std::max(r.top, cell->FCellRect.top + 1);
    r.bottom = std::min(r.bottom, cell->FCellRect.bottom);
    return ToControl(r);
}

bool TReportControl::eventFilter(QObject *watched, QEvent *e)
{
    // Enter starts a new line of the cell text, as in a multi-line edit box, and the new line
    // keeps the line spacing of the cell (the text edit's own handling may reset the spacing of
    // an empty line instead of breaking it). The editor's destructor sends events here too, so
    // only a key event of a living editor is looked at.
    auto *ed = e->type() == QEvent::KeyPress ? qobject_cast<QTextEdit *>(watched) : nullptr;
    if (ed && ed == m_editor) {
        const auto *key = static_cast<QKeyEvent *>(e);
        // Shift is not excluded, so Shift+Enter also starts a new block. With Ctrl, Alt or Meta
        // the key goes on to the editor's own handling.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            QTextCursor c = ed->textCursor();
            c.insertBlock(c.blockFormat(), c.charFormat());
            ed->setTextCursor(c);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TReportControl::contextMenuEvent(QContextMenuEvent *e)
{
    TReportCell *cell = CellAtPoint(toPage(e->pos()));
    // A right click inside the selection keeps it, so a command can act on all selected cells.
    // Elsewhere only the cell under the pointer becomes selected, or nothing if there is none.
    if (IsCellSelected(cell))
        return;
    ClearSelection();
    AddToSelection(cell);
}

// ---------------------------------------------------------------------------------------------
// Streams and files

void TReportControl::WriteTemplate(QIODevice &stream, qint64 start) const
{
    WriteReportTable(stream, start, PageSettings(), m_lines);
}

QByteArray TReportControl::TemplateBytes() const { return WriteReportTable(PageSettings(), m_lines); }

// Replaces the whole contents by a table that was read successfully. The control owns the lines
// from takeLines on and frees them itself. The layout comes last, because it needs both the new
// lines and the new top margin.
void TReportControl::adoptTable(TReportTable &table)
{
    forgetAllCells();
    FreeLines(m_lines);
    const TReportPageSettings &s = table.settings;
    m_zoom = 100;
    m_pageWidth = RememberedPageWidth = s.pageWidth;
    m_pageHeight = RememberedPageHeight = s.pageHeight;
    setFixedSize(std::max(1, m_pageWidth), std::max(1, m_pageHeight));
    m_leftMargin = s.leftMarginPx;
    m_topMargin = s.topMarginPx;
    m_rightMargin = s.rightMarginPx;
    m_bottomMargin = s.bottomMarginPx;
    m_leftMarginMm = s.leftMarginMm;
    m_topMarginMm = s.topMarginMm;
    m_rightMarginMm = s.rightMarginMm;
    m_bottomMarginMm = s.bottomMarginMm;
    m_reserved1 = s.reserved1;
    m_reserved2 = s.reserved2;
    m_reserved3 = s.reserved3;
    m_lines = table.takeLines();
    for (TReportLine *line : m_lines)
        line->FReportControl = this;
    PaperSize = s.paperSize;
    PaperOrientation = s.orientation;
    PaperLength = s.paperLength;
    PaperWidth = s.paperWidth;
    HeadLineCount = s.headLineCount;
    UpdateLines();
}

// Reads into a local table, so on a failure the user sees a message and the table on the sheet
// stays as it was.
bool TReportControl::ReadTemplate(const QByteArray &bytes, qint64 start)
{
    TReportTable table;
    switch (ReadReportTable(bytes, start, table)) {
    case TStreamResult::BadMagic:
        ui::messageBox(window(), QStringLiteral("格式不正确"), ui::applicationTitle(), ui::MessageIcon::None);
        return false;
    case TStreamResult::Damaged:
        ui::messageBox(window(), DamagedStreamMessage(), ui::applicationTitle(), ui::MessageIcon::None);
        return false;
    case TStreamResult::Ok:
        break;
    }
    adoptTable(table);
    return true;
}

bool TReportControl::ReadTemplate(QIODevice &stream, qint64 start)
{
    // A sequential device cannot seek; it is read from where it stands and start has no effect.
    if (!stream.isSequential())
        stream.seek(start);
    // Asks for one byte more than allowed, so a stream that is too long shows itself without being
    // read to its end.
    const QByteArray bytes = stream.read(MaxStreamBytes + 1);
    if (bytes.size() > MaxStreamBytes) {
        ui::messageBox(window(), DamagedStreamMessage(), ui::applicationTitle(), ui::MessageIcon::None);
        return false;
    }
    return ReadTemplate(bytes, 0);
}

// Replaces an existing file and throws core::Error when the file cannot be opened for writing.
void TReportControl::SaveTemplateFile(const QString &fileName) const
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw core::Error(QStringLiteral("Cannot create file %1").arg(fileName));
    WriteTemplate(f, 0);
}

// Throws core::Error when the file cannot be opened, but returns false, after a message, when its
// contents cannot be read as a template.
bool TReportControl::LoadTemplateFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw core::Error(QStringLiteral("Cannot open file %1").arg(fileName));
    return ReadTemplate(f, 0);
}

// ---------------------------------------------------------------------------------------------
// Pictures

void TReportControl::LoadCellPicture(TReportCell *cell, const QString &fileName)
{
    if (!cell)
        return;
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    // The size is checked before decoding where the format reveals it, so an oversized picture is
    // refused before its pixels take up memory. The product is computed in 64 bits: 60000 x 60000
    // would overflow an int.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > MaxPictureSide || size.height() > MaxPictureSide
                           || qint64(size.width()) * size.height() > MaxPicturePixels))
        throw core::Error(QStringLiteral("图片太大: %1").arg(fileName));
    QImage img = reader.read();
    if (img.isNull())
        throw core::Error(QStringLiteral("图片文件打开错误: %1").arg(fileName));
    // Some formats tell their size only when read.
    if (img.width() > MaxPictureSide || img.height() > MaxPictureSide
        || qint64(img.width()) * img.height() > MaxPicturePixels)
        throw core::Error(QStringLiteral("图片太大: %1").arg(fileName));
    if (img.hasAlphaChannel()) {
        // Icons are drawn at the origin of a white picture of their own size.
        QImage flat(img.size(), QImage::Format_RGB888);
        // A new QImage has undefined contents, and transparent parts of the picture let this
        // background show. The white fill is therefore needed before drawing.
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, img);
        p.end();
        img = flat;
    }
    // The cell receives a bitmap file in bytes, whatever format the source file had.
    cell->SetPicture(toBitmapFile(img));
    update();
}

QImage TReportControl::CellPicture(TReportCell *cell) const { return cell ? cell->PictureImage() : QImage(); }

void TReportControl::ClearCellPicture(TReportCell *cell)
{
    if (!cell)
        return;
    cell->ClearPicture();
    update();
}
