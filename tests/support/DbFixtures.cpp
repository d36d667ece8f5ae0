/*
 * Builds a scratch database for one test and removes it afterwards. create() saves an alias in a
 * temporary folder, creates the database through a short-lived master connection and then opens
 * the working connection; the alias has to be saved first because each connection is reached
 * through it. The DATABASE NAME parameter picks the physical database, while the name given to a
 * connect method is the one the connection is registered under.
 */
#include "tests/support/DbFixtures.h"

#include "platform/db/AliasStore.h"
#include "tests/support/Postgres.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <stdexcept>

namespace testsupport {

QString TestDatabase::scratchName()
{
    // The process id and a random number below 100000000 keep programs sharing a server apart:
    // process 4242 drawing 4294967295 gets dossaro_t_4242_94967295.
    return QStringLiteral("dossaro_t_%1_%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate() % 100000000u);
}

QStringList TestDatabase::params(const QString &databaseName) const
{
    QStringList p{QStringLiteral("DATABASE NAME=") + databaseName};
    if (m_backend == db::Backend::PostgreSQL) {
        const PostgresServer pg = postgres();
        p << QStringLiteral("SERVER NAME=") + pg.serverName() << QStringLiteral("USER NAME=") + pg.user
          << QStringLiteral("PASSWORD=");
    } else {
        p << QStringLiteral("SERVER NAME=localhost");
    }
    return p;
}

std::unique_ptr<db::Database> TestDatabase::connectMaster(const QString &databaseName)
{
    auto d = std::make_unique<db::Database>();
    d->setAliasStorePath(aliasStorePath());
    d->setAliasName(aliasName());
    d->setDatabaseName(databaseName);
    d->setParams(params(QStringLiteral("master")));
    d->open();
    return d;
}

std::unique_ptr<db::Database> TestDatabase::connectAgain(const QString &databaseName)
{
    auto d = std::make_unique<db::Database>();
    d->setAliasStorePath(aliasStorePath());
    d->setAliasName(aliasName());
    d->setDatabaseName(databaseName);
    d->setParams(params(m_physical));
    d->open();
    return d;
}

std::unique_ptr<TestDatabase> TestDatabase::create(db::Backend backend, const QString &databaseName)
{
    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<TestDatabase> t(new TestDatabase);
    t->m_backend = backend;
    if (!t->m_folder.isValid()) throw std::runtime_error("no temporary folder");
    db::AliasStore store(t->aliasStorePath());
    db::AliasDefinition alias;
    alias.name = t->aliasName();
    alias.backend = backend;
    if (backend == db::Backend::SQLite) {
        QDir().mkpath(t->databaseFolder());
        alias.setParam(QStringLiteral("PATH"), t->databaseFolder());
    }
    store.save(alias);
    // A fixed name is enough for SQLite, where each fixture has its own folder.
    t->m_physical = backend == db::Backend::SQLite ? QStringLiteral("TestDataBase") : scratchName();
    {
        auto master = t->connectMaster(QStringLiteral("DossaroFixtureMaster"));
        master->execute(QStringLiteral("create database ") + t->m_physical);
    }
    t->m_database = t->connectAgain(databaseName);
    return t;
}

TestDatabase::~TestDatabase()
{
    // The pointer is null when create() threw before the working connection was made.
    if (m_database) m_database->close();
    m_database.reset();
    if (m_backend == db::Backend::PostgreSQL) {
        try {
            auto master = connectMaster(QStringLiteral("DossaroFixtureMaster"));
            // FORCE ends connections still open to the database, which would otherwise make
            // PostgreSQL refuse the drop.
            QSqlQuery(master->connection()).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_physical));
        } catch (...) {
        }
    }
}

int TestDatabase::exec(const QString &sql) { return m_database->execute(sql); }

} // namespace testsupport
