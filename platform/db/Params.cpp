/*
 * Holds the parameters of a statement: a value with its field type, and the list that finds one by
 * name. Setting a value through a variant also sets the type, and boundValue() later turns both
 * into what the backend receives. Rebuilding the list for a changed statement keeps the parameters
 * whose names remain.
 */
#include "platform/db/Params.h"

#include "platform/core/Exceptions.h"

namespace db {

void Param::setValue(const QVariant &v)
{
    // A variant of a type not listed here, an invalid one included, leaves the type as it was, so
    // a null set after setDataType(ftInteger) is still bound as an integer.
    m_value = v;
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: m_type = ftInteger; break;
    case QMetaType::LongLong: case QMetaType::ULongLong: m_type = ftLargeint; break;
    case QMetaType::Double: case QMetaType::Float: m_type = ftFloat; break;
    case QMetaType::Bool: m_type = ftBoolean; break;
    case QMetaType::QDate: m_type = ftDate; m_value = QDateTime(v.toDate(), QTime(0, 0)); break;
    case QMetaType::QDateTime: m_type = ftDateTime; break;
    case QMetaType::QByteArray: m_type = ftBlob; break;
    case QMetaType::QString: m_type = ftString; break;
    default: break;
    }
}

QVariant Param::boundValue() const
{
    // Nulls are bound with a type of their own; a parameter of unknown type goes out as a null
    // string.
    if (m_value.isNull()) {
        switch (m_type) {
        case ftInteger: case ftSmallint: case ftWord: case ftAutoInc: return QVariant(QMetaType::fromType<int>());
        case ftLargeint: return QVariant(QMetaType::fromType<qint64>());
        case ftFloat: case ftCurrency: case ftBCD: return QVariant(QMetaType::fromType<double>());
        case ftBoolean: return QVariant(QMetaType::fromType<bool>());
        case ftDate: case ftDateTime: case ftTime: return QVariant(QMetaType::fromType<QDateTime>());
        case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: return QVariant(QMetaType::fromType<QByteArray>());
        default: return QVariant(QMetaType::fromType<QString>());
        }
    }
    switch (m_type) {
    case ftInteger: case ftSmallint: case ftWord: case ftAutoInc: return m_value.toInt();
    case ftLargeint: return m_value.toLongLong();
    case ftFloat: case ftCurrency: case ftBCD: return m_value.toDouble();
    case ftBoolean: return m_value.toBool();
    // Cuts the time: 2024-03-05 14:20 with the type set to ftDate afterwards is bound as midnight
    // of that day.
    case ftDate: return QDateTime(m_value.toDateTime().date(), QTime(0, 0));
    case ftDateTime: return m_value.toDateTime();
    case ftBlob: case ftGraphic: case ftBytes: case ftVarBytes: return m_value.toByteArray();
    default: return m_value;
    }
}

Param *Params::findParam(const QString &name) const
{
    for (const auto &p : m_items)
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

Param &Params::paramByName(const QString &name) const
{
    if (Param *p = findParam(name))
        return *p;
    throw core::DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

Param &Params::createParam(const QString &name)
{
    if (Param *p = findParam(name))
        return *p;
    // Held by shared pointer, so references to a parameter stay good while the list grows.
    m_items.append(std::make_shared<Param>(name));
    return *m_items.last();
}

void Params::rebuild(const QStringList &names)
{
    QList<std::shared_ptr<Param>> next;
    for (const QString &n : names) {
        bool found = false;
        // Searches the old list and carries the same object over, so its value, its type and
        // references to it survive.
        for (const auto &p : m_items)
            if (p->name().compare(n, Qt::CaseInsensitive) == 0) { next.append(p); found = true; break; }
        if (!found)
            next.append(std::make_shared<Param>(n));
    }
    m_items = next;
}

QStringList Params::names() const
{
    QStringList r;
    for (const auto &p : m_items) r << p->name();
    return r;
}

} // namespace db
