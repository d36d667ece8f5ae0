/*
 * Reads the test server's address from the environment and ends the sessions of one database
 * through a separate connection to the same server. onServer lends a short-lived connection to a
 * callback, and the helpers below it count and end sessions through pg_stat_activity. dropSessions
 * works on the caller's thread; LockWaitDropper works on a thread it owns and hands the outcome
 * back through join().
 */
#include "tests/support/Postgres.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

namespace testsupport {

PostgresServer postgres()
{
    PostgresServer s;
    s.host = qEnvironmentVariable("DOSSARO_TEST_PG_HOST", QStringLiteral("127.0.0.1"));
    // An unset or non-numeric port reads as 0, which makes available() false.
    s.port = qEnvironmentVariableIntValue("DOSSARO_TEST_PG_PORT");
    s.user = qEnvironmentVariable("DOSSARO_TEST_PG_USER", QStringLiteral("postgres"));
    return s;
}

bool inCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

namespace {

// A connection to the server's maintenance database under a name of its own, for the calling
// thread; `work` runs on it while it is open.
bool onServer(const std::function<bool(QSqlDatabase &)> &work)
{
    // Atomic because LockWaitDropper's thread can be in here while the test's own thread calls
    // dropSessions; Qt connection names must not collide.
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("DossaroTestServerSide%1").arg(++counter);
    bool done = false;
    {
        const PostgresServer pg = postgres();
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        c.setHostName(pg.host);
        c.setPort(pg.port);
        c.setUserName(pg.user);
        c.setDatabaseName(QStringLiteral("postgres"));
        if (c.open()) done = work(c);
        c.close();
    }
    // The handle c has gone out of scope with the block above; Qt requires that before a
    // connection is removed.
    QSqlDatabase::removeDatabase(name);
    return done;
}

// Returns -1 when the query fails, so a "> 0" wait loop stops while an "== 0" check still reports
// failure. The condition is pasted into the SQL as it stands, so pass literals only.
int sessionsOf(QSqlDatabase &c, const QString &database, const char *condition = "")
{
    QSqlQuery q(c);
    q.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ?") + QString::fromLatin1(condition));
    q.addBindValue(database.toLower());
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// True means that at least one session matched, not that it has ended: the backend is only
// signalled, which is why callers poll sessionsOf afterwards.
bool terminate(QSqlDatabase &c, const QString &database, const char *condition = "")
{
    QSqlQuery q(c);
    q.prepare(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ?")
              + QString::fromLatin1(condition));
    q.addBindValue(database.toLower());
    return q.exec() && q.next();
}

} // namespace

bool dropSessions(const QString &database)
{
    return onServer([&](QSqlDatabase &c) {
        // The result is ignored because having no session to end is a success too.
        terminate(c, database);
        QElapsedTimer t;
        t.start();
        while (sessionsOf(c, database) > 0 && t.elapsed() < 5000) QThread::msleep(10);
        return sessionsOf(c, database) == 0;
    });
}

struct LockWaitDropper::Run {
    std::atomic<bool> dropped{false};
    std::thread thread;
};

LockWaitDropper::LockWaitDropper(const QString &database) : m_run(new Run)
{
    // The thread captures the Run pointer and a copy of the name, since the constructor's
    // reference may be gone before the thread reads it.
    Run *run = m_run;
    run->thread = std::thread([run, database] {
        onServer([&](QSqlDatabase &c) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 10000) {
                if (sessionsOf(c, database, " AND wait_event_type = 'Lock'") > 0) {
                    // The waiting sessions go first and are gone before the one holding the
                    // lock goes: ended at once, the holder could release the lock before the
                    // waiter's end reached it, and its statement would finish after all.
                    run->dropped = terminate(c, database, " AND wait_event_type = 'Lock'");
                    QElapsedTimer gone;
                    gone.start();
                    while (sessionsOf(c, database, " AND wait_event_type = 'Lock'") > 0 && gone.elapsed() < 5000)
                        QThread::msleep(5);
                    // terminate stands on the left of && so that the lock holder is ended even if
                    // the first call matched nothing.
                    run->dropped = terminate(c, database) && run->dropped;
                    break;
                }
                QThread::msleep(20);
            }
            return true;
        });
    });
}

LockWaitDropper::~LockWaitDropper()
{
    // The thread writes to Run, and destroying a joinable std::thread aborts the program, so the
    // join comes before the delete.
    join();
    delete m_run;
}

bool LockWaitDropper::join()
{
    if (m_run->thread.joinable()) m_run->thread.join();
    return m_run->dropped;
}

} // namespace testsupport
