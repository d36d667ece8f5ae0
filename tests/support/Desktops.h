#pragma once
// Several desktops on one database: copies of the running test program, each running one test
// of it (the desktop's part) on the scratch database of the calling test, started together and
// released at once from a start line, so that their saves overlap as the office's do.
//
//   // the calling test
//   auto runs = testsupport::runDesktops(*scratch, "Numbers_Desktop.Saves", 6,
//                                        [](int i) { return QStringList{"SCOPE=S" + QString::number(i % 2)}; });
//   for (const auto &run : runs) EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
//
//   // the desktop's part, a test of the same program
//   TEST(Numbers_Desktop, Saves)
//   {
//       if (!testsupport::isDesktop()) GTEST_SKIP() << "a desktop of a test with several";
//       auto database = testsupport::connectDesktopDatabase();   // "DossaroSQLDataBase"
//       ...
//       testsupport::waitAtStartLine();
//       testsupport::report("saved " + id);                       // a line of run.lines
//   }

#include "tests/support/DbFixtures.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace testsupport {

struct DesktopRun {
    int exitCode = -1;
    QString output;       // everything the desktop wrote
    QStringList lines;    // what it reported, in order
};

// Runs `count` desktops (the test `test` of this program) on the scratch database; settings(i)
// gives desktop i its own NAME=VALUE settings. Waits until every one ended (at most two minutes).
QList<DesktopRun> runDesktops(TestDatabase &scratch, const QString &test, int count,
                              const std::function<QStringList(int)> &settings = {});

// In a desktop: true; its setting (empty when not given); its number (0 ... count - 1).
bool isDesktop();
QString desktopSetting(const QString &name);
int desktopIndex();
// The scratch database of the calling test, connected under that database name.
std::unique_ptr<db::Database> connectDesktopDatabase(const QString &databaseName = QStringLiteral("DossaroSQLDataBase"));
// Waits until every desktop of the run reached this line (each line `name` once per run).
void waitAtStartLine(const QString &name = QStringLiteral("start"));
// A line for the calling test.
void report(const QString &line);
// Another desktop's change saved while the others run: the statement runs in a transaction that
// stays open until every desktop reached the start line and `milliseconds` more went by, then it
// is committed and "committed" reported.
void holdChangeAcrossStartLine(db::Database &database, const QString &sql, int milliseconds);
// In a desktop given ROLE=review: the review of archive record `recordId` (status 已审核, reviewer
// 李审核) held across the start line for 800 ms as holdChangeAcrossStartLine holds it, and true
// (the desktop's part ends there); false in any other desktop.
bool holdReviewWhenAsked(db::Database &database, const QString &recordId);
// The same in a desktop given ROLE=delete for the deletion of archive record `recordId` (its row
// alone, locked as the archive window's deletion locks it).
bool holdArchiveDeletionWhenAsked(db::Database &database, const QString &recordId);
// The calling test's side of them: two desktops of `test`, desktop 0 given ROLE=`holder` (it
// holds the change: "review" or "delete") and desktop 1 ROLE=`role` (it acts meanwhile), both
// also `settings`. Both must end cleanly and the holder report "committed" (failures of the
// calling test otherwise); gives the acting desktop's run.
DesktopRun runBesideAHeldChange(TestDatabase &scratch, const QString &test, const QString &holder, const QString &role,
                                const QStringList &settings = {});
inline DesktopRun runBesideAHeldReview(TestDatabase &scratch, const QString &test, const QString &role,
                                       const QStringList &settings = {})
{
    return runBesideAHeldChange(scratch, test, QStringLiteral("review"), role, settings);
}

} // namespace testsupport
