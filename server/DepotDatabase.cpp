/*
 * Moves database calls from the calling threads onto one thread that owns the connection. A query
 * is wrapped as a job, put at the end of a queue and waited for through a future, so its caller
 * blocks until the result or exception comes back; a probe is queued without waiting. One mutex
 * guards the queue, both flags and the text of the last known state, which is read without
 * queueing.
 */
#include "server/DepotDatabase.h"

#include "platform/core/Exceptions.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

namespace depot {

namespace {
const QString kNoConnection = QStringLiteral("The file server has no database connection.");
}

struct OwnThreadDatabase::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void(DepotDatabase *)>> jobs;
    bool stopping = false;
    bool probeQueued = false;
    QString unreachable;   // what the database said after its last call
    std::thread thread;

    // Locks the mutex itself, so it must not be called with the mutex held.
    void post(std::function<void(DepotDatabase *)> job)
    {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }
    // After each call, on the worker's thread.
    void noteState(DepotDatabase *db)
    {
        const QString state = db ? db->unreachable() : kNoConnection;
        std::lock_guard lock(mutex);
        unreachable = state;
    }

    template <typename T>
    T run(std::function<T(DepotDatabase *)> job)
    {
        // std::function needs a copyable callable and a promise can only be moved, hence the
        // shared pointer.
        auto promise = std::make_shared<std::promise<T>>();
        std::future<T> result = promise->get_future();
        post([this, promise, job](DepotDatabase *db) {
            try {
                if (!db)
                    throw DatabaseUnreachable(kNoConnection);
                promise->set_value(job(db));
            } catch (...) {
                // get() rethrows this in the caller, and the worker thread goes on to its next
                // job.
                promise->set_exception(std::current_exception());
            }
            noteState(db);
        });
        return result.get();
    }
};

OwnThreadDatabase::OwnThreadDatabase(std::function<std::unique_ptr<DepotDatabase>()> factory)
    : m_worker(std::make_unique<Worker>())
{
    Worker *w = m_worker.get();
    w->thread = std::thread([w, factory] {
        std::unique_ptr<DepotDatabase> db;
        try {
            db = factory();
        } catch (...) {
            db.reset();   // every call then fails as a database error
        }
        w->noteState(db.get());
        for (;;) {
            std::function<void(DepotDatabase *)> job;
            {
                std::unique_lock lock(w->mutex);
                w->wake.wait(lock, [w] { return w->stopping || !w->jobs.empty(); });
                // Stopping ends the loop only once the queue is empty, so jobs already queued
                // still run and their callers get an answer.
                if (w->jobs.empty())
                    break;
                job = std::move(w->jobs.front());
                w->jobs.pop_front();
            }
            // Run without the lock: a slow query holds up neither post() nor unreachable().
            job(db.get());
        }
        db.reset();   // closed on the thread that opened it
    });
}

OwnThreadDatabase::~OwnThreadDatabase()
{
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->stopping = true;
    }
    m_worker->wake.notify_one();
    // The join comes before Worker is freed, because the thread uses it through a plain pointer.
    m_worker->thread.join();
}

QList<ActiveUser> OwnThreadDatabase::activeUsers()
{
    return m_worker->run<QList<ActiveUser>>([](DepotDatabase *db) { return db->activeUsers(); });
}

QStringList OwnThreadDatabase::archiveFiles(const QString &archiveRecordId)
{
    return m_worker->run<QStringList>([archiveRecordId](DepotDatabase *db) { return db->archiveFiles(archiveRecordId); });
}

QStringList OwnThreadDatabase::detailFiles(const QString &detailRecordId)
{
    return m_worker->run<QStringList>([detailRecordId](DepotDatabase *db) { return db->detailFiles(detailRecordId); });
}

QString OwnThreadDatabase::unreachable() const
{
    std::lock_guard lock(m_worker->mutex);
    return m_worker->unreachable;
}

void OwnThreadDatabase::probe()
{
    Worker *w = m_worker.get();
    {
        std::lock_guard lock(w->mutex);
        if (w->probeQueued)
            return;
        w->probeQueued = true;
    }
    w->post([w](DepotDatabase *db) {
        {
            // Cleared before the probe runs, so that one asked for meanwhile is queued instead of
            // dropped.
            std::lock_guard lock(w->mutex);
            w->probeQueued = false;
        }
        if (db)
            db->probe();
        w->noteState(db);
    });
}

} // namespace depot
