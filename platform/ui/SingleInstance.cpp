/*
 * Lets one process per user and key win a lock file and makes a later one wake the winner through
 * a local socket. The lock path and the socket name come from the same digest, so separate
 * processes reach the same names without exchanging anything first. The winner serves requests
 * from its event loop after start(), and a request ends in OnRaiseRequest or, when none is set, in
 * raising the main window.
 */
#include "platform/ui/SingleInstance.h"

#include "platform/ui/Messages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace ui {
namespace {
// Sixteen hex digits (64 bits of the SHA-1) keep the name short and free of characters such as
// '/', whatever the key holds.
QString digest(const QString &key)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}
QString userPart()
{
    return qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME", QStringLiteral("user")));
}
} // namespace

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent), m_key(key) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::serverName() const
{
    return QStringLiteral("dossaro-") + digest(userPart() + QLatin1Char('/') + m_key);
}

QString SingleInstance::lockFilePath() const
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + serverName() + QStringLiteral(".lock");
}

bool SingleInstance::start()
{
    if (m_first)
        return true;
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    m_lock->setStaleLockTime(0);   // a lock whose process is gone is stale; a live one never is
    if (m_lock->tryLock(0)) {
        m_first = true;
        m_server = new QLocalServer(this);
        // A socket file left by a crashed process would make listen() fail on Unix. Removing it is
        // right only here, with the lock already held.
        QLocalServer::removeServer(serverName());
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        m_server->listen(serverName());
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::requestReceived);
        return true;
    }
    m_lock.reset();
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (socket.waitForConnected(2000)) {
        socket.write("raise\n");
        socket.waitForBytesWritten(2000);
        socket.disconnectFromServer();
    }
    return false;
}

void SingleInstance::requestReceived()
{
    // One signal can stand for several waiting connections, so the queue is drained.
    while (QLocalSocket *s = m_server->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            const QByteArray line = s->readAll();
            if (!line.startsWith("raise"))
                return;
            if (OnRaiseRequest)
                OnRaiseRequest();
            else
                bringToForeground(mainWindow());
        });
    }
}

} // namespace ui
