#pragma once
// Scratch databases for the tests of the data-access layer and of everything above it.
//
//   auto t = testsupport::TestDatabase::create(db::Backend::SQLite);   // or PostgreSQL
//   db::Database &database = t->database();   // connected, database name "DossaroSQLDataBase"
//   t->exec("CREATE TABLE T (A VARCHAR(10))");
//
// SQLite: a temporary folder with one database file, reached through an alias of its own.
// PostgreSQL: a scratch database on the server of ./test (see Postgres.h), created here and
// dropped (with any connection still open to it) when the fixture goes away. Call
// REQUIRE_POSTGRES() before creating a PostgreSQL fixture.

#include "platform/db/Database.h"
#include "platform/db/Types.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

class TestDatabase {
public:
    static std::unique_ptr<TestDatabase> create(db::Backend backend,
                                                const QString &databaseName = QStringLiteral("DossaroSQLDataBase"));
    ~TestDatabase();

    db::Backend backend() const { return m_backend; }
    db::Database &database() { return *m_database; }
    // The alias store file and alias name that reach the scratch database's server/folder.
    QString aliasStorePath() const { return m_folder.path() + QStringLiteral("/aliases.conf"); }
    QString aliasName() const { return QStringLiteral("DossaroTestLink"); }
    // The DATABASE NAME of the scratch database.
    QString physicalName() const { return m_physical; }
    // SQLite: the folder of the database files.
    QString databaseFolder() const { return m_folder.path() + QStringLiteral("/databases"); }
    // Parameter lines that connect to the scratch database (or to "master").
    QStringList params(const QString &databaseName) const;

    // A further connection to the same database, registered under `databaseName`.
    std::unique_ptr<db::Database> connectAgain(const QString &databaseName);
    // A connection to master on the same server or folder.
    std::unique_ptr<db::Database> connectMaster(const QString &databaseName = QStringLiteral("DossaroMaster"));

    // Runs a statement on the scratch database (system dialect).
    int exec(const QString &sql);

    static QString scratchName();

private:
    TestDatabase() = default;
    db::Backend m_backend = db::Backend::SQLite;
    QTemporaryDir m_folder;
    QString m_physical;
    std::unique_ptr<db::Database> m_database;
};

} // namespace testsupport
