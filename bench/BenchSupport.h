#pragma once
// What the benchmarks share: the elapsed time in milliseconds, the processor time, the heap in
// use and the resident memory, the machine's load, a load of busy threads, the median of
// repeated figures and a fresh embedded database.

#include "platform/db/AliasStore.h"
#include "platform/db/Database.h"
#include "platform/db/RowStore.h"

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <malloc.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>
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

// Processor time of this process (every thread of it, not the database server's), in ms.
inline double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Resident memory of this process in KB (what the machine pays, freed memory the allocator
// keeps included).
inline long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The machine's load (the 1, 5 and 15 minute averages) and its processors, for the first and last
// lines of a benchmark: figures taken on a busy machine are read with it.
inline void printLoad(const char *when)
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3) load[0] = load[1] = load[2] = -1;
    std::printf("load %s: %.2f %.2f %.2f on %u processors\n", when, load[0], load[1], load[2],
                std::thread::hardware_concurrency());
    std::fflush(stdout);
}

// Busy threads for as long as the object lives: a side measured "under load" competes with them
// for every processor, as on a machine that others use. Their own processor time is counted apart,
// so that a side's processor time can leave it out.
class BusyThreads {
public:
    explicit BusyThreads(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                volatile quint64 x = 1;
                while (!m_stop.load(std::memory_order_relaxed)) x = x * 6364136223846793005ull + 1;
            });
    }
    ~BusyThreads()
    {
        m_stop = true;
        for (std::thread &t : m_threads) t.join();
    }
    // The processor time the busy threads have had so far, in ms.
    double cpuMs()
    {
        double sum = 0;
        for (std::thread &t : m_threads) {
            clockid_t clock;
            timespec ts;
            if (pthread_getcpuclockid(t.native_handle(), &clock) == 0 && clock_gettime(clock, &ts) == 0)
                sum += ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
        }
        return sum;
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// Processor time of this process less that of the busy threads (when there are any), in ms.
inline double cpuMsWithout(BusyThreads *busy) { return cpuMs() - (busy ? busy->cpuMs() : 0); }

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
