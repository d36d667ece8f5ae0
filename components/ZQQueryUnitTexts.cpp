/*
 * Plain functions that turn their arguments into dates, messages, SQL texts and numbers; they keep
 * no state and run no statement. For a serial number, BuildCounterStatement builds the query for
 * the largest number in use, and its digits or plainMax tells whether NextCounterNumber or
 * NextMaxNumber fits the answer. StatusLocked decides a lock, and its byForbidden result selects
 * the wording in StatusRefusal. Statement lines are handled as text, not parsed as SQL.
 */
#include "components/ZQQueryUnitTexts.h"

#include "platform/db/Field.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace zqquery {

// A date or date-time field decides alone: text is not looked at, and a null field gives false
// without touching *date. Otherwise the trimmed text is parsed.
bool ValueDate(const db::Field *field, const QString &text, QDate *date)
{
    if (field && (field->dataType() == db::ftDate || field->dataType() == db::ftDateTime)) {
        if (field->isNull())
            return false;
        *date = field->asDate();
        return date->isValid();
    }
    return TryStrToDate(text.trimmed(), date);
}

bool StatusLocked(const QStringList *allowed, const QStringList *forbidden, const QString &status,
                  bool *byForbidden)
{
    if (byForbidden)
        *byForbidden = false;
    // A forbidden list wins by being present: even an empty one keeps allowed from being asked,
    // and locks nothing. An empty allowed list locks every status.
    if (forbidden) {
        if (byForbidden)
            *byForbidden = true;
        return forbidden->contains(status, Qt::CaseSensitive);
    }
    if (allowed)
        return !allowed->contains(status, Qt::CaseSensitive);
    return false;
}

// A refusal about the row itself ignores statusMsg; one about the master row starts with it, or
// with a general wording when it is empty. byForbidden changes only blanks in the text.
QString StatusRefusal(StatusOp op, StatusRow row, bool byForbidden, const QString &statusMsg,
                      const QString &status)
{
    const bool named = !statusMsg.isEmpty();
    switch (op) {
    case StatusOp::Append:
        if (byForbidden)
            return named ? statusMsg + "的状态是 “" + status + " ” , 不能增加新的记录"
                         : "主档纪录状态为：  “" + status + " ”  " + "的从档不能增加新记录";
        return named ? statusMsg + "的状态是 “ " + status + " ” , 不能增加新的记录"
                     : "主档纪录状态为： “ " + status + " ”" + "的从档不能增加新记录";
    case StatusOp::Edit:
        if (row == StatusRow::Own)
            return "状态为： “ " + status + " ”  " + "的记录不能编辑";
        if (byForbidden)
            return named ? statusMsg + "的状态是 “" + status + " ” , 不能修改记录"
                         : "主档纪录状态为：  “" + status + " ”  " + "的记录不能编辑";
        return named ? statusMsg + "的状态是 “ " + status + " ” , 不能修改记录"
                     : "主档纪录状态为： “ " + status + " ”" + "的记录不能编辑";
    case StatusOp::Delete:
        if (row == StatusRow::Own)
            return byForbidden ? "状态为：  “ " + status + " ”  " + " 的记录不能删除"
                               : "状态为： “ " + status + " ”  " + " 的记录不能删除";
        return named ? statusMsg + "的状态是 “ " + status + " ” , 该记录不能删除"
                     : "主档纪录状态为： “ " + status + " ”  " + " 的记录不能删除";
    }
    return {};
}

QString SubStringSql(TSqlType type, const QString &column, int start, int length)
{
    const QString a = QString::number(start), b = QString::number(length);
    switch (type) {
    case urStandard:
        return "SubString(" + column + " FROM " + a + " FOR " + b + ")";
    case urAccess:
        return "MID(" + column + "," + a + "," + b + ")";
    case urSql_Server:
    default:
        return "SubString(" + column + "," + a + "," + b + ")";
    }
}

// With kind M, prefix AB, width 10 and yearMonth 202405, L is 2 and p is 6: six characters from
// position 3 must equal 202405, two from position 1 must equal AB, MAX reads from position 9, and
// digits is 4.
CounterStatement BuildCounterStatement(QChar kind, TSqlType type, const QString &column,
                                       const QString &table, const QString &prefix, int width,
                                       const QString &yearMonth, const QString &day,
                                       const QString &scope)
{
    CounterStatement s;
    const int L = prefix.length();
    switch (kind.toUpper().unicode()) {
    case 'Y': s.datePart = yearMonth.left(4); break;
    case 'M': s.datePart = yearMonth; break;
    case 'D': s.datePart = day; break;
    default: break;
    }
    // The period has a fixed width whatever the text given (YYYY, YYYYMM, YYYYMMDD).
    int p = 0;
    switch (kind.toUpper().unicode()) {
    case 'Y': p = 4; break;
    case 'M': p = 6; break;
    case 'D': p = 8; break;
    default: break;
    }
    // Zero or negative when width does not exceed the period; NextCounterNumber then returns an
    // empty text.
    s.digits = width - p;

    if (kind.toUpper() == QLatin1Char('C') && width == 0) {
        s.plainMax = true;
        s.digits = 0;
        s.sql = "SELECT MAX(" + column + ") From " + table;
    } else if (kind.toUpper() == QLatin1Char('C')) {
        s.sql = "SELECT MAX(" + SubStringSql(type, column, L + 1, width) + ") From " + table;
        if (L > 0) {
            s.sql += " WHERE " + SubStringSql(type, column, 1, L) + " = ?";
            s.params << prefix;
        }
    } else {
        s.sql = "SELECT MAX(" + SubStringSql(type, column, L + p + 1, width) + ") From " + table
                + " WHERE " + SubStringSql(type, column, L + 1, p) + " = ?";
        // The markers are told apart by position only, so the date part must be added before the
        // prefix, in the order of their conditions.
        s.params << s.datePart;
        if (L > 0) {
            s.sql += " AND " + SubStringSql(type, column, 1, L) + " = ?";
            s.params << prefix;
        }
    }
    // Kind C without a prefix or without a width has no condition yet, so scope must open the
    // WHERE itself.
    if (!scope.isEmpty())
        s.sql += (s.sql.contains(QLatin1String("WHERE")) ? " AND " : " WHERE ") + scope;
    return s;
}

QString NextCounterNumber(const QString &maxText, int digits)
{
    if (digits <= 0)
        return {};
    // Padding on the right lets an empty maxText count as zero: with 4 digits it becomes 0000 and
    // the result is 0001, while 0041 gives 0042.
    const QString head = (maxText + QStringLiteral("000000000")).left(digits);
    const qint64 next = qint64(std::llround(StrToMoney(head))) + 1;
    return (QStringLiteral("000000000") + QString::number(next)).right(digits);
}

QString NextMaxNumber(const QString &maxText)
{
    return QString::number(qint64(std::llround(StrToMoney(maxText) + 1)));
}

QString StampIdAfter(const QString &drawn, const QString &taken, const QString &prefix)
{
    constexpr int StampLength = 12;
    // With equal length and prefix, text order is time order, because the stamp runs from year
    // down to second. A taken id of another shape cannot be advanced, so drawn is returned.
    if (taken.length() != prefix.length() + StampLength || !taken.startsWith(prefix)
        || (drawn.length() == taken.length() && drawn.startsWith(prefix) && drawn > taken))
        return drawn;
    const QString stamp = taken.mid(prefix.length());
    bool ok = true;
    // Each call reads at its own offset and only adds to ok, so the unspecified order in which the
    // arguments below are evaluated does not matter.
    auto part = [&](int at) {
        bool partOk = false;
        const int n = stamp.mid(at, 2).toInt(&partOk);
        ok = ok && partOk;
        return n;
    };
    const QDateTime time(QDate(2000 + part(0), part(2), part(4)), QTime(part(6), part(8), part(10)));
    if (!ok || !time.isValid())
        return drawn;
    // With prefix AB, a taken AB240131235959 becomes AB240201000000; QDateTime does the carry.
    return prefix + time.addSecs(1).toString(QStringLiteral("yyMMddHHmmss"));
}

namespace {

QString withoutTrailingBlanks(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

bool isNumberType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Bool: case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isTimeType(const QVariant &v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

// A date alone counts as midnight, so it equals the text 2024-01-31 00:00:00 of its day.
// Unreadable text gives an invalid result, and SameStoredValue goes on to compare texts.
QDateTime asDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    QString text = v.toString().trimmed();
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    for (const char *format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime t = QDateTime::fromString(text, QString::fromLatin1(format));
        if (t.isValid())
            return t;
    }
    return {};
}

} // namespace

bool SameStoredValue(const QVariant &read, const QVariant &stored)
{
    const QString readText = read.isNull() ? QString() : withoutTrailingBlanks(read.toString());
    const QString storedText = stored.isNull() ? QString() : withoutTrailingBlanks(stored.toString());
    // A text of blanks only counts as empty too, but the number 0 does not, so 0 differs from
    // null.
    if (readText.isEmpty() || storedText.isEmpty())
        return readText.isEmpty() == storedText.isEmpty();
    // One numeric side is enough: 5 equals the text 5.00. qFuzzyCompare lets rounding differences
    // pass, such as 0.1 + 0.2 against 0.3.
    if (isNumberType(read) || isNumberType(stored)) {
        bool readOk = false, storedOk = false;
        const double a = read.toDouble(&readOk), b = stored.toDouble(&storedOk);
        if (readOk && storedOk)
            return a == b || qFuzzyCompare(a, b);
    }
    if (isTimeType(read) || isTimeType(stored)) {
        const QDateTime a = asDateTime(read), b = asDateTime(stored);
        if (a.isValid() && b.isValid())
            return a == b;
    }
    return readText == storedText;
}

// Everything in the first line after its first keep characters gives way to the table name and a
// blank: with keep 7, update OLD becomes update NEW. A first line without the lower-case marker
// stays as it is.
static QStringList redirect(const QStringList &lines, const QString &tableName,
                            const QString &marker, int keep)
{
    QStringList out = lines;
    if (!out.isEmpty() && out.first().contains(marker, Qt::CaseSensitive))
        out.first() = out.first().left(keep) + tableName + " ";
    return out;
}

QStringList RedirectInsertLines(const QStringList &lines, const QString &tableName)
{
    return redirect(lines, tableName, QStringLiteral("insert into"), 12);
}

QStringList RedirectModifyLines(const QStringList &lines, const QString &tableName)
{
    return redirect(lines, tableName, QStringLiteral("update"), 7);
}

QStringList RowKeyColumns(const QStringList &modifyLines)
{
    QString joined;
    // The blank put before each line lets a WHERE, AND or OR that starts a line be found by the
    // searches below.
    for (const QString &line : modifyLines)
        joined += QLatin1Char(' ') + line;
    joined = joined.toUpper();
    QStringList columns;
    const int where = joined.indexOf(QLatin1String(" WHERE "));
    if (joined.trimmed().isEmpty() || where < 0)
        return columns;
    QString rest = joined.mid(where + 7);
    while (rest.contains(QLatin1Char('='))) {
        const int eq = rest.indexOf(QLatin1Char('='));
        columns << rest.left(eq).trimmed();
        // Skips the equals sign, a blank, the colon and one letter of the parameter. ID = :ID AND
        // NO = :NO yields ID and leaves D AND NO = :NO; the search for AND then leads on to NO.
        rest = rest.mid(eq + 4);
        int next = rest.indexOf(QLatin1String(" AND "));
        if (next >= 0) {
            rest = rest.mid(next + 5);
            continue;
        }
        next = rest.indexOf(QLatin1String(" OR "));
        if (next >= 0) {
            rest = rest.mid(next + 4);
            continue;
        }
        break;
    }
    return columns;
}

} // namespace zqquery
