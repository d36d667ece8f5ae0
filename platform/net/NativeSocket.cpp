#include "platform/net/NativeSocket.h"

#include <cstring>

#ifdef Q_OS_WIN
#include <mutex>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace net::native {

namespace {

#ifdef Q_OS_WIN
using Native = SOCKET;
Native native(Handle h) { return SOCKET(h); }
void startup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}
constexpr int NoSignal = 0;
#else
using Native = int;
Native native(Handle h) { return int(h); }
void startup() {}
#ifdef MSG_NOSIGNAL
constexpr int NoSignal = MSG_NOSIGNAL;   // a send to a closed peer fails instead of killing us
#else
constexpr int NoSignal = 0;
#endif
#endif

// The address in the system's form; the length in `length`.
bool toSockaddr(const QHostAddress &address, quint16 port, sockaddr_storage *out, socklen_t *length)
{
    std::memset(out, 0, sizeof *out);
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (ok && address.protocol() != QAbstractSocket::IPv6Protocol) {
        auto *in = reinterpret_cast<sockaddr_in *>(out);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(v4);
        *length = sizeof(sockaddr_in);
        return true;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(out);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR a = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &a, sizeof a);
        *length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

} // namespace

int lastError()
{
#ifdef Q_OS_WIN
    return WSAGetLastError();
#else
    return errno;
#endif
}

bool interrupted(int error)
{
#ifdef Q_OS_WIN
    return error == WSAEINTR;
#else
    return error == EINTR;
#endif
}

bool wouldBlock(int error)
{
#ifdef Q_OS_WIN
    return error == WSAEWOULDBLOCK || error == WSAETIMEDOUT;
#else
    return error == EAGAIN || error == EWOULDBLOCK;
#endif
}

void closeHandle(Handle h)
{
    if (h == Invalid) return;
#ifdef Q_OS_WIN
    closesocket(native(h));
#else
    ::close(native(h));
#endif
}

void shutdownBoth(Handle h)
{
#ifdef Q_OS_WIN
    ::shutdown(native(h), SD_BOTH);
#else
    ::shutdown(native(h), SHUT_RDWR);
#endif
}

void setBlocking(Handle h, bool on)
{
#ifdef Q_OS_WIN
    u_long nonBlocking = on ? 0 : 1;
    ioctlsocket(native(h), FIONBIO, &nonBlocking);
#else
    const int flags = fcntl(native(h), F_GETFL, 0);
    fcntl(native(h), F_SETFL, on ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
#endif
}

void setNoDelay(Handle h)
{
    int one = 1;
    setsockopt(native(h), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one), sizeof one);
}

void setTimeouts(Handle h, int ms)
{
#ifdef Q_OS_WIN
    const DWORD t = DWORD(ms);
    setsockopt(native(h), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&t), sizeof t);
    setsockopt(native(h), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&t), sizeof t);
#else
    timeval t{ms / 1000, (ms % 1000) * 1000};
    setsockopt(native(h), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    setsockopt(native(h), SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
#endif
}

qint64 receive(Handle h, char *into, qint64 max, bool all)
{
    const int n = int(qMin<qint64>(max, 1 << 30));
    return ::recv(native(h), into, n, all ? MSG_WAITALL : 0);
}

qint64 receiveNow(Handle h, char *into, qint64 max)
{
    const int n = int(qMin<qint64>(max, 1 << 30));
#ifdef Q_OS_WIN
    // the handles waiting here are non-blocking already
    return ::recv(native(h), into, n, 0);
#else
    return ::recv(native(h), into, n, MSG_DONTWAIT);
#endif
}

qint64 send(Handle h, const char *data, qint64 n)
{
    return ::send(native(h), data, int(qMin<qint64>(n, 1 << 30)), NoSignal);
}

int pollOne(Handle h, short events, int ms)
{
    PollFd fd{};
    fd.fd = native(h);
    fd.events = events;
    const int r = pollMany(&fd, 1, ms);
    return r <= 0 ? r : (fd.revents ? fd.revents : events);
}

int pollMany(PollFd *fds, int count, int ms)
{
#ifdef Q_OS_WIN
    return WSAPoll(fds, ULONG(count), ms);
#else
    return ::poll(fds, nfds_t(count), ms);
#endif
}

bool peerClosed(Handle h)
{
#ifdef POLLRDHUP
    PollFd fd{};
    fd.fd = native(h);
    fd.events = POLLRDHUP;
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR));
#else
    char byte;
    PollFd fd{};
    fd.fd = native(h);
    fd.events = POLLIN;
    if (pollMany(&fd, 1, 0) <= 0) return false;
    return ::recv(native(h), &byte, 1, MSG_PEEK) == 0;
#endif
}

QHostAddress peerAddress(Handle h)
{
    sockaddr_storage a;
    socklen_t length = sizeof a;
    if (getpeername(native(h), reinterpret_cast<sockaddr *>(&a), &length) != 0) return {};
    return QHostAddress(reinterpret_cast<const sockaddr *>(&a));
}

QHostAddress localAddress(Handle h)
{
    sockaddr_storage a;
    socklen_t length = sizeof a;
    if (getsockname(native(h), reinterpret_cast<sockaddr *>(&a), &length) != 0) return {};
    return QHostAddress(reinterpret_cast<const sockaddr *>(&a));
}

Handle startConnect(const QHostAddress &address, quint16 port, bool *pending)
{
    startup();
    *pending = false;
    sockaddr_storage a;
    socklen_t length;
    if (!toSockaddr(address, port, &a, &length)) return Invalid;
    const Native s = ::socket(a.ss_family, SOCK_STREAM, IPPROTO_TCP);
#ifdef Q_OS_WIN
    if (s == INVALID_SOCKET) return Invalid;
#else
    if (s < 0) return Invalid;
    fcntl(s, F_SETFD, FD_CLOEXEC);
#endif
    const Handle h = Handle(s);
    setBlocking(h, false);
    if (::connect(s, reinterpret_cast<const sockaddr *>(&a), length) == 0) return h;
    const int error = lastError();
#ifdef Q_OS_WIN
    if (error == WSAEWOULDBLOCK) {
#else
    if (error == EINPROGRESS || error == EINTR) {
#endif
        *pending = true;
        return h;
    }
    closeHandle(h);
    return Invalid;
}

int connectResult(Handle h)
{
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(native(h), SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) != 0) return lastError();
    return error;
}

Handle listenOn(const QHostAddress &address, quint16 port, quint16 *bound, QString *error)
{
    startup();
    QHostAddress at = address;
    if (at == QHostAddress::Any || at == QHostAddress::AnyIPv4 || at.isNull()) at = QHostAddress(QHostAddress::AnyIPv4);
    if (at == QHostAddress::LocalHost) at = QHostAddress(QStringLiteral("127.0.0.1"));
    sockaddr_storage a;
    socklen_t length;
    if (!toSockaddr(at, port, &a, &length)) {
        *error = QStringLiteral("Unsupported address");
        return Invalid;
    }
    const Native s = ::socket(a.ss_family, SOCK_STREAM, IPPROTO_TCP);
#ifdef Q_OS_WIN
    if (s == INVALID_SOCKET) {
#else
    if (s < 0) {
#endif
        *error = QStringLiteral("Cannot create a socket");
        return Invalid;
    }
    const Handle h = Handle(s);
#ifndef Q_OS_WIN
    fcntl(s, F_SETFD, FD_CLOEXEC);
    int one = 1;   // a port left by a program that ended can be taken again at once
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#endif
    if (::bind(s, reinterpret_cast<const sockaddr *>(&a), length) != 0 || ::listen(s, 1024) != 0) {
        *error = qt_error_string(lastError());   // the system's reason, e.g. the port is taken
        closeHandle(h);
        return Invalid;
    }
    setBlocking(h, false);
    *bound = port;
    sockaddr_storage b;
    socklen_t blen = sizeof b;
    if (getsockname(s, reinterpret_cast<sockaddr *>(&b), &blen) == 0)
        *bound = ntohs(b.ss_family == AF_INET ? reinterpret_cast<sockaddr_in *>(&b)->sin_port
                                              : reinterpret_cast<sockaddr_in6 *>(&b)->sin6_port);
    return h;
}

Handle acceptNext(Handle listener, int *error, QHostAddress *peer)
{
    *error = 0;
    sockaddr_storage a;
    socklen_t length = sizeof a;
#if defined(Q_OS_LINUX)
    const int s = ::accept4(native(listener), reinterpret_cast<sockaddr *>(&a), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s >= 0) {
        if (peer) *peer = QHostAddress(reinterpret_cast<const sockaddr *>(&a));
        return Handle(s);
    }
#else
    const Native s = ::accept(native(listener), reinterpret_cast<sockaddr *>(&a), &length);
#ifdef Q_OS_WIN
    if (s != INVALID_SOCKET) {
#else
    if (s >= 0) {
        fcntl(s, F_SETFD, FD_CLOEXEC);
#endif
        setBlocking(Handle(s), false);
        if (peer) *peer = QHostAddress(reinterpret_cast<const sockaddr *>(&a));
        return Handle(s);
    }
#endif
    const int e = lastError();
    if (!wouldBlock(e) && !interrupted(e)) *error = e;
    return Invalid;
}

} // namespace net::native
