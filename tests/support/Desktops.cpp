/*
 * Runs copies of the current test program side by side on one scratch database and collects what
 * they report. The calling test hands each copy its number, the connection parameters and a shared
 * folder through environment variables, which the copy reads back with variable(). Copies wait for
 * each other by putting marker files in that folder, and answer with marked lines on standard
 * output that are picked out after they end. The hold functions build on this to keep a
 * transaction open in one copy while another acts.
 */
#include "tests/support/Desktops.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>

namespace testsupport {

namespace {

const char *const DesktopVariable = "DOSSARO_TEST_DESKTOP";
const QString ReportMark = QStringLiteral("desktop> ");

QString variable(const QString &name)
{
    return qEnvironmentVariable((QStringLiteral("DOSSARO_TEST_DESKTOP_") + name).toLocal8Bit().constData());
}

} // namespace

// All processes are started before the first is waited for, so they overlap. The results come back
// in index order, whichever desktop ends first.
QList<DesktopRun> runDesktops(TestDatabase &scratch, const QString &test, int count,
                              const std::function<QStringList(int)> &settings)
{
    QTemporaryDir lines;
    if (!lines.isValid())
        throw std::runtime_error("no temporary folder for the start lines");
    // The desktops' temporary folders (their test homes, the files they make) live in one of the
    // run's, which goes when the run ends: a desktop that was killed or died leaves nothing behind.
    QTemporaryDir temps;
    if (!temps.isValid())
        throw std::runtime_error("no temporary folder for the desktops");
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < count; ++i) {
        // Each desktop gets settings and data folders of its own from the test main.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(DesktopVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("TMPDIR"), temps.path());
        auto set = [&env](const QString &name, const QString &value) {
            env.insert(QStringLiteral("DOSSARO_TEST_DESKTOP_") + name, value);
        };
        set(QStringLiteral("INDEX"), QString::number(i));
        set(QStringLiteral("COUNT"), QString::number(count));
        set(QStringLiteral("LINES"), lines.path());
        set(QStringLiteral("ALIASES"), scratch.aliasStorePath());
        set(QStringLiteral("ALIAS"), scratch.aliasName());
        set(QStringLiteral("PARAMS"), scratch.params(scratch.physicalName()).join(QLatin1Char('\n')));
        if (settings)
            for (const QString &s : settings(i)) {
                const int eq = s.indexOf(QLatin1Char('='));
                // Entries without a name or without an equals sign are skipped. Only the first
                // sign splits, so "A=b=c" sets A to "b=c".
                if (eq <= 0)
                    continue;
                set(QStringLiteral("SET_") + s.left(eq), s.mid(eq + 1));
            }
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        // Error output is merged in, so a failure message printed there also reaches run.output.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=") + test, QStringLiteral("--gtest_brief=1")});
        processes.push_back(std::move(p));
    }
    QList<DesktopRun> runs;
    for (auto &p : processes) {
        DesktopRun run;
        // The limit of 120 seconds applies to each wait in turn. A desktop that exceeds it is
        // killed, and what it wrote until then is still read.
        if (!p->waitForFinished(120000)) {
            p->kill();
            p->waitForFinished(5000);
        }
        run.output = QString::fromUtf8(p->readAll());
        // A crashed or killed desktop gets -1, so it cannot pass for one that ended with 0.
        run.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        for (const QString &line : run.output.split(QLatin1Char('\n')))
            if (line.startsWith(ReportMark))
                run.lines << line.mid(ReportMark.size()).trimmed();
        runs << run;
    }
    return runs;
}

bool isDesktop()
{
    return qEnvironmentVariableIsSet(DesktopVariable);
}

QString desktopSetting(const QString &name)
{
    return variable(QStringLiteral("SET_") + name);
}

int desktopIndex()
{
    // Outside a desktop the variable is unset and this gives 0, the same as the first desktop.
    return variable(QStringLiteral("INDEX")).toInt();
}

std::unique_ptr<db::Database> connectDesktopDatabase(const QString &databaseName)
{
    auto d = std::make_unique<db::Database>();
    d->setAliasStorePath(variable(QStringLiteral("ALIASES")));
    d->setAliasName(variable(QStringLiteral("ALIAS")));
    d->setDatabaseName(databaseName);
    // Undoes the joining by line breaks in runDesktops, giving one parameter per entry.
    d->setParams(variable(QStringLiteral("PARAMS")).split(QLatin1Char('\n')));
    d->open();
    return d;
}

// Each desktop leaves a file named after the line and its index, then polls until there are as
// many as desktops: with two, start.0 and start.1 release both. The files stay until the run ends,
// so a second wait on the same name would not hold anyone.
void waitAtStartLine(const QString &name)
{
    const QDir folder(variable(QStringLiteral("LINES")));
    const int count = variable(QStringLiteral("COUNT")).toInt();
    QFile mark(folder.filePath(name + QLatin1Char('.') + QString::number(desktopIndex())));
    mark.open(QIODevice::WriteOnly);
    mark.close();
    // After 60 seconds the desktop goes on regardless, so one that died early does not block the
    // others for good.
    const QDeadlineTimer deadline(60000);
    while (folder.entryList({name + QStringLiteral(".*")}, QDir::Files).size() < count && !deadline.hasExpired())
        QThread::msleep(2);
}

void report(const QString &line)
{
    std::fputs((ReportMark + line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    // Flushed at once, so the line is not lost in the buffer if the desktop is killed later.
    std::fflush(stdout);
}

void holdChangeAcrossStartLine(db::Database &database, const QString &sql, int milliseconds)
{
    database.startTransaction();
    // The statement runs before the start line, so its locks are already held when the other
    // desktops are released.
    database.execute(sql);
    waitAtStartLine();
    QThread::msleep(milliseconds);
    database.commit();
    // Reached only if the commit did not throw, which is what lets the calling test rely on this
    // line.
    report(QStringLiteral("committed"));
}

bool holdReviewWhenAsked(db::Database &database, const QString &recordId)
{
    if (desktopSetting(QStringLiteral("ROLE")) != QLatin1String("review"))
        return false;
    // the id is a test's own literal
    holdChangeAcrossStartLine(database,
                              QStringLiteral("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '已审核', VERIFY_NAME = '李审核' "
                                             "WHERE ARCHIVE_RECORD_ID = '%1'").arg(recordId),
                              800);
    return true;
}

bool holdArchiveDeletionWhenAsked(db::Database &database, const QString &recordId)
{
    if (desktopSetting(QStringLiteral("ROLE")) != QLatin1String("delete"))
        return false;
    // the id is a test's own literal
    holdChangeAcrossStartLine(
        database, QStringLiteral("DELETE FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = '%1'").arg(recordId), 800);
    return true;
}

// Desktop 0 holds and desktop 1 acts. The shared settings follow ROLE in the list and a later
// value replaces an earlier one, so they should not contain a ROLE of their own.
DesktopRun runBesideAHeldChange(TestDatabase &scratch, const QString &test, const QString &holder, const QString &role,
                                const QStringList &settings)
{
    const QList<DesktopRun> runs = runDesktops(scratch, test, 2, [&](int i) {
        return QStringList{QStringLiteral("ROLE=") + (i == 0 ? holder : role)} + settings;
    });
    EXPECT_EQ(runs.size(), 2);
    // EXPECT_EQ does not stop the function, so this return protects the indexing below.
    if (runs.size() != 2)
        return {};
    for (const DesktopRun &r : runs)
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(runs[0].lines, QStringList{QStringLiteral("committed")}) << runs[0].output.toStdString();
    return runs[1];
}

} // namespace testsupport
