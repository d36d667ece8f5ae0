/*
 * Sorts a lending into one of four states from its return date and return limit, and colours grid
 * cells by that state. LendStateOfRow reads both dates of a grid row and passes them to
 * LendStateOf, and PaintLendCell turns the result into colours.
 */
#include "documents/LendStateUnit.h"

#include "lib/ZQFileUnit.h"
#include "platform/db/Query.h"
#include "platform/dbui/DBGrid.h"
#include "platform/ui/Colors.h"

namespace {

// A date the column holds; none for a null or an empty text.
QDate dateOf(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
        return {};
    // Only the first ten characters count, so "2024-03-05 08:30:00" gives 2024-03-05.
    QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(text.left(10), QStringLiteral("yyyy/MM/dd"));
    return d;
}

} // namespace

TLendState LendStateOf(const QVariant &returnDate, const QVariant &returnLimit, const QDate &today)
{
    if (dateOf(returnDate).isValid())
        return TLendState::Returned;
    const QDate limit = dateOf(returnLimit);
    if (!limit.isValid())
        return TLendState::OutWithoutLimit;
    // The limit day itself is still in time: a limit of 2024-03-05 is overdue from 2024-03-06 on.
    return limit < today ? TLendState::Overdue : TLendState::OutInTime;
}

void PaintLendCell(dbui::CellPaint &cell, TLendState state)
{
    ui::Color colour = 0;
    switch (state) {
    case TLendState::OutWithoutLimit: colour = 0xFFD2FF; break;
    case TLendState::Overdue: colour = 0xCACAFF; break;
    // Returned and in-time cells leave before anything is changed.
    default: return;
    }
    if (cell.selected) {
        // The selected row keeps the grid's selection background; the state shows in the text.
        cell.fontColor = ui::toQColor(state == TLendState::Overdue ? 0xCACAFF : 0xFFACFF);
    } else {
        cell.background = ui::toQColor(colour);
        cell.fontColor = Qt::black;
    }
}

TLendState LendStateOfRow(const db::Query &query, int row)
{
    const db::Field *returned = query.findField(QStringLiteral("RETURN_DATE"));
    const db::Field *limit = query.findField(QStringLiteral("RETURN_LIMIT_DATE"));
    // Without both columns no state can be told, and Returned leaves the cell unpainted.
    if (!returned || !limit)
        return TLendState::Returned;
    return LendStateOf(query.rowValue(row, *returned), query.rowValue(row, *limit),
                       QDate::fromString(CurrentDate, QStringLiteral("yyyy-MM-dd")));
}
