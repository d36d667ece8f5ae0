#pragma once
// One suite, two backends: tests derive from DbTest and are instantiated with
// INSTANTIATE_DB_SUITE(Name). PostgreSQL cases skip (or fail in CI) without the ./test server.

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

class DbTest : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL) REQUIRE_POSTGRES();
        fixture = testsupport::TestDatabase::create(GetParam());
    }
    void TearDown() override { fixture.reset(); }

    db::Database &database() { return fixture->database(); }
    int exec(const QString &sql) { return fixture->exec(sql); }
    bool sqlite() const { return GetParam() == db::Backend::SQLite; }

    // A query on the fixture's database with the given SQL.
    std::unique_ptr<db::Query> query(const QString &sql)
    {
        auto q = std::make_unique<db::Query>();
        q->setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
        q->sql().setText(sql);
        return q;
    }
    // Every row of a statement, fields joined by '|', rows in order.
    QStringList rows(const QString &sql)
    {
        auto q = query(sql);
        q->open();
        QStringList out;
        for (q->first(); !q->eof(); q->next()) {
            QStringList f;
            for (int i = 0; i < q->fieldCount(); ++i) f << q->field(i).asString();
            out << f.join(QLatin1Char('|'));
        }
        return out;
    }

    std::unique_ptr<testsupport::TestDatabase> fixture;
};

inline std::string backendLabel(const ::testing::TestParamInfo<db::Backend> &info)
{
    return info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL";
}

#define INSTANTIATE_DB_SUITE(Suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                         \
                             ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL), backendLabel)
