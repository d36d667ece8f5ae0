#pragma once
// The database work of the file server, behind a small interface so that the protocol, the
// slots and the deletion queues do not depend on how the database is reached. All calls may
// throw core::Error when the database fails.

#include "platform/core/Exceptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace depot {

// The database cannot be reached now (the server is down or restarting); the message is its
// reason. The service refuses the request the protocol's way instead of closing without a word.
class DatabaseUnreachable : public core::DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

struct ActiveUser {
    QString name;   // USE_NAME
    QString id;     // USE_ID
};

class DepotDatabase {
public:
    virtual ~DepotDatabase() = default;
    // Users whose STOP_RIGHT is "有效".
    virtual QList<ActiveUser> activeUsers() = 0;
    // Stored files of an archive (ARCHIVE_RECORD_ID): every detail's documents then pictures,
    // detail by detail, then the archive's own documents then pictures.
    virtual QStringList archiveFiles(const QString &archiveRecordId) = 0;
    // Stored files of a detail record (DETAIL_RECORD_ID): documents then pictures.
    virtual QStringList detailFiles(const QString &detailRecordId) = 0;
    // Why the database could not be reached the last time it was asked; empty while it answers.
    // Callable from any thread.
    virtual QString unreachable() const { return {}; }
    // Asks the database whether it answers (connecting anew when it did not), so that
    // unreachable() follows it without a request; need not wait for the answer.
    virtual void probe() {}
};

// Runs another DepotDatabase on a thread of its own: the inner object is made by the factory on
// that thread (a database connection belongs to the thread that opened it) and every call is
// carried out there, one after another.
class OwnThreadDatabase : public DepotDatabase {
public:
    explicit OwnThreadDatabase(std::function<std::unique_ptr<DepotDatabase>()> factory);
    ~OwnThreadDatabase() override;

    QList<ActiveUser> activeUsers() override;
    QStringList archiveFiles(const QString &archiveRecordId) override;
    QStringList detailFiles(const QString &detailRecordId) override;
    // What the inner database said after its last call (without waiting for a running one).
    QString unreachable() const override;
    // Queued behind the calls waiting, unless a probe is waiting already; returns at once.
    void probe() override;

private:
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace depot
