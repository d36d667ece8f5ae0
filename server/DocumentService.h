#pragma once
// The TCP document service: the lines of each connection handled one after another against the
// shared TransferStore. One of a bounded pool of threads serves a connection once it has sent its
// command line, where it can the one that accepted it; until then it waits without a thread (for
// a few seconds at most; see net::TcpServer), so that a crowd of silent or trickling peers takes
// no threads, cannot hold the connection table, and ordinary clients are still served.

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
    // Connections open at once, well above the transfer slots; a new one beyond it takes the
    // place of the oldest one still waiting for its command line.
    static constexpr int MaxConnections = 4096;
    // Connections open at once from one address: room for every transfer slot and commands
    // beside them (a terminal server's desktops), far from filling the table alone.
    static constexpr int MaxConnectionsPerPeer = 256;
    // A client sends its command line at once; one that has not sent it whole this long after
    // it connected is closed, however slowly it trickles.
    static constexpr int DefaultCommandLineDeadlineMs = 5 * 1000;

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
    void setCommandLineDeadline(int ms)
    {
        m_commandLineDeadline = ms;
        m_server.setLineDeadline(ms);
    }

    // Serves one connection until it is to be closed.
    void serveConnection(net::Socket &socket);

private:
    enum class Next { Continue, Close };
    Next handleCommandLine(net::Socket &socket, ConnectionId connection, const QByteArray &line);
    Next runUpload(net::Socket &socket, ConnectionId connection);
    Next runDownload(net::Socket &socket, ConnectionId connection, qint64 size, QFile *file);
    // The reply that refuses a command while the database cannot be reached.
    static QByteArray refusalWhileUnreachable(const QByteArray &word);
    static void refuseAfterSize(net::Socket &socket, const QByteArray &reply, qint64 size);

    TransferStore &m_store;
    net::TcpServer m_server;
    std::atomic<int> m_idleTimeout{DefaultIdleTimeoutMs};
    std::atomic<int> m_commandLineDeadline{DefaultCommandLineDeadlineMs};
    std::atomic<ConnectionId> m_nextConnection{1};
};

} // namespace depot
