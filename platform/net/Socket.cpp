#include "platform/net/Socket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QThread>

namespace net {

namespace {
// Slice of a wait between two passes of the event loop on the GUI thread.
constexpr int PumpSlice = 20;

bool onGuiThread()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
} // namespace

Socket::Socket() : m_pump(onGuiThread()) {}

Socket::~Socket()
{
    close();
}

QTcpSocket *Socket::socket()
{
    if (!m_socket) {
        m_socket = std::make_unique<QTcpSocket>();
        // Blocks are requested one by one; Nagle would hold back each request line.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
    return m_socket.get();
}

bool Socket::adopt(qintptr descriptor)
{
    close();
    if (!socket()->setSocketDescriptor(descriptor))
        return false;
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

bool Socket::connectTo(const QString &host, quint16 port, int timeoutMs)
{
    close();
    QTcpSocket *s = socket();
    // Names resolve to IPv4 first: the servers the client reaches listen on IPv4.
    QHostAddress address(host);
    if (address.isNull()) {
        const QHostInfo info = QHostInfo::fromName(host);
        for (const QHostAddress &a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) { address = a; break; }
        }
        if (address.isNull() && !info.addresses().isEmpty())
            address = info.addresses().first();
        if (address.isNull())
            return false;
    }
    s->connectToHost(address, port);
    QElapsedTimer timer;
    timer.start();
    while (s->state() != QAbstractSocket::ConnectedState) {
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0)
            break;
        if (s->waitForConnected(m_pump ? qMin(left, PumpSlice) : left))
            break;
        if (s->error() != QAbstractSocket::SocketTimeoutError)
            break;
        pump();
    }
    if (s->state() != QAbstractSocket::ConnectedState) {
        s->abort();
        return false;
    }
    s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

bool Socket::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void Socket::close()
{
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
}

void Socket::pump()
{
    if (m_pump)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void Socket::waitForData()
{
    if (!m_socket)
        throw ConnectionError(ConnectionError::NotConnected, QStringLiteral("Not connected."));
    // Callers wait only for more than is buffered. While the GUI thread passes through the event
    // loop, the loop itself may read what the peer sent and see it close; those bytes count.
    const qint64 buffered = m_socket->bytesAvailable();
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const int left = m_readTimeout - int(timer.elapsed());
        if (left <= 0)
            throw ConnectionError(ConnectionError::TimedOut, QStringLiteral("Read timed out."));
        if (m_socket->waitForReadyRead(m_pump ? qMin(left, PumpSlice) : left))
            return;
        if (m_socket->bytesAvailable() > buffered)
            return;
        // A closed peer sends no more.
        if (m_socket->error() != QAbstractSocket::SocketTimeoutError
            || m_socket->state() != QAbstractSocket::ConnectedState)
            throw ConnectionError(ConnectionError::Lost, QStringLiteral("Connection closed gracefully."));
        pump();
        if (m_socket->bytesAvailable() > buffered)
            return;
    }
}

QByteArray Socket::readLine()
{
    if (!m_socket)
        throw ConnectionError(ConnectionError::NotConnected, QStringLiteral("Not connected."));
    for (;;) {
        if (m_socket->canReadLine()) {
            QByteArray line = m_socket->readLine();
            if (line.endsWith('\n'))
                line.chop(1);
            if (line.endsWith('\r'))
                line.chop(1);
            if (m_maxLine > 0 && line.size() > m_maxLine)
                throw ConnectionError(ConnectionError::LineTooLong, QStringLiteral("Line too long."));
            return line;
        }
        // A line end is at most two bytes behind the longest allowed line.
        if (m_maxLine > 0 && m_socket->bytesAvailable() > m_maxLine + 2)
            throw ConnectionError(ConnectionError::LineTooLong, QStringLiteral("Line too long."));
        waitForData();
    }
}

void Socket::readExact(char *into, qint64 n)
{
    if (!m_socket)
        throw ConnectionError(ConnectionError::NotConnected, QStringLiteral("Not connected."));
    qint64 got = 0;
    while (got < n) {
        if (m_socket->bytesAvailable() == 0)
            waitForData();
        const qint64 r = m_socket->read(into + got, n - got);
        if (r < 0)
            throw ConnectionError(ConnectionError::Lost, QStringLiteral("Connection closed gracefully."));
        got += r;
    }
}

QByteArray Socket::readExact(qint64 n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    readExact(bytes.data(), n);
    return bytes;
}

void Socket::write(const char *data, qint64 n)
{
    if (!isConnected())
        throw ConnectionError(ConnectionError::Lost, QStringLiteral("Connection closed gracefully."));
    if (m_socket->write(data, n) != n)
        throw ConnectionError(ConnectionError::Lost, QStringLiteral("Connection closed gracefully."));
    QElapsedTimer timer;
    timer.start();
    while (m_socket->bytesToWrite() > 0) {
        const int left = m_readTimeout - int(timer.elapsed());
        if (left <= 0)
            throw ConnectionError(ConnectionError::TimedOut, QStringLiteral("Write timed out."));
        if (!m_socket->waitForBytesWritten(m_pump ? qMin(left, PumpSlice) : left)) {
            if (m_socket->error() != QAbstractSocket::SocketTimeoutError
                || m_socket->state() != QAbstractSocket::ConnectedState)
                throw ConnectionError(ConnectionError::Lost, QStringLiteral("Connection closed gracefully."));
            pump();
        }
    }
}

void Socket::writeLine(const QByteArray &line)
{
    QByteArray out = line;
    out.append("\r\n");
    write(out);
}

QString Socket::peerAddress() const
{
    return m_socket ? m_socket->peerAddress().toString() : QString();
}

QString Socket::localAddress() const
{
    return m_socket ? m_socket->localAddress().toString() : QString();
}

TcpClient::TcpClient() = default;

bool TcpClient::connectToHost()
{
    if (m_host.isEmpty())
        return false;
    return connectTo(m_host, m_port, m_connectTimeout);
}

} // namespace net
