/*
 * Keeps a user's column layout in parallel string lists, dresses the columns from the window's
 * descriptors and paints amounts as digit boxes. Layout rows are read into a current and an old
 * copy. Width changes and column moves alter the current copy, and the save compares both copies,
 * writes the rows that differ and frees the lists. Applying a layout runs the descriptors, then
 * the stored widths, then the descriptors again, with width recording switched off throughout. In
 * painting, the base grid draws a cell first and the money boxes then cover it, placed by a layout
 * function that needs no painter.
 */
#include "components/ZQNDBGridUnit.h"

#include "lib/ZQFileUnit.h"
#include "platform/db/Query.h"
#include "platform/ui/Services.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace {

// Pixels to width units: times 0.16, halves to the even neighbour.
int units(double pixels) { return int(std::nearbyint(pixels * 0.16)); }
// Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }

// The shortest decimal text of a number (trailing zeros dropped).
QString shortestText(double v)
{
    // Fixed notation with ten decimals never yields an exponent, so trimming zeros from the end is
    // enough: 45.6 becomes "45.6000000000" and then "45.6".
    QString s = QString::number(v, 'f', 10);
    if (s.contains(QLatin1Char('.'))) {
        // Runs only behind a decimal point. Without that test "100" would shrink to "1".
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A tiny negative such as -0.00000000001 is written "-0.0000000000" and trimmed to "-0", so
    // the sign is dropped here.
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

// Footer markers in a descriptor's FooterText. They choose the footer kind in descriptorPass and
// also keep a column visible in ApplyLayout when its stored width is too small.
const QString kSum = QStringLiteral("@Sum");
const QString kCount = QStringLiteral("@Count");

} // namespace

// ---------------------------------------------------------------------------------------------
// Digit boxes.

QString MoneyDigitString(double amount, bool *negative)
{
    // With two decimals always present, the last two characters are the fraction once the point is
    // gone: -12.3 becomes "-12.30", then "-1230", and is returned as "1230" with negative set.
    QString s = FormatRounded(2, QString(), amount);
    s.remove(QLatin1Char('.'));
    const bool neg = s.startsWith(QLatin1Char('-'));
    if (neg)
        s = s.mid(1).trimmed();
    // The pointer may be null when the caller does not need the sign.
    if (negative)
        *negative = neg;
    return s;
}

// Computes positions, colours and digits without painting, working from the right edge to the
// left. The result is ordered by k, so the lowest digit comes first.
QList<TMoneyBox> LayoutMoneyBoxes(const QString &digits, bool negative, bool hasValue, int minCells,
                                  const QRect &cell, int width, int zeroWidth, int textHeight)
{
    QList<TMoneyBox> boxes;
    int n = qMax(int(digits.size()), minCells);
    // The room allows one box per 11 pixels, rounded. With 12 boxes wanted and a width of 100, 100
    // / 11 = 9.09 is less than 12 and n becomes 9.
    if (width / 11.0 < n)
        n = roundHalfEven(width / 11.0);
    // A very narrow cell ends here: 5 pixels give 0.45, which rounds to 0 boxes.
    if (n <= 0)
        return boxes;
    // A box is one zero wide plus two pixels on either side. With zeroWidth 7 and a right edge at
    // 200, c is 11: box 1 has its line at 200 and its text at 191, box 2 its line at 189 and its
    // text at 180.
    const int c = zeroWidth + 4;
    const int right = cell.x() + cell.width();     // the cell's right edge
    for (int k = 1; k <= n; ++k) {
        TMoneyBox b;
        b.k = k;
        b.lineX = right - (k - 1) * c;
        // Boxes 1 and 2 hold the decimals, so the line at the right edge of box 3 stands where the
        // decimal point would be and is red. The green lines from box 6 on separate groups of
        // three digits, and the one of box 1 closes the row.
        if (k == 1 || k == 6 || k == 9 || k == 12 || k == 15 || k == 18)
            b.pen = QColor(0, 128, 0);
        else if (k == 3)
            b.pen = QColor(255, 0, 0);
        else
            b.pen = ui::toQColor(ui::clGrayText);
        // Digits are read from the end: for "750" box 1 gets "0", box 3 gets "7" and box 4 stays
        // empty.
        b.digit = k <= digits.size() ? QString(digits.at(digits.size() - k)) : QString();
        if (!hasValue)
            b.digit = QStringLiteral(" ");
        b.red = negative;
        b.textLeft = b.lineX - c + 2;
        b.textTop = cell.y() + (cell.height() - textHeight) / 2;
        boxes.append(b);
    }
    return boxes;
}

void DrawMoneyBoxes(QPainter *p, const QRect &cell, const QColor &background, const QFont &font,
                    const QColor &fontColor, const QString &digits, bool negative, bool hasValue,
                    int minCells, int width)
{
    p->save();
    // The fill covers whatever was painted in the cell before, so plain text drawn by the base
    // grid disappears under the boxes.
    p->fillRect(cell, background);
    p->setFont(font);
    const QFontMetrics fm(font);
    const QList<TMoneyBox> boxes =
        LayoutMoneyBoxes(digits, negative, hasValue, minCells, cell, width, fm.horizontalAdvance(QLatin1Char('0')), fm.height());
    // The box count assumes 11 pixels a box while the real pitch follows the font. With a zero 9
    // pixels wide, 9 boxes take 9 * 13 = 117 pixels in a cell of 100, and the clip keeps them out
    // of the neighbouring cell.
    p->setClipRect(cell);
    for (const TMoneyBox &b : boxes) {
        p->setPen(b.red ? QColor(255, 0, 0) : fontColor);
        // drawText expects the baseline, so the ascent is added to the top of the text.
        if (!b.digit.isEmpty())
            p->drawText(QPoint(b.textLeft, b.textTop + fm.ascent()), b.digit);
        p->setPen(b.pen);
        // The rightmost line sits on the cell's last pixel column.
        const int x = qMin(b.lineX, cell.x() + cell.width() - 1);
        p->drawLine(x, cell.top(), x, cell.bottom());
    }
    p->restore();
}

QString RoundedFooterText(const QString &text, const TFieldsData &d)
{
    // Only descriptors of type "N" with a Decimals setting round their footer. The rest, and empty
    // texts, pass through unchanged.
    if (d.Decimals.isEmpty() || d.TypeCode != QLatin1String("N") || text.isEmpty())
        return text;
    QString plain = text.trimmed();
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok)
        return text;
    const int decimals = roundHalfEven(StrToMoney(d.Decimals));
    // The rounded text is parsed again to drop its trailing zeros. The commas removed above are
    // not put back: "1,234.50" with two decimals ends as "1234.5".
    return shortestText(StrToMoney(FormatRounded(decimals, d.RoundingMode, v)));
}

// ---------------------------------------------------------------------------------------------

TZQNDBGrid::TZQNDBGrid(QWidget *parent) : dbui::DBGrid(parent)
{
    createLists();
    ui::setImeName(this, QString());
    // Rounds the text of a footer whose column has a descriptor and leaves the others as the grid
    // made them.
    OnGetFooterText = [this](dbui::DBGrid *, dbui::Column *c, QString &text) {
        if (const TFieldsData *d = c ? DescriptorOf(c->fieldName) : nullptr)
            text = RoundedFooterText(text, *d);
    };
}

TZQNDBGrid::~TZQNDBGrid() = default;

// Creates only the lists that are missing, so a call never discards layout data already held.
void TZQNDBGrid::createLists()
{
    if (!m_curWidths) m_curWidths = std::make_unique<QStringList>();
    if (!m_curNames) m_curNames = std::make_unique<QStringList>();
    if (!m_curOrders) m_curOrders = std::make_unique<QStringList>();
    if (!m_oldWidths) m_oldWidths = std::make_unique<QStringList>();
    if (!m_oldNames) m_oldNames = std::make_unique<QStringList>();
    if (!m_oldOrders) m_oldOrders = std::make_unique<QStringList>();
}

// Afterwards the list accessors return nullptr, and colWidthsChanged and columnMoved record
// nothing until fillLists creates the lists again.
void TZQNDBGrid::freeLists()
{
    m_curWidths.reset();
    m_curNames.reset();
    m_curOrders.reset();
    m_oldWidths.reset();
    m_oldNames.reset();
    m_oldOrders.reset();
}

QString TZQNDBGrid::gridName() const { return objectName(); }

void TZQNDBGrid::SetRowFill(bool on)
{
    m_rowFillOn = on;
    setRowFill(on ? 100 : 0);
}

// The pointer leads into m_fieldsData, so it must not be kept across a SetFieldsData call.
// Descriptors without a field name never match.
const TFieldsData *TZQNDBGrid::DescriptorOf(const QString &fieldName) const
{
    for (const TFieldsData &d : m_fieldsData)
        if (!d.FieldName.isEmpty() && d.FieldName == fieldName)
            return &d;
    return nullptr;
}

// ---- focus -------------------------------------------------------------------------------

void TZQNDBGrid::doEnter()
{
    ui::setImeName(this, QString());
    // The colour is saved before it is overwritten, and doExit puts it back. FocusColorChange has
    // to keep its value between the two, since each tests it separately.
    if (FocusColorChange) {
        m_savedColor = color();
        setColor(ColorOnFocus);
    }
    dbui::DBGrid::doEnter();
}

void TZQNDBGrid::doExit()
{
    if (FocusColorChange)
        setColor(m_savedColor);
    dbui::DBGrid::doExit();
}

// ---- layout ------------------------------------------------------------------------------

void TZQNDBGrid::fillLists(bool orderByFieldOrder)
{
    createLists();
    // The lists are parallel: index i means the same column in each of them. They are therefore
    // cleared together and filled together below.
    for (QStringList *l : {m_curWidths.get(), m_curNames.get(), m_curOrders.get(), m_oldWidths.get(),
                           m_oldNames.get(), m_oldOrders.get()})
        l->clear();
    // The table name is joined into the text because a statement parameter cannot stand for an
    // identifier. The user, form and grid names are bound.
    const QString sql = QStringLiteral("SELECT FIELD_WIDTH, FIELD_NAME") +
                        (KeepColumnOrder ? QStringLiteral(", FIELD_ORDER") : QString()) +
                        QStringLiteral(" FROM ") + LayoutTableName +
                        QStringLiteral(" WHERE USE_ID = :USE_ID AND FORM_NAME = :FORM_NAME AND DBGRID_NAME = :DBGRID_NAME"
                                       " ORDER BY ") +
                        (orderByFieldOrder ? QStringLiteral("FIELD_ORDER") : QStringLiteral("FIELD_NAME"));
    auto q = OpenSql(LayoutDatabaseName, sql,
                     {{QStringLiteral("USE_ID"), LayoutUserId},
                      {QStringLiteral("FORM_NAME"), LayoutFormName},
                      {QStringLiteral("DBGRID_NAME"), gridName()}});
    for (q->first(); !q->eof(); q->next()) {
        const QString name = q->field(1).asString();
        // A nameless row is skipped before anything is appended, which keeps the indexes of the
        // lists in step.
        if (name.isEmpty())
            continue;
        const QString width = q->field(0).asString();
        // Both copies start equal. Later changes go to the current lists, and SaveLayout measures
        // them against the old ones.
        m_curWidths->append(width);
        m_oldWidths->append(width);
        m_curNames->append(name);
        m_oldNames->append(name);
        if (KeepColumnOrder) {
            // Normalised so that it can be compared as text with the plain column indexes written
            // by columnMoved: a stored "3.00" becomes "3".
            const QString order = shortestText(StrToMoney(q->field(2).asString()));
            m_curOrders->append(order);
            m_oldOrders->append(order);
        }
    }
}

void TZQNDBGrid::LoadLayout()
{
    // An empty form name means this grid stores no layout. Lists that already hold rows are kept,
    // so changes not yet saved survive a second call.
    if (LayoutFormName.isEmpty() || (m_curWidths && !m_curWidths->isEmpty()))
        return;
    fillLists(false);
}

// ApplyLayout calls this twice, first with footers to set visibility and footer cells, then
// without them to repeat titles and forced hiding after the stored widths have been applied.
void TZQNDBGrid::descriptorPass(bool footers)
{
    bool anyFooter = false;
    for (const TFieldsData &d : m_fieldsData) {
        if (columnCount() <= 1)
            break;
        dbui::Column *c = columnByField(d.FieldName);
        if (!c)
            continue;
        c->title = d.DisplayName;
        // -1 hides the column and sets its width to zero, while -2 hides it and leaves the width
        // alone. Both are repeated in the second pass, because a stored width above 10 may have
        // made the column visible in between.
        if (d.DisplayWidth == -1) {
            c->setWidth(0);
            c->visible = false;
        } else if (d.DisplayWidth == -2) {
            c->visible = false;
        } else if (footers) {
            // The second pass keeps what the stored widths decided.
            c->visible = d.IsVisible;
        }
        if (!footers)
            continue;
        if (d.FooterText == kSum) {
            c->footer.valueType = dbui::fvtSum;
            // A sum may be taken over another field than the one the column shows. Without
            // SumFieldName the column's own field is summed.
            c->footer.fieldName = d.SumFieldName.isEmpty() ? c->fieldName : d.SumFieldName;
            c->footer.alignment = Qt::AlignRight;
            anyFooter = true;
        } else if (d.FooterText == kCount) {
            c->footer.valueType = dbui::fvtCount;
            c->footer.displayFormat = d.FooterFormat;
            c->footer.alignment = Qt::AlignRight;
            anyFooter = true;
        } else if (!d.FooterText.isEmpty()) {
            c->footer.valueType = dbui::fvtStaticText;
            c->footer.value = d.FooterText;
            c->footer.alignment = d.TypeCode == QLatin1String("N") ? Qt::AlignRight : Qt::AlignLeft;
            anyFooter = true;
        }
    }
    // The row count is set only when no footer shows yet, so a grid that already has footer rows
    // keeps its number.
    if (anyFooter && !footerVisible())
        setFooterRowCount(1);
    layoutColumns();
}

void TZQNDBGrid::ApplyLayout()
{
    ui::setImeName(this, QString());
    // A call that finds the layout applied only clears the flag. The next call then does the work.
    if (LayoutApplied) {
        LayoutApplied = false;
        return;
    }
    // Stops colWidthsChanged from recording the widths set here as the user's own. The Ending
    // object switches recording on again on every way out, including the early return for a grid
    // of one column.
    SetColWidthChange = false;
    struct Ending {
        TZQNDBGrid *g;
        ~Ending()
        {
            g->LayoutApplied = true;
            g->SetColWidthChange = true;
            g->invalidateFooter();
        }
    } ending{this};

    // The labels go to the fields first: the grid builds its columns from them, so that what
    // follows is not undone by a rebuild.
    if (dbui::DataSource *s = dataSource(); s && s->dataSet()) {
        bool changed = false;
        for (const TFieldsData &d : m_fieldsData)
            if (db::Field *f = s->dataSet()->findField(d.FieldName);
                f && f->fieldName() == d.FieldName && f->displayLabel() != d.DisplayName) {
                f->setDisplayLabel(d.DisplayName);
                changed = true;
            }
        if (changed)
            rebuildColumns();
    }
    if (columnCount() <= 1)
        return;
    descriptorPass(true);

    if (!LayoutFormName.isEmpty()) {
        if (!m_curWidths || m_curWidths->isEmpty())
            fillLists(KeepColumnOrder);
        for (const TFieldsData &d : m_fieldsData) {
            // A column hidden by its descriptor stays hidden whatever width is stored for it.
            if (!d.IsVisible)
                continue;
            for (dbui::Column *c : columns()) {
                if (c->fieldName != d.FieldName)
                    continue;
                const int i = m_curNames->indexOf(c->fieldName);
                if (i < 0)
                    continue;
                const int px = roundHalfEven(StrToMoney(m_curWidths->value(i)));
                // Decides visibility by the stored pixels: "80" shows the column, while "0" hides
                // it unless it has a sum or count footer. The width of a shown column is not set
                // here.
                if (px > 10) {
                    c->visible = true;
                } else if (d.FooterText == kCount || d.FooterText == kSum) {
                    c->visible = true;    // shown at its automatic width
                } else {
                    c->setWidth(0);
                    c->visible = false;
                }
            }
        }
        layoutColumns();
    }
    // Has to follow the stored widths, so that the -1 and -2 descriptors have the last word.
    descriptorPass(false);
}

void TZQNDBGrid::appendColumn(const QString &name, int width, int index)
{
    m_curWidths->append(QString::number(width));
    m_curNames->append(name);
    // "1" stands in for the missing old values. SaveLayout looks the column up by its name, finds
    // no old entry and so goes on to compare it with the database.
    m_oldWidths->append(QStringLiteral("1"));
    m_oldNames->append(QStringLiteral("1"));
    if (KeepColumnOrder) {
        m_curOrders->append(QString::number(index));
        m_oldOrders->append(QStringLiteral("1"));
    }
}

void TZQNDBGrid::colWidthsChanged()
{
    dbui::DBGrid::colWidthsChanged();
    dbui::DataSource *s = dataSource();
    // Widths are recorded only while the dataset is open and recording is on. Other changes come
    // from building or laying out the columns.
    if (!m_curWidths || !s || !s->dataSet() || !s->dataSet()->active() || !SetColWidthChange)
        return;
    const QList<dbui::Column *> cols = columns();
    for (int idx = 0; idx < cols.size(); ++idx) {
        dbui::Column *c = cols[idx];
        if (!c->visible)
            continue;                 // a hidden column has no width of its own to keep
        const int i = m_curNames->indexOf(c->fieldName);
        if (i >= 0) {
            const int now = units(c->width());
            const int old = units(StrToMoney(m_curWidths->value(i)));
            // Small shifts are ignored. From 100 pixels (16 units), 105 gives 17 and is dropped,
            // while 110 gives 18 and is recorded. At 10 units or less, which is up to 65 pixels,
            // the width is always taken.
            if (old - now >= 2 || old - now <= -2 || now <= 10)
                (*m_curWidths)[i] = QString::number(c->width());
        } else {
            appendColumn(c->fieldName, c->width(), idx);
        }
    }
}

void TZQNDBGrid::columnMoved(int from, int to)
{
    dbui::DBGrid::columnMoved(from, to);
    if (!KeepColumnOrder || !m_curWidths)
        return;
    const QList<dbui::Column *> cols = columns();
    // Moving one column shifts its neighbours too, so the index is written again for all columns.
    for (int idx = 0; idx < cols.size(); ++idx) {
        dbui::Column *c = cols[idx];
        const int i = m_curNames->indexOf(c->fieldName);
        if (i >= 0) {
            // The order list can be shorter than the name list, as when KeepColumnOrder is
            // switched on after loading. It is padded so that index i exists.
            while (m_curOrders->size() <= i)
                m_curOrders->append(QStringLiteral("1"));
            (*m_curOrders)[i] = QString::number(idx);
        } else {
            appendColumn(c->fieldName, c->width(), idx);
        }
    }
}

void TZQNDBGrid::SaveLayout()
{
    // After a reset the lists still hold the old layout, and saving them would bring the deleted
    // rows back.
    if (LayoutFormName.isEmpty() || LayoutReset || !m_curWidths)
        return;
    // Frees the lists on every way out from here, so a second save does nothing until a layout has
    // been loaded again.
    struct Ending {
        TZQNDBGrid *g;
        ~Ending() { g->freeLists(); }
    } ending{this};
    if (m_curNames->size() <= 1)
        return;
    const QVariantMap key{{QStringLiteral("USE_ID"), LayoutUserId},
                          {QStringLiteral("FORM_NAME"), LayoutFormName},
                          {QStringLiteral("DBGRID_NAME"), gridName()}};
    const QString where = QStringLiteral(" WHERE USE_ID = :USE_ID AND FORM_NAME = :FORM_NAME AND "
                                         "DBGRID_NAME = :DBGRID_NAME AND FIELD_NAME = :FIELD_NAME");
    for (int i = 0; i < m_curNames->size(); ++i) {
        const QString name = m_curNames->at(i);
        if (name.isEmpty())
            continue;
        const QString width = m_curWidths->value(i);
        const QString order = KeepColumnOrder ? m_curOrders->value(i) : QString();
        if (m_oldNames->size() > 1) {
            const int j = m_oldNames->indexOf(name);
            if (j >= 0) {
                const int old = units(StrToMoney(m_oldWidths->value(j)));
                const int now = units(StrToMoney(width));
                const bool sameOrder = !KeepColumnOrder || order == m_oldOrders->value(j);
                // Skips the database for a column whose width moved by at most one unit and whose
                // order is the same. Columns of 10 units or less go on to the exact comparison
                // below.
                if (old - now >= -1 && old - now <= 1 && now > 10 && sameOrder)
                    continue;
            }
        }
        QVariantMap params = key;
        params.insert(QStringLiteral("FIELD_NAME"), name);
        try {
            auto q = OpenSql(LayoutDatabaseName,
                             QStringLiteral("SELECT FIELD_WIDTH") +
                                 (KeepColumnOrder ? QStringLiteral(", FIELD_ORDER") : QString()) +
                                 QStringLiteral(" FROM ") + LayoutTableName + where,
                             params);
            if (!q->isEmpty()) {
                const bool sameWidth = q->field(0).asString() == width;
                const bool sameOrder = !KeepColumnOrder || q->field(1).asString() == order;
                // The old lists may be out of date or lack the column, so the stored row itself is
                // compared before anything is written.
                if (sameWidth && sameOrder)
                    continue;
            }
            q->close();
            // Added only now, because the SELECT above knows just the four key parameters.
            params.insert(QStringLiteral("FIELD_WIDTH"), int(StrToMoney(width)));
            if (KeepColumnOrder)
                params.insert(QStringLiteral("FIELD_ORDER"), int(StrToMoney(order)));
            SaveKeyedRow(LayoutDatabaseName, LayoutTableName,
                         {QStringLiteral("USE_ID"), QStringLiteral("FORM_NAME"), QStringLiteral("DBGRID_NAME"),
                          QStringLiteral("FIELD_NAME")},
                         params);
        } catch (const std::exception &) {
            // A failed write only loses this column's layout.
        }
    }
}

void TZQNDBGrid::DeleteHiddenField(const QString &fieldName)
{
    if (LayoutFormName.isEmpty())
        return;
    const bool ok = ExecSql(LayoutDatabaseName,
                            QStringLiteral("DELETE FROM ") + LayoutTableName +
                                QStringLiteral(" WHERE USE_ID = :USE_ID AND FORM_NAME = :FORM_NAME AND "
                                               "DBGRID_NAME = :DBGRID_NAME AND FIELD_NAME = :FIELD_NAME"),
                            {{QStringLiteral("USE_ID"), LayoutUserId},
                             {QStringLiteral("FORM_NAME"), LayoutFormName},
                             {QStringLiteral("DBGRID_NAME"), gridName()},
                             {QStringLiteral("FIELD_NAME"), fieldName}});
    if (!ok)
        MessageWarn(QStringLiteral("隐藏字段删除过程发生错误"));
}

void TZQNDBGrid::RestoreDefaultLayout()
{
    if (LayoutFormName.isEmpty() || !MessageAsk(QStringLiteral("是否恢复默认显示设置")))
        return;
    const bool ok = ExecSql(LayoutDatabaseName,
                            QStringLiteral("DELETE FROM ") + LayoutTableName +
                                QStringLiteral(" WHERE USE_ID = :USE_ID AND FORM_NAME = :FORM_NAME AND DBGRID_NAME = :DBGRID_NAME"),
                            {{QStringLiteral("USE_ID"), LayoutUserId},
                             {QStringLiteral("FORM_NAME"), LayoutFormName},
                             {QStringLiteral("DBGRID_NAME"), gridName()}});
    if (!ok) {
        MessageWarn(QStringLiteral("恢复默认显示设置过程发生错误"));
        return;
    }
    MessageWarn(QStringLiteral("请关闭窗口后再重新打开"));
    // Keeps SaveLayout from writing the present columns back when the window closes.
    LayoutReset = true;
}

void TZQNDBGrid::ClearLayoutForAllUsers()
{
    if (LayoutFormName.isEmpty())
        return;
    // Has no USE_ID condition, so the rows of all users for this form and grid are deleted.
    const bool ok = ExecSql(LayoutDatabaseName,
                            QStringLiteral("DELETE FROM ") + LayoutTableName +
                                QStringLiteral(" WHERE FORM_NAME = :FORM_NAME AND DBGRID_NAME = :DBGRID_NAME"),
                            {{QStringLiteral("FORM_NAME"), LayoutFormName}, {QStringLiteral("DBGRID_NAME"), gridName()}});
    if (ok) {
        LayoutReset = true;
        LayoutApplied = false;
    } else {
        MessageWarn(QStringLiteral("恢复默认显示设置过程发生错误"));
    }
    // The lists go even when the delete failed, so this grid has nothing left to save.
    freeLists();
}

// ---- drawing -----------------------------------------------------------------------------

void TZQNDBGrid::drawMoneyColumn(dbui::CellPaint &cell, const QString &text, bool fromFooter)
{
    if (!cell.column)
        return;
    for (const TFieldsData &d : m_fieldsData) {
        if (d.FieldName != cell.column->fieldName || !d.MoneyCells)
            continue;
        bool negative = false;
        QString digits;
        bool hasValue = !text.isEmpty();
        // The text only tells whether there is a value. A data cell takes the amount from the
        // cell's value, a footer from its text.
        if (hasValue)
            digits = MoneyDigitString(fromFooter ? StrToMoney(text) : cell.value.toDouble(), &negative);
        const int width = cell.emptyRow || fromFooter ? cell.column->width() : cell.rect.width();
        // An empty row passes no digits but counts as having a value, so it gets the lines of
        // MinCells boxes with nothing in them.
        DrawMoneyBoxes(cell.painter, cell.rect, cell.background, cell.font, cell.fontColor, digits, negative,
                       cell.emptyRow ? true : hasValue, d.MinCells, width);
        if (cell.emptyRow)
            break;
    }
}

void TZQNDBGrid::drawCell(dbui::CellPaint &cell)
{
    // The base grid goes first because the boxes must lie on top. A cell marked as handled by then
    // is left as it is.
    dbui::DBGrid::drawCell(cell);
    if (!cell.handled)
        drawMoneyColumn(cell, cell.text, false);
}

void TZQNDBGrid::drawEmptyCell(dbui::CellPaint &cell)
{
    dbui::DBGrid::drawEmptyCell(cell);
    if (!cell.column)
        return;
    if (const TFieldsData *d = DescriptorOf(cell.column->fieldName); d && d->MoneyCells)
        DrawMoneyBoxes(cell.painter, cell.rect, cell.background, cell.font, cell.fontColor, QString(), false,
                       true, d->MinCells, cell.column->width());
}

void TZQNDBGrid::drawFooterCell(dbui::CellPaint &cell)
{
    dbui::DBGrid::drawFooterCell(cell);
    if (!cell.column)
        return;
    const TFieldsData *d = DescriptorOf(cell.column->fieldName);
    if (!d || !d->MoneyCells)
        return;
    QString text = cell.text;
    // The currency sign would otherwise stand in front of the number to be parsed. It is a single
    // character, so cutting one is enough.
    if (text.startsWith(QStringLiteral("￥")))
        text = text.mid(1);
    if (!text.isEmpty())
        text = FormatRounded(2, QString(), StrToMoney(text));
    drawMoneyColumn(cell, text, true);
}
