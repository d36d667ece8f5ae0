#pragma once
// The state of a lending and the colours every lending grid draws it in. A lending is returned
// once its return date holds a date, out while it holds none (null or an empty text), and overdue
// while out with a return limit before the working date: the same rule the start-up reminder
// counts by.

#include <QDate>
#include <QVariant>

namespace dbui { struct CellPaint; }
namespace db { class Query; }

enum class TLendState { Returned, OutWithoutLimit, Overdue, OutInTime };

TLendState LendStateOf(const QVariant &returnDate, const QVariant &returnLimit, const QDate &today);

// Colours of a cell of a lending row: out without a limit on $FFD2FF, overdue on $CACAFF, text
// black; in the selected row only the text changes ($FFACFF, $CACAFF). Returned and in-time rows
// keep the grid's colours.
void PaintLendCell(dbui::CellPaint &cell, TLendState state);

// The state of a grid row of a dataset with RETURN_DATE and RETURN_LIMIT_DATE, against
// CurrentDate.
TLendState LendStateOfRow(const db::Query &query, int row);
