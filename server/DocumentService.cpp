#include "server/DocumentService.h"

#include "server/DocumentProtocol.h"

#include <QFile>
#include <QLoggingCategory>
#include <algorithm>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace depot {

Q_LOGGING_CATEGORY(serviceLog, "dossdepot.service")

DocumentService::DocumentService(TransferStore &store)
    : m_store(store), m_server([this](net::Socket &socket) { serveConnection(socket); })
{
}

DocumentService::~DocumentService()
{
    stop();
}

namespace {
// Every open connection takes a descriptor; the usual soft limit (1024) is below the connections
// the service holds, so it takes what the hard limit allows, up to what it needs.
void makeRoomForConnections()
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted = rlim_t(DocumentService::MaxConnections) + 512;
    if (limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
#endif
}
} // namespace

bool DocumentService::start(quint16 port, const QHostAddress &address)
{
    makeRoomForConnections();
    const int stale = m_store.removeStaleUploads();
    if (stale > 0)
        qCInfo(serviceLog, "Removed %d temporary upload file(s) left by transfers that were broken off", stale);
    net::TcpServer::Limits limits;
    limits.workers = Workers;
    limits.maxConnections = MaxConnections;
    limits.maxPerPeer = MaxConnectionsPerPeer;
    limits.lineFirst = true;
    // lines before the command line are transfer lines of a connection without a transfer,
    // which the protocol ignores
    limits.startsService = [](const QByteArray &line) { return line.startsWith("||"); };
    limits.maxLineLength = MaxLineLength;
    limits.idleTimeoutMs = m_idleTimeout;
    limits.lineDeadlineMs = m_commandLineDeadline;
    m_server.setLimits(limits);
    m_server.onLog = [](const QString &message) { qCInfo(serviceLog).noquote() << message; };
    return m_server.listen(address, port);
}

void DocumentService::stop()
{
    m_server.stop();
}

void DocumentService::serveConnection(net::Socket &socket)
{
    const ConnectionId connection = m_nextConnection++;
    socket.setReadTimeout(m_idleTimeout);
    socket.setMaxLineLength(MaxLineLength);
    // the lines of one reply ("USE_OK", "BEGIN" and a size) go out together
    socket.setHoldWrites(true);
    try {
        for (;;) {
            const QByteArray line = upperBytes(socket.readLine());
            if (line.startsWith("||")) {
                if (handleCommandLine(socket, connection, line) == Next::Close)
                    break;
            }
            // Any other line of a connection without a transfer is ignored.
        }
        // the last reply goes now, not after the server has let go of the connection
        socket.flush();
    } catch (...) {
        // Broken connection, time-out, over-long line, a statement that failed (the database
        // being away is answered above): the transfer ends and the connection closes without a
        // reply.
    }
    m_store.endTransfer(connection);
}

DocumentService::Next DocumentService::handleCommandLine(net::Socket &socket, ConnectionId connection,
                                                         const QByteArray &line)
{
    const CommandLine command = parseCommandLine(line);
    if (command.kind == CommandLine::Malformed)
        return Next::Close;
    bool accepted = false;
    try {
        accepted = m_store.checkUser(command.key);
    } catch (const DatabaseUnreachable &) {
        // The users cannot be checked while the database is away: the command is refused as
        // one the server cannot take now, so that the client says so and may try again. The
        // key is not remembered and nothing is done for it.
        socket.writeLine("USE_OK");
        if (command.kind == CommandLine::Command)
            socket.writeLine(refusalWhileUnreachable(command.word));
        return Next::Close;
    }
    if (!accepted) {
        socket.writeLine("USE_ERROR");
        return Next::Close;
    }
    socket.writeLine("USE_OK");
    if (command.kind == CommandLine::KeyOnly)
        return Next::Continue;
    if (command.kind == CommandLine::BadCommand)
        return Next::Close;

    const QByteArray &word = command.word;
    const QByteArray &argument = command.argument;
    if (word == "SAVE") {
        switch (m_store.beginUpload(connection, argument)) {
        case TransferStore::Setup::FileSaveBuy: socket.writeLine("FileSaveBuy"); return Next::Close;
        case TransferStore::Setup::Begun: break;
        default: socket.writeLine("FileServerBuy"); return Next::Close;
        }
        socket.writeLine("BEGIN");
        return runUpload(socket, connection);
    }
    if (word == "SEND") {
        qint64 size = 0;
        QFile *file = nullptr;
        switch (m_store.beginDownload(connection, argument, &size, &file)) {
        case TransferStore::Setup::NotFileExists: socket.writeLine("NotFileExists"); return Next::Close;
        case TransferStore::Setup::Begun: break;
        default: socket.writeLine("FileServerBuy"); return Next::Close;
        }
        socket.writeLine("BEGIN");
        socket.writeLine(QByteArray::number(size));
        return runDownload(socket, connection, size, file);
    }
    if (word == "DELETE_MASTER") {
        bool queued = false;
        try {
            queued = m_store.queueRecordFiles(argument);
        } catch (const DatabaseUnreachable &) {
            queued = false;   // the record's files cannot be looked up now
        }
        socket.writeLine(queued ? "DELETE_END" : "DELETE_ERROR");
        return Next::Close;
    }
    if (word == "DELETE_FILE") {
        socket.writeLine(m_store.queueFileDelete(argument) ? "DELETE_END" : "DELETE_ERROR");
        return Next::Close;
    }
    if (word == "DELETE_FILE_CHECK") {
        socket.writeLine(m_store.confirmOwnerDelete(argument) ? "DELETE_END" : "DELETE_ERROR");
        return Next::Close;
    }
    socket.writeLine("FileError");
    return Next::Close;
}

QByteArray DocumentService::refusalWhileUnreachable(const QByteArray &word)
{
    if (word == "SAVE" || word == "SEND")
        return "FileServerBuy";
    if (word == "DELETE_MASTER" || word == "DELETE_FILE" || word == "DELETE_FILE_CHECK")
        return "DELETE_ERROR";
    return "FileError";
}

namespace {
// How long a refusal waits for a first block that is still on its way.
constexpr int FirstBlockWaitMs = 2000;
}

// A client may send its first block with the size line, without waiting for the "0": a refusal
// after the size line takes that block in before the connection closes, so that the close does
// not reset the connection and lose the reply. A client that waits for the "0" reads the refusal
// and closes, which ends the wait at once.
void DocumentService::refuseAfterSize(net::Socket &socket, const QByteArray &reply, qint64 size)
{
    socket.writeLine(reply);
    socket.flush();
    const qint64 ahead = qMin<qint64>(size, BlockSize);
    if (ahead <= 0)
        return;
    const int timeout = socket.readTimeout();
    socket.setReadTimeout(qMin(timeout, FirstBlockWaitMs));
    try {
        QByteArray skipped(ahead, Qt::Uninitialized);
        socket.readExact(skipped.data(), ahead);
    } catch (const net::ConnectionError &) {
        // closed by the client or never sent: nothing is left unread
    }
    socket.setReadTimeout(timeout);
}

DocumentService::Next DocumentService::runUpload(net::Socket &socket, ConnectionId connection)
{
    const QByteArray sizeLine = upperBytes(socket.readLine());
    qint32 size = 0;
    if (!parseNumberLine(sizeLine, &size)) {
        m_store.endTransfer(connection);   // "CANCEL", "END" or no number: nothing stored
        return Next::Close;
    }
    QFile *file = m_store.uploadFile(connection);
    if (!file) {
        m_store.endTransfer(connection);
        refuseAfterSize(socket, "ERROR", size);
        return Next::Close;
    }
    if (size == 0) {
        m_store.endTransfer(connection);
        refuseAfterSize(socket, "FILE_SIZE_ERROR", size);
        return Next::Close;
    }
    QByteArray block(BlockSize, Qt::Uninitialized);
    qint64 stored = 0;
    socket.writeLine("0");
    while (stored < size) {
        const qint64 length = qMin<qint64>(size - stored, BlockSize);
        socket.readExact(block.data(), length);
        // The offset reached goes out before the block is written, so that the client sends the
        // next block while this one goes to the disk; the last block is answered once the file is
        // stored whole.
        const qint64 next = stored + length;
        if (next < size) {
            socket.writeLine(QByteArray::number(next));
            socket.flush();
        }
        if (file->write(block.constData(), length) != length) {
            // the client is sending the next block already: it is taken in before the answer
            if (next < size)
                socket.readExact(block.data(), qMin<qint64>(size - next, BlockSize));
            socket.writeLine("ERROR");
            m_store.endTransfer(connection);
            return Next::Close;
        }
        stored = next;
    }
    if (!m_store.commitUpload(connection)) {
        m_store.endTransfer(connection);
        socket.writeLine("ERROR");
        return Next::Close;
    }
    m_store.endTransfer(connection);
    socket.writeLine("END");
    return Next::Close;
}

// The file of a download stays open and unchanged while the transfer holds it: its size is the one
// it began with, and its blocks are read without the store's lock.
DocumentService::Next DocumentService::runDownload(net::Socket &socket, ConnectionId connection, qint64 size,
                                                   QFile *file)
{
    QByteArray line = upperBytes(socket.readLine());
    QByteArray block;
    for (bool first = true;; first = false) {
        if (first && (line == "END" || line == "CANCEL")) {
            m_store.endTransfer(connection);
            return Next::Close;
        }
        if (line == "END") {
            m_store.endTransfer(connection);
            return Next::Continue;   // the client has the file and closes
        }
        qint32 offset = 0;
        if (!parseNumberLine(line, &offset)) {
            m_store.endTransfer(connection);
            return Next::Close;
        }
        if (size == 0) {
            socket.writeLine("FILE_SIZE_ERROR");
            m_store.endTransfer(connection);
            return Next::Close;
        }
        if (offset > size) {
            socket.writeLine("END");
            m_store.endTransfer(connection);
            return Next::Continue;   // the client closes
        }
        const qint64 length = qMin<qint64>(size - offset, BlockSize);
        if (length > 0) {
            if (!m_store.readBlock(file, offset, length, &block)) {
                m_store.endTransfer(connection);
                return Next::Close;
            }
            socket.write(block);
        }
        line = upperBytes(socket.readLine());
    }
}

} // namespace depot
