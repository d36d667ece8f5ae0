#pragma once
// Thread-per-connection TCP server. One thread accepts; every accepted connection is served by
// a handler on a thread of its own, which reads and writes its Socket blockingly. The handler
// ends the connection by returning; stop() breaks the open connections and waits for their
// threads.

#include "platform/net/Socket.h"

#include <QHostAddress>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace net {

class TcpServer {
public:
    // Runs on the connection's own thread; the connection closes when it returns.
    using Handler = std::function<void(Socket &connection)>;

    explicit TcpServer(Handler handler);
    ~TcpServer();
    TcpServer(const TcpServer &) = delete;
    TcpServer &operator=(const TcpServer &) = delete;

    // Starts listening (port 0: a free port); false when the port cannot be opened.
    bool listen(const QHostAddress &address, quint16 port);
    bool isListening() const { return m_listening; }
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }
    // Stops accepting, breaks every open connection and waits for their threads.
    void stop();
    int openConnections() const;

private:
    void acceptLoop(std::promise<bool> *started, QHostAddress address, quint16 port);
    void serve(qintptr descriptor);

    Handler m_handler;
    std::thread m_acceptor;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_listening{false};
    quint16 m_port = 0;
    QString m_error;

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::set<qintptr> m_open;
    int m_threads = 0;
};

} // namespace net
