/*
 * Lets a frame test open child windows without the real ones, drive Qt's event loop by hand and
 * seed or count rows. The database helpers all go through DossaroSQLDataBase, so a test must have
 * that connection and its schema ready first. Their ASSERT_TRUE leaves only the helper: the test
 * is marked failed but runs on.
 */
#pragma once
// Shared by the frame tests: stand-in child windows under the class names the menu opens, and
// small database helpers.

#include "frame/MainFormUnit.h"
#include "frame/ZQBaseFormUnit.h"
#include "lib/PasswordHashUnit.h"
#include "lib/ZQFun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

// Stand-ins for the windows of the other parts: plain base forms that remember their preset.
class TArchiveForm : public TZQBaseForm {
public:
    using TZQBaseForm::TZQBaseForm;
    TChildWindowPreset Preset;
};
class TQueryArchiveLendForm : public TZQBaseForm {
public:
    using TZQBaseForm::TZQBaseForm;
    TChildWindowPreset Preset;
};

namespace frametest {

// T needs a public Preset member, which receives a copy of what the menu passed. The factory keeps
// the made pointer, so the counter must outlive it; null means no counting.
template <class T> TChildWindowFactory standIn(int *made = nullptr)
{
    return [made](QWidget *owner, const TChildWindowPreset &preset) -> TZQBaseForm * {
        auto *f = ui::createForm<T>(owner);
        f->Preset = preset;
        f->setClientSize(400, 300);
        if (made)
            ++*made;
        return f;
    };
}

// The condition is tested first, so one that already holds returns true without handling events.
// False comes once more than ms milliseconds have passed.
inline bool pumpUntil(const std::function<bool()> &condition, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The short sleep keeps the wait from spinning at full load when no events are pending.
        QThread::msleep(2);
    }
    return true;
}

// Does not wait for events to arrive, so with an empty queue it returns almost at once; use
// pumpUntil for anything that takes time.
inline void pump(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

inline void addUser(const QString &id, const QString &name, const QString &password, bool system)
{
    ASSERT_TRUE(ExecSql(DossaroSQLDataBase,
        QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                       "VALUES (:ID, :NAME, :PW, :SYS, :STOP)"),
        {{QStringLiteral("ID"), id}, {QStringLiteral("NAME"), name}, {QStringLiteral("PW"), HashPassword(password)},
         {QStringLiteral("SYS"), system ? QStringLiteral("是") : QStringLiteral("否")},
         {QStringLiteral("STOP"), QStringLiteral("有效")}}));
}

// Browse has its own value; the other six rights all share others.
inline void addRight(const QString &user, int group, int program, const QString &browse,
                     const QString &others = QStringLiteral("否"))
{
    ASSERT_TRUE(ExecSql(DossaroSQLDataBase,
        QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, DElETE_RIGHT, "
                       "BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) VALUES (:U, :G, :P, :O, :O, :O, :B, :O, :O, :O)"),
        {{QStringLiteral("U"), user}, {QStringLiteral("G"), group}, {QStringLiteral("P"), program},
         {QStringLiteral("B"), browse}, {QStringLiteral("O"), others}}));
}

inline int count(const QString &sql, const SqlParams &params = {})
{
    return int(QueryNumber(DossaroSQLDataBase, sql, params));
}

} // namespace frametest
