// Document protocol on loopback against plain exchanges of the same bytes in the same run:
//  - a raw lock-step exchange over plain sockets: the receiver asks for each 32 KiB block by a
//    line, the sender answers with the block (the least any implementation of this protocol
//    does: one round trip per block);
//  - a raw stream over plain sockets: the file in one go;
//  - a stream over the project's own socket layer.
// Every side reads and writes real files. One 128 MiB file up and down, 2,000 files of 64 KiB
// up and down (files per second), each figure repeated (minimum, median, maximum), then 32
// clients at once. The ratios (the median of the ratios run by run) come last, one per line
// ("ratio <name> <value>").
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
#include <algorithm>
#include <cstring>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 Block = 32768;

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

// ---------------------------------------------------------------- plain sockets

bool sendAll(int fd, const char *data, qint64 n)
{
    while (n > 0) {
        const ssize_t r = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
        if (r <= 0) return false;
        data += r;
        n -= r;
    }
    return true;
}
bool recvAll(int fd, char *into, qint64 n)
{
    while (n > 0) {
        const ssize_t r = ::recv(fd, into, size_t(n), MSG_WAITALL);
        if (r <= 0) return false;
        into += r;
        n -= r;
    }
    return true;
}
// A line: in lock-step nothing follows it, so one call takes it whole (more only when it came
// in pieces). Where bytes follow at once (the size line of a stream), the line is looked at
// before it is taken, so that nothing behind it is.
QByteArray recvLine(int fd, bool bytesFollow = false)
{
    char buf[128];
    qsizetype have = 0;
    if (bytesFollow) {
        const ssize_t seen = ::recv(fd, buf, sizeof buf, MSG_PEEK);
        const char *end = seen > 0 ? static_cast<const char *>(memchr(buf, '\n', size_t(seen))) : nullptr;
        if (end) {
            const ssize_t take = end - buf + 1;
            recvAll(fd, buf, take);
            return QByteArray(buf, take).trimmed();
        }
    }
    while (have < qsizetype(sizeof buf)) {
        const ssize_t r = ::recv(fd, buf + have, bytesFollow ? 1 : sizeof buf - size_t(have), 0);
        if (r <= 0) break;
        have += r;
        if (buf[have - 1] == '\n') break;
    }
    QByteArray line(buf, have);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return line;
}
bool sendLine(int fd, const QByteArray &line) { return sendAll(fd, (line + "\r\n").constData(), line.size() + 2); }

int connectLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) { ::close(fd); return -1; }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// The plain server: "PUT size name" / "GET name" as a stream, "UP size name" / "DOWN name" in
// lock-step, files in its own folder.
class PlainServer {
public:
    explicit PlainServer(QString folder) : m_folder(std::move(folder))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_listener, 64);
        socklen_t len = sizeof a;
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int fd = ::accept(m_listener, nullptr, nullptr);
                if (fd < 0) return;
                int on = 1;
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                serve(fd);
                ::close(fd);
            }
        });
    }
    ~PlainServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    quint16 port() const { return m_port; }

private:
    QString path(const QByteArray &name) const { return QDir(m_folder).filePath(QString::fromLatin1(name)); }
    void serve(int fd)
    {
        const QList<QByteArray> words = recvLine(fd, true).split(' ');
        std::vector<char> buf(Block);
        if (words.value(0) == "PUT" || words.value(0) == "UP") {
            const qint64 size = words.value(1).toLongLong();
            const int out = ::open(path(words.value(2)).toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            for (qint64 got = 0; got < size;) {
                const qint64 n = qMin(size - got, Block);
                if (words[0] == "UP" && !sendLine(fd, QByteArray::number(got))) break;
                if (!recvAll(fd, buf.data(), n) || ::write(out, buf.data(), size_t(n)) != n) break;
                got += n;
            }
            ::close(out);
            sendLine(fd, "OK");
        } else {
            const int in = ::open(path(words.value(1)).toLocal8Bit().constData(), O_RDONLY);
            const qint64 size = ::lseek(in, 0, SEEK_END);
            sendLine(fd, QByteArray::number(size));
            if (words.value(0) == "GET") {
                for (qint64 at = 0; at < size;) {
                    const ssize_t n = ::pread(in, buf.data(), size_t(Block), off_t(at));
                    if (n <= 0 || !sendAll(fd, buf.data(), n)) break;
                    at += n;
                }
            } else {
                for (;;) {
                    const QByteArray line = recvLine(fd);
                    if (line.isEmpty() || line == "END") break;
                    const qint64 at = line.toLongLong();
                    const ssize_t n = ::pread(in, buf.data(), size_t(qMin(size - at, Block)), off_t(at));
                    if (n <= 0 || !sendAll(fd, buf.data(), n)) break;
                }
            }
            ::close(in);
            recvLine(fd);
        }
    }
    QString m_folder;
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

// The client sides of the plain exchanges.
bool plainUp(quint16 port, const QString &local, const QByteArray &name, bool lockStep)
{
    const int fd = connectLoopback(port);
    const int in = ::open(local.toLocal8Bit().constData(), O_RDONLY);
    const qint64 size = ::lseek(in, 0, SEEK_END);
    std::vector<char> buf(Block);
    bool ok = sendLine(fd, (lockStep ? "UP " : "PUT ") + QByteArray::number(size) + " " + name);
    for (qint64 at = 0; ok && at < size;) {
        if (lockStep) at = recvLine(fd).toLongLong();
        const ssize_t n = ::pread(in, buf.data(), size_t(qMin(size - at, Block)), off_t(at));
        ok = n > 0 && sendAll(fd, buf.data(), n);
        at += n;
    }
    ok = ok && recvLine(fd) == "OK";
    ::close(in);
    ::close(fd);
    return ok;
}

bool plainDown(quint16 port, const QByteArray &name, const QString &local, bool lockStep)
{
    const int fd = connectLoopback(port);
    bool ok = sendLine(fd, (lockStep ? "DOWN " : "GET ") + name);
    const qint64 size = recvLine(fd, !lockStep).toLongLong();
    const int out = ::open(local.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buf(Block);
    for (qint64 got = 0; ok && got < size;) {
        const qint64 n = qMin(size - got, Block);
        if (lockStep) ok = sendLine(fd, QByteArray::number(got));
        ok = ok && recvAll(fd, buf.data(), n) && ::write(out, buf.data(), size_t(n)) == n;
        got += n;
    }
    if (lockStep) sendLine(fd, "END");
    sendLine(fd, "DONE");
    ::close(out);
    ::close(fd);
    return ok && size > 0;
}

// ---------------------------------------------------------------- the project's socket layer

// A stream over net::Socket: the sender streams the file in one go, the receiver writes what
// arrives.
struct OwnLayerCopy {
    QString storeDir;
    net::TcpServer server{[this](net::Socket &s) {
        s.setReadTimeout(30000);
        const QByteArray mode = s.readLine();
        QByteArray buf(Block, Qt::Uninitialized);
        if (mode.startsWith("PUT ")) {
            const qint64 size = mode.mid(4, mode.indexOf(' ', 4) - 4).toLongLong();
            QFile out(QDir(storeDir).filePath(QString::fromLatin1(mode.mid(mode.lastIndexOf(' ') + 1))));
            out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
            for (qint64 got = 0; got < size;) {
                const qint64 n = qMin<qint64>(size - got, Block);
                s.readExact(buf.data(), n);
                out.write(buf.constData(), n);
                got += n;
            }
            s.writeLine("OK");
        } else {
            QFile in(QDir(storeDir).filePath(QString::fromLatin1(mode.mid(4))));
            in.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            s.writeLine(QByteArray::number(in.size()));
            for (;;) {
                const qint64 n = in.read(buf.data(), Block);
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
        in.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        s.writeLine("PUT " + QByteArray::number(in.size()) + " " + name.toLatin1());
        QByteArray buf(Block, Qt::Uninitialized);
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
        out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        QByteArray buf(Block, Qt::Uninitialized);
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

// ---------------------------------------------------------------- figures

struct Figure {
    std::vector<double> rates;   // MiB/s (or files/s) of each run
    double median() const
    {
        std::vector<double> v = rates;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    QByteArray text(const char *unit) const
    {
        const auto [lo, hi] = std::minmax_element(rates.begin(), rates.end());
        return QString::asprintf("%7.1f %s (min %.1f, max %.1f)", median(), unit, *lo, *hi).toLatin1();
    }
};

struct Ratio {
    QByteArray name;
    double value;
};

// The median of the ratios run by run: the two figures of a run were measured one right after
// the other, so the machine's drift between runs cancels.
double pairedRatio(const Figure &a, const Figure &b)
{
    Figure r;
    for (size_t i = 0; i < a.rates.size() && i < b.rates.size(); ++i) r.rates.push_back(a.rates[i] / b.rates[i]);
    return r.median();
}

double seconds(const std::function<bool()> &run, bool *ok)
{
    QElapsedTimer t;
    t.start();
    *ok = run() && *ok;
    return t.nsecsElapsed() / 1e9;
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
        s.write(bytes.constData() + offset, qMin<qint64>(bytes.size() - offset, Block));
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
        got += s.readExact(qMin<qint64>(size - got.size(), Block));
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
    for (const char *sub : {"store", "plain", "own", "local"}) dir.mkpath(QString::fromLatin1(sub));

    Users users;
    depot::TransferStore store(&users);
    store.setStoreDir(dir.filePath(QStringLiteral("store")));
    depot::DocumentService service(store);
    if (!service.start(0, QHostAddress::LocalHost)) { std::puts("cannot listen"); return 1; }
    PlainServer plain(dir.filePath(QStringLiteral("plain")));
    OwnLayerCopy own;
    own.storeDir = dir.filePath(QStringLiteral("own"));
    own.server.listen(QHostAddress::LocalHost, 0);

    ServerAddress = QStringLiteral("127.0.0.1");
    FileServerPort = QString::number(service.port());
    CurrentUserName = QStringLiteral("bench");
    CurrentUserId = QStringLiteral("001");
    TFileServerClient client;
    auto local = [&](const QString &name) { return dir.filePath(QStringLiteral("local/") + name); };
    std::vector<Ratio> ratios;
    bool allOk = true;

    // One large file, each way, the four kinds taking turns.
    const qint64 big = 128 * MiB;
    const int runs = 9;
    writeFile(local(QStringLiteral("big")), big, 1);
    const QString bigFile = local(QStringLiteral("big"));
    struct Kind {
        const char *name;
        std::function<bool()> up, down;
        Figure upRate, downRate;
    };
    std::vector<Kind> kinds = {
        {"protocol", [&] { return FileServerSave(client, bigFile, QStringLiteral("BIG")); },
         [&] { return FileServerReceive(client, local(QStringLiteral("big.proto")), QStringLiteral("BIG")); }, {}, {}},
        {"raw lock-step", [&] { return plainUp(plain.port(), bigFile, "BIGSTEP", true); },
         [&] { return plainDown(plain.port(), "BIGSTEP", local(QStringLiteral("big.step")), true); }, {}, {}},
        {"raw stream", [&] { return plainUp(plain.port(), bigFile, "BIGSTREAM", false); },
         [&] { return plainDown(plain.port(), "BIGSTREAM", local(QStringLiteral("big.stream")), false); }, {}, {}},
        {"own socket layer stream", [&] { return own.put(bigFile, QStringLiteral("BIG")); },
         [&] { return own.get(QStringLiteral("BIG"), local(QStringLiteral("big.own"))); }, {}, {}},
    };
    const double mb = double(big) / MiB;
    for (int run = 0; run < runs; ++run) {
        for (size_t k = 0; k < kinds.size(); ++k) {
            // the protocol and each plain exchange take turns at going first
            Kind &kind = kinds[run % 2 ? kinds.size() - 1 - k : k];
            bool ok = true;
            kind.upRate.rates.push_back(mb / seconds(kind.up, &ok));
            kind.downRate.rates.push_back(mb / seconds(kind.down, &ok));
            allOk = allOk && ok;
        }
    }
    allOk = allOk && QFile(local(QStringLiteral("big.proto"))).size() == big;
    std::printf("1 x %lld MiB (%d runs each):\n", big / MiB, runs);
    for (const Kind &kind : kinds)
        std::printf("  %-26s upload %s   download %s\n", kind.name, kind.upRate.text("MiB/s").constData(),
                    kind.downRate.text("MiB/s").constData());
    for (size_t k = 1; k < kinds.size(); ++k) {
        const QByteArray against = QByteArray(kinds[k].name).replace(' ', '_').replace('-', '_');
        ratios.push_back({"upload_vs_" + against, pairedRatio(kinds[0].upRate, kinds[k].upRate)});
        ratios.push_back({"download_vs_" + against, pairedRatio(kinds[0].downRate, kinds[k].downRate)});
    }
    for (const char *n : {"big", "big.proto", "big.step", "big.stream", "big.own"}) QFile::remove(local(QString::fromLatin1(n)));

    // Many small files: the protocol against the raw lock-step exchange.
    const int count = 2000;
    const qint64 small = 64 * 1024;
    for (int i = 0; i < count; ++i) writeFile(local(QStringLiteral("s%1").arg(i)), small, i);
    Figure protoUp, protoDown, stepUp, stepDown;
    for (int run = 0; run < 3; ++run) {
        bool ok = true;
        auto files = [&](const std::function<bool(int)> &one) {
            return count / seconds([&] {
                for (int i = 0; i < count; ++i)
                    if (!one(i)) return false;
                return true;
            }, &ok);
        };
        protoUp.rates.push_back(files([&](int i) {
            return FileServerSave(client, local(QStringLiteral("s%1").arg(i)), QStringLiteral("S%1").arg(i));
        }));
        stepUp.rates.push_back(files([&](int i) {
            return plainUp(plain.port(), local(QStringLiteral("s%1").arg(i)), "S" + QByteArray::number(i), true);
        }));
        protoDown.rates.push_back(files([&](int i) {
            return FileServerReceive(client, local(QStringLiteral("d%1").arg(i)), QStringLiteral("S%1").arg(i));
        }));
        stepDown.rates.push_back(files([&](int i) {
            return plainDown(plain.port(), "S" + QByteArray::number(i), local(QStringLiteral("p%1").arg(i)), true);
        }));
        allOk = allOk && ok;
    }
    std::printf("%d x 64 KiB (3 runs each):\n", count);
    std::printf("  %-26s upload %s   download %s\n", "protocol", protoUp.text("files/s").constData(), protoDown.text("files/s").constData());
    std::printf("  %-26s upload %s   download %s\n", "raw lock-step", stepUp.text("files/s").constData(), stepDown.text("files/s").constData());
    ratios.push_back({"small_files_upload_vs_raw_lock_step", pairedRatio(protoUp, stepUp)});
    ratios.push_back({"small_files_download_vs_raw_lock_step", pairedRatio(protoDown, stepDown)});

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
    for (std::thread &th : threads) th.join();
    const double secs = t.nsecsElapsed() / 1e9;
    const double moved = double(clients) * perClient * payload.size() * 2 / MiB;
    std::printf("32 clients at once (256 KiB files): %.1f MiB/s, %.0f transfers/s, errors %d\n", moved / secs,
                clients * perClient * 2 / secs, errors.load());
    service.stop();
    if (!allOk) std::printf("ERRORS in the timed transfers\n");
    std::printf("\n");
    for (const Ratio &r : ratios) std::printf("ratio %s %.2f\n", r.name.constData(), r.value);
    return errors.load() == 0 && allOk ? 0 : 1;
}
