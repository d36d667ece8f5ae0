#pragma once
// The file server's database work on one Qt SQL connection: the user check and the ids of a
// record's stored files. Every value is a bound parameter. The connection must belong to the
// thread that calls (see OwnThreadDatabase).

#include "server/DepotDatabase.h"

#include <QSqlDatabase>
#include <functional>
#include <memory>

namespace depot {

class SqlDepotDatabase : public DepotDatabase {
public:
    // `translate` turns the statements (written in the system's dialect) into the backend's; the
    // statements here are plain enough that the identity serves SQLite and PostgreSQL alike.
    explicit SqlDepotDatabase(QSqlDatabase connection,
                              std::function<QString(const QString &)> translate = {});

    ~SqlDepotDatabase() override;

    // A copy of an open connection, made and opened on the calling thread, closed and removed
    // with this object. Throws core::DatabaseError when it cannot be opened.
    static std::unique_ptr<SqlDepotDatabase> cloneOf(const QString &connectionName);

    QList<ActiveUser> activeUsers() override;
    QStringList archiveFiles(const QString &archiveRecordId) override;
    QStringList detailFiles(const QString &detailRecordId) override;

private:
    QStringList column(const QString &sql, const QString &value);

    QSqlDatabase m_connection;
    QString m_ownedName;
    std::function<QString(const QString &)> m_translate;
};

} // namespace depot
