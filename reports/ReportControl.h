#pragma once
// The report table window: shows a table as a sheet of paper at a zoom with margin corner marks;
// the user selects cells with the mouse (Shift adds), drags cell edges to change widths and
// line heights, and types into a cell through an in-place editor (double click). The template
// designer holds one for the template being designed, the preview one for the page it shows,
// and the page set-up dialogs a hidden one to read and write a template's margins and paper.
//
// Coordinates of the table are template pixels at 100 % zoom; the control is the page size
// times the zoom. Every table change ends with the layout pass UpdateLines.

#include "reports/ReportCellUnit.h"
#include "reports/ReportStreamUnit.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <functional>

class QIODevice;


class TReportControl : public QWidget {
    Q_OBJECT
public:
    explicit TReportControl(QWidget *parent = nullptr);
    ~TReportControl() override;

    // -- State read by the designer, the preview and the page set-up ----------------------------
    bool VantorEdit() const { return m_vantorEdit; }
    void SetVantorEdit(bool on) { m_vantorEdit = on; }
    bool PrintLook() const { return m_printLook; }
    void SetPrintLook(bool on);

    const QList<TReportLine *> &Lines() const { return m_lines; }
    int LineCount() const { return int(m_lines.size()); }
    TReportLine *Line(int i) const { return m_lines.value(i); }
    const QList<TReportCell *> &Selection() const { return m_selection; }

    int Zoom() const { return m_zoom; }
    int PageWidth() const { return m_pageWidth; }
    int PageHeight() const { return m_pageHeight; }
    int LeftMarginPx() const { return m_leftMargin; }
    int TopMarginPx() const { return m_topMargin; }
    int RightMarginPx() const { return m_rightMargin; }
    int BottomMarginPx() const { return m_bottomMargin; }
    print::LogFont CurrentFont() const { return m_currentFont; }

    // Paper settings of the template (the stream trailer); the page set-up dialogs write them.
    qint32 PaperSize = 0, PaperOrientation = 0, PaperLength = 0, PaperWidth = 0;
    qint32 HeadLineCount = 0;
    // The page size to keep; a width of 0 takes the page size from the printer.
    int RememberedPageWidth = 0, RememberedPageHeight = 0;

    TReportCell *SelectionMark = nullptr;        // cell most recently added to the selection
    TReportCell *LastSelectedCell = nullptr;     // the same; the designer clears it

    // Mouse events for the designer and the preview (after the control's own handling).
    std::function<void(QMouseEvent *)> OnMouseDown, OnMouseUp;

    // -- Page ----------------------------------------------------------------------------------
    void UpdatePageSize();
    void SetPageSizePx(int width, int height);
    void SetZoom(int percent);
    void GetMargins(int &left, int &top, int &right, int &bottom) const;
    void SetMargins(int left, int top, int right, int bottom);
    TReportPageSettings PageSettings() const;

    // -- Layout, hit test, selection -----------------------------------------------------------
    void UpdateLines();
    TReportCell *CellAtPoint(QPoint pagePoint) const;
    bool IsCellSelected(TReportCell *cell) const;
    bool AddToSelection(TReportCell *cell);
    bool RemoveFromSelection(TReportCell *cell);
    void ClearSelection();
    void CloseCellEditor();
    bool CellEditorVisible() const;
    QTextEdit *CellEditor() const { return m_editor; }
    TReportCell *EditedCell() const { return m_editedCell; }

    bool CanAppendLine() const { return m_selection.size() <= 1; }
    bool HasSelection() const { return !m_selection.isEmpty(); }
    bool IsSingleMergedSelection() const
    {
        return m_selection.size() == 1 && m_selection.first()->SlaveCount() > 0;
    }

    // -- Table editing --------------------------------------------------------------------------
    void BuildNewTable(int columns, int rows);
    void AppendLine();
    void InsertLineBefore();
    void DeleteSelectedLines();
    void AppendCell();
    void InsertCellBefore();
    void DeleteSelectedCells();
    void MergeSelectedCells();
    void UnmergeCell();
    void SplitCellColumns(int parts);
    void SetSelectionBorders(bool left, bool top, bool right, bool bottom, int leftWidth, int topWidth,
                             int rightWidth, int bottomWidth);
    void SetSelectionDiagonals(quint32 bits);
    void SetSelectionFont(const print::LogFont &font);
    void SetSelectionTextColour(TColorRef c);
    void SetSelectionColours(TColorRef text, TColorRef back);
    void SetSelectionAlignment(int horizontal, int vertical);
    void SetSelectionText(const QString &text);
    void SetSelectionDisplayFormat(const QString &format);
    void ClearTable();

    // -- Streams and files ---------------------------------------------------------------------
    void WriteTemplate(QIODevice &stream, qint64 start) const;
    QByteArray TemplateBytes() const;
    // Replaces the table with the one in the stream; a stream that is not a sound template
    // leaves the table as it was and says so ("格式不正确" for a foreign stream). True on success.
    bool ReadTemplate(QIODevice &stream, qint64 start);
    bool ReadTemplate(const QByteArray &bytes, qint64 start = 0);
    // File errors raise core::Error.
    void SaveTemplateFile(const QString &fileName) const;
    bool LoadTemplateFile(const QString &fileName);

    // -- Pictures ------------------------------------------------------------------------------
    // Loads a picture file into the cell (kept as a bitmap); raises core::Error when the file is
    // not a picture.
    void LoadCellPicture(TReportCell *cell, const QString &fileName);
    QImage CellPicture(TReportCell *cell) const;
    void ClearCellPicture(TReportCell *cell);

    // The page rectangle of a cell in control pixels at the current zoom.
    QRect ToControl(const TRect &r) const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    enum class Tracking { None, Selection, BottomEdge, RightEdge };
    int scaled(int v) const { return TruncHalf(double(v) * m_zoom / 100.0); }
    QPoint toPage(QPoint controlPoint) const;
    void selectCellsInRect(QPoint point, Qt::KeyboardModifiers keys);
    void startEdgeDrag(TReportCell *cell, QPoint point);
    void finishBottomDrag();
    void finishRightDrag();
    void takeEditorText();
    void editorChanged();
    // Where the in-place editor of a cell lies, in control pixels.
    QRect editorRect(const TReportCell *cell) const;
    // Drops a cell about to be freed from every reference the control keeps.
    void forgetCell(TReportCell *cell);
    void forgetAllCells();
    void adoptTable(TReportTable &table);

    bool m_vantorEdit = false;
    bool m_printLook = false;
    QList<TReportLine *> m_lines;
    QList<TReportCell *> m_selection;
    TReportCell *m_editedCell = nullptr;
    int m_zoom = 100;
    int m_pageWidth = 0, m_pageHeight = 0;
    int m_leftMargin = 0, m_rightMargin = 0, m_topMargin = 0, m_bottomMargin = 0;
    print::LogFont m_currentFont{};
    int m_leftMarginMm = 20, m_rightMarginMm = 10, m_topMarginMm = 20, m_bottomMarginMm = 15;
    quint8 m_reserved1 = 1;
    qint32 m_reserved2 = 2000, m_reserved3 = 1;
    QPointer<QTextEdit> m_editor;
    bool m_editorUpdating = false;

    // Mouse tracking from a press to its release.
    Tracking m_tracking = Tracking::None;
    QPoint m_dragPoint;              // control pixels
    TReportCell *m_pressCell = nullptr;
    TReportCell *m_dragCell = nullptr;
    QList<TReportCell *> m_dragCells;
    int m_dragMin = 0, m_dragMax = 0;
};
