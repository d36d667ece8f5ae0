// The file server under crowds of connections that never send a whole command line (idle ones,
// trickling ones, one address with hundreds, a full table), from many loopback addresses as from
// many desktops, while one desktop's client routines save and fetch a document on the test's own
// database.
#include "DepotFixture.h"

#include "lib/SchemaUnit.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"
#include "tests/support/fileserver/FileServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <numeric>
#include <poll.h>
#include <sys/resource.h>
#include <thread>

using namespace depottest;

namespace {

// A crowd of raw connections on a thread of its own, opened one after another from
// 127.0.0.<firstHost> on (`hosts` addresses in turn). Idle ones send nothing; trickling ones send
// one byte every trickleMs, of an endless line or of lines the protocol ignores. With `reopen`
// each one the server closes is opened again (at most 100 every 50 ms), so that the crowd keeps
// trying to hold its number.
class Flood {
public:
    struct Options {
        int idle = 0;
        int trickling = 0;
        int firstHost = 2;
        int hosts = 100;
        int trickleMs = 1000;
        bool reopen = false;
    };

    Flood(quint16 port, Options options) : m_port(port), m_options(options)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Flood()
    {
        m_stop = true;
        m_thread.join();
        for (const Connection &c : m_connections)
            if (c.fd >= 0)
                ::close(c.fd);
    }
    int size() const { return m_options.idle + m_options.trickling; }
    int opened() const { return m_opened; }        // by the first round of opening
    int open() const { return m_open; }            // now
    int failed() const { return m_failed; }        // could not be opened
    int closedByServer() const { return m_closed; }
    // The first round's connections that the server has closed, by the order of their opening.
    std::vector<int> closedOnes() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<int> ones = m_closedOnes;
        std::sort(ones.begin(), ones.end());
        return ones;
    }

private:
    struct Connection {
        int fd = -1;
        bool trickling = false;
        qint64 nextByte = 0;
        int sent = 0;
        bool reopened = false;
    };

    bool connect(Connection &c, int index)
    {
        c.fd = connectFrom(m_options.firstHost + index % m_options.hosts, m_port);
        if (c.fd < 0)
            return false;
        ::fcntl(c.fd, F_SETFL, ::fcntl(c.fd, F_GETFL, 0) | O_NONBLOCK);
        c.sent = 0;
        c.nextByte = m_clock.elapsed() + m_options.trickleMs;
        ++m_open;
        return true;
    }
    void closed(Connection &c, int index)
    {
        ::close(c.fd);
        c.fd = -1;
        --m_open;
        ++m_closed;
        if (!c.reopened) {
            std::lock_guard lock(m_mutex);
            m_closedOnes.push_back(index);
        }
    }
    void run()
    {
        m_clock.start();
        m_connections.resize(size_t(size()));
        for (int i = 0; i < size() && !m_stop; ++i) {
            m_connections[size_t(i)].trickling = i >= m_options.idle;
            if (!connect(m_connections[size_t(i)], i))
                ++m_failed;
            ++m_opened;
        }
        const QByteArray noise = "HI\r\n";
        std::vector<pollfd> fds;
        std::vector<int> of;
        qint64 nextReopen = 0;
        while (!m_stop) {
            fds.clear();
            of.clear();
            for (int i = 0; i < size(); ++i) {
                if (m_connections[size_t(i)].fd >= 0) {
                    fds.push_back(pollfd{m_connections[size_t(i)].fd, POLLIN, 0});
                    of.push_back(i);
                }
            }
            ::poll(fds.data(), nfds_t(fds.size()), 20);
            for (size_t k = 0; k < fds.size(); ++k) {
                if (!fds[k].revents)
                    continue;
                char bytes[64];
                const ssize_t r = ::recv(fds[k].fd, bytes, sizeof bytes, MSG_DONTWAIT);
                if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR))
                    closed(m_connections[size_t(of[k])], of[k]);
            }
            const qint64 now = m_clock.elapsed();
            for (int i = 0; i < size(); ++i) {
                Connection &c = m_connections[size_t(i)];
                if (c.fd < 0 || !c.trickling || now < c.nextByte)
                    continue;
                // even ones an endless command line, odd ones lines before a command
                const char byte = i % 2 ? noise[c.sent % noise.size()] : (c.sent < 2 ? '|' : 'X');
                if (::send(c.fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno != EAGAIN)
                    closed(c, i);
                ++c.sent;
                c.nextByte = now + m_options.trickleMs;
            }
            if (m_options.reopen && now >= nextReopen) {
                nextReopen = now + 50;
                int reopened = 0;
                for (int i = 0; i < size() && reopened < 100; ++i) {
                    Connection &c = m_connections[size_t(i)];
                    if (c.fd < 0 && connect(c, i)) {
                        c.reopened = true;
                        ++reopened;
                    }
                }
            }
        }
    }

    const quint16 m_port;
    const Options m_options;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_opened{0}, m_open{0}, m_failed{0}, m_closed{0};
    mutable std::mutex m_mutex;
    std::vector<int> m_closedOnes;
    std::vector<Connection> m_connections;   // the crowd's thread's own
    QElapsedTimer m_clock;
};

// Room in this process for a crowd and the server's side of it.
bool roomForDescriptors(rlim_t wanted)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur >= wanted)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        return false;
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Generous: a client served at all is served in well under a second; the client's own time-outs
// are five seconds a read.
constexpr qint64 ServedWithinMs = 10000;
constexpr int Table = depot::DocumentService::MaxConnections;
constexpr int PerPeer = depot::DocumentService::MaxConnectionsPerPeer;

class FileServerFlood : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(roomForDescriptors(3 * Table)) << "the test needs " << 3 * Table << " descriptors";
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        database = testsupport::TestDatabase::create(GetParam());
        {
            testsupport::Responder quiet;
            ASSERT_TRUE(CreateSchema(database->database()));
        }
        database->exec("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                       "VALUES ('001', 'tester', 'x', '否', '有效')");
        server = std::make_unique<testsupport::FileServer>();
        session = std::make_unique<ClientSession>(server->port());
        // as the program's client has them
        session->client.setReadTimeout(5000);
        session->client.setConnectTimeout(5000);
    }
    int open() const
    {
        const int n = server->service().openConnections();
        mostOpen = std::max(mostOpen, n);
        return n;
    }
    bool openSettles(int n, int ms = 30000) const
    {
        return waitUntil([&] { return open() == n; }, ms);
    }
    // The desktop saves a document and fetches it back, each served within the bound.
    void saveAndFetch(const QString &id)
    {
        SCOPED_TRACE(id.toStdString());
        const QByteArray bytes = pattern(100000, int(qHash(id)));
        session->write(QStringLiteral("up.bin"), bytes);
        testsupport::Responder responder;   // any message fails the test with its text
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(FileServerSave(session->client, session->local(QStringLiteral("up.bin")), id));
        EXPECT_LT(t.elapsed(), ServedWithinMs);
        t.restart();
        EXPECT_TRUE(FileServerReceive(session->client, session->local(QStringLiteral("down.bin")), id));
        EXPECT_LT(t.elapsed(), ServedWithinMs);
        EXPECT_EQ(session->read(QStringLiteral("down.bin")), bytes);
        open();
    }

    std::unique_ptr<testsupport::TestDatabase> database;
    std::unique_ptr<testsupport::FileServer> server;
    std::unique_ptr<ClientSession> session;
    mutable int mostOpen = 0;
};

// More idle or trickling connections than the table holds, opened again as the server closes
// them, from a hundred addresses.
TEST_P(FileServerFlood, ThousandsOfIdleOrTricklingConnectionsLeaveSaveAndSendServed)
{
    struct Case { const char *name; int idle; int trickling; };
    const QList<Case> cases = {{"idle", 4300, 0}, {"trickling", 0, 4300}};
    const int threadsBefore = threadsOfThisProcess();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Flood::Options options;
        options.idle = c.idle;
        options.trickling = c.trickling;
        options.reopen = true;
        Flood flood(server->port(), options);
        for (int round = 0; round < 3; ++round) {
            // the crowd holds the whole table, then the desktop works
            ASSERT_TRUE(openSettles(Table)) << open() << " open, " << flood.open() << " held by the crowd";
            saveAndFetch(QStringLiteral("%1%2").arg(QLatin1String(c.name)).arg(round));
            QThread::msleep(2000);   // the crowd goes on meanwhile, through the deadlines of its lines
        }
        EXPECT_EQ(flood.failed(), 0);
        EXPECT_GT(flood.closedByServer(), options.idle + options.trickling - Table);
    }
    // what the server spends stays bounded: one thread for the crowds, the workers, its table
    EXPECT_LE(threadsOfThisProcess(), threadsBefore + 1 + depot::DocumentService::Workers);
    EXPECT_LE(mostOpen, Table);
}

// One address opens hundreds: it keeps its newest share, the rest is closed and told once; a
// client of its own still gets in.
TEST_P(FileServerFlood, OnePeerWithHundredsOfConnectionsHoldsOnlyItsShare)
{
    LogLines log;
    Flood::Options options;
    options.idle = 600;
    options.firstHost = 1;   // 127.0.0.1, the desktop's own address
    options.hosts = 1;
    Flood flood(server->port(), options);
    ASSERT_TRUE(waitUntil([&] { return flood.opened() == options.idle; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return flood.closedByServer() == options.idle - PerPeer; }, 30000))
        << flood.closedByServer();
    ASSERT_TRUE(openSettles(PerPeer));
    std::vector<int> oldest(size_t(options.idle - PerPeer));
    std::iota(oldest.begin(), oldest.end(), 0);
    EXPECT_EQ(flood.closedOnes(), oldest);
    saveAndFetch(QStringLiteral("P1"));
    EXPECT_EQ(log.lines().filter(QStringLiteral("Connections from 127.0.0.1 closed")),
              QStringList{QStringLiteral("Connections from 127.0.0.1 closed: 1 over the limit of %1 open at once from one address")
                              .arg(PerPeer)});
    EXPECT_LE(mostOpen, PerPeer);
}

// The table full of connections that wait for their lines (none expires here): the next client
// takes the place of the oldest.
TEST_P(FileServerFlood, AFullTableOfWaitingConnectionsMakesRoomForARealClient)
{
    server->service().setCommandLineDeadline(120000);
    server->service().setIdleTimeout(120000);
    Flood::Options options;
    options.idle = Table;
    Flood flood(server->port(), options);
    ASSERT_TRUE(openSettles(Table)) << open();
    saveAndFetch(QStringLiteral("T1"));
    // the save's connection made room, the fetch's too when the save's was still open: what the
    // crowd lost is what the table misses once the desktop is done
    ASSERT_TRUE(waitUntil([&] { return flood.closedByServer() >= 1 && open() == Table - flood.closedByServer(); }, 10000))
        << flood.closedByServer() << " closed, " << open() << " open";
    const std::vector<int> closed = flood.closedOnes();
    ASSERT_GE(closed.size(), 1u);
    ASSERT_LE(closed.size(), 2u);
    EXPECT_EQ(closed.front(), 0);
    EXPECT_EQ(closed.back(), int(closed.size()) - 1);
    EXPECT_LE(mostOpen, Table);
}

// Connections that trickle their line (or lines before it) a byte at a time keep no place past
// the line's deadline, though every byte starts the idle time-out again.
TEST_P(FileServerFlood, TricklingConnectionsAreClosedAtTheDeadlineOfTheirCommandLine)
{
    server->service().setCommandLineDeadline(1000);
    Flood::Options options;
    options.trickling = 1000;
    options.hosts = 20;
    options.trickleMs = 300;   // the endless lines stay within the line length for half a minute
    Flood flood(server->port(), options);
    ASSERT_TRUE(waitUntil([&] { return flood.opened() == options.trickling; }, 30000));
    saveAndFetch(QStringLiteral("D1"));
    EXPECT_TRUE(waitUntil([&] { return flood.closedByServer() == options.trickling; }, 20000))
        << flood.closedByServer() << " of " << options.trickling << " closed";
    EXPECT_EQ(flood.failed(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, FileServerFlood, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) { return info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL"; });

} // namespace
