#include "tests/support/fileserver/FileServer.h"

#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "server/DMUnit.h"
#include "server/DepotDatabase.h"
#include "server/DocumentService.h"
#include "server/SqlDepotDatabase.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

namespace testsupport {

FileServer::FileServer(const QString &databaseName)
{
    db::Database *database = db::Database::find(databaseName);
    if (!database || !database->connected())
        throw core::DatabaseError(QStringLiteral("no open database named %1 for the file server").arg(databaseName));
    const QString connection = database->connection().connectionName();
    m_database = std::make_unique<depot::OwnThreadDatabase>([connection]() -> std::unique_ptr<depot::DepotDatabase> {
        return depot::SqlDepotDatabase::cloneOf(connection);
    });
    m_store = std::make_unique<depot::TransferStore>(m_database.get());
    m_store->setStoreDir(m_dir.path());
    m_service = std::make_unique<depot::DocumentService>(*m_store);
    if (!m_service->start(0, QHostAddress::LocalHost))
        throw core::Error(QStringLiteral("the test file server cannot listen"));
}

FileServer::~FileServer()
{
    m_service->stop();
    m_service.reset();
    m_store.reset();
    m_database.reset();
}

quint16 FileServer::port() const { return m_service->port(); }

QString FileServer::path(const QString &recordId) const { return QDir(m_dir.path()).filePath(recordId.toUpper()); }

void FileServer::deletionPass() { m_store->deletionPass(); }

void FileServer::publish()
{
    const QString portText = QString::number(port());
    if (!depot::SaveFileServerSettings(portText, QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), m_dir.path()))
        throw core::DatabaseError(QStringLiteral("the endpoint row of the test file server cannot be written"));
    ServerAddress = QStringLiteral("127.0.0.1");
    FileServerPort = portText;
}

quint16 freeTcpPort()
{
    // Not a port the system hands out (those come from its range for outgoing connections, which
    // the tests running beside this one use by the hundred: one of them could take the port
    // before the program that is told it listens there), but one below that range, at random so
    // that tests started at once pick apart, and free now.
    quint16 low = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const quint16 first = range.readAll().simplified().split(' ').value(0).toUShort();
        if (first > 12000)
            low = first;
    }
    for (int attempt = 0; attempt < 200; ++attempt) {
        const quint16 port = quint16(10000 + QRandomGenerator::global()->bounded(int(low) - 10000));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace testsupport
