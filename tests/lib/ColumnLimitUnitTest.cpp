// Column widths come from the schema's own statements; a box limited to a column takes what the
// column holds, in GBK bytes.
#include "lib/ColumnLimitUnit.h"
#include "platform/ui/Controls.h"
#include "tests/support/Keys.h"

#include <QApplication>
#include <gtest/gtest.h>

TEST(ColumnLimit, WidthsOfSchemaColumns)
{
    struct Case { const char *table, *column; int width; };
    const Case cases[] = {
        {"SYS_COMPANY_TABLE", "COMPANY_NAME", 40},
        {"SYS_COMPANY_TABLE", "COMPANY_ID", 6},
        {"SYS_USER_TABLE", "USE_ID", 6},
        {"SYS_USER_TABLE", "USE_NAME", 20},
        {"SYS_USER_TABLE", "CREATE_NAME", 10},
        {"sys_user_table", "use_name", 20},         // names compare without regard to case
        {"SYS_USER_TABLE", "SYS_USER", 2},           // CHAR(n)
        {"SYS_USER_TABLE", "NAME", 0},               // only whole column names match
        {"SYS_USER_TABLE", "CREATE_DATE", 0},        // no text column
        {"SYS_COMPOSE_TABLE", "COMPOSE_ID", 0},
        {"SYS_USER_TABLE", "NO_SUCH_COLUMN", 0},
        {"NO_SUCH_TABLE", "USE_ID", 0},
        {"ZQ_TARCHIVE_MASTER_TABLE_INDEX", "ARCHIVE_ID", 0},   // an index is no table
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColumnWidth(QString::fromLatin1(c.table), QString::fromLatin1(c.column)), c.width)
            << c.table << "." << c.column;
}

TEST(ColumnLimit, BoxesTakeWhatTheColumnHolds)
{
    ui::Edit edit;
    EXPECT_EQ(LimitToColumn(&edit, QStringLiteral("SYS_USER_TABLE"), QStringLiteral("USE_ID")), 6);
    EXPECT_EQ(edit.maxBytes(), 6);
    edit.show();
    edit.setFocus();
    testsupport::typeText(&edit, QStringLiteral("管理员甲"));
    EXPECT_EQ(edit.text(), QStringLiteral("管理员"));

    ui::ComboBox combo;
    EXPECT_EQ(LimitToColumn(&combo, QStringLiteral("SYS_USER_TABLE"), QStringLiteral("USE_NAME")), 20);
    combo.setText(QString(11, QChar(0x6863)));
    EXPECT_EQ(combo.text(), QString(10, QChar(0x6863)));

    // A wrong name leaves the box without a limit.
    ui::Edit other;
    EXPECT_EQ(LimitToColumn(&other, QStringLiteral("SYS_USER_TABLE"), QStringLiteral("USE_NAMES")), 0);
    EXPECT_EQ(other.maxBytes(), 0);
}
