/*
 * Shows a dataset's records in a table whose rows are learned in blocks, with an optional footer
 * of sums and counts. The link's notifications rebuild the columns or restart the model, mark the
 * footer stale and move the highlight to the dataset's cursor; currentChanged carries the user's
 * choice the other way. Cells are painted from readRow, which takes the live record, the buffer of
 * rows already read, or a peek that moves the cursor. Peeking needs browse state, so during an
 * edit the buffer stands in for the other rows. m_syncing and m_internalMove keep the grid's own
 * changes from being taken for the user's.
 */
#include "platform/dbui/DBGrid.h"

#include "platform/dbui/RowPeek.h"
#include "platform/ui/Application.h"

#include <QHeaderView>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTimer>
#include <cmath>

namespace dbui {

namespace {
// The widest a column opens at, in characters.
constexpr int kWidestOpeningChars = 48;

// Tells rebuildColumns which fields are measured by the width of a digit rather than of an average
// character. Dates and times count too, since their text is mostly digits; a type not listed is
// measured as text.
bool showsDigits(db::FieldType t)
{
    switch (t) {
    case db::ftSmallint: case db::ftInteger: case db::ftWord: case db::ftFloat: case db::ftCurrency:
    case db::ftBCD: case db::ftDate: case db::ftTime: case db::ftDateTime: case db::ftAutoInc:
    case db::ftLargeint:
        return true;
    default:
        return false;
    }
}
} // namespace

// ---- number formats ------------------------------------------------------------------------

QString formatFloat(double value, const QString &format)
{
    // With no format the value gets six decimals and loses its trailing zeros: 2.5 becomes
    // "2.500000" and then "2.5". A tiny negative such as -0.0000001 becomes "-0.000000", is cut
    // down to "-0" and is returned as "0".
    if (format.isEmpty()) {
        QString s = QString::number(value, 'f', 6);
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        return s == QLatin1String("-0") ? QStringLiteral("0") : s;
    }
    // The first unbroken run of these four characters is the number pattern. Text before it is the
    // prefix and everything after it the suffix, both copied unchanged; a format without such a
    // run is returned as it is, without the value.
    auto isPattern = [](QChar c) { return c == '#' || c == '0' || c == '.' || c == ','; };
    int start = 0;
    while (start < format.size() && !isPattern(format.at(start)))
        ++start;
    int end = start;
    while (end < format.size() && isPattern(format.at(end)))
        ++end;
    const QString prefix = format.left(start), pattern = format.mid(start, end - start),
                  suffix = format.mid(end);
    if (pattern.isEmpty())
        return format;
    const int dot = int(pattern.indexOf(QLatin1Char('.')));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    // Each '0' after the point is a decimal that is kept and each '#' one that is dropped when it
    // ends in zero. With "0.0#" the value 2.5 is printed as "2.50" and cut to "2.5", while 2 stops
    // at "2.0".
    const int minDecimals = int(fracPart.count(QLatin1Char('0')));
    const int maxDecimals = minDecimals + int(fracPart.count(QLatin1Char('#')));
    const bool grouping = intPart.contains(QLatin1Char(','));
    // A single '0' before the point is enough to keep the zero of a value below one: 0.5 gives
    // "0.50" with "0.00" but ".50" with "#.00".
    const bool forceInt = intPart.contains(QLatin1Char('0'));

    // The sign is taken off here and put back at the end, so grouping and the test for zero work
    // on bare digits.
    const bool negative = value < 0;
    QString digits = QString::number(std::fabs(value), 'f', maxDecimals);
    QString whole = digits, frac;
    if (const int p = int(digits.indexOf(QLatin1Char('.'))); p >= 0) {
        whole = digits.left(p);
        frac = digits.mid(p + 1);
    }
    while (frac.size() > minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (whole == QLatin1String("0") && !forceInt)
        whole.clear();
    // Commas go in from the right, so an insertion does not shift the positions still to come.
    // "1234567" gets one at 4 and then at 1, giving "1,234,567"; a whole part of three digits or
    // fewer gets none.
    if (grouping)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    QString out = whole;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    // The test is on the rounded text, not on the value: -0.004 with "0.00" prints as "0.00",
    // which holds nothing but zeros and a point, so no minus sign is put before it.
    const bool isZero = out.isEmpty() || out.count(QLatin1Char('0')) + out.count(QLatin1Char(',')) + out.count(QLatin1Char('.')) == out.size();
    if (negative && !isZero)
        out.prepend(QLatin1Char('-'));
    return prefix + out + suffix;
}

// ---- model ---------------------------------------------------------------------------------

class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(DBGrid *g) : QAbstractTableModel(g), m_grid(g) {}

    // Gives the dataset only while its source is active. The other methods take null to mean that
    // there are no rows.
    db::Query *query() const
    {
        DataSource *s = m_grid->dataSource();
        db::Query *q = s ? s->dataSet() : nullptr;
        return q && s->active() ? q : nullptr;
    }
    db::DataSetState state() const
    {
        DataSource *s = m_grid->dataSource();
        return s ? s->state() : db::dsInactive;
    }
    // Row of the record being inserted when it is not among the known rows, else -1.
    int insertRow() const
    {
        db::Query *q = query();
        if (!q || state() != db::dsInsert)
            return -1;
        // recNo counts from 1 and rows from 0. A position outside the known rows puts the new
        // record right after them, at row m_known.
        const int r = q->recNo() - 1;
        return (r >= 0 && r < m_known) ? r : m_known;
    }
    bool insertingExtra() const
    {
        db::Query *q = query();
        if (!q || state() != db::dsInsert)
            return false;
        const int r = q->recNo() - 1;
        // Decides whether the new record takes a row of its own on top of m_known. It does when it
        // stands past the known rows, or when m_known is still the count noted at the last reset.
        // With 10 rows known at that reset, an insert at row 3 makes dataRows give 11.
        return !(r >= 0 && r < m_known) || m_rowsBeforeInsert == m_known;
    }
    int dataRows() const
    {
        if (!query())
            return 0;
        return m_known + (state() == db::dsInsert && insertingExtra() ? 1 : 0);
    }
    // Current record's row. While a paint's peek moves the cursor over the rows it reads, the
    // row the dataset stood on when the paint began.
    int currentRow() const
    {
        db::Query *q = query();
        if (!q)
            return -1;
        if (state() == db::dsInsert)
            return insertRow();
        // Without this the highlight would follow the peek from row to row during a paint, and
        // paintCell would draw each row it reads as the selected one.
        if (m_grid->m_paintPeek && m_grid->m_paintPeek->ok())
            return m_grid->m_paintPeek->savedRecNo() - 1;
        return q->isEmpty() ? -1 : q->recNo() - 1;
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Filler rows pad a short list up to m_rowFill: 5 records with a fill of 20 give 20 rows,
        // of which 5 to 19 have no data and are painted by drawEmptyCell. Code that means records
        // must use dataRows or m_known instead.
        return parent.isValid() ? 0 : qMax(dataRows(), m_grid->m_rowFill);
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_grid->m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the text is served here. Colours, fonts and alignment do not come from the model,
        // as the delegate hands each cell to DBGrid::paintCell.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= dataRows())
            return {};
        QList<QVariant> values;
        QStringList texts;
        if (!m_grid->readRow(index.row(), values, texts))
            return {};
        return texts.value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < m_grid->m_columns.size())
            return m_grid->m_columns.at(section)->title;
        return {};
    }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        // Browse state is required because probe walks the dataset's cursor, which cannot move
        // while a record is being edited.
        return !parent.isValid() && query() && !m_allKnown && state() == db::dsBrowse;
    }
    void fetchMore(const QModelIndex &parent) override
    {
        if (canFetchMore(parent))
            probe(m_known + 256, true);
    }

    // Learns of rows up to target (fewer when the dataset ends there).
    void probe(int target, bool signal)
    {
        db::Query *q = query();
        if (!q || m_allKnown || target <= m_known)
            return;
        // Walks forward from the last known row and counts until target or the end. With 64 rows
        // known, a target of 320 and 100 records, it starts on row 63, steps 36 times to row 99,
        // and the next step meets eof: m_known becomes 100 and m_allKnown is set.
        RowPeek peek(q, m_grid->dataSource());
        if (!peek.ok())
            return;
        int n = m_known;
        // With nothing known there is no last row to start from, so the first record is tried on
        // its own. When it cannot be reached the list counts as empty and complete.
        if (n == 0) {
            if (q->isEmpty() || !peek.moveTo(0)) {
                m_allKnown = true;
                return;
            }
            n = 1;
        } else if (!peek.moveTo(n - 1)) {
            return;
        }
        while (n < target) {
            q->next();
            if (q->eof()) {
                m_allKnown = true;
                break;
            }
            ++n;
        }
        // The end may have been found without a new row. The views then have nothing to hear,
        // though m_allKnown may just have changed.
        if (n == m_known)
            return;
        const int before = rowCount();
        const int fill = m_grid->m_rowFill;
        // Rows that take the place of filler are not insertions. With a fill of 20, going from 5
        // known rows to 12 leaves the row count at 20, while going from 5 to 30 inserts rows 20 to
        // 29. m_known changes between the begin and end calls so that rowCount agrees with what
        // the views were told.
        if (signal && qMax(n, fill) > before) {
            beginInsertRows({}, before, qMax(n, fill) - 1);
            m_known = n;
            endInsertRows();
        } else {
            m_known = n;
        }
        // Former filler rows may now hold records, so the whole table is announced as changed, not
        // just the inserted part.
        if (signal)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

    // Starts over after the contents changed, knowing at least as many rows as before.
    void restart(int atLeast)
    {
        beginResetModel();
        m_known = 0;
        m_allKnown = false;
        // No signals are sent, as this runs inside a model reset. At least 64 rows are looked for,
        // and as many as were known before, so that a refresh does not shorten a list the user has
        // scrolled through. Outside browse state nothing is read and m_known stays 0.
        if (query() && state() == db::dsBrowse)
            probe(qMax(atLeast, 64), false);
        m_rowsBeforeInsert = m_known;
        endResetModel();
    }
    void restartKeepingRows()
    {
        // Used while a record is edited or inserted: the rows cannot be counted again then, but
        // the row for a new record may have come or gone. The views are reset while m_known is
        // kept, and its value is noted for insertingExtra.
        beginResetModel();
        m_rowsBeforeInsert = m_known;
        endResetModel();
    }

    // The model's own reset calls are protected. These let the grid put its column changes between
    // them, which it must do because columnCount and headerData read m_columns directly.
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

    // Records found so far, counted from the first one without gaps. This is not the dataset's
    // total until m_allKnown is set, and it leaves out the row of a record being inserted.
    int m_known = 0;
    bool m_allKnown = false;
    // The value of m_known at the last restart, which insertingExtra compares with the present
    // one.
    int m_rowsBeforeInsert = 0;

private:
    DBGrid *m_grid;
};

// The title row: a column cut by the grid's edge shows its title in the part that is seen
// (centred in the whole column it would lie beyond the edge), from its beginning when the title
// is wider than that part; a colour of its own fills the sections flat, as the fixed row of a
// grid is drawn.
class TitleRow : public QHeaderView {
public:
    explicit TitleRow(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}
    // While this is invalid, the default, the style draws the title; a valid colour switches
    // paintSection to the flat fill.
    QColor color;
protected:
    // Measured in the font the titles are drawn in. Qt measures every title in bold, for
    // highlighted sections, which this row never shows: loading the bold face of a Chinese font
    // only for that costs megabytes of resident memory.
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        // Polishing can change the widget's font, so it has to come before the font is measured.
        ensurePolished();
        const QVariant hint = model()->headerData(logicalIndex, orientation(), Qt::SizeHintRole);
        if (hint.isValid())
            return qvariant_cast<QSize>(hint);
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.section = logicalIndex;
        const QVariant font = model()->headerData(logicalIndex, orientation(), Qt::FontRole);
        option.fontMetrics = QFontMetrics(font.canConvert<QFont>() ? qvariant_cast<QFont>(font) : this->font());
        option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        const QVariant decoration = model()->headerData(logicalIndex, orientation(), Qt::DecorationRole);
        option.icon = qvariant_cast<QIcon>(decoration);
        // The decoration may be an icon or a pixmap; when it does not convert to an icon, it is
        // tried as a pixmap.
        if (option.icon.isNull())
            option.icon = qvariant_cast<QPixmap>(decoration);
        if (isSortIndicatorShown())
            option.sortIndicator = QStyleOptionHeader::SortDown;
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
    }
    void paintSection(QPainter *p, const QRect &rect, int logicalIndex) const override
    {
        // A section wholly outside the viewport has an empty intersection, and the full rectangle
        // is used for it.
        QRect seen = rect.intersected(viewport()->rect());
        if (seen.isEmpty())
            seen = rect;
        QStyleOptionHeader option;
        initStyleOption(&option);
        initStyleOptionForIndex(&option, logicalIndex);
        option.rect = seen;
        // The 8 pixels allow for the margins around the text. A section of 100 pixels with 40 in
        // view and a title 50 wide needs 58, so the title is set from the left; one 30 wide needs
        // 38 and stays centred in the 40.
        if (seen != rect && fontMetrics().horizontalAdvance(option.text) + 8 > seen.width())
            option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        if (!color.isValid()) {
            // The brush origin is moved so that a textured or graded header starts at the part in
            // view, and is put back because the painter goes on to the next sections.
            const QPointF origin = p->brushOrigin();
            p->setBrushOrigin(seen.topLeft());
            style()->drawControl(QStyle::CE_Header, &option, p, this);
            p->setBrushOrigin(origin);
            return;
        }
        p->fillRect(seen, color);
        p->setPen(color.darker(160));
        p->drawLine(seen.topRight(), seen.bottomRight());
        p->drawLine(seen.bottomLeft(), seen.bottomRight());
        // Only the label is drawn by the style here. The full header element would paint its own
        // background over the flat colour.
        style()->drawControl(QStyle::CE_HeaderLabel, &option, p, this);
    }
};

class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(DBGrid *g) : QStyledItemDelegate(g), m_grid(g) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style's item drawing is bypassed altogether, so selection, colours and alignment are
        // decided in paintCell and the methods it calls.
        m_grid->paintCell(p, option.rect, index.row(), index.column());
    }
private:
    DBGrid *m_grid;
};

// ---- footer ----------------------------------------------------------------------------------

class DBGrid::Footer : public QWidget {
public:
    explicit Footer(DBGrid *g) : QWidget(g), m_grid(g) {}
protected:
    void paintEvent(QPaintEvent *) override
    {
        // A long list shows its rows first; its totals follow a moment later.
        const bool waiting = m_grid->footerWaits();
        const QColor background =
            m_grid->m_footerColor.isValid() ? m_grid->m_footerColor : palette().color(QPalette::Button);
        QPainter p(this);
        p.fillRect(rect(), background);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        QHeaderView *h = m_grid->horizontalHeader();
        for (int i = 0; i < m_grid->m_columns.size(); ++i) {
            if (h->isSectionHidden(i))
                continue;
            // The header's viewport positions already include the horizontal scroll, so each
            // footer cell stands under its column. This is also why scrollContentsBy repaints the
            // footer.
            const QRect r(h->sectionViewportPosition(i), 1, h->sectionSize(i), height() - 1);
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(r.right(), r.top(), r.right(), r.bottom());
            CellPaint cell;
            cell.painter = &p;
            cell.rect = r.adjusted(0, 0, -1, 0);
            cell.column = m_grid->m_columns.at(i);
            cell.field = cell.column->field();
            cell.footer = true;
            // While the totals are awaited the text is made without them. Calling footerText here
            // would run recomputeFooter inside the paint, which is the delay that footerWaits puts
            // off.
            cell.text = waiting ? m_grid->footerTextOf(i, false) : m_grid->footerText(i);
            cell.font = m_grid->font();
            cell.background = background;
            cell.fontColor = palette().color(QPalette::ButtonText);
            // Saved and restored around the call because drawing a footer cell, or a handler for
            // it, can leave another font, pen or clip on the painter that the next column shares.
            p.save();
            m_grid->drawFooterCell(cell);
            p.restore();
        }
    }
private:
    DBGrid *m_grid;
};

// ---- columns ---------------------------------------------------------------------------------

db::Field *Column::field() const
{
    // The field is looked up by name at each call and not kept, so a column holds no pointer to a
    // field of a dataset that has since been closed. Null when the source is inactive or has no
    // such field.
    if (!m_grid || !m_grid->dataSource() || !m_grid->dataSource()->active())
        return nullptr;
    db::Query *q = m_grid->dataSource()->dataSet();
    return q ? q->findField(fieldName) : nullptr;
}

// The header is the one place where widths are kept; a column without a grid reports 0.
int Column::width() const { return m_grid ? m_grid->horizontalHeader()->sectionSize(m_logical) : 0; }

void Column::setWidth(int pixels)
{
    if (m_grid)
        m_grid->setColumnWidth(m_logical, pixels);
}

int Column::index() const { return m_logical; }

// ---- grid ------------------------------------------------------------------------------------

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent), ui::Control(this), m_link(this), m_model(new GridModel(this)), m_footer(new Footer(this))
{
    // The title row must be in place before horizontalHeader() is taken below. The settings and
    // connections would otherwise go to the header it replaces.
    setHorizontalHeader(new TitleRow(this));
    setModel(m_model);
    setItemDelegate(new CellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The view opens no editors of its own: the cells only show what the dataset holds.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView *h = horizontalHeader();
    h->setSectionsMovable(true);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setHighlightSections(false);
    // Lets a column be made as narrow as wanted; the style's minimum would otherwise override a
    // small width passed to setColumnWidth.
    h->setMinimumSectionSize(0);
    h->setDefaultAlignment(Qt::AlignCenter);
    m_footer->hide();

    connect(h, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Resizes made by rebuildColumns, moveColumn and dataSetChanged set m_internalMove, so
        // that restoring widths is not reported through colWidthsChanged as a change of width.
        if (m_internalMove)
            return;
        Q_UNUSED(logical);
        Q_UNUSED(size);
        positionFooter();
        m_footer->update();
        ui::guarded(this, [this] { colWidthsChanged(); });
    });
    connect(h, &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        if (m_internalMove)
            return;
        // Keep the model's order the order shown: undo the view's move and move the column.
        m_internalMove = true;
        // The flag is needed because this call emits sectionMoved again. Once it is undone, a
        // section's visual and logical positions are equal, which lets m_logical, the model's
        // column numbers and the indexes of m_columns be used for one another.
        horizontalHeader()->moveSection(to, from);
        m_internalMove = false;
        moveColumn(from, to);
    });
    connect(h, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (OnTitleClick && logical < m_columns.size())
            ui::guarded(this, [&] { OnTitleClick(this, m_columns.at(logical)); });
    });
}

DBGrid::~DBGrid()
{
    // The link is cut first, while the columns, model and header still exist, because its
    // notifications use all of them. The grid owns its Column objects and deletes them here.
    m_link.setDataSource(nullptr);
    qDeleteAll(m_columns);
}

void DBGrid::setDataSource(DataSource *s) { m_link.setDataSource(s); }

QList<Column *> DBGrid::columns() const { return m_columns; }

Column *DBGrid::column(int index) const { return m_columns.value(index); }

Column *DBGrid::columnByField(const QString &fieldName) const
{
    for (Column *c : m_columns)
        if (c->fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

QString DBGrid::fieldsSignature() const
{
    DataSource *s = dataSource();
    db::Query *q = s && s->active() ? s->dataSet() : nullptr;
    if (!q)
        return {};
    // One string describes all the fields, for example "NAME|Name|20|v;" for a visible field 20
    // characters wide. dataSetChanged compares it with the one noted by rebuildColumns, so a
    // change of name, label, width, visibility or order rebuilds the columns, while new rows alone
    // leave them as they are.
    QString sig;
    for (db::Field *f : q->fieldList())
        sig += f->fieldName() + QLatin1Char('|') + f->displayLabel() + QLatin1Char('|')
               + QString::number(f->displayWidth()) + (f->visible() ? QLatin1String("|v;") : QLatin1String("|h;"));
    return sig;
}

void DBGrid::rebuildColumns()
{
    m_signature = fieldsSignature();
    DataSource *s = dataSource();
    db::Query *q = s && s->active() ? s->dataSet() : nullptr;
    // The reset begins before the old columns are deleted, since the model reads m_columns. All
    // Column objects are replaced here, so a pointer got from column() or columns() before a
    // rebuild must not be used after it.
    m_model->beginReset();
    qDeleteAll(m_columns);
    m_columns.clear();
    QList<int> widths;
    if (q) {
        // A date or number column of n characters shows n digits whole: the font's average
        // character can be narrower than its digits.
        const int textWidth = fontMetrics().averageCharWidth();
        const int digitWidth = qMax(textWidth, fontMetrics().horizontalAdvance(QLatin1Char('0')));
        for (db::Field *f : q->fieldList()) {
            if (!f->visible())
                continue;
            auto *c = new Column;
            c->fieldName = f->fieldName();
            c->title = f->displayLabel();
            c->m_grid = this;
            c->m_logical = int(m_columns.size());
            m_columns.append(c);
            // A long text column (a title of 255 characters) opens at a width that leaves room for
            // the others; the user widens it when needed.
            const int charWidth = showsDigits(f->dataType()) ? digitWidth : textWidth;
            // With characters 7 pixels wide, a field of 255 characters is taken as 48 and opens at
            // 48 * 7 + 4 = 340 pixels. One of 5 characters needs 39, and a title of 90 pixels can
            // widen it only to 64, as the title's share is capped there.
            const int byChars = qMin(f->displayWidth(), kWidestOpeningChars) * charWidth + 4;
            const int byTitle = fontMetrics().horizontalAdvance(c->title) + 8;
            widths.append(qMax(byChars, qMin(byTitle, 64)));
        }
    }
    // The buffered rows hold one text per old column, so they cannot be matched with the new ones.
    m_buffer.clear();
    m_model->m_known = 0;
    m_model->m_allKnown = false;
    if (q && s->state() == db::dsBrowse)
        m_model->probe(64, false);
    m_model->endReset();
    // Widths can be set only now: the header gets its new sections when the reset ends.
    m_internalMove = true;
    for (int i = 0; i < widths.size(); ++i)
        horizontalHeader()->resizeSection(i, widths.at(i));
    m_internalMove = false;
    layoutColumns();
    invalidateFooter();
    syncCurrentRow();
}

void DBGrid::layoutColumns()
{
    m_internalMove = true;
    for (int i = 0; i < m_columns.size(); ++i) {
        // Renumbers each column to its place in the list, so this has to run after any change of
        // m_columns. Hiding a section changes its size, which the flag keeps from being reported
        // as a resize by the user.
        m_columns[i]->m_logical = i;
        horizontalHeader()->setSectionHidden(i, !m_columns.at(i)->visible);
    }
    m_internalMove = false;
    emit m_model->headerDataChanged(Qt::Horizontal, 0, qMax(0, int(m_columns.size()) - 1));
    positionFooter();
    viewport()->update();
    m_footer->update();
}

void DBGrid::moveColumn(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= m_columns.size() || to >= m_columns.size())
        return;
    // The sections stay where they are and only their contents change places, so the widths are
    // moved like the columns and set again. Moving 0 to 2 turns A, B, C into B, C, A, and the
    // widths follow in the same way.
    QList<int> widths;
    for (int i = 0; i < m_columns.size(); ++i)
        widths.append(horizontalHeader()->sectionSize(i));
    const int current = currentIndex().column();
    m_model->beginReset();
    m_columns.move(from, to);
    widths.move(from, to);
    // The texts of the rows drawn so far are kept in column order: they move with their column
    // (while a row is edited they are the only copy of the other rows).
    for (RowBuffer &b : m_buffer) {
        if (from < b.values.size() && to < b.values.size())
            b.values.move(from, to);
        if (from < b.texts.size() && to < b.texts.size())
            b.texts.move(from, to);
    }
    m_model->endReset();
    m_internalMove = true;
    for (int i = 0; i < widths.size(); ++i)
        horizontalHeader()->resizeSection(i, widths.at(i));
    m_internalMove = false;
    layoutColumns();
    Q_UNUSED(current);
    syncCurrentRow();
    // Told last, when columns, widths, buffer and highlight already agree with the new order.
    ui::guarded(this, [&] { columnMoved(from, to); });
}

void DBGrid::setColumnWidth(int index, int pixels)
{
    if (index < 0 || index >= m_columns.size())
        return;
    // Setting the width a column already has is dropped here, so a handler that sets widths again
    // from the resize hook does not call itself without end.
    if (horizontalHeader()->sectionSize(index) == pixels)
        return;
    horizontalHeader()->resizeSection(index, pixels);   // fires the hook through sectionResized
}

void DBGrid::setColumnVisible(int index, bool visible)
{
    if (Column *c = column(index)) {
        c->visible = visible;
        layoutColumns();
    }
}

void DBGrid::colWidthsChanged()
{
    if (OnColWidthsChanged)
        OnColWidthsChanged(this);
}

void DBGrid::columnMoved(int from, int to)
{
    if (OnColumnMoved)
        OnColumnMoved(this, from, to);
}

// ---- rows ------------------------------------------------------------------------------------

void DBGrid::setRowFill(int rows)
{
    // The fill is part of rowCount, so it changes inside a reset. The reset drops the view's
    // current index, and syncCurrentRow sets it again from the dataset.
    m_model->beginReset();
    m_rowFill = qMax(0, rows);
    m_model->endReset();
    layoutColumns();
    syncCurrentRow();
}

// The records learned so far and a record being inserted; neither filler rows nor records not yet
// reached are counted.
int DBGrid::knownRowCount() const { return m_model->dataRows(); }

void DBGrid::fetchAll()
{
    while (m_model->canFetchMore({}))
        m_model->probe(m_model->m_known + 4096, true);
}

// Fills values and texts in the order of m_columns. In browse state a row comes from m_buffer or
// from a peek that is then buffered; during an edit it comes from the live record, from m_buffer
// or from the dataset's loaded rows. False leaves both lists empty, which paintCell shows as a
// blank cell.
bool DBGrid::readRow(int row, QList<QVariant> &values, QStringList &texts)
{
    values.clear();
    texts.clear();
    DataSource *s = dataSource();
    db::Query *q = m_model->query();
    if (!q || row < 0)
        return false;
    auto readCurrent = [&] {
        // A column whose field is missing still adds an empty entry, so that both lists stay in
        // step with the column numbers.
        for (Column *c : m_columns) {
            db::Field *f = q->findField(c->fieldName);
            values.append(f ? f->value() : QVariant());
            texts.append(f ? f->displayText() : QString());
        }
    };
    const db::DataSetState st = s->state();
    if (st == db::dsEdit || st == db::dsInsert) {
        const int current = m_model->currentRow();
        // The record being edited is read live and not buffered, so what is typed shows at once
        // and no half-finished text stays behind after a cancel.
        if (row == current) {
            readCurrent();
            return true;
        }
        // The buffer is keyed by the row numbers from before the insert, and rows below the new
        // one have moved down by one. With the new record at row 3, grid row 4 shows the record
        // buffered under 3, while rows 0 to 2 keep their numbers.
        int bufferRow = row;
        if (st == db::dsInsert && m_model->insertingExtra() && row > current)
            bufferRow = row - 1;
        if (auto it = m_buffer.constFind(bufferRow); it != m_buffer.constEnd()) {
            values = it->values;
            texts = it->texts;
            return true;
        }
        // A row not painted before the edit began (the grid scrolled to a new row at the end):
        // the cursor cannot move while editing, so its stored values are read in place. The
        // dataset's rows hold the new row at the current one, as the grid's rows do.
        if (row >= q->loadedRecordCount())
            return false;
        for (Column *c : m_columns) {
            db::Field *f = q->findField(c->fieldName);
            const QVariant v = f ? q->rowValue(row, *f) : QVariant();
            values.append(v);
            texts.append(f ? f->displayTextOf(v) : QString());
        }
        return true;
    }
    if (auto it = m_buffer.constFind(row); it != m_buffer.constEnd()) {
        values = it->values;
        texts = it->texts;
        return true;
    }
    bool ok = false;
    // All cells of one paint share the peek made by paintEvent. A call from elsewhere, such as the
    // model's data(), makes a peek of its own for the one row.
    if (m_paintPeek && m_paintPeek->ok()) {
        ok = m_paintPeek->moveTo(row);
        if (ok)
            readCurrent();
    } else {
        RowPeek peek(q, s);
        ok = peek.ok() && peek.moveTo(row);
        if (ok)
            readCurrent();
    }
    if (ok) {
        // Limits the memory a long scroll can take. The whole buffer is dropped rather than single
        // rows, as the rows in view are read again when they are next asked for.
        if (m_buffer.size() > 1024)
            m_buffer.clear();
        m_buffer.insert(row, RowBuffer{values, texts});
    }
    return ok;
}

void DBGrid::syncCurrentRow()
{
    // Takes the highlight to the dataset's record. The dataset may stand past the rows learned: on
    // record 500 with 64 known, row is 499 and the model is first extended to 500 rows, or there
    // would be no index to select.
    const int row = m_model->currentRow();
    if (row >= m_model->dataRows() && m_model->canFetchMore({}))
        m_model->probe(row + 1, true);
    // Raised while the selection is changed, so that currentChanged does not send the same row
    // back to the dataset as if the user had chosen it.
    m_syncing = true;
    if (row < 0 || row >= m_model->rowCount() || m_columns.isEmpty()) {
        selectionModel()->clearSelection();
        setCurrentIndex(QModelIndex());
    } else {
        // The column the user was in is kept. It is raised to 0 when there was no current cell and
        // lowered when there are now fewer columns.
        const int col = qMax(0, currentIndex().column());
        const QModelIndex idx = m_model->index(row, qMin(col, int(m_columns.size()) - 1));
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    }
    m_syncing = false;
    viewport()->update();
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // A move within one row changes nothing in the dataset, as the record is the same.
    if (m_syncing || !current.isValid() || current.row() == previous.row())
        return;
    db::Query *q = m_model->query();
    if (!q)
        return;
    const int row = current.row();
    // The test is against m_known, so a click on a filler row does not move the cursor; recNo
    // counts from 1, hence row + 1.
    if (row < m_model->m_known && row != m_model->currentRow()) {
        ui::guarded(this, [&] { q->setRecNo(row + 1); });
    }
    // The dataset may not stand on the chosen row, because it stayed where it was or the row is
    // filler. The highlight then goes back, but through the event queue, since the view is still
    // in the middle of its own change of current cell.
    if (m_model->currentRow() != row)
        QMetaObject::invokeMethod(this, [this] { syncCurrentRow(); }, Qt::QueuedConnection);
}

// ---- footer ----------------------------------------------------------------------------------

bool DBGrid::footerVisible() const { return m_footerRows > 0; }

void DBGrid::setFooterRowCount(int rows)
{
    // There is one footer row or none: 3 is taken as 1 and -1 as 0.
    m_footerRows = qBound(0, rows, 1);
    m_footer->setVisible(m_footerRows > 0);
    positionFooter();
    invalidateFooter();
}

void DBGrid::setFooterColor(const QColor &c)
{
    m_footerColor = c;
    m_footer->update();
}

void DBGrid::setTitleColor(const QColor &c)
{
    // The cast relies on the constructor having installed a TitleRow; the grid's horizontal header
    // must not be replaced by another kind. An invalid colour gives the drawing back to the style.
    static_cast<TitleRow *>(horizontalHeader())->color = c;
    horizontalHeader()->viewport()->update();
}

QColor DBGrid::titleColor() const { return static_cast<TitleRow *>(horizontalHeader())->color; }

QRect DBGrid::footerRect() const { return m_footer->isVisible() ? m_footer->geometry() : QRect(); }

void DBGrid::positionFooter()
{
    const int h = m_footerRows > 0 ? fontMetrics().height() + 8 : 0;
    // The title row keeps its room above the rows (the table view gives it the top margin);
    // only the bottom margin belongs to the footer.
    const QHeaderView *titles = horizontalHeader();
    const int top = titles->isHidden()
                        ? 0
                        : qBound(titles->minimumHeight(), titles->sizeHint().height(), titles->maximumHeight());
    const QHeaderView *rows = verticalHeader();
    const int left = rows->isHidden() ? 0 : qBound(rows->minimumWidth(), rows->sizeHint().width(), rows->maximumWidth());
    // The margins are set before the viewport's geometry is read, because they decide it. The
    // footer lies over the free strip: a viewport at y 20 with height 200 has its bottom() at 219,
    // so the footer starts at 220.
    setViewportMargins(left, top, 0, h);
    if (h > 0) {
        const QRect vp = viewport()->geometry();
        m_footer->setGeometry(vp.x(), vp.bottom() + 1, vp.width(), h);
        m_footer->raise();
    }
}

void DBGrid::invalidateFooter()
{
    // Marks the results as stale and asks for a repaint; the counting waits until a footer text is
    // wanted, so several changes in a row cost one count.
    m_footerDirty = true;
    m_footer->update();
}

bool DBGrid::footerFields(db::Query *q, QMap<int, db::Field *> &summed) const
{
    bool needed = false;
    for (int i = 0; i < m_columns.size(); ++i) {
        // The full name is needed: inside DBGrid, Footer alone means the nested widget class and
        // not a column's footer settings.
        const ::dbui::Footer &f = m_columns.at(i)->footer;
        if (f.valueType == fvtSum) {
            // A footer without a field name of its own sums its column's field. A name not found
            // adds nothing to the map, and the footer is still reported as needed.
            if (db::Field *field = q->findField(f.fieldName.isEmpty() ? m_columns.at(i)->fieldName : f.fieldName))
                summed.insert(i, field);
            needed = true;
        } else if (f.valueType == fvtCount) {
            needed = true;
        }
    }
    return needed;
}

bool DBGrid::footerWaits()
{
    // True only while stale totals would have to be worked out at length. Fresh results, an edit
    // in progress, columns without sums or counts, and totals the dataset has at hand are all left
    // for footerText to deal with during the paint.
    if (!m_footerDirty)
        return false;
    DataSource *s = dataSource();
    db::Query *q = m_model->query();
    if (!q || s->state() != db::dsBrowse)
        return false;
    QMap<int, db::Field *> summed;
    if (!footerFields(q, summed))
        return false;
    QList<const db::Field *> fields;
    for (db::Field *f : std::as_const(summed))
        fields.append(f);
    if (q->totalsAtHand(fields))
        return false;
    // Further paints before the timer fires must not start a second count. The flag is lowered
    // before the count, so that a change arriving during it can ask for another one.
    if (!m_footerPending) {
        m_footerPending = true;
        QTimer::singleShot(0, this, [this] {
            m_footerPending = false;
            ui::guarded(this, [this] { recomputeFooter(); });
            m_footer->update();
        });
    }
    return true;
}

void DBGrid::recomputeFooter()
{
    if (!m_footerDirty)
        return;
    DataSource *s = dataSource();
    db::Query *q = m_model->query();
    if (!q) {
        // Without an active dataset the old figures would belong to records no longer shown, so
        // they are dropped instead of kept.
        m_sums.clear();
        m_count = 0;
        m_footerDirty = false;
        return;
    }
    if (s->state() != db::dsBrowse)
        return;   // an edit in progress: the last results stay until it is posted or cancelled
    QMap<int, db::Field *> summed;
    const bool needed = footerFields(q, summed);
    qint64 count = 0;
    QList<double> totals;
    QList<const db::Field *> fields;
    for (db::Field *f : std::as_const(summed))
        fields.append(f);
    if (!needed) {
        m_sums.clear();
        m_count = 0;
    } else if (q->totals(fields, &count, &totals)) {
        // The dataset counts the rows it has not read by one statement beside the list.
        QHash<int, double> sums;
        // The totals come back in the order of fields, which was filled from the same map. Sums
        // for columns 2 and 5 are thus totals 0 and 1, and both loops must go through summed in
        // the same order.
        int i = 0;
        for (auto it = summed.constBegin(); it != summed.constEnd(); ++it)
            sums[it.key()] = totals.value(i++);
        m_sums = sums;
        m_count = int(count);
    } else {
        // One pass over every row for all footers at once.
        RowPeek peek(q, s);
        if (!peek.ok())
            return;   // the dataset is being walked: the last results stay
        QHash<int, double> sums;
        int row = 0;
        if (!q->isEmpty()) {
            // Each moveTo makes the fields give that row's values, and the first row it cannot
            // reach ends the pass, so row is then the count. Null values are skipped; a column
            // holding nothing else gets no entry and later reads as 0.
            for (; peek.moveTo(row); ++row)
                for (auto it = summed.constBegin(); it != summed.constEnd(); ++it)
                    if (!it.value()->isNull())
                        sums[it.key()] += it.value()->asFloat();
        }
        m_sums = sums;
        m_count = row;
    }
    m_footerDirty = false;
}

QString DBGrid::footerText(int columnIndex)
{
    // Brings stale figures up to date first, so the text is final even while the widget is still
    // showing blanks. During an edit the last results are used.
    recomputeFooter();
    return footerTextOf(columnIndex, true);
}

QString DBGrid::footerTextOf(int columnIndex, bool counted)
{
    Column *c = column(columnIndex);
    if (!c)
        return {};
    QString text;
    switch (c->footer.valueType) {
    case fvtSum:
        // When not counted, sums and counts stay blank instead of showing old figures, while a
        // static text is shown at once.
        if (counted) text = formatFloat(m_sums.value(columnIndex), c->footer.displayFormat);
        break;
    case fvtCount:
        if (counted) text = formatFloat(m_count, c->footer.displayFormat);
        break;
    case fvtStaticText: text = c->footer.value; break;
    case fvtNon: break;
    }
    // The handler comes last and is also called for blank texts, so it runs for columns without a
    // footer type and while the totals are awaited.
    if (OnGetFooterText)
        OnGetFooterText(this, c, text);
    return text;
}

void DBGrid::drawFooterCell(CellPaint &cell)
{
    if (!cell.text.isEmpty()) {
        cell.painter->setFont(cell.font);
        cell.painter->setPen(cell.fontColor);
        cell.painter->drawText(cell.rect.adjusted(2, 0, -2, 0),
                               int(cell.column->footer.alignment | Qt::AlignVCenter), cell.text);
    }
    // Called after the text is drawn, so what the handler paints lies on top of it.
    if (OnDrawFooterCell)
        OnDrawFooterCell(this, cell);
}

// ---- drawing ---------------------------------------------------------------------------------

void DBGrid::paintEvent(QPaintEvent *e)
{
    DataSource *s = dataSource();
    db::Query *q = m_model->query();
    if (q && s && s->state() == db::dsBrowse) {
        // One peek serves the whole paint, so the rows in view do not each need their own. It
        // lives on the stack, and m_paintPeek must be null again before it goes. Outside browse
        // state no peek is made, and readRow uses the buffer and the live record.
        RowPeek peek(q, s);
        m_paintPeek = &peek;
        QTableView::paintEvent(e);
        m_paintPeek = nullptr;
    } else {
        QTableView::paintEvent(e);
    }
}

void DBGrid::paintCell(QPainter *painter, const QRect &rect, int row, int logicalColumn)
{
    CellPaint c;
    c.painter = painter;
    c.rect = rect;
    c.row = row;
    c.column = m_columns.value(logicalColumn);
    c.font = font();
    const QPalette pal = palette();
    c.background = pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Base);
    c.fontColor = pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    // A filler row has no record, so neither a field nor a value is looked up and it is painted
    // without the row attributes. It is tested against dataRows, which includes a record being
    // inserted.
    if (row >= m_model->dataRows()) {
        c.emptyRow = true;
        painter->save();
        drawEmptyCell(c);
        painter->restore();
        return;
    }
    c.field = c.column ? c.column->field() : nullptr;
    QList<QVariant> values;
    QStringList texts;
    readRow(row, values, texts);
    c.value = values.value(logicalColumn);
    c.text = texts.value(logicalColumn);
    // The highlight follows the dataset's current record and not the view's selection, so the two
    // cannot disagree on screen even before syncCurrentRow has run.
    c.selected = row == m_model->currentRow();
    c.focused = c.selected && hasFocus();
    if (c.selected) {
        c.background = pal.color(QPalette::Highlight);
        c.fontColor = pal.color(QPalette::HighlightedText);
    }
    painter->save();
    drawCell(c);
    painter->restore();
}

void DBGrid::drawCell(CellPaint &cell)
{
    // The order matters: attributes are settled first because the default drawing uses the cell's
    // font and colours, and the drawing handler comes last so that it can paint over the result.
    applyCellAttr(cell);
    defaultDrawDataCell(cell);
    if (OnDrawDataCell)
        OnDrawDataCell(this, cell);
}

void DBGrid::applyCellAttr(CellPaint &cell)
{
    if (OnApplyCellAttr)
        OnApplyCellAttr(this, cell);
}

void DBGrid::defaultDrawDataCell(CellPaint &cell)
{
    QPainter *p = cell.painter;
    p->fillRect(cell.rect, cell.background);
    p->setFont(cell.font);
    p->setPen(cell.fontColor);
    Qt::Alignment a = cell.column ? cell.column->alignment : Qt::Alignment();
    // The column's own alignment wins, then the field's, and left is the last resort when there is
    // no field. Only the horizontal part is used, as the text is set at the top of the cell.
    if (!a && cell.field)
        a = cell.field->alignment() == db::taRightJustify ? Qt::AlignRight
            : cell.field->alignment() == db::taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    if (!a)
        a = Qt::AlignLeft;
    const QRect r = cell.rect.adjusted(2, 2, -2, 0);
    p->drawText(r, int((a & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine),
                p->fontMetrics().elidedText(cell.text, Qt::ElideNone, r.width()));
}

void DBGrid::drawEmptyCell(CellPaint &cell)
{
    cell.painter->fillRect(cell.rect, cell.background);
    if (OnDrawEmptyCell)
        OnDrawEmptyCell(this, cell);
}

void DBGrid::keyDown(int &key, Qt::KeyboardModifiers shift)
{
    // The general key handling goes first and may use the key up by setting it to 0, after which
    // the grid leaves it alone.
    ui::Control::keyDown(key, shift);
    db::Query *q = m_model->query();
    if (!q || key == 0)
        return;
    if ((shift & Qt::ControlModifier) && (key == Qt::Key_End || key == Qt::Key_Home)) {
        // Sent to the dataset rather than to the view, whose last row is just the last one learned
        // so far. The notification that follows brings the highlight along.
        key == Qt::Key_End ? q->last() : q->first();
        key = 0;
        return;
    }
    // Learns more rows before the view moves, as it would otherwise stop at the last known one.
    // With 320 rows known, Down asks for more from row 319 and PageDown from row 256, leaving room
    // for a page of up to 64 rows.
    if ((key == Qt::Key_Down || key == Qt::Key_PageDown) && m_model->canFetchMore({})
        && currentIndex().row() >= m_model->m_known - (key == Qt::Key_Down ? 1 : 64))
        m_model->probe(m_model->m_known + 256, true);
}

void DBGrid::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    positionFooter();
}

void DBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // The table view has just set the margins for its headers alone.
    positionFooter();
}

void DBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Vertical scrolling does not concern the footer, which has the same totals for whichever rows
    // are in view.
    if (dx)
        m_footer->update();
}

void DBGrid::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // Runs before the view handles the press, so the handler still finds the record that was
    // current before the click.
    if (OnMouseDown)
        ui::guarded(this, [&] { OnMouseDown(this, e->button(), e->modifiers(), pos); });
    if (e->button() == Qt::RightButton) {
        if (OnRightClick)
            ui::guarded(this, [&] { OnRightClick(this, pos); });
        // The view does not get a right click, so the current record stays the same whichever row
        // was clicked.
        return;
    }
    QTableView::mousePressEvent(e);
}

void DBGrid::focusInEvent(QFocusEvent *e)
{
    QTableView::focusInEvent(e);
    // Switching windows or opening a popup menu also moves the focus, but the user has not entered
    // or left the grid then; the same reasons are left out in focusOutEvent.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        focusEntered();
}

void DBGrid::focusOutEvent(QFocusEvent *e)
{
    QTableView::focusOutEvent(e);
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        focusLeft();
}

// ---- link --------------------------------------------------------------------------------

void DBGrid::Link::activeChanged() { m_grid->rebuildColumns(); }

void DBGrid::Link::dataSetChanged()
{
    DBGrid *g = m_grid;
    // Changed fields need new columns, and rebuildColumns also does all that follows here.
    // Otherwise the columns stay, with the widths and footers they were given.
    if (g->fieldsSignature() != g->m_signature) {
        g->rebuildColumns();
        return;
    }
    DataSource *s = g->dataSource();
    const db::DataSetState st = s ? s->state() : db::dsInactive;
    QList<int> widths;
    for (int i = 0; i < g->m_columns.size(); ++i)
        widths.append(g->horizontalHeader()->sectionSize(i));
    // During an edit the buffer is kept, as the other rows cannot be fetched again by a peek. In
    // browse state it may be out of date, so it is emptied and the rows are learned anew, at least
    // as many as before.
    if (st == db::dsEdit || st == db::dsInsert) {
        g->m_model->restartKeepingRows();
    } else {
        g->m_buffer.clear();
        g->m_model->restart(g->m_model->m_known);
    }
    g->m_internalMove = true;
    for (int i = 0; i < widths.size(); ++i)
        g->horizontalHeader()->resizeSection(i, widths.at(i));
    g->m_internalMove = false;
    g->layoutColumns();
    g->invalidateFooter();
    g->syncCurrentRow();
}

void DBGrid::Link::recordChanged(db::Field *)
{
    DBGrid *g = m_grid;
    const int row = g->m_model->currentRow();
    DataSource *s = g->dataSource();
    if (s && s->state() == db::dsBrowse) {
        g->m_buffer.clear();
        g->invalidateFooter();
    } else {
        // Only the record being edited has changed, so its buffered texts go and those of the
        // other rows stay for use until the edit ends. The footer is not marked either, since
        // recomputeFooter waits for browse state.
        g->m_buffer.remove(row);
    }
    g->viewport()->update();
}

void DBGrid::Link::editingChanged()
{
    // Entering or leaving insert adds or removes the new row.
    dataSetChanged();
}

// The dataset has moved to another record by itself or by other code. The rows are the same, so
// moving the highlight is enough.
void DBGrid::Link::dataSetScrolled() { m_grid->syncCurrentRow(); }

void DBGrid::Link::recordCountChanged() { m_grid->invalidateFooter(); }

} // namespace dbui
