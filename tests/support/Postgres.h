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
