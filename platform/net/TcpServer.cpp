#include "platform/net/TcpServer.h"

#include "platform/net/NativeSocket.h"

#include <QElapsedTimer>
#include <QStringList>

#ifndef Q_OS_WIN
#include <cerrno>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/epoll.h>
#include <sys/eventfd.h>
#endif
#include <chrono>

namespace net {

namespace {
// How often the accepting thread looks at the clock and at stop() when nothing happens.
constexpr int Tick = 100;
// How long a worker that accepted a connection waits on it for its line before the waiting thread
// takes it over: a client sends it right after it connects, a silent one costs no more.
constexpr int HoldMs = 5;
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

// Reads what a connection holds now into `into`, `room` bytes at a time, until it holds no more
// or `into` has grown past `cap` (negative: no cap). True when the peer has gone.
bool receiveWhatIsThere(qintptr fd, char *buffer, qint64 room, QByteArray *into, qint64 cap = -1)
{
    for (;;) {
        const qint64 r = native::receiveNow(fd, buffer, room);
        if (r > 0) {
            into->append(buffer, r);
            if (r < room || (cap >= 0 && into->size() > cap))
                return false;
            continue;
        }
        const int error = r < 0 ? native::lastError() : 0;
        if (r < 0 && native::interrupted(error))
            continue;
        return r == 0 || !native::wouldBlock(error);
    }
}

// The first whole line of what came, without its line end; -1 while none is whole, else where
// its "\n" stands.
qsizetype firstLine(const QByteArray &received, QByteArray *line)
{
    const qsizetype end = received.indexOf('\n');
    if (end < 0)
        return -1;
    *line = received.left(end);
    if (line->endsWith('\r'))
        line->chop(1);
    return end;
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
    m_listener = listener;
    m_port = bound;
    m_clock.start();
#ifdef Q_OS_LINUX
    m_workBell = eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
    m_pollerBell = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_stopBell = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_workBell < 0 || m_pollerBell < 0 || m_stopBell < 0)
        closeBells();   // then one thread accepts, as elsewhere
    {
        // one worker waits for the first connection
        std::lock_guard lock(m_mutex);
        growFor(1);
    }
#endif
    m_listening = true;
    m_acceptor = std::thread([this] { acceptLoop(); });
    return true;
}

namespace {
void ring(int bell)
{
#ifdef Q_OS_LINUX
    const quint64 one = 1;
    if (bell >= 0 && ::write(bell, &one, sizeof one) < 0) {
        // full or closed: whoever waits on it is woken already
    }
#else
    Q_UNUSED(bell);
#endif
}

// Takes one ring (all of them where the bell counts rings as one); false when there was none.
bool takeRing(int bell)
{
#ifdef Q_OS_LINUX
    quint64 value = 0;
    return bell >= 0 && ::read(bell, &value, sizeof value) == ssize_t(sizeof value);
#else
    Q_UNUSED(bell);
    return false;
#endif
}
} // namespace

void TcpServer::ringWorker()
{
    ring(m_workBell);
    m_ready.notify_one();   // a worker without an epoll set (costs nothing when none waits so)
}

void TcpServer::closeBells()
{
#ifdef Q_OS_LINUX
    for (int *bell : {&m_workBell, &m_pollerBell, &m_stopBell}) {
        if (*bell >= 0)
            ::close(*bell);
        *bell = -1;
    }
#endif
}

void TcpServer::ringPoller()
{
    ring(m_pollerBell);
}

void TcpServer::growFor(int work, bool accepting)
{
    const int idle = accepting ? m_idleAcceptors : m_idleWorkers;
    if (!m_stopping && idle < work && int(m_workers.size()) < qMax(1, m_limits.workers))
        m_workers.emplace_back([this] { workerLoop(); });
}

bool TcpServer::queue(Job job)
{
    if (m_stopping) {
        native::closeHandle(job.fd);
        leftPeer(job.peer);
        return false;
    }
    m_queue.push_back(std::move(job));
    // a worker more while none is free, up to the limit; the rest wait their turn
    growFor(int(m_queue.size()));
    return m_idleWorkers > 0;
}

bool TcpServer::countIn(const QHostAddress &peer, int *fromPeer)
{
    const int open = m_waitingCount + int(m_queue.size()) + int(m_served.size());
    int &peerCount = m_perPeer[peer];
    *fromPeer = peerCount;
    const bool counted = (m_limits.maxPerPeer <= 0 || peerCount < m_limits.maxPerPeer) && open < m_limits.maxConnections;
    if (counted)
        ++peerCount;
    else if (peerCount == 0)
        m_perPeer.remove(peer);
    return counted;
}

int TcpServer::holdingAtOnce() const
{
    return qMax(4, m_limits.workers / 8);
}

TcpServer::Line TcpServer::takeLine(qintptr fd, QByteArray *received) const
{
    char buffer[512];
    const bool gone = receiveWhatIsThere(fd, buffer, sizeof buffer, received, m_limits.maxLineLength + 2);
    QByteArray line;
    if (firstLine(*received, &line) < 0)
        return gone || (m_limits.maxLineLength > 0 && received->size() > m_limits.maxLineLength + 2) ? Line::Other : Line::NotYet;
    const bool starts = (m_limits.maxLineLength <= 0 || line.size() <= m_limits.maxLineLength)
        && (!m_limits.startsService || m_limits.startsService(line));
    return starts ? Line::Starts : Line::Other;
}

bool TcpServer::holdForLine(Job *job)
{
    // a client speaks at once: its line is often there already, else it comes in a moment
    Line line = takeLine(job->fd, &job->received);
    if (line == Line::NotYet && m_holding.fetch_add(1) < holdingAtOnce()) {
        QElapsedTimer waited;
        waited.start();
        for (qint64 left = HoldMs; line == Line::NotYet && left > 0; left = HoldMs - waited.elapsed()) {
            if (native::pollOne(job->fd, POLLIN, int(left)) == 0)
                break;
            line = takeLine(job->fd, &job->received);
        }
        --m_holding;
    } else if (line == Line::NotYet) {
        --m_holding;   // enough wait so already: the waiting thread's at once
    }
    std::shared_ptr<Hold> hold = std::move(job->hold);
    {
        std::lock_guard lock(m_mutex);
        if (hold->state == Hold::Doomed) {
            // the limits or the stop closed it meanwhile (and counted it out)
            native::closeHandle(job->fd);
            return false;
        }
        if (line == Line::Starts && !m_stopping) {
            hold->state = Hold::Claimed;
            --m_waitingCount;
            m_served.insert(job->fd, job->peer);
            // Another worker waits for the next connection: a thread more only for a client that
            // speaks, so that silent ones cost none.
            growFor(1, true);
            return true;
        }
        // the waiting thread's from now on, with what came (lines before the service's, a line
        // too long, a peer gone, a line that takes longer)
        hold->received = std::move(job->received);
        hold->state = Hold::Released;
    }
    ringPoller();
    return false;
}

bool TcpServer::acceptOne(bool serveHere, Job *job, bool *ringPoller, bool *ringWorker, bool *none)
{
    *none = true;
    *ringWorker = false;
    const qint64 now = m_clock.elapsed();
    if (m_stopping || now < m_acceptPausedUntil)
        return false;
    int error = 0;
    QHostAddress peer;
    // One at a time, and counted in before the next: the connections take their places (for the
    // limits, the oldest waiting one) in the order they came. What they sent is read after.
    std::lock_guard order(m_acceptMutex);
    const native::Handle fd = native::acceptNext(m_listener, &error, &peer);
    if (fd == native::Invalid) {
        if (error && outOfDescriptors(error))
            m_acceptPausedUntil = now + Tick;
        return false;
    }
    *none = false;
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
        // stop() began after the check above and closes what it finds under this lock: one
        // accepted meanwhile is closed here, not left counted and open with nobody to serve it
        native::closeHandle(fd);
        return false;
    }
    int fromPeer = 0;
    if (!countIn(peer, &fromPeer)) {
        // the waiting thread makes room for it, or closes it
        m_incoming.push_back(Incoming{fd, peer, QByteArray(), now, false});
        *ringPoller = true;
        return false;
    }
    if (!m_limits.lineFirst) {
        if (!serveHere) {
            // counted and queued in one step
            *ringWorker = queue(Job{fd, peer, QByteArray()});
            return false;
        }
        *job = Job{fd, peer, QByteArray()};
        m_served.insert(fd, peer);
        return true;
    }
    ++m_waitingCount;
    if (!serveHere) {
        // the waiting thread's own, taken in next
        m_incoming.push_back(Incoming{fd, peer, QByteArray(), now, true});
        *ringPoller = true;
        return false;
    }
    // its place among the waiting ones, while this worker looks for its line
    auto hold = std::make_shared<Hold>();
    m_incoming.push_back(Incoming{fd, peer, QByteArray(), now, true, hold});
    *job = Job{fd, peer, QByteArray(), std::move(hold)};
    return true;
}

bool TcpServer::nextJob(Job *job, int own)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopping)
            return false;
        if (!m_queue.empty()) {
            *job = std::move(m_queue.front());
            m_queue.pop_front();
            m_served.insert(job->fd, job->peer);
            return true;
        }
        ++m_idleWorkers;
        if (own < 0) {
            m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            --m_idleWorkers;
            continue;
        }
#ifdef Q_OS_LINUX
        // a connection, a job of the queue or the stop
        ++m_idleAcceptors;
        lock.unlock();
        epoll_event events[3];
        const int n = epoll_wait(own, events, 3, -1);
        bool connection = false, rung = false;
        for (int i = 0; i < n; ++i) {
            connection = connection || events[i].data.fd == int(m_listener);
            rung = rung || events[i].data.fd == m_workBell;
        }
        if (rung)
            rung = takeRing(m_workBell);
        bool poller = false, none = true, worker = false, got = false;
        if (connection)
            got = acceptOne(true, job, &poller, &worker, &none);
        lock.lock();
        --m_idleWorkers;
        --m_idleAcceptors;
        if (got && !m_queue.empty()) {
            // Connections that came first go first (this worker may have been told of one of
            // them): the new one waits behind them, for its line with the waiting thread.
            bool another = false;
            if (job->hold) {
                if (job->hold->state == Hold::Doomed) {
                    // the limits or the stop closed it since it was accepted (and counted it
                    // out): it is this worker's to close, as after its wait for the line
                    native::closeHandle(job->fd);
                } else {
                    job->hold->state = Hold::Released;
                    poller = true;
                }
                job->hold.reset();
            } else {
                m_served.remove(job->fd);
                another = queue(std::move(*job));
            }
            *job = std::move(m_queue.front());
            m_queue.pop_front();
            m_served.insert(job->fd, job->peer);
            lock.unlock();
            if (poller)
                ringPoller();
            if (another)
                ringWorker();
            return true;
        }
        if (got && !job->hold)
            growFor(1, true);   // another worker waits for the next connection
        // with none waiting for connections, the waiting thread takes them in meanwhile
        poller = poller || (got && m_idleAcceptors == 0);
        const bool paused = connection && none && m_clock.elapsed() < m_acceptPausedUntil;
        if (got || poller || paused) {
            lock.unlock();
            if (poller)
                ringPoller();
            if (got && rung)
                ringWorker();   // the job it was rung for goes to another worker
            if (paused)
                std::this_thread::sleep_for(std::chrono::milliseconds(Tick));
            if (got && (!job->hold || holdForLine(job)))
                return true;
            lock.lock();
        }
#endif
    }
}

void TcpServer::serve(const Job &job)
{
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

void TcpServer::workerLoop()
{
    int own = -1;
#ifdef Q_OS_LINUX
    // The listening socket and the job bell are exclusive in each worker's set, so that one idle
    // worker wakes for each rather than every one of them. Without a set it waits for jobs only.
    if (m_workBell >= 0)
        own = epoll_create1(EPOLL_CLOEXEC);
    const std::pair<int, quint32> watched[] = {{int(m_listener), EPOLLIN | EPOLLEXCLUSIVE},
                                               {m_workBell, EPOLLIN | EPOLLEXCLUSIVE},
                                               {m_stopBell, EPOLLIN}};
    for (const auto &[fd, events] : watched) {
        epoll_event e{};
        e.events = events;
        e.data.fd = fd;
        if (own >= 0 && epoll_ctl(own, EPOLL_CTL_ADD, fd, &e) != 0) {
            ::close(own);
            own = -1;
        }
    }
#endif
    Job job;
    while (nextJob(&job, own))
        serve(job);
#ifdef Q_OS_LINUX
    if (own >= 0)
        ::close(own);
#endif
}

void TcpServer::leftPeer(const QHostAddress &peer)
{
    auto it = m_perPeer.find(peer);
    if (it != m_perPeer.end() && --it.value() <= 0)
        m_perPeer.erase(it);
}

void TcpServer::closeWaiting(size_t index)
{
    std::lock_guard lock(m_mutex);
    closeWaitingLocked(index);
}

void TcpServer::closeWaitingLocked(size_t index)
{
    Waiting &w = m_waiting[index];
    native::closeHandle(w.fd);
    w.fd = native::Invalid;
    w.received = QByteArray();
    if (w.hold) {
        w.hold.reset();   // released by its worker: this thread's
        --m_held;
    }
    --m_waitingCount;
    leftPeer(w.peer);
}

bool TcpServer::closeOldestWaiting(const QHostAddress *peer)
{
    while (m_oldest < m_waiting.size() && m_waiting[m_oldest].fd == native::Invalid)
        ++m_oldest;
    for (size_t i = m_oldest; i < m_waiting.size(); ++i) {
        Waiting &w = m_waiting[i];
        if (w.fd == native::Invalid || (peer && w.peer != *peer))
            continue;
        if (w.hold && w.hold->state != Hold::Released) {
            if (w.hold->state != Hold::Held)
                continue;   // served or closed by its worker
            doom(w);
        } else {
            closeWaitingLocked(i);
        }
        return true;
    }
    return false;
}

void TcpServer::doom(Waiting &w)
{
    // its worker closes it; the shutdown ends its wait at once
    w.hold->state = Hold::Doomed;
    native::shutdownBoth(w.fd);
    w.fd = native::Invalid;
    w.hold.reset();
    --m_held;
    --m_waitingCount;
    leftPeer(w.peer);
}

void TcpServer::admit(qintptr fd, const QHostAddress &peer, QByteArray received, qint64 now, char *buffer, qint64 room)
{
    // Counted, room made and taken in one step: the workers count new connections meanwhile.
    bool overPeer = false, in = true, waiting = false;
    {
        std::lock_guard lock(m_mutex);
        int fromPeer = 0;
        if (!countIn(peer, &fromPeer)) {
            overPeer = m_limits.maxPerPeer > 0 && fromPeer >= m_limits.maxPerPeer;
            in = closeOldestWaiting(overPeer ? &peer : nullptr);
            if (!overPeer)
                ++(in ? m_madeRoom : m_overCap);
            if (in)
                ++m_perPeer[peer];
        }
        if (in && !m_limits.lineFirst)
            waiting = queue(Job{fd, peer, std::move(received)});
        else if (in)
            ++m_waitingCount;
    }
    if (overPeer)
        overPeerLimit(peer, now);
    if (!in) {
        native::closeHandle(fd);
        return;
    }
    if (!m_limits.lineFirst) {
        if (waiting)
            ringWorker();
        return;
    }
    // a client speaks at once: its line is often there already
    m_waiting.push_back(Waiting{fd, peer, std::move(received), now, now});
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

void TcpServer::settleHeld(std::vector<size_t> *released)
{
    if (m_held == 0)
        return;
    std::lock_guard lock(m_mutex);
    for (size_t i = m_oldest; i < m_waiting.size(); ++i) {
        Waiting &w = m_waiting[i];
        if (!w.hold || w.hold->state == Hold::Held)
            continue;
        if (w.hold->state == Hold::Released) {
            w.received = std::move(w.hold->received);
            released->push_back(i);
        } else {
            w.fd = native::Invalid;   // served or closed by its worker
        }
        w.hold.reset();
        --m_held;
    }
}

void TcpServer::takeIncoming(qint64 now, char *buffer, qint64 room)
{
    std::vector<Incoming> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_incoming);
    }
    std::vector<size_t> fresh;
    for (Incoming &in : batch) {
        if (!in.counted) {
            admit(in.fd, in.peer, QByteArray(), in.accepted, buffer, room);
            continue;
        }
        if (in.hold)
            ++m_held;
        else
            fresh.push_back(m_waiting.size());
        m_waiting.push_back(Waiting{in.fd, in.peer, QByteArray(), in.accepted, in.accepted, std::move(in.hold)});
    }
    settleHeld(&fresh);
    for (size_t i : fresh) {
        if (m_waiting[i].fd != native::Invalid)
            takeIn(i, now, buffer, room);
    }
}

void TcpServer::acceptLoop()
{
    std::vector<native::PollFd> fds;
    char buffer[8192];
    // [the bell,] the listening socket, the waiting connections
    const int first = m_pollerBell >= 0 ? 2 : 1;
    while (!m_stopping) {
        bool accepting = false;
        {
            std::lock_guard lock(m_mutex);
            // where idle workers accept, this thread does only while none of them is idle
            accepting = m_clock.elapsed() >= m_acceptPausedUntil && m_idleAcceptors == 0;
        }
        const size_t count = m_waiting.size();   // every one of them still waits
        fds.resize(count + size_t(first));
        for (native::PollFd &fd : fds)
            fd = native::PollFd{};
        if (m_pollerBell >= 0) {
            fds[0].fd = decltype(fds[0].fd)(m_pollerBell);
            fds[0].events = POLLIN;
        }
        native::PollFd &listening = fds[size_t(first) - 1];
        listening.fd = decltype(listening.fd)(m_listener);
        listening.events = accepting ? POLLIN : 0;
        for (size_t i = 0; i < count; ++i) {
            // one a worker holds is not watched (a negative descriptor is skipped)
            fds[i + size_t(first)].fd = decltype(fds[i].fd)(m_waiting[i].hold ? native::Invalid : m_waiting[i].fd);
            fds[i + size_t(first)].events = POLLIN;
        }
        native::pollMany(fds.data(), int(fds.size()), Tick);
        const qint64 now = m_clock.elapsed();
        if (m_pollerBell >= 0 && fds[0].revents)
            takeRing(m_pollerBell);

        const int idle = m_idleTimeout, deadline = m_lineDeadline;
        std::vector<size_t> released;   // by the workers that held them
        settleHeld(&released);
        for (size_t i : released)
            takeIn(i, now, buffer, sizeof buffer);
        for (size_t i = 0; i < count; ++i) {
            if (m_waiting[i].hold)
                continue;   // its worker looks after it
            if (fds[i + size_t(first)].revents && m_waiting[i].fd != native::Invalid)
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

        // new connections, those the workers accepted first
        takeIncoming(now, buffer, sizeof buffer);
        if (accepting && (listening.revents & POLLIN)) {
            for (int k = 0; k < 256; ++k) {
                Job job;
                bool incoming = false, none = true, worker = false;
                acceptOne(false, &job, &incoming, &worker, &none);
                if (worker)
                    ringWorker();
                if (incoming)
                    takeIncoming(now, buffer, sizeof buffer);
                else if (none)
                    break;
            }
        }
        std::erase_if(m_waiting, [](const Waiting &w) { return w.fd == native::Invalid; });
        m_oldest = 0;
        report(now);
    }
    {
        // with what the workers accepted meanwhile; they accept no more
        std::lock_guard lock(m_mutex);
        for (Incoming &in : m_incoming) {
            if (in.counted)
                m_waiting.push_back(Waiting{in.fd, in.peer, QByteArray(), 0, 0, std::move(in.hold)});
            else
                native::closeHandle(in.fd);
        }
        m_incoming.clear();
        for (Waiting &w : m_waiting) {
            if (w.fd == native::Invalid)
                continue;
            if (w.hold && w.hold->state == Hold::Held)
                doom(w);
            else if (!w.hold || w.hold->state == Hold::Released)
                native::closeHandle(w.fd);
        }
    }
    m_waiting.clear();
    m_oldest = 0;
    m_held = 0;
    m_waitingCount = 0;
    report(m_clock.elapsed(), true);
    m_peerReports.clear();
}

void TcpServer::takeIn(size_t i, qint64 now, char *buffer, qint64 room)
{
    Waiting &w = m_waiting[i];
    const qsizetype had = w.received.size();
    const bool gone = receiveWhatIsThere(w.fd, buffer, room, &w.received);
    if (w.received.size() > had)
        w.lastByte = now;
    bool handed = false, tooLong = false;
    for (;;) {
        QByteArray line;
        const qsizetype end = firstLine(w.received, &line);
        if (end < 0)
            break;
        if (m_limits.maxLineLength > 0 && line.size() > m_limits.maxLineLength) {
            tooLong = true;
            break;
        }
        if (!m_limits.startsService || m_limits.startsService(line)) {
            bool waiting = false;
            {
                // waiting no more and queued in one step, so that the open ones are counted right
                std::lock_guard lock(m_mutex);
                --m_waitingCount;
                waiting = queue(Job{w.fd, w.peer, std::move(w.received)});
            }
            if (waiting)
                ringWorker();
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
    ring(m_stopBell);
    ringPoller();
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
        m_acceptPausedUntil = 0;
    }
    // the workers watched it to the end
    native::closeHandle(m_listener);
    m_listener = native::Invalid;
    closeBells();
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
