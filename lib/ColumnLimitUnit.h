#pragma once
// Text boxes that are written to a column take no more than the column holds. Widths count GBK
// bytes, as the database does (a Chinese character takes two), and come from the schema itself,
// so a box and its column cannot drift apart. Data-aware edits limit themselves by their field;
// every other box bound to a column calls LimitToColumn once when its window is built.

#include <QString>

namespace ui {
class ComboBox;
class Edit;
}

// The width in GBK bytes of a text column (VARCHAR(n) or CHAR(n)) of a schema table; 0 when the
// table has no such column or the column holds no text. Names compare without regard to case.
int ColumnWidth(const QString &table, const QString &column);

// Limits the box to the width of table.column (ui::Edit::setMaxBytes) and returns that width;
// a name that is not a text column of the schema is a programming error: it is reported on
// standard error and the box is left without a limit (0 is returned).
int LimitToColumn(ui::Edit *box, const QString &table, const QString &column);
int LimitToColumn(ui::ComboBox *box, const QString &table, const QString &column);
