#pragma once
// One cell and one line of a report table. A template, and every page the run time makes from
// it, is an ordered list of lines, each an ordered list of cells placed left to right without
// gaps. Cells of consecutive lines can be merged vertically: the top cell owns the cells below
// it (its slaves), which are not drawn; the owner is drawn over the whole block.
//
// All values are template pixels (screen pixels at 100 % zoom, 96 dots per inch). Every setter
// that changes geometry recalculates at once, so heights and rectangles follow the last change;
// a whole table is brought into line by the layout pass of its owner.

#include "platform/print/LogFont.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>

class QPainter;
class TReportControl;
class TReportLine;

// A rectangle as the template stores it: right and bottom are the first pixels outside.
struct TRect {
    qint32 left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TRect &) const = default;
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool intersects(const TRect &o) const;
    TRect inflated(int d) const { return {left - d, top - d, right + d, bottom + d}; }
};

struct TCellEdge {
    bool visible = true;
    qint32 width = 1;
    bool operator==(const TCellEdge &) const = default;
};

// Colours are $00BBGGRR values; values from $FF000000 up name system colours.
using TColorRef = quint32;
QColor colorOfRef(TColorRef c);

// Diagonal strokes of a cell (bit set).
enum TDiagonal : quint32 {
    LeftDiagonal1 = 0x001, LeftDiagonal2 = 0x002, LeftDiagonal3 = 0x004,
    RightDiagonal1 = 0x100, RightDiagonal2 = 0x200, RightDiagonal3 = 0x400
};

// The largest coordinate or size of a table, in template pixels, either way. The layout saturates
// at it and the template stream carries nothing larger, so every table laid out reads back.
constexpr int MaxTableCoordinate = 1000000;

// Rounding of the engine: truncation toward zero after adding one half.
inline int TruncHalf(double x) { return int(x + 0.5); }

class TReportCell {
public:
    TReportCell();
    ~TReportCell();
    TReportCell(const TReportCell &) = delete;
    TReportCell &operator=(const TReportCell &) = delete;

    // Fields (read by the stream, the control and the run time; change them through the
    // setters, which recalculate).
    qint32 FLeftMargin = 5;                 // text margin left and right
    TReportLine *FOwnerLine = nullptr;
    TReportCell *FOwnerCell = nullptr;
    QList<TReportCell *> FSlaveCells;
    qint32 FCellIndex = -1;
    qint32 FCellLeft = 0;
    qint32 FCellWidth = 0;
    TRect FCellRect;
    TRect FTextRect;
    qint32 FFixedHeight = 0;
    qint32 FMinHeight = 0;
    qint32 FRequiredHeight = 0;
    TCellEdge FLeftEdge, FTopEdge, FRightEdge, FBottomEdge;
    quint32 FDiagonal = 0;
    TColorRef FTextColor = 0;
    TColorRef FBackColor = 0xFFFFFF;
    qint32 FHorzAlign = 0;                  // 0 left, 1 centre, 2 right
    qint32 FVertAlign = 1;                  // 0 top, 1 middle, 2 bottom
    QString FCellText;
    QString FCellDispformat;
    QByteArray FBmp;                        // the picture as a bitmap file, empty when none
    bool FbmpYn = false;                    // the picture is part of the cell
    print::LogFont FLogFont;

    void SetOwnerLine(TReportLine *line);
    void SetOwnerCell(TReportCell *cell);
    int SlaveCount() const { return int(FSlaveCells.size()); }
    void SetCellLeft(int x);
    void SetCellWidth(int w);
    void SetLeftEdgeVisible(bool v);
    void SetTopEdgeVisible(bool v);
    void SetRightEdgeVisible(bool v);
    void SetBottomEdgeVisible(bool v);
    void SetLeftEdgeWidth(int w);
    void SetTopEdgeWidth(int w);
    void SetRightEdgeWidth(int w);
    void SetBottomEdgeWidth(int w);
    void SetCellText(const QString &s);
    void SetCellFont(const print::LogFont &font);
    void SetCellTextColour(TColorRef c);
    void SetCellBackColour(TColorRef c);
    void SetCellDisplayFormat(const QString &s);

    int EffectiveMinHeight() const;
    int CellLineTop() const;
    int CellHeight() const;

    // Merges c into this cell (its text is appended here, its own slaves are taken over).
    void AddSlaveCell(TReportCell *c);
    // Unmerges every slave; the owner keeps the joined text.
    void ReleaseSlaves();
    void RemoveSlave(TReportCell *c);
    // Copies the layout of another cell; with keepLink a copy of a slave is linked into the
    // owner's list before the source, without it the owner merges the copy.
    void CopyCell(TReportCell *source, bool keepLink);

    void CalcCellHeight();
    void CalcCellRect();
    // Draws the cell (not its picture). On screen hidden edges show as a grey grid; printing
    // draws only visible edges.
    void PaintCell(QPainter &painter, bool printing) const;

    // The picture, decoded from the bitmap bytes (null when there is none or it cannot be read).
    QImage PictureImage() const;
    void SetPicture(const QByteArray &bmp);
    void ClearPicture();

private:
    void geometryChanged();
    mutable QImage m_image;
    mutable bool m_imageDecoded = false;
};

class TReportLine {
public:
    TReportLine();
    ~TReportLine();
    TReportLine(const TReportLine &) = delete;
    TReportLine &operator=(const TReportLine &) = delete;

    TReportControl *FReportControl = nullptr;   // nil for the lines of the run time
    QList<TReportCell *> FCells;                 // owned
    qint32 FIndex = 0;
    qint32 FMinHeight = 0;
    qint32 FDragHeight = 0;
    qint32 FLineTop = 0;
    TRect FLineRect;

    int CellCount() const { return int(FCells.size()); }
    TReportCell *Cell(int i) const { return FCells.value(i); }

    void CreateCells(int left, int n, int totalWidth);
    void UpdateLineMinHeight();
    void CopyLine(TReportLine *source, bool keepLink);
    int LineHeight() const { return FDragHeight > FMinHeight ? FDragHeight : FMinHeight; }
    TRect UpdateLineRect();
    void SetDragHeight(int h) { FDragHeight = h; }
    void SetLineTop(int y);
};

// Lays out a list of lines as one table: merged heights, line heights, indexes, tops from
// `top`, rectangles.
void LayoutLines(const QList<TReportLine *> &lines, int top);

// Frees a list of owned lines, last first, after undoing the merge links of their cells (also
// links that a half-read table left one-sided), and empties it.
void FreeLines(QList<TReportLine *> &lines);
