#include "tests/support/Postgres.h"

namespace testsupport {

PostgresServer postgres()
{
    PostgresServer s;
    s.host = qEnvironmentVariable("DOSSARO_TEST_PG_HOST", QStringLiteral("127.0.0.1"));
    s.port = qEnvironmentVariableIntValue("DOSSARO_TEST_PG_PORT");
    s.user = qEnvironmentVariable("DOSSARO_TEST_PG_USER", QStringLiteral("postgres"));
    return s;
}

bool inCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

} // namespace testsupport
