#include "lib/BackupUnit.h"

#include "lib/DMUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "lib/ZQRegUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/SqliteCopy.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Services.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>

#include <filesystem>
#include <system_error>

namespace {

const QString kBackupDirValue = QStringLiteral("WDossaroData");

// Renames over an existing file in one step, so the old file stays until the new one is whole.
bool replaceFile(const QString &from, const QString &to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdString()),
                            std::filesystem::path(to.toStdString()), ec);
    return !ec;
}

// Host and port of a server name "host[\instance][:port]" for the command-line tools.
void splitServer(const QString &server, QString *host, QString *port)
{
    QString s = server.trimmed();
    const int colon = s.lastIndexOf(QLatin1Char(':'));
    *port = colon >= 0 ? s.mid(colon + 1).trimmed() : QString();
    if (colon >= 0)
        s = s.left(colon);
    const int slash = s.indexOf(QLatin1Char('\\'));
    *host = (slash >= 0 ? s.left(slash) : s).trimmed();
}

QStringList connectionArguments(const db::Database &database)
{
    QString host, port;
    splitServer(database.param(QStringLiteral("SERVER NAME")), &host, &port);
    QStringList args;
    if (!host.isEmpty())
        args << QStringLiteral("--host") << host;
    if (!port.isEmpty())
        args << QStringLiteral("--port") << port;
    const QString user = database.param(QStringLiteral("USER NAME"));
    if (!user.isEmpty())
        args << QStringLiteral("--username") << user;
    args << QStringLiteral("--no-password");
    return args;
}

// Runs one of the server's tools with the password in its environment, never on its command line.
bool runTool(const QString &program, const QStringList &args, const QString &password)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForStarted(30000))
        return false;
    // The event loop may see the tool end (and the process's state turn to not running) between
    // two waits; a wait on a finished process says false at once, so the state decides.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(100))
        ui::processMessages();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool rawExec(QSqlDatabase connection, const QString &sql)
{
    QSqlQuery q(connection);
    return q.exec(sql);
}

QString quotedIdentifier(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Writes the backup of the connected archive database into the (empty) file at path.
bool writeBackup(db::Database &database, const QString &path)
{
    if (database.backend() == db::Backend::SQLite) {
        QSqlQuery q(database.connection());
        if (!q.prepare(QStringLiteral("VACUUM INTO ?")))
            return false;
        q.addBindValue(path);
        return q.exec();
    }
    QStringList args = connectionArguments(database);
    args << QStringLiteral("--format=custom") << QStringLiteral("--no-owner")
         << QStringLiteral("--file") << path << database.connectedDatabase();
    return runTool(QStringLiteral("pg_dump"), args, database.param(QStringLiteral("PASSWORD")));
}

// True when the file is a SQLite database that reads back whole.
bool isSqliteDatabase(const QString &path)
{
    const QString name = QStringLiteral("restore-check-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        check.setDatabaseName(path);
        check.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (check.open()) {
            db::Database::prepareSqliteConnection(check);   // the check compares by the text collation
            QSqlQuery q(check);
            ok = q.exec(QStringLiteral("PRAGMA quick_check")) && q.next()
                 && q.value(0).toString() == QLatin1String("ok");
            q.finish();
            q = QSqlQuery();
            if (ok) {
                QSqlQuery tables(check);
                ok = tables.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && tables.next()
                     && tables.value(0).toInt() > 0;
            }
            check.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool restoreSqlite(const QString &backup, const QString &target)
{
    if (target.isEmpty() || !isSqliteDatabase(backup))
        return false;
    // Into the live database: every connection on it, the file server's included, reads the
    // restored data next and writes into it, none goes on in a file that is gone.
    return db::copySqliteInto(backup, target);
}

// Ends every other session of a database and waits until they are gone (ten seconds at most).
bool endSessions(QSqlDatabase connection, const QString &database)
{
    QSqlQuery q(connection);
    q.prepare(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ? "
                             "AND pid <> pg_backend_pid()"));
    q.addBindValue(database);
    if (!q.exec())
        return false;
    QSqlQuery left(connection);
    left.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ? AND pid <> pg_backend_pid()"));
    left.addBindValue(database);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        if (!left.exec() || !left.next())
            return false;
        if (left.value(0).toInt() == 0)
            return true;
        left.finish();
        QThread::msleep(20);
    }
    return false;
}

// Loads the dump into a new database and puts it in place of the archive database, so a dump
// that does not load leaves the old database as it was.
bool restorePostgres(db::Database &master, const QString &backup, const QString &target)
{
    if (target.isEmpty())
        return false;
    const QString password = master.param(QStringLiteral("PASSWORD"));
    QStringList listArgs{QStringLiteral("--list"), backup};
    if (!runTool(QStringLiteral("pg_restore"), listArgs, password))
        return false;
    const QString staging = target + QStringLiteral("_restore");
    QSqlDatabase conn = master.connection();
    rawExec(conn, QStringLiteral("DROP DATABASE IF EXISTS ") + quotedIdentifier(staging));
    if (!rawExec(conn, QStringLiteral("CREATE DATABASE ") + quotedIdentifier(staging)))
        return false;
    QStringList args = connectionArguments(master);
    args << QStringLiteral("--no-owner") << QStringLiteral("--exit-on-error")
         << QStringLiteral("--single-transaction") << QStringLiteral("--dbname") << staging << backup;
    if (!runTool(QStringLiteral("pg_restore"), args, password)) {
        rawExec(conn, QStringLiteral("DROP DATABASE IF EXISTS ") + quotedIdentifier(staging));
        return false;
    }
    // The other sessions of the archive database (the file server, other desktops) end, and
    // none begins until the restored database has taken its place; they connect again then.
    const QString allow = QStringLiteral("ALTER DATABASE ") + quotedIdentifier(target) + QStringLiteral(" ALLOW_CONNECTIONS ");
    const bool closed = rawExec(conn, allow + QStringLiteral("false")) && endSessions(conn, target);
    if (!closed || !rawExec(conn, QStringLiteral("DROP DATABASE ") + quotedIdentifier(target))) {
        rawExec(conn, allow + QStringLiteral("true"));
        rawExec(conn, QStringLiteral("DROP DATABASE IF EXISTS ") + quotedIdentifier(staging));
        return false;
    }
    return rawExec(conn, QStringLiteral("ALTER DATABASE ") + quotedIdentifier(staging)
                             + QStringLiteral(" RENAME TO ") + quotedIdentifier(target));
}

// A restore that fails ends the program.
void endProgram(const QString &text)
{
    MessageErrorTo(nullptr, text);
    if (QWidget *main = ui::mainWindow())
        main->close();
    ui::terminate();
}

} // namespace

QString BackupFileName(const QString &folder, const QString &companyName, const QDateTime &when)
{
    QString safe;
    for (const QChar c : companyName) {
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            continue;
        safe += c;
    }
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    QString dir = folder;
    if (dir.endsWith(QLatin1Char('\\')))
        dir.chop(1);
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + safe + QStringLiteral("roveradu") + when.toString(QStringLiteral("yyyy-MM-dd hh.mm"))
           + QStringLiteral("备份文件");
}

bool BackupDatabase(db::Database &database, const QDateTime &when)
{
    if (!database.connected()
        || !MessageAskTo(nullptr, QStringLiteral("必须在没有其他人员运行本软件的情况下，才能进行数据库备份，是否继续")))
        return false;
    QString folder = ReadBackupDir(kBackupDirValue, true);
    if (folder.isEmpty()) {
        MessageWarn(QStringLiteral("没有指定保存备份文件的位置,不能备份数据"));
        return false;
    }
    folder = CheckBackupDir(kBackupDirValue, folder, false);
    if (folder.isEmpty())
        return false;

    const QString fileName = BackupFileName(folder, CompanyName, when.isValid() ? when : QDateTime::currentDateTime());
    bool ok = false;
    {
        const QFileInfo info(fileName);
        QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                            + QStringLiteral(".XXXXXX"));
        if (temp.open()) {
            const QString tempPath = temp.fileName();
            temp.close();
            ui::WaitCursor cursor;
            if (writeBackup(database, tempPath) && QFileInfo(tempPath).size() > 0
                && replaceFile(tempPath, fileName)) {
                temp.setAutoRemove(false);
                ok = true;
            }
        }
    }
    if (ok) {
        MessageWarnTo(nullptr, QStringLiteral("数据库成功备份到：") + fileName
                                   + QStringLiteral(",只是备份的数据库文件,电子文档备份时需要将文件服务器里设置的目录下"
                                                    "的文件手工复制备份"));
        return true;
    }
    MessageErrorTo(nullptr, QStringLiteral("数据库备份过程发生错误,发生错误的原因可能是：") + QStringLiteral("\r\n")
                                + QStringLiteral("1.有其他人员运行本软件。") + QStringLiteral("\r\n")
                                + QStringLiteral("2.磁盘空间不够。"));
    return false;
}

bool RestoreDatabase(db::Database &database)
{
    if (!database.connected()
        || !MessageAskTo(nullptr, QStringLiteral("必须在没有其他人员运行本软件的情况下，才能进行数据库恢复，是否继续")))
        return false;
    ui::FileRequest request;
    request.kind = ui::FileRequest::Open;
    // Backups are looked for where they are written.
    const QString backupFolder = ReadRegValue(kBackupDirValue);
    if (IsDirectory(backupFolder))
        request.directory = backupFolder;
    const ui::FileAnswer answer = ui::interaction().fileDialog(request);
    if (!answer.accepted || answer.file().isEmpty())
        return false;
    const QString file = answer.file();
    if (!MessageAskTo(nullptr, QStringLiteral("如果进行恢复操作，备份文件以后进行的数据库操作的数据会丢失，是否用文件：")
                                   + QLatin1Char('"') + file + QLatin1Char('"') + QStringLiteral(" 恢复数据库")))
        return false;

    const db::Backend backend = database.backend();
    const QString target = database.connectedDatabase();
    // On the shared server the restore ends the other sessions of the database.
    if (backend == db::Backend::PostgreSQL)
        MessageWarnTo(nullptr, QStringLiteral("恢复数据库时，其他电脑上运行的本软件和文件服务器与数据库的连接会被断开，"
                                              "恢复完成后它们会自动重新连接数据库（它们那时正在保存的数据要重新保存）"));
    const QString reasonHead = QStringLiteral("数据库恢复过程发生错误,发生错误的原因可能是：") + QStringLiteral("\r\n")
                               + QStringLiteral("1.有其他人员运行本软件。") + QStringLiteral("\r\n");

    // The restore runs on the master connection.
    database.close();
    database.setParams(MasterBlock());
    try {
        database.open();
    } catch (const core::Error &) {
        endProgram(reasonHead + QStringLiteral("2.系统错误的。"));
        return false;
    }

    bool restored = false;
    {
        ui::WaitCursor cursor;
        restored = backend == db::Backend::SQLite ? restoreSqlite(file, target)
                                                  : restorePostgres(database, file, target);
    }
    if (!restored) {
        endProgram(reasonHead + QStringLiteral("2.用于恢复数据库的文件是错误的。"));
        return false;
    }
    MessageWarnTo(nullptr, QStringLiteral("数据库成功恢复,如果要恢复电子文件，将备份保存的电子文件复制到文件服务器里设置的"
                                          "目录下,现在请关闭软件再打开"));
    // No valid user until the program starts again: the file server refuses every document
    // command and rights checks find no rows.
    CurrentUserName = QStringLiteral("GZQThread.Close");
    CurrentUserId = QStringLiteral("GZQThread.Close");
    IsSystemAdmin = false;

    // Back on the archive database.
    database.close();
    database.setParams(ArchiveBlock());
    try {
        database.open();
    } catch (const core::Error &) {
        endProgram(QStringLiteral("数据库重新连接过程发生错误"));
        return false;
    }
    return true;
}
