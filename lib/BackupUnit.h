#pragma once
// Backup and restore of the archive database (part of the common routines). Only the database is
// saved; the file server's documents and pictures are copied by hand, and the messages say so.
//
//  - SQLite: the backup is an online copy of the database file (VACUUM INTO); the restore copies
//    the backup's pages into the live database, so every connection on it (the file server's
//    included) goes on with the restored data.
//  - PostgreSQL: the server's dump and restore tools (pg_dump, pg_restore) run against the
//    server; the restore loads into a new database and puts it in place of the old one only
//    when the load succeeded, ending the other sessions of the old one first (the user is told
//    that the other desktops and the file server connect again).
// A new backup is written under a temporary name and renamed over an older file of the same
// name only when complete, so a failed backup keeps the old file.

#include <QDateTime>
#include <QString>

namespace db { class Database; }

// True when the backup file was written. The file is named by the time `when` (now when it is
// not given).
bool BackupDatabase(db::Database &database, const QDateTime &when = {});
// True when the database was restored and the connection to it opened again.
bool RestoreDatabase(db::Database &database);

// folder + CompanyName (only characters safe in a file name) + "roveradu" + the time as
// "yyyy-mm-dd hh.mm" + "备份文件".
QString BackupFileName(const QString &folder, const QString &companyName, const QDateTime &when);
