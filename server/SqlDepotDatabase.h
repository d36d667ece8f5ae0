#pragma once
// The file server's database work on one Qt SQL connection: the user check and the ids of a
// record's stored files. Every value is a bound parameter. The connection must belong to the
// thread that calls (see OwnThreadDatabase).
//
// A connection that the server dropped (a restart) is opened again and the statement repeated;
// while that does not work, every call raises DatabaseUnreachable with the reason (a new
// connection is tried at most once a second), the reason goes to standard error once, and the
// first call that reaches the database again says so there too.

#include "server/DepotDatabase.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <functional>
#include <memory>
#include <mutex>

namespace depot {

class SqlDepotDatabase : public DepotDatabase {
public:
    // `translate` turns the statements (written in the system's dialect) into the backend's; the
    // statements here are plain enough that the identity serves SQLite and PostgreSQL alike.
    explicit SqlDepotDatabase(QSqlDatabase connection,
                              std::function<QString(const QString &)> translate = {});

    ~SqlDepotDatabase() override;

    // A copy of an open connection, made and opened on the calling thread, closed and removed
    // with this object. When it cannot be opened now, the calls try again (and fail with
    // DatabaseUnreachable until it can).
    static std::unique_ptr<SqlDepotDatabase> cloneOf(const QString &connectionName);

    QList<ActiveUser> activeUsers() override;
    QStringList archiveFiles(const QString &archiveRecordId) override;
    QStringList detailFiles(const QString &detailRecordId) override;
    QString unreachable() const override;
    void probe() override;

private:
    QStringList column(const QString &sql, const QString &value);
    // Runs a step of statements on the connection, with the new connection described above.
    void attempt(const std::function<void()> &step);
    bool reopen();
    void prepareOpened();
    void setUnreachable(const QString &reason);

    QSqlDatabase m_connection;
    QString m_ownedName;
    std::function<QString(const QString &)> m_translate;
    mutable std::mutex m_stateLock;
    QString m_unreachable;   // under m_stateLock
    QElapsedTimer m_sinceAttempt;   // since a new connection was last tried
};

} // namespace depot
