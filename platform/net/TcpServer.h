#pragma once
// TCP server with a bounded number of threads. One thread accepts the connections and holds
// every connection that waits for its peer (with lineFirst: until the peer has sent the line that
// starts its service); a fixed pool of workers serves the connections, each on one worker, which
// reads and writes its Socket blockingly until the handler returns. So a crowd of connections
// that send nothing costs a descriptor each and no thread, and whoever does send is served.
// A crowd cannot hold the table either: a waiting connection has a deadline for its line however
// slowly it trickles, one address holds only so many, and a full table makes room for a new
// connection by closing the oldest one still waiting.
//
// stop() closes the waiting connections, breaks the served ones and waits for the workers.

#include "platform/net/Socket.h"

#include <QHash>
#include <QHostAddress>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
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
    // Told (on the accepting thread) how many connections the limits closed, at most every
    // few seconds.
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
    struct Waiting {
        qintptr fd;          // Invalid once it has left (handed or closed) until the list is compacted
        QHostAddress peer;
        QByteArray received;
        qint64 accepted;     // ms of the server's clock
        qint64 lastByte;
    };
    struct Job {
        qintptr fd;
        QHostAddress peer;
        QByteArray received;
    };
    void acceptLoop(qintptr listener);
    void workerLoop();
    // Takes a new connection in, closing what the limits say must go to make room for it.
    void admit(qintptr fd, const QHostAddress &peer, qint64 now, char *buffer, qint64 room);
    void hand(Job job);
    void closeWaiting(size_t index);
    // Closes the oldest waiting connection (of the peer, when given); false when none waits.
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
    QString m_error;

    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Job> m_queue;                 // ready, waiting for a worker
    QHash<qintptr, QHostAddress> m_served;
    QHash<QHostAddress, int> m_perPeer;      // open (waiting, ready and served) per address
    int m_idleWorkers = 0;
    std::atomic<int> m_waitingCount{0};
    std::atomic<int> m_idleTimeout{60000};
    std::atomic<int> m_lineDeadline{0};

    // the accepting thread's own
    std::vector<Waiting> m_waiting;          // in the order they came
    size_t m_oldest = 0;                     // the ones before it have left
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
