#include "platform/net/Socket.h"

#include "platform/net/NativeSocket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QThread>
#include <utility>

namespace net {

namespace {
// Slice of a wait between two passes of the event loop on the GUI thread.
constexpr int PumpSlice = 20;
// Room asked of the system per read of lines: what a peer sent at once is taken at once.
constexpr qsizetype ReadChunk = 64 * 1024;
// Held writes: at most this many bytes wait; a longer write sends them and itself at once.
constexpr qsizetype HoldBytes = 4096;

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

bool Socket::adopt(qintptr descriptor, const QByteArray &received)
{
    close();
    if (descriptor == native::Invalid)
        return false;
    m_fd = descriptor;
    native::setBlocking(m_fd, true);
    // Blocks are requested one by one; Nagle would hold back each request line.
    native::setNoDelay(m_fd);
    m_in = received;
    return true;
}

bool Socket::connectTo(const QString &host, quint16 port, int timeoutMs)
{
    close();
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
    bool pending = false;
    const native::Handle h = native::startConnect(address, port, &pending);
    if (h == native::Invalid)
        return false;
    if (pending) {
        QElapsedTimer timer;
        timer.start();
        bool connected = false;
        for (;;) {
            const int left = timeoutMs - int(timer.elapsed());
            if (left <= 0)
                break;
            const int r = native::pollOne(h, POLLOUT, m_pump ? qMin(left, PumpSlice) : left);
            if (r > 0) {
                connected = native::connectResult(h) == 0;
                break;
            }
            if (r < 0 && !native::interrupted(native::lastError()))
                break;
            pump();
        }
        if (!connected) {
            native::closeHandle(h);
            return false;
        }
    }
    return adopt(h);
}

bool Socket::isConnected() const
{
    return m_fd != native::Invalid && !m_broken && !native::peerClosed(m_fd);
}

void Socket::close()
{
    if (m_fd != native::Invalid && !m_out.isEmpty() && !m_broken) {
        try {
            flush();   // the last reply of a connection goes before it closes
        } catch (const ConnectionError &) {
        }
    }
    m_out.clear();
    if (m_fd != native::Invalid)
        native::closeHandle(m_fd);
    m_fd = native::Invalid;
    m_broken = false;
    m_in.clear();
    m_inPos = 0;
    m_scanned = 0;
    m_appliedTimeout = -1;
}

void Socket::pump()
{
    if (m_pump)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void Socket::lost()
{
    m_broken = true;
    throw ConnectionError(ConnectionError::Lost, QStringLiteral("Connection closed gracefully."));
}

// The system waits for us: the whole read time-out, or a slice of it on the GUI thread.
void Socket::applyTimeouts()
{
    const int wanted = m_pump ? PumpSlice : qMax(1, m_readTimeout);
    if (wanted == m_appliedTimeout)
        return;
    native::setTimeouts(m_fd, wanted);
    m_appliedTimeout = wanted;
}

qint64 Socket::receive(char *into, qint64 max, bool all)
{
    if (m_fd == native::Invalid)
        throw ConnectionError(ConnectionError::NotConnected, QStringLiteral("Not connected."));
    if (m_broken)
        lost();
    if (!m_out.isEmpty())
        flush();   // the peer answers what it has been sent
    applyTimeouts();
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        const qint64 r = native::receive(m_fd, into, max, all);
        if (r > 0)
            return r;
        if (r == 0)
            lost();   // the peer closed
        const int error = native::lastError();
        if (native::interrupted(error))
            continue;
        if (!native::wouldBlock(error))
            lost();
        if (idle.elapsed() >= m_readTimeout)
            throw ConnectionError(ConnectionError::TimedOut, QStringLiteral("Read timed out."));
        pump();
    }
}

QByteArray Socket::readLine()
{
    if (m_fd == native::Invalid)
        throw ConnectionError(ConnectionError::NotConnected, QStringLiteral("Not connected."));
    for (;;) {
        const qsizetype end = m_in.indexOf('\n', m_inPos + m_scanned);
        if (end >= 0) {
            QByteArray line = m_in.mid(m_inPos, end - m_inPos);
            m_inPos = end + 1;
            m_scanned = 0;
            if (m_inPos == m_in.size()) {
                m_in.resize(0);   // keeps its room for the next line
                m_inPos = 0;
            }
            if (line.endsWith('\r'))
                line.chop(1);
            if (m_maxLine > 0 && line.size() > m_maxLine)
                throw ConnectionError(ConnectionError::LineTooLong, QStringLiteral("Line too long."));
            return line;
        }
        m_scanned = m_in.size() - m_inPos;
        // A line end is at most two bytes behind the longest allowed line.
        if (m_maxLine > 0 && m_scanned > m_maxLine + 2)
            throw ConnectionError(ConnectionError::LineTooLong, QStringLiteral("Line too long."));
        if (m_inPos > 0) {
            m_in.remove(0, m_inPos);
            m_inPos = 0;
        }
        const qsizetype had = m_in.size();
        m_in.resize(had + ReadChunk);
        qint64 got = 0;
        try {
            got = receive(m_in.data() + had, ReadChunk, false);
        } catch (...) {
            m_in.resize(had);
            throw;
        }
        m_in.resize(had + got);
    }
}

void Socket::readExact(char *into, qint64 n)
{
    if (m_fd == native::Invalid)
        throw ConnectionError(ConnectionError::NotConnected, QStringLiteral("Not connected."));
    qint64 got = qMin<qint64>(n, m_in.size() - m_inPos);
    if (got > 0) {
        std::memcpy(into, m_in.constData() + m_inPos, size_t(got));
        m_inPos += got;
        if (m_inPos == m_in.size()) {
            m_in.resize(0);
            m_inPos = 0;
        }
        m_scanned = 0;
    }
    // the rest straight into place, as one wait for all of it
    while (got < n)
        got += receive(into + got, n - got, true);
}

QByteArray Socket::readExact(qint64 n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    readExact(bytes.data(), n);
    return bytes;
}

void Socket::write(const char *data, qint64 n)
{
    if (m_fd == native::Invalid || m_broken)
        throw ConnectionError(ConnectionError::Lost, QStringLiteral("Connection closed gracefully."));
    if (m_hold && m_out.size() + n <= HoldBytes) {
        m_out.append(data, n);
        return;
    }
    if (!m_out.isEmpty()) {
        if (m_out.size() + n <= 2 * HoldBytes) {
            // a short write after held ones: one call for all of them
            m_out.append(data, n);
            flush();
            return;
        }
        flush();
    }
    sendNow(data, n);
}

void Socket::setHoldWrites(bool on)
{
    m_hold = on;
    if (!on && !m_out.isEmpty())
        flush();
}

void Socket::flush()
{
    if (m_out.isEmpty())
        return;
    const QByteArray out = std::exchange(m_out, QByteArray());
    sendNow(out.constData(), out.size());
}

void Socket::sendNow(const char *data, qint64 n)
{
    if (m_fd == native::Invalid || m_broken)
        throw ConnectionError(ConnectionError::Lost, QStringLiteral("Connection closed gracefully."));
    applyTimeouts();
    QElapsedTimer idle;
    idle.start();
    qint64 sent = 0;
    while (sent < n) {
        const qint64 r = native::send(m_fd, data + sent, n - sent);
        if (r > 0) {
            sent += r;
            idle.restart();
            continue;
        }
        const int error = native::lastError();
        if (r < 0 && native::interrupted(error))
            continue;
        if (r < 0 && native::wouldBlock(error)) {
            if (idle.elapsed() >= m_readTimeout)
                throw ConnectionError(ConnectionError::TimedOut, QStringLiteral("Write timed out."));
            pump();
            continue;
        }
        lost();
    }
}

void Socket::writeLine(const QByteArray &line)
{
    QByteArray out;
    out.reserve(line.size() + 2);
    out.append(line).append("\r\n");
    write(out);
}

QString Socket::peerAddress() const
{
    return m_fd == native::Invalid ? QString() : native::peerAddress(m_fd).toString();
}

QString Socket::localAddress() const
{
    return m_fd == native::Invalid ? QString() : native::localAddress(m_fd).toString();
}

TcpClient::TcpClient() = default;

bool TcpClient::connectToHost()
{
    if (m_host.isEmpty())
        return false;
    return connectTo(m_host, m_port, m_connectTimeout);
}

} // namespace net
