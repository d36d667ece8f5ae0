// Typing into the data-aware edit stops at the column's width in GBK bytes, on both database
// engines (PostgreSQL keeps the widths in the columns' width checks, not in the result).
#include "components/ZQEditUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "platform/dbui/DataSource.h"
#include "platform/ui/Form.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Keys.h"
#include "tests/support/Postgres.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs each case on a new database of the backend under test, with one row to edit.
class TextWidthLimit : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        t = testsupport::TestDatabase::create(GetParam());
        t->exec(QStringLiteral("CREATE TABLE T_WIDTH (ITEM_ID VARCHAR(10) NOT NULL PRIMARY KEY, "
                               "KIND VARCHAR(4), TITLE CHAR(6), AMOUNT NUMERIC(12,2))"));
        t->exec(QStringLiteral("INSERT INTO T_WIDTH (ITEM_ID, KIND, TITLE, AMOUNT) VALUES ('1', 'ab', 'cd', 1)"));
    }
    std::unique_ptr<testsupport::TestDatabase> t;
};

TEST_P(TextWidthLimit, EditsStopAtTheColumnWidthInGbkBytes)
{
    struct Case {
        const char *sql;
        const char *field;
        int size;
        const char *typed;
        const char *kept;
    };
    // A Chinese character takes two bytes in GBK. 文书档 is six bytes and stops at four; a文书 stops at
    // three, because the next character would need a fifth byte and is never split. The queries
    // vary the table's letter case, an alias and a condition, through which the width must still
    // be found.
    const Case cases[] = {
        {"SELECT * FROM T_WIDTH", "KIND", 4, "文书档", "文书"},
        {"SELECT * FROM T_WIDTH", "KIND", 4, "a文书", "a文"},
        {"SELECT ITEM_ID, TITLE FROM t_width", "TITLE", 6, "abcd文书", "abcd文"},
        {"SELECT A.ITEM_ID, A.KIND FROM T_WIDTH A WHERE A.ITEM_ID = '1'", "KIND", 4, "abcde", "abcd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        db::Query q;
        q.setDatabaseName(DossaroSQLDataBase);
        q.sql().setText(QString::fromUtf8(c.sql));
        // Asked for before opening, so that the result can be edited through the control.
        q.setRequestLive(true);
        q.open();
        EXPECT_EQ(q.fieldByName(QString::fromUtf8(c.field)).size(), c.size);
        dbui::DataSource ds;
        ds.setDataSet(&q);
        ui::Form form;
        auto *edit = new TZQDBEdit(&form);
        edit->setDataSource(&ds);
        edit->setDataField(QString::fromUtf8(c.field));
        form.show();
        QApplication::setActiveWindow(&form);
        (void)QTest::qWaitForWindowExposed(&form);
        q.edit();
        edit->setFocus();
        // The old value is selected so that typing replaces it; otherwise its bytes would count
        // towards the width.
        edit->selectAll();
        testsupport::typeText(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.kept));
        // Drops the typed text, so the next case finds the row unchanged. The edit and the source
        // are then unhooked while the query still exists.
        q.cancel();
        edit->setDataSource(nullptr);
        ds.setDataSet(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, TextWidthLimit, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const auto &info) {
                             return info.param == db::Backend::SQLite ? std::string("SQLite") : std::string("PostgreSQL");
                         });

} // namespace
