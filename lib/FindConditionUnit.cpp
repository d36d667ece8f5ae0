/*
 * Turns one column descriptor and the form's input into a SQL condition piece with its readable
 * value, or into a refusal that names the message and the editor to focus. BuildFindCondition
 * picks a branch by the descriptor's FindKind, checks the input there, then joins column, operator
 * and literal through the small helpers above it. The line and piece functions afterwards handle
 * connectors, and FindCleanTypedText prepares typed text. Nothing here keeps state between calls,
 * so results depend only on the arguments.
 */
#include "lib/FindConditionUnit.h"

#include "platform/db/Sql.h"

#include <QDate>
#include <QLocale>

#include <cmath>

namespace {

const QString msgValue = QStringLiteral("必须有一个查找的值");
const QString msgYear = QStringLiteral("必须有一个查找的年份");
const QString msgYearFormat = QStringLiteral("错误的年份,正确的年份如2000年是:“2000”");
const QString msgMonth = QStringLiteral("必须有一个查找的月份");
const QString msgMonthFormat = QStringLiteral("错误的月份,正确的月份如8月是:“08”");
const QString msgDate = QStringLiteral("必须有一个查找的日期");
const QString msgDateFormat =
    QStringLiteral("错误的日期格式,正确的日期格式如2000年8月8日是:“2000-08-08”");
const QString msgPick = QStringLiteral("必须从弹出的窗口里选择一个值");
const QString msgPickChanged = QStringLiteral("选择出来的值不能改变");

// Ok keeps its default false and Piece stays empty, so a result must be tested for Ok before its
// Piece is used.
TFindConditionResult refuse(const QString &message, TFindFocus focus)
{
    TFindConditionResult r;
    r.Message = message;
    r.Focus = focus;
    return r;
}

// The locked flag changes nothing in the SQL piece; it is for FindConditionLine, which then writes
// "等于" in place of the chosen relation.
TFindConditionResult accept(const QString &piece, const QString &value, bool locked)
{
    TFindConditionResult r;
    r.Ok = true;
    r.Piece = piece;
    r.Value = value;
    r.RelationLocked = locked;
    return r;
}

// Stricter than toInt, which also takes signs and surrounding blanks: "+200" has four characters
// but is no year here. Empty text gives false.
bool allDigits(const QString &text)
{
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !text.isEmpty();
}

// The blanks around the operator matter for word operators: without them "Like" would run into the
// column name.
QString compare(const QString &left, const QString &op, const QString &right)
{
    return left + QLatin1Char(' ') + op + QLatin1Char(' ') + right;
}

// Q OP literal: a pattern for "相似", a number for a number column, else a text.
QString typedComparison(const TFieldsData &field, const TFindConditionInput &in, const QString &column,
                        const QString &value)
{
    // The pattern case comes before the column type, so "相似" on a number column still gets a
    // quoted pattern, and SqlOperator is not used.
    if (in.Relation == FindLikeText)
        return compare(column, QStringLiteral("Like"), FindPatternLiteral(value));
    if (IsFindNumberColumn(field))
        return compare(column, in.SqlOperator, FindNumberLiteral(value));
    return compare(column, in.SqlOperator, FindTextLiteral(value));
}

// The typed comparison of "T", "LS", "B", "BLS" and "S": the multi builder guards a number
// column against nulls in the urSql_Server dialect.
QString textKindComparison(const TFieldsData &field, const TFindConditionInput &in, TSqlType dialect,
                           TFindBuilder builder, const QString &value)
{
    const QString q = FindColumn(field);
    if (in.Relation == FindLikeText)
        return compare(q, QStringLiteral("Like"), FindPatternLiteral(value));
    if (IsFindNumberColumn(field)) {
        // A comparison with NULL is never true in SQL, so an unguarded column drops rows without a
        // value. With ISNULL they count as 0 and are found by "= 0" or "< 5".
        const QString left = (builder == TFindBuilder::Multi && dialect == urSql_Server)
                                 ? QStringLiteral("ISNULL(") + q + QStringLiteral(",0)")
                                 : q;
        return compare(left, in.SqlOperator, FindNumberLiteral(value));
    }
    return compare(q, in.SqlOperator, FindTextLiteral(value));
}

// yyyymmdd of a checked date text.
QString dateNumber(const QDate &date)
{
    // 2000-08-08 becomes 20000808, the same form FindDateNumber produces on the column side. Month
    // and day take two digits each, so number order is date order.
    return QString::number(date.year() * 10000 + date.month() * 100 + date.day());
}

} // namespace

QString FindColumn(const TFieldsData &field)
{
    return field.TableAlias.isEmpty() ? field.FieldName : field.TableAlias + QLatin1Char('.') + field.FieldName;
}

QString FindValueColumn(const TFieldsData &field)
{
    return field.TableAlias.isEmpty() ? field.ValueList : field.TableAlias + QLatin1Char('.') + field.ValueList;
}

// Empty codes and "D" count as number columns too, which is why the date branches and "DS" look at
// the type code themselves.
bool IsFindNumberColumn(const TFieldsData &field)
{
    return field.TypeCode.toUpper() != QLatin1String("C");
}

QString FindTextLiteral(const QString &value)
{
    return db::quoteLiteral(value);
}

QString FindPatternLiteral(const QString &value)
{
    // A "%" or "_" the user typed is looked for as itself, not as a wildcard.
    QString escaped = value;
    // The backslash must be doubled before the other two steps; done later, it would also double
    // the backslashes they add and turn "%" and "_" back into wildcards.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    // The outer "%" signs are added after the escaping, so they remain wildcards: typed 5% gives
    // the pattern %5\%%, which finds "5%" anywhere in the text.
    return db::quoteLiteral(QLatin1Char('%') + escaped + QLatin1Char('%')) + QStringLiteral(" ESCAPE '\\'");
}

QString FindNumberLiteral(const QString &value)
{
    const double number = StrToMoney(value);
    // Infinity and NaN have no form as a SQL number, so they become 0; the test for zero also
    // keeps a negative zero from being written as "-0".
    if (number == 0 || !std::isfinite(number))
        return QStringLiteral("0");
    // The C locale gives a decimal point whatever the user's locale is, and format 'f' avoids an
    // exponent. The shortest form keeps 0.1 as 0.1 without rounding digits.
    return QLocale::c().toString(number, 'f', QLocale::FloatingPointShortest);
}

// August 2000 gives 200008. One arg call fills both places of %1, so the column text appears twice
// in the expression.
QString FindYearMonthNumber(const QString &column, TSqlType dialect)
{
    switch (dialect) {
    case urSql_Server:
        return QStringLiteral("(100 * Datepart(yy,%1) + Datepart(mm,%1))").arg(column);
    case urAccess:
        return QStringLiteral("(100 * YEAR(%1) + MONTH(%1))").arg(column);
    case urStandard:
        break;
    }
    return QStringLiteral("(100 * EXTRACT(YEAR FROM %1) + EXTRACT(MONTH FROM %1))").arg(column);
}

// Only year, month and day enter the number, so a time of day stored in the column has no
// influence on the comparison. The result must keep the digit layout of dateNumber.
QString FindDateNumber(const QString &column, TSqlType dialect)
{
    switch (dialect) {
    case urSql_Server:
        return QStringLiteral("(10000 * Datepart(yy,%1) + 100 * Datepart(mm,%1) + Datepart(dd,%1))").arg(column);
    case urAccess:
        return QStringLiteral("(10000 * YEAR(%1) + 100 * MONTH(%1) + DAY(%1))").arg(column);
    case urStandard:
        break;
    }
    return QStringLiteral("(10000 * EXTRACT(YEAR FROM %1) + 100 * EXTRACT(MONTH FROM %1) + "
                          "EXTRACT(DAY FROM %1))")
        .arg(column);
}

// Each matching branch returns, and its checks run in order, so the first failed one decides
// message and focus. Kinds tied to multi match no branch in the simple builder and reach the
// refusal at the end.
TFindConditionResult BuildFindCondition(const TFieldsData &field, const TFindConditionInput &in,
                                        TSqlType dialect, TFindBuilder builder)
{
    const QString kind = field.FindKind.trimmed().toUpper();
    const bool multi = builder == TFindBuilder::Multi;
    const QString q = FindColumn(field);
    const QString typeCode = field.TypeCode.toUpper();

    if (kind == QLatin1String("T") || kind == QLatin1String("LS")) {
        if (in.Text.isEmpty())
            return refuse(msgValue, TFindFocus::TextEdit);
        QString piece = textKindComparison(field, in, dialect, builder, in.Text);
        // The branch leaves no parenthesis open itself, so the "(" closed here has to stand in the
        // descriptor's column text.
        if (kind == QLatin1String("LS"))
            piece += multi ? QStringLiteral(") ") : QStringLiteral(")");
        return accept(piece, in.Text, in.RelationLocked);
    }

    // The comparison is the same as for "T"; what differs is the focus on refusal, which goes to
    // the choice list instead of the text box.
    if (kind == QLatin1String("B") || kind == QLatin1String("S") ||
        (kind == QLatin1String("BLS") && multi)) {
        if (in.Text.isEmpty())
            return refuse(msgValue, TFindFocus::ChoiceList);
        QString piece = textKindComparison(field, in, dialect, builder, in.Text);
        if (kind == QLatin1String("BLS"))
            piece += QStringLiteral(") ");
        return accept(piece, in.Text, in.RelationLocked);
    }

    if (kind == QLatin1String("Y")) {
        if (in.Year.isEmpty())
            return refuse(msgYear, TFindFocus::YearEdit);
        // Both length and digits are checked because the year is used twice: as text in the
        // readable value and as a number in the comparison.
        if (in.Year.length() != 4 || !allDigits(in.Year))
            return refuse(msgYearFormat, TFindFocus::YearEdit);
        if (in.Month.isEmpty())
            return refuse(msgMonth, TFindFocus::MonthEdit);
        if (in.Month.length() != 2 || !allDigits(in.Month))
            return refuse(msgMonthFormat, TFindFocus::MonthEdit);
        // The two-digit month matters here: a "C" column is compared with this very text, such as
        // 2000年08月, so a stored value must have the same form to be equal.
        const QString v = in.Year + QStringLiteral("年") + in.Month + QStringLiteral("月");
        if (typeCode == QLatin1String("C"))
            return accept(compare(q, in.SqlOperator, FindTextLiteral(v)), v, in.RelationLocked);
        // 2000 and 08 give 2000 * 100 + 8 = 200008, matching the layout of FindYearMonthNumber.
        const int number = in.Year.toInt() * 100 + in.Month.toInt();
        return accept(compare(FindYearMonthNumber(q, dialect), in.SqlOperator, QString::number(number)), v,
                      in.RelationLocked);
    }

    if (kind == QLatin1String("D") || kind == QLatin1String("DLS")) {
        if (in.Text.isEmpty())
            return refuse(msgDate, TFindFocus::DateEdit);
        const QDate date = QDate::fromString(in.Text, QStringLiteral("yyyy-MM-dd"));
        // The typed text itself, not the parsed date, becomes the value and the literal for a "C"
        // column, so its length is checked as well as the calendar: 2000-02-30 is refused.
        if (in.Text.length() != 10 || !date.isValid())
            return refuse(msgDateFormat, TFindFocus::DateEdit);
        const QString v = in.Text;
        if (kind == QLatin1String("DLS")) {
            // FieldName holds the opening part of the condition; ")" closes it.
            if (dialect == urSql_Server)
                return accept(compare(q, in.SqlOperator, db::dateLiteral(date)) + QLatin1Char(')'), v,
                              in.RelationLocked);
            // Here the date column comes from ValueList and is wrapped in the number expression,
            // so FieldName has to end right before it. In the urSql_Server form q is itself the
            // left side of the comparison.
            return accept(q + QLatin1Char(' ') +
                              compare(FindDateNumber(field.ValueList, dialect), in.SqlOperator, dateNumber(date)) +
                              QLatin1Char(')'),
                          v, in.RelationLocked);
        }
        if (typeCode == QLatin1String("D")) {
            if (dialect == urSql_Server)
                return accept(compare(q, in.SqlOperator, db::dateLiteral(date)), v, in.RelationLocked);
            return accept(compare(FindDateNumber(q, dialect), in.SqlOperator, dateNumber(date)), v,
                          in.RelationLocked);
        }
        // Zero-padded year-month-day text sorts like the dates it names, so "<" and ">" also work
        // on a text column that stores this form.
        if (typeCode == QLatin1String("C"))
            return accept(compare(q, in.SqlOperator, FindTextLiteral(v)), v, in.RelationLocked);
        // A number column has no date comparison: the condition would be the relation alone.
        return refuse(FindNoConditionMessage, TFindFocus::FieldList);
    }

    if (kind == QLatin1String("DS")) {
        if (in.Text.isEmpty())
            return refuse(msgValue, TFindFocus::DateEdit);
        QString literal;
        // The literal has to suit SubWhereField inside the sub-query. A "D" code is quoted as text
        // here, although IsFindNumberColumn would count it as a number.
        if (in.Relation == FindLikeText)
            literal = FindPatternLiteral(in.Text);
        else if (typeCode == QLatin1String("C") || typeCode == QLatin1String("D"))
            literal = FindTextLiteral(in.Text);
        else
            literal = FindNumberLiteral(in.Text);
        const QString op = in.Relation == FindLikeText ? QStringLiteral("Like") : in.SqlOperator;
        // The typed value filters the sub-table, and the outer column from ValueList is matched
        // against the SubField values found: QV IN (SELECT SubField FROM SubTable WHERE
        // SubWhereField = literal).
        return accept(FindValueColumn(field) + QStringLiteral(" IN (SELECT ") + field.SubField +
                          QStringLiteral(" FROM ") + field.SubTable + QStringLiteral(" WHERE ") +
                          compare(field.SubWhereField, op, literal) + QLatin1Char(')'),
                      in.Text, in.RelationLocked);
    }

    if (kind == QLatin1String("DSF") || kind == QLatin1String("DT") || (kind == QLatin1String("LDT") && multi)) {
        if (in.Text.isEmpty())
            return refuse(msgValue, TFindFocus::DateEdit);
        // typedComparison has no ISNULL guard, so rows with NULL in a number column are not found
        // by these kinds in either builder.
        QString piece = typedComparison(field, in, q, in.Text);
        if (kind == QLatin1String("LDT"))
            piece += QLatin1Char(')');
        return accept(piece, in.Text, in.RelationLocked);
    }

    if (kind == QLatin1String("BF")) {
        if (in.Text.isEmpty())
            return refuse(msgValue, TFindFocus::DateEdit);
        QString id = in.PickedId;
        // Only an "@" in the picked ID locks the line for this kind; the form's own RelationLocked
        // is not consulted.
        bool locked = false;
        TFindConditionInput input = in;
        const int at = id.indexOf(QLatin1Char('@'));
        if (at >= 0) {
            // The picker handed a complete condition: the relation is "等于" and stays so.
            id = id.left(at);
            locked = true;
            input.Relation = FindEqualText;
            input.SqlOperator = QStringLiteral("=");
        }
        // Tested after the cut at "@", so an ID with nothing in front of that sign is refused like
        // a missing pick.
        if (id.trimmed().isEmpty())
            return refuse(msgPick, TFindFocus::DateEdit);
        const int star = id.indexOf(QLatin1Char('*'));
        QString piece = id;
        // The "*" marks where the typed comparison goes. With column F, a number, and text 5, the
        // ID "A = 1 and *)" becomes "A = 1 and F = 5)". Without a "*" the ID is the whole
        // condition and the typed text shows only in the readable line. At most 255 characters
        // after the "*" are kept.
        if (star >= 0)
            piece = id.left(star) + typedComparison(field, input, q, in.Text) + id.mid(star + 1, 255).trimmed();
        return accept(piece, in.Text, locked);
    }

    if (kind == QLatin1String("ES") || kind == QLatin1String("ELS") || (kind == QLatin1String("ESB") && multi)) {
        if (in.Text.isEmpty())
            return refuse(msgValue, TFindFocus::DateEdit);
        if (in.PickedId.isEmpty())
            return refuse(msgPick, TFindFocus::DateEdit);
        // The SQL uses the picked ID while the readable line shows the text. If the text could
        // differ from the picked value, the line would describe another search than the one run.
        if (in.Text != in.PickedValue)
            return refuse(msgPickChanged, TFindFocus::DateEdit);
        const QString literal =
            IsFindNumberColumn(field) ? FindNumberLiteral(in.PickedId) : FindTextLiteral(in.PickedId);
        QString piece = compare(FindValueColumn(field), in.SqlOperator, literal);
        if (kind == QLatin1String("ELS"))
            piece += QLatin1Char(')');
        return accept(piece, in.Text, in.RelationLocked);
    }

    if (kind == QLatin1String("BS") || (kind == QLatin1String("LBS") && multi)) {
        if (in.Text.isEmpty())
            return refuse(msgValue, TFindFocus::DateEdit);
        if (in.PickedId.trimmed().isEmpty())
            return refuse(msgPick, TFindFocus::DateEdit);
        // The picked ID is the window's own SQL text for these kinds.
        const QString piece = kind == QLatin1String("BS") ? in.PickedId
                                                          : field.FieldName + in.PickedId + QLatin1Char(')');
        // The chosen operator is not part of this piece, so the line is written as locked;
        // otherwise it could show a relation the SQL does not contain.
        return accept(piece, in.Text, true);
    }

    if (kind == QLatin1String("BT") && multi) {
        if (in.Text.isEmpty())
            return refuse(msgValue, TFindFocus::DateEdit);
        // LIKE is used whatever relation was chosen. Blanks around the text are cut from the
        // pattern but stay in the readable value.
        return accept(compare(q, QStringLiteral("LIKE"), FindPatternLiteral(in.Text.trimmed())), in.Text, true);
    }

    // "LT", "MAX", "BLS" in the single builder and kinds without an editor: no comparison.
    return refuse(FindNoConditionMessage, TFindFocus::FieldList);
}

// The added blank follows the connector's own trailing one, so a later line has two blanks before
// its caption, while a first line with an empty connector begins with one.
QString FindConditionLine(const QString &connector, const QString &caption, const QString &relation,
                          bool relationLocked, const QString &value)
{
    if (relationLocked)
        return connector + QLatin1Char(' ') + caption + QStringLiteral(" 等于 ") + value;
    return connector + QLatin1Char(' ') + caption + QLatin1Char(' ') + relation + QLatin1Char(' ') + value;
}

QString FindLineAsFirst(const QString &line)
{
    for (const QString &connector : {FindAndLine, FindOrLine}) {
        if (line.startsWith(connector)) {
            // Skipping all the blanks and putting one back gives " 编号 等于 5" from " 并且  编号 等于 5",
            // the same form as a line built with an empty connector.
            int i = connector.length();
            while (i < line.length() && line.at(i) == QLatin1Char(' '))
                ++i;
            return QLatin1Char(' ') + line.mid(i);
        }
    }
    return line;
}

// At most one connector is removed, and only at the very start; an " and " inside the condition
// stays. Unlike a line, the piece keeps no leading blank.
QString FindPieceAsFirst(const QString &piece)
{
    for (const QString &connector : {FindOrPiece, FindAndPiece})
        if (piece.startsWith(connector))
            return piece.mid(connector.length());
    return piece;
}

namespace {

// Everything up to and including the separator goes, the rest (at most 200 characters) is
// trimmed.
QString afterSeparator(const QString &text, QChar separator)
{
    const int at = text.indexOf(separator);
    // Text without the separator comes back unchanged and untrimmed, so further rounds in
    // FindCleanTypedText do no harm once the separators are used up.
    if (at < 0)
        return text;
    return text.mid(at + 1, 200).trimmed();
}

} // namespace

QString FindCleanTypedText(const QString &text, TFindBuilder builder)
{
    QString t = text;
    // This cut must come before the semicolon steps: "x？；y" gives "x" in the simple builder,
    // whereas the multi builder keeps the full-width mark as ordinary text and ends with "y".
    if (builder == TFindBuilder::Simple) {
        const int at = t.indexOf(QChar(0xFF1F));   // full-width question mark
        if (at >= 0)
            t = t.left(at);
    }
    t = t.trimmed();
    // Each round drops one leading part, so "a；b；c；d" ends as "c；d": a third full-width semicolon
    // is kept.
    for (int i = 0; i < 2; ++i)
        t = afterSeparator(t, QChar(0xFF1B));       // full-width semicolon
    // The place between the two semicolon loops decides the result: "x?；y" has already lost its
    // front part and gives "y", while "x?;y" is cut here and gives "x".
    const int question = t.indexOf(QLatin1Char('?'));
    if (question >= 0)
        t = t.left(question);
    // Three rounds here against two above: "1;2;3;4;5" ends as "4;5".
    for (int i = 0; i < 3; ++i)
        t = afterSeparator(t, QLatin1Char(';'));
    return t;
}
