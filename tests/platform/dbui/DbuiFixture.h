#pragma once
// A SQLite scratch database with a small table of archives for the data-aware control tests.

#include "platform/db/Query.h"
#include "platform/dbui/DataSource.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Keys.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class DbuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = testsupport::TestDatabase::create(db::Backend::SQLite);
        db->exec("CREATE TABLE ARC (ID INT NOT NULL, TITLE VARCHAR(20) NULL, AMOUNT FLOAT NULL, "
                 "KIND VARCHAR(4) NULL, DONE VARCHAR(2) NULL, CONSTRAINT PK_ARC PRIMARY KEY (ID))");
        db->exec("CREATE TABLE KINDS (KIND_ID VARCHAR(4) NOT NULL, KIND_NAME VARCHAR(20) NULL, "
                 "CONSTRAINT PK_KINDS PRIMARY KEY (KIND_ID))");
        db->exec(QStringLiteral("INSERT INTO KINDS (KIND_ID, KIND_NAME) VALUES ('W', '文书')"));
        db->exec(QStringLiteral("INSERT INTO KINDS (KIND_ID, KIND_NAME) VALUES ('K', '会计')"));
        db->exec(QStringLiteral("INSERT INTO KINDS (KIND_ID, KIND_NAME) VALUES ('J', '基建')"));
        db->exec(QStringLiteral("INSERT INTO ARC (ID, TITLE, AMOUNT, KIND, DONE) VALUES (1, '年度报告', 10.5, 'W', '是')"));
        db->exec(QStringLiteral("INSERT INTO ARC (ID, TITLE, AMOUNT, KIND, DONE) VALUES (2, '会计凭证', 20.25, 'K', '否')"));
        db->exec(QStringLiteral("INSERT INTO ARC (ID, TITLE, AMOUNT, KIND, DONE) VALUES (3, '工程图纸', 4, 'J', '否')"));
    }
    void TearDown() override { db.reset(); }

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
        QApplication::setActiveWindow(w);
        (void)QTest::qWaitForWindowExposed(w);
        QApplication::processEvents();
    }

    std::unique_ptr<testsupport::TestDatabase> db;
};
