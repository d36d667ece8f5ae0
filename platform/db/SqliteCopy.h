#pragma once
// Copying one SQLite database into another that stays in use: the pages of the source are
// written into the target under the target's write lock, so every connection open on the target
// (of this process or of another program) reads the copied data at its next statement, and
// nothing goes on in a file that is no longer the database.

#include <QString>

namespace db {

// Copies the database file `source` into the database file `target`. Waits up to busyMs for the
// locks of other connections. False when the copy could not be made; the target is then as it
// was.
bool copySqliteInto(const QString &source, const QString &target, int busyMs = 5000);

} // namespace db
