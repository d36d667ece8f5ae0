// Document protocol on loopback against plain exchanges of the same bytes in the same run:
//  - a raw lock-step exchange over plain sockets: the receiver asks for each 32 KiB block by a
//    line, the sender answers with the block (the least any implementation of this protocol
//    does: one round trip per block, a connection per file, and an upload that keeps the stored
//    file until the new one is whole: written beside it and renamed into place; the clients at
//    once also show a lock-step upload that writes over the stored file, "in place");
//  - a raw stream over plain sockets: the file in one go;
//  - a stream over the project's own socket layer.
// The servers read and write real files. One 128 MiB file up and down, 2,000 files of 64 KiB
// up and down (files per second), 16 clients at once each moving 16 files of 1 MiB (a plain
// server serving its 16 lock-step clients at once as well, the clients keeping their files in
// memory on both sides), each figure repeated with the sides taking turns (minimum, median,
// maximum). The processor time of this process (servers and clients both run in it) is given
// beside each rate, the protocol's server having threads of its own; for the downloads of the
// clients at once, the time until the size is known (connection, command, first reply) beside the
// whole. The machine's load is printed
// first and last; the ratios (the median of the ratios run by run) come last, one per line
// ("ratio <name> <value>").
#include "lib/FileServerUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/net/Socket.h"
#include "platform/net/TcpServer.h"
#include "server/DocumentService.h"
#include "server/TransferStore.h"
#include "bench/BenchSupport.h"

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
        // threads that each accept and serve one connection after the other, enough for the
        // clients at once
        for (int i = 0; i < 32; ++i)
            m_threads.emplace_back([this] {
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
        for (std::thread &t : m_threads) t.join();
    }
    quint16 port() const { return m_port; }

private:
    QString path(const QByteArray &name) const { return QDir(m_folder).filePath(QString::fromLatin1(name)); }
    void serve(int fd)
    {
        const QList<QByteArray> words = recvLine(fd, true).split(' ');
        std::vector<char> buf(Block);
        if (words.value(0) == "PUT" || words.value(0) == "UP" || words.value(0) == "UPINPLACE") {
            // A lock-step upload keeps the stored file until the new one is whole, as the protocol
            // promises: it goes to a file beside it that is renamed into place once complete. The
            // stream, and the lock-step upload "in place" shown beside it, write over the file.
            const bool beside = words[0] == "UP";
            const QByteArray finalPath = path(words.value(2)).toLocal8Bit();
            const QByteArray writePath = beside ? finalPath + ".part" : finalPath;
            const qint64 size = words.value(1).toLongLong();
            const int out = ::open(writePath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            qint64 got = 0;
            while (got < size) {
                const qint64 n = qMin(size - got, Block);
                if (words[0] != "PUT" && !sendLine(fd, QByteArray::number(got))) break;
                if (!recvAll(fd, buf.data(), n) || ::write(out, buf.data(), size_t(n)) != n) break;
                got += n;
            }
            ::close(out);
            if (beside && (got < size || ::rename(writePath.constData(), finalPath.constData()) != 0)) {
                ::unlink(writePath.constData());
                return;
            }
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
    std::vector<std::thread> m_threads;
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

// The lock-step clients with the file in memory (as the protocol's clients at once keep it).
bool plainUpBytes(quint16 port, const QByteArray &bytes, const QByteArray &name, bool inPlace = false)
{
    const int fd = connectLoopback(port);
    const qint64 size = bytes.size();
    bool ok = sendLine(fd, (inPlace ? "UPINPLACE " : "UP ") + QByteArray::number(size) + " " + name);
    for (qint64 at = 0; ok && at < size;) {
        at = recvLine(fd).toLongLong();
        const qint64 n = qMin(size - at, Block);
        ok = n > 0 && sendAll(fd, bytes.constData() + at, n);
        at += n;
    }
    ok = ok && recvLine(fd) == "OK";
    ::close(fd);
    return ok;
}

// Where a download's time goes: from before it connects until it knows the size (connection,
// command and first reply), and the whole of it, summed over the downloads of a side.
struct DownloadTimes {
    std::atomic<qint64> setUpNs{0}, wholeNs{0}, count{0};
    void add(const QElapsedTimer &t, qint64 setUp)
    {
        setUpNs += setUp;
        wholeNs += t.nsecsElapsed();
        ++count;
    }
    QByteArray text() const
    {
        const double n = double(qMax<qint64>(1, count.load()));
        return QString::asprintf("%.0f us of %.0f us", setUpNs.load() / 1e3 / n, wholeNs.load() / 1e3 / n).toLatin1();
    }
};

bool plainDownBytes(quint16 port, const QByteArray &name, const QByteArray &expected, DownloadTimes *times)
{
    QElapsedTimer t;
    t.start();
    const int fd = connectLoopback(port);
    bool ok = sendLine(fd, "DOWN " + name);
    const qint64 size = recvLine(fd).toLongLong();
    const qint64 setUp = t.nsecsElapsed();
    QByteArray got(size, Qt::Uninitialized);
    for (qint64 at = 0; ok && at < size;) {
        const qint64 n = qMin(size - at, Block);
        ok = sendLine(fd, QByteArray::number(at)) && recvAll(fd, got.data() + at, n);
        at += n;
    }
    sendLine(fd, "END");
    sendLine(fd, "DONE");
    ::close(fd);
    times->add(t, setUp);
    return ok && got == expected;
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
    std::vector<double> cpuMs;   // processor time of this process in each run
    double median() const
    {
        std::vector<double> v = rates;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    QByteArray text(const char *unit) const
    {
        if (rates.empty()) return "-";
        const auto [lo, hi] = std::minmax_element(rates.begin(), rates.end());
        return QString::asprintf("%7.1f %s (min %.1f, max %.1f; cpu %.0f ms)", median(), unit, *lo, *hi,
                                 bench::median(cpuMs)).toLatin1();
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

// Seconds of one run, its processor time added to `f`.
double seconds(const std::function<bool()> &run, bool *ok, Figure *f = nullptr)
{
    const double cpu = bench::cpuMs();
    QElapsedTimer t;
    t.start();
    *ok = run() && *ok;
    const double secs = t.nsecsElapsed() / 1e9;
    if (f) f->cpuMs.push_back(bench::cpuMs() - cpu);
    return secs;
}

// The processor time of `a` against that of `b`, run by run (median).
double pairedCpuRatio(const Figure &a, const Figure &b)
{
    std::vector<double> r;
    for (size_t i = 0; i < a.cpuMs.size() && i < b.cpuMs.size(); ++i) r.push_back(a.cpuMs[i] / b.cpuMs[i]);
    return bench::median(r);
}

// One raw client of the protocol, as a thread of its own.
bool rawUpload(quint16 port, const QByteArray &id, const QByteArray &bytes)
{
    net::Socket s;
    s.setReadTimeout(10000);
    if (!s.connectTo(QStringLiteral("127.0.0.1"), port, 5000)) return false;
    s.writeLine("||bench001||||SAVE||" + id);
    if (s.readLine() != "USE_OK" || s.readLine() != "BEGIN") return false;
    // the first block with the size line, as the client sends it
    s.write(QByteArray::number(bytes.size()) + "\r\n" + bytes.left(Block));
    for (bool first = true;; first = false) {
        const QByteArray line = s.readLine();
        if (line == "END") return true;
        bool isNumber = false;
        const qint64 offset = line.toLongLong(&isNumber);
        if (!isNumber || (first && offset != 0)) return false;
        if (!first) s.write(bytes.constData() + offset, qMin<qint64>(bytes.size() - offset, Block));
    }
}

bool rawDownload(quint16 port, const QByteArray &id, const QByteArray &expected, DownloadTimes *times)
{
    QElapsedTimer t;
    t.start();
    net::Socket s;
    s.setReadTimeout(10000);
    if (!s.connectTo(QStringLiteral("127.0.0.1"), port, 5000)) return false;
    s.writeLine("||bench001||||SEND||" + id);
    if (s.readLine() != "USE_OK" || s.readLine() != "BEGIN") return false;
    const qint64 size = s.readLine().toLongLong();
    const qint64 setUp = t.nsecsElapsed();
    QByteArray got(size, Qt::Uninitialized);   // the blocks straight into place, as the lock-step client
    for (qint64 at = 0; at < size;) {
        const qint64 n = qMin<qint64>(size - at, Block);
        s.writeLine(QByteArray::number(at));
        s.readExact(got.data() + at, n);
        at += n;
    }
    s.writeLine("END");
    s.close();
    times->add(t, setUp);
    return got == expected;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::printLoad("at the start");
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

    // DOSSARO_BENCH_PART=clients runs the clients at once alone (for profiling), DOSSARO_BENCH_CLIENTS
    // sets how many (16)
    const bool clientsOnly = qEnvironmentVariable("DOSSARO_BENCH_PART") == QLatin1String("clients");
    // One large file, each way, the four kinds taking turns.
    const qint64 big = 128 * MiB;
    const int runs = clientsOnly ? 0 : 9;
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
            kind.upRate.rates.push_back(mb / seconds(kind.up, &ok, &kind.upRate));
            kind.downRate.rates.push_back(mb / seconds(kind.down, &ok, &kind.downRate));
            allOk = allOk && ok;
        }
    }
    allOk = allOk && (clientsOnly || QFile(local(QStringLiteral("big.proto"))).size() == big);
    std::printf("1 x %lld MiB (%d runs each):\n", big / MiB, runs);
    for (const Kind &kind : kinds)
        std::printf("  %-26s upload %s   download %s\n", kind.name, kind.upRate.text("MiB/s").constData(),
                    kind.downRate.text("MiB/s").constData());
    for (size_t k = 1; k < kinds.size(); ++k) {
        const QByteArray against = QByteArray(kinds[k].name).replace(' ', '_').replace('-', '_');
        ratios.push_back({"upload_vs_" + against, pairedRatio(kinds[0].upRate, kinds[k].upRate)});
        ratios.push_back({"download_vs_" + against, pairedRatio(kinds[0].downRate, kinds[k].downRate)});
    }
    ratios.push_back({"upload_cpu_vs_raw_lock_step", pairedCpuRatio(kinds[0].upRate, kinds[1].upRate)});
    ratios.push_back({"download_cpu_vs_raw_lock_step", pairedCpuRatio(kinds[0].downRate, kinds[1].downRate)});
    for (const char *n : {"big", "big.proto", "big.step", "big.stream", "big.own"}) QFile::remove(local(QString::fromLatin1(n)));

    // Many small files: the protocol against the raw lock-step exchange, taking turns.
    const int count = 2000;
    const qint64 small = 64 * 1024;
    for (int i = 0; i < count; ++i) writeFile(local(QStringLiteral("s%1").arg(i)), small, i);
    Figure protoUp, protoDown, stepUp, stepDown;
    const int smallRuns = clientsOnly ? 0 : 5;
    for (int run = 0; run < smallRuns; ++run) {
        bool ok = true;
        auto files = [&](Figure &f, const std::function<bool(int)> &one) {
            f.rates.push_back(count / seconds([&] {
                for (int i = 0; i < count; ++i)
                    if (!one(i)) return false;
                return true;
            }, &ok, &f));
        };
        auto protocolSide = [&] {
            files(protoUp, [&](int i) {
                return FileServerSave(client, local(QStringLiteral("s%1").arg(i)), QStringLiteral("S%1").arg(i));
            });
            files(protoDown, [&](int i) {
                return FileServerReceive(client, local(QStringLiteral("d%1").arg(i)), QStringLiteral("S%1").arg(i));
            });
        };
        auto stepSide = [&] {
            files(stepUp, [&](int i) {
                return plainUp(plain.port(), local(QStringLiteral("s%1").arg(i)), "S" + QByteArray::number(i), true);
            });
            files(stepDown, [&](int i) {
                return plainDown(plain.port(), "S" + QByteArray::number(i), local(QStringLiteral("p%1").arg(i)), true);
            });
        };
        if (run % 2 == 0) { protocolSide(); stepSide(); }
        else { stepSide(); protocolSide(); }
        allOk = allOk && ok;
    }
    std::printf("%d x 64 KiB (%d runs each):\n", count, smallRuns);
    std::printf("  %-26s upload %s   download %s\n", "protocol", protoUp.text("files/s").constData(), protoDown.text("files/s").constData());
    std::printf("  %-26s upload %s   download %s\n", "raw lock-step", stepUp.text("files/s").constData(), stepDown.text("files/s").constData());
    ratios.push_back({"small_files_upload_vs_raw_lock_step", pairedRatio(protoUp, stepUp)});
    ratios.push_back({"small_files_download_vs_raw_lock_step", pairedRatio(protoDown, stepDown)});
    ratios.push_back({"small_files_upload_cpu_vs_raw_lock_step", pairedCpuRatio(protoUp, stepUp)});
    ratios.push_back({"small_files_download_cpu_vs_raw_lock_step", pairedCpuRatio(protoDown, stepDown)});

    // 16 clients at once, each uploading 16 files of 1 MiB and then downloading them, against 16
    // lock-step clients of the plain server doing the same; the sides take turns.
    const int clients = qEnvironmentVariableIntValue("DOSSARO_BENCH_CLIENTS") > 0 ? qEnvironmentVariableIntValue("DOSSARO_BENCH_CLIENTS") : 16;
    // DOSSARO_BENCH_MANY_KIB gives the clients' files another size (small files at once)
    const qint64 manyBytes = qEnvironmentVariableIntValue("DOSSARO_BENCH_MANY_KIB") > 0
        ? qint64(qEnvironmentVariableIntValue("DOSSARO_BENCH_MANY_KIB")) * 1024 : MiB;
    const QByteArray payload = [manyBytes] {
        QByteArray b(manyBytes, Qt::Uninitialized);
        quint32 x = 7;
        for (char &c : b) { x = x * 1103515245u + 12345u; c = char(x >> 24); }
        return b;
    }();
    const int perClient = manyBytes >= MiB ? 16 : 128;
    std::atomic<int> errors{0};
    auto atOnce = [&](Figure &f, const std::function<bool(int, int)> &one) {
        bool ok = true;
        const double secs = seconds([&] {
            std::vector<std::thread> threads;
            for (int c = 0; c < clients; ++c)
                threads.emplace_back([&, c] {
                    for (int i = 0; i < perClient; ++i)
                        if (!one(c, i)) ++errors;
                });
            for (std::thread &th : threads) th.join();
            return true;
        }, &ok, &f);
        f.rates.push_back(double(clients) * perClient * payload.size() / MiB / secs);
    };
    auto name = [](int c, int i) { return "C" + QByteArray::number(c) + "F" + QByteArray::number(i); };
    Figure manyUp, manyDown, manyStepUp, manyStepDown, manyInPlaceUp;
    DownloadTimes protocolTimes, stepTimes;
    const int manyRuns = 5;
    // DOSSARO_BENCH_SIDE=protocol or lock-step runs that side of the clients at once alone (for
    // counting its system calls)
    const QString side = qEnvironmentVariable("DOSSARO_BENCH_SIDE");
    for (int run = 0; run < manyRuns; ++run) {
        auto protocolSide = [&] {
            if (side == QLatin1String("lock-step")) return;
            atOnce(manyUp, [&](int c, int i) { return rawUpload(service.port(), name(c, i), payload); });
            atOnce(manyDown, [&](int c, int i) { return rawDownload(service.port(), name(c, i), payload, &protocolTimes); });
        };
        auto stepSide = [&] {
            if (side == QLatin1String("protocol")) return;
            atOnce(manyInPlaceUp, [&](int c, int i) { return plainUpBytes(plain.port(), payload, name(c, i), true); });
            atOnce(manyStepUp, [&](int c, int i) { return plainUpBytes(plain.port(), payload, name(c, i)); });
            atOnce(manyStepDown, [&](int c, int i) { return plainDownBytes(plain.port(), name(c, i), payload, &stepTimes); });
        };
        if (run % 2 == 0) { protocolSide(); stepSide(); }
        else { stepSide(); protocolSide(); }
    }
    std::printf("%d clients at once, %d x %lld KiB each (%d runs each), errors %d:\n", clients, perClient,
                static_cast<long long>(manyBytes / 1024), manyRuns, errors.load());
    std::printf("  %-26s upload %s   download %s\n", "protocol", manyUp.text("MiB/s").constData(), manyDown.text("MiB/s").constData());
    std::printf("  %-26s upload %s   download %s\n", "raw lock-step", manyStepUp.text("MiB/s").constData(),
                manyStepDown.text("MiB/s").constData());
    std::printf("  %-26s upload %s\n", "raw lock-step in place", manyInPlaceUp.text("MiB/s").constData());
    std::printf("  a download's connection, command and first reply: protocol %s, raw lock-step %s\n",
                protocolTimes.text().constData(), stepTimes.text().constData());
    const QByteArray many = "clients" + QByteArray::number(clients);
    ratios.push_back({many + "_upload_vs_raw_lock_step", pairedRatio(manyUp, manyStepUp)});
    ratios.push_back({many + "_download_vs_raw_lock_step", pairedRatio(manyDown, manyStepDown)});
    ratios.push_back({many + "_upload_cpu_vs_raw_lock_step", pairedCpuRatio(manyUp, manyStepUp)});
    ratios.push_back({many + "_download_cpu_vs_raw_lock_step", pairedCpuRatio(manyDown, manyStepDown)});
    ratios.push_back({many + "_upload_vs_raw_lock_step_in_place", pairedRatio(manyUp, manyInPlaceUp)});
    service.stop();
    if (!allOk) std::printf("ERRORS in the timed transfers\n");
    std::printf("\n");
    bench::printLoad("at the end");
    for (const Ratio &r : ratios) std::printf("ratio %s %.2f\n", r.name.constData(), r.value);
    return errors.load() == 0 && allOk ? 0 : 1;
}
