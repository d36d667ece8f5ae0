#pragma once
// TCP server with a bounded number of threads. A connection is served by one worker, which reads
// and writes its Socket blockingly until the handler returns. Where the system lets idle workers
// wait on the listening socket themselves (Linux), a worker that is free accepts the next
// connection and, when its first line is there already, serves it at once on the same thread;
// elsewhere one thread accepts and hands the connections over. One thread holds every connection
// that waits for its peer (with lineFirst: until the peer has sent the line that starts its
// service) and hands it to a worker once its line has come. So a crowd of connections that send
// nothing costs a descriptor each and no thread, and whoever does send is served.
// A crowd cannot hold the table either: a waiting connection has a deadline for its line however
// slowly it trickles, one address holds only so many, and a full table makes room for a new
// connection by closing the oldest one still waiting. Connections are counted against the limits
// in the order they were accepted, whichever thread accepted them.
//
// stop() closes the waiting connections, breaks the served ones and waits for the workers.

#include "platform/net/Socket.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace net {

class TcpServer {
public:
    // Runs on a worker thread; the connection closes when it returns.
    using Handler = std::function<void(Socket &connection)>;

    struct Limits {
        int workers = 64;             // threads that serve connections
        // Open at once (waiting and served). A new connection beyond it closes the oldest one
        // still waiting for its line; with none waiting the new one is closed.
        int maxConnections = 4096;
        // Open at once from one peer address (0: no limit). A new one beyond it closes the
        // peer's oldest waiting one, or itself when none of the peer's waits; reported per
        // address at most once every peerReportMs.
        int maxPerPeer = 0;
        int peerReportMs = 60000;
        // A connection waits (without a thread) until its peer has sent a line for which
        // startsService is true (every line when it is empty); the lines before it are dropped.
        bool lineFirst = false;
        std::function<bool(const QByteArray &line)> startsService;
        int maxLineLength = 0;        // a waiting line longer than this closes the connection
        int idleTimeoutMs = 60000;    // a waiting connection silent this long is closed
        // A waiting connection whose line has not come this long after it was accepted is
        // closed, however it trickles (0: no deadline).
        int lineDeadlineMs = 0;
    };

    explicit TcpServer(Handler handler);
    ~TcpServer();
    TcpServer(const TcpServer &) = delete;
    TcpServer &operator=(const TcpServer &) = delete;

    // Before listen.
    void setLimits(const Limits &limits)
    {
        m_limits = limits;
        m_idleTimeout = limits.idleTimeoutMs;
        m_lineDeadline = limits.lineDeadlineMs;
    }
    // The idle time-out and the line's deadline of waiting connections, also while the server
    // runs.
    void setIdleTimeout(int ms) { m_idleTimeout = ms; }
    void setLineDeadline(int ms) { m_lineDeadline = ms; }
    const Limits &limits() const { return m_limits; }
    // Told (on the thread that holds the waiting connections) how many connections the limits
    // closed, at most every few seconds.
    std::function<void(const QString &message)> onLog;

    // Starts listening (port 0: a free port); false when the port cannot be opened.
    bool listen(const QHostAddress &address, quint16 port);
    bool isListening() const { return m_listening; }
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }
    // Stops accepting, closes the waiting connections, breaks the served ones and waits for the
    // threads.
    void stop();
    int openConnections() const;      // waiting and served
    int servedConnections() const;    // on a worker now

private:
    // A connection a worker accepted and waits on for its line a moment, in its place among the
    // waiting ones. Its state is under m_mutex; whoever dooms it counts it out, the worker closes it.
    struct Hold {
        enum State { Held, Claimed, Released, Doomed } state = Held;
        QByteArray received;   // what came while it was held, when released
    };
    struct Waiting {
        qintptr fd;          // Invalid once it has left (handed or closed) until the list is compacted
        QHostAddress peer;
        QByteArray received;
        qint64 accepted;     // ms of m_clock
        qint64 lastByte;
        std::shared_ptr<Hold> hold = {};   // held by a worker: not watched here until released
    };
    struct Job {
        qintptr fd;
        QHostAddress peer;
        QByteArray received;
        std::shared_ptr<Hold> hold = {};   // set while its line is awaited on the worker
    };
    enum class Line { Starts, NotYet, Other };
    // Accepted by a worker (or by the waiting thread itself) and on its way to the waiting thread,
    // in the order of accepting: counted ones wait for their line, the others were beyond the
    // limits when they came.
    struct Incoming {
        qintptr fd;
        QHostAddress peer;
        QByteArray received;
        qint64 accepted;
        bool counted;
        std::shared_ptr<Hold> hold = {};
    };
    void acceptLoop();
    void workerLoop();
    // The next connection for this worker: one from the queue or one it accepts itself; false
    // when the server stops.
    bool nextJob(Job *job, int ownEpoll);
    void serve(const Job &job);
    // Accepts one connection and counts it. True with `job` when it is to be served
    // now (its line is there already, or it needs none); the others go to m_incoming. `ringPoller`
    // is set when the waiting thread must look at m_incoming.
    // The waiting thread's own (serveHere false) are queued; `ringWorker` is then set when an idle
    // worker is to be told.
    bool acceptOne(bool serveHere, Job *job, bool *ringPoller, bool *ringWorker, bool *none);
    // What a new connection has sent: its line that starts the service, not yet, or anything else.
    Line takeLine(qintptr fd, QByteArray *received) const;
    // Waits on the job's connection for its line a moment; true when it is to be served now,
    // else it has gone to the waiting thread or was closed.
    bool holdForLine(Job *job);
    int holdingAtOnce() const;
    // Under m_mutex: counts a new connection when it is within the limits.
    bool countIn(const QHostAddress &peer, int *fromPeer);
    // Under m_mutex: one thread more while fewer wait (for a connection, when accepting) than
    // there is work for, up to the limit.
    void growFor(int work, bool accepting = false);
    // Takes a new connection in, closing what the limits say must go to make room for it.
    void admit(qintptr fd, const QHostAddress &peer, QByteArray received, qint64 now, char *buffer, qint64 room);
    // Takes in what the workers accepted.
    void takeIncoming(qint64 now, char *buffer, qint64 room);
    // Under m_mutex: queues a job for the workers; true when an idle worker is to be told.
    bool queue(Job job);
    void ringWorker();
    void ringPoller();
    void closeBells();
    void closeWaiting(size_t index);
    void closeWaitingLocked(size_t index);   // under m_mutex
    // Under m_mutex: closes one held by a worker, which lets go of it.
    void doom(Waiting &w);
    // Takes over the held ones whose workers let go of them without serving them (`released`),
    // forgets those they served or closed.
    void settleHeld(std::vector<size_t> *released);
    // Under m_mutex: closes the oldest waiting connection (of the peer, when given); false when
    // none waits.
    bool closeOldestWaiting(const QHostAddress *peer);
    void leftPeer(const QHostAddress &peer);   // under m_mutex
    // Reads what a waiting connection sent; hands it over once its line has come, closes it
    // when it is gone or its line too long.
    void takeIn(size_t index, qint64 now, char *buffer, qint64 room);
    void overPeerLimit(const QHostAddress &peer, qint64 now);
    void logPeer(const QHostAddress &peer, int closed);
    void report(qint64 now, bool force = false);

    Handler m_handler;
    Limits m_limits;
    std::thread m_acceptor;
    std::vector<std::thread> m_workers;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_listening{false};
    quint16 m_port = 0;
    qintptr m_listener = -1;
    QElapsedTimer m_clock;                   // started when the server listens
    // Linux: idle workers wait for the listening socket and for these (eventfd); -1 elsewhere
    int m_workBell = -1;                     // a job in the queue (one idle worker wakes per ring)
    int m_pollerBell = -1;                   // something for the waiting thread
    int m_stopBell = -1;                     // the server stops (every worker wakes)
    QString m_error;

    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Job> m_queue;                 // ready, waiting for a worker
    std::vector<Incoming> m_incoming;        // for the waiting thread, in the order of accepting
    std::mutex m_acceptMutex;
    std::atomic<qint64> m_acceptPausedUntil{0};   // out of descriptors: accepting waits a little
    QHash<qintptr, QHostAddress> m_served;
    QHash<QHostAddress, int> m_perPeer;      // open (waiting, ready and served) per address
    int m_idleWorkers = 0;                   // waiting for work
    int m_idleAcceptors = 0;                 // of them, those that accept connections too (Linux)
    std::atomic<int> m_holding{0};           // connections whose line a worker waits for
    std::atomic<int> m_waitingCount{0};
    std::atomic<int> m_idleTimeout{60000};
    std::atomic<int> m_lineDeadline{0};

    // the waiting thread's own
    std::vector<Waiting> m_waiting;          // in the order they came
    size_t m_oldest = 0;                     // the ones before it have left
    int m_held = 0;                          // of them, held by workers
    struct PeerReport {
        qint64 last = 0;                     // when it was last reported
        int closed = 0;                      // closed since
    };
    QHash<QHostAddress, PeerReport> m_peerReports;
    // closed for the limits since the last report
    int m_overCap = 0, m_madeRoom = 0, m_silent = 0, m_late = 0, m_tooLong = 0;
    qint64 m_lastReport = 0;
};

} // namespace net
