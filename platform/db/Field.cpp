/*
 * Converts raw column values to a field's type and back into text. Reads ask the dataset for the
 * current record's value and pass it through coerceToFieldType when it does not arrive in the
 * field's type; the typed getters and the texts for controls build on that. Writes run the other
 * way: the typed setters end in setValue, which converts first and then hands the result to the
 * dataset. One date reader, shared by the whole process, decides how typed dates are understood
 * once it is installed.
 */
#include "platform/db/Field.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QIODevice>
#include <cmath>

namespace db {

namespace {

bool isIntegerType(FieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}
bool isFloatType(FieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD; }
bool isDateType(FieldType t) { return t == ftDate || t == ftTime || t == ftDateTime; }

// The stored form "yyyy-MM-dd[( |T)HH:mm[:ss[.zzz]]]", read without the slow general parser.
bool parseIsoFast(const QString &s, QDateTime *out)
{
    // The length tells which parts are present: 10 is a bare date, 16 adds minutes, 19 seconds, 21
    // to 23 a fraction of one to three digits. It is tested first so that the fixed positions read
    // below lie inside the string; 20 would be a point with nothing after it.
    const int n = int(s.size());
    if (n != 10 && n != 16 && n != 19 && (n < 21 || n > 23)) return false;
    auto digits = [&](int at, int count, int *value) {
        int v = 0;
        for (int i = at; i < at + count; ++i) {
            const ushort c = s[i].unicode();
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        *value = v;
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    if (!digits(0, 4, &y) || s[4] != QLatin1Char('-') || !digits(5, 2, &mo) || s[7] != QLatin1Char('-') || !digits(8, 2, &d))
        return false;
    if (n > 10) {
        if ((s[10] != QLatin1Char(' ') && s[10] != QLatin1Char('T')) || !digits(11, 2, &h) || s[13] != QLatin1Char(':')
            || !digits(14, 2, &mi))
            return false;
        if (n > 16 && (s[16] != QLatin1Char(':') || !digits(17, 2, &sec))) return false;
        if (n > 19) {
            if (s[19] != QLatin1Char('.') || !digits(20, n - 20, &ms)) return false;
            // Scales a short fraction to milliseconds: in a text ending in "05.5" one digit
            // follows the point, ms is 5, and two rounds make it 500.
            for (int k = n - 20; k < 3; ++k) ms *= 10;
        }
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec, ms);
    // The digits were checked for form but not for range, so a month 13 or a 30 February is caught
    // here and the text goes on to the slower formats.
    if (!date.isValid() || !time.isValid()) return false;
    *out = QDateTime(date, time);
    return true;
}

// Tries the stored form first, then the formats in order, and the first match wins: "3/4/2024"
// fits none of the year-first formats and is read month first, as 4 March. With no match it
// returns an invalid date-time and sets ok to false; ok may be null.
QDateTime parseDateTime(const QString &text, bool *ok)
{
    const QString s = text.trimmed();
    {
        QDateTime fast;
        if (parseIsoFast(s, &fast)) {
            if (ok) *ok = true;
            return fast;
        }
    }
    static const char *formats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                                    "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd",
                                    "yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd", "yyyy/M/d", "yyyy-M-d",
                                    "MM/dd/yyyy HH:mm:ss", "MM/dd/yyyy", "M/d/yyyy", "yyyyMMdd"};
    for (const char *f : formats) {
        const QString fmt = QString::fromLatin1(f);
        QDateTime dt = QDateTime::fromString(s, fmt);
        if (!dt.isValid() && !fmt.contains(QLatin1Char('H'))) {
            const QDate d = QDate::fromString(s, fmt);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        if (dt.isValid()) {
            if (ok) *ok = true;
            return dt;
        }
    }
    if (ok) *ok = false;
    return {};
}

} // namespace

// Brings a raw value (as the backend returned it or a caller wrote it) to the field's type.
QVariant coerceToFieldType(const QVariant &v, FieldType type, const QString &fieldName);

QVariant coerceToFieldType(const QVariant &v, FieldType type, const QString &fieldName)
{
    // Null stays null for every field type and loses the type it had, so callers need to test
    // isNull() and not the type.
    if (!v.isValid() || v.isNull())
        return QVariant();
    const int id = v.typeId();
    auto notValid = [&](const char *what) {
        return core::ConvertError(QStringLiteral("'%1' is not a valid %2").arg(v.toString(), QLatin1String(what)));
    };
    if (isIntegerType(type)) {
        if (id == QMetaType::Int || id == QMetaType::LongLong)
            return type == ftLargeint ? QVariant(v.toLongLong()) : QVariant(v.toInt());
        if (id == QMetaType::Bool)
            return v.toBool() ? 1 : 0;
        // Doubles are rounded, halves away from zero, so 2.5 is stored as 3 and -2.5 as -3. Texts
        // are held to a stricter rule below, where "2.5" is refused.
        if (id == QMetaType::Double) {
            const double d = v.toDouble();
            return type == ftLargeint ? QVariant(qint64(std::llround(d))) : QVariant(int(std::lround(d)));
        }
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return QVariant();
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        if (!ok) {
            // Texts such as "12.0" or "1e3" are no integers to toLongLong but are whole numbers,
            // so they pass as 12 and 1000; "12.5" differs from its floor and raises.
            const double d = s.toDouble(&ok);
            if (!ok || d != std::floor(d))
                throw notValid("integer value");
            return type == ftLargeint ? QVariant(qint64(d)) : QVariant(int(d));
        }
        return type == ftLargeint ? QVariant(n) : QVariant(int(n));
    }
    if (isFloatType(type)) {
        if (id == QMetaType::Double) return v;
        if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::Bool) return v.toDouble();
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return QVariant();
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok) throw notValid("floating point value");
        return d;
    }
    if (type == ftBoolean) {
        if (id == QMetaType::Bool) return v;
        if (id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::Double) return v.toDouble() != 0;
        const QString s = v.toString().trimmed().toUpper();
        if (s.isEmpty()) return QVariant();
        if (s == QLatin1String("TRUE") || s == QLatin1String("T") || s == QLatin1String("1") || s == QLatin1String("Y")) return true;
        if (s == QLatin1String("FALSE") || s == QLatin1String("F") || s == QLatin1String("0") || s == QLatin1String("N")) return false;
        throw notValid("boolean value");
    }
    if (isDateType(type)) {
        // The three date types share one storage form, a full QDateTime. A date-time is taken over
        // whole, even for ftDate, and it is stringOf() that leaves out the part the type does not
        // show.
        if (id == QMetaType::QDateTime) return v;
        if (id == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return QVariant();
        bool ok = false;
        QDateTime dt = parseDateTime(s, &ok);
        if (!ok) throw notValid("date");
        return dt;
    }
    if (type == ftBlob || type == ftGraphic || type == ftBytes || type == ftVarBytes) {
        if (id == QMetaType::QByteArray) return v;
        return v.toString().toUtf8();
    }
    // text
    if (id == QMetaType::QString) return v;
    if (id == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    if (id == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as "0.3", not
    // "0.30000000000000004".
    if (id == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    Q_UNUSED(fieldName);
    return v.toString();
}

Field::Field(Query *dataSet, const QString &name, FieldType type, int size, FieldKind kind)
    : m_dataSet(dataSet), m_name(name), m_type(type), m_size(size), m_kind(kind)
{
}

bool Field::isNumeric() const { return isIntegerType(m_type) || isFloatType(m_type); }

namespace {
// The variant type a field of this type holds once coerced.
int storageType(FieldType t)
{
    // Has to agree with what coerceToFieldType returns for the type. value() takes a variant of
    // this type from the dataset without converting it, so a mismatch would let one field return
    // two different types.
    switch (t) {
    case ftString: case ftMemo: return QMetaType::QString;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: return QMetaType::Int;
    case ftLargeint: return QMetaType::LongLong;
    case ftFloat: case ftCurrency: case ftBCD: return QMetaType::Double;
    case ftBoolean: return QMetaType::Bool;
    case ftDate: case ftTime: case ftDateTime: return QMetaType::QDateTime;
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: return QMetaType::QByteArray;
    default: return QMetaType::UnknownType;
    }
}
} // namespace

// What value() does when the dataset does not hand out the value in the field's type: `v` holds
// the value as stored (a data field), or nothing yet. Apart, so that the common path keeps no
// temporaries of its own.
Q_NEVER_INLINE void Field::valueOtherwise(QVariant *v) const
{
    if (!m_dataSet) return;
    // A data field's raw value was already put in v by the currentValueAs() call that returned
    // false, so it is converted in place; lookup and calculated fields are asked for their value
    // here for the first time.
    if (m_kind == fkData) *v = coerceToFieldType(*v, m_type, m_name);
    else *v = coerceToFieldType(m_dataSet->currentValue(*this), m_type, m_name);
}

QVariant Field::value() const
{
    // one variant returned on every path, made in the caller's place (a list read value by value
    // pays for every copy)
    QVariant v;
    if (!m_dataSet || m_kind != fkData || !m_dataSet->currentValueAs(*this, storageType(m_type), &v))
        valueOtherwise(&v);
    return v;
}

void Field::setValue(const QVariant &v)
{
    if (!m_dataSet)
        throw core::DatabaseError(QStringLiteral("Field '%1' has no dataset").arg(m_name));
    // The read-only mark stops writes to data fields alone, so a calculated field marked read-only
    // can still be filled.
    if (m_readOnly && m_kind == fkData)
        throw core::DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(m_name));
    // Converting before the dataset is touched means that a text that does not fit the type raises
    // with the edit buffer unchanged.
    QVariant value = coerceToFieldType(v, m_type, m_name);
    m_dataSet->setCurrentValue(*this, value);
}

QString Field::asString() const { return stringOf(value()); }

QString Field::stringOf(const QVariant &v) const
{
    if (v.isNull()) return QString();
    switch (m_type) {
    case ftBoolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftDate: return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    case ftTime: return v.toDateTime().time().toString(QStringLiteral("HH:mm:ss"));
    case ftDateTime: {
        const QDateTime dt = v.toDateTime();
        // Midnight is taken as no time given: 2024-03-05 00:00:00 reads "2024-03-05", while 08:30
        // on that day reads "2024-03-05 08:30:00".
        if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case ftFloat: case ftCurrency: case ftBCD: return QString::number(v.toDouble(), 'g', 15);
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

namespace {
DateTextReader &dateTextReader()
{
    // Created on first use, so a reader can be installed even from the constructor of another
    // global object.
    static DateTextReader reader;
    return reader;
}
} // namespace

void setDateTextReader(DateTextReader reader) { dateTextReader() = std::move(reader); }

void Field::setText(const QString &s)
{
    // Blank text and text with a colon skip the reader and go through setAsString(), where blank
    // text in a date field ends up as null. Text the reader refuses raises and is not tried
    // against the stored formats.
    const DateTextReader &reader = dateTextReader();
    // A typed time of day is read as stored texts are; the date itself by the program's rule.
    if ((m_type == ftDate || m_type == ftDateTime) && reader && !s.trimmed().isEmpty()
        && !s.contains(QLatin1Char(':'))) {
        QDate date;
        if (!reader(s.trimmed(), &date))
            throw core::ConvertError(QStringLiteral("'%1' is not a valid date").arg(s.trimmed()));
        setAsDate(date);
        return;
    }
    setAsString(s);
}

void Field::setAsString(const QString &s)
{
    if (s.isEmpty() && m_type != ftString && m_type != ftMemo) { setValue(QVariant()); return; }
    setValue(s);
}

int Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull()) return 0;
    // Text fields go through the strict conversion so that "abc" raises instead of quietly
    // counting as 0; blank text converts to null and gives 0. The other types use the variant's
    // own conversion.
    if (m_type == ftString || m_type == ftMemo) return coerceToFieldType(v, ftInteger, m_name).toInt();
    return v.toInt();
}
void Field::setAsInteger(int v) { setValue(v); }
qint64 Field::asLargeInt() const
{
    const QVariant v = value();
    if (v.isNull()) return 0;
    if (m_type == ftString || m_type == ftMemo) return coerceToFieldType(v, ftLargeint, m_name).toLongLong();
    return v.toLongLong();
}
void Field::setAsLargeInt(qint64 v) { setValue(v); }
double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull()) return 0;
    if (m_type == ftString || m_type == ftMemo) return coerceToFieldType(v, ftFloat, m_name).toDouble();
    return v.toDouble();
}
void Field::setAsFloat(double v) { setValue(v); }
bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull()) return false;
    // Converted whatever the field type, since QVariant's own rule for texts differs: it would
    // take "N" as true.
    return coerceToFieldType(v, ftBoolean, m_name).toBool();
}
void Field::setAsBoolean(bool v) { setValue(v); }
QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull()) return {};
    return coerceToFieldType(v, ftDateTime, m_name).toDateTime();
}
// An invalid date-time is written as null; setAsDate() with an invalid date ends here too and
// clears the field.
void Field::setAsDateTime(const QDateTime &v) { setValue(v.isValid() ? QVariant(v) : QVariant()); }
QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return v.toString().toUtf8();
}
void Field::setAsBytes(const QByteArray &b) { setValue(b); }
bool Field::isNull() const { return !m_dataSet || m_dataSet->currentValue(*this).isNull(); }
void Field::clear() { setValue(QVariant()); }

QVariant Field::oldValue() const
{
    if (!m_dataSet) return {};
    return coerceToFieldType(m_dataSet->currentOldValue(*this), m_type, m_name);
}

QString Field::displayText() const { return displayTextOf(value()); }

QString Field::displayTextOf(const QVariant &v) const
{
    QString s;
    if (!v.isNull() && !m_displayFormat.isEmpty()) {
        if (m_type == ftDate || m_type == ftDateTime || m_type == ftTime)
            s = v.toDateTime().toString(m_displayFormat);
        else if (isFloatType(m_type) || isIntegerType(m_type)) {
            // "0.00" style: the number of places after the point
            const int dot = m_displayFormat.indexOf(QLatin1Char('.'));
            // For "0.00" the point is at 1 and the size is 4, giving 4 - 1 - 1 = 2 places, so
            // 3.14159 shows as "3.14". A format without a point gives no places; the characters
            // before the point have no effect.
            const int places = dot < 0 ? 0 : int(m_displayFormat.size() - dot - 1);
            s = QString::number(v.toDouble(), 'f', places);
        } else
            s = stringOf(v);
    } else
        s = stringOf(v);
    // Runs last, on the finished text, and for null too, so a handler can supply a text for empty
    // values. When the value belongs to another row, the field's own value() still reads the
    // current one.
    if (OnGetText) OnGetText(*this, s, true);
    return s;
}

QString Field::text() const
{
    QString s;
    const QVariant v = value();
    if (!v.isNull() && !m_editFormat.isEmpty() && (m_type == ftDate || m_type == ftDateTime))
        s = v.toDateTime().toString(m_editFormat);
    else
        s = asString();
    if (OnGetText) OnGetText(*this, s, false);
    return s;
}

bool Field::isValidChar(QChar c) const
{
    // Judges one character without its position, so "1-2" can be typed; the conversion in
    // setValue() refuses it later.
    if (isIntegerType(m_type)) return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    if (isFloatType(m_type))
        return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.')
               || c == QLatin1Char('e') || c == QLatin1Char('E');
    if (m_type == ftBoolean || m_type == ftBlob || m_type == ftGraphic) return m_type == ftBoolean;
    return true;
}

void Field::loadFromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw core::Error(QStringLiteral("Cannot open file %1").arg(path));
    loadFromStream(f);
}

void Field::saveToFile(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw core::Error(QStringLiteral("Cannot create file %1").arg(path));
    saveToStream(f);
}

void Field::loadFromStream(QIODevice &in)
{
    const QByteArray bytes = in.readAll();
    if (m_type == ftMemo || m_type == ftString) setValue(QString::fromUtf8(bytes));
    else setValue(bytes);
}

void Field::saveToStream(QIODevice &out) const
{
    const QByteArray bytes = asBytes();
    // A short write counts as a failure too, since write() may take fewer bytes than it was given.
    if (out.write(bytes) != bytes.size())
        throw core::Error(QStringLiteral("Write error"));
}

void Field::setDisplayLabel(const QString &label) { m_displayLabel = label; changed(); }

int Field::displayWidth() const
{
    // A negative width means none was set, so an explicit 0 is kept. Otherwise a string field of
    // size 30 asks for 30 characters and one of unknown size for 20.
    if (m_displayWidth >= 0) return m_displayWidth;
    switch (m_type) {
    case ftString: return m_size > 0 ? m_size : 20;
    case ftSmallint: return 6;
    case ftInteger: case ftWord: case ftAutoInc: return 10;
    case ftLargeint: return 15;
    case ftBoolean: return 5;
    case ftFloat: case ftCurrency: case ftBCD: return 10;
    case ftDate: return 10;
    case ftTime: return 10;
    case ftDateTime: return 18;
    default: return 10;
    }
}

void Field::setDisplayWidth(int width) { m_displayWidth = width; changed(); }
void Field::setVisible(bool visible) { if (m_visible == visible) return; m_visible = visible; changed(); }
int Field::index() const { return m_dataSet ? int(m_dataSet->fieldList().indexOf(const_cast<Field *>(this))) : -1; }
void Field::setIndex(int index) { if (m_dataSet) m_dataSet->moveField(this, index); }

Alignment Field::alignment() const
{
    if (m_alignment >= 0) return Alignment(m_alignment);
    return isNumeric() ? taRightJustify : taLeftJustify;
}

bool Field::canModify() const
{
    // A lookup field is ruled out because its value comes from another dataset; setCurrentValue()
    // raises for one.
    return !m_readOnly && m_kind != fkLookup && m_dataSet && m_dataSet->canModify();
}

void Field::changed() { if (m_dataSet) m_dataSet->notifyLayoutChanged(); }

} // namespace db
