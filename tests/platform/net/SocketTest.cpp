// Blocking sockets with time-outs and the server with its bounded threads.
#include "platform/net/Socket.h"
#include "platform/net/TcpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <QDir>
#include <atomic>
#include <mutex>

namespace {

using net::ConnectionError;

net::ConnectionError::Reason failure(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const ConnectionError &e) {
        return e.reason();
    }
    ADD_FAILURE() << "no failure";
    return ConnectionError::NotConnected;
}

TEST(Socket, LinesBlocksAndTheirFailures)
{
    // The server sends a script of chunks, then waits for the client to close.
    net::TcpServer server([](net::Socket &s) {
        s.write(QByteArray("one\r\ntw"));
        QThread::msleep(30);
        s.write(QByteArray("o\nthree\r"));
        QThread::msleep(30);
        s.write(QByteArray("\n") + QByteArray(70000, 'x'));
        s.setReadTimeout(5000);
        try { s.readLine(); } catch (...) {}
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    net::Socket client;
    ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.1"), server.port(), 2000));
    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(client.readLine(), "one");
    EXPECT_EQ(client.readLine(), "two");      // split across segments, LF alone
    EXPECT_EQ(client.readLine(), "three");    // CR and LF in different segments
    EXPECT_EQ(client.readExact(70000), QByteArray(70000, 'x'));
    client.setReadTimeout(200);
    EXPECT_EQ(failure([&] { client.readLine(); }), ConnectionError::TimedOut);
    client.close();
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(failure([&] { client.readLine(); }), ConnectionError::NotConnected);
}

// Held writes go out before the socket waits for its peer and when it closes, in their order,
// also when a long write follows them.
TEST(Socket, HeldWritesGoOutBeforeAReadAndAtTheClose)
{
    net::TcpServer server([](net::Socket &s) {
        s.setReadTimeout(5000);
        s.setHoldWrites(true);
        s.writeLine("USE_OK");
        s.writeLine("BEGIN");
        if (s.readLine() != "size")   // the peer answers only what it has been sent
            return;
        s.writeLine("0");
        s.write(QByteArray(70000, 'x'));
        s.writeLine("END");
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    net::Socket client;
    client.setReadTimeout(3000);
    ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.1"), server.port(), 2000));
    EXPECT_EQ(client.readLine(), "USE_OK");
    EXPECT_EQ(client.readLine(), "BEGIN");
    client.writeLine("size");
    EXPECT_EQ(client.readLine(), "0");
    EXPECT_EQ(client.readExact(70000), QByteArray(70000, 'x'));
    EXPECT_EQ(client.readLine(), "END");   // held until the handler returned and the socket closed
    EXPECT_EQ(failure([&] { client.readLine(); }), ConnectionError::Lost);
}

// Held lines and a write far larger than the system's buffers reach a peer that reads slowly, in
// their order: the long write waits for the peer (each pause is shorter than the time-out) and
// the held line before it is not overtaken.
TEST(Socket, HeldWritesReachASlowReaderInOrder)
{
    const QByteArray big = [] {
        QByteArray b(8 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < b.size(); ++i)
            b[i] = char(i * 7 + i / 4096);
        return b;
    }();
    net::TcpServer server([&big](net::Socket &s) {
        s.setReadTimeout(2000);
        s.setHoldWrites(true);
        s.writeLine("BEGIN");
        s.write(big);
        s.writeLine("1");
        s.writeLine("2");
        if (s.readLine() == "more")
            s.writeLine("END");
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    net::Socket client;
    client.setReadTimeout(3000);
    ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.1"), server.port(), 2000));
    QThread::msleep(100);
    EXPECT_EQ(client.readLine(), "BEGIN");
    QByteArray got;
    while (got.size() < big.size()) {
        got += client.readExact(qMin<qsizetype>(big.size() - got.size(), 512 * 1024));
        QThread::msleep(20);
    }
    EXPECT_TRUE(got == big);
    EXPECT_EQ(client.readLine(), "1");
    EXPECT_EQ(client.readLine(), "2");
    client.writeLine("more");
    EXPECT_EQ(client.readLine(), "END");
}

TEST(Socket, PeerClosingAndOverLongLines)
{
    net::TcpServer server([](net::Socket &s) {
        s.setReadTimeout(3000);
        s.setMaxLineLength(10);
        try {
            const QByteArray line = s.readLine();
            s.writeLine("got " + line);
        } catch (const ConnectionError &e) {
            s.writeLine(e.reason() == ConnectionError::LineTooLong ? "too long" : "other");
        }
        s.write(QByteArray("partial"));   // no line end before the close
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    for (const auto &[sent, reply] : std::vector<std::pair<QByteArray, QByteArray>>{
             {"0123456789", "got 0123456789"}, {"0123456789A", "too long"}, {QByteArray(100, 'y'), "too long"}}) {
        net::Socket client;
        ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.1"), server.port(), 2000));
        client.writeLine(sent);
        EXPECT_EQ(client.readLine(), reply);
        EXPECT_EQ(failure([&] { client.readLine(); }), ConnectionError::Lost);
    }
}

TEST(Socket, ConnectFailsWhereNobodyListens)
{
    quint16 port = 0;
    {
        net::TcpServer probe([](net::Socket &) {});
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.port();
    }
    net::TcpClient client;
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(port);
    EXPECT_FALSE(client.connectToHost());
    client.setHost(QString());
    EXPECT_FALSE(client.connectToHost());
    EXPECT_EQ(client.connectTimeout(), 5000);
    EXPECT_EQ(client.readTimeout(), 5000);
}

TEST(Socket, WaitingOnTheGuiThreadKeepsEventsFlowing)
{
    net::TcpServer server([](net::Socket &s) {
        QThread::msleep(400);
        s.writeLine("late");
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    net::Socket client;   // made on the GUI thread: it passes through the event loop while waiting
    ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.1"), server.port(), 2000));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    EXPECT_EQ(client.readLine(), "late");
    EXPECT_GE(ticks, 5);
}

TEST(Socket, AReplyReadByTheEventLoopBeforeThePeerClosedIsNotLost)
{
    // The server answers and closes while the GUI thread is inside the event loop between two
    // waits: the loop takes the reply into the socket's buffer and sees the close. The waiting
    // read must still return the reply.
    std::atomic<bool> answer{false};
    std::atomic<bool> answered{false};
    net::TcpServer server([&](net::Socket &s) {
        while (!answer)
            QThread::msleep(1);
        s.writeLine("USE_OK");
        s.writeLine("DELETE_END");
        answered = true;
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    net::Socket client;   // on the GUI thread: it passes through the event loop while waiting
    ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.1"), server.port(), 2000));
    QTimer::singleShot(0, [&] {
        // Runs inside the client's first pass through the event loop.
        answer = true;
        QElapsedTimer t;
        t.start();
        while (!answered && t.elapsed() < 5000)
            QThread::msleep(1);
        while (client.isConnected() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    });
    EXPECT_EQ(client.readLine(), "USE_OK");
    EXPECT_EQ(client.readLine(), "DELETE_END");
    EXPECT_EQ(failure([&] { client.readLine(); }), ConnectionError::Lost);
}

TEST(TcpServer, ConnectionsAreServedAtOnceAndStopBreaksThem)
{
    std::atomic<int> inside{0};
    std::atomic<int> peak{0};
    net::TcpServer server([&](net::Socket &s) {
        const int now = ++inside;
        int seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {}
        s.setReadTimeout(60000);
        try { s.readLine(); } catch (...) {}
        --inside;
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    std::vector<std::unique_ptr<net::Socket>> clients;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<net::Socket>());
        ASSERT_TRUE(clients.back()->connectTo(QStringLiteral("127.0.0.1"), server.port(), 2000));
    }
    QElapsedTimer t;
    t.start();
    while (inside.load() < 20 && t.elapsed() < 5000)
        QThread::msleep(5);
    EXPECT_EQ(inside.load(), 20);
    EXPECT_EQ(server.openConnections(), 20);
    server.stop();   // does not wait for the 60-second reads
    EXPECT_EQ(inside.load(), 0);
    EXPECT_EQ(peak.load(), 20);
    EXPECT_FALSE(server.isListening());
    net::TcpServer other([](net::Socket &) {});
    EXPECT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    net::TcpServer clash([](net::Socket &) {});
    EXPECT_FALSE(clash.listen(QHostAddress::LocalHost, other.port()));
}

} // namespace

namespace {

TEST(TcpServer, LimitsBoundTheWorkersAndTheOpenConnections)
{
    std::atomic<int> inside{0};
    QStringList log;
    std::mutex logMutex;
    net::TcpServer server([&](net::Socket &s) {
        s.setReadTimeout(10000);
        ++inside;
        try {
            s.writeLine("served " + s.readLine());
            s.readLine();   // holds its worker until the client closes
        } catch (...) {}
        --inside;
    });
    net::TcpServer::Limits limits;
    limits.workers = 3;
    limits.maxConnections = 10;
    server.setLimits(limits);
    server.onLog = [&](const QString &m) { std::lock_guard lock(logMutex); log << m; };
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    std::vector<std::unique_ptr<net::Socket>> clients;
    for (int i = 0; i < 10; ++i) {
        clients.push_back(std::make_unique<net::Socket>());
        ASSERT_TRUE(clients.back()->connectTo(QStringLiteral("127.0.0.1"), server.port(), 2000));
        clients.back()->writeLine(QByteArray::number(i));
    }
    QElapsedTimer t;
    t.start();
    while (server.openConnections() < 10 && t.elapsed() < 5000)
        QThread::msleep(5);
    // over the limit: closed at once
    for (int i = 0; i < 2; ++i) {
        net::Socket over;
        ASSERT_TRUE(over.connectTo(QStringLiteral("127.0.0.1"), server.port(), 2000));
        EXPECT_EQ(failure([&] { over.readLine(); }), ConnectionError::Lost);
    }
    // three served at a time, the others wait their turn
    for (int i = 0; i < 3; ++i) EXPECT_EQ(clients[i]->readLine(), "served " + QByteArray::number(i));
    QThread::msleep(100);
    EXPECT_EQ(inside.load(), 3);
    EXPECT_EQ(server.servedConnections(), 3);
    for (int i = 0; i < 3; ++i) clients[i]->close();
    for (int i = 3; i < 6; ++i) EXPECT_EQ(clients[i]->readLine(), "served " + QByteArray::number(i));
    EXPECT_LE(inside.load(), 3);
    server.stop();
    std::lock_guard lock(logMutex);
    EXPECT_EQ(log.filter(QStringLiteral("2 over the limit of 10 open at once")).size(), 1) << log.join(u'\n').toStdString();
}

TEST(TcpServer, AConnectionWaitsWithoutAThreadForTheLineThatStartsItsService)
{
    std::atomic<int> served{0};
    QStringList log;
    std::mutex logMutex;
    net::TcpServer server([&](net::Socket &s) {
        ++served;
        s.writeLine("first " + s.readLine());
        s.writeLine("then " + s.readLine());
    });
    net::TcpServer::Limits limits;
    limits.lineFirst = true;
    limits.startsService = [](const QByteArray &line) { return line.startsWith("GO"); };
    limits.maxLineLength = 10;
    limits.idleTimeoutMs = 300;
    server.setLimits(limits);
    server.onLog = [&](const QString &m) { std::lock_guard lock(logMutex); log << m; };
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    {
        // lines before the one that starts the service are dropped; the rest reaches the handler
        net::Socket client;
        ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.1"), server.port(), 2000));
        client.write(QByteArray("noise\r\nmore no"));
        QThread::msleep(50);
        EXPECT_EQ(served.load(), 0);
        client.write(QByteArray("ise\nGO 1\r\nnext\r\n"));
        EXPECT_EQ(client.readLine(), "first GO 1");
        EXPECT_EQ(client.readLine(), "then next");
    }
    for (const QByteArray &sent : {QByteArray("GO 12345678\n"), QByteArray(40, 'x'), QByteArray()}) {
        // an over-long line, a line without end beyond the limit, silence: closed, never served
        net::Socket client;
        ASSERT_TRUE(client.connectTo(QStringLiteral("127.0.0.1"), server.port(), 2000));
        if (!sent.isEmpty()) client.write(sent);
        client.setReadTimeout(3000);
        EXPECT_EQ(failure([&] { client.readLine(); }), ConnectionError::Lost);
    }
    EXPECT_EQ(served.load(), 1);
    server.stop();
    std::lock_guard lock(logMutex);
    EXPECT_EQ(log.filter(QStringLiteral("1 silent for 0.3 s")).size(), 1) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("2 with a line longer than 10 bytes")).size(), 1) << log.join(u'\n').toStdString();
}

// A server whose connections wait for the line "GO"; the handler answers it and holds its worker
// until the client closes. The log is kept.
struct WaitingServer {
    explicit WaitingServer(const std::function<void(net::TcpServer::Limits &)> &set)
        : server([this](net::Socket &s) {
              s.setReadTimeout(10000);
              try {
                  s.writeLine("served " + s.readLine());
                  s.readLine();
              } catch (...) {}
          })
    {
        net::TcpServer::Limits limits;
        set(limits);
        limits.lineFirst = true;
        limits.startsService = [](const QByteArray &line) { return line.startsWith("GO"); };
        server.setLimits(limits);
        server.onLog = [this](const QString &m) { std::lock_guard lock(logMutex); log << m; };
        listening = server.listen(QHostAddress::LocalHost, 0);
    }
    ~WaitingServer() { server.stop(); }   // its last report goes to the log before the log goes
    std::unique_ptr<net::Socket> connect()
    {
        auto client = std::make_unique<net::Socket>();
        client->setPumpEvents(false);
        client->setReadTimeout(5000);
        EXPECT_TRUE(client->connectTo(QStringLiteral("127.0.0.1"), server.port(), 2000));
        return client;
    }
    bool settles(int open)
    {
        QElapsedTimer t;
        t.start();
        while (server.openConnections() != open && t.elapsed() < 5000)
            QThread::msleep(5);
        return server.openConnections() == open;
    }
    QStringList lines(const QString &text)
    {
        std::lock_guard lock(logMutex);
        return log.filter(text);
    }
    net::TcpServer server;
    QStringList log;
    std::mutex logMutex;
    bool listening = false;
};

// Whether the server has closed the client's connection within a few seconds.
bool closedByServer(net::Socket &client)
{
    QElapsedTimer t;
    t.start();
    while (client.isConnected() && t.elapsed() < 5000)
        QThread::msleep(5);
    return !client.isConnected();
}

// The threads of this process (Linux; 0 where the system does not say).
int threadsOfThisProcess()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Whether this process is down to at most `most` threads within a few seconds: a thread that has
// been joined can still be listed for a moment while the system finishes its exit.
bool threadsFallTo(int most)
{
    QElapsedTimer t;
    t.start();
    while (threadsOfThisProcess() > most && t.elapsed() < 3000)
        QThread::msleep(2);
    return threadsOfThisProcess() <= most;
}

// However a client's line comes (at once, in pieces, after lines before it, later than a worker
// waits for it right after the connection is accepted), it is served once it is whole.
TEST(TcpServer, ALineIsServedHoweverAndWheneverItComes)
{
    WaitingServer w([](auto &limits) { limits.idleTimeoutMs = 60000; });
    ASSERT_TRUE(w.listening);
    struct Case { const char *name; QByteArray first; int pauseMs; QByteArray rest; };
    const QList<Case> cases = {
        {"at once", "GO 1\r\n", 0, ""},
        {"in two pieces", "G", 2, "O 2\r\n"},
        {"late", "", 30, "GO 3\r\n"},
        {"half at once, half late", "GO ", 30, "4\r\n"},
        {"after a line before it", "noise\r\n", 30, "GO 5\r\n"},
    };
    for (int round = 0; round < 3; ++round) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            auto client = w.connect();
            if (!c.first.isEmpty())
                client->write(c.first);
            QThread::msleep(c.pauseMs);
            if (!c.rest.isEmpty())
                client->write(c.rest);
            const QByteArray line = (c.first + c.rest).split('\r').value(c.first.startsWith("noise") ? 1 : 0).trimmed();
            EXPECT_EQ(client->readLine(), "served " + line);
        }
    }
    ASSERT_TRUE(w.settles(0));
}

// Stopping closes every connection, whether it waits for its line (silent, half sent, just
// accepted) or is served, without waiting for their time-outs, and ends every thread of the
// server; it listens and serves again after.
TEST(TcpServer, StopClosesWaitingAndServedConnectionsAndEndsItsThreads)
{
    const int threadsBefore = threadsOfThisProcess();
    {
        WaitingServer w([](auto &limits) { limits.idleTimeoutMs = 60000; limits.lineDeadlineMs = 60000; });
        ASSERT_TRUE(w.listening);
        for (int round = 0; round < 2; ++round) {
            std::vector<std::unique_ptr<net::Socket>> clients;
            for (int i = 0; i < 4; ++i)
                clients.push_back(w.connect());
            clients.push_back(w.connect());
            clients.back()->write(QByteArray("GO half"));
            for (int i = 0; i < 3; ++i) {
                clients.push_back(w.connect());
                clients.back()->writeLine("GO");
                EXPECT_EQ(clients.back()->readLine(), "served GO");
            }
            ASSERT_TRUE(w.settles(8));
            clients.push_back(w.connect());   // just accepted, if at all
            QElapsedTimer t;
            t.start();
            w.server.stop();
            EXPECT_LT(t.elapsed(), 3000);   // the served ones read for 10 s, the waiting ones wait a minute
            EXPECT_EQ(w.server.openConnections(), 0);
            EXPECT_FALSE(w.server.isListening());
            for (size_t i = 0; i < clients.size(); ++i)
                EXPECT_TRUE(closedByServer(*clients[i])) << i;
            EXPECT_TRUE(threadsFallTo(threadsBefore)) << threadsOfThisProcess() << " threads, " << threadsBefore << " before";
            ASSERT_TRUE(w.server.listen(QHostAddress::LocalHost, 0));
            auto again = w.connect();
            again->writeLine("GO again");
            EXPECT_EQ(again->readLine(), "served GO again");
        }
    }
    EXPECT_TRUE(threadsFallTo(threadsBefore)) << threadsOfThisProcess() << " threads, " << threadsBefore << " before";
}

TEST(TcpServer, AWaitingConnectionHasADeadlineForItsLineHoweverItTrickles)
{
    WaitingServer w([](auto &limits) { limits.idleTimeoutMs = 60000; limits.lineDeadlineMs = 500; });
    ASSERT_TRUE(w.listening);
    // one trickles an endless line, one lines that come before the service's, a byte at a time
    auto endless = w.connect(), noise = w.connect();
    const QByteArray noiseLines = "noise\r\n";
    QElapsedTimer t;
    t.start();
    for (int i = 0; (endless->isConnected() || noise->isConnected()) && t.elapsed() < 5000; ++i) {
        try {
            endless->write(QByteArray(1, 'x'));
            noise->write(noiseLines.mid(i % noiseLines.size(), 1));
        } catch (const ConnectionError &) {}
        QThread::msleep(50);
    }
    EXPECT_FALSE(endless->isConnected());
    EXPECT_FALSE(noise->isConnected());
    // a client that sends its line at once is served, and keeps its connection past the deadline
    auto prompt = w.connect();
    prompt->writeLine("GO 1");
    EXPECT_EQ(prompt->readLine(), "served GO 1");
    QThread::msleep(700);
    EXPECT_TRUE(prompt->isConnected());
    prompt->close();
    w.server.stop();
    EXPECT_EQ(w.lines(QStringLiteral("2 without their line 0.5 s after they opened")).size(), 1) << w.log.join(u'\n').toStdString();
}

TEST(TcpServer, AFullTableClosesTheOldestWaitingConnectionForANewOne)
{
    WaitingServer w([](auto &limits) { limits.workers = 8; limits.maxConnections = 5; });
    ASSERT_TRUE(w.listening);
    std::vector<std::unique_ptr<net::Socket>> silent;
    for (int i = 0; i < 5; ++i)
        silent.push_back(w.connect());
    ASSERT_TRUE(w.settles(5));
    std::vector<std::unique_ptr<net::Socket>> served;
    for (size_t round = 0; round < 2; ++round) {
        served.push_back(w.connect());
        served.back()->writeLine("GO " + QByteArray::number(qulonglong(round)));
        EXPECT_EQ(served.back()->readLine(), "served GO " + QByteArray::number(qulonglong(round)));
        EXPECT_TRUE(closedByServer(*silent[round]));   // the oldest still waiting
        for (size_t i = round + 1; i < silent.size(); ++i)
            EXPECT_TRUE(silent[i]->isConnected()) << i;
        ASSERT_TRUE(w.settles(5));
    }
    // full of served connections: none waits, the new one is closed
    silent.clear();
    ASSERT_TRUE(w.settles(2));
    for (int i = 0; i < 3; ++i) {
        served.push_back(w.connect());
        served.back()->writeLine("GO");
        EXPECT_EQ(served.back()->readLine(), "served GO");
    }
    ASSERT_TRUE(w.settles(5));
    auto over = w.connect();
    EXPECT_EQ(failure([&] { over->readLine(); }), ConnectionError::Lost);
    served.clear();
    w.server.stop();
    EXPECT_EQ(w.lines(QStringLiteral("2 waiting to make room for new ones at the limit of 5 open at once")).size(), 1)
        << w.log.join(u'\n').toStdString();
    EXPECT_EQ(w.lines(QStringLiteral("1 over the limit of 5 open at once")).size(), 1) << w.log.join(u'\n').toStdString();
}

TEST(TcpServer, OneAddressHoldsOnlySoManyAndIsToldOnceAMinute)
{
    WaitingServer w([](auto &limits) { limits.maxPerPeer = 3; });
    ASSERT_TRUE(w.listening);
    // five silent ones from one address: the oldest two make room for the newest
    std::vector<std::unique_ptr<net::Socket>> silent;
    for (int i = 0; i < 5; ++i)
        silent.push_back(w.connect());
    EXPECT_TRUE(closedByServer(*silent[0]));
    EXPECT_TRUE(closedByServer(*silent[1]));
    ASSERT_TRUE(w.settles(3));
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(silent[i]->isConnected()) << i;
    // one of its clients that speaks is still served, in place of the oldest that waits
    std::vector<std::unique_ptr<net::Socket>> served;
    for (int i = 0; i < 3; ++i) {
        served.push_back(w.connect());
        served.back()->writeLine("GO");
        EXPECT_EQ(served.back()->readLine(), "served GO");
        EXPECT_TRUE(closedByServer(*silent[2 + i]));
    }
    ASSERT_TRUE(w.settles(3));
    // its three served ones hold the limit: a fourth is closed
    auto over = w.connect();
    EXPECT_EQ(failure([&] { over->readLine(); }), ConnectionError::Lost);
    // told at the first one, the rest at most once a minute (here: when the server stops)
    EXPECT_EQ(w.lines(QStringLiteral("Connections from 127.0.0.1 closed")),
              QStringList{QStringLiteral("Connections from 127.0.0.1 closed: 1 over the limit of 3 open at once from one address")});
    served.clear();
    w.server.stop();
    EXPECT_EQ(w.lines(QStringLiteral("Connections from 127.0.0.1 closed")).size(), 2) << w.log.join(u'\n').toStdString();
    EXPECT_EQ(w.lines(QStringLiteral("Connections from 127.0.0.1 closed: 5 over the limit of 3")).size(), 1)
        << w.log.join(u'\n').toStdString();
}

} // namespace
