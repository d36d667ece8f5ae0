#pragma once
// The throwaway PostgreSQL server that ./test starts: its connection comes in the environment
// (DOSSARO_TEST_PG_HOST, DOSSARO_TEST_PG_PORT, DOSSARO_TEST_PG_USER). Outside CI a test that
// needs it is skipped when none runs; in CI (CI=true) a missing server is a failure.

#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

struct PostgresServer {
    QString host;
    int port = 0;
    QString user;
    bool available() const { return port > 0; }
    // "host:port", as a server name of the connection settings.
    QString serverName() const { return host + QLatin1Char(':') + QString::number(port); }
};

PostgresServer postgres();
bool inCi();

// What a restart of the server does to the sessions of one database (folded to lower case):
// ended from a connection of its own, and gone when this returns true. The tests beside it on
// the same server go on.
bool dropSessions(const QString &database);

// Ends the sessions of a database as soon as one of them waits for a lock, from a thread of its
// own (within ten seconds): the server dropping a connection while it works on a statement. The
// waiting sessions end first, so that the lock is never released to them.
// join() says whether it did.
class LockWaitDropper {
public:
    explicit LockWaitDropper(const QString &database);
    ~LockWaitDropper();
    bool join();

private:
    struct Run;
    Run *m_run;
};

} // namespace testsupport

// Use at the top of a test (or SetUp) that needs PostgreSQL.
#define REQUIRE_POSTGRES()                                                                  \
    do {                                                                                    \
        if (!::testsupport::postgres().available()) {                                       \
            if (::testsupport::inCi())                                                      \
                FAIL() << "PostgreSQL is required in CI but DOSSARO_TEST_PG_PORT is unset"; \
            GTEST_SKIP() << "no PostgreSQL (run ./test)";                                   \
        }                                                                                   \
    } while (0)
