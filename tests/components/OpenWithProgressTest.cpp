// The opening of a TZQQuery behind the progress window: the count it tells, an empty result, a
// failing open that leaves no progress window or busy cursor behind.
#include "components/ZQQueryUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"
#include "tests/lib/SqlHelpersFixture.h"
#include "tests/support/Responder.h"

#include <QApplication>
#include <QWidget>

using testsupport::Responder;

namespace {

// A stand-in for the query component: its own close and open operations.
struct FakeZQQuery : db::Query {
    int closes = 0, opens = 0;
    void CloseData() { ++closes; close(); }
    void OpenData() { ++opens; open(); }
};

TEST_P(SqlHelpers, OpenWithProgressReportsTheCount)
{
    FakeZQQuery q;
    q.setDatabaseName(D);
    Responder r;
    r.message(ui::mrOk, QStringLiteral("共找到 3 个符合条件的纪录"));
    OpenWithProgress(q, "SELECT * FROM AMOUNT_T ORDER BY ID");
    EXPECT_EQ(q.opens, 1);
    EXPECT_EQ(q.closes, 1);
    EXPECT_TRUE(q.active());
    r.message(ui::mrOk, QStringLiteral("没有找到符合条件的纪录"));
    OpenWithProgress(q, "SELECT * FROM AMOUNT_T WHERE ID = 99");
    EXPECT_TRUE(q.active());
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(r.allAnswered());
    EXPECT_EQ(r.shown()[0].caption, QStringLiteral("提示信息"));
    // A failing open passes on, with the progress window gone and the cursor restored.
    EXPECT_THROW(OpenWithProgress(q, "SELECT * FROM NO_SUCH_TABLE"), core::DatabaseError);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_NE(w->windowTitle(), QStringLiteral("提示窗口"));
}


} // namespace

SQL_HELPERS_BOTH_BACKENDS();
