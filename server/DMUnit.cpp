/*
 * Runs the start-up of the server's data module: constructing it opens the archive database and
 * then settles the file server's stored settings. A folder for electronic files must be known,
 * from the settings read or from the user's choice, or the database is closed again. The two
 * addresses are worked out afresh on each check and saved with the port and folder. The free
 * functions at the end resolve a host name and write the settings row.
 */
#include "server/DMUnit.h"

#include "lib/DMUnit.h"
#include "lib/DirOpenFormUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/settings/MachineSettings.h"
#include "platform/text/Gbk.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

namespace depot {

TDM *DM = nullptr;

TDM::TDM(QObject *owner) : TDataModuleBase(owner)
{
    // Published before the start-up work, so code called from DataModuleCreate can already reach
    // the module through DM.
    DM = this;
    DataModuleCreate();
}

TDM::~TDM()
{
    DataModuleDestroy();
    // If a newer module has taken over DM, destroying this one leaves that pointer alone.
    if (DM == this)
        DM = nullptr;
}

void TDM::DataModuleCreate()
{
    // The archive database gets a second attempt; the server's date sets the program's date
    // settings too, it is not compared here.
    switch (OpenArchiveDatabase(*MainDatabase, 2)) {
    case TArchiveRoad::Opened:
        CheckFileServerSettings();
        break;
    case TArchiveRoad::Created:
        // The result matters here, unlike in the Opened case: a refusal also sets DatabaseFailed.
        // The check closes the database itself before most refusals, so the close here repeats
        // that.
        if (!CheckFileServerSettings()) {
            MainDatabase->close();
            DatabaseFailed = true;
        }
        break;
    case TArchiveRoad::Missing:
        MainDatabase->close();
        ConnectionRoadFailed();
        break;
    case TArchiveRoad::GaveUp:
        break;
    }
}

QString TDM::LocalIp()
{
    // The first match in the order Qt lists the addresses wins, so on a machine with several
    // network adapters that order decides which one is stored.
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

QString TDM::GetDatabaseHostIp()
{
    QString address;
    // The result is not tested: a failed lookup leaves address empty, and that empty text is what
    // gets saved.
    HostNameToIp(FileServerHostOf(ServerName), address);
    return address.trimmed();
}

bool TDM::CheckFileServerSettings()
{
    if (!MainDatabase->connected())
        return false;
    try {
        ReadFileServerSettings();
    } catch (const core::Error &) {
        // A failed read counts as nothing stored. The empty folder then leads to the question
        // below, while the port stays empty and is saved so.
        FileServerDir.clear();
        FileServerIp.clear();
        FileServerPort.clear();
        FileServerInternetIp.clear();
    }
    if (FileServerDir.isEmpty()) {
        MessageWarn(QStringLiteral("必须设置电子文件存放位置"));
        TOpenDirDialog dialog;
        // The storage folder is offered beside the program's other data.
        if (settings::makePrivateFolder(settings::dataFolder()))
            dialog.InitialDir = settings::dataFolder();
        if (dialog.Execute())
            FileServerDir = dialog.GetDirName();
    }
    // Reached with an empty folder when the dialog was cancelled.
    if (FileServerDir.isEmpty()) {
        MainDatabase->close();
        MessageWarn(QStringLiteral("没有设置电子文件存放位置,不能运行电子文件服务器"));
        return false;
    }
    FileServerIp = LocalIp();
    FileServerInternetIp = GetDatabaseHostIp();
    if (!SaveFileServerSettings(FileServerPort, FileServerIp, FileServerInternetIp, FileServerDir)) {
        MainDatabase->close();
        MessageWarn(QStringLiteral("文件服务器参数保存过程发生错误"));
        return false;
    }
    return true;
}

// Blocks until the lookup ends. Writes address only on success, so the caller's value survives a
// failure; a host with only IPv6 addresses counts as a failure.
bool HostNameToIp(const QString &name, QString &address)
{
    if (name.isEmpty() || text::gbkWidth(name) > 255)
        return false;
    const QHostInfo info = QHostInfo::fromName(name);
    if (info.error() != QHostInfo::NoError)
        return false;
    for (const QHostAddress &a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            address = a.toString();
            return true;
        }
    }
    return false;
}

bool SaveFileServerSettings(const QString &port, const QString &localIp, const QString &databaseHostIp,
                            const QString &directory)
{
    QString existing;
    try {
        existing = QueryValue(DossaroSQLDataBase, QStringLiteral("SELECT SERVER_ID FROM ZQ_ARCHIVE_SERVER_TABLE"));
    } catch (const core::Error &) {
        return false;
    }
    const SqlParams params{{QStringLiteral("SERVER_PORT"), port},
                           {QStringLiteral("SERVER_IP"), localIp},
                           {QStringLiteral("SERVER_INTERNET_IP"), databaseHostIp},
                           {QStringLiteral("SERVER_DIR"), directory}};
    // The update has no WHERE clause and changes every row, so the table is treated as holding one
    // record, whose SERVER_ID is kept. An empty result leads to the insert, the only statement
    // that needs a SERVER_ID parameter.
    if (!existing.isEmpty())
        return ExecSql(DossaroSQLDataBase,
                       QStringLiteral("UPDATE ZQ_ARCHIVE_SERVER_TABLE SET SERVER_PORT = :SERVER_PORT, SERVER_IP = :SERVER_IP, "
                                      "SERVER_INTERNET_IP = :SERVER_INTERNET_IP, SERVER_DIR = :SERVER_DIR"),
                       params);
    SqlParams insert = params;
    insert.insert(QStringLiteral("SERVER_ID"), QStringLiteral("A001"));
    return ExecSql(DossaroSQLDataBase,
                   QStringLiteral("INSERT INTO ZQ_ARCHIVE_SERVER_TABLE (SERVER_ID, SERVER_PORT, SERVER_IP, "
                                  "SERVER_INTERNET_IP, SERVER_DIR) VALUES (:SERVER_ID, :SERVER_PORT, :SERVER_IP, "
                                  ":SERVER_INTERNET_IP, :SERVER_DIR)"),
                   insert);
}

} // namespace depot
