#pragma once
// The update object of a cached-updates (or live) query: one statement per update kind, written
// in the system's dialect, with :FIELD for the row's new value and :OLD_FIELD for the value the
// row had when it was read (field names case-insensitive).

#include "platform/db/Types.h"

#include <QObject>

namespace db {

class Query;

class UpdateSql : public QObject {
    Q_OBJECT
public:
    explicit UpdateSql(QObject *parent = nullptr) : QObject(parent) {}

    Lines &modifySql() { return m_modify; }
    Lines &insertSql() { return m_insert; }
    Lines &deleteSql() { return m_delete; }
    const Lines &modifySql() const { return m_modify; }
    const Lines &insertSql() const { return m_insert; }
    const Lines &deleteSql() const { return m_delete; }
    Lines &sql(UpdateKind kind);

    // The query whose current row apply() writes (set by Query::setUpdateObject).
    Query *dataSet() const { return m_dataSet; }
    void setDataSet(Query *q) { m_dataSet = q; }

    // Runs the statement of `kind` for the dataset's current row. Returns the rows affected.
    // An empty statement raises core::DatabaseError.
    int apply(UpdateKind kind);

private:
    Lines m_modify, m_insert, m_delete;
    Query *m_dataSet = nullptr;
};

} // namespace db
