#pragma once
// Shared by the tests of the connection road, the schema, the settings rows and the backup: one
// backend per test (SQLite always, PostgreSQL when ./test runs one), the alias written for it,
// the connection settings in the session globals, and an archive database name of this process
// so that tests running at the same time on one PostgreSQL server never meet.

#include "lib/DMUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "tests/support/Postgres.h"
#include "tests/support/TempFolders.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>

namespace dmtest {

inline const char *backendLabel(db::Backend b) { return b == db::Backend::SQLite ? "SQLite" : "PostgreSQL"; }

struct BackendName {
    template <class T> std::string operator()(const testing::TestParamInfo<T> &info) const
    {
        return backendLabel(info.param);
    }
};

// Writes the alias for the backend and the connection globals.
inline void useBackend(db::Backend backend)
{
    db::AliasStore store;
    db::AliasDefinition alias = db::AliasStore::embeddedDefault(DossaroAliasName);
    if (backend == db::Backend::PostgreSQL) {
        const auto pg = testsupport::postgres();
        alias.backend = db::Backend::PostgreSQL;
        alias.setParam(QStringLiteral("SERVER NAME"), pg.serverName());
        alias.setParam(QStringLiteral("USER NAME"), pg.user);
        ServerName = pg.serverName();
        DatabaseUser = pg.user;
    } else {
        ServerName = QStringLiteral("localhost");
        DatabaseUser = QStringLiteral("sa");
    }
    DatabasePassword.clear();
    ServerAddress.clear();
    DatabaseFailed = false;
    store.save(alias);
    // A name of this process: PostgreSQL is shared by every test program running at once.
    SetArchiveDatabaseNameForTesting(
        backend == db::Backend::PostgreSQL
            ? QStringLiteral("dossaro_t%1_%2")
                  .arg(QCoreApplication::applicationPid())
                  .arg(QUuid::createUuid().toString(QUuid::Id128).left(8))
            : QString());
}

// A connection to the backend's master (the folder, or the maintenance database).
inline std::unique_ptr<db::Database> masterConnection()
{
    auto d = std::make_unique<db::Database>();
    d->setAliasName(DossaroAliasName);
    d->setDatabaseName(QStringLiteral("LibBMaster") + QUuid::createUuid().toString(QUuid::Id128));
    ServerAddress = ServerName;
    d->setParams(MasterBlock());
    d->open();
    return d;
}

// A connection to the archive database (raises when it does not exist).
inline std::unique_ptr<db::Database> archiveConnection(const QString &databaseName = DossaroSQLDataBase)
{
    auto d = std::make_unique<db::Database>();
    d->setAliasName(DossaroAliasName);
    d->setDatabaseName(databaseName);
    if (ServerAddress.isEmpty())
        ServerAddress = ServerName;
    d->setParams(ArchiveBlock());
    d->open();
    return d;
}

inline bool archiveExists()
{
    try {
        auto d = archiveConnection(QStringLiteral("LibBProbe") + QUuid::createUuid().toString(QUuid::Id128));
        d->close();
        return true;
    } catch (const core::Error &) {
        return false;
    }
}

// Removes the archive database of this test, if any.
inline void dropArchive()
{
    try {
        auto m = masterConnection();
        m->execute(QStringLiteral("drop database ") + ArchiveDatabaseName());
    } catch (const core::Error &) {
    }
}

// Creates an empty archive database and returns a connection to it.
inline std::unique_ptr<db::Database> freshArchive()
{
    dropArchive();
    {
        auto m = masterConnection();
        m->execute(QStringLiteral("create database ") + ArchiveDatabaseName());
    }
    return archiveConnection();
}

// Base for the tests that run once per backend.
class BackendTest : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        useBackend(GetParam());
        m_ready = true;
    }
    void TearDown() override
    {
        if (!m_ready)
            return;
        if (DM) {
            delete DM;
        }
        dropArchive();
        SetArchiveDatabaseNameForTesting({});
    }
    bool m_ready = false;
};

// The same with settings and data folders of the test's own, made before the backend is chosen
// and removed after the archive was dropped.
class SettingsBackendTest : public BackendTest {
protected:
    void SetUp() override
    {
        settingsFolder = std::make_unique<testsupport::TempSettingsFolder>();
        BackendTest::SetUp();
    }
    void TearDown() override
    {
        BackendTest::TearDown();
        settingsFolder.reset();
    }
    std::unique_ptr<testsupport::TempSettingsFolder> settingsFolder;
};

} // namespace dmtest
