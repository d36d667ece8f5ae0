#pragma once
// What the connections of the file server share: the store folder, the transfer slots and the
// open files and the two-phase deletion queues under one lock, the cache of accepted user keys
// under a lock of its own (every command looks at it). Socket work, the opening, writing and
// renaming of an upload's file and the opening and reading of a download's happen outside them.

#include "server/DepotDatabase.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <mutex>

class QFile;

namespace depot {

using ConnectionId = quint64;

class TransferStore {
public:
    static constexpr int SlotCount = 100;
    // An accepted key is checked against the users table again after this long.
    static constexpr qint64 DefaultRecheckMs = 60 * 1000;

    explicit TransferStore(DepotDatabase *database);
    ~TransferStore();

    void setStoreDir(const QString &dir);
    QString storeDir() const;
    // Path of the stored file of an id in the current store folder (empty when none is set).
    QString storedPath(const QByteArray &id) const;

    // Milliseconds of a monotonic clock; replaceable so that the re-check can be tested.
    void setClock(std::function<qint64()> clock);
    void setRecheckInterval(qint64 ms);

    // True when the key is name + id of an active user. Throws when the database fails.
    bool checkUser(const QByteArray &key);

    enum class Setup { Begun, NotFileExists, FileServerBuy, FileSaveBuy };
    // A begun download gives its size and, where asked, the shared open file its blocks are read
    // from (open while the transfer lasts).
    Setup beginDownload(ConnectionId connection, const QByteArray &id, qint64 *size, QFile **file = nullptr);
    Setup beginUpload(ConnectionId connection, const QByteArray &id);

    // Size of the connection's download file; -1 when it is no longer open.
    qint64 downloadSize(ConnectionId connection) const;
    // Reads `length` bytes at `offset` from a download's file, as one step (outside the lock where
    // the system reads by position).
    bool readBlock(QFile *file, qint64 offset, qint64 length, QByteArray *into);
    // The upload's temporary file, written by its connection alone; nullptr when not open.
    QFile *uploadFile(ConnectionId connection);
    // Puts a complete upload in place of the stored file. False when it could not.
    bool commitUpload(ConnectionId connection);
    // Ends the connection's transfer, if any; an upload not committed leaves the stored file
    // as it was and its temporary file goes.
    void endTransfer(ConnectionId connection);

    // Removes the temporary upload files in the store folder that no transfer owns (left by a
    // transfer that a crash broke off); stored files are never touched. Returns how many.
    int removeStaleUploads();

    bool queueRecordFiles(const QByteArray &argument);   // DELETE_MASTER
    bool queueFileDelete(const QByteArray &id);          // DELETE_FILE
    bool confirmOwnerDelete(const QByteArray &key);      // DELETE_FILE_CHECK
    void deletionPass();                                  // the 5-second timer

    // For the window and for tests.
    int transfersInUse() const;
    int openFiles() const;
    QList<QPair<QByteArray, QByteArray>> pendingDeletes() const;   // (file id, owner key)
    QList<QByteArray> confirmedOwners() const;

private:
    struct TransferSlot {
        ConnectionId owner = 0;
        QByteArray id;
        int direction = 0;          // 0 upload, 1 download
        QString tempPath;           // upload: where the bytes go until complete
        QString finalPath;          // upload: the stored file it replaces
    };
    struct StreamSlot {
        std::unique_ptr<QFile> file;
        QByteArray id;
        qint64 size = 0;   // a download's file does not change while it is open
    };

    int slotOf(ConnectionId connection) const;
    int streamOf(const QByteArray &id) const;
    int freeTransferSlot() const;
    int freeStreamSlot() const;
    int transfersHolding(const QByteArray &id) const;
    // Takes the id's stream out unless another transfer holds it; the caller closes it after the lock.
    std::unique_ptr<QFile> releaseFileStream(const QByteArray &id);
    void freeSlot(int index);
    void queue(const QByteArray &fileId, const QByteArray &owner);
    QString storedPathLocked(const QByteArray &id) const;

    DepotDatabase *m_database;
    mutable std::mutex m_lock;
    QString m_storeDir;
    std::array<TransferSlot, SlotCount> m_transfers;
    std::array<StreamSlot, SlotCount> m_streams;
    QList<QByteArray> m_pendingDeleteFiles;
    QList<QByteArray> m_pendingDeleteOwners;
    QList<QByteArray> m_confirmedDeleteOwners;
    bool m_deleteTimerBusy = false;
    // the accepted keys, apart from the slots
    mutable std::mutex m_keysLock;
    QHash<QByteArray, qint64> m_acceptedUserKeys;   // key -> when it was last found valid
    std::function<qint64()> m_clock;
    qint64 m_recheckMs = DefaultRecheckMs;
};

} // namespace depot
