/*
 * Builds the state a window test starts from and reads the database back around the window under
 * test. The free helpers run their SQL through the global DossaroSQLDataBase, not through the
 * fixture's own member, so they belong after the schema exists; SetUp first uses them right after
 * CreateSchema. A test then seeds rows, queues the expected answers on guard, clicks, and compares
 * rows. The suite is run once per backend through the macro at the end.
 */
#pragma once
// Shared by the administration window tests: a scratch database with the schema on either
// backend, a logged-on administrator, and small helpers to read rows back and to answer the
// option dialogs.

#include "lib/PasswordHashUnit.h"
#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Keys.h"
#include "tests/support/Responder.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace admintest {

// Each round handles what is pending for up to 10 ms and does not wait for more, so later rounds
// pick up events that earlier ones posted.
inline void pump(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Trimmed, so a value padded to its column width still equals the plain literal.
inline QString text(const QString &sql, const SqlParams &params = {})
{
    return QueryValue(DossaroSQLDataBase, sql, params).trimmed();
}

inline int count(const QString &sql, const SqlParams &params = {})
{
    return int(QueryNumber(DossaroSQLDataBase, sql, params));
}

// Reads field 0 of each row in the order the query delivers; a test that depends on order needs an
// ORDER BY.
inline QStringList column(const QString &sql, const SqlParams &params = {})
{
    QStringList out;
    std::unique_ptr<db::Query> q = OpenSql(DossaroSQLDataBase, sql, params);
    for (q->first(); !q->eof(); q->next())
        out << q->field(0).asString().trimmed();
    return out;
}

// A failed statement is recorded as a fatal failure but returns from this helper alone; the caller
// runs on.
inline void exec(const QString &sql, const SqlParams &params = {})
{
    ASSERT_TRUE(ExecSql(DossaroSQLDataBase, sql, params)) << sql.toStdString();
}

inline void addUser(const QString &id, const QString &name, const QString &password, bool system)
{
    exec(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                        "VALUES (:ID, :NAME, :PW, :SYS, '有效')"),
         {{QStringLiteral("ID"), id}, {QStringLiteral("NAME"), name}, {QStringLiteral("PW"), HashPassword(password)},
          {QStringLiteral("SYS"), system ? QStringLiteral("是") : QStringLiteral("否")}});
}

// Every right of every program for the user.
inline void grantAll(const QString &user)
{
    exec(QStringLiteral("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, DElETE_RIGHT, "
                        "BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) SELECT :USER, COMPOSE_ID, PROGRAM_ID, "
                        "'是', '是', '是', '是', '是', '是', '是' FROM SYS_PROGRAM_TABLE"),
         {{QStringLiteral("USER"), user}});
}

// Answers an option dialog (a radio group and an OK button) with the 1-based item, or closes
// it without a choice (item 0).
inline std::function<int(QDialog *)> chooseOption(int item)
{
    // Item 1 is the first radio button in findChildren order. The click runs the form's own OK
    // handler, which is why mrNone is returned afterwards.
    return [item](QDialog *d) {
        const QList<QRadioButton *> radios = d->findChildren<QRadioButton *>();
        if (item == 0)
            return int(ui::mrCancel);
        EXPECT_GE(radios.size(), item);
        radios.value(item - 1)->setChecked(true);
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("确定")) {
                b->click();
                break;
            }
        return int(ui::mrNone);   // the form's own result
    };
}

// Derived fixtures free their windows before calling this TearDown, which drops the database.
class AdminTest : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        InitSessionGlobals();
        database = testsupport::TestDatabase::create(GetParam());
        ASSERT_TRUE(CreateSchema(database->database()));
        addUser(QStringLiteral("A01"), QStringLiteral("张管理"), QStringLiteral("admin1"), true);
        grantAll(QStringLiteral("A01"));
        CurrentUserId = QStringLiteral("A01");
        CurrentUserName = QStringLiteral("张管理");
        IsSystemAdmin = true;
        CurrentDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    }
    void TearDown() override { database.reset(); }
    testsupport::Responder guard;   // an unexpected box fails the test instead of waiting
    std::unique_ptr<testsupport::TestDatabase> database;
};

// googletest accepts only letters, digits and underscores in these names.
inline std::string backendName(const ::testing::TestParamInfo<db::Backend> &i)
{
    return i.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL";
}

} // namespace admintest

// Without this line googletest reports the TEST_P suite as uninstantiated instead of running it.
#define ADMIN_BOTH_BACKENDS(Suite)                                                                          \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL), \
                             admintest::backendName)
