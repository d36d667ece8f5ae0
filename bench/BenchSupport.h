#pragma once
// What the benchmarks share: the elapsed time in milliseconds and a fresh embedded database.

#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"

#include <QElapsedTimer>
#include <QString>

namespace bench {

inline double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Writes the alias "BenchLink" (the embedded database in folder) into the alias file and makes
// the database BenchDataBase there.
inline void CreateBenchDatabase(const QString &aliasPath, const QString &folder)
{
    db::AliasStore store(aliasPath);
    db::AliasDefinition a;
    a.name = QStringLiteral("BenchLink");
    a.setParam(QStringLiteral("PATH"), folder);
    store.save(a);
    db::Database master;
    master.setAliasStorePath(aliasPath);
    master.setAliasName(QStringLiteral("BenchLink"));
    master.setParams({QStringLiteral("DATABASE NAME=master")});
    master.open();
    master.execute(QStringLiteral("create database BenchDataBase"));
}

} // namespace bench
