#include "platform/net/TcpServer.h"

#include <QTcpServer>
#include <future>

#ifdef Q_OS_WIN
#include <winsock2.h>
#define DOSSARO_SHUT_BOTH SD_BOTH
#else
#include <sys/socket.h>
#define DOSSARO_SHUT_BOTH SHUT_RDWR
#endif

namespace net {

namespace {
// Hands accepted descriptors to the server instead of making QTcpSockets on the acceptor thread.
class Listener : public QTcpServer {
public:
    explicit Listener(std::function<void(qintptr)> accepted) : m_accepted(std::move(accepted)) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_accepted(descriptor); }

private:
    std::function<void(qintptr)> m_accepted;
};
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
    std::promise<bool> started;
    std::future<bool> result = started.get_future();
    m_acceptor = std::thread([this, &started, address, port] { acceptLoop(&started, address, port); });
    if (!result.get()) {
        m_acceptor.join();
        return false;
    }
    return true;
}

void TcpServer::acceptLoop(std::promise<bool> *started, QHostAddress address, quint16 port)
{
    Listener listener([this](qintptr descriptor) {
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            Socket dropped;   // closes the connection as it goes
            dropped.adopt(descriptor);
            return;
        }
        m_open.insert(descriptor);
        ++m_threads;
        std::thread([this, descriptor] { serve(descriptor); }).detach();
    });
    if (!listener.listen(address, port)) {
        m_error = listener.errorString();
        started->set_value(false);
        return;
    }
    m_port = listener.serverPort();
    m_listening = true;
    started->set_value(true);
    while (!m_stopping)
        listener.waitForNewConnection(100);
    listener.close();
    m_listening = false;
}

void TcpServer::serve(qintptr descriptor)
{
    {
        Socket connection;
        if (connection.adopt(descriptor)) {
            try {
                m_handler(connection);
            } catch (...) {
                // A handler that fails ends its connection; the server goes on.
            }
        }
        std::lock_guard lock(m_mutex);
        m_open.erase(descriptor);
        // the socket closes as it goes out of scope, after it has left the open set
    }
    std::lock_guard lock(m_mutex);
    --m_threads;
    m_idle.notify_all();
}

void TcpServer::stop()
{
    m_stopping = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::unique_lock lock(m_mutex);
    for (qintptr descriptor : m_open) {
#ifdef Q_OS_WIN
        ::shutdown(SOCKET(descriptor), DOSSARO_SHUT_BOTH);
#else
        ::shutdown(int(descriptor), DOSSARO_SHUT_BOTH);
#endif
    }
    m_idle.wait(lock, [this] { return m_threads == 0; });
}

int TcpServer::openConnections() const
{
    std::lock_guard lock(m_mutex);
    return int(m_open.size());
}

} // namespace net
