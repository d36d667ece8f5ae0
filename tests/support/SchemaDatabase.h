#pragma once
// A scratch archive database with the whole schema, made afresh for each test on each backend
// (PostgreSQL where the tests have a server): the base of the tests whose desktops share it.

#include "lib/SchemaUnit.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

class SchemaDatabaseTest : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        scratch = TestDatabase::create(GetParam());
        ASSERT_TRUE(CreateSchema(scratch->database()));
    }
    std::unique_ptr<TestDatabase> scratch;
};

} // namespace testsupport
