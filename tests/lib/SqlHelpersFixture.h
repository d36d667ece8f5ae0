#pragma once
// The scratch database of the SQL helper tests on either backend: a table AMOUNT_T of three rows
// (an amount with a thousands separator, a name with an apostrophe, a text with ":" and "?").

#include "lib/ZQFileUnit.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"

#include <gtest/gtest.h>
#include <memory>

class SqlHelpers : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        fixture = testsupport::TestDatabase::create(GetParam());
        fixture->exec("CREATE TABLE AMOUNT_T (ID INT NOT NULL PRIMARY KEY, NAME VARCHAR(20), TXT VARCHAR(20))");
        fixture->exec("INSERT INTO AMOUNT_T (ID, NAME, TXT) VALUES (1, 'Apple', '1,234.50')");
        fixture->exec("INSERT INTO AMOUNT_T (ID, NAME, TXT) VALUES (2, 'O''Brien', 'abc')");
        fixture->exec("INSERT INTO AMOUNT_T (ID, NAME, TXT) VALUES (3, 'a:b?c', '7')");
    }
    void TearDown() override { fixture.reset(); }
    std::unique_ptr<testsupport::TestDatabase> fixture;
    const QString D = DossaroSQLDataBase;
};

#define SQL_HELPERS_BOTH_BACKENDS()                                                                       \
    INSTANTIATE_TEST_SUITE_P(Backends, SqlHelpers, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL), \
                             [](const ::testing::TestParamInfo<db::Backend> &i) {                         \
                                 return std::string(i.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL"); \
                             })
