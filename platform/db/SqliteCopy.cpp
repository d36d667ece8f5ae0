/*
 * Copies one database over another with SQLite's online backup API, through two connections opened
 * only for the call. Success needs both a step that reported done and a clean finish.
 */
#include "platform/db/SqliteCopy.h"

#include <QDeadlineTimer>
#include <sqlite3.h>

namespace db {

namespace {

struct Connection {
    sqlite3 *handle = nullptr;
    // A failed open can still leave a handle to release; closing a null handle does nothing.
    ~Connection() { sqlite3_close_v2(handle); }
    bool open(const QString &path, int flags)
    {
        return sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr) == SQLITE_OK;
    }
};

} // namespace

bool copySqliteInto(const QString &source, const QString &target, int busyMs)
{
    Connection from, to;
    if (!from.open(source, SQLITE_OPEN_READONLY) || !to.open(target, SQLITE_OPEN_READWRITE))
        return false;
    sqlite3_busy_timeout(to.handle, busyMs);
    sqlite3_backup *copy = sqlite3_backup_init(to.handle, "main", from.handle, "main");
    if (!copy)
        return false;
    // One step copies every page; a reader or writer elsewhere makes it wait and try again.
    QDeadlineTimer deadline(busyMs);
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(copy, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
    } while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED || rc == SQLITE_OK) && !deadline.hasExpired());
    // Finishing releases the backup before both connections close on return, and rolls the target
    // back if the copy stopped midway.
    const int finished = sqlite3_backup_finish(copy);
    return rc == SQLITE_DONE && finished == SQLITE_OK;
}

} // namespace db
