#pragma once
// Blocking TCP with time-outs, for the document protocol on both sides.
//
// A Socket lives on the thread that created it and works on the system's socket directly: a
// read waits in the system call itself (up to the read time-out, or in short slices on the GUI
// thread), so that a block of the protocol costs one call to send it and one or a few to take it
// in. On the GUI thread the slices are separated by a pass of the event loop, so that windows
// repaint while a transfer runs (the client has no thread of its own for it); data that is
// already there is taken without one. Reads fail with ConnectionError when the peer is gone or
// no byte arrived within the read time-out.

#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QString>

namespace net {

class ConnectionError : public core::Error {
public:
    enum Reason { Lost, TimedOut, LineTooLong, NotConnected };
    ConnectionError(Reason reason, QString message) : core::Error(std::move(message)), m_reason(reason) {}
    Reason reason() const { return m_reason; }
    const char *className() const override { return "ESocketError"; }

private:
    Reason m_reason;
};

class Socket {
public:
    Socket();
    virtual ~Socket();
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;

    // Takes over an accepted connection (server side); `received` are bytes already read from
    // it, which the reads return first.
    bool adopt(qintptr descriptor, const QByteArray &received = {});
    // Connects within timeoutMs; false when it could not.
    bool connectTo(const QString &host, quint16 port, int timeoutMs);
    // Connected, and the peer has not closed its side.
    bool isConnected() const;
    // Closes at once; unread data is dropped.
    void close();

    void setReadTimeout(int ms) { m_readTimeout = ms; }
    int readTimeout() const { return m_readTimeout; }
    // Longest line (without its end) that readLine accepts; 0 = no limit.
    void setMaxLineLength(int bytes) { m_maxLine = bytes; }
    // Whether waits pass through the event loop. On by default on the GUI thread only.
    void setPumpEvents(bool on) { m_pump = on; }

    // One line without its CR LF (or LF alone; a CR before the LF is dropped).
    QByteArray readLine();
    // Exactly n bytes.
    void readExact(char *into, qint64 n);
    QByteArray readExact(qint64 n);

    // Writes the bytes and waits until the system has taken them (while writes are held, short
    // writes wait in the socket instead, see setHoldWrites).
    void write(const char *data, qint64 n);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    void writeLine(const QByteArray &line);
    // While on, short writes wait in the socket until the next read, flush() or close(): the lines
    // of one reply go out together, in one packet that wakes the peer once. Off by default.
    void setHoldWrites(bool on);
    // Sends what the held writes keep.
    void flush();

    QString peerAddress() const;
    QString localAddress() const;

private:
    // Receives at most `max` bytes (with `all`, waits for all of them within the time-out);
    // returns how many came.
    qint64 receive(char *into, qint64 max, bool all);
    void applyTimeouts();
    void pump();
    [[noreturn]] void lost();

    void sendNow(const char *data, qint64 n);

    qintptr m_fd = -1;
    bool m_broken = false;        // a read or write found the connection gone
    bool m_hold = false;          // short writes wait in m_out
    QByteArray m_out;
    QByteArray m_in;              // received, not yet read: m_in[m_inPos..]
    qsizetype m_inPos = 0;
    qsizetype m_scanned = 0;      // bytes of m_in already searched for a line end
    int m_readTimeout = 5000;
    int m_appliedTimeout = -1;    // the system time-out set on the socket
    int m_maxLine = 0;
    bool m_pump = false;
};

// The client of the document protocol: host, port and the two time-outs (5000 ms each).
class TcpClient : public Socket {
public:
    TcpClient();
    void setHost(const QString &host) { m_host = host; }
    const QString &host() const { return m_host; }
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }
    void setConnectTimeout(int ms) { m_connectTimeout = ms; }
    int connectTimeout() const { return m_connectTimeout; }
    // Connects to host:port (IPv4 where the name has one); false when it could not.
    bool connectToHost();

private:
    QString m_host;
    quint16 m_port = 0;
    int m_connectTimeout = 5000;
};

} // namespace net
