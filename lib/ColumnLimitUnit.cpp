/*
 * Finds a text column's width by searching the table's CREATE TABLE statement and applies it to an
 * input box as a byte limit. Widths are cached for the life of the process, and both LimitToColumn
 * overloads share one template.
 */
#include "lib/ColumnLimitUnit.h"

#include "lib/SchemaUnit.h"
#include "platform/ui/Controls.h"

#include <QHash>
#include <QRegularExpression>

int ColumnWidth(const QString &table, const QString &column)
{
    static QHash<QString, int> known;
    const QString key = table.toUpper() + QLatin1Char('.') + column.toUpper();
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    int width = 0;
    const QString statement = SchemaStatement(table);
    if (statement.startsWith(QStringLiteral("CREATE TABLE"), Qt::CaseInsensitive)) {
        // A column definition starts after the opening parenthesis or a comma.
        const QRegularExpression definition(
            QStringLiteral("[(,]\\s*%1\\s+(?:VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)").arg(QRegularExpression::escape(column)),
            QRegularExpression::CaseInsensitiveOption);
        // In "CREATE TABLE T (ID INT, NAME VARCHAR(40))" the column NAME gives 40. The required
        // parenthesis or comma keeps NAME from matching the end of TYPE_NAME.
        const QRegularExpressionMatch m = definition.match(statement);
        if (m.hasMatch())
            width = m.captured(1).toInt();
    }
    // A width of 0 is cached too, so a failed lookup is not repeated.
    known.insert(key, width);
    return width;
}

namespace {

template <class Box> int limit(Box *box, const QString &table, const QString &column)
{
    const int width = ColumnWidth(table, column);
    if (width <= 0)
        qWarning("LimitToColumn: %s.%s is not a text column", qPrintable(table), qPrintable(column));
    // A null box is allowed; the width is still returned.
    if (box)
        box->setMaxBytes(width);
    return width;
}

} // namespace

int LimitToColumn(ui::Edit *box, const QString &table, const QString &column)
{
    return limit(box, table, column);
}

int LimitToColumn(ui::ComboBox *box, const QString &table, const QString &column)
{
    return limit(box, table, column);
}
