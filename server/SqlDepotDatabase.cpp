/*
 * Runs the service's queries on one connection and reconnects when it breaks. The public queries
 * and the probe all pass through attempt(), which decides whether a failure belongs to the
 * statement or to the connection. The outcome is kept in m_unreachable, empty while the database
 * answers and otherwise the reason. A mutex guards that text alone, so another thread may ask for
 * it; the connection and the retry clock belong to the calling thread.
 */
#include "server/SqlDepotDatabase.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace depot {

SqlDepotDatabase::SqlDepotDatabase(QSqlDatabase connection, std::function<QString(const QString &)> translate)
    : m_connection(std::move(connection)), m_translate(std::move(translate))
{
}

SqlDepotDatabase::~SqlDepotDatabase()
{
    // The name is set only by cloneOf; a connection handed to the constructor stays open for its
    // owner.
    if (!m_ownedName.isEmpty()) {
        m_connection.close();
        // Qt expects no object to refer to a connection when it is removed, so the member lets go
        // of it first.
        m_connection = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_ownedName);
    }
}

std::unique_ptr<SqlDepotDatabase> SqlDepotDatabase::cloneOf(const QString &connectionName)
{
    static std::atomic<int> counter{0};
    // The counter is atomic because clones may be made on several threads, and Qt would replace an
    // existing connection of the same name. The first clone is DossdepotService1, the next
    // DossdepotService2.
    const QString name = QStringLiteral("DossdepotService%1").arg(++counter);
    QSqlDatabase clone = QSqlDatabase::cloneDatabase(connectionName, name);
    if (clone.driverName() == QLatin1String("QSQLITE"))
        clone.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    // Copies of a QSqlDatabase share one connection, so opening the local clone below opens the
    // member as well.
    auto db = std::make_unique<SqlDepotDatabase>(clone);
    db->m_ownedName = name;
    // A failed open raises nothing: the object is returned with the reason recorded. The retry
    // clock has not started yet, so the first call tries again at once.
    if (!clone.open())
        db->setUnreachable(clone.isValid() ? clone.lastError().text() : QStringLiteral("No connection named ") + connectionName);
    else
        db->prepareOpened();
    return db;
}

namespace {
// Steps must report errors through this type, as attempt() catches it to look for a broken
// connection.
[[noreturn]] void fail(const QSqlQuery &query)
{
    throw core::DatabaseError(query.lastError().text());
}

void log(const QString &text) { db::Database::logConnectionEvent(text); }
} // namespace

QString SqlDepotDatabase::unreachable() const
{
    std::lock_guard lock(m_stateLock);
    return m_unreachable;
}

void SqlDepotDatabase::setUnreachable(const QString &reason)
{
    std::lock_guard lock(m_stateLock);
    // Only a change is logged: the same reason twice gives one line, and the empty reason set
    // after each successful step gives none. The lock is held while logging, so log() must not
    // come back to unreachable().
    if (reason == m_unreachable)
        return;
    if (!reason.isEmpty())
        log(QStringLiteral("不能连接数据库：") + reason);
    else
        log(QStringLiteral("已经重新连接数据库"));
    m_unreachable = reason;
}

void SqlDepotDatabase::prepareOpened()
{
    // each new SQLite connection needs the schema's width checks and text collation
    if (m_connection.driverName() == QLatin1String("QSQLITE"))
        db::Database::prepareSqliteConnection(m_connection);
}

bool SqlDepotDatabase::reopen()
{
    // Started before the open, so the time spent failing counts: an open that takes 3 seconds to
    // fail leaves the next call free to try again at once. Success does not clear the reason here;
    // attempt() does so once the step has worked.
    m_sinceAttempt.start();
    m_connection.close();
    if (m_connection.open()) {
        prepareOpened();
        return true;
    }
    setUnreachable(m_connection.isValid() ? m_connection.lastError().text().trimmed()
                                          : QStringLiteral("No database connection"));
    return false;
}

// The step may run twice, so it must start by clearing what it collects. The second run follows a
// connection that broke during the first; there is no third.
void SqlDepotDatabase::attempt(const std::function<void()> &step)
{
    // If a new connection failed at 0 ms, a call at 400 ms gets the stored reason without touching
    // the network, and one at 1100 ms tries again.
    if (!unreachable().isEmpty()) {
        // not reached the last time: a new connection, at most once a second
        if ((m_sinceAttempt.isValid() && m_sinceAttempt.elapsed() < 1000) || !reopen())
            throw DatabaseUnreachable(unreachable());
    }
    try {
        step();
        setUnreachable(QString());
        return;
    } catch (const core::DatabaseError &e) {
        if (!db::Database::connectionBroken(m_connection))
            throw;   // the statement's own failure
        log(QStringLiteral("与数据库的连接中断：") + e.message());
    }
    // the server dropped the connection: a new one, and the step once more
    if (!reopen())
        throw DatabaseUnreachable(unreachable());
    try {
        step();
    } catch (const core::DatabaseError &e) {
        // Broken again straight after reconnecting: the reason is recorded, so later calls fall
        // under the one-second limit above.
        if (db::Database::connectionBroken(m_connection)) {
            setUnreachable(e.message().trimmed());
            throw DatabaseUnreachable(e.message());
        }
        throw;
    }
    setUnreachable(QString());
}

void SqlDepotDatabase::probe()
{
    try {
        attempt([this] {
            QSqlQuery query(m_connection);
            // Names no table, so it does not depend on the schema. Through attempt() it also
            // reconnects, not merely checks.
            if (!query.exec(QStringLiteral("SELECT 1")))
                fail(query);
        });
    } catch (const core::DatabaseError &) {
        // unreachable() says why
    }
}

QList<ActiveUser> SqlDepotDatabase::activeUsers()
{
    QString sql = QStringLiteral("SELECT USE_NAME, USE_ID FROM SYS_USER_TABLE WHERE STOP_RIGHT = :STOP_RIGHT");
    if (m_translate)
        sql = m_translate(sql);
    QList<ActiveUser> users;
    attempt([&] {
        // Drops rows read before the connection broke; a repeated step would otherwise list those
        // users twice.
        users.clear();
        QSqlQuery query(m_connection);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            fail(query);
        query.bindValue(QStringLiteral(":STOP_RIGHT"), QStringLiteral("有效"));
        if (!query.exec())
            fail(query);
        // Values are taken by position, so the SELECT must keep the name before the id.
        while (query.next())
            users.append({query.value(0).toString(), query.value(1).toString()});
    });
    return users;
}

// Returns the first column of each row, trimmed. The statement must call its parameter :ID, and a
// translation has to keep that name.
QStringList SqlDepotDatabase::column(const QString &statement, const QString &value)
{
    const QString sql = m_translate ? m_translate(statement) : statement;
    QStringList out;
    attempt([&] {
        out.clear();
        QSqlQuery query(m_connection);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            fail(query);
        query.bindValue(QStringLiteral(":ID"), value);
        if (!query.exec())
            fail(query);
        while (query.next())
            out.append(query.value(0).toString().trimmed());
    });
    return out;
}

// If either query throws, no list is returned, so queueRecordFiles queues nothing from half a
// result.
QStringList SqlDepotDatabase::detailFiles(const QString &detailRecordId)
{
    QStringList files = column(QStringLiteral(
        "SELECT FILE_RECORD_ID FROM ZQ_DARCHIVE_MASTER_FILE_TABLE WHERE DETAIL_RECORD_ID = :ID"), detailRecordId);
    files += column(QStringLiteral(
        "SELECT PICTURE_RECORD_ID FROM ZQ_DARCHIVE_MASTER_PICTURE_TABLE WHERE DETAIL_RECORD_ID = :ID"), detailRecordId);
    return files;
}

QStringList SqlDepotDatabase::archiveFiles(const QString &archiveRecordId)
{
    // Details are found only while the archive row still exists.
    const QStringList details = column(QStringLiteral(
        "SELECT DETAIL_RECORD_ID FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID IN "
        "(SELECT ARCHIVE_RECORD_ID FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = :ID)"),
        archiveRecordId);
    QStringList files;
    // Two queries for each detail: an archive with 3 details takes 1 + 3 × 2 + 2 = 9 statements,
    // each with its own reconnect.
    for (const QString &detail : details)
        files += detailFiles(detail);
    files += column(QStringLiteral(
        "SELECT FILE_RECORD_ID FROM ZQ_MARCHIVE_MASTER_FILE_TABLE WHERE ARCHIVE_RECORD_ID = :ID"), archiveRecordId);
    files += column(QStringLiteral(
        "SELECT PICTURE_RECORD_ID FROM ZQ_MARCHIVE_MASTER_PICTURE_TABLE WHERE ARCHIVE_RECORD_ID = :ID"), archiveRecordId);
    return files;
}

} // namespace depot
