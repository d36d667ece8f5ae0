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

void TcpServer::hand(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            native::closeHandle(job.fd);
            leftPeer(job.peer);
            return;
        }
        m_queue.push_back(std::move(job));
        // a worker more while none is free, up to the limit; the rest wait their turn
        if (m_idleWorkers < int(m_queue.size()) && int(m_workers.size()) < qMax(1, m_limits.workers))
            m_workers.emplace_back([this] { workerLoop(); });
    }
    // told after the lock is let go, so that the worker does not wake only to wait for it
    m_ready.notify_one();
}

void TcpServer::workerLoop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            ++m_idleWorkers;
            m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            --m_idleWorkers;
            if (m_queue.empty())
                return;   // stopping
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_served.insert(job.fd, job.peer);
        }
        Socket connection;
        if (connection.adopt(job.fd, job.received)) {
            try {
                m_handler(connection);
            } catch (...) {
                // A handler that fails ends its connection; the server goes on.
            }
        }
        std::lock_guard lock(m_mutex);
        m_served.remove(job.fd);
        leftPeer(job.peer);
        // the socket closes as it goes out of scope, after it has left the served set
    }
}

void TcpServer::leftPeer(const QHostAddress &peer)
{
    auto it = m_perPeer.find(peer);
    if (it != m_perPeer.end() && --it.value() <= 0)
        m_perPeer.erase(it);
}

void TcpServer::closeWaiting(size_t index)
{
    Waiting &w = m_waiting[index];
    native::closeHandle(w.fd);
    w.fd = native::Invalid;
    w.received = QByteArray();
    --m_waitingCount;
    std::lock_guard lock(m_mutex);
    leftPeer(w.peer);
}

bool TcpServer::closeOldestWaiting(const QHostAddress *peer)
{
    while (m_oldest < m_waiting.size() && m_waiting[m_oldest].fd == native::Invalid)
        ++m_oldest;
    for (size_t i = m_oldest; i < m_waiting.size(); ++i) {
        if (m_waiting[i].fd != native::Invalid && (!peer || m_waiting[i].peer == *peer)) {
            closeWaiting(i);
            return true;
        }
    }
    return false;
}

void TcpServer::admit(qintptr fd, const QHostAddress &peer, qint64 now, char *buffer, qint64 room)
{
    int open = 0, fromPeer = 0;
    bool counted = false;
    {
        std::lock_guard lock(m_mutex);
        open = m_waitingCount + int(m_queue.size()) + int(m_served.size());
        int &peerCount = m_perPeer[peer];
        fromPeer = peerCount;
        // within the limits (the usual case) it is counted at once
        counted = (m_limits.maxPerPeer <= 0 || fromPeer < m_limits.maxPerPeer) && open < m_limits.maxConnections;
        if (counted)
            ++peerCount;
        else if (peerCount == 0)
            m_perPeer.remove(peer);
    }
    // Counts only fall meanwhile (workers end connections), so the decision stays on the safe side.
    if (!counted) {
        if (m_limits.maxPerPeer > 0 && fromPeer >= m_limits.maxPerPeer) {
            overPeerLimit(peer, now);
            if (!closeOldestWaiting(&peer)) {
                native::closeHandle(fd);
                return;
            }
        } else {
            if (!closeOldestWaiting(nullptr)) {
                native::closeHandle(fd);
                ++m_overCap;
                return;
            }
            ++m_madeRoom;
        }
        std::lock_guard lock(m_mutex);
        ++m_perPeer[peer];
    }
    if (!m_limits.lineFirst) {
        hand(Job{fd, peer, QByteArray()});
        return;
    }
    // a client speaks at once: its line is often there already
    m_waiting.push_back(Waiting{fd, peer, QByteArray(), now, now});
    ++m_waitingCount;
    takeIn(m_waiting.size() - 1, now, buffer, room);
}

void TcpServer::overPeerLimit(const QHostAddress &peer, qint64 now)
{
    auto it = m_peerReports.find(peer);
    if (it == m_peerReports.end()) {
        // the first one is told at once, the rest at most once every peerReportMs
        m_peerReports.insert(peer, PeerReport{now, 0});
        logPeer(peer, 1);
        return;
    }
    ++it->closed;
}

void TcpServer::logPeer(const QHostAddress &peer, int closed)
{
    if (onLog)
        onLog(QStringLiteral("Connections from %1 closed: %2 over the limit of %3 open at once from one address")
                  .arg(peer.toString()).arg(closed).arg(m_limits.maxPerPeer));
}

void TcpServer::report(qint64 now, bool force)
{
    for (auto it = m_peerReports.begin(); it != m_peerReports.end();) {
        if (!force && now - it->last < m_limits.peerReportMs) {
            ++it;
        } else if (it->closed > 0) {
            logPeer(it.key(), it->closed);
            *it = PeerReport{now, 0};
            ++it;
        } else {
            it = m_peerReports.erase(it);
        }
    }
    if (m_overCap + m_madeRoom + m_silent + m_late + m_tooLong == 0 || (!force && now - m_lastReport < ReportEveryMs))
        return;
    m_lastReport = now;
    if (onLog) {
        QStringList parts;
        if (m_overCap)
            parts << QStringLiteral("%1 over the limit of %2 open at once").arg(m_overCap).arg(m_limits.maxConnections);
        if (m_madeRoom)
            parts << QStringLiteral("%1 waiting to make room for new ones at the limit of %2 open at once")
                         .arg(m_madeRoom).arg(m_limits.maxConnections);
        if (m_silent)
            parts << QStringLiteral("%1 silent for %2 s").arg(m_silent).arg(m_idleTimeout / 1000.0);
        if (m_late)
            parts << QStringLiteral("%1 without their line %2 s after they opened").arg(m_late).arg(m_lineDeadline / 1000.0);
        if (m_tooLong)
            parts << QStringLiteral("%1 with a line longer than %2 bytes").arg(m_tooLong).arg(m_limits.maxLineLength);
        onLog(QStringLiteral("Connections closed: ") + parts.join(QStringLiteral(", ")));
    }
    m_overCap = m_madeRoom = m_silent = m_late = m_tooLong = 0;
}

void TcpServer::acceptLoop(qintptr listener)
{
    std::vector<native::PollFd> fds;
    QElapsedTimer clock;
    clock.start();
    qint64 acceptPausedUntil = 0;   // out of descriptors: accepting waits a little
    char buffer[8192];
    while (!m_stopping) {
        const qint64 before = clock.elapsed();
        const bool accepting = before >= acceptPausedUntil;
        const size_t count = m_waiting.size();   // every one of them still waits
        fds.resize(count + 1);
        fds[0] = native::PollFd{};
        fds[0].fd = decltype(fds[0].fd)(listener);
        fds[0].events = accepting ? POLLIN : 0;
        for (size_t i = 0; i < count; ++i) {
            fds[i + 1] = native::PollFd{};
            fds[i + 1].fd = decltype(fds[i + 1].fd)(m_waiting[i].fd);
            fds[i + 1].events = POLLIN;
        }
        native::pollMany(fds.data(), int(fds.size()), Tick);
        const qint64 now = clock.elapsed();

        const int idle = m_idleTimeout, deadline = m_lineDeadline;
        for (size_t i = 0; i < count; ++i) {
            if (fds[i + 1].revents)
                takeIn(i, now, buffer, sizeof buffer);
            if (m_waiting[i].fd == native::Invalid)
                continue;
            if (deadline > 0 && now - m_waiting[i].accepted >= deadline) {
                ++m_late;
                closeWaiting(i);
            } else if (now - m_waiting[i].lastByte >= idle) {
                ++m_silent;
                closeWaiting(i);
            }
        }

        // new connections
        if (accepting && (fds[0].revents & POLLIN)) {
            for (int k = 0; k < 256; ++k) {
                int error = 0;
                QHostAddress peer;
                const native::Handle fd = native::acceptNext(listener, &error, &peer);
                if (fd == native::Invalid) {
                    if (error && outOfDescriptors(error))
                        acceptPausedUntil = now + Tick;
                    break;
                }
                admit(fd, peer, now, buffer, sizeof buffer);
            }
        }
        std::erase_if(m_waiting, [](const Waiting &w) { return w.fd == native::Invalid; });
        m_oldest = 0;
        report(now);
    }
    for (const Waiting &w : m_waiting)
        native::closeHandle(w.fd);
    m_waiting.clear();
    m_oldest = 0;
    m_waitingCount = 0;
    native::closeHandle(listener);
    report(clock.elapsed(), true);
    m_peerReports.clear();
}

void TcpServer::takeIn(size_t i, qint64 now, char *buffer, qint64 room)
{
    Waiting &w = m_waiting[i];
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
            // counted as waiting no longer first, so that the open ones are never over-counted
            --m_waitingCount;
            hand(Job{w.fd, w.peer, std::move(w.received)});
            handed = true;
            break;
        }
        w.received.remove(0, end + 1);   // a line before the service starts: dropped
    }
    if (!handed && !tooLong && m_limits.maxLineLength > 0 && w.received.size() > m_limits.maxLineLength + 2)
        tooLong = true;
    if (handed) {
        w.fd = native::Invalid;
        w.received = QByteArray();
    } else if (tooLong || gone) {
        if (tooLong)
            ++m_tooLong;
        closeWaiting(i);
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
        for (auto it = m_served.cbegin(); it != m_served.cend(); ++it)
            native::shutdownBoth(it.key());
        for (const Job &job : m_queue)
            native::closeHandle(job.fd);
        m_queue.clear();
        workers.swap(m_workers);
    }
    m_ready.notify_all();
    for (std::thread &w : workers)
        w.join();
    {
        std::lock_guard lock(m_mutex);
        m_perPeer.clear();
    }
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
