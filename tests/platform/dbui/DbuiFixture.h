/*
 * Gives each test a new database with three archives and three kinds, in the backend named by the
 * test's parameter. Queries reach it by database name and not through the db member, so they can
 * be opened only between SetUp and TearDown. Queries held by a test's local variables are gone
 * before TearDown drops the database.
 */
#pragma once
// A scratch database (SQLite, and PostgreSQL when ./test runs one) with a small table of
// archives for the data-aware control tests.

#include "platform/db/Query.h"
#include "platform/dbui/DataSource.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Keys.h"
#include "tests/support/Postgres.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class DbuiTest : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        db = testsupport::TestDatabase::create(GetParam());
        db->exec("CREATE TABLE ARC (ID INT NOT NULL, TITLE VARCHAR(20) NULL, AMOUNT FLOAT NULL, "
                 "KIND VARCHAR(4) NULL, DONE VARCHAR(2) NULL, CONSTRAINT PK_ARC PRIMARY KEY (ID))");
        db->exec("CREATE TABLE KINDS (KIND_ID VARCHAR(4) NOT NULL, KIND_NAME VARCHAR(20) NULL, "
                 "CONSTRAINT PK_KINDS PRIMARY KEY (KIND_ID))");
        // Inserted as W, K, J, so a list sorted by key differs from the order of insertion.
        db->exec(QStringLiteral("INSERT INTO KINDS (KIND_ID, KIND_NAME) VALUES ('W', '文书')"));
        db->exec(QStringLiteral("INSERT INTO KINDS (KIND_ID, KIND_NAME) VALUES ('K', '会计')"));
        db->exec(QStringLiteral("INSERT INTO KINDS (KIND_ID, KIND_NAME) VALUES ('J', '基建')"));
        // Tests rely on these values: the amounts add up to 34.75, and record 1 alone is marked 是.
        db->exec(QStringLiteral("INSERT INTO ARC (ID, TITLE, AMOUNT, KIND, DONE) VALUES (1, '年度报告', 10.5, 'W', '是')"));
        db->exec(QStringLiteral("INSERT INTO ARC (ID, TITLE, AMOUNT, KIND, DONE) VALUES (2, '会计凭证', 20.25, 'K', '否')"));
        db->exec(QStringLiteral("INSERT INTO ARC (ID, TITLE, AMOUNT, KIND, DONE) VALUES (3, '工程图纸', 4, 'J', '否')"));
    }
    void TearDown() override { db.reset(); }

    // The caller owns the query. Pass live as false for one that is just read.
    std::unique_ptr<db::Query> openQuery(const QString &sql, bool live = true)
    {
        auto q = std::make_unique<db::Query>();
        q->setDatabaseName(QStringLiteral("DossaroSQLDataBase"));
        q->sql().setText(sql);
        q->setRequestLive(live);
        q->open();
        return q;
    }

    static void showAndActivate(QWidget *w)
    {
        w->show();
        // Keyboard focus needs an active window; the events run last deliver what activation
        // queued.
        QApplication::setActiveWindow(w);
        (void)QTest::qWaitForWindowExposed(w);
        QApplication::processEvents();
    }

    std::unique_ptr<testsupport::TestDatabase> db;
};

inline std::string dbuiBackendLabel(const ::testing::TestParamInfo<db::Backend> &info)
{
    // GoogleTest appends this to the test name and accepts letters, digits and underscores there.
    return info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL";
}

#define INSTANTIATE_DBUI_SUITE()                                                                \
    INSTANTIATE_TEST_SUITE_P(Backends, DbuiTest,                                                \
                             ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),   \
                             dbuiBackendLabel)
