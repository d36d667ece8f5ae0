#pragma once
// What the benchmarks share: the elapsed time in milliseconds, the heap in use, the median of
// repeated figures and a fresh embedded database.

#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/db/RowStore.h"

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <malloc.h>
#include <vector>

namespace bench {

inline double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Heap bytes in use in KB, the large blocks that the allocator maps on their own included: which
// allocations it maps apart depends on what was freed before, so leaving them out would favour
// whichever side runs first. Freed memory that the allocator keeps does not count. The rows that
// long lists keep in chunks of their own count as the bytes they take there.
inline long heapKb()
{
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd + db::RowArena::usedBytes()) / 1024);
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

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
