#pragma once
// Typed parameters of a statement, by name (:NAME in the SQL text; names case-insensitive).

#include "platform/db/Types.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace db {

class Param {
public:
    explicit Param(const QString &name) : m_name(name) {}
    QString name() const { return m_name; }
    FieldType dataType() const { return m_type; }
    void setDataType(FieldType t) { m_type = t; }

    QVariant value() const { return m_value; }
    void setValue(const QVariant &v);            // type from the variant
    void setAsString(const QString &s) { m_type = ftString; m_value = s; }
    void setAsMemo(const QString &s) { m_type = ftMemo; m_value = s; }
    void setAsInteger(int v) { m_type = ftInteger; m_value = v; }
    void setAsSmallInt(int v) { m_type = ftSmallint; m_value = v; }
    void setAsLargeInt(qint64 v) { m_type = ftLargeint; m_value = v; }
    void setAsFloat(double v) { m_type = ftFloat; m_value = v; }
    void setAsCurrency(double v) { m_type = ftCurrency; m_value = v; }
    void setAsBoolean(bool v) { m_type = ftBoolean; m_value = v; }
    void setAsDate(const QDate &d) { m_type = ftDate; m_value = QDateTime(d, QTime(0, 0)); }
    void setAsDateTime(const QDateTime &d) { m_type = ftDateTime; m_value = d; }
    void setAsBlob(const QByteArray &b) { m_type = ftBlob; m_value = b; }
    QString asString() const { return m_value.toString(); }
    int asInteger() const { return m_value.toInt(); }
    bool isNull() const { return m_value.isNull(); }
    void clear() { m_value = QVariant(); }

    // The value as bound to the backend (dates as date-times, types as set).
    QVariant boundValue() const;

private:
    QString m_name;
    FieldType m_type = ftUnknown;
    QVariant m_value;
};

class Params {
public:
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    Param &operator[](int i) { return *m_items[i]; }
    Param &param(int i) { return *m_items[i]; }
    const Param &param(int i) const { return *m_items[i]; }
    Param *findParam(const QString &name) const;
    // Raises core::DatabaseError "Parameter 'X' not found".
    Param &paramByName(const QString &name) const;
    Param &createParam(const QString &name);   // adds (or returns the existing one)
    void clear() { m_items.clear(); }
    // Rebuilds the list for these names, keeping values of names that stay.
    void rebuild(const QStringList &names);
    QStringList names() const;

private:
    QList<std::shared_ptr<Param>> m_items;
};

} // namespace db
