/*
 * Creates a table, inserts a row and reads it back, first as joined text, then through an open
 * dataset's field types.
 */
#include "DbTestBase.h"

class Smoke : public DbTest {};

TEST_P(Smoke, CreateInsertSelect)
{
    exec("CREATE TABLE T (ID INT NOT NULL, NAME VARCHAR(10) NULL, D DATETIME NULL, CONSTRAINT PK_T PRIMARY KEY (ID))");
    exec("INSERT INTO T (ID, NAME, D) VALUES (1, 'abc', getdate())");
    // D is left out: getdate() differs on every run.
    EXPECT_EQ(rows("SELECT ID, NAME FROM T"), QStringList{"1|abc"});
    auto q = query("SELECT * FROM T");
    q->open();
    // Lower-case "d" must find the column created as D.
    EXPECT_EQ(q->fieldByName("d").dataType(), db::ftDateTime);
    EXPECT_EQ(q->fieldByName("name").dataType(), db::ftString);
    EXPECT_EQ(q->fieldByName("ID").fieldName(), "ID");
}

INSTANTIATE_DB_SUITE(Smoke);
