#pragma once
// The data grid: a Qt table view over the dataset itself. No copy of the rows is made: the
// model fetches rows as the view scrolls (a million-row query costs the first screen), and
// painting reads each visible row from the dataset (RowPeek) and keeps only the texts of the
// rows on screen, so that they can still be drawn while a row is being edited.
//
// Columns come from the dataset's fields (title DisplayLabel, width from DisplayWidth, visible
// fields only, in field order) and are built again when the fields' layout changes; windows may
// also set widths in pixels, move columns and define footers. Columns are resizable and movable
// by the user; both user and program changes fire OnColWidthsChanged and OnColumnMoved.
//
// The title row (the fixed row) and the footer row may have colours of their own; a column cut by
// the grid's right edge shows its title in the part that is seen.
//
// Drawing a data cell: applyCellAttr() (the per-cell attribute hook OnApplyCellAttr: colours
// and font of a row), then the default text drawing, then OnDrawDataCell over it. drawCell()
// is virtual so that a derived grid can put its own steps in between. Rows after the last
// record (row fill: setRowFill(N) draws N rows even when fewer exist) go to drawEmptyCell().
//
// The footer row (one cell per column: sum of a field, record count, fixed text; alignment;
// display format) is recomputed when the data changed. The dataset gives the totals without
// reading the rows it has not fetched (db::Query::totals), so a long list still costs its first
// screen; where it cannot, one pass over all rows counts them. Where the totals take a statement
// or that pass, a paint shows the rows with the sums and counts blank and counts just after it
// (footerText() itself always counts at once).

#include "platform/dbui/DataSource.h"
#include "platform/ui/Controls.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QTableView>

class QPainter;

namespace dbui {

class DBGrid;
class RowPeek;

enum FooterValueType { fvtNon, fvtSum, fvtCount, fvtStaticText };

struct Footer {
    FooterValueType valueType = fvtNon;
    QString fieldName;          // the summed field; empty = the column's own
    QString value;              // the fixed text
    Qt::Alignment alignment = Qt::AlignLeft;
    QString displayFormat;      // "0", "0.00", "#,##0.00", with literal text around it
};

class Column {
public:
    QString fieldName;
    QString title;
    bool visible = true;
    Qt::Alignment alignment;    // 0: the field's alignment
    Footer footer;
    int tag = 0;

    db::Field *field() const;
    DBGrid *grid() const { return m_grid; }
    // Width in pixels and position among the columns as shown.
    int width() const;
    void setWidth(int pixels);
    int index() const;

private:
    friend class DBGrid;
    DBGrid *m_grid = nullptr;
    int m_logical = -1;
};

// One cell as the drawing steps see it. value and text are the cell's own row, also while
// another row is being edited (reading the field gives the dataset's current row only).
struct CellPaint {
    QPainter *painter = nullptr;
    QRect rect;
    int row = -1;               // 0-based row of the dataset
    Column *column = nullptr;
    db::Field *field = nullptr;
    QVariant value;
    QString text;
    bool selected = false;      // the row of the current record
    bool focused = false;       // and the grid has the focus
    bool emptyRow = false;      // a row-fill row without a record
    bool footer = false;        // a footer cell (row -1, text = the footer text)
    // Set by applyCellAttr / OnApplyCellAttr.
    QColor background;
    QColor fontColor;
    QFont font;
    bool handled = false;       // OnDrawDataCell drew everything itself
};

// Formats a number by a display format such as "#,##0.00".
QString formatFloat(double value, const QString &format);

class GridModel;

class DBGrid : public QTableView, public ui::Control {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    DataSource *dataSource() const { return m_link.dataSource(); }
    // Virtual: a grid that follows its data source in more ways takes it here as well.
    virtual void setDataSource(DataSource *s);

    // ---- columns (in the order shown)
    QList<Column *> columns() const;
    int columnCount() const { return int(m_columns.size()); }
    Column *column(int index) const;
    Column *columnByField(const QString &fieldName) const;
    // Columns from the fields again (also done by itself when the fields' layout changes).
    void rebuildColumns();
    void moveColumn(int from, int to);
    void setColumnWidth(int index, int pixels);
    void setColumnVisible(int index, bool visible);
    void layoutColumns();   // apply titles, visibility and alignments after changing columns

    // ---- rows
    int rowFill() const { return m_rowFill; }
    void setRowFill(int rows);
    // Rows the view knows of (more are fetched as it scrolls).
    int knownRowCount() const;
    void fetchAll();

    // ---- footer
    bool footerVisible() const;
    void setFooterRowCount(int rows);   // 0 hides it, 1 shows it
    QString footerText(int columnIndex);
    QRect footerRect() const;
    void invalidateFooter();
    // The footer row's background (invalid: the palette's button colour).
    QColor footerColor() const { return m_footerColor; }
    void setFooterColor(const QColor &c);

    // ---- title row: its background (invalid: the style's own)
    QColor titleColor() const;
    void setTitleColor(const QColor &c);

    // ---- drawing steps
    virtual void drawCell(CellPaint &cell);
    virtual void applyCellAttr(CellPaint &cell);
    void defaultDrawDataCell(CellPaint &cell);
    virtual void drawEmptyCell(CellPaint &cell);
    // A footer cell: the text, then OnDrawFooterCell over it.
    virtual void drawFooterCell(CellPaint &cell);

    // ---- hooks
    std::function<void(DBGrid *, CellPaint &)> OnApplyCellAttr;
    std::function<void(DBGrid *, CellPaint &)> OnDrawDataCell;
    std::function<void(DBGrid *, CellPaint &)> OnDrawEmptyCell;
    std::function<void(DBGrid *, CellPaint &)> OnDrawFooterCell;
    // May rewrite a footer's text (rounding) before it is drawn or read.
    std::function<void(DBGrid *, Column *, QString &text)> OnGetFooterText;
    std::function<void(DBGrid *)> OnColWidthsChanged;
    std::function<void(DBGrid *, int from, int to)> OnColumnMoved;
    std::function<void(DBGrid *, Qt::MouseButton, Qt::KeyboardModifiers, QPoint)> OnMouseDown;
    std::function<void(DBGrid *, QPoint)> OnRightClick;
    std::function<void(DBGrid *, Column *)> OnTitleClick;

    // Overridable steps behind the hooks.
    virtual void colWidthsChanged();
    virtual void columnMoved(int from, int to);

    // Ctrl+Home / Ctrl+End go to the first / last record; Down on the last known row fetches more.
    void keyDown(int &key, Qt::KeyboardModifiers shift) override;

    // For the delegate.
    void paintCell(QPainter *painter, const QRect &rect, int row, int logicalColumn);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void updateGeometries() override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class Link : public DataLink {
    public:
        explicit Link(DBGrid *g) : m_grid(g) {}
        void activeChanged() override;
        void dataSetChanged() override;
        void recordChanged(db::Field *f) override;
        void editingChanged() override;
        void dataSetScrolled() override;
        void recordCountChanged() override;
    private:
        DBGrid *m_grid;
    };
    class Footer;
    friend class GridModel;

    QString fieldsSignature() const;
    void syncCurrentRow();
    void positionFooter();
    void recomputeFooter();
    // The footer columns' needs: true when a sum or count is shown; the summed fields by column.
    bool footerFields(db::Query *q, QMap<int, db::Field *> &summed) const;
    // While painting: true when counting would take a statement or a pass over the rows; then
    // the count runs just after the paint and the footer is painted again.
    bool footerWaits();
    // A footer's text; sums and counts empty unless counted.
    QString footerTextOf(int columnIndex, bool counted);
    bool readRow(int row, QList<QVariant> &values, QStringList &texts);

    Link m_link;
    GridModel *m_model;
    Footer *m_footer;
    QList<Column *> m_columns;       // by logical index
    QString m_signature;
    int m_rowFill = 0;
    int m_footerRows = 0;
    QColor m_footerColor;
    bool m_syncing = false;
    bool m_internalMove = false;
    RowPeek *m_paintPeek = nullptr;
    // Texts and values of the rows last drawn (the screen's rows only).
    struct RowBuffer { QList<QVariant> values; QStringList texts; };
    QHash<int, RowBuffer> m_buffer;
    // Footer results of the last pass.
    bool m_footerDirty = true;
    bool m_footerPending = false;   // the count after the paint is on its way
    QHash<int, double> m_sums;
    int m_count = 0;
};

} // namespace dbui
