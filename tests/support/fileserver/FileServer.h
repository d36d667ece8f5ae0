#pragma once
// A real file server for the tests that need one: the server's document service over a
// temporary store folder, checking users and attachment rows on the test's own database (its
// own connection, on a thread of its own, as the program runs it), listening on a free loopback
// port that the system picks. Nothing depends on a fixed port or on another file server running
// on the machine.
//
//   testsupport::FileServer server;     // on the database registered as "DossaroSQLDataBase"
//   server.publish();                   // the endpoint row and this process's client session
//   FileServerSave(client, localPath, id);
//   EXPECT_TRUE(QFile::exists(server.path(id)));
//
// Tests link dossaro_test_fileserver.

#include "server/TransferStore.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace depot {
class DepotDatabase;
class DocumentService;
}

namespace testsupport {

class FileServer {
public:
    // Serves the database registered under databaseName (it must be open).
    explicit FileServer(const QString &databaseName = QStringLiteral("DossaroSQLDataBase"));
    ~FileServer();
    FileServer(const FileServer &) = delete;
    FileServer &operator=(const FileServer &) = delete;

    quint16 port() const;
    QString storeDir() const { return m_dir.path(); }
    // The stored file of a record id (the server names it by the id in upper case).
    QString path(const QString &recordId) const;
    depot::TransferStore &store() { return *m_store; }
    depot::DocumentService &service() { return *m_service; }
    // The deletion pass that the program's 5-second timer runs.
    void deletionPass();

    // Writes the endpoint row "A001" with this server's port and folder into
    // ZQ_ARCHIVE_SERVER_TABLE (the schema must exist) and points the client session of this
    // process at it: ServerAddress "127.0.0.1" and FileServerPort this port.
    void publish();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<depot::DepotDatabase> m_database;
    std::unique_ptr<depot::TransferStore> m_store;
    std::unique_ptr<depot::DocumentService> m_service;
};

// A TCP port of 127.0.0.1 that nothing listens on now, outside the system's range for outgoing
// connections, for a program that must be told its port before it starts.
quint16 freeTcpPort();

} // namespace testsupport
