// Document protocol on loopback against a plain TCP copy of the same bytes in the same run:
// one 256 MiB file and 2,000 files of 64 KiB uploaded and downloaded by the client routines,
// then 32 clients at once. Prints MiB/s and the ratio protocol / plain copy.
#include "lib/FileServerUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/net/Socket.h"
#include "platform/net/TcpServer.h"
#include "server/DocumentService.h"
#include "server/TransferStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr qint64 MiB = 1024 * 1024;

class Users : public depot::DepotDatabase {
public:
    QList<depot::ActiveUser> activeUsers() override { return {{QStringLiteral("bench"), QStringLiteral("001")}}; }
    QStringList archiveFiles(const QString &) override { return {}; }
    QStringList detailFiles(const QString &) override { return {}; }
};

void writeFile(const QString &path, qint64 size, int seed)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray block(MiB, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (qint64 done = 0; done < size;) {
        const qint64 n = qMin(size - done, MiB);
        for (qint64 i = 0; i < n; ++i) { x = x * 1103515245u + 12345u; block[i] = char(x >> 24); }
        f.write(block.constData(), n);
        done += n;
    }
}

// The plain copy: the sender streams the file in one go, the receiver writes what arrives.
struct PlainCopy {
    QString storeDir;
    std::atomic<qint64> expect{0};
    QString sendPath;
    net::TcpServer server{[this](net::Socket &s) {
        s.setReadTimeout(30000);
        const QByteArray mode = s.readLine();
        QByteArray buf(1 * MiB, Qt::Uninitialized);
        if (mode.startsWith("PUT ")) {
            const qint64 size = mode.mid(4, mode.indexOf(' ', 4) - 4).toLongLong();
            QFile out(QDir(storeDir).filePath(QString::fromLatin1(mode.mid(mode.lastIndexOf(' ') + 1))));
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            for (qint64 got = 0; got < size;) {
                const qint64 n = qMin<qint64>(size - got, 32768);
                s.readExact(buf.data(), n);
                out.write(buf.constData(), n);
                got += n;
            }
            s.writeLine("OK");
        } else {
            QFile in(QDir(storeDir).filePath(QString::fromLatin1(mode.mid(4))));
            in.open(QIODevice::ReadOnly);
            s.writeLine(QByteArray::number(in.size()));
            for (;;) {
                const qint64 n = in.read(buf.data(), 32768);
                if (n <= 0) break;
                s.write(buf.constData(), n);
            }
            s.readLine();
        }
    }};

    bool put(const QString &local, const QString &name)
    {
        net::Socket s;
        s.setReadTimeout(30000);
        if (!s.connectTo(QStringLiteral("127.0.0.1"), server.port(), 5000)) return false;
        QFile in(local);
        in.open(QIODevice::ReadOnly);
        s.writeLine("PUT " + QByteArray::number(in.size()) + " " + name.toLatin1());
        QByteArray buf(32768, Qt::Uninitialized);
        for (;;) {
            const qint64 n = in.read(buf.data(), buf.size());
            if (n <= 0) break;
            s.write(buf.constData(), n);
        }
        return s.readLine() == "OK";
    }
    bool get(const QString &name, const QString &local)
    {
        net::Socket s;
        s.setReadTimeout(30000);
        if (!s.connectTo(QStringLiteral("127.0.0.1"), server.port(), 5000)) return false;
        s.writeLine("GET " + name.toLatin1());
        const qint64 size = s.readLine().toLongLong();
        QFile out(local);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QByteArray buf(32768, Qt::Uninitialized);
        for (qint64 got = 0; got < size;) {
            const qint64 n = qMin<qint64>(size - got, buf.size());
            s.readExact(buf.data(), n);
            out.write(buf.constData(), n);
            got += n;
        }
        s.writeLine("DONE");
        return true;
    }
};

double seconds(const std::function<bool()> &run, bool *ok)
{
    QElapsedTimer t;
    t.start();
    *ok = run() && *ok;
    return t.nsecsElapsed() / 1e9;
}

void report(const char *what, qint64 bytes, double protocol, double plain, bool ok)
{
    const double mb = double(bytes) / MiB;
    std::printf("%-34s protocol %8.1f MiB/s   plain TCP %8.1f MiB/s   ratio %.2f%s\n", what, mb / protocol,
                mb / plain, plain / protocol, ok ? "" : "   ERRORS");
}

// One raw client of the protocol, as a thread of its own.
bool rawUpload(quint16 port, const QByteArray &id, const QByteArray &bytes)
{
    net::Socket s;
    s.setReadTimeout(10000);
    if (!s.connectTo(QStringLiteral("127.0.0.1"), port, 5000)) return false;
    s.writeLine("||bench001||||SAVE||" + id);
    if (s.readLine() != "USE_OK" || s.readLine() != "BEGIN") return false;
    s.writeLine(QByteArray::number(bytes.size()));
    for (;;) {
        const QByteArray line = s.readLine();
        if (line == "END") return true;
        bool isNumber = false;
        const qint64 offset = line.toLongLong(&isNumber);
        if (!isNumber) return false;
        s.write(bytes.constData() + offset, qMin<qint64>(bytes.size() - offset, 32768));
    }
}

bool rawDownload(quint16 port, const QByteArray &id, const QByteArray &expected)
{
    net::Socket s;
    s.setReadTimeout(10000);
    if (!s.connectTo(QStringLiteral("127.0.0.1"), port, 5000)) return false;
    s.writeLine("||bench001||||SEND||" + id);
    if (s.readLine() != "USE_OK" || s.readLine() != "BEGIN") return false;
    const qint64 size = s.readLine().toLongLong();
    QByteArray got;
    while (got.size() < size) {
        s.writeLine(QByteArray::number(got.size()));
        got += s.readExact(qMin<qint64>(size - got.size(), 32768));
    }
    s.writeLine("END");
    return got == expected;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    const QDir dir(root.path());
    dir.mkpath(QStringLiteral("store"));
    dir.mkpath(QStringLiteral("plain"));
    dir.mkpath(QStringLiteral("local"));

    Users users;
    depot::TransferStore store(&users);
    store.setStoreDir(dir.filePath(QStringLiteral("store")));
    depot::DocumentService service(store);
    if (!service.start(0, QHostAddress::LocalHost)) { std::puts("cannot listen"); return 1; }
    PlainCopy plain;
    plain.storeDir = dir.filePath(QStringLiteral("plain"));
    plain.server.listen(QHostAddress::LocalHost, 0);

    ServerAddress = QStringLiteral("127.0.0.1");
    FileServerPort = QString::number(service.port());
    CurrentUserName = QStringLiteral("bench");
    CurrentUserId = QStringLiteral("001");
    TFileServerClient client;
    auto local = [&](const QString &name) { return dir.filePath(QStringLiteral("local/") + name); };

    // One large file.
    const qint64 big = 256 * MiB;
    writeFile(local(QStringLiteral("big")), big, 1);
    bool ok = true;
    const double upPlain = seconds([&] { return plain.put(local(QStringLiteral("big")), QStringLiteral("BIG")); }, &ok);
    const double upProto = seconds([&] { return FileServerSave(client, local(QStringLiteral("big")), QStringLiteral("BIG")); }, &ok);
    report("upload 1 x 256 MiB", big, upProto, upPlain, ok);
    ok = true;
    const double downPlain = seconds([&] { return plain.get(QStringLiteral("BIG"), local(QStringLiteral("big.plain"))); }, &ok);
    const double downProto = seconds([&] { return FileServerReceive(client, local(QStringLiteral("big.back")), QStringLiteral("BIG")); }, &ok);
    ok = ok && QFile(local(QStringLiteral("big.back"))).size() == big;
    report("download 1 x 256 MiB", big, downProto, downPlain, ok);
    for (const char *n : {"big", "big.plain", "big.back"})
        QFile::remove(local(QString::fromLatin1(n)));
    QFile::remove(dir.filePath(QStringLiteral("store/BIG")));
    QFile::remove(dir.filePath(QStringLiteral("plain/BIG")));

    // Many small files.
    const int count = 2000;
    const qint64 small = 64 * 1024;
    for (int i = 0; i < count; ++i)
        writeFile(local(QStringLiteral("s%1").arg(i)), small, i);
    ok = true;
    const double smallUpPlain = seconds([&] {
        for (int i = 0; i < count; ++i)
            if (!plain.put(local(QStringLiteral("s%1").arg(i)), QStringLiteral("S%1").arg(i))) return false;
        return true;
    }, &ok);
    const double smallUpProto = seconds([&] {
        for (int i = 0; i < count; ++i)
            if (!FileServerSave(client, local(QStringLiteral("s%1").arg(i)), QStringLiteral("S%1").arg(i))) return false;
        return true;
    }, &ok);
    report("upload 2000 x 64 KiB", count * small, smallUpProto, smallUpPlain, ok);
    ok = true;
    const double smallDownPlain = seconds([&] {
        for (int i = 0; i < count; ++i)
            if (!plain.get(QStringLiteral("S%1").arg(i), local(QStringLiteral("p%1").arg(i)))) return false;
        return true;
    }, &ok);
    const double smallDownProto = seconds([&] {
        for (int i = 0; i < count; ++i)
            if (!FileServerReceive(client, local(QStringLiteral("d%1").arg(i)), QStringLiteral("S%1").arg(i))) return false;
        return true;
    }, &ok);
    report("download 2000 x 64 KiB", count * small, smallDownProto, smallDownPlain, ok);
    std::printf("  files per second: upload %.0f, download %.0f\n", count / smallUpProto, count / smallDownProto);

    // 32 clients at once, each uploading and downloading 40 files of 256 KiB.
    const int clients = 32, perClient = 40;
    const QByteArray payload = QByteArray(256 * 1024, 'z');
    std::atomic<int> errors{0};
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            for (int i = 0; i < perClient; ++i) {
                const QByteArray id = "C" + QByteArray::number(c) + "F" + QByteArray::number(i);
                if (!rawUpload(service.port(), id, payload)) ++errors;
                if (!rawDownload(service.port(), id, payload)) ++errors;
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    const double secs = t.nsecsElapsed() / 1e9;
    const double moved = double(clients) * perClient * payload.size() * 2 / MiB;
    std::printf("%-34s %8.1f MiB/s   %6.0f transfers/s   errors %d\n", "32 clients at once (256 KiB files)",
                moved / secs, clients * perClient * 2 / secs, errors.load());
    service.stop();
    return errors.load() == 0 ? 0 : 1;
}
