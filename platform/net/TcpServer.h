#pragma once
// TCP server with a bounded number of threads. One thread accepts the connections and holds
// every connection that waits for its peer (with lineFirst: until the peer has sent the line that
// starts its service); a fixed pool of workers serves the connections, each on one worker, which
// reads and writes its Socket blockingly until the handler returns. So a crowd of connections
// that send nothing costs a descriptor each and no thread, and whoever does send is served.
//
// stop() closes the waiting connections, breaks the served ones and waits for the workers.

#include "platform/net/Socket.h"

#include <QHostAddress>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace net {

class TcpServer {
public:
    // Runs on a worker thread; the connection closes when it returns.
    using Handler = std::function<void(Socket &connection)>;

    struct Limits {
        int workers = 64;             // threads that serve connections
        int maxConnections = 4096;    // open at once (waiting and served); more are closed at once
        // A connection waits (without a thread) until its peer has sent a line for which
        // startsService is true (every line when it is empty); the lines before it are dropped.
        bool lineFirst = false;
        std::function<bool(const QByteArray &line)> startsService;
        int maxLineLength = 0;        // a waiting line longer than this closes the connection
        int idleTimeoutMs = 60000;    // a waiting connection silent this long is closed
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
    }
    // The idle time-out of waiting connections, also while the server runs.
    void setIdleTimeout(int ms) { m_idleTimeout = ms; }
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
        qintptr fd;
        QByteArray received;
        qint64 lastByte;   // ms of the server's clock
    };
    void acceptLoop(qintptr listener);
    void workerLoop();
    void hand(qintptr fd, QByteArray received);
    void closeWaiting(std::vector<Waiting> &waiting, size_t index);
    // Reads what a waiting connection sent; hands it over once its line has come, closes it
    // when it is gone or its line too long.
    void takeIn(std::vector<Waiting> &waiting, size_t index, qint64 now, char *buffer, qint64 room);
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
    std::deque<std::pair<qintptr, QByteArray>> m_queue;   // ready, waiting for a worker
    std::set<qintptr> m_served;
    int m_idleWorkers = 0;
    std::atomic<int> m_waitingCount{0};
    std::atomic<int> m_idleTimeout{60000};
    // closed for the limits since the last report
    int m_overCap = 0, m_silent = 0, m_tooLong = 0;
    qint64 m_lastReport = 0;
};

} // namespace net
