#pragma once
// The TCP document service: every connection on a thread of its own, its lines handled one
// after another against the shared TransferStore.

#include "platform/net/TcpServer.h"
#include "server/TransferStore.h"

#include <atomic>

namespace depot {

class DocumentService {
public:
    // A connection that sends no line or block for this long is closed.
    static constexpr int DefaultIdleTimeoutMs = 60 * 1000;

    explicit DocumentService(TransferStore &store);
    ~DocumentService();

    bool start(quint16 port, const QHostAddress &address = QHostAddress::Any);
    void stop();
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.port(); }
    QString errorString() const { return m_server.errorString(); }
    void setIdleTimeout(int ms) { m_idleTimeout = ms; }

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
