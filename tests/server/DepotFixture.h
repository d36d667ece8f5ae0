#pragma once
// A file server on loopback over a temporary store folder and a scripted user table, and a raw
// protocol client that speaks to it line by line and block by block.

#include "lib/FileServerUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/net/Socket.h"
#include "server/DocumentService.h"
#include "server/TransferStore.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <QElapsedTimer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace depottest {

class FakeDatabase : public depot::DepotDatabase {
public:
    QList<depot::ActiveUser> activeUsers() override
    {
        std::lock_guard lock(mutex);
        ++userQueries;
        if (away)
            throw depot::DatabaseUnreachable(QStringLiteral("the database server is restarting"));
        if (failing)
            throw core::DatabaseError(QStringLiteral("database gone"));
        return users;
    }
    QStringList archiveFiles(const QString &id) override
    {
        std::lock_guard lock(mutex);
        if (away)
            throw depot::DatabaseUnreachable(QStringLiteral("the database server is restarting"));
        return archives.value(id);
    }
    QStringList detailFiles(const QString &id) override
    {
        std::lock_guard lock(mutex);
        return details.value(id);
    }
    void setUsers(QList<depot::ActiveUser> u) { std::lock_guard lock(mutex); users = std::move(u); }
    void setFailing(bool on) { std::lock_guard lock(mutex); failing = on; }
    void setAway(bool on) { std::lock_guard lock(mutex); away = on; }

    std::mutex mutex;
    QList<depot::ActiveUser> users{{QStringLiteral("tester"), QStringLiteral("001")}};
    QHash<QString, QStringList> archives;
    QHash<QString, QStringList> details;
    bool failing = false;
    bool away = false;   // cannot be reached
    int userQueries = 0;
};

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool waitUntil(const std::function<bool()> &condition, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

struct Depot {
    explicit Depot(depot::DepotDatabase *database = nullptr)
        : store(database ? database : &fake), service(store)
    {
        store.setStoreDir(dir.path());
        store.setClock([this] { return now.load(); });
        service.start(0, QHostAddress::LocalHost);
    }
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    void put(const QString &name, const QByteArray &bytes) const { writeFile(path(name), bytes); }
    QByteArray contents(const QString &name) const { return readFile(path(name)); }
    bool idle() { return waitUntil([this] { return store.transfersInUse() == 0 && store.openFiles() == 0; }); }

    QTemporaryDir dir;
    FakeDatabase fake;
    std::atomic<qint64> now{1000};
    depot::TransferStore store;
    depot::DocumentService service;
};

// A connection to the server on 127.0.0.1 from the loopback address 127.0.0.<host>, as from
// another desktop (the server limits what one address holds); -1 when it cannot be made.
// Crowds of them share the machine's ports with other programs: a server (which reuses
// addresses) may still start to listen on a port one of them holds.
inline int connectFrom(int host, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7F000000u | quint32(host));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the next read shows: a line, a clean close by the server, or silence.
struct Client {
    explicit Client(quint16 port, int timeoutMs = 3000)
    {
        socket.setPumpEvents(false);
        socket.setReadTimeout(timeoutMs);
        connected = socket.connectTo(QStringLiteral("127.0.0.1"), port, 3000);
    }
    // From 127.0.0.<host>.
    Client(quint16 port, int host, int timeoutMs)
    {
        socket.setPumpEvents(false);
        socket.setReadTimeout(timeoutMs);
        fd = connectFrom(host, port);
        connected = fd >= 0 && socket.adopt(fd);
    }
    void send(const QByteArray &line) { socket.writeLine(line); }
    void sendRaw(const QByteArray &bytes) { socket.write(bytes); }
    QByteArray line() { return socket.readLine(); }
    QByteArray bytes(qint64 n) { return socket.readExact(n); }
    // "<closed>" when the server closed, "<silent>" when nothing came within the time-out.
    QByteArray next(int timeoutMs = 3000)
    {
        socket.setReadTimeout(timeoutMs);
        try {
            return socket.readLine();
        } catch (const net::ConnectionError &e) {
            return e.reason() == net::ConnectionError::TimedOut ? QByteArray("<silent>") : QByteArray("<closed>");
        }
    }
    // After the server's last line: "<closed>" when it closed cleanly, "<reset>" when it reset
    // the connection (it closed with bytes unread), which may cost a client the lines not yet read.
    QByteArray end()
    {
        char byte = 0;
        const ssize_t n = ::recv(fd, &byte, 1, 0);
        if (n == 0)
            return "<closed>";
        return n < 0 && errno == ECONNRESET ? "<reset>" : "<more>";
    }
    net::Socket socket;
    int fd = -1;   // the connection's own descriptor, for a client from 127.0.0.<host>
    bool connected = false;
};

// The client routines of the program as one desktop runs them: user "tester" "001".
struct ClientSession {
    explicit ClientSession(quint16 port)
    {
        ServerAddress = QStringLiteral("127.0.0.1");
        FileServerPort = QString::number(port);
        CurrentUserName = QStringLiteral("tester");
        CurrentUserId = QStringLiteral("001");
        client.setReadTimeout(2000);
        client.setConnectTimeout(2000);
    }
    QString local(const QString &name) const { return QDir(dir.path()).filePath(name); }
    void write(const QString &name, const QByteArray &bytes) const { writeFile(local(name), bytes); }
    QByteArray read(const QString &name) const { return readFile(local(name)); }
    QTemporaryDir dir;
    TFileServerClient client;
};

inline QByteArray command(const QByteArray &word, const QByteArray &argument, const QByteArray &key = "tester001")
{
    return "||" + key + "||||" + word + "||" + argument;
}

inline QByteArray pattern(qint64 size, int seed = 7)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (qint64 i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

// While it lives, no file of this process may grow beyond `bytes` (a full disk, as the writer
// sees it): a write past the limit fails instead of raising the signal.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

inline int threadsOfThisProcess()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// What the service logs while it lives (from any of its threads).
struct LogLines {
    LogLines()
    {
        clear();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            std::lock_guard lock(mutex());
            all().append(message);
        });
    }
    ~LogLines() { qInstallMessageHandler(previous); }
    static QStringList lines()
    {
        std::lock_guard lock(mutex());
        return all();
    }
    static void clear()
    {
        std::lock_guard lock(mutex());
        all().clear();
    }
    QtMessageHandler previous;

private:
    static QStringList &all()
    {
        static QStringList l;
        return l;
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
};

} // namespace depottest
