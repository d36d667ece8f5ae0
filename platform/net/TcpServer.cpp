#include "platform/net/TcpServer.h"

#include "platform/net/NativeSocket.h"

#include <QElapsedTimer>
#include <QStringList>

#ifndef Q_OS_WIN
#include <cerrno>
#endif

namespace net {

namespace {
// How often the accepting thread looks at the clock and at stop() when nothing happens.
constexpr int Tick = 100;
// At most this often the connections closed for the limits are reported.
constexpr qint64 ReportEveryMs = 10000;

bool outOfDescriptors(int error)
{
#ifdef Q_OS_WIN
    return error == WSAEMFILE || error == WSAENOBUFS;
#else
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
#endif
}
} // namespace

TcpServer::TcpServer(Handler handler) : m_handler(std::move(handler)) {}

TcpServer::~TcpServer()
{
    stop();
}

bool TcpServer::listen(const QHostAddress &address, quint16 port)
{
    stop();
    m_stopping = false;
    m_error.clear();
    quint16 bound = 0;
    const native::Handle listener = native::listenOn(address, port, &bound, &m_error);
    if (listener == native::Invalid)
        return false;
    m_port = bound;
    m_listening = true;
    m_acceptor = std::thread([this, listener] { acceptLoop(listener); });
    return true;
}

void TcpServer::hand(qintptr fd, QByteArray received)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
        native::closeHandle(fd);
        return;
    }
    m_queue.emplace_back(fd, std::move(received));
    // a worker more while none is free, up to the limit; the rest wait their turn
    if (m_idleWorkers < int(m_queue.size()) && int(m_workers.size()) < qMax(1, m_limits.workers))
        m_workers.emplace_back([this] { workerLoop(); });
    m_ready.notify_one();
}

void TcpServer::workerLoop()
{
    for (;;) {
        std::pair<qintptr, QByteArray> job;
        {
            std::unique_lock lock(m_mutex);
            ++m_idleWorkers;
            m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            --m_idleWorkers;
            if (m_queue.empty())
                return;   // stopping
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_served.insert(job.first);
        }
        Socket connection;
        if (connection.adopt(job.first, job.second)) {
            try {
                m_handler(connection);
            } catch (...) {
                // A handler that fails ends its connection; the server goes on.
            }
        }
        std::lock_guard lock(m_mutex);
        m_served.erase(job.first);
        // the socket closes as it goes out of scope, after it has left the served set
    }
}

void TcpServer::closeWaiting(std::vector<Waiting> &waiting, size_t index)
{
    native::closeHandle(waiting[index].fd);
    waiting[index] = std::move(waiting.back());
    waiting.pop_back();
}

void TcpServer::report(qint64 now, bool force)
{
    if (m_overCap + m_silent + m_tooLong == 0 || (!force && now - m_lastReport < ReportEveryMs))
        return;
    m_lastReport = now;
    if (onLog) {
        QStringList parts;
        if (m_overCap)
            parts << QStringLiteral("%1 over the limit of %2 open at once").arg(m_overCap).arg(m_limits.maxConnections);
        if (m_silent)
            parts << QStringLiteral("%1 silent for %2 s").arg(m_silent).arg(m_idleTimeout / 1000.0);
        if (m_tooLong)
            parts << QStringLiteral("%1 with a line longer than %2 bytes").arg(m_tooLong).arg(m_limits.maxLineLength);
        onLog(QStringLiteral("Connections closed: ") + parts.join(QStringLiteral(", ")));
    }
    m_overCap = m_silent = m_tooLong = 0;
}

void TcpServer::acceptLoop(qintptr listener)
{
    std::vector<Waiting> waiting;
    std::vector<native::PollFd> fds;
    QElapsedTimer clock;
    clock.start();
    qint64 acceptPausedUntil = 0;   // out of descriptors: accepting waits a little
    char buffer[8192];
    while (!m_stopping) {
        const qint64 before = clock.elapsed();
        const bool accepting = before >= acceptPausedUntil;
        fds.resize(waiting.size() + 1);
        fds[0] = native::PollFd{};
        fds[0].fd = decltype(fds[0].fd)(listener);
        fds[0].events = accepting ? POLLIN : 0;
        for (size_t i = 0; i < waiting.size(); ++i) {
            fds[i + 1] = native::PollFd{};
            fds[i + 1].fd = decltype(fds[i + 1].fd)(waiting[i].fd);
            fds[i + 1].events = POLLIN;
        }
        native::pollMany(fds.data(), int(fds.size()), Tick);
        const qint64 now = clock.elapsed();

        // the waiting connections, from the back: a removal moves the last one into its place
        for (size_t i = waiting.size(); i-- > 0;) {
            if (!fds[i + 1].revents) {
                if (now - waiting[i].lastByte >= m_idleTimeout) {
                    ++m_silent;
                    closeWaiting(waiting, i);
                }
                continue;
            }
            takeIn(waiting, i, now, buffer, sizeof buffer);
        }

        // new connections
        if (accepting && (fds[0].revents & POLLIN)) {
            for (int k = 0; k < 256; ++k) {
                int error = 0;
                const native::Handle fd = native::acceptNext(listener, &error);
                if (fd == native::Invalid) {
                    if (error && outOfDescriptors(error))
                        acceptPausedUntil = now + Tick;
                    break;
                }
                if (openConnections() >= m_limits.maxConnections) {
                    native::closeHandle(fd);
                    ++m_overCap;
                    continue;
                }
                if (m_limits.lineFirst) {
                    // a client speaks at once: its line is often there already
                    waiting.push_back(Waiting{fd, QByteArray(), now});
                    takeIn(waiting, waiting.size() - 1, now, buffer, sizeof buffer);
                } else {
                    hand(fd, QByteArray());
                }
                m_waitingCount = int(waiting.size());
            }
        }
        m_waitingCount = int(waiting.size());
        report(now);
    }
    for (const Waiting &w : waiting)
        native::closeHandle(w.fd);
    m_waitingCount = 0;
    native::closeHandle(listener);
    report(clock.elapsed(), true);
}

void TcpServer::takeIn(std::vector<Waiting> &waiting, size_t i, qint64 now, char *buffer, qint64 room)
{
    Waiting &w = waiting[i];
    bool gone = false;
    for (;;) {
        const qint64 r = native::receiveNow(w.fd, buffer, room);
        if (r > 0) {
            w.received.append(buffer, r);
            w.lastByte = now;
            if (r < room)
                break;
            continue;
        }
        const int error = r < 0 ? native::lastError() : 0;
        if (r < 0 && native::interrupted(error))
            continue;
        gone = r == 0 || !native::wouldBlock(error);
        break;
    }
    bool handed = false, tooLong = false;
    for (;;) {
        const qsizetype end = w.received.indexOf('\n');
        if (end < 0)
            break;
        QByteArray line = w.received.left(end);
        if (line.endsWith('\r'))
            line.chop(1);
        if (m_limits.maxLineLength > 0 && line.size() > m_limits.maxLineLength) {
            tooLong = true;
            break;
        }
        if (!m_limits.startsService || m_limits.startsService(line)) {
            hand(w.fd, std::move(w.received));
            handed = true;
            break;
        }
        w.received.remove(0, end + 1);   // a line before the service starts: dropped
    }
    if (!handed && !tooLong && m_limits.maxLineLength > 0 && w.received.size() > m_limits.maxLineLength + 2)
        tooLong = true;
    if (handed) {
        waiting[i] = std::move(waiting.back());
        waiting.pop_back();
    } else if (tooLong || gone) {
        if (tooLong)
            ++m_tooLong;
        closeWaiting(waiting, i);
    }
}

void TcpServer::stop()
{
    m_stopping = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        for (qintptr descriptor : m_served)
            native::shutdownBoth(descriptor);
        for (const auto &job : m_queue)
            native::closeHandle(job.first);
        m_queue.clear();
        workers.swap(m_workers);
    }
    m_ready.notify_all();
    for (std::thread &w : workers)
        w.join();
    m_listening = false;
}

int TcpServer::openConnections() const
{
    std::lock_guard lock(m_mutex);
    return m_waitingCount + int(m_queue.size()) + int(m_served.size());
}

int TcpServer::servedConnections() const
{
    std::lock_guard lock(m_mutex);
    return int(m_served.size());
}

} // namespace net
