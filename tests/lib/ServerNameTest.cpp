#include "lib/DMUnit.h"

#include <gtest/gtest.h>

// The retry by resolved address keeps what follows the host: an instance or a port. Both
// programs split the stored server name the same way.
TEST(ServerName, SplitsHostFromInstanceOrPort)
{
    struct Case { const char *name; const char *host; const char *suffix; };
    const Case cases[] = {
        {"archive-server", "archive-server", ""},
        {"archive-server\\SQLEXPRESS", "archive-server", "\\SQLEXPRESS"},
        {"db.office.lan:5432", "db.office.lan", ":5432"},
        {" 10.0.0.5 : 5433 ", "10.0.0.5", ": 5433"},
        {"host:name", "host:name", ""},          // not a port: the whole name is the host
        {"host\\inst:1", "host", "\\inst:1"},
    };
    for (const Case &c : cases) {
        QString host, suffix;
        SplitServerName(QString::fromUtf8(c.name), host, suffix);
        EXPECT_EQ(host, QString::fromUtf8(c.host)) << c.name;
        EXPECT_EQ(suffix, QString::fromUtf8(c.suffix)) << c.name;
    }
}

// The address the file server is reached at: the host part resolved, the rest kept.
TEST(ServerName, ResolvesTheHostAndKeepsTheInstanceOrPort)
{
    struct Case { const char *name; const char *address; };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"127.0.0.1:5433", "127.0.0.1:5433"},
        {"localhost\\SQLEXPRESS", "127.0.0.1\\SQLEXPRESS"},
        {" localhost ", "127.0.0.1"},
        {"no-such-host.invalid", ""},
        {"no-such-host.invalid:5433", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResolveServerAddress(QString::fromUtf8(c.name)), QString::fromUtf8(c.address)) << c.name;
}
