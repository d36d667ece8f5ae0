#include "server/TransferStore.h"

#include "platform/text/Gbk.h"
#include "server/DocumentProtocol.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <filesystem>
#include <system_error>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace depot {

namespace {
qint64 monotonicMs()
{
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return timer.elapsed();
}

QByteArray userKeyOf(const ActiveUser &user)
{
    return trimmedBytes(upperBytes(text::toGbk(user.name) + text::toGbk(user.id)));
}

// An id that arrived in upper case; the ids read from the database are brought to the same form
// so that they name the files the uploads stored.
QByteArray wireId(const QString &id)
{
    return trimmedBytes(upperBytes(text::toGbk(id)));
}
} // namespace

TransferStore::TransferStore(DepotDatabase *database) : m_database(database), m_clock(monotonicMs) {}

TransferStore::~TransferStore() = default;

void TransferStore::setStoreDir(const QString &dir)
{
    std::lock_guard lock(m_lock);
    m_storeDir = dir;
}

QString TransferStore::storeDir() const
{
    std::lock_guard lock(m_lock);
    return m_storeDir;
}

QString TransferStore::storedPath(const QByteArray &id) const
{
    std::lock_guard lock(m_lock);
    return storedPathLocked(id);
}

QString TransferStore::storedPathLocked(const QByteArray &id) const
{
    if (m_storeDir.trimmed().isEmpty() || !isValidFileId(id))
        return {};
    return QDir(m_storeDir).filePath(text::fromGbk(id));
}

void TransferStore::setClock(std::function<qint64()> clock)
{
    std::lock_guard lock(m_keysLock);
    m_clock = std::move(clock);
}

void TransferStore::setRecheckInterval(qint64 ms)
{
    std::lock_guard lock(m_keysLock);
    m_recheckMs = ms;
}

bool TransferStore::checkUser(const QByteArray &key)
{
    {
        std::lock_guard lock(m_keysLock);
        auto it = m_acceptedUserKeys.constFind(key);
        if (it != m_acceptedUserKeys.constEnd() && m_clock() - it.value() < m_recheckMs)
            return true;
    }
    // The database has its own connection and thread; it is not held under the lock so that
    // running transfers do not wait for a query.
    bool found = false;
    if (!key.isEmpty()) {
        const QList<ActiveUser> users = m_database->activeUsers();
        for (const ActiveUser &user : users) {
            if (userKeyOf(user) == key) { found = true; break; }
        }
    }
    std::lock_guard lock(m_keysLock);
    if (found)
        m_acceptedUserKeys.insert(key, m_clock());
    else
        m_acceptedUserKeys.remove(key);
    return found;
}

int TransferStore::slotOf(ConnectionId connection) const
{
    for (int i = 0; i < SlotCount; ++i)
        if (m_transfers[i].owner == connection)
            return i;
    return -1;
}

int TransferStore::streamOf(const QByteArray &id) const
{
    for (int i = 0; i < SlotCount; ++i)
        if (m_streams[i].file && m_streams[i].id == id)
            return i;
    return -1;
}

int TransferStore::freeTransferSlot() const
{
    for (int i = 0; i < SlotCount; ++i)
        if (m_transfers[i].owner == 0)
            return i;
    return -1;
}

int TransferStore::freeStreamSlot() const
{
    for (int i = 0; i < SlotCount; ++i)
        if (!m_streams[i].file)
            return i;
    return -1;
}

int TransferStore::transfersHolding(const QByteArray &id) const
{
    int n = 0;
    for (const TransferSlot &slot : m_transfers)
        if (slot.owner != 0 && slot.id == id)
            ++n;
    return n;
}

std::unique_ptr<QFile> TransferStore::releaseFileStream(const QByteArray &id)
{
    std::unique_ptr<QFile> released;
    if (transfersHolding(id) >= 2)
        return released;
    for (StreamSlot &stream : m_streams) {
        if (stream.file && stream.id == id) {
            released = std::move(stream.file);
            stream.id.clear();
            break;   // an id has one stream
        }
    }
    return released;
}

void TransferStore::freeSlot(int index)
{
    m_transfers[index] = TransferSlot{};
}

TransferStore::Setup TransferStore::beginDownload(ConnectionId connection, const QByteArray &id, qint64 *size,
                                                  QFile **file)
{
    // The file is looked at and opened outside the lock (the file system's slow work, which other
    // transfers need not wait for); the slot taken first keeps an upload of the id away meanwhile.
    QString path;
    int index = -1;
    bool refused = false;
    {
        std::lock_guard lock(m_lock);
        path = storedPathLocked(id);
        if (path.isEmpty())
            return Setup::NotFileExists;
        for (const TransferSlot &slot : m_transfers)
            if (slot.owner != 0 && slot.id == id && slot.direction == 0)
                refused = true;
        // a connection owns at most one transfer
        index = refused || slotOf(connection) >= 0 ? -1 : freeTransferSlot();
        refused = index < 0;
        if (!refused) {
            m_transfers[index].owner = connection;
            m_transfers[index].id = id;
            m_transfers[index].direction = 1;
        }
    }
    // a missing file is told before a busy server
    if (!QFileInfo(path).isFile()) {
        if (!refused) {
            std::lock_guard lock(m_lock);
            freeSlot(index);
        }
        return Setup::NotFileExists;
    }
    if (refused)
        return Setup::FileServerBuy;
    auto opened = std::make_unique<QFile>(path);
    const bool isOpen = opened->open(QIODevice::ReadOnly);
    const qint64 openedSize = isOpen ? opened->size() : 0;
    std::lock_guard lock(m_lock);
    // another download of the id may have it open: that one is shared
    int stream = streamOf(id);
    if (stream < 0 && isOpen) {
        stream = freeStreamSlot();
        if (stream >= 0) {
            m_streams[stream].size = openedSize;
            m_streams[stream].file = std::move(opened);
            m_streams[stream].id = id;
        }
    }
    if (stream < 0) {
        freeSlot(index);
        return Setup::FileServerBuy;
    }
    *size = m_streams[stream].size;
    if (file)
        *file = m_streams[stream].file.get();
    return Setup::Begun;
}

TransferStore::Setup TransferStore::beginUpload(ConnectionId connection, const QByteArray &id)
{
    QFile *file = nullptr;
    std::unique_ptr<QFile> released;   // closed after the lock
    {
        std::lock_guard lock(m_lock);
        const QString path = storedPathLocked(id);
        if (path.isEmpty())
            return Setup::FileServerBuy;
        if (transfersHolding(id) > 0)
            return Setup::FileSaveBuy;
        released = releaseFileStream(id);
        if (slotOf(connection) >= 0)
            return Setup::FileServerBuy;
        const int index = freeTransferSlot();
        if (index < 0)
            return Setup::FileServerBuy;
        const int stream = freeStreamSlot();
        if (stream < 0)
            return Setup::FileServerBuy;
        // The bytes go to a file beside the stored one; ids are upper case, so a name with lower
        // case letters never meets a stored file. Slot and stream are held from here on, so that
        // no other transfer of the id begins while the file is made outside the lock.
        const QString temp = path + QStringLiteral(".uploading");
        m_transfers[index].owner = connection;
        m_transfers[index].id = id;
        m_transfers[index].direction = 0;
        m_transfers[index].tempPath = temp;
        m_transfers[index].finalPath = path;
        m_streams[stream].file = std::make_unique<QFile>(temp);
        m_streams[stream].id = id;
        file = m_streams[stream].file.get();
    }
    // Made outside the lock: creating (or truncating) a file is slow work for the file system,
    // which other transfers need not wait for.
    if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
        endTransfer(connection);
        return Setup::FileServerBuy;
    }
    return Setup::Begun;
}

qint64 TransferStore::downloadSize(ConnectionId connection) const
{
    std::lock_guard lock(m_lock);
    const int index = slotOf(connection);
    if (index < 0)
        return -1;
    const int stream = streamOf(m_transfers[index].id);
    return stream < 0 ? -1 : m_streams[stream].size;
}

bool TransferStore::readBlock(QFile *file, qint64 offset, qint64 length, QByteArray *into)
{
    // Read outside the lock (by position, where the system reads so), so that downloads at once do
    // not wait for each other's disk reads: the stream stays open while this transfer holds it
    // (it closes when its last transfer ends, and an upload of the same id is refused meanwhile).
    into->resize(length);
    qint64 got = 0;
#ifdef Q_OS_UNIX
    // position and read in one call
    const int fd = file->handle();
    while (got < length) {
        const ssize_t r = ::pread(fd, into->data() + got, size_t(length - got), off_t(offset + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        got += r;
    }
#else
    std::lock_guard lock(m_lock);   // the stream's position is shared by the transfers that read it
    if (!file->seek(offset))
        return false;
    while (got < length) {
        const qint64 r = file->read(into->data() + got, length - got);
        if (r <= 0)
            return false;
        got += r;
    }
#endif
    return true;
}

QFile *TransferStore::uploadFile(ConnectionId connection)
{
    std::lock_guard lock(m_lock);
    const int index = slotOf(connection);
    if (index < 0 || m_transfers[index].direction != 0)
        return nullptr;
    const int stream = streamOf(m_transfers[index].id);
    return stream < 0 ? nullptr : m_streams[stream].file.get();
}

bool TransferStore::commitUpload(ConnectionId connection)
{
    QFile *file = nullptr;
    QString temp, final;
    {
        std::lock_guard lock(m_lock);
        const int index = slotOf(connection);
        if (index < 0 || m_transfers[index].direction != 0)
            return false;
        const int stream = streamOf(m_transfers[index].id);
        if (stream < 0)
            return false;
        file = m_streams[stream].file.get();
        temp = m_transfers[index].tempPath;
        final = m_transfers[index].finalPath;
    }
    // Closed and put in place outside the lock (the file system's slow work: replacing a file
    // frees the old one's blocks); no other transfer of the id begins while this one holds it.
    const bool flushed = file->flush();
    file->close();
    std::error_code error;
    if (flushed)
        std::filesystem::rename(std::filesystem::path(temp.toStdU16String()), std::filesystem::path(final.toStdU16String()),
                                error);
    std::lock_guard lock(m_lock);
    const int index = slotOf(connection);
    const int stream = index < 0 ? -1 : streamOf(m_transfers[index].id);
    if (stream >= 0) {
        m_streams[stream].file.reset();
        m_streams[stream].id.clear();
    }
    if (!flushed || error || index < 0)
        return false;
    m_transfers[index].tempPath.clear();
    return true;
}

void TransferStore::endTransfer(ConnectionId connection)
{
    std::unique_ptr<QFile> released;   // closed after the lock: other transfers need not wait for it
    std::lock_guard lock(m_lock);
    const int index = slotOf(connection);
    if (index < 0)
        return;
    released = releaseFileStream(m_transfers[index].id);
    if (m_transfers[index].direction == 0 && !m_transfers[index].tempPath.isEmpty())
        QFile::remove(m_transfers[index].tempPath);
    freeSlot(index);
}

int TransferStore::removeStaleUploads()
{
    std::lock_guard lock(m_lock);
    if (m_storeDir.trimmed().isEmpty())
        return 0;
    const QDir dir(m_storeDir);
    const QString suffix = QStringLiteral(".uploading");
    int removed = 0;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        // ids arrive upper-cased, so no stored file ends in the lower-case suffix
        if (!name.endsWith(suffix, Qt::CaseSensitive) || name.size() == suffix.size())
            continue;
        const QString path = dir.filePath(name);
        bool owned = false;
        for (const TransferSlot &slot : m_transfers)
            owned = owned || (slot.owner != 0 && slot.tempPath == path);
        if (!owned && QFile::remove(path))
            ++removed;
    }
    return removed;
}

void TransferStore::queue(const QByteArray &fileId, const QByteArray &owner)
{
    m_pendingDeleteFiles.append(fileId);
    m_pendingDeleteOwners.append(owner);
}

bool TransferStore::queueRecordFiles(const QByteArray &argument)
{
    const qsizetype bar = argument.indexOf('|');
    if (bar < 0)
        return false;
    const QByteArray table = trimmedBytes(argument.left(bar));
    const QByteArray record = trimmedBytes(argument.mid(bar + 1)).left(100);
    if (record.isEmpty())
        return false;
    QStringList files;
    if (table == "ZQ_ARCHIVE_MASTER_TABLE")
        files = m_database->archiveFiles(text::fromGbk(record));
    else if (table == "ZQ_ARCHIVE_DETAIL_TABLE")
        files = m_database->detailFiles(text::fromGbk(record));
    else
        return false;
    std::lock_guard lock(m_lock);
    for (const QString &file : files) {
        const QByteArray id = wireId(file);
        if (isValidFileId(id))
            queue(id, record);
    }
    return true;
}

bool TransferStore::queueFileDelete(const QByteArray &id)
{
    if (!isValidFileId(id))
        return false;
    std::lock_guard lock(m_lock);
    queue(id, id);
    return true;
}

bool TransferStore::confirmOwnerDelete(const QByteArray &key)
{
    if (key.isEmpty())
        return false;
    std::lock_guard lock(m_lock);
    m_confirmedDeleteOwners.append(key);
    return true;
}

void TransferStore::deletionPass()
{
    std::lock_guard lock(m_lock);
    if (m_deleteTimerBusy)
        return;
    m_deleteTimerBusy = true;
    struct Clear { bool &flag; ~Clear() { flag = false; } } clear{m_deleteTimerBusy};

    for (qsizetype i = 0; i < m_pendingDeleteFiles.size();) {
        const QByteArray &id = m_pendingDeleteFiles[i];
        bool drop = false;
        if (m_confirmedDeleteOwners.contains(m_pendingDeleteOwners[i]) && transfersHolding(id) == 0) {
            const QString path = storedPathLocked(id);
            if (path.isEmpty() || !QFileInfo::exists(path))
                drop = true;                    // nothing left to delete
            else
                drop = QFile::remove(path);     // a failed delete is tried again next pass
        }
        if (drop) {
            m_pendingDeleteFiles.removeAt(i);
            m_pendingDeleteOwners.removeAt(i);
        } else {
            ++i;
        }
    }
    for (qsizetype i = 0; i < m_confirmedDeleteOwners.size();) {
        if (!m_pendingDeleteOwners.contains(m_confirmedDeleteOwners[i]))
            m_confirmedDeleteOwners.removeAt(i);
        else
            ++i;
    }
}

int TransferStore::transfersInUse() const
{
    std::lock_guard lock(m_lock);
    int n = 0;
    for (const TransferSlot &slot : m_transfers)
        if (slot.owner != 0)
            ++n;
    return n;
}

int TransferStore::openFiles() const
{
    std::lock_guard lock(m_lock);
    int n = 0;
    for (const StreamSlot &stream : m_streams)
        if (stream.file)
            ++n;
    return n;
}

QList<QPair<QByteArray, QByteArray>> TransferStore::pendingDeletes() const
{
    std::lock_guard lock(m_lock);
    QList<QPair<QByteArray, QByteArray>> out;
    for (qsizetype i = 0; i < m_pendingDeleteFiles.size(); ++i)
        out.append({m_pendingDeleteFiles[i], m_pendingDeleteOwners[i]});
    return out;
}

QList<QByteArray> TransferStore::confirmedOwners() const
{
    std::lock_guard lock(m_lock);
    return m_confirmedDeleteOwners;
}

} // namespace depot
