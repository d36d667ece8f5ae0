/*
 * Takes the client from stored settings to an open archive database. TDM's constructor runs the
 * whole road through OpenArchiveDatabase: alias, server, archive database, and creation when that
 * is missing. ServerName, DatabaseUser and DatabasePassword must be filled beforehand;
 * ConnectToServer then sets ServerAddress, on which the master and archive parameter blocks
 * depend. Connection attempts leave their last error in file-level state, from which
 * ConnectionRoadFailed chooses its message. One database object is reused throughout, closed and
 * reopened with new parameters at each step.
 */
#include "lib/DMUnit.h"

#include "lib/ExceptUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/SetServerLinkFormUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "lib/ZQRegUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/settings/MachineSettings.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Services.h"

#include <QDate>
#include <cstdio>

TDM *DM = nullptr;

namespace {
QString g_archiveDatabase;
QString g_lastConnectionError;
bool g_lastRefusedAsFull = false;
}

void NoteConnectionError(const core::Error &error)
{
    // Each failure replaces the text and the flag together, so they describe the same attempt. A
    // later successful connect does not clear them.
    g_lastConnectionError = error.message();
    g_lastRefusedAsFull = db::serverFull(error);
}

void LogConnectionFailure()
{
    const QString why = g_lastConnectionError.trimmed();
    std::fprintf(stderr, "%s\n", qUtf8Printable(QStringLiteral("不能连接数据库：")
                                                + (why.isEmpty() ? QStringLiteral("（没有错误信息）") : why)));
    std::fflush(stderr);
}

QString ArchiveDatabaseName()
{
    // An empty override means the real name, so clearing it is enough to restore the default.
    return g_archiveDatabase.isEmpty() ? QStringLiteral("DossaroDataBase") : g_archiveDatabase;
}

void SetArchiveDatabaseNameForTesting(const QString &name) { g_archiveDatabase = name; }

namespace {

const QString kCaption = QStringLiteral("提示信息");
const QString kPasswordPlaceholder = QStringLiteral("57203961");

// A plain box owned by the application window: caption "提示信息", exclamation icon, OK.
void plainBox(const QString &text)
{
    ui::messageBox(nullptr, text, kCaption, ui::MessageIcon::Warning, ui::mbOK);
}

bool tryConnect(db::Database &database, const QStringList &params, bool waitCursor = true)
{
    // The parameters are replaced only after closing, so a connection still open from an earlier
    // step is dropped even when the new attempt fails.
    database.close();
    database.setParams(params);
    try {
        if (waitCursor) {
            // The inner block ends the cursor's life as soon as open returns or throws.
            ui::WaitCursor cursor;
            database.open();
        } else {
            database.open();
        }
        return true;
    } catch (const core::Error &e) {
        NoteConnectionError(e);
        return false;
    }
}

bool tryExecute(db::Database &database, const QString &sql)
{
    try {
        database.execute(sql);
        return true;
    } catch (const core::Error &) {
        // The error is not passed to NoteConnectionError, so a failed statement leaves the last
        // connection error in place for the log.
        return false;
    }
}

// Stores the three settings as the connection dialog leaves them.
void storeConnectionSettings(settings::RegistryKey &key)
{
    key.writeString(QStringLiteral("DossaroServerName"), ServerName);
    // The pairs of setting names must stay the same as in ReadConnectionSettings, or the stored
    // values cannot be read back.
    WriteScrambledSetting(DatabaseUser, QStringLiteral("DossaroUserName"), QStringLiteral("DossaroFlag"));
    WriteScrambledSetting(DatabasePassword, QStringLiteral("DossaroPassword"),
                          QStringLiteral("DossaroUser"));
}

// Uses the same format as CurrentDate, so that DataModuleCreate can compare the two as plain
// strings.
QString localDate() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace

// ---------------------------------------------------------------------------------------------

QStringList ServerBlock(const QString &server)
{
    // Takes the server as a parameter because it is used while ServerAddress is still being
    // determined.
    return {QStringLiteral("DATABASE NAME=Master"), QStringLiteral("SERVER NAME=") + server,
            QStringLiteral("USER NAME=") + DatabaseUser, QStringLiteral("PASSWORD=") + DatabasePassword};
}

QStringList MasterBlock()
{
    return {QStringLiteral("DATABASE NAME=master"), QStringLiteral("SERVER NAME=") + ServerAddress,
            QStringLiteral("USER NAME=") + DatabaseUser, QStringLiteral("PASSWORD=") + DatabasePassword,
            QStringLiteral("BLOB SIZE=88200"), QStringLiteral("ENABLE BCD=True")};
}

QStringList ArchiveBlock()
{
    return {QStringLiteral("DATABASE NAME=") + ArchiveDatabaseName(),
            QStringLiteral("SERVER NAME=") + ServerAddress,
            QStringLiteral("USER NAME=") + DatabaseUser, QStringLiteral("PASSWORD=") + DatabasePassword,
            QStringLiteral("BLOB SIZE=88200"), QStringLiteral("ENABLE BCD=True")};
}

// ---------------------------------------------------------------------------------------------

db::Database *CreateMainDatabase(QObject *owner)
{
    auto *database = new db::Database(owner);
    database->setObjectName(QStringLiteral("MainDatabase"));
    // EnsureDatabaseAlias reads this name back from the object to look up or create the alias.
    database->setAliasName(DossaroAliasName);
    database->setDatabaseName(DossaroSQLDataBase);
    database->setLoginPrompt(false);
    return database;
}

void ConnectionRoadFailed()
{
    // Logged before any box opens, so the reason is already written while the user is still
    // reading the message.
    LogConnectionFailure();
    const QString text = QStringLiteral("不能连接数据库，程序不能运行，请检查数据库连接参数设置是否正确");
    if (g_lastRefusedAsFull) {
        // the settings are right, the server has no room for another connection now
        plainBox(text + QStringLiteral("\r\n") + ServerFullText(g_lastConnectionError.trimmed()));
    } else {
        plainBox(text);
        EditConnectionSettings();
    }
    // Set in both cases: even corrected settings do not reconnect this run.
    DatabaseFailed = true;
}

TDataModuleBase::TDataModuleBase(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DM"));
    MainDatabase = CreateMainDatabase(this);
}

void TDataModuleBase::DataModuleDestroy()
{
    if (MainDatabase)
        MainDatabase->close();
}

TDM::TDM(QObject *owner) : TDataModuleBase(owner)
{
    // Set before the road runs, so code called during it can already reach the module through DM.
    // MainDatabase exists by then, made by the base constructor.
    DM = this;
    DataModuleCreate();
}

TDM::~TDM()
{
    DataModuleDestroy();
    // If a later TDM has taken over DM, destroying this one leaves that pointer alone.
    if (DM == this)
        DM = nullptr;
}

void SplitServerName(const QString &serverName, QString &host, QString &suffix)
{
    // The part after the host, kept after the address: "\\instance", or ":port" for a
    // database server reached by host and port.
    int split = serverName.indexOf(QLatin1Char('\\'));
    // A backslash takes precedence over a colon. "srv\inst" splits into "srv" and "\inst",
    // "db:5433" into "db" and ":5433". In "db:abc" the tail is no number, so the whole text stays
    // the host.
    if (split < 0) {
        const int colon = serverName.lastIndexOf(QLatin1Char(':'));
        bool isPort = false;
        if (colon > 0)
            serverName.mid(colon + 1).trimmed().toInt(&isPort);
        if (isPort)
            split = colon;
    }
    host = (split < 0 ? serverName : serverName.left(split)).trimmed();
    suffix = split < 0 ? QString() : serverName.mid(split).trimmed();
}

QString ResolveServerAddress(const QString &serverName)
{
    QString host, suffix;
    SplitServerName(serverName, host, suffix);
    const QString address = HostToIp(host).trimmed();
    // The suffix is dropped along with an unresolved host; callers rely on an empty result to
    // recognise the failure.
    return address.isEmpty() ? QString() : address + suffix;
}

bool ConnectToServer(db::Database &database)
{
    if (tryConnect(database, ServerBlock(ServerName))) {
        ServerAddress = ServerName;
        return true;
    }
    // Assigned before the second attempt, so after a failure ServerAddress holds the address
    // tried, or is empty when the host did not resolve.
    ServerAddress = ResolveServerAddress(ServerName);
    return !ServerAddress.isEmpty() && tryConnect(database, ServerBlock(ServerAddress));
}

TArchiveRoad OpenArchiveDatabase(db::Database &database, int archiveAttempts)
{
    // The alias: left alone when it exists, else created with the embedded default.
    if (!EnsureDatabaseAlias(database)) {
        DatabaseFailed = true;
        return TArchiveRoad::GaveUp;
    }

    // First connect by the stored name, else by the address its host part resolves to.
    if (!ConnectToServer(database)) {
        ConnectionRoadFailed();
        return TArchiveRoad::GaveUp;
    }

    // The archive database.
    database.setKeepConnection(true);
    // With archiveAttempts 0 the loop is skipped and the road goes straight to creation.
    for (int attempt = 0; attempt < archiveAttempts; ++attempt) {
        if (tryConnect(database, ArchiveBlock())) {
            // Needs the open archive connection, because on SQL Server the date comes from a
            // query.
            ReadServerDate();
            return TArchiveRoad::Opened;
        }
    }
    // Missing: create it.
    if (CreateDatabaseIfMissing(database)) {
        ReadServerDate();
        return TArchiveRoad::Created;
    }
    // Unlike GaveUp, this result leaves DatabaseFailed unset; the caller has to end the road
    // itself.
    return TArchiveRoad::Missing;
}

void TDM::DataModuleCreate()
{
    switch (OpenArchiveDatabase(*MainDatabase, 1)) {
    case TArchiveRoad::Opened: {
        // The server's date rules (no comparison for a database just created).
        const QString local = localDate();
        // Only a warning: the program goes on with the server's date in CurrentDate.
        if (local != CurrentDate)
            MessageWarn(QStringLiteral("服务器系统日期是：") + CurrentDate + QStringLiteral("\r\n")
                        + QStringLiteral("本机系统日期是：") + local + QStringLiteral("\r\n")
                        + QStringLiteral("服务器系统日期与本机系统日期不同，本软件中保存数据的日期以服务器系统日期为依据"));
        break;
    }
    case TArchiveRoad::Missing:
        // Sets DatabaseFailed, which OpenArchiveDatabase does not do for Missing.
        ConnectionRoadFailed();
        break;
    case TArchiveRoad::Created:
    case TArchiveRoad::GaveUp:
        break;
    }
}

// ---------------------------------------------------------------------------------------------

bool EnsureDatabaseAlias(const db::Database &database)
{
    db::AliasStore store;
    // The default is saved only when the alias does not exist, so an existing configuration is not
    // overwritten.
    if (store.exists(database.aliasName())
        || store.save(db::AliasStore::embeddedDefault(database.aliasName())))
        return true;
    MessageWarn(QStringLiteral("没有找到软件设置的数据库连接参数，要重新安装软件，直接卸载软件后重新"
                               "安装,SQL数据库不要卸载重新安装"));
    return false;
}

bool ReadConnectionSettings()
{
    settings::RegistryKey key;
    if (!key.open(ZQRegistryKey, true)) {
        plainBox(QStringLiteral("服务器名称、数据库口令等读取错误"));
        return false;
    }
    ServerName = key.readString(QStringLiteral("DossaroServerName"));
    DatabasePassword = ReadScrambledSetting(QStringLiteral("DossaroPassword"), QStringLiteral("DossaroUser"));
    DatabaseUser = ReadScrambledSetting(QStringLiteral("DossaroUserName"), QStringLiteral("DossaroFlag"));
    // Only the server name decides whether to ask; an empty user or password is accepted as
    // stored.
    if (!ServerName.isEmpty())
        return true;

    plainBox(QStringLiteral("必须设置数据库联结参数"));
    TSetServerLinkForm *form = ui::createForm<TSetServerLinkForm>(nullptr);
    const int result = form->showModal();
    if (result == ui::mrOk) {
        // The boxes are not in field order: ZQEdit1 is the server, ZQEdit3 the user and ZQEdit2
        // the password. They are read before the form is freed, and storeConnectionSettings then
        // takes the values from these globals.
        ServerName = form->ZQEdit1->text();
        DatabaseUser = form->ZQEdit3->text();
        DatabasePassword = form->ZQEdit2->text();
        form->free();
        storeConnectionSettings(key);
        return true;
    }
    form->free();
    plainBox(QStringLiteral("不能打开数据库，程序不能运行"));
    return false;
}

void EditConnectionSettings()
{
    settings::RegistryKey key;
    if (!key.open(ZQRegistryKey, true)) {
        plainBox(QStringLiteral("服务器名称、数据库口令等读取错误"));
        // Without the registry key nothing could be stored, so the program is ended.
        ui::terminate();
        return;
    }
    TSetServerLinkForm *form = ui::createForm<TSetServerLinkForm>(nullptr);
    form->ZQEdit1->setText(ServerName);
    form->ZQEdit3->setText(DatabaseUser);
    // An empty password is shown as the placeholder; left unchanged, it is turned back into an
    // empty one after OK.
    form->ZQEdit2->setText(DatabasePassword.isEmpty() ? kPasswordPlaceholder : DatabasePassword);
    if (form->showModal() == ui::mrOk) {
        ServerName = form->ZQEdit1->text();
        DatabaseUser = form->ZQEdit3->text();
        DatabasePassword = form->ZQEdit2->text();
        if (DatabasePassword == kPasswordPlaceholder)
            DatabasePassword.clear();
        storeConnectionSettings(key);
        // Nothing is reconnected here, hence the request to restart.
        plainBox(QStringLiteral("必须重新运行程序，数据库联结参数才能改变"));
    }
    form->free();
}

bool CreateDatabaseIfMissing(db::Database &database)
{
    // An open connection means there is nothing to create.
    if (database.connected())
        return false;
    // Master.
    if (!tryConnect(database, MasterBlock(), false))
        return false;
    // Probe: the database does not exist and this login may create databases.
    const QString create = QStringLiteral("create database ") + ArchiveDatabaseName();
    const QString drop = QStringLiteral("drop database ") + ArchiveDatabaseName();
    // The order protects existing data: create fails when the database already exists, and the
    // short circuit then skips the drop. Only the empty database made by this probe is dropped.
    if (!tryExecute(database, create) || !tryExecute(database, drop))
        return false;
    // Create it.
    bool created = false;
    try {
        created = CreateDatabase(database);
    } catch (const core::Error &) {
        created = false;   // the master connect of the creation failed: a failed probe
    }
    // Also reached when the user answers no to the question in CreateDatabase.
    if (!created)
        return false;
    // Open it.
    if (!tryConnect(database, ArchiveBlock(), false)) {
        MessageErrorTo(nullptr, QStringLiteral("数据库连接过程发生错误"));
        return false;
    }
    return true;
}

bool CreateDatabase(db::Database &database)
{
    // Master (a failure passes to the caller).
    database.close();
    // Opened directly and not through tryConnect, so that the exception reaches
    // CreateDatabaseIfMissing, which catches it.
    database.setParams(MasterBlock());
    database.open();
    // Ask.
    if (!MessageAskTo(nullptr, QStringLiteral("不存在《virizevid》数据库，如果是安装后第一次运行，按[是]按钮就"
                                              "建立数据库，如果不是按[否]按钮")))
        return false;
    // Create (a failure shows up at the connect below).
    tryExecute(database, QStringLiteral("create database ") + ArchiveDatabaseName());
    // Connect to it.
    if (!tryConnect(database, ArchiveBlock(), false)) {
        MessageErrorTo(nullptr, QStringLiteral("数据库连接过程发生错误"));
        return false;
    }
    // The schema. Half a schema would be opened as complete at the next start, so a failed
    // one takes the new database with it.
    if (CreateSchema(database))
        return true;
    // Moves to master first, because a server refuses to drop a database that is still in use;
    // tryConnect closes the archive connection on the way.
    if (tryConnect(database, MasterBlock(), false))
        tryExecute(database, QStringLiteral("drop database ") + ArchiveDatabaseName());
    // Leaves no connection to master behind for the caller to mistake for the archive database.
    database.close();
    return false;
}

void ReadServerDate()
{
    // The query below is SQL Server syntax; other backends use the local date, so no date
    // difference is reported for them.
    if (DefaultSqlType != urSql_Server) {
        CurrentDate = localDate();
        return;
    }
    // Style 111 answers year/month/day: read with "/" as the separator, then the program's
    // settings again for everything typed and shown afterwards.
    DateSeparator = QStringLiteral("/");
    ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    TwoDigitYearCenturyWindow = 70;
    // The destructor restores the program's date settings on each way out of the function,
    // including the early return and an exception from the query or the conversion.
    struct ProgramSettingsAfter {
        ~ProgramSettingsAfter() { ApplyProgramDateSettings(); }
    } after;
    const QString value = QueryValue(DossaroSQLDataBase,
                                     QStringLiteral("SELECT convert(char(10),getdate(),111) As GDATE "));
    // Without an answer from the server the local date is used, so CurrentDate is still set.
    if (value.trimmed().isEmpty()) {
        CurrentDate = localDate();
        return;
    }
    // An answer of "2031/04/09" is parsed with the settings above and stored as "2031-04-09", the
    // form localDate produces.
    CurrentDate = StrToDate(value.trimmed()).toString(QStringLiteral("yyyy-MM-dd"));
}
