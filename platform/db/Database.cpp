/*
 * Runs a connection to SQLite or PostgreSQL and shares it among statements, datasets and a
 * transaction. Statements are translated to the backend's dialect, get positional parameters and
 * run under retried(), which reconnects and repeats the work when a PostgreSQL connection broke
 * outside a transaction. The main connection can carry one result that is still being read
 * (m_streaming), so finishStreaming() must come before other work on it; openResult() therefore
 * prefers a side connection for the rows. In a PostgreSQL transaction a savepoint around a
 * statement keeps its failure from ending the transaction.
 */
#include "platform/db/Database.h"

#include "platform/db/AliasStore.h"
#include "platform/db/Collation.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/ResultStream.h"
#include "platform/db/Sql.h"
#include "platform/settings/MachineSettings.h"
#include "platform/text/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QHash>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace db {

namespace {

// A local static exists as soon as the first Database registers, whatever the order of static
// initialization. Hold registryLock() while reading or changing the list.
QList<Database *> &registry()
{
    static QList<Database *> r;
    return r;
}

// The file server opens its database on a thread of its own.
QMutex &registryLock()
{
    static QMutex m;
    return m;
}

// Makes the names of Qt connections unique in the process, because addDatabase() replaces a
// connection whose name is already taken. It is atomic since databases may open on several
// threads.
std::atomic<int> connectionCounter{0};

// Shared by the databases of all threads. It is read when a timer is started or fires, so a new
// value does not shorten a timer that is already running.
std::atomic<int> sideIdleMs{Database::DefaultSideConnectionIdleMs};
// After the server refused a side connection, lists are read on the database's own connection
// for this long before another is tried.
constexpr qint64 SideRefusalPauseMs = 10000;

// The program's name for the server, set from any thread.
struct ApplicationName {
    QMutex lock;
    QString value;
};
ApplicationName &programName()
{
    static ApplicationName name;
    return name;
}

// The steady clock only moves forward, so setting the system time neither shortens nor stretches
// the idle times and the refusal pause.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void logConnection(const QString &text) { Database::logConnectionEvent(text); }

// The name goes between the quotes as it is. This relies on setApplicationName() having kept ASCII
// letters, digits, blanks, '.', '-' and '_' alone, so that no quote can occur in it.
QByteArray setApplicationNameSql(const QString &name)
{
    return "SET application_name = '" + name.toLatin1() + "'";
}

// Lines without '=' or with nothing before it are skipped, and a later line replaces an earlier
// one of the same name. The name is trimmed and upper-cased, the value is left as it is: "path =
// /a" gives PATH with the value " /a".
QMap<QString, QString> paramMap(const QStringList &lines)
{
    QMap<QString, QString> m;
    for (const QString &l : lines) {
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        m[l.left(eq).trimmed().toUpper()] = l.mid(eq + 1);
    }
    return m;
}

// Blanks alone are cut, not tabs or line ends; a text of nothing but blanks becomes empty.
QString rtrimBlanks(QString s)
{
    while (s.endsWith(QLatin1Char(' '))) s.chop(1);
    return s;
}

// A database file and its write-ahead files are readable by their owner only.
void makePrivateDatabaseFiles(const QString &file)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        settings::makePrivateFile(file + suffix);
}

} // namespace

// Statements prepared on the main connection, found by the caller's SQL text exactly as it was
// given, before translation. They must be dropped before that connection closes and when the
// schema changes.
struct Database::StatementCache {
    struct Entry {
        QStringList order;
        bool sequential = false;   // the parameters are :P1..:Pn in this order
        QString sql;               // translated, with '?' placeholders
        std::unique_ptr<QSqlQuery> query;
        // Bound by the backend's own library once the statement has run through Qt
        // (made before the connection closes, dropped before it does).
        std::unique_ptr<DataStatement> native;
    };
    QHash<QString, std::shared_ptr<Entry>> entries;
};

// One extra connection for reading rows; the backend decides which of lite and pg is filled. A
// null user means idle and free to be taken. m_side holds plain pointers, and dropSideConnection()
// is the place that closes and deletes them.
struct Database::SideConnection {
    sqlite3 *lite = nullptr;
    PGconn *pg = nullptr;
    Query *user = nullptr;   // the dataset whose rows are still being read here
    quint64 taken = 0;       // when it was taken (the oldest user gives it up first)
    qint64 idleSince = 0;    // when its last user let it go
    QString name;            // the application name the server knows it by
};

Database::Database(QObject *parent) : QObject(parent), m_cache(std::make_unique<StatementCache>())
{
    // Single-shot, because closeIdleSideConnections() works out each time when the next connection
    // is due and starts the timer again only if one is left idle.
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, [this] { closeIdleSideConnections(); });
    QMutexLocker lock(&registryLock());
    registry().append(this);
}

void Database::setSideConnectionIdleTime(int ms) { sideIdleMs = ms; }

// Idle side connections count as well, since they stay open until their idle time has run out.
int Database::openConnections() const { return (m_connected ? 1 : 0) + int(m_side.size()); }

// Stores the filtered name for later connections and sends it on the open PostgreSQL databases of
// the calling thread. A connection belongs to its thread, so databases of other threads are left
// out; their side connections get the new name when they are next taken.
void Database::setApplicationName(const QString &name)
{
    QString kept;
    for (const QChar c : name)
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('.')
                                   || c == QLatin1Char('-') || c == QLatin1Char('_')))
            kept += c;
    {
        QMutexLocker lock(&programName().lock);
        // PostgreSQL keeps at most 63 bytes of an application name in a standard build, and each
        // character kept above is one byte.
        programName().value = kept.left(63);
    }
    // The databases are collected under the lock and renamed after it is released: renaming talks
    // to the server and may read a result to its end, and the lock is not recursive, so a call to
    // find() on the way would block for good.
    QList<Database *> mine;
    {
        QMutexLocker lock(&registryLock());
        for (Database *d : registry())
            if (d->m_connected && d->m_backend == Backend::PostgreSQL && d->thread() == QThread::currentThread())
                mine << d;
    }
    for (Database *d : std::as_const(mine)) d->applyApplicationName();
}

QString Database::applicationName()
{
    QMutexLocker lock(&programName().lock);
    return programName().value;
}

Database::~Database()
{
    // An exception leaving a destructor ends the program, and the queries must still hear that the
    // database goes away even if closing failed.
    try { close(); } catch (...) {}
    for (Query *q : m_queries) q->databaseDestroyed(this);
    QMutexLocker lock(&registryLock());
    registry().removeAll(this);
}

void Database::setAliasName(const QString &alias) { m_aliasName = alias; }
void Database::setDatabaseName(const QString &name) { m_databaseName = name; }
void Database::setParams(const QStringList &lines) { m_params = lines; }

QString Database::param(const QString &name) const { return paramMap(m_params).value(name.trimmed().toUpper()); }

// Replaces the value on the first line whose name matches without regard to case and keeps that
// line's own spelling of the name. An open connection is not affected: reconnect() uses the
// parameters that open() saved, so the change waits for the next open().
void Database::setParam(const QString &name, const QString &value)
{
    const QString key = name.trimmed().toUpper();
    for (QString &l : m_params) {
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq > 0 && l.left(eq).trimmed().toUpper() == key) { l = l.left(eq) + QLatin1Char('=') + value; return; }
    }
    m_params.append(name + QLatin1Char('=') + value);
}

void Database::open()
{
    if (m_connected) return;
    AliasStore store(m_aliasStorePath);
    // Without an alias name the embedded default is used and the alias file is left alone; with
    // one, find() creates and saves the alias when it is missing.
    const AliasDefinition alias = m_aliasName.isEmpty() ? AliasStore::embeddedDefault(QString()) : store.find(m_aliasName);
    QMap<QString, QString> p = alias.params;
    const auto own = paramMap(m_params);
    // The database's own parameters are laid over those of the alias: PATH=/a in the alias and
    // PATH=/b here open /b.
    for (auto it = own.cbegin(); it != own.cend(); ++it) p[it.key()] = it.value();
    m_backend = alias.backend;
    // Kept for reconnect(), which must reach the same database even if the alias file or m_params
    // changed in the meantime.
    m_openParams = p;
    m_lost = false;
    m_connectionName = QStringLiteral("dossaro_db_%1").arg(++connectionCounter);
    const QString dbName = p.value(QStringLiteral("DATABASE NAME")).trimmed();
    // No database name, or "master", means no particular database: SQLite then opens one in memory
    // and PostgreSQL its "postgres" database. This must be settled before the backend is opened,
    // since both open functions read it.
    m_isMaster = dbName.isEmpty() || dbName.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0;
    if (m_backend == Backend::SQLite) openSqlite(p);
    else openPostgres(p);
    // Set after the backend has opened. If that throws, the database stays closed and no signal is
    // sent.
    m_connected = true;
    m_inTransaction = false;
    emit connectedChanged(true);
}

QString Database::sqliteFile(const QString &name) const
{
    // a database name names a file of the folder, never a path
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".")
        || name == QLatin1String("..") || name.contains(QLatin1Char('\0')))
        raiseEngineError(core::engine::CannotOpen, QStringLiteral("Invalid database name '%1'").arg(name));
    QDir dir(m_databaseFolder);
    const QString exact = dir.filePath(name);
    // An exact match wins over one that differs in case, which matters on file systems that can
    // hold both. Without any match the requested path comes back, so that CREATE DATABASE can use
    // it; other callers check for themselves that the file exists.
    if (QFileInfo::exists(exact)) return exact;
    // database names compare without regard to case
    for (const QString &f : dir.entryList(QDir::Files))
        if (f.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(f);
    return exact;
}

void Database::openSqlite(const QMap<QString, QString> &p)
{
    m_databaseFolder = p.value(QStringLiteral("PATH"));
    if (m_databaseFolder.isEmpty()) m_databaseFolder = AliasStore::defaultDatabaseFolder();
    // The database files hold the users' password hashes: they and their folders are the owner's only.
    if (m_databaseFolder == AliasStore::defaultDatabaseFolder()) settings::makePrivateFolder(settings::dataFolder());
    settings::makePrivateFolder(m_databaseFolder);
    const QString dbName = p.value(QStringLiteral("DATABASE NAME")).trimmed();
    QString file = QStringLiteral(":memory:");
    if (!m_isMaster) {
        file = sqliteFile(dbName);
        // SQLite creates a missing file when it opens it, so a mistyped name would turn into a
        // new, empty database instead of an error.
        if (!QFileInfo::exists(file)) {
            QSqlDatabase::removeDatabase(m_connectionName);
            raiseEngineError(core::engine::CannotOpen,
                             QStringLiteral("Unable to open database '%1': no such database").arg(dbName));
        }
        makePrivateDatabaseFiles(file);
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(file);
        // A statement that meets another connection's lock waits up to 15000 ms before it fails as
        // busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        if (!db.open()) {
            const QSqlError e = db.lastError();
            // removeDatabase() needs every handle on the connection to be gone, or Qt warns that
            // it is still in use. That is why the handle is reset here, why the query is reset
            // first further down, and why the work stands in a block of its own.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            throw core::EngineError({core::engine::entry(core::engine::CannotOpen, e.text())}, e.text());
        }
        // SQLite knows added functions and collations per connection, so they are registered
        // before any statement can touch a schema that uses them.
        registerSqliteFunctions(sqliteHandle(db));
        allowSqliteSortThreads(sqliteHandle(db));
        QSqlQuery q(db);
        // WAL lets lists be read on side connections while this one writes. The journal mode is
        // stored in the file; the two settings after it hold for this connection alone and must be
        // made each time it opens.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        q.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        // a file that is not a database fails here rather than at the first query
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            const QSqlError e = q.lastError();
            q = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            throw core::EngineError({core::engine::entry(core::engine::CannotOpen, e.text())}, e.text());
        }
    }
    m_connectedDatabase = file;
}

void Database::openPostgres(const QMap<QString, QString> &p)
{
    // The server may be given as host, host:port or host\instance: "db1:5433" gives host db1 and
    // port 5433, "db1\main" gives host db1 and port 5432.
    QString server = p.value(QStringLiteral("SERVER NAME")).trimmed();
    const int slash = server.indexOf(QLatin1Char('\\'));   // an instance name has no meaning here
    if (slash >= 0) server = server.left(slash).trimmed();
    int port = 5432;
    const int colon = server.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && !server.contains(QLatin1Char(']'), Qt::CaseInsensitive)) {
        bool ok = false;
        // If the part after the last colon is not a number, the name stays whole and the default
        // port is used.
        const int pn = server.mid(colon + 1).toInt(&ok);
        if (ok) { port = pn; server = server.left(colon); }
    }
    if (server.isEmpty()) server = QStringLiteral("127.0.0.1");
    QString dbName = p.value(QStringLiteral("DATABASE NAME")).trimmed();
    // PostgreSQL folds the unquoted name of CREATE DATABASE to lower case but compares the name
    // given at connecting exactly, so it is folded here as well.
    dbName = m_isMaster ? QStringLiteral("postgres") : dbName.toLower();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        db.setHostName(server);
        db.setPort(port);
        db.setDatabaseName(dbName);
        db.setUserName(p.value(QStringLiteral("USER NAME")));
        db.setPassword(p.value(QStringLiteral("PASSWORD")));
        const QString name = applicationName();
        db.setConnectOptions(name.isEmpty() ? QStringLiteral("connect_timeout=10")
                                            : QStringLiteral("connect_timeout=10;application_name='%1'").arg(name));
        // Numeric columns arrive as doubles rather than as texts.
        db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        if (!db.open()) {
            const QSqlError e = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            const QString msg = e.databaseText().isEmpty() ? e.text() : e.databaseText();
            raiseConnectionRefused(msg.trimmed(), e.nativeErrorCode());
        }
        QSqlQuery q(db);
        // Fixes the text form of dates whatever the server's own setting is. MDY decides how an
        // ambiguous input is read: 01/02 is the second of January.
        q.exec(QStringLiteral("SET DateStyle = 'ISO, MDY'"));
        q.exec(QStringLiteral("SET client_min_messages = warning"));
        // The extension and the collation belong to a single database, and the "postgres" one gets
        // neither.
        if (!m_isMaster) {
            q.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));   // a race with another client fails harmlessly
            preparePostgresCollation(db);
        }
    }
    m_connectedDatabase = dbName;
}

void Database::close()
{
    if (!m_connected) return;
    // A copy, because closing a query may change m_queries. Results end first, then the side
    // connections and the cached statements, and the main connection last, since statements must
    // be finished before the connection they were made on closes.
    const QList<Query *> queries = m_queries;
    for (Query *q : queries) {
        if (q->active()) q->close();
        else q->releaseResult();
    }
    m_streaming = nullptr;
    closeSideConnections();
    m_cache->entries.clear();
    {
        QSqlDatabase db = rawConnection();
        if (db.isOpen()) {
            // Closing never saves: a transaction that is still open is undone, so commit() has to
            // come first.
            if (m_inTransaction) QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connected = false;
    m_inTransaction = false;
    m_transactionLost = false;
    m_lost = false;
    m_connectedDatabase.clear();
    emit connectedChanged(false);
}

void Database::checkConnected() const
{
    if (!m_connected) throw core::DatabaseError(QStringLiteral("Database '%1' is not connected").arg(m_databaseName));
    // nothing of a transaction that went with its connection may run outside it
    if (m_transactionLost) raiseTransactionLost();
    // m_lost is still set here when an earlier reconnect() failed, so each new statement tries
    // again and the program recovers without close() and open(). The test above comes first: a
    // caller in a lost transaction must hear of that before anything runs on a new connection.
    if (m_lost) const_cast<Database *>(this)->reconnect();
}

void Database::raiseTransactionLost()
{
    raiseConnectionLost(QStringLiteral("The connection to the database was lost and has been opened again; "
                                       "the transaction was rolled back"));
}

void Database::logConnectionEvent(const QString &text)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(text.simplified()));   // one line per event
    std::fflush(stderr);
}

bool Database::connectionBroken(const QSqlDatabase &connection)
{
    // SQLite connections and unknown ones do not count as broken, so the errors of SQLite
    // statements pass through retried() without a second attempt.
    if (!connection.isValid() || connection.driverName() != QLatin1String("QPSQL")) return false;
    PGconn *handle = postgresHandle(connection);
    return !handle || PQstatus(handle) == CONNECTION_BAD;
}

// After a failed reconnect() no connection exists under the name, and the test of the connection
// alone would answer false; m_lost keeps the answer true.
bool Database::connectionBroken() const { return m_lost || connectionBroken(rawConnection()); }

void Database::reconnect()
{
    // what belonged to the old connection goes with it
    if (Query *q = m_streaming) {
        // Cleared before the query lets go of its result, so that a finishStreaming() reached on
        // the way finds nothing to read from the dead connection.
        m_streaming = nullptr;
        q->releaseResult();
    }
    m_cache->entries.clear();
    // Walks over a copy, since dropping removes from m_side. Connections with a user stay until
    // their stream ends, because that stream still refers to them.
    for (SideConnection *c : QList<SideConnection *>(m_side))
        if (!c->user) dropSideConnection(c);   // the server dropped these as well, most likely
    {
        QSqlDatabase db = rawConnection();
        if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_releasePending = false;
    // Stays set if opening throws below; checkConnected() and connection() take it as the sign to
    // try again.
    m_lost = true;
    m_connectionName = QStringLiteral("dossaro_db_%1").arg(++connectionCounter);
    try {
        if (m_backend == Backend::SQLite) openSqlite(m_openParams);
        else openPostgres(m_openParams);
    } catch (const core::Error &e) {
        logConnection(QStringLiteral("不能重新连接数据库：") + e.message());
        throw;
    }
    m_lost = false;
    logConnection(QStringLiteral("已经重新连接数据库"));
}

void Database::connectionLostInTransaction(const QString &reason)
{
    logConnection(QStringLiteral("与数据库的连接中断：") + reason);
    // the caller still thinks its transaction open: every statement fails as lost until it
    // ends it, so that nothing of it runs without it
    m_inTransaction = true;
    // Both flags are set before reconnect(), which may throw. Even then commit() and rollback()
    // must find the transaction marked as lost, and they are what clears the mark.
    m_transactionLost = true;
    reconnect();
    raiseTransactionLost();
}

// Runs the attempt and, when the connection broke during it outside a transaction, once more on a
// new connection. An attempt must therefore be able to start from the beginning and overwrite what
// the first one left in its captured variables. Errors on a working connection go to the caller
// unchanged, and so does any error of the second attempt. Inside a transaction nothing is
// repeated, because the statements before this one are gone.
void Database::retried(const std::function<void()> &attempt)
{
    checkConnected();
    const bool inTransaction = m_inTransaction;
    QString reason;
    try {
        attempt();
        return;
    } catch (const core::EngineError &e) {
        if (!connectionBroken()) throw;
        reason = e.message();
    }
    if (inTransaction) connectionLostInTransaction(reason);
    logConnection(QStringLiteral("与数据库的连接中断：") + reason);
    reconnect();
    attempt();
}

// Takes the connection through connection(), so a result still being read there is read to its end
// before the statement is sent.
void Database::execRaw(const QString &sql)
{
    QSqlQuery q(connection());
    if (!q.exec(sql)) raiseEngineError(q.lastError(), m_backend);
}

void Database::startTransaction()
{
    checkConnected();
    if (m_inTransaction) throw core::DatabaseError(QStringLiteral("A transaction is already active"));
    retried([this] {
        finishStreaming();
        // IMMEDIATE takes SQLite's write lock at once. Waiting for another writer then happens
        // here, under the busy timeout, and not at the first write, where a transaction that has
        // already read can fail without waiting.
        execRaw(m_backend == Backend::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    });
    // Set only after BEGIN has succeeded. Until then retried() sees no transaction, so a
    // connection found broken is simply opened again and BEGIN is repeated.
    m_inTransaction = true;
}

void Database::commit()
{
    if (m_transactionLost) {
        // nothing of it is saved
        m_transactionLost = false;
        m_inTransaction = false;
        raiseTransactionLost();
    }
    checkConnected();
    if (!m_inTransaction) return;
    try {
        finishStreaming();
        m_inTransaction = false;
        // COMMIT ends the savepoints along with the transaction, so a release that is still
        // pending is forgotten instead of sent.
        m_releasePending = false;
        execRaw(QStringLiteral("COMMIT"));
    } catch (const core::EngineError &e) {
        if (!connectionBroken()) throw;
        logConnection(QStringLiteral("与数据库的连接中断：") + e.message());
        reconnect();
        raiseTransactionLost();   // and it is over: nothing of it was saved
    }
}

void Database::rollback()
{
    if (m_transactionLost) {
        // it went with the connection: nothing is left to roll back
        m_transactionLost = false;
        m_inTransaction = false;
        m_releasePending = false;
        return;
    }
    checkConnected();
    if (!m_inTransaction) return;
    try {
        // SQLite aborts pending reads on rollback: let the result on this connection read its
        // rows first (the lists on connections of their own are not touched by it)
        finishStreaming();
        m_inTransaction = false;
        m_releasePending = false;
        execRaw(QStringLiteral("ROLLBACK"));
    } catch (const core::EngineError &e) {
        if (!connectionBroken()) throw;
        // the transaction went with the connection: nothing is left to roll back
        logConnection(QStringLiteral("与数据库的连接中断：") + e.message());
        try {
            reconnect();
        } catch (const core::Error &) {
            // the next statement tries again
        }
    }
}

QVariant Database::bindValue(const QVariant &v) const
{
    // An invalid variant carries no type a driver could bind, so it goes in as a null text.
    if (!v.isValid()) return QVariant(QMetaType::fromType<QString>());
    const int id = v.typeId();
    if (v.isNull()) {
        if (m_backend == Backend::SQLite && (id == QMetaType::QDateTime || id == QMetaType::QDate))
            return QVariant(QMetaType::fromType<QString>());
        if (id == QMetaType::Bool) return QVariant(QMetaType::fromType<int>());
        return v;
    }
    switch (id) {
    // Trailing blanks are cut from every text that is bound, so "A1  " is stored and searched for
    // as "A1".
    case QMetaType::QString: return rtrimBlanks(v.toString());
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::QDate:
        // A date is bound as that day at 00:00, in SQLite as text, so that it compares with
        // date-time values: 1 March becomes 1 March 00:00.
        return m_backend == Backend::SQLite ? QVariant(dateTimeText(QDateTime(v.toDate(), QTime(0, 0))))
                                            : QVariant(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QDateTime:
        return m_backend == Backend::SQLite ? QVariant(dateTimeText(v.toDateTime())) : v;
    default: return v;
    }
}

// Runs a translated statement on q, which the caller has created on this connection. With literal
// set the text goes out untouched and nothing is bound; otherwise order holds the parameter name
// of each placeholder, and value is asked for them in that order. On failure it raises, on success
// q is left ready for reading.
void Database::run(QSqlQuery &q, const QString &translated, const std::function<QVariant(const QString &)> &value,
                   bool forwardOnly, bool literal, const QStringList *only)
{
    checkConnected();
    finishStreaming();
    QStringList order;
    const QString sql = literal ? translated
                        : only  ? positionalParameters(translated, &order, *only)
                                : positionalParameters(translated, &order);
    q.setForwardOnly(forwardOnly);
    const bool savepoint = openStatementSavepoint();
    bool ok;
    if (order.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (int i = 0; i < order.size(); ++i) q.bindValue(i, bindValue(value(order[i])));
            ok = q.exec();
        }
    }
    if (!ok) {
        // Copied before finish() and the savepoint's rollback, so that the statement's own error
        // is the one reported.
        const QSqlError e = q.lastError();
        q.finish();
        if (savepoint) rollBackStatementSavepoint();
        raiseEngineError(e, m_backend);
    }
    if (savepoint) {
        if (q.isSelect()) m_releasePending = true;   // the connection is busy with the rows
        else releaseStatementSavepoint();
    }
}

// Runs an INSERT, UPDATE or DELETE through a statement kept from an earlier call. If handled stays
// false nothing has been run, and executeOnce() goes on along its general path; if it is true, the
// result is the number of rows. Statements without parameters are not kept.
int Database::executeCached(const QString &sqlText, const QVariantMap &params, bool *handled)
{
    *handled = false;
    const QString head = sqlText.trimmed().left(7).toUpper();
    if (!head.startsWith(QLatin1String("INSERT")) && !head.startsWith(QLatin1String("UPDATE")) && !head.startsWith(QLatin1String("DELETE")))
        return 0;
    std::shared_ptr<StatementCache::Entry> e = m_cache->entries.value(sqlText);
    if (!e) {
        const Translation t = db::translate(sqlText, m_backend);
        // A semicolon can mean several statements, which one prepared statement cannot hold. One
        // inside a quoted text also leads to the general path, which costs speed but changes no
        // result.
        if (t.kind != Translation::Statement || t.sql.contains(QLatin1Char(';'))) return 0;
        e = std::make_shared<StatementCache::Entry>();
        e->sql = positionalParameters(t.sql, &e->order);
        if (e->order.isEmpty()) return 0;
        e->query = std::make_unique<QSqlQuery>(rawConnection());
        finishStreaming();
        if (!e->query->prepare(e->sql)) return 0;   // let the plain path report the error
        // Tells executeGeneratedOnce() that it may bind by position: the order P1, P2, P3
        // qualifies, while P2, P1 or ID, NAME does not.
        e->sequential = true;
        for (int i = 0; i < e->order.size() && e->sequential; ++i)
            e->sequential = e->order[i].compare(QStringLiteral("P%1").arg(i + 1), Qt::CaseInsensitive) == 0;
        // Keeps the cache from growing without end: with 201 texts in it, the next new one empties
        // it first. The entry in hand is not affected, as e shares its ownership.
        if (m_cache->entries.size() > 200) m_cache->entries.clear();
        m_cache->entries.insert(sqlText, e);
    }
    *handled = true;
    finishStreaming();
    QSqlQuery &q = *e->query;
    for (int i = 0; i < e->order.size(); ++i) {
        const QString &name = e->order[i];
        // The map compares names exactly, so the quick lookup is followed by a search without
        // regard to case. A name that is still not found is an error, not a null value.
        auto it = params.constFind(name);
        if (it == params.cend()) {
            for (it = params.cbegin(); it != params.cend(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0) break;
            if (it == params.cend()) throw core::DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
        }
        q.bindValue(i, bindValue(it.value()));
    }
    return execPrepared(q);
}

int Database::executeGenerated(const QString &sqlText, const QVariantList &values)
{
    int n = 0;
    retried([&] { n = executeGeneratedOnce(sqlText, values); });
    return n;
}

// Runs a statement whose parameters are :P1 to :Pn, with values[i] belonging to :P(i+1). The first
// run passes the values by name, 7 and "x" becoming P1=7 and P2="x", which leaves an entry in the
// cache; later runs with the same text and number of values find it and bind by position.
int Database::executeGeneratedOnce(const QString &sqlText, const QVariantList &values)
{
    checkConnected();
    std::shared_ptr<StatementCache::Entry> e = m_cache->entries.value(sqlText);
    if (!e || !e->sequential || e->order.size() != values.size()) {
        // first time (or not a plain prepared statement): the general path prepares and caches it
        QVariantMap named;
        for (int i = 0; i < values.size(); ++i) named.insert(QStringLiteral("P%1").arg(i + 1), values[i]);
        return executeOnce(sqlText, named);
    }
    finishStreaming();
    // Generated statements run for every saved row and for the batches of an import: bound by
    // the backend's library, not value by value through Qt.
    if (!e->native) {
        const QSqlDatabase db = rawConnection();
        e->native = prepareDataStatement(sqliteHandle(db), postgresHandle(db), e->sql);
    }
    // Without a statement from the backend's library, the one prepared through Qt does the same
    // work.
    if (!e->native) {
        QSqlQuery &q = *e->query;
        for (int i = 0; i < values.size(); ++i) q.bindValue(i, bindValue(values[i]));
        return execPrepared(q);
    }
    QVariantList bound;
    bound.reserve(values.size());
    for (const QVariant &v : values) bound.append(bindValue(v));
    const bool savepoint = openStatementSavepoint();
    int n = 0;
    try {
        n = e->native->exec(bound);
    } catch (...) {
        // Catches everything, not just engine errors, because the savepoint must be undone
        // whatever stopped the statement; the exception then goes on unchanged.
        if (savepoint) rollBackStatementSavepoint();
        throw;
    }
    if (savepoint) releaseStatementSavepoint();
    return n;
}

// Inserts many rows at once. values runs row by row, so its size must be a multiple of the number
// of columns: columns A, B with four values give "VALUES (:P1, :P2), (:P3, :P4)". SQLite limits
// the parameters of one statement, so the caller has to keep its batches small enough.
void Database::insertRows(const QString &table, const QStringList &columns, const QVariantList &values)
{
    checkConnected();
    const qsizetype width = columns.size();
    if (width == 0 || values.isEmpty()) return;
    if (m_backend != Backend::PostgreSQL) {
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", ")));
        sql.reserve(sql.size() + values.size() * 6);
        for (qsizetype i = 0; i < values.size(); ++i) {
            sql += i % width == 0 ? (i == 0 ? QStringLiteral("(:P") : QStringLiteral("), (:P")) : QStringLiteral(", :P");
            sql += QString::number(i + 1);
        }
        sql += QLatin1Char(')');
        executeGenerated(sql, values);
        return;
    }
    // Converted once, outside the attempt: if the connection breaks, the second attempt sends the
    // same values from the first row on.
    QVariantList bound;
    bound.reserve(values.size());
    for (const QVariant &v : values) bound.append(bindValue(v));
    retried([&] {
        finishStreaming();
        const bool savepoint = openStatementSavepoint();
        try {
            copyIntoPostgres(postgresHandle(rawConnection()), table, columns, bound);
        } catch (...) {
            if (savepoint) rollBackStatementSavepoint();
            throw;
        }
        if (savepoint) releaseStatementSavepoint();
    });
}

int Database::execPrepared(QSqlQuery &q)
{
    const bool savepoint = openStatementSavepoint();
    if (!q.exec()) {
        const QSqlError err = q.lastError();
        q.finish();
        if (savepoint) rollBackStatementSavepoint();
        raiseEngineError(err, m_backend);
    }
    // Must be read before finish(), after which the query is inactive and no longer knows the
    // count.
    const int n = q.numRowsAffected();
    q.finish();
    if (savepoint) releaseStatementSavepoint();
    return n;
}

int Database::execute(const QString &sqlText, const QVariantMap &params)
{
    int n = 0;
    retried([&] { n = executeOnce(sqlText, params); });
    return n;
}

int Database::executeOnce(const QString &sqlText, const QVariantMap &params)
{
    checkConnected();
    {
        bool handled = false;
        const int n = executeCached(sqlText, params, &handled);
        if (handled) return n;
    }
    const QString head = sqlText.trimmed().left(6).toUpper();
    if (head == QLatin1String("CREATE") || head == QLatin1String("ALTER ") || head == QLatin1String("DROP T")
        || head.startsWith(QLatin1String("DROP")))
        schemaChanged();   // prepared statements and widths may name what changes
    beforeExclusiveStatement(sqlText);
    const Translation t = db::translate(sqlText, m_backend);
    // Commands on whole databases are not sent like other statements; they work on files, run
    // tools or need the server's own form.
    if (t.kind != Translation::Statement) return runDatabaseCommand(t, params);
    QSqlQuery q(connection());
    auto value = [&](const QString &name) {
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
        throw core::DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    };
    // SQLite takes one statement per call: run the pieces an ALTER TABLE became one by one
    if (m_backend == Backend::SQLite && t.sql.contains(QLatin1String("; ALTER TABLE"))) {
        int total = 0;
        // The split takes the separator away and the prefix is put back: "ALTER TABLE a ADD x;
        // ALTER TABLE a ADD y" gives "ALTER TABLE a ADD x" and " a ADD y", and the second becomes
        // "ALTER TABLE a ADD y".
        for (const QString &part : t.sql.split(QStringLiteral("; ALTER TABLE"))) {
            const QString stmt = part.startsWith(QLatin1String("ALTER TABLE")) ? part : QStringLiteral("ALTER TABLE") + part;
            QSqlQuery pq(connection());
            run(pq, stmt, value, true);
            total += pq.numRowsAffected();
        }
        return total;
    }
    run(q, t.sql, value, true);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

QVariant Database::queryValue(const QString &sqlText, const QVariantMap &params)
{
    auto value = [&](const QString &name) {
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
        throw core::DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    };
    // Stays invalid when the query returns no row, which a caller can tell from a null value in a
    // row with isValid().
    QVariant v;
    retried([&] {
        QSqlQuery q(connection());
        run(q, translate(sqlText), value, true);
        if (q.next()) v = q.value(0);
        q.finish();
    });
    return v;
}

int Database::runDatabaseCommand(const Translation &t, const QVariantMap &params)
{
    finishStreaming();
    QString target = t.target;
    // A target such as ":FILE" names the parameter that holds the path. If no parameter has that
    // name, the target is left empty.
    if (target.startsWith(QLatin1Char(':'))) {
        const QString name = target.mid(1);
        target.clear();
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) target = it.value().toString();
    }
    if (m_backend == Backend::PostgreSQL) {
        if (t.kind == Translation::CreateDatabase || t.kind == Translation::DropDatabase) {
            if (m_inTransaction) throw core::DatabaseError(QStringLiteral("CREATE/DROP DATABASE cannot run inside a transaction"));
            execRaw(t.sql);
            return 0;
        }
        // backup and restore through the server's own dump tools
        const QSqlDatabase db = connection();
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The password travels in the tool's environment and not among its arguments, which other
        // users of the machine can see in the process list.
        if (!db.password().isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), db.password());
        proc.setProcessEnvironment(env);
        const QStringList common = {QStringLiteral("-h"), db.hostName(), QStringLiteral("-p"), QString::number(db.port()),
                                    QStringLiteral("-U"), db.userName()};
        const QString dbName = t.databaseName.toLower();
        if (t.kind == Translation::BackupDatabase) {
            // -Fc writes the archive format that pg_restore reads, both for the --list check and
            // for the restore itself.
            proc.start(QStringLiteral("pg_dump"), common + QStringList{QStringLiteral("-Fc"), QStringLiteral("-f"), target, dbName});
        } else {
            // read the backup before anything is dropped: a bad file must not cost the database
            QProcess check;
            check.setProcessEnvironment(env);
            check.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), target});
            if (target.isEmpty() || !QFileInfo::exists(target) || !check.waitForFinished(-1)
                || check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0)
                raiseEngineError(core::engine::CannotOpen, QStringLiteral("Cannot open backup device '%1'").arg(target));
            // The archive is restored into a newly created database. PostgreSQL refuses to drop
            // one that still has connections, so in that case this raises and the old contents
            // remain.
            execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(dbName));
            execRaw(QStringLiteral("CREATE DATABASE %1").arg(dbName));
            proc.start(QStringLiteral("pg_restore"), common + QStringList{QStringLiteral("--no-owner"), QStringLiteral("-d"), dbName, target});
        }
        // Waits without a limit, because the time depends on the amount of data; the calling
        // thread is blocked until the tool ends.
        if (!proc.waitForFinished(-1) || proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
            const QString msg = QString::fromLocal8Bit(proc.readAllStandardError()).trimmed();
            raiseEngineError(core::engine::General, msg.isEmpty() ? proc.errorString() : msg);
        }
        return 0;
    }
    // SQLite: databases are files of the folder
    const QString file = sqliteFile(t.databaseName);
    // Looks through the open databases of this process, including this one. Absolute paths are
    // compared because the same folder may be given in different ways.
    auto inUse = [&]() {
        QMutexLocker lock(&registryLock());
        for (Database *d : registry())
            if (d->m_connected && d->m_backend == Backend::SQLite
                && QFileInfo(d->m_connectedDatabase).absoluteFilePath() == QFileInfo(file).absoluteFilePath())
                return true;
        return false;
    };
    switch (t.kind) {
    case Translation::CreateDatabase: {
        if (QFileInfo::exists(file))
            raiseEngineError(core::engine::General, QStringLiteral("Database '%1' already exists").arg(t.databaseName));
        const QString name = QStringLiteral("dossaro_create_%1").arg(++connectionCounter);
        bool ok;
        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            ok = db.open();
            if (ok) {
                makePrivateDatabaseFiles(file);
                QSqlQuery q(db);
                ok = q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
                if (!ok) error = q.lastError().text();
            } else {
                error = db.lastError().text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        if (!ok) raiseEngineError(core::engine::General, error);
        return 0;
    }
    case Translation::DropDatabase:
        if (!QFileInfo::exists(file))
            raiseEngineError(core::engine::General,
                             QStringLiteral("Cannot drop the database '%1', because it does not exist").arg(t.databaseName));
        if (inUse())
            raiseEngineError(core::engine::ObjectInUse,
                             QStringLiteral("Cannot drop database '%1' because it is currently in use").arg(t.databaseName));
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        if (!QFile::remove(file))
            raiseEngineError(core::engine::General, QStringLiteral("Cannot drop the database '%1'").arg(t.databaseName));
        return 0;
    case Translation::BackupDatabase: {
        if (!QFileInfo::exists(file))
            raiseEngineError(core::engine::CannotOpen, QStringLiteral("Database '%1' does not exist").arg(t.databaseName));
        if (target.isEmpty()) raiseEngineError(core::engine::General, QStringLiteral("No backup file given"));
        // VACUUM INTO refuses a target that already has contents, so an earlier backup under this
        // name has to go first.
        QFile::remove(target);
        QSqlQuery q(connection());
        // VACUUM INTO writes a consistent copy even while others use the database
        const QString sql = QStringLiteral("VACUUM INTO %1").arg(quoteLiteral(target));
        // VACUUM copies the database of the connection it runs on, so a backup of any other file
        // needs a temporary connection to that file. The master connection holds an in-memory
        // database and therefore takes this way as well.
        if (m_isMaster || QFileInfo(m_connectedDatabase).absoluteFilePath() != QFileInfo(file).absoluteFilePath()) {
            const QString name = QStringLiteral("dossaro_backup_%1").arg(++connectionCounter);
            QString error;
            bool ok;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(file);
                ok = db.open();
                if (ok) {
                    registerSqliteFunctions(sqliteHandle(db));   // the width checks of the schema call it
                    QSqlQuery bq(db);
                    ok = bq.exec(sql);
                    if (!ok) error = bq.lastError().text();
                } else {
                    error = db.lastError().text();
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
            if (!ok) raiseEngineError(core::engine::General, error);
        } else if (!q.exec(sql)) {
            raiseEngineError(q.lastError(), m_backend);
        }
        return 0;
    }
    case Translation::RestoreDatabase: {
        if (target.isEmpty() || !QFileInfo::exists(target))
            raiseEngineError(core::engine::CannotOpen, QStringLiteral("Cannot open backup device '%1'").arg(target));
        if (inUse())
            raiseEngineError(core::engine::ObjectInUse,
                             QStringLiteral("Exclusive access could not be obtained because the database is in use"));
        // The old write-ahead files must be gone before the copy takes the place of the database,
        // since SQLite would look at them as belonging to the new file.
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        QFile::remove(file);
        if (!QFile::copy(target, file))
            raiseEngineError(core::engine::General, QStringLiteral("Cannot restore the database '%1'").arg(t.databaseName));
        // QFile::copy() brings the permissions of the backup file along, so they are narrowed
        // again.
        makePrivateDatabaseFiles(file);
        return 0;
    }
    default: break;
    }
    return 0;
}

void Database::prepareSqliteConnection(const QSqlDatabase &connection) { registerSqliteFunctions(sqliteHandle(connection)); }
void Database::prepareSqliteHandle(sqlite3 *handle) { registerSqliteFunctions(handle); }

namespace {
// PostgreSQL allows a savepoint name to be used again within a transaction and then means the
// newest one. One name is therefore enough, even after a failed statement whose savepoint was
// rolled back to but not released.
const QString StatementSavepoint = QStringLiteral("dossaro_stmt");
}

// Sends the release that had to wait while a SELECT's rows occupied the connection. Outside a
// transaction the flag is only cleared, because the savepoint ended with it.
void Database::releasePendingSavepoint()
{
    if (!m_releasePending) return;
    m_releasePending = false;
    if (m_inTransaction) QSqlQuery(rawConnection()).exec(QStringLiteral("RELEASE SAVEPOINT ") + StatementSavepoint);
}

// In PostgreSQL a failed statement makes the whole transaction unusable until something is rolled
// back; rolling back to this savepoint keeps the work done before the statement. SQLite does not
// need it, as a failed statement leaves its transaction usable. On true the caller has to release
// the savepoint or roll back to it.
bool Database::openStatementSavepoint()
{
    releasePendingSavepoint();
    if (!m_inTransaction || m_backend != Backend::PostgreSQL || !m_statementSavepoints) return false;
    execRaw(QStringLiteral("SAVEPOINT ") + StatementSavepoint);
    return true;
}

void Database::rollBackStatementSavepoint()
{
    // the statement's own error is what is reported
    QSqlQuery(rawConnection()).exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + StatementSavepoint);
}

void Database::releaseStatementSavepoint() { execRaw(QStringLiteral("RELEASE SAVEPOINT ") + StatementSavepoint); }

// The rollback must come first: in a failed transaction PostgreSQL accepts ROLLBACK TO SAVEPOINT
// but not RELEASE.
void Database::discardStatementSavepoint()
{
    rollBackStatementSavepoint();
    QSqlQuery(rawConnection()).exec(QStringLiteral("RELEASE SAVEPOINT ") + StatementSavepoint);
}

void Database::schemaChanged()
{
    m_cache->entries.clear();
    m_widths.clear();
}

// Returns the text widths by upper-cased column name and remembers them per table until
// schemaChanged(). PostgreSQL keeps them in check constraints named after the column, SQLite in
// the declared type. A column without a width is absent from the result.
QHash<QString, int> Database::textWidths(const QString &tableIn)
{
    checkConnected();
    QString table = tableIn.trimmed();
    if (table.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive)) table = table.mid(4);
    const QString key = table.toUpper();
    auto it = m_widths.constFind(key);
    if (it != m_widths.cend()) return *it;
    QHash<QString, int> widths;
    bool read = true;
    static const QRegularExpression number(QStringLiteral("<=\\s*\\(?(\\d+)"));
    static const QRegularExpression declared(QStringLiteral("\\((\\d+)\\)"));
    auto readWidths = [&] {
        widths.clear();
        QSqlQuery q(connection());
        if (m_backend == Backend::PostgreSQL) {
            q.prepare(QStringLiteral("SELECT c.conname, pg_get_constraintdef(c.oid) FROM pg_constraint c "
                                     "JOIN pg_class r ON r.oid = c.conrelid WHERE c.contype = 'c' AND r.relname = ? "
                                     "AND c.conname LIKE '%_gbk_width'"));
            q.bindValue(0, table.toLower());
            read = q.exec();
            while (read && q.next()) {
                // A constraint name_gbk_width whose definition contains "<= 20" gives NAME the
                // width 20.
                const QString col = q.value(0).toString().chopped(int(strlen("_gbk_width"))).toUpper();
                const auto m = number.match(q.value(1).toString());
                if (m.hasMatch()) widths.insert(col, m.captured(1).toInt());
            }
        } else {
            read = q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoteLiteral(table)));
            while (read && q.next()) {
                const QString type = q.value(2).toString().toUpper();
                // VARCHAR(30) gives 30, while DECIMAL(10) is passed over because its type does not
                // contain CHAR.
                const auto m = declared.match(type);
                if (type.contains(QLatin1String("CHAR")) && m.hasMatch())
                    widths.insert(q.value(1).toString().toUpper(), m.captured(1).toInt());
            }
        }
        const QSqlError error = q.lastError();
        q.finish();
        // Raised only for a broken connection, so that retried() opens a new one and reads again.
        // Any other failure ends in an empty result that is not remembered.
        if (!read && connectionBroken()) raiseEngineError(error, m_backend);
    };
    retried(readWidths);
    // what a failed read found is not remembered
    if (read) m_widths.insert(key, widths);
    return widths;
}

QStringList Database::tableNames() const
{
    checkConnected();
    QStringList r = connection().tables(QSql::Tables);
    if (m_backend == Backend::PostgreSQL)
        for (QString &t : r) {
            // "public.orders" becomes "ORDERS"; SQLite's names are returned as the file has them.
            if (t.startsWith(QLatin1String("public."))) t = t.mid(7);
            t = t.toUpper();
        }
    return r;
}

QStringList Database::primaryKey(const QString &table) const
{
    checkConnected();
    QString t = table.trimmed();
    if (t.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive)) t = t.mid(4);
    // PostgreSQL stores unquoted names in lower case and the lookup is exact: "dbo.Orders" is
    // looked up as "orders", and its columns come back in upper case.
    if (m_backend == Backend::PostgreSQL) t = t.toLower();
    const QSqlIndex idx = connection().primaryIndex(t);
    QStringList r;
    for (int i = 0; i < idx.count(); ++i)
        r << (m_backend == Backend::PostgreSQL ? idx.fieldName(i).toUpper() : idx.fieldName(i));
    return r;
}

// Gives the main connection ready for a new statement: it is opened again if it was lost, and the
// result still being read on it is read to its end. Code that must not set off either of these
// uses rawConnection().
QSqlDatabase Database::connection() const
{
    if (m_lost) {
        try {
            const_cast<Database *>(this)->reconnect();
        } catch (const core::Error &) {
            // the caller's statement fails on the closed connection
        }
    }
    const_cast<Database *>(this)->finishStreaming();
    return rawConnection();
}

// The false keeps Qt from opening a closed connection by itself, without the settings and
// functions the open functions add.
QSqlDatabase Database::rawConnection() const { return QSqlDatabase::database(m_connectionName, false); }
QString Database::translate(const QString &sql) const { return translateSql(sql, m_backend); }

// A database of the calling thread scores 2 and an open one 1, so a closed database of this thread
// (2) is preferred to an open one of another thread (1). On equal scores the one registered first
// stays; without a match the result is null.
Database *Database::find(const QString &databaseName)
{
    QMutexLocker lock(&registryLock());
    // a connection belongs to its thread: prefer the databases of the caller's thread
    Database *best = nullptr;
    int bestScore = -1;
    for (Database *d : registry()) {
        if (d->m_databaseName.compare(databaseName, Qt::CaseInsensitive) != 0) continue;
        const int score = (d->thread() == QThread::currentThread() ? 2 : 0) + (d->m_connected ? 1 : 0);
        if (score > bestScore) { best = d; bestScore = score; }
    }
    return best;
}

QList<Database *> Database::openDatabases()
{
    QMutexLocker lock(&registryLock());
    QList<Database *> r;
    for (Database *d : registry())
        if (d->m_connected) r << d;
    return r;
}

void Database::registerQuery(Query *q) { if (!m_queries.contains(q)) m_queries.append(q); }
void Database::unregisterQuery(Query *q)
{
    m_queries.removeAll(q);
    // Without this, finishStreaming() would later call a query that has gone away.
    if (m_streaming == q) m_streaming = nullptr;
}

void Database::closeDataSets()
{
    const QList<Query *> queries = m_queries;   // closing may unregister
    // The copy may still hold queries that closing an earlier one has unregistered, so contains()
    // is asked before the pointer is used.
    for (Query *q : queries)
        if (m_queries.contains(q) && q->active())
            q->close();
}

// Frees the main connection by letting its current query take over all remaining rows. m_streaming
// is cleared first, so that a call that comes back here while the rows are fetched returns at
// once.
void Database::finishStreaming()
{
    if (!m_streaming) return;
    Query *q = m_streaming;
    m_streaming = nullptr;
    q->fetchAllRows();
}

// ---------------------------------------------------------------- results of datasets

namespace {
quint64 nextTake()
{
    static quint64 counter = 0;
    return ++counter;
}
} // namespace

// Finds a connection on which owner can read its rows: an idle one first, at the limit the one
// held longest, otherwise a new one. Null means that none could be opened now, and the caller
// reads on the main connection instead.
Database::SideConnection *Database::takeSideConnection(Query *owner)
{
    SideConnection *taken = nullptr;
    for (SideConnection *c : QList<SideConnection *>(m_side)) {
        if (c->user) continue;
        if (c->pg && PQstatus(c->pg) == CONNECTION_BAD) {
            dropSideConnection(c);   // its last list found it dropped by the server
            continue;
        }
        taken = c;
        break;
    }
    // At the limit nobody is refused. With takes numbered 4, 7 and 5, the user of number 4 reads
    // its remaining rows into memory and its connection changes hands.
    if (!taken && m_side.size() >= MaxSideConnections) {
        SideConnection *oldest = m_side.first();
        for (SideConnection *c : std::as_const(m_side))
            if (c->taken < oldest->taken) oldest = c;
        if (Query *user = oldest->user) user->fetchAllRows();   // its stream ends and lets go
        taken = oldest;
    }
    if (taken) {
        const QString name = applicationName();
        // The program's name may have changed while the connection was idle or busy, so it is
        // compared at each take.
        if (taken->pg && taken->name != name) {
            PQclear(PQexec(taken->pg, setApplicationNameSql(name).constData()));
            taken->name = name;
        }
        taken->user = owner;
        taken->taken = nextTake();
        return taken;
    }
    if (nowMs() < m_sideRefusedUntil) return nullptr;
    // Owned here until m_side has it, so nothing is left over when opening throws.
    auto c = std::make_unique<SideConnection>();
    c->name = applicationName();
    try {
        if (m_backend == Backend::SQLite) c->lite = openSqliteConnection(m_connectedDatabase);
        else c->pg = openPostgresConnection(rawConnection(), c->name);
    } catch (const core::Error &e) {
        // the server is full (or cannot be reached): the list is read on this connection
        m_sideRefusedUntil = nowMs() + SideRefusalPauseMs;
        logConnection(QStringLiteral("不能打开新的数据库连接，列表在已有的连接上读取：") + e.message());
        return nullptr;
    }
    c->user = owner;
    c->taken = nextTake();
    m_side.append(c.get());
    return c.release();
}

void Database::releaseSideConnection(SideConnection *c)
{
    // The connection stays in m_side for the next list. A timer that is already running is not
    // started again, because closeIdleSideConnections() finds the next due time itself.
    c->user = nullptr;
    c->idleSince = nowMs();
    // closed once it has been idle long enough (the timer belongs to this database's thread)
    if (!m_idleTimer->isActive() && QThread::currentThread() == thread()) m_idleTimer->start(sideIdleMs.load());
}

// No stream may still be reading on c, as the handle is closed and the object deleted. Callers
// that loop over m_side do so on a copy, because the entry is removed here.
void Database::dropSideConnection(SideConnection *c)
{
    m_side.removeAll(c);
    if (c->lite) closeSqliteConnection(c->lite);
    if (c->pg) closePostgresConnection(c->pg);
    delete c;
}

void Database::closeSideConnections()
{
    m_idleTimer->stop();
    for (SideConnection *c : QList<SideConnection *>(m_side)) dropSideConnection(c);
}

void Database::closeIdleSideConnections()
{
    const qint64 now = nowMs(), idle = sideIdleMs.load();
    qint64 next = -1;
    for (SideConnection *c : QList<SideConnection *>(m_side)) {
        if (c->user) continue;
        // With an idle time of 1000 ms, a connection idle since 5000 and checked at 5400 has 600
        // ms left. The smallest such rest becomes the next timer interval; if nothing is idle any
        // more, the timer rests until the next release.
        const qint64 left = c->idleSince + idle - now;
        if (left <= 0) dropSideConnection(c);
        else if (next < 0 || left < next) next = left;
    }
    if (next >= 0) m_idleTimer->start(int(next));
}

void Database::applyApplicationName()
{
    const QString name = applicationName();
    finishStreaming();
    QSqlQuery(rawConnection()).exec(QString::fromLatin1(setApplicationNameSql(name)));
    // Connections with a user are passed over, because their connection is busy with the rows;
    // takeSideConnection() gives them the new name later.
    for (SideConnection *c : std::as_const(m_side))
        if (c->pg && !c->user) {
            PQclear(PQexec(c->pg, setApplicationNameSql(name).constData()));
            c->name = name;
        }
}

// These statements need a table lock that conflicts with the one held by a list still being read
// on a side connection. The statement would wait for rows that this same, now blocked, thread has
// yet to read, so those lists are read to their end first.
void Database::beforeExclusiveStatement(const QString &sqlText)
{
    if (m_backend != Backend::PostgreSQL) return;   // SQLite's readers never hold writers back
    const QString head = sqlText.trimmed().left(8).toUpper();
    if (!head.startsWith(QLatin1String("ALTER")) && !head.startsWith(QLatin1String("DROP"))
        && !head.startsWith(QLatin1String("TRUNCATE")))
        return;
    for (SideConnection *c : std::as_const(m_side))
        if (Query *user = c->user) user->fetchAllRows();
}

// Produces the text with placeholders and appends to values the converted value for each of them,
// in the same order. For a literal text values stays empty.
QString Database::positional(const QString &translated, const std::function<QVariant(const QString &)> &value,
                             bool literal, const QStringList *only, QVariantList *values) const
{
    QStringList order;
    const QString sql = literal ? translated
                        : only  ? positionalParameters(translated, &order, *only)
                                : positionalParameters(translated, &order);
    values->reserve(order.size());
    for (const QString &name : std::as_const(order)) values->append(bindValue(value(name)));
    return sql;
}

// Opens a second stream on the SQLite side connection that owner already holds, which works
// because one SQLite connection can have several statements open. Null means that owner holds no
// such connection. No onDone is set: the connection is given back by the stream it was taken for.
std::unique_ptr<ResultStream> Database::openBeside(Query *owner, const QString &translated,
                                                   const std::function<QVariant(const QString &)> &value,
                                                   bool literal, const QStringList *only)
{
    checkConnected();
    for (SideConnection *c : std::as_const(m_side)) {
        if (c->user != owner || !c->lite) continue;
        QVariantList values;
        const QString sql = positional(translated, value, literal, only, &values);
        return openSqliteStream(c->lite, sql, values);
    }
    return nullptr;
}

// Opens the rows of a dataset, on a side connection where possible. Inside a transaction they must
// come from the main connection, since uncommitted changes are visible only there. The master
// connection also reads on itself: SQLite's in-memory database cannot be reached from another
// connection.
std::unique_ptr<ResultStream> Database::openResult(Query *owner, const QString &translated,
                                                   const std::function<QVariant(const QString &)> &value,
                                                   bool literal, const QStringList *only)
{
    checkConnected();
    QVariantList values;
    const QString sql = positional(translated, value, literal, only, &values);
    auto open = [&](sqlite3 *lite, PGconn *pg) {
        if (m_backend == Backend::SQLite) {
            if (!lite) throw core::DatabaseError(QStringLiteral("The SQLite connection has no handle"));
            return openSqliteStream(lite, sql, values);
        }
        if (!pg) throw core::DatabaseError(QStringLiteral("The PostgreSQL connection has no handle"));
        return openPostgresStream(pg, sql, values);
    };

    // a connection of its own, when the server gives one: statements go on here while the
    // rows are read there
    for (int attempt = 0; attempt < 2 && !m_inTransaction && !m_isMaster; ++attempt) {
        SideConnection *c = takeSideConnection(owner);
        if (!c) break;
        std::unique_ptr<ResultStream> stream;
        try {
            stream = open(c->lite, c->pg);
        } catch (const core::EngineError &e) {
            // Only a PostgreSQL connection that turns out to be dead earns a second attempt. Any
            // other error, such as one in the statement, goes to the caller once the connection
            // has been given back.
            if (attempt > 0 || !c->pg || PQstatus(c->pg) != CONNECTION_BAD) {
                releaseSideConnection(c);
                throw;
            }
            // the server dropped it (a restart), and the idle ones with it: once more on a new one
            logConnection(QStringLiteral("与数据库的连接中断：") + e.message());
            dropSideConnection(c);
            for (SideConnection *idle : QList<SideConnection *>(m_side))
                if (!idle->user) dropSideConnection(idle);
            continue;
        } catch (...) {
            releaseSideConnection(c);
            throw;
        }
        // A result that is already complete gives the connection back at once, any other when its
        // stream reports its end. The callback keeps c, so a connection with a user must not be
        // dropped before then; reconnect() and closeIdleSideConnections() pass over such
        // connections for this reason.
        if (stream->done()) releaseSideConnection(c);
        else stream->onDone = [this, c](bool) { releaseSideConnection(c); };
        return stream;
    }

    // this connection, which the result then has to itself until it is read
    std::unique_ptr<ResultStream> stream;
    bool savepoint = false;
    retried([&] {
        // The previous result has to be read out before the savepoint is sent, as both use the
        // same connection.
        finishStreaming();
        savepoint = openStatementSavepoint();
        const QSqlDatabase db = rawConnection();
        try {
            stream = open(sqliteHandle(db), postgresHandle(db));
        } catch (...) {
            if (savepoint) rollBackStatementSavepoint();
            throw;
        }
    });
    auto ended = [this, owner, savepoint](bool clean) {
        // finishStreaming() has already cleared m_streaming when it caused the end, and another
        // query may hold it by now, so only an entry of this owner is removed.
        if (m_streaming == owner) m_streaming = nullptr;
        if (!savepoint) return;
        if (clean) {
            m_releasePending = true;   // released before the next statement
        } else {
            // closed early or failed: the cancel must not cost the transaction
            discardStatementSavepoint();
        }
    };
    if (stream->done()) {
        ended(true);
    } else {
        // From here until ended() runs, any other use of the main connection first makes
        // finishStreaming() read this result to its end.
        m_streaming = owner;
        stream->onDone = ended;
    }
    return stream;
}

} // namespace db
