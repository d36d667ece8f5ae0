#pragma once
// The client's data module: its one database connection MainDatabase, and the road from the
// stored connection settings to an open connection on the archive database DossaroDataBase
// (creating the database and its schema on first use). Every query of the client names the
// database name "DossaroSQLDataBase"; nothing else opens a connection of its own.
//
// How the road maps onto the backends (the alias "DossaroSQLLink" says which one):
//  - PostgreSQL: ServerName is the database server's host (host[:port]); "Master" is the
//    maintenance database.
//  - SQLite (the embedded default): ServerName is still asked and kept as ServerAddress (where
//    the file server is reached); "Master" is the database folder, and creating DossaroDataBase
//    creates its file.
//
// EnsureDatabaseAlias, ReadConnectionSettings, EditConnectionSettings, CreateDatabaseIfMissing,
// CreateDatabase and ReadServerDate belong to the common routines; both programs' data modules
// (TDataModuleBase) take the road through OpenArchiveDatabase and differ only in what they do
// at its end.

#include <QObject>
#include <QString>
#include <QStringList>

namespace core { class Error; }
namespace db { class Database; }

inline const QString DossaroAliasName = QStringLiteral("DossaroSQLLink");

// The archive database, "DossaroDataBase". Tests that share one database server give each
// process a name of its own; nothing else changes it.
QString ArchiveDatabaseName();
void SetArchiveDatabaseNameForTesting(const QString &name);   // empty restores the real name

// What both programs' data modules are: the object "DM" owning MainDatabase (made by
// CreateMainDatabase), which DataModuleDestroy closes.
class TDataModuleBase : public QObject {
    Q_OBJECT
public:
    db::Database *MainDatabase = nullptr;

    void DataModuleDestroy();

protected:
    explicit TDataModuleBase(QObject *owner);
};

class TDM : public TDataModuleBase {
    Q_OBJECT
public:
    // Creates MainDatabase and runs the connection road (DataModuleCreate): afterwards
    // MainDatabase is connected to DossaroDataBase, or DatabaseFailed is set.
    explicit TDM(QObject *owner = nullptr);
    ~TDM() override;

    void DataModuleCreate();
};

// The data module of the running program (set while a TDM exists).
extern TDM *DM;

// The steps that both programs' data modules share:
// MainDatabase as a data module makes it: alias "DossaroSQLLink", database name
// "DossaroSQLDataBase", no login prompt, owned by the data module.
db::Database *CreateMainDatabase(QObject *owner);
// The end of a road that gave up: the driver's reason to the log, "不能连接数据库，程序不能运行，
// 请检查数据库连接参数设置是否正确", the connection settings dialog, and DatabaseFailed set. When
// the server refused the connection because it is full, the settings are right: the message
// says so with the server's reason and the settings dialog is not opened.
void ConnectionRoadFailed();

// The parameter blocks, one NAME=VALUE line each, in their fixed order.
QStringList ServerBlock(const QString &server);
QStringList MasterBlock();     // with ServerAddress
QStringList ArchiveBlock();    // with ServerAddress

// The first step of the road: the database's alias is left alone when it exists, else created
// with the embedded default; false (after a warning) when it can be neither found nor created.
bool EnsureDatabaseAlias(const db::Database &database);
// A connection road remembers the database driver's own text of its last failed connection
// attempt; when the road gives up, LogConnectionFailure writes it to standard error (the program's
// log), so that a user or an administrator can see why: the message box only says that it failed.
void NoteConnectionError(const core::Error &error);   // its text, and whether the server is full
void LogConnectionFailure();
// Splits a server name into its host and the part kept after a resolved address: "\\instance",
// or ":port" for a server reached by host and port.
void SplitServerName(const QString &serverName, QString &host, QString &suffix);
// The address a server name is reached at: its host part resolved (HostToIp, trimmed) and the
// instance or port part kept after it ("srv\\inst" → "10.1.2.3\\inst", "db:5433" →
// "10.1.2.3:5433"); empty when the host does not resolve.
QString ResolveServerAddress(const QString &serverName);

// How the connection road ended (OpenArchiveDatabase).
enum class TArchiveRoad {
    Opened,     // the archive database is open
    Created,    // it was missing and is created with its schema, and open
    Missing,    // it could be neither opened nor created: the caller gives up (ConnectionRoadFailed)
    GaveUp,     // the alias or the database server failed: said, and DatabaseFailed is set
};
// The connection road both programs take: the alias (EnsureDatabaseAlias), the database server
// by its stored name or the address it resolves to (ConnectToServer, ConnectionRoadFailed when
// neither connects), then the archive database, kept connected, in archiveAttempts tries, and
// created when missing (CreateDatabaseIfMissing). Opened and Created have read the server's date
// (ReadServerDate).
TArchiveRoad OpenArchiveDatabase(db::Database &database, int archiveAttempts);
// The first connect of the connection road: by the stored ServerName, else by the address its
// host part resolves to. ServerAddress keeps the text that connected; false (nothing shown)
// when neither connects.
bool ConnectToServer(db::Database &database);

// Fills ServerName, DatabaseUser and DatabasePassword from the machine settings, asking for
// them when no server name is stored; false when the program cannot go on.
bool ReadConnectionSettings();
// Lets the user change the three settings and stores them; they take effect at the next start.
void EditConnectionSettings();
// Called after the archive database could not be opened: true when it was created (with its
// schema) and the connection to it is open.
bool CreateDatabaseIfMissing(db::Database &database);
// Asks the user, creates the archive database, connects to it and creates the schema. A schema
// that cannot be created completely leaves no archive database behind.
bool CreateDatabase(db::Database &database);
// Sets CurrentDate from the database server's clock.
void ReadServerDate();
