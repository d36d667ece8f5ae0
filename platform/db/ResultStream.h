#pragma once
// The open result of a dataset (internal to platform/db): rows read straight from the backend's
// own library into the row store, each value converted once (texts stay UTF-8, numbers are
// parsed once, date-times are made once per distinct text).
//
// SQLite: a statement stepped on its connection. PostgreSQL: a statement in single-row mode, or,
// without parameters and outside a transaction, read as the text rows of COPY.
// Closing a stream before its end stops the backend's work: SQLite drops the statement,
// PostgreSQL sends a cancel and throws away the rows that were already on their way, so that
// closing costs what was in transit, not the rows left. A result whose end has already arrived
// (a short lookup) is closed without a cancel.

#include "platform/db/RowStore.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

struct sqlite3;
typedef struct pg_conn PGconn;

namespace db {

class ResultStream {
public:
    virtual ~ResultStream() = default;
    const QList<ResultColumn> &columns() const { return m_columns; }
    // The next row, made by `row` (with the values it pooled kept there); false at the end of
    // the result. Raises the mapped engine error when the backend fails (the stream is done then
    // as well). Rows are read on the caller's thread, as they are asked for.
    bool fetch(RowBuilder &row, PackedValues *out)
    {
        row.begin();
        if (!next(row)) return false;
        *out = row.finishFetched();
        return true;
    }
    bool done() const { return m_done; }

    // Called once when the stream is done: `clean` when it was read to its end without an error
    // (else it was closed early or failed). The owner hands its connection back here.
    std::function<void(bool clean)> onDone;

protected:
    // Reads the next row's values into `row` (between its begin() and finish()).
    virtual bool next(RowBuilder &) { return false; }
    void finished(bool clean)
    {
        if (m_done) return;
        m_done = true;
        if (onDone) {
            auto f = std::move(onDone);
            onDone = nullptr;
            f(clean);
        }
    }
    QList<ResultColumn> m_columns;

private:
    bool m_done = false;
};

// Opens a SELECT (placeholders '?', values in their order, already in the form the backend
// stores). Raises the mapped engine error when the statement cannot run.
std::unique_ptr<ResultStream> openSqliteStream(sqlite3 *handle, const QString &sql, const QVariantList &values);
std::unique_ptr<ResultStream> openPostgresStream(PGconn *connection, const QString &sql, const QVariantList &values);

// How many cancels PostgreSQL results have sent to the server (each costs a connection).
quint64 postgresCancelsSent();

// A data statement (INSERT, UPDATE, DELETE) run on the connection itself and bound by the
// backend's own library, without Qt's binding in between (placeholders '?', values in their
// order, already in the form the backend stores): on SQLite prepared once, on PostgreSQL sent
// with its values in one round trip. exec gives the rows changed and raises the mapped engine
// error. The statement must not outlive its connection.
class DataStatement {
public:
    virtual ~DataStatement() = default;
    virtual int exec(const QVariantList &values) = 0;
};
// On the SQLite connection, else on the PostgreSQL one (nullptr for neither); raises the
// mapped engine error when the statement cannot be prepared.
std::unique_ptr<DataStatement> prepareDataStatement(sqlite3 *lite, PGconn *pg, const QString &sql);

// Copies rows into a table by COPY, all or none: the values row after row in the columns' order,
// already in the form the backend stores. Raises the mapped engine error.
void copyIntoPostgres(PGconn *connection, const QString &table, const QStringList &columns, const QVariantList &values);

// The native handles of Qt connections (nullptr when the connection is not of that backend).
sqlite3 *sqliteHandle(const QSqlDatabase &connection);
PGconn *postgresHandle(const QSqlDatabase &connection);

// Connections of our own beside the Qt one, to the same database (see Database). Raise
// core::EngineError (CannotOpen) when they cannot connect.
sqlite3 *openSqliteConnection(const QString &file);
void closeSqliteConnection(sqlite3 *handle);
PGconn *openPostgresConnection(const QSqlDatabase &like, const QString &applicationName);
void closePostgresConnection(PGconn *connection);

// The width function of the schema's checks and the text collation, on a SQLite connection.
void registerSqliteFunctions(sqlite3 *handle);

// Lets the connection's large sorts (a long list ordered by a column without an index) use
// helper threads.
void allowSqliteSortThreads(sqlite3 *handle);

} // namespace db
