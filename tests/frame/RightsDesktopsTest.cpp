// Rights given on several desktops at once: two administrators ticking the same new right of the
// same user at the same moment both see their tick saved, and one row per right is kept.
#include "FrameTestSupport.h"

#include "frame/ZQChildUnit.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Desktops.h"
#include "tests/support/Responder.h"
#include "tests/support/SchemaDatabase.h"

using namespace frametest;

namespace {

// The parent test expects this many rows afterwards: 21 ticks per desktop, seven columns in three
// programs, must end up in three rows.
constexpr int Programs = 3;   // SYS_PROGRAM_TABLE's programs of group 1 the desktops tick

// Body of one desktop, started by name from the test below, so renaming it means changing the
// string passed to runDesktops. In an ordinary run it skips itself.
TEST(Rights_Desktop, TicksTheSameNewRights)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    auto database = testsupport::connectDesktopDatabase();
    testsupport::Responder responder;
    responder.setLenient(true);
    TZQChild child(nullptr);
    child.DataBaseName = DossaroSQLDataBase;
    for (int program = 1; program <= Programs; ++program) {
        for (int column = 0; column < 7; ++column) {
            // The label names the tick, for example "2 3" for program 2 and column 3, so the
            // desktops meet again before each SetRight instead of drifting apart after the first
            // one.
            testsupport::waitAtStartLine(QStringLiteral("%1 %2").arg(program).arg(column));
            try {
                child.SetRight(1, program, QStringLiteral("是"), column, QStringLiteral("C02"));
            } catch (const std::exception &e) {
                // A refusal becomes a reported line and the loop goes on, so the desktop still
                // reaches the remaining start lines. The parent fails on any such line.
                testsupport::report(QStringLiteral("refused %1 %2: %3").arg(program).arg(column).arg(QString::fromUtf8(e.what())));
            }
        }
    }
    // The responder is lenient, so a message box does not stop the desktop. Its text is reported
    // here and makes the parent's check for empty lines fail.
    for (const QString &text : responder.messageTexts())
        testsupport::report(QStringLiteral("told: ") + text);
}

class Rights : public testsupport::SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base set-up returns here as usual, so it has to be tested
        // before the database is used.
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // C02 starts without a right row, which makes the first tick of a program the one that has
        // to create it.
        addUser(QStringLiteral("C02"), QStringLiteral("clerk"), QStringLiteral("pw"), false);
    }
};

TEST_P(Rights, AdministratorsGivingTheSameNewRightAtOnceAreNotRefused)
{
    constexpr int desks = 5;
    const auto runs = testsupport::runDesktops(*scratch, QStringLiteral("Rights_Desktop.TicksTheSameNewRights"), desks);
    ASSERT_EQ(runs.size(), desks);
    for (const testsupport::DesktopRun &r : runs) {
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_TRUE(r.lines.isEmpty()) << r.lines.join(QLatin1Char('|')).toStdString();
    }
    // A row inserted twice by two desktops would raise this count above 3, even if no desktop had
    // been refused.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = 'C02'")), Programs);
    TZQChild child(nullptr);
    child.DataBaseName = DossaroSQLDataBase;
    for (int program = 1; program <= Programs; ++program) {
        for (int column = 0; column < 7; ++column) {
            QString value;
            child.GetRight(1, program, value, column, QStringLiteral("C02"));
            EXPECT_EQ(value, QStringLiteral("是")) << program << " " << column;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Rights, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const testing::TestParamInfo<db::Backend> &i) {
                             return std::string(i.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });

} // namespace
