#pragma once
// A file server on loopback over a temporary store folder and a scripted user table, and a raw
// protocol client that speaks to it line by line and block by block.

#include "platform/net/Socket.h"
#include "server/DocumentService.h"
#include "server/TransferStore.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <mutex>

namespace depottest {

class FakeDatabase : public depot::DepotDatabase {
public:
    QList<depot::ActiveUser> activeUsers() override
    {
        std::lock_guard lock(mutex);
        ++userQueries;
        if (failing)
            throw core::DatabaseError(QStringLiteral("database gone"));
        return users;
    }
    QStringList archiveFiles(const QString &id) override
    {
        std::lock_guard lock(mutex);
        return archives.value(id);
    }
    QStringList detailFiles(const QString &id) override
    {
        std::lock_guard lock(mutex);
        return details.value(id);
    }
    void setUsers(QList<depot::ActiveUser> u) { std::lock_guard lock(mutex); users = std::move(u); }
    void setFailing(bool on) { std::lock_guard lock(mutex); failing = on; }

    std::mutex mutex;
    QList<depot::ActiveUser> users{{QStringLiteral("tester"), QStringLiteral("001")}};
    QHash<QString, QStringList> archives;
    QHash<QString, QStringList> details;
    bool failing = false;
    int userQueries = 0;
};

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
    void put(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    QByteArray contents(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool idle() { return waitUntil([this] { return store.transfersInUse() == 0 && store.openFiles() == 0; }); }

    QTemporaryDir dir;
    FakeDatabase fake;
    std::atomic<qint64> now{1000};
    depot::TransferStore store;
    depot::DocumentService service;
};

// What the next read shows: a line, a clean close by the server, or silence.
struct Client {
    explicit Client(quint16 port, int timeoutMs = 3000)
    {
        socket.setPumpEvents(false);
        socket.setReadTimeout(timeoutMs);
        connected = socket.connectTo(QStringLiteral("127.0.0.1"), port, 3000);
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
    net::Socket socket;
    bool connected = false;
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

} // namespace depottest
