// The splash of both programs stays its full 3000 ms and waits asleep, events still flowing.
#include "frame/ShowFormUnit.h"

#include <QElapsedTimer>
#include <QTimer>
#include <ctime>
#include <gtest/gtest.h>

namespace {

double processCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

TEST(Splash, StaysItsFullTimeAndWaitsAsleep)
{
    TShowForm *splash = ui::createForm<TShowForm>(nullptr);
    int ticks = 0;
    QTimer other;   // another timer of the program keeps firing meanwhile
    QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start(100);
    QElapsedTimer shown;
    shown.start();
    const double cpuBefore = processCpuMs();
    splash->show();
    splash->WaitForTimer();
    const qint64 waited = shown.elapsed();
    const double cpu = processCpuMs() - cpuBefore;
    EXPECT_GE(waited, 3000);
    // spinning through the event loop costs the whole wait in processor time; sleeping, a little
    EXPECT_LT(cpu, 1000.0) << "the wait kept a processor busy";
    EXPECT_GE(ticks, 20);
    EXPECT_FALSE(splash->tmMainTimer->enabled());
    splash->free();
}

} // namespace
