#pragma once
// The TCP document service: the lines of each connection handled one after another against the
// shared TransferStore. A connection waits without a thread until it has sent its command line;
// then one of a bounded pool of threads serves it (see net::TcpServer), so that a crowd of
// silent peers takes no threads and ordinary clients are still served.

#include "platform/net/TcpServer.h"
#include "server/TransferStore.h"

#include <atomic>

namespace depot {

class DocumentService {
public:
    // A connection that sends no line or block for this long is closed.
    static constexpr int DefaultIdleTimeoutMs = 60 * 1000;
    // Threads that serve connections: every transfer slot, and room for commands beside them.
    static constexpr int Workers = 128;
    // Connections open at once, well above the transfer slots; more are closed at once.
    static constexpr int MaxConnections = 4096;

    explicit DocumentService(TransferStore &store);
    ~DocumentService();

    // Removes the temporary uploads that a broken-off run left (and logs how many), then
    // listens.
    bool start(quint16 port, const QHostAddress &address = QHostAddress::Any);
    void stop();
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.port(); }
    int openConnections() const { return m_server.openConnections(); }
    QString errorString() const { return m_server.errorString(); }
    void setIdleTimeout(int ms)
    {
        m_idleTimeout = ms;
        m_server.setIdleTimeout(ms);
    }

    // Serves one connection until it is to be closed.
    void serveConnection(net::Socket &socket);

private:
    enum class Next { Continue, Close };
    Next handleCommandLine(net::Socket &socket, ConnectionId connection, const QByteArray &line);
    Next runUpload(net::Socket &socket, ConnectionId connection);
    Next runDownload(net::Socket &socket, ConnectionId connection);

    TransferStore &m_store;
    net::TcpServer m_server;
    std::atomic<int> m_idleTimeout{DefaultIdleTimeoutMs};
    std::atomic<ConnectionId> m_nextConnection{1};
};

} // namespace depot
