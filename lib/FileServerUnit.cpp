/*
 * Talks to the file server to store, fetch and delete files, one command at a time. A command
 * refuses to start while another runs, then openCommand connects, sends the user and the request
 * in one line and checks the answer; the command reads its own replies and closes the connection.
 * Transfers move in blocks, with the receiving side naming the next offset, and let the event loop
 * run in between. That is why the shared flag g_running exists: a click handled during a transfer
 * could otherwise start a second command on the same connection.
 */
#include "lib/FileServerUnit.h"

#include "lib/DMUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "lib/ZQThreadUnit.h"
#include "platform/db/Query.h"
#include "platform/net/Socket.h"
#include "platform/text/Gbk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QGuiApplication>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// Part of the protocol and not just a buffer size: receive works out from it how many bytes follow
// an offset it has sent, so a different value than the server's would put both sides out of step.
constexpr qint64 BlockSize = 32768;
// The server reads offsets as 32-bit signed numbers.
constexpr qint64 LargestFile = 2147483646;

// A plain flag for calls that nest on one thread through processEvents; it does not guard against
// commands from several threads.
bool g_running = false;
// Set while a command runs that tells the user nothing (a copy the client keeps for itself).
bool g_quiet = false;

void tell(const QString &text)
{
    if (!g_quiet)
        MessageWarn(text);
}

// Create it after refuseSecondCommand, which would otherwise refuse the very command that made it.
// The destructor clears the flag on returns and exceptions alike.
struct RunningGuard {
    RunningGuard() { g_running = true; }
    ~RunningGuard() { g_running = false; }
};

struct WaitCursor {
    // The cursor is changed when a GUI application exists, so the transfers also run in a console
    // process. Override cursors form a stack, and the member on makes sure that just the one
    // pushed here is popped.
    WaitCursor() { if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) { QGuiApplication::setOverrideCursor(Qt::WaitCursor); on = true; } }
    ~WaitCursor() { if (on) QGuiApplication::restoreOverrideCursor(); }
    bool on = false;
};

// Windows are kept alive between blocks, but not after every block: a pass of the event loop
// costs more than a block takes on a fast network.
class EventPasses {
public:
    EventPasses() { m_last.start(); }
    void maybe()
    {
        // The clock starts with the object, so a transfer shorter than 20 ms does not run the
        // event loop at all.
        if (m_last.elapsed() < 20)
            return;
        // Handlers of the user's clicks can run inside this call, before the transfer goes on.
        QCoreApplication::processEvents();
        m_last.restart();
    }

private:
    QElapsedTimer m_last;
};

void closeProgress(TZQThread *progress)
{
    if (progress)
        progress->Close();
}

// The failure of the connection itself: no message of its own.
struct ConnectionFailed {};

enum class Opened { Ok, Failed };

bool refuseSecondCommand()
{
    if (!g_running)
        return false;
    tell(QStringLiteral("文件服务器正在传送文件,请稍候再进行其它文件操作"));
    return true;
}

// The line that names this session's user: alone on a connection, the server answers it with
// "USE_OK" (or "USE_ERROR") once it has dealt with every line before it.
QByteArray userKeyLine()
{
    // Name and id stand next to each other without a separator, in GBK: user A with id 7 gives
    // "||A7||".
    return "||" + text::toGbk(CurrentUserName) + text::toGbk(CurrentUserId) + "||";
}

// Steps 1-6 of every command: host and port, connect, request line, user check.
Opened openCommand(TFileServerClient &connection, const QString &command, const QString &argument,
                   const std::function<void()> &beforeMessage = {})
{
    // beforeMessage runs first so that a progress window is gone before the message appears.
    auto warn = [&](const QString &text) {
        if (beforeMessage)
            beforeMessage();
        tell(text);
    };
    // Resolved once and kept in the global; later commands reuse it until something empties it.
    if (ServerAddress.isEmpty())
        ServerAddress = ResolveServerAddress(ServerName.trimmed());
    connection.setHost(FileServerHostOf(ServerAddress));
    const double port = std::round(StrToMoney(FileServerPort));
    // A number outside 1 to 65535 becomes port 0, because converting a double that does not fit
    // into quint16 is undefined in C++.
    connection.setPort(port > 0 && port <= 65535 ? quint16(port) : 0);
    if (connection.host().isEmpty()) {
        warn(QStringLiteral("没有取到服务器IP,不能连接文件服务器"));
        return Opened::Failed;
    }
    if (connection.isConnected())
        connection.close();   // left by an earlier failure
    if (!connection.connectToHost()) {
        warn(QStringLiteral("不能连接文件服务器,请检查服务器上文件管理服务器是否启动"));
        return Opened::Failed;
    }
    // For user A with id 7 and a SAVE of record R the line reads "||A7||||SAVE||R": the user part
    // ends with bars and the command part begins with its own.
    connection.writeLine(userKeyLine() + "||" + text::toGbk(command) + "||" + text::toGbk(argument));
    const QByteArray reply = connection.readLine();
    if (reply == "USE_ERROR") {
        connection.close();
        warn(QStringLiteral("连接文件服务器的用户名称或用户口令错误"));
        return Opened::Failed;
    }
    // A reply that is neither word means the two sides do not understand each other. The
    // connection is left open here and closed by the caller's catch block.
    if (reply != "USE_OK")
        throw ConnectionFailed{};
    return Opened::Ok;
}

bool parseNumber(const QByteArray &line, qint64 *value)
{
    // 18 digits always fit into 64 bits, while 19 may not. Signs and spaces are refused too, and
    // *value keeps its content when the result is false.
    if (line.isEmpty() || line.size() > 18)
        return false;
    for (char c : line)
        if (c < '0' || c > '9')
            return false;
    *value = line.toLongLong();
    return true;
}

// The shared body of the three delete commands; they differ in command word and argument. True
// needs the server's "DELETE_END"; another reply or a broken connection gives false without a
// message of its own, while failures found in openCommand are told there.
bool deleteCommand(TFileServerClient &connection, const QString &command, const QString &argument)
{
    if (refuseSecondCommand())
        return false;
    RunningGuard running;
    try {
        if (openCommand(connection, command, argument) != Opened::Ok)
            return false;
        const bool done = connection.readLine() == "DELETE_END";
        connection.close();
        return done;
    } catch (...) {
        connection.close();
        return false;
    }
}

} // namespace

bool FileServerCommandRunning()
{
    return g_running;
}

QString FileServerHostOf(const QString &serverAddress)
{
    // "SRV\DATA" and "SRV:1433" both give "SRV": what follows the backslash goes first, then the
    // port.
    QString host = serverAddress.trimmed();
    const qsizetype backslash = host.indexOf(QLatin1Char('\\'));
    if (backslash >= 0)
        host = host.left(backslash);
    // One colon separates a port; an address with several, as in IPv6, is kept whole.
    if (host.count(QLatin1Char(':')) == 1)
        host = host.left(host.indexOf(QLatin1Char(':')));
    return host.trimmed();
}

bool ReadFileServerSettings()
{
    std::unique_ptr<db::Query> query = OpenSql(DossaroSQLDataBase, QStringLiteral("SELECT * FROM ZQ_ARCHIVE_SERVER_TABLE"));
    // Without a row the four globals are emptied, so that no settings from an earlier read stay in
    // use.
    if (query->isEmpty()) {
        FileServerDir.clear();
        FileServerIp.clear();
        FileServerPort.clear();
        FileServerInternetIp.clear();
        return false;
    }
    query->first();
    FileServerDir = query->fieldValue(QStringLiteral("SERVER_DIR")).toString();
    FileServerIp = query->fieldValue(QStringLiteral("SERVER_IP")).toString();
    FileServerPort = query->fieldValue(QStringLiteral("SERVER_PORT")).toString();
    FileServerInternetIp = query->fieldValue(QStringLiteral("SERVER_INTERNET_IP")).toString();
    // The default port applies to a row that has no port, not to a table that has no row.
    if (FileServerPort.isEmpty())
        FileServerPort = QStringLiteral("9225");
    return true;
}

void ReadFileServerIp(QString &address)
{
    address = QueryValue(DossaroSQLDataBase, QStringLiteral("SELECT SERVER_IP FROM ZQ_ARCHIVE_SERVER_TABLE"));
}

bool FileServerDeleteMaster(TFileServerClient &connection, const QString &tableName, const QString &recordId)
{
    // Table and record travel as one argument joined by a bar.
    return deleteCommand(connection, QStringLiteral("DELETE_MASTER"), tableName + QLatin1Char('|') + recordId);
}

bool FileServerDeleteFile(TFileServerClient &connection, const QString &fileId)
{
    return deleteCommand(connection, QStringLiteral("DELETE_FILE"), fileId);
}

bool FileServerDeleteCheck(TFileServerClient &connection, const QString &key)
{
    return deleteCommand(connection, QStringLiteral("DELETE_FILE_CHECK"), key);
}

bool FileServerSave(TFileServerClient &connection, const QString &localPath, const QString &recordId,
                    TZQThread *progress)
{
    // Closes the progress window of this refused call before the message that refusal shows.
    if (g_running)
        closeProgress(progress);
    if (refuseSecondCommand())
        return false;
    RunningGuard running;
    // For failures found in this function: the progress window is closed first, so it does not
    // stay over the message.
    auto warn = [&](const QString &message) {
        closeProgress(progress);
        MessageWarn(message);
    };
    // Refused before anything is sent: the protocol's offsets are 32-bit.
    if (QFile::exists(localPath) && QFile(localPath).size() > LargestFile) {
        warn(QStringLiteral("文件长度超过2GB,不能保存到文件服务器"));
        return false;
    }
    // Declared outside the try block and opened later, once the server has said "BEGIN"; its
    // destructor closes it on the returns that do not do so themselves.
    QFile file(localPath);
    try {
        if (openCommand(connection, QStringLiteral("SAVE"), recordId, [progress] { closeProgress(progress); })
            != Opened::Ok) {
            closeProgress(progress);
            return false;
        }
        const QByteArray reply = connection.readLine();
        if (reply == "FileSaveBuy" || reply == "FileServerBuy") {
            connection.close();
            warn(QStringLiteral("连接文件服务器忙"));
            return false;
        }
        if (reply != "BEGIN")
            throw ConnectionFailed{};
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            connection.close();
            warn(QStringLiteral("要传送的文件打开错误"));
            return false;
        }
        // Read once and used for the whole transfer. If the file shrinks meanwhile, a later read
        // comes up short and the transfer fails.
        const qint64 size = file.size();
        if (size == 0) {
            file.close();
            connection.close();
            warn(QStringLiteral("文件长度是零,不能保存"));
            return false;
        }
        WaitCursor cursor;
        // The first block goes with the size line instead of after the server's "0": one round
        // trip less per file, the same bytes in the same order. The "0" is still read and checked
        // before the next block.
        const qint64 firstLength = qMin(size, BlockSize);
        const QByteArray sizeLine = QByteArray::number(size) + "\r\n";
        // One buffer for the size line and the first block: for 70000 bytes, the 7 characters of
        // "70000\r\n" and 32768 bytes of content. It is cut to the plain block size after this
        // first write.
        QByteArray block(sizeLine.size() + firstLength, Qt::Uninitialized);
        std::memcpy(block.data(), sizeLine.constData(), size_t(sizeLine.size()));
        if (file.read(block.data() + sizeLine.size(), firstLength) != firstLength)
            throw ConnectionFailed{};
        connection.write(block.constData(), block.size());
        block.resize(BlockSize);
        bool firstAnswered = false;
        EventPasses events;
        // The server leads from here on: a line is either a closing word, which ends the function,
        // or the offset of the block it wants. For 70000 bytes it asks for 0, 32768 and 65536, and
        // the last block has 4464 bytes.
        for (;;) {
            events.maybe();
            const QByteArray line = connection.readLine();
            qint64 offset = 0;
            if (line == "CANCEL") {
                connection.close();
                warn(QStringLiteral("文件服务器中止接收"));
                return false;
            }
            if (line == "END") {
                // The progress window is left open on success; closing it is up to the caller. The
                // failure paths close it here.
                connection.close();
                return true;
            }
            if (line == "FILE_SIZE_ERROR") {
                connection.close();
                warn(QStringLiteral("文件长度是零,不能保存"));
                return false;
            }
            if (line == "ERROR") {
                connection.close();
                warn(QStringLiteral("文件服务器接收错误"));
                return false;
            }
            if (!parseNumber(line, &offset))
                throw ConnectionFailed{};
            if (!firstAnswered) {
                firstAnswered = true;
                if (offset != 0)
                    throw ConnectionFailed{};   // the server took the first block for another
                // The block for offset 0 has already been sent with the size line, so this answer
                // is checked and nothing is written.
                continue;
            }
            // There is no byte at or after the end to send, so the transfer is given up without a
            // message.
            if (offset >= size) {
                connection.close();
                closeProgress(progress);
                return false;
            }
            const qint64 length = qMin(size - offset, BlockSize);
            // the server asks for the blocks in order: a seek only when it asks for another
            if ((file.pos() != offset && !file.seek(offset)) || file.read(block.data(), length) != length)
                throw ConnectionFailed{};
            connection.write(block.constData(), length);
        }
    } catch (...) {
        // Reached by protocol errors, short reads and exceptions from the connection; the caller
        // learns of them through false alone.
        connection.close();
        closeProgress(progress);
        return false;
    }
}

namespace {

// `settle`: after "END", waits until the server has let go of the file, so that a command of
// the same id right after this one does not find it still held by this download.
TStoredCopy receive(TFileServerClient &connection, const QString &localPath, const QString &recordId,
                    bool settle = false)
{
    if (refuseSecondCommand())
        return TStoredCopy::Failed;
    RunningGuard running;
    QFile file(localPath);
    // Set once the local file has been opened and emptied by this call. Until then a failure must
    // not touch a file that was there before.
    bool created = false;
    try {
        if (openCommand(connection, QStringLiteral("SEND"), recordId) != Opened::Ok)
            return TStoredCopy::Failed;
        const QByteArray reply = connection.readLine();
        if (reply == "NotFileExists") {
            connection.close();
            tell(QStringLiteral("文件不存在"));
            return TStoredCopy::NoFile;
        }
        if (reply == "FILE_OPEN_ERRR") {
            connection.close();
            tell(QStringLiteral("文件正被其他用户打开，请稍候再取文件"));
            return TStoredCopy::Failed;
        }
        if (reply == "FileServerBuy") {
            connection.close();
            tell(QStringLiteral("文件服务器忙，请稍候再取文件"));
            return TStoredCopy::Failed;
        }
        if (reply != "BEGIN")
            throw ConnectionFailed{};   // "END" or a word the server does not send: no file
        qint64 total = 0;
        if (!parseNumber(connection.readLine(), &total))
            total = 0;
        if (total == 0) {
            connection.close();
            tell(QStringLiteral("文件长度是零,不能读取"));
            return TStoredCopy::NoFile;
        }
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            // The server is waiting for an offset at this point, so it is told to stop and its
            // answer is read before closing. Errors here are ignored because the download has
            // already failed.
            try {
                connection.writeLine("CANCEL");
                connection.readLine();
            } catch (...) {
            }
            connection.close();
            tell(localPath + QStringLiteral("文件已经存在，正被打开中,不能保存服务器传来的文件"));
            return TStoredCopy::Failed;
        }
        created = true;
        WaitCursor cursor;
        QByteArray block(BlockSize, Qt::Uninitialized);
        EventPasses events;
        qint64 have = 0;
        // The offset is the number of bytes already written, so the requests run in order without
        // gaps: 0, 32768 and 65536 for 70000 bytes. readExact must get the full block, since the
        // next line sent counts as the next request.
        while (have < total) {
            connection.writeLine(QByteArray::number(have));
            const qint64 length = qMin(total - have, BlockSize);
            connection.readExact(block.data(), length);
            // A short write, for example on a full disk, ends in the catch block, which removes
            // the file.
            if (file.write(block.constData(), length) != length)
                throw ConnectionFailed{};
            have += length;
            events.maybe();
        }
        // Checked before "END" goes out, so a failure here still counts as a failed download.
        if (!file.flush())
            throw ConnectionFailed{};
        file.close();
        connection.writeLine("END");
        if (settle) {
            try {
                // The answer comes after the server has dealt with "END", as described at
                // userKeyLine; what it says does not matter.
                connection.writeLine(userKeyLine());
                connection.readLine();
            } catch (...) {
                // the file is whole: a server that closes instead ends the download as well
            }
        }
        connection.close();
        return TStoredCopy::Copied;
    } catch (...) {
        connection.close();
        if (created) {
            // Closed before it is removed, because Windows does not delete a file that is still
            // open.
            file.close();
            file.remove();   // a partial file is no download
        }
        tell(QStringLiteral("文件传送过程发生错误"));
        return TStoredCopy::Failed;
    }
}

} // namespace

bool FileServerReceive(TFileServerClient &connection, const QString &localPath, const QString &recordId)
{
    // A missing or empty file and a failed transfer both give false; FileServerCopyStored keeps
    // them apart.
    return receive(connection, localPath, recordId) == TStoredCopy::Copied;
}

TStoredCopy FileServerCopyStored(TFileServerClient &connection, const QString &localPath, const QString &recordId)
{
    // The earlier value is put back instead of false, so a quiet caller stays quiet afterwards,
    // and the scope guard does it on exceptions too.
    const bool wasQuiet = g_quiet;
    g_quiet = true;
    const auto loud = qScopeGuard([wasQuiet] { g_quiet = wasQuiet; });
    return receive(connection, localPath, recordId, true);
}
