#pragma once
// The system's socket calls, as Socket and TcpServer use them (internal to platform/net).

#include <QHostAddress>
#include <QString>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <poll.h>
#endif

namespace net::native {

using Handle = qintptr;
constexpr Handle Invalid = -1;
#ifdef Q_OS_WIN
using PollFd = WSAPOLLFD;
#else
using PollFd = pollfd;
#endif

int lastError();
bool interrupted(int error);
bool wouldBlock(int error);     // also a receive or send time-out

void closeHandle(Handle h);
void shutdownBoth(Handle h);
void setBlocking(Handle h, bool on);
void setNoDelay(Handle h);
// The time-out of a blocking receive and send, in ms (0: none).
void setTimeouts(Handle h, int ms);

// One receive or send call; with `all` the receive waits for `max` bytes (within the time-out).
// < 0: failed (lastError), 0: the peer closed (receive).
qint64 receive(Handle h, char *into, qint64 max, bool all);
qint64 receiveNow(Handle h, char *into, qint64 max);   // without waiting
qint64 send(Handle h, const char *data, qint64 n);

// Waits for the events on one handle; the events that came, 0 on time-out, -1 on failure.
int pollOne(Handle h, short events, int ms);
int pollMany(PollFd *fds, int count, int ms);
// The peer has closed its side (data it sent before may still be unread).
bool peerClosed(Handle h);

QHostAddress peerAddress(Handle h);
QHostAddress localAddress(Handle h);

// A non-blocking connect begun; Invalid when it failed at once.
Handle startConnect(const QHostAddress &address, quint16 port, bool *pending);
// 0 when the begun connect succeeded, else the error.
int connectResult(Handle h);

// A non-blocking listening socket; Invalid with `error` set when it cannot listen.
Handle listenOn(const QHostAddress &address, quint16 port, quint16 *bound, QString *error);
// The next waiting connection (non-blocking, without inheriting to children) and, where asked,
// its peer's address; Invalid when none waits or it failed (`error` then set, 0 when none waited).
Handle acceptNext(Handle listener, int *error, QHostAddress *peer = nullptr);

} // namespace net::native
