#pragma once
// A named database connection, as the system's Database component: alias name, the database
// name that queries refer to ("DossaroSQLDataBase"), parameter lines NAME=VALUE (DATABASE NAME,
// SERVER NAME, USER NAME, PASSWORD; others such as BLOB SIZE and ENABLE BCD are kept), the
// connected flag and keep-connection.
//
// Backends (from the alias, see AliasStore):
//  - SQLite: one file per database in the alias's PATH folder. DATABASE NAME "master" is the
//    folder itself (an in-memory connection on which `create database X` creates the file X
//    and `drop database X` removes it). Connecting to a missing database fails with the
//    "cannot open" engine error, it never creates an empty file. WAL mode and a busy time-out
//    let the client and the file server share a file.
//  - PostgreSQL: SERVER NAME is host[:port]; "master" is the maintenance database "postgres".
//    Database names are folded to lower case. The citext extension is created on connect.
//
// Statements run in autocommit unless startTransaction() was called. A failing statement never
// poisons later ones: inside an explicit transaction on PostgreSQL each statement runs under a
// savepoint, so a failure (such as the CREATE TABLE probe) rolls back that statement only.
//
// The rows of a dataset (db::Query) are read through sqlite3 and libpq directly, outside a
// transaction on a connection of their own (see openResult), so that statements run at once
// beside a long open list.
//
// Every open Database is registered under its database name; Query finds it by that name.

#include "platform/db/Types.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QTimer;

struct sqlite3;

namespace db {

class Query;

class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(QObject *parent = nullptr);
    ~Database() override;

    QString aliasName() const { return m_aliasName; }
    void setAliasName(const QString &alias);
    // The name under which queries find this database (DatabaseName of a query).
    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name);

    // NAME=VALUE lines; names compare case-insensitively.
    QStringList params() const { return m_params; }
    void setParams(const QStringList &lines);
    QString param(const QString &name) const;
    void setParam(const QString &name, const QString &value);

    bool keepConnection() const { return m_keepConnection; }
    void setKeepConnection(bool keep) { m_keepConnection = keep; }
    bool loginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool prompt) { m_loginPrompt = prompt; }   // kept; no prompt is shown
    // Path of the alias store to read; empty = AliasStore::defaultPath().
    void setAliasStorePath(const QString &path) { m_aliasStorePath = path; }

    // Connects with the alias and the parameters. Raises core::EngineError (CannotOpen with the
    // backend's message in the entries) when the connection fails.
    void open();
    void close();
    bool connected() const { return m_connected; }

    Backend backend() const { return m_backend; }      // valid after open (else the alias's)
    // The database actually connected to (file path on SQLite, database name on PostgreSQL).
    QString connectedDatabase() const { return m_connectedDatabase; }
    bool isMaster() const { return m_isMaster; }

    // A transaction whose connection the server dropped is gone: its statements and its commit
    // raise ConnectionLost until the caller rolls it back (which then does nothing), so that
    // nothing meant for it runs outside it.
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Runs one statement (system dialect, translated) with :NAME parameters given by name.
    // Returns the rows affected. Raises the mapped engine error.
    int execute(const QString &sql, const QVariantMap &params = {});
    // The first column of the first row, or an invalid QVariant when there is none.
    QVariant queryValue(const QString &sql, const QVariantMap &params = {});

    QStringList tableNames() const;
    // Primary key columns of a table (upper-case names on PostgreSQL as on the other backends'
    // declared spelling).
    QStringList primaryKey(const QString &table) const;

    // The Qt connection (open only while connected). Statements run on it must be translated.
    // Asking for it first lets a streaming result read its remaining rows (see below).
    QSqlDatabase connection() const;
    QString translate(const QString &sql) const;

    // Gives a raw QSQLITE connection of one of our files what its schema needs (the gbk_width
    // function of the width checks, the collation of the text columns); without them such a
    // connection cannot write the tables, nor compare or order their texts.
    static void prepareSqliteConnection(const QSqlDatabase &connection);
    // The same for a connection of the SQLite library itself.
    static void prepareSqliteHandle(sqlite3 *handle);

    // The database registered under a database name (case-insensitive), or nullptr: one of the
    // calling thread first, a connected one before one that is not.
    static Database *find(const QString &databaseName);
    static QList<Database *> openDatabases();

    // The queries of this database, for closing them when it disconnects.
    void registerQuery(Query *q);
    void unregisterQuery(Query *q);
    // Closes every open query of this database (its data sets); the connection stays.
    void closeDataSets();

    // Lazy fetch. Outside a transaction a dataset reads its rows on a connection of its own
    // beside this one (see openResult), so statements run at once while a long list stays open
    // and every reopened list sees what others committed. Inside a transaction, and on master,
    // the rows come from this connection: the dataset still reading them is the streaming
    // query, and before any other statement runs here it fetches the rest of its rows.
    Query *streamingQuery() const { return m_streaming; }
    void finishStreaming();
    // The most connections of that kind a database keeps beside its own.
    static constexpr int MaxSideConnections = 4;
    // A side connection that no dataset has used for this long is closed (so that an idle
    // program holds its own connection alone); changeable for tests.
    static constexpr int DefaultSideConnectionIdleMs = 10000;
    static void setSideConnectionIdleTime(int ms);
    // Connections to the server this database holds now: its own and the side ones.
    int openConnections() const;

    // The name every connection of the program gives the server (PostgreSQL's
    // application_name), so that the server's list of sessions shows who holds which: for
    // example "Dossaro 3" or "Dossdepot". Letters, digits, blanks and ".-_" are kept. The open
    // connections of the calling thread's databases take a new name at once, side
    // connections when they are next used.
    static void setApplicationName(const QString &name);
    static QString applicationName();

    // Whether the server has dropped this Qt connection (PostgreSQL; never on SQLite), as the
    // last statement on it found.
    static bool connectionBroken(const QSqlDatabase &connection);
    // An event of a connection to the database server (lost, refused, open again) as one line
    // on standard error, the program's log.
    static void logConnectionEvent(const QString &text);

signals:
    void connectedChanged(bool connected);

private:
    // The result of a dataset's SELECT (translated, :NAME parameters given by `value`; with
    // `literal` colons are literal, with `only` just those names are parameters).
    std::unique_ptr<class ResultStream> openResult(Query *owner, const QString &translated,
                                                   const std::function<QVariant(const QString &)> &value,
                                                   bool literal, const QStringList *only);
    // The same on the connection of the list that `owner` is still reading, beside the list and
    // in its snapshot, when that connection can run a second statement meanwhile (SQLite's can;
    // a PostgreSQL connection serves one statement at a time): nullptr when it cannot.
    std::unique_ptr<class ResultStream> openBeside(Query *owner, const QString &translated,
                                                   const std::function<QVariant(const QString &)> &value,
                                                   bool literal, const QStringList *only);
    // The statement with '?' for its parameters, and their values in order, ready to bind.
    QString positional(const QString &translated, const std::function<QVariant(const QString &)> &value, bool literal,
                       const QStringList *only, QVariantList *values) const;
    // Connections of our own to the same database for the rows of open datasets. A dataset
    // still reading its rows holds one; at most MaxSideConnections are open, and when all are
    // held the dataset that opened first reads its rows to the end and gives its connection up.
    // When the server refuses a new side connection (it is full), the list is read on this
    // connection instead (nullptr here), and no new one is tried for a while.
    struct SideConnection;
    QList<SideConnection *> m_side;
    SideConnection *takeSideConnection(Query *owner);
    void releaseSideConnection(SideConnection *c);
    void dropSideConnection(SideConnection *c);
    void closeSideConnections();
    void closeIdleSideConnections();
    QTimer *m_idleTimer = nullptr;
    qint64 m_sideRefusedUntil = 0;
    void applyApplicationName();
    // Statements that need the tables to themselves: on PostgreSQL the open lists hold a lock
    // that would make them wait for ever, so the lists read their rows to the end first.
    void beforeExclusiveStatement(const QString &sqlText);

    void openSqlite(const QMap<QString, QString> &p);
    void openPostgres(const QMap<QString, QString> &p);
    // When the server drops the connection (a restart, an administrator), a new one takes its
    // place: reconnect() opens it (raising CannotOpen with the server's reason when it cannot,
    // and the next statement tries again). retried() runs a step on the connection and, when the
    // connection turns out to be gone, once more on a new one; a transaction that was open is
    // gone with the old connection, which ConnectionLost says instead.
    bool connectionBroken() const;
    void reconnect();
    void retried(const std::function<void()> &attempt);
    void connectionLostInTransaction(const QString &reason);
    [[noreturn]] static void raiseTransactionLost();
    bool m_transactionLost = false;   // the open transaction went with its connection
    QMap<QString, QString> m_openParams;   // what open() connected with
    bool m_lost = false;                    // the connection is gone and no new one is open yet
    int executeOnce(const QString &sql, const QVariantMap &params);
    int executeGeneratedOnce(const QString &sql, const QVariantList &values);
    int runDatabaseCommand(const struct Translation &t, const QVariantMap &params);
    void checkConnected() const;
    // Prepares and runs a translated statement; `value` gives each :NAME parameter's value.
    // Raises the mapped engine error (after rolling back the statement's savepoint).
    // With `literal` the text has no parameters (colons are literal).
    // With `only`, just those parameter names are bound and other colons stay literal.
    void run(class QSqlQuery &q, const QString &translated, const std::function<QVariant(const QString &)> &value,
             bool forwardOnly, bool literal = false, const QStringList *only = nullptr);
    QVariant bindValue(const QVariant &v) const;
    QString sqliteFile(const QString &name) const;
    QSqlDatabase rawConnection() const;   // without finishing a streaming result
    // Statements in an explicit PostgreSQL transaction run under a savepoint unless switched
    // off (an apply that restarts after a failure needs none).
    void setStatementSavepoints(bool on) { m_statementSavepoints = on; }
    bool m_statementSavepoints = true;
    bool m_releasePending = false;   // a SELECT's savepoint waits until its result is read
    void releasePendingSavepoint();
    // The savepoint of one statement: opened (after a pending one was released) only inside
    // such a transaction, true when it was; rolled back to after the statement failed; released
    // after it succeeded; discarded (rolled back and released) when a result is abandoned.
    bool openStatementSavepoint();
    void rollBackStatementSavepoint();
    void releaseStatementSavepoint();
    void discardStatementSavepoint();
    // Runs a prepared, bound statement under its savepoint; the number of rows it changed.
    int execPrepared(class QSqlQuery &q);
    // Prepared data statements, reused by text (generated DML, update objects).
    struct StatementCache;
    std::unique_ptr<StatementCache> m_cache;
    int executeCached(const QString &sqlText, const QVariantMap &params, bool *handled);
public:
    // Generated DML whose parameters are :P1..:Pn, given in that order (no look-up by name):
    // prepared once by its text and reused. Raises the mapped engine error.
    int executeGenerated(const QString &sqlText, const QVariantList &values);
    // Inserts rows into a table in one statement, all or none: the values row after row in the
    // order of the columns (the table's own column names, never outside input). On PostgreSQL
    // the rows go by COPY, elsewhere by one INSERT of all of them. Raises the mapped engine error.
    void insertRows(const QString &table, const QStringList &columns, const QVariantList &values);
    // Declared widths (GBK bytes) of the text columns of a table, by upper-case column name.
    // SQLite reads them from the declared types; PostgreSQL from the width checks.
    QHash<QString, int> textWidths(const QString &table);
private:
    QHash<QString, QHash<QString, int>> m_widths;
    void schemaChanged();   // forget prepared statements and widths
    void execRaw(const QString &sql);

    QString m_aliasName;
    QString m_databaseName;
    QStringList m_params;
    QString m_aliasStorePath;
    bool m_keepConnection = true;
    bool m_loginPrompt = false;
    bool m_connected = false;
    bool m_inTransaction = false;
    bool m_isMaster = false;
    Backend m_backend = Backend::SQLite;
    QString m_connectionName;
    QString m_connectedDatabase;
    QString m_databaseFolder;   // SQLite
    QList<Query *> m_queries;
    Query *m_streaming = nullptr;
    int m_savepoint = 0;
    friend class Query;
};

} // namespace db
