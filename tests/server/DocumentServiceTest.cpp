// The file server's side of the document protocol, spoken to by a raw client on loopback.
#include "DepotFixture.h"

#include "platform/text/Gbk.h"

#include <gtest/gtest.h>
#include <optional>

using namespace depottest;

namespace {

// Sends the lines (each chunk as it stands, CR LF included where given) and reads replies.
struct ParserCase {
    const char *name;
    QList<QByteArray> chunks;
    QList<QByteArray> replies;     // the last one "<closed>" or "<silent>"
};

TEST(DocumentParser, CommandLinesTable)
{
    const QByteArray longArg = QByteArray(102 - command("DELETE_FILE_CHECK", "").size(), 'K');
    const QList<ParserCase> cases = {
        {"lower case word and id", {"||tester001||||delete_file_check||k1\r\n"}, {"USE_OK", "DELETE_END", "<closed>"}},
        {"blanks trimmed", {"||tester001||||  DELETE_FILE_CHECK||  K1 \t\r\n"}, {"USE_OK", "DELETE_END", "<closed>"}},
        {"blanks before the command part", {"||tester001||  ||DELETE_FILE_CHECK||K1\r\n"}, {"USE_OK", "DELETE_END", "<closed>"}},
        {"single bar behind the key", {"||tester001|x||DELETE_FILE_CHECK||K\r\n"}, {"<closed>"}},
        {"no bar at all", {"||tester001\r\n"}, {"<closed>"}},
        {"unknown user", {"||nobody||||DELETE_FILE_CHECK||K\r\n"}, {"USE_ERROR", "<closed>"}},
        {"empty key", {"||||||DELETE_FILE_CHECK||K\r\n"}, {"USE_ERROR", "<closed>"}},
        {"blank behind the key is part of it", {"||tester001 ||||DELETE_FILE_CHECK||K\r\n"}, {"USE_ERROR", "<closed>"}},
        {"unknown word", {"||tester001||||BOGUS||X\r\n"}, {"USE_OK", "FileError", "<closed>"}},
        {"single bar behind the word", {"||tester001||||SAVE|X\r\n"}, {"USE_OK", "<closed>"}},
        {"key only, then a command", {"||tester001||\r\n", "||tester001||||DELETE_FILE_CHECK||K\r\n"},
         {"USE_OK", "USE_OK", "DELETE_END", "<closed>"}},
        {"key only waits", {"||tester001||\r\n"}, {"USE_OK", "<silent>"}},
        {"transfer line without a transfer is ignored", {"HELLO\r\n", "12\r\n"}, {"<silent>"}},
        {"line split across segments", {"||tester0", "01||||DELETE_FI", "LE_CHECK||K\r", "\n"},
         {"USE_OK", "DELETE_END", "<closed>"}},
        {"LF alone ends a line", {"||tester001||||DELETE_FILE_CHECK||K\n"}, {"USE_OK", "DELETE_END", "<closed>"}},
        {"102 bytes fit the windows", {command("DELETE_FILE_CHECK", longArg) + "\r\n"}, {"USE_OK", "DELETE_END", "<closed>"}},
        {"103 bytes are refused", {command("DELETE_FILE_CHECK", longArg + "K") + "\r\n"}, {"<closed>"}},
        {"endless line is refused", {QByteArray(5000, 'x')}, {"<closed>"}},
        // One command per connection: the server answers the first and closes.
        {"a second command on the connection", {"||tester001||||DELETE_FILE_CHECK||K2\r\n",
                                                 "||tester001||||DELETE_FILE_CHECK||K3\r\n"},
         {"USE_OK", "DELETE_END", "<closed>"}},
        {"two commands in one segment", {"||tester001||||DELETE_FILE_CHECK||K4\r\n||tester001||||DELETE_FILE_CHECK||K5\r\n"},
         {"USE_OK", "DELETE_END", "<closed>"}},
    };
    Depot depot;
    for (const ParserCase &c : cases) {
        SCOPED_TRACE(c.name);
        Client client(depot.service.port());
        ASSERT_TRUE(client.connected);
        for (const QByteArray &chunk : c.chunks) {
            client.sendRaw(chunk);
            QThread::msleep(20);
        }
        QList<QByteArray> got;
        for (qsizetype i = 0; i < c.replies.size(); ++i)
            got.append(client.next(c.replies[i] == "<silent>" ? 300 : 3000));
        EXPECT_EQ(got, c.replies);
    }
    EXPECT_EQ(depot.store.confirmedOwners().count("K1"), 3);
    EXPECT_EQ(depot.store.confirmedOwners().count(longArg), 1);
    EXPECT_EQ(depot.store.confirmedOwners().count("K2"), 1);
    EXPECT_EQ(depot.store.confirmedOwners().count("K3"), 0) << "a second command is never served";
    EXPECT_EQ(depot.store.confirmedOwners().count("K4"), 1);
    EXPECT_EQ(depot.store.confirmedOwners().count("K5"), 0);
}

TEST(DocumentParser, GbkUserWithLowerTrailByteIsStillMatched)
{
    Depot depot;
    // 發 is B0 6C in GBK: its trail byte is a lower-case letter and arrives raised to B0 4C.
    const QString name = QStringLiteral("張發");
    depot.fake.setUsers({{name, QStringLiteral("k7")}});
    Client client(depot.service.port());
    client.send(command("DELETE_FILE_CHECK", "K", text::toGbk(name) + "k7"));
    EXPECT_EQ(client.next(), "USE_OK");
    EXPECT_EQ(client.next(), "DELETE_END");
}

TEST(DocumentParser, RememberedKeyIsCheckedAgainWithinAMinute)
{
    Depot depot;
    auto ask = [&] {
        Client client(depot.service.port());
        client.send(command("DELETE_FILE_CHECK", "K"));
        return client.next();
    };
    EXPECT_EQ(ask(), "USE_OK");
    depot.fake.setUsers({});                   // STOP_RIGHT no longer "有效"
    depot.now += 30 * 1000;
    EXPECT_EQ(ask(), "USE_OK");                // still remembered
    depot.now += 31 * 1000;
    EXPECT_EQ(ask(), "USE_ERROR");             // checked again after a minute
    depot.fake.setUsers({{QStringLiteral("tester"), QStringLiteral("001")}});
    EXPECT_EQ(ask(), "USE_OK");
}

TEST(DocumentParser, DatabaseFailureClosesWithoutReply)
{
    Depot depot;
    depot.fake.setFailing(true);
    Client client(depot.service.port());
    client.send(command("SAVE", "X"));
    EXPECT_EQ(client.next(), "<closed>");
}

TEST(DocumentParser, IdleConnectionTimesOut)
{
    Depot depot;
    depot.service.setIdleTimeout(200);
    Client client(depot.service.port());
    EXPECT_EQ(client.next(3000), "<closed>");
    Client half(depot.service.port());
    half.send(command("SAVE", "IDLE"));
    EXPECT_EQ(half.next(), "USE_OK");
    EXPECT_EQ(half.next(), "BEGIN");
    EXPECT_EQ(half.next(3000), "<closed>");    // never sent its size line
    EXPECT_TRUE(depot.idle());
}

// Uploads `bytes` as `id` and returns every line the server sent.
QList<QByteArray> upload(Depot &depot, const QByteArray &id, const QByteArray &bytes)
{
    Client client(depot.service.port());
    client.send(command("SAVE", id));
    QList<QByteArray> lines{client.next(), client.next()};
    if (lines.last() != "BEGIN")
        return lines;
    client.send(QByteArray::number(bytes.size()));
    for (;;) {
        const QByteArray line = client.next();
        lines.append(line);
        bool isNumber = false;
        const qint64 offset = line.toLongLong(&isNumber);
        if (!isNumber)
            break;
        client.sendRaw(bytes.mid(offset, qMin<qint64>(bytes.size() - offset, 32768)));
    }
    lines.append(client.next());
    return lines;
}

TEST(DocumentUpload, SizesGiveTheStoredSizeLinesAndIdenticalFiles)
{
    struct Case { qint64 size; QList<QByteArray> lines; };
    const QList<Case> cases = {
        {1, {"USE_OK", "BEGIN", "0", "END", "<closed>"}},
        {32768, {"USE_OK", "BEGIN", "0", "END", "<closed>"}},
        {70000, {"USE_OK", "BEGIN", "0", "32768", "65536", "END", "<closed>"}},
        {5000000, {}},
    };
    Depot depot;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray bytes = pattern(c.size, int(c.size));
        const QList<QByteArray> lines = upload(depot, "doc" + QByteArray::number(c.size), bytes);
        if (c.lines.isEmpty()) {
            ASSERT_EQ(lines.size(), 2 + (5000000 + 32767) / 32768 + 2);
            EXPECT_EQ(lines[2 + 152], "4980736");
            EXPECT_EQ(lines.mid(lines.size() - 2), (QList<QByteArray>{"END", "<closed>"}));
        } else {
            EXPECT_EQ(lines, c.lines);
        }
        EXPECT_EQ(depot.contents("DOC" + QString::number(c.size)), bytes);
    }
    EXPECT_TRUE(depot.idle());
    EXPECT_EQ(QDir(depot.dir.path()).entryList(QDir::Files).size(), 4);   // no temporary files left
}

TEST(DocumentUpload, EmptyUploadIsRefusedAndKeepsThePreviousFile)
{
    Depot depot;
    EXPECT_EQ(upload(depot, "E1", {}), (QList<QByteArray>{"USE_OK", "BEGIN", "FILE_SIZE_ERROR", "<closed>"}));
    EXPECT_FALSE(QFile::exists(depot.path("E1")));
    depot.put("E2", "old");
    upload(depot, "E2", {});
    EXPECT_EQ(depot.contents("E2"), "old");
    EXPECT_TRUE(depot.idle());
}

TEST(DocumentUpload, BrokenOrCancelledUploadKeepsTheOldFile)
{
    Depot depot;
    depot.put("KEEP", "previous contents");
    {
        Client client(depot.service.port());
        client.send(command("SAVE", "keep"));
        EXPECT_EQ(client.next(), "USE_OK");
        EXPECT_EQ(client.next(), "BEGIN");
        client.send("70000");
        EXPECT_EQ(client.next(), "0");
        client.sendRaw(pattern(32768));
        EXPECT_EQ(client.next(), "32768");
        client.sendRaw(pattern(1000));
    }   // the connection breaks mid-block
    EXPECT_TRUE(depot.idle());
    EXPECT_EQ(depot.contents("KEEP"), "previous contents");
    for (const QByteArray line : {"CANCEL", "END", "ABC"}) {
        Client client(depot.service.port());
        client.send(command("SAVE", "KEEP"));
        client.next();
        client.next();
        client.send(line);
        EXPECT_EQ(client.next(), "<closed>") << line.constData();
    }
    EXPECT_TRUE(depot.idle());
    EXPECT_EQ(depot.contents("KEEP"), "previous contents");
    EXPECT_EQ(QDir(depot.dir.path()).entryList(QDir::Files), QStringList{"KEEP"});
}

// A block that cannot be written (the disk is full: here the process may write no file beyond
// 40,000 bytes) ends the upload with "ERROR" after the client's next block, which the server has
// asked for before writing this one: the old file stays and no temporary file is left.
TEST(DocumentUpload, ABlockThatCannotBeWrittenEndsInAnErrorAndKeepsTheOldFile)
{
    Depot depot;
    depot.put("FULL", "previous contents");
    QList<QByteArray> lines;
    {
        FileSizeLimit limit(40000);
        lines = upload(depot, "full", pattern(100000));
    }
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.mid(lines.size() - 2), (QList<QByteArray>{"ERROR", "<closed>"}));
    EXPECT_TRUE(depot.idle());
    EXPECT_EQ(depot.contents("FULL"), "previous contents");
    EXPECT_EQ(QDir(depot.dir.path()).entryList(QDir::Files), QStringList{"FULL"});
    // and the next upload of it is stored whole
    upload(depot, "full", pattern(100000));
    EXPECT_EQ(depot.contents("FULL"), pattern(100000));
}

// The client's next block is on its way when the server finds that a block cannot be written
// (it asked for the next one before writing): the server takes that block in before it answers
// "ERROR" and closes. A server that closed with it unread would reset the connection instead of
// closing it, and the client's system may then drop the reply. The client here sends the blocks up
// to the one after the failing block with the size line (more than the server takes in with the
// line), so the next block has arrived when the server closes.
TEST(DocumentUpload, TheBlockAfterOneThatCannotBeWrittenIsTakenInBeforeTheError)
{
    struct Case { const char *name; rlim_t limit; qint64 ahead; QList<QByteArray> lines; };
    const QList<Case> cases = {
        {"the first block", 1000, 2 * 32768, {"0", "32768", "ERROR", "<closed>"}},
        {"a later block", 40000, 3 * 32768, {"0", "32768", "65536", "ERROR", "<closed>"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Depot depot;
        depot.put("FULL", "previous contents");
        const QByteArray bytes = pattern(200000, 9);
        QList<QByteArray> lines;
        {
            FileSizeLimit limit(c.limit);
            Client client(depot.service.port(), 1, 3000);
            client.send(command("SAVE", "full"));
            ASSERT_EQ(client.next(), "USE_OK");
            ASSERT_EQ(client.next(), "BEGIN");
            client.sendRaw(QByteArray::number(bytes.size()) + "\r\n" + bytes.left(c.ahead));
            for (;;) {
                lines.append(client.next());
                bool isNumber = false;
                lines.last().toLongLong(&isNumber);
                if (!isNumber) {
                    lines.append(client.end());
                    break;
                }
            }
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(depot.idle());
        EXPECT_EQ(depot.contents("FULL"), "previous contents");
        EXPECT_EQ(QDir(depot.dir.path()).entryList(QDir::Files), QStringList{"FULL"});
    }
}

// The server answers each block before writing it, and the lines of a reply wait in its socket
// until it reads again: a client that sends its whole file without waiting for the offsets, and
// one that sends each block in small pieces with pauses (and reads each reply late), hear the same
// lines in the same order as a lock-step client, and the file is stored whole.
TEST(DocumentUpload, ClientsThatSendAheadOrTrickleHearTheSameLines)
{
    Depot depot;
    const QByteArray bytes = pattern(200000, 3);
    const QList<QByteArray> expected = {"USE_OK", "BEGIN", "0", "32768", "65536", "98304", "131072", "163840",
                                        "196608", "END", "<closed>"};
    enum Pace { Ahead, Trickle };
    for (Pace pace : {Ahead, Trickle}) {
        SCOPED_TRACE(pace == Ahead ? "ahead" : "trickle");
        depot.put("PACE", "previous contents");
        Client client(depot.service.port());
        client.send(command("SAVE", "pace"));
        QList<QByteArray> lines{client.next(), client.next()};
        ASSERT_EQ(lines.last(), "BEGIN");
        client.send(QByteArray::number(bytes.size()));
        if (pace == Ahead) {
            client.sendRaw(bytes);
            for (;;) {
                lines.append(client.next());
                if (lines.last().startsWith('<'))
                    break;
            }
        } else {
            for (;;) {
                QThread::msleep(20);   // the reply waits for the client
                lines.append(client.next());
                bool isNumber = false;
                const qint64 offset = lines.last().toLongLong(&isNumber);
                if (!isNumber)
                    break;
                const QByteArray block = bytes.mid(offset, 32768);
                for (qsizetype at = 0; at < block.size(); at += 5000) {
                    client.sendRaw(block.mid(at, 5000));
                    QThread::msleep(2);
                }
            }
            lines.append(client.next());
        }
        EXPECT_EQ(lines, expected);
        EXPECT_TRUE(depot.idle());
        EXPECT_EQ(depot.contents("PACE"), bytes);
        EXPECT_EQ(QDir(depot.dir.path()).entryList(QDir::Files).filter("PACE"), QStringList{"PACE"});
    }
}

// The client sends its first block with the size line, before the server's "0". Every refusal
// the server sends after the size line reaches such a client whole and the connection then closes
// cleanly, although the client reads the reply only after its block has arrived: a server that
// closed with the block unread would reset the connection, and a client's system may drop the
// reply it has not read yet. The refusals: the store lost the upload's file (the upload was ended
// under it; its temporary file was removed), an empty file, a disk that is full at the first block.
TEST(DocumentUpload, AClientThatSendsItsFirstBlockWithTheSizeHearsEveryRefusalWhole)
{
    enum Trouble { TransferEnded, TemporaryFileRemoved, Empty, DiskFull };
    struct Case { const char *name; Trouble trouble; qint64 size; QList<QByteArray> lines; };
    const QList<Case> cases = {
        {"transfer ended", TransferEnded, 20000, {"ERROR", "<closed>"}},
        {"transfer ended, larger than a block", TransferEnded, 100000, {"ERROR", "<closed>"}},
        {"temporary file removed", TemporaryFileRemoved, 20000, {"0", "ERROR", "<closed>"}},
        {"empty", Empty, 0, {"FILE_SIZE_ERROR", "<closed>"}},
        {"disk full at the first block", DiskFull, 20000, {"0", "ERROR", "<closed>"}},
        {"disk full at the first of several", DiskFull, 100000, {"0", "32768", "ERROR", "<closed>"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Depot depot;
        depot.put("AHEAD", "previous contents");
        const QByteArray bytes = pattern(c.size, 5);
        QList<QByteArray> lines;
        {
            std::optional<FileSizeLimit> limit;
            if (c.trouble == DiskFull)
                limit.emplace(1000);
            Client client(depot.service.port(), 1, 3000);
            client.send(command("SAVE", "ahead"));
            ASSERT_EQ(client.next(), "USE_OK");
            ASSERT_EQ(client.next(), "BEGIN");
            if (c.trouble == TransferEnded) {
                for (depot::ConnectionId id = 1; id <= 4; ++id)
                    depot.store.endTransfer(id);
            }
            if (c.trouble == TemporaryFileRemoved) {
                ASSERT_TRUE(QFile::remove(depot.path("AHEAD.uploading")));
            }
            // the block comes behind the size line without a wait for the "0", in pieces as over a
            // network, so that part of it is still arriving when the server has taken the line;
            // the server has answered and closed before the client reads
            client.send(QByteArray::number(c.size));
            const QByteArray first = bytes.left(32768);
            try {
                for (qsizetype at = 0; at < first.size(); at += 256)
                    client.sendRaw(first.mid(at, 256));
            } catch (const net::ConnectionError &) {
                lines.append("<reset while sending>");
            }
            QThread::msleep(100);
            for (bool reading = lines.isEmpty(); reading;) {
                lines.append(client.next());
                bool isNumber = false;
                const qint64 offset = lines.last().toLongLong(&isNumber);
                if (!isNumber) {
                    lines.append(client.end());
                    break;
                }
                if (offset > 0)
                    client.sendRaw(bytes.mid(offset, 32768));
            }
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(depot.idle());
        EXPECT_EQ(depot.contents("AHEAD"), "previous contents");
        EXPECT_EQ(QDir(depot.dir.path()).entryList(QDir::Files), QStringList{"AHEAD"});
    }
}

// The whole file of `id` as a client downloads it ("<refused>" when the server refuses it).
QByteArray download(Depot &depot, const QByteArray &id)
{
    Client client(depot.service.port());
    client.send(command("SEND", id));
    if (client.next() != "USE_OK" || client.next() != "BEGIN")
        return "<refused>";
    const qint64 size = client.next().toLongLong();
    QByteArray got;
    while (got.size() < size) {
        client.send(QByteArray::number(got.size()));
        got += client.bytes(qMin<qint64>(size - got.size(), 32768));
    }
    client.send("END");
    return got;
}

TEST(DocumentStart, TemporaryUploadsLeftByABrokenOffRunGoBeforeTheServiceListens)
{
    LogLines log;
    QTemporaryDir dir;
    const QDir store(dir.path());
    auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile f(store.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // what a crash in the middle of two uploads leaves, beside stored files
    put("DOC1", "stored one");
    put("DOC1.uploading", "half of the new one");
    put("NEW.uploading", "half");
    put("X.UPLOADING", "a stored file whose id ends so");
    put("uploading", "a stored file of that name");
    store.mkdir(QStringLiteral("DIR.uploading"));
    FakeDatabase users;
    depot::TransferStore transfers(&users);
    transfers.setStoreDir(dir.path());
    depot::DocumentService service(transfers);
    ASSERT_TRUE(service.start(0, QHostAddress::LocalHost));
    EXPECT_EQ(store.entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"DIR.uploading", "DOC1", "uploading", "X.UPLOADING"}));
    QFile kept(store.filePath("DOC1"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "stored one");
    EXPECT_EQ(log.lines().filter("Removed 2 temporary upload file(s)").size(), 1) << log.lines().join('\n').toStdString();
    service.stop();
    // nothing left, nothing said
    log.clear();
    ASSERT_TRUE(service.start(0, QHostAddress::LocalHost));
    EXPECT_TRUE(log.lines().filter("temporary upload").isEmpty());
}

TEST(DocumentCrowd, SilentPeersTakeNoThreadsAndClientsAreStillServed)
{
    Depot depot;
    depot.service.setCommandLineDeadline(60000);   // held for as long as the test looks at it
    const QByteArray bytes = pattern(200000);
    ASSERT_EQ(upload(depot, "BEFORE", bytes).last(), "<closed>");
    const int threadsBefore = threadsOfThisProcess();
    // a crowd of desktops: silent peers, and peers that sent lines the protocol ignores before a
    // command
    std::vector<std::unique_ptr<Client>> crowd;
    const int silent = 1400, chatty = 100;
    for (int i = 0; i < silent + chatty; ++i) {
        crowd.push_back(std::make_unique<Client>(depot.service.port(), 2 + i % 20, 3000));
        ASSERT_TRUE(crowd.back()->connected) << i;
        if (i >= silent)
            crowd.back()->send("HELLO");
    }
    ASSERT_TRUE(waitUntil([&] { return depot.service.openConnections() >= silent + chatty; }, 10000))
        << depot.service.openConnections();
    EXPECT_LE(threadsOfThisProcess(), threadsBefore + 2);
    // ordinary clients meanwhile
    EXPECT_EQ(upload(depot, "DURING", bytes),
              (QList<QByteArray>{"USE_OK", "BEGIN", "0", "32768", "65536", "98304", "131072", "163840", "196608",
                                 "END", "<closed>"}));
    EXPECT_EQ(download(depot, "DURING"), bytes);
    EXPECT_EQ(download(depot, "BEFORE"), bytes);
    // a crowd that does send commands is served by a bounded number of threads, all of it
    std::vector<std::unique_ptr<Client>> commands;
    for (int i = 0; i < 300; ++i) {
        commands.push_back(std::make_unique<Client>(depot.service.port(), 30 + i % 10, 3000));
        commands.back()->send(command("DELETE_FILE_CHECK", "K" + QByteArray::number(i)));
    }
    for (auto &c : commands) {
        EXPECT_EQ(c->next(), "USE_OK");
        EXPECT_EQ(c->next(), "DELETE_END");
    }
    EXPECT_LE(threadsOfThisProcess(), threadsBefore + depot::DocumentService::Workers + 2);
    EXPECT_EQ(depot.store.confirmedOwners().size(), 300);
    crowd.clear();
    commands.clear();
    EXPECT_TRUE(depot.idle());
}

TEST(DocumentDownload, OffsetsEndCancelAndEmptyFiles)
{
    Depot depot;
    const QByteArray bytes = pattern(40000);
    depot.put("F1", bytes);
    depot.put("EMPTY", {});
    {
        Client client(depot.service.port());
        client.send(command("SEND", "f1"));
        EXPECT_EQ(client.next(), "USE_OK");
        EXPECT_EQ(client.next(), "BEGIN");
        EXPECT_EQ(client.next(), "40000");
        client.send("0");
        EXPECT_EQ(client.bytes(32768), bytes.left(32768));
        client.send("32768");
        EXPECT_EQ(client.bytes(40000 - 32768), bytes.mid(32768));
        client.send("100");                         // any offset may be asked again
        EXPECT_EQ(client.bytes(32768), bytes.mid(100, 32768));
        client.send("40000");                       // at the end: no bytes
        client.send("END");
        EXPECT_EQ(client.next(300), "<silent>");   // the server waits for the client to close
        EXPECT_TRUE(depot.idle());
    }
    {
        Client client(depot.service.port());
        client.send(command("SEND", "F1"));
        client.next(); client.next(); client.next();
        client.send("40001");
        EXPECT_EQ(client.next(), "END");
        EXPECT_EQ(client.next(300), "<silent>");
    }
    {
        Client client(depot.service.port());
        client.send(command("SEND", "EMPTY"));
        EXPECT_EQ(client.next(), "USE_OK");
        EXPECT_EQ(client.next(), "BEGIN");
        EXPECT_EQ(client.next(), "0");
        client.send("0");
        EXPECT_EQ(client.next(), "FILE_SIZE_ERROR");
        EXPECT_EQ(client.next(), "<closed>");
    }
    {
        Client client(depot.service.port());
        client.send(command("SEND", "F1"));
        client.next(); client.next(); client.next();
        client.send("CANCEL");
        EXPECT_EQ(client.next(), "<closed>");
        EXPECT_TRUE(depot.idle());
    }
    {
        Client client(depot.service.port());
        client.send(command("SEND", "NOPE"));
        EXPECT_EQ(client.next(), "USE_OK");
        EXPECT_EQ(client.next(), "NotFileExists");
        EXPECT_EQ(client.next(), "<closed>");
    }
}

TEST(DocumentSlots, ContentionAndTheHundredFirstTransfer)
{
    Depot depot;
    depot.put("SHARED", pattern(100));
    Client saving(depot.service.port());
    saving.send(command("SAVE", "BUSY"));
    ASSERT_EQ(saving.next(), "USE_OK");
    ASSERT_EQ(saving.next(), "BEGIN");
    auto reply = [&](const QByteArray &word, const QByteArray &id) {
        Client client(depot.service.port());
        client.send(command(word, id));
        client.next();
        return client.next();
    };
    EXPECT_EQ(reply("SAVE", "BUSY"), "FileSaveBuy");
    depot.put("BUSY", "x");
    EXPECT_EQ(reply("SEND", "BUSY"), "FileServerBuy");

    // Two downloads of one id share one open file, which closes after the second ends.
    Client d1(depot.service.port()), d2(depot.service.port());
    for (Client *d : {&d1, &d2}) {
        d->send(command("SEND", "SHARED"));
        d->next(); d->next(); d->next();
    }
    EXPECT_EQ(depot.store.transfersInUse(), 3);
    EXPECT_EQ(depot.store.openFiles(), 2);   // BUSY's upload and SHARED once
    EXPECT_EQ(reply("SAVE", "SHARED"), "FileSaveBuy");

    std::vector<std::unique_ptr<Client>> many;
    for (int i = 0; i < 97; ++i) {
        many.push_back(std::make_unique<Client>(depot.service.port()));
        many.back()->send(command("SEND", "SHARED"));
        ASSERT_EQ(many.back()->next(), "USE_OK");
        ASSERT_EQ(many.back()->next(), "BEGIN") << i;
        many.back()->next();
    }
    EXPECT_EQ(depot.store.transfersInUse(), 100);
    EXPECT_EQ(reply("SEND", "SHARED"), "FileServerBuy");
    EXPECT_EQ(reply("SAVE", "OTHER"), "FileServerBuy");
    many.clear();
    d1.send("END");
    ASSERT_TRUE(waitUntil([&] { return depot.store.transfersInUse() == 2; }));
    EXPECT_EQ(depot.store.openFiles(), 2);
    d2.send("END");
    ASSERT_TRUE(waitUntil([&] { return depot.store.openFiles() == 1; }));
    EXPECT_EQ(upload(depot, "SHARED", "new").mid(0, 4), (QList<QByteArray>{"USE_OK", "BEGIN", "0", "END"}));
    EXPECT_EQ(depot.contents("SHARED"), "new");
}

// The store keeps a connection to one transfer by itself, whatever its caller checks first: a
// second one, of another id, is refused and leaves the first as it was.
TEST(DocumentSlots, TheStoreRefusesASecondTransferOnOneConnection)
{
    struct Case { const char *name; bool firstUpload; bool secondUpload; };
    const QList<Case> cases = {
        {"download, then another download", false, false},
        {"download, then an upload", false, true},
        {"upload, then a download", true, false},
        {"upload, then another upload", true, true},
    };
    Depot depot;
    depot.put("FIRST", pattern(100));
    depot.put("SECOND", pattern(200));
    depot::ConnectionId connection = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++connection;
        qint64 size = 0;
        auto begin = [&](bool upload, const QByteArray &id) {
            return upload ? depot.store.beginUpload(connection, id) : depot.store.beginDownload(connection, id, &size);
        };
        ASSERT_EQ(begin(c.firstUpload, "FIRST"), depot::TransferStore::Setup::Begun);
        EXPECT_EQ(begin(c.secondUpload, "SECOND"), depot::TransferStore::Setup::FileServerBuy);
        EXPECT_EQ(depot.store.transfersInUse(), 1);
        EXPECT_EQ(depot.store.openFiles(), 1);
        // the first transfer is still the connection's
        if (c.firstUpload)
            EXPECT_NE(depot.store.uploadFile(connection), nullptr);
        else
            EXPECT_EQ(depot.store.downloadSize(connection), 100);
        depot.store.endTransfer(connection);
        EXPECT_TRUE(depot.idle());
    }
    EXPECT_EQ(depot.contents("FIRST"), pattern(100));
    EXPECT_EQ(depot.contents("SECOND"), pattern(200));
}

TEST(DocumentIds, RefusedIdsAcrossEveryCommand)
{
    Depot depot;
    depot.put("OK", "x");
    QDir(depot.dir.path()).mkdir("SUB");
    QFile outside(QDir(depot.dir.path()).filePath("../OUTSIDE"));
    const QList<QByteArray> ids = {"A\\B", "A/B", "..", ".", "A:B", "SUB/../OK", QByteArray("A\x01" "B"),
                                   QByteArray("A\x00" "B", 3), "../OUTSIDE", "X.UPLOADING"};
    for (const QByteArray &id : ids) {
        SCOPED_TRACE(id.toHex().constData());
        auto reply = [&](const QByteArray &word) {
            Client client(depot.service.port());
            client.send(command(word, id));
            client.next();
            return client.next();
        };
        EXPECT_EQ(reply("SEND"), "NotFileExists");
        EXPECT_EQ(reply("SAVE"), "FileServerBuy");
        EXPECT_EQ(reply("DELETE_FILE"), "DELETE_ERROR");
    }
    EXPECT_TRUE(depot.store.pendingDeletes().isEmpty());
    EXPECT_FALSE(outside.exists());
    EXPECT_EQ(QDir(depot.dir.path()).entryList(QDir::Files), QStringList{"OK"});
}

TEST(DocumentDeletion, TwoPhases)
{
    Depot depot;
    depot.put("D1", "x");
    depot.put("D2", "y");
    auto reply = [&](const QByteArray &word, const QByteArray &arg) {
        Client client(depot.service.port());
        client.send(command(word, arg));
        client.next();
        return client.next();
    };
    EXPECT_EQ(reply("DELETE_FILE", "d1"), "DELETE_END");
    EXPECT_EQ(reply("DELETE_FILE", "D2"), "DELETE_END");
    EXPECT_EQ(reply("DELETE_FILE", ""), "DELETE_ERROR");
    EXPECT_EQ(reply("DELETE_FILE_CHECK", ""), "DELETE_ERROR");
    depot.store.deletionPass();
    EXPECT_TRUE(QFile::exists(depot.path("D1")));          // nothing without the check
    EXPECT_EQ(reply("DELETE_FILE_CHECK", "D1"), "DELETE_END");
    depot.store.deletionPass();
    EXPECT_FALSE(QFile::exists(depot.path("D1")));
    EXPECT_TRUE(QFile::exists(depot.path("D2")));
    using Entry = QPair<QByteArray, QByteArray>;
    EXPECT_EQ(depot.store.pendingDeletes(), (QList<Entry>{{"D2", "D2"}}));
    EXPECT_TRUE(depot.store.confirmedOwners().isEmpty());
}

TEST(DocumentDeletion, FailedDeletesStayQueuedAndVanishedFilesAreDropped)
{
    Depot depot;
    // A folder in the file's place cannot be removed as a file.
    QDir(depot.dir.path()).mkdir("STUCK");
    QFile(depot.path("STUCK/inner")).open(QIODevice::WriteOnly);
    depot.store.queueFileDelete("STUCK");
    depot.store.queueFileDelete("GONE");   // no such file
    depot.store.confirmOwnerDelete("STUCK");
    depot.store.confirmOwnerDelete("GONE");
    depot.store.deletionPass();
    using Entry = QPair<QByteArray, QByteArray>;
    EXPECT_EQ(depot.store.pendingDeletes(), (QList<Entry>{{"STUCK", "STUCK"}}));
    EXPECT_EQ(depot.store.confirmedOwners(), QList<QByteArray>{"STUCK"});
    QDir(depot.path("STUCK")).removeRecursively();
    depot.put("STUCK", "now a file");
    depot.store.deletionPass();
    EXPECT_FALSE(QFile::exists(depot.path("STUCK")));
    EXPECT_TRUE(depot.store.pendingDeletes().isEmpty());
    EXPECT_TRUE(depot.store.confirmedOwners().isEmpty());
}

TEST(DocumentDeletion, DeleteMasterArguments)
{
    Depot depot;
    depot.fake.archives.insert("A1", {"F1", "../EVIL", "p1"});
    depot.fake.details.insert("D1", {"F2"});
    auto reply = [&](const QByteArray &arg) {
        Client client(depot.service.port());
        client.send(command("DELETE_MASTER", arg));
        client.next();
        return client.next();
    };
    EXPECT_EQ(reply("ZQ_ARCHIVE_MASTER_TABLE|A1"), "DELETE_END");
    EXPECT_EQ(reply("zq_archive_detail_table | d1 "), "DELETE_END");
    EXPECT_EQ(reply("ZQ_ARCHIVE_MASTER_TABLE|EMPTY"), "DELETE_END");
    EXPECT_EQ(reply("ZQ_OTHER_TABLE|A1"), "DELETE_ERROR");
    EXPECT_EQ(reply("ZQ_ARCHIVE_MASTER_TABLE A1"), "DELETE_ERROR");
    EXPECT_EQ(reply("ZQ_ARCHIVE_MASTER_TABLE|"), "DELETE_ERROR");
    using Entry = QPair<QByteArray, QByteArray>;
    EXPECT_EQ(depot.store.pendingDeletes(), (QList<Entry>{{"F1", "A1"}, {"P1", "A1"}, {"F2", "D1"}}));
}

} // namespace
