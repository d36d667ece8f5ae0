// Numbers drawn by several desktops at once: the lock keys of the numbering scopes, the locks
// held until the transaction ends, and the workstation numbers of computers started together
// (processes of their own), each once.

#include "lib/NumberingLockUnit.h"

#include "lib/SchemaUnit.h"
#include "platform/core/Exceptions.h"
#include "lib/ZQFun.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Desktops.h"
#include "tests/support/Postgres.h"

#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Checks that numbers stay unique when several connections or processes draw them at once. The
// tests go from the lock key of a scope, through the transaction that holds such locks, to the
// workstation numbers drawn under them. The parameterized ones run on SQLite and PostgreSQL, each
// with a fresh database, and use a second connection as the rival desktop. The last one starts
// this test program's own desktop test in several processes and compares what they report.
std::string backendName(const ::testing::TestParamInfo<db::Backend> &info)
{
    return info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// Each test gets its own database holding just the empty table of computer numbers, so the first
// number drawn can be expected to be 1.
class Numbering : public ::testing::TestWithParam<db::Backend> {
public:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        scratch = testsupport::TestDatabase::create(GetParam());
        scratch->exec(SchemaStatement(QStringLiteral("ZQ_COMPUTER_ID_TABLE")));
    }
    std::unique_ptr<testsupport::TestDatabase> scratch;
};

} // namespace

TEST(NumberingLockKey, OneKeyPerScopeInEveryProgram)
{
    // Fixed: another program (another build) must take the same lock for the same scope.
    EXPECT_EQ(NumberingLockKey(QStringLiteral("ZQ_COMPUTER_ID_TABLE")), NumberingLockKey(QStringLiteral("ZQ_COMPUTER_ID_TABLE")));
    // The comparison above would also pass with a hash seeded anew in each process; the literal
    // pins the value across processes and builds. A changed key calculation would let two builds
    // number the same scope under different locks.
    EXPECT_EQ(NumberingLockKey(QStringLiteral("ZQ_COMPUTER_ID_TABLE")), Q_INT64_C(-397925624401913142));
    // Four scopes must give four keys, even where they differ only in the last digit, as G001 and
    // G002 do; equal keys would make unrelated scopes wait for each other.
    QSet<qint64> keys;
    for (const char *scope : {"ZQ_ARCHIVE_MASTER_TABLE|ARCHIVE_ID|", "ZQ_ARCHIVE_MASTER_TABLE|ARCHIVE_ID|ANDARCHIVE_TYPE_ID=?|G001",
                              "ZQ_ARCHIVE_MASTER_TABLE|ARCHIVE_ID|ANDARCHIVE_TYPE_ID=?|G002", "档案|编号"})
        keys.insert(NumberingLockKey(QString::fromUtf8(scope)));
    EXPECT_EQ(keys.size(), 4);
}

TEST_P(Numbering, TheLockOfAScopeWaitsForTheTransactionThatHoldsIt)
{
    // A second connection is needed because PostgreSQL grants an advisory lock again to the
    // session that already holds it, so asking through the first one would prove nothing.
    auto other = scratch->connectAgain(QStringLiteral("OtherDesktop"));
    db::Database &mine = scratch->database();
    {
        TNumberingTransaction held(mine, {QStringLiteral("SCOPE A")});
        EXPECT_TRUE(held.Own());
        if (GetParam() == db::Backend::PostgreSQL) {
            // Another scope goes on at once; the same one is not to be had until the commit.
            TNumberingTransaction elsewhere(*other, {QStringLiteral("SCOPE B")});
            elsewhere.Commit();
            // The try function answers false at once where the ordinary lock call would wait. A
            // lock it did get would last until the end of this transaction, hence the rollback
            // after each probe.
            other->startTransaction();
            EXPECT_FALSE(other->queryValue(QStringLiteral("SELECT pg_try_advisory_xact_lock(:K)"),
                                           {{QStringLiteral("K"), NumberingLockKey(QStringLiteral("SCOPE A"))}})
                             .toBool());
            other->rollback();
        } else {
            // The whole file is held: another desktop's write waits (here: gives up after its time-out).
            EXPECT_TRUE(mine.inTransaction());
        }
        held.Commit();
        EXPECT_FALSE(mine.inTransaction());
    }
    {
        // Inside the caller's transaction: the locks join it, its end is the caller's.
        mine.startTransaction();
        {
            TNumberingTransaction joined(mine, {QStringLiteral("SCOPE A")});
            EXPECT_FALSE(joined.Own());
        }
        // The joined object is gone without a commit, yet the transaction and its lock remain;
        // only the rollback below ends them.
        EXPECT_TRUE(mine.inTransaction());
        if (GetParam() == db::Backend::PostgreSQL) {
            other->startTransaction();
            EXPECT_FALSE(other->queryValue(QStringLiteral("SELECT pg_try_advisory_xact_lock(:K)"),
                                           {{QStringLiteral("K"), NumberingLockKey(QStringLiteral("SCOPE A"))}})
                             .toBool());
            other->rollback();
        }
        mine.rollback();
    }
    // Left without a commit: rolled back, the lock given back.
    {
        TNumberingTransaction dropped(mine, {QStringLiteral("SCOPE A")});
        mine.execute(QStringLiteral("INSERT INTO ZQ_COMPUTER_ID_TABLE (COMPUTER_NAME, COMPUTER_ID) VALUES ('dropped', 1)"));
    }
    EXPECT_FALSE(mine.inTransaction());
    // Counted over the other connection, which sees committed rows only: 0 shows that the insert
    // went away with the dropped transaction.
    EXPECT_EQ(other->queryValue(QStringLiteral("SELECT COUNT(*) FROM ZQ_COMPUTER_ID_TABLE")).toInt(), 0);
    if (GetParam() == db::Backend::PostgreSQL) {
        other->startTransaction();
        EXPECT_TRUE(other->queryValue(QStringLiteral("SELECT pg_try_advisory_xact_lock(:K)"),
                                      {{QStringLiteral("K"), NumberingLockKey(QStringLiteral("SCOPE A"))}})
                        .toBool());
        other->rollback();
    }
}

TEST_P(Numbering, ALockHeldTooLongIsGivenUpWithTheDatabasesError)
{
    if (GetParam() != db::Backend::PostgreSQL)
        GTEST_SKIP() << "SQLite gives up its write lock after its busy time-out";
    auto other = scratch->connectAgain(QStringLiteral("OtherDesktop"));
    TNumberingTransaction held(scratch->database(), {QStringLiteral("SCOPE A")});
    // Shortened so that the test does not sit out the full wait. The setting belongs to no
    // connection, so it is put back to 15000 at the end for the tests that follow.
    SetNumberingLockWait(200);
    auto waitedFor = [&] {
        return other->queryValue(QStringLiteral("SELECT current_setting('lock_timeout')")).toString();
    };
    const QString usual = waitedFor();
    EXPECT_THROW(TNumberingTransaction(*other, {QStringLiteral("SCOPE B"), QStringLiteral("SCOPE A")}),
                 core::DatabaseError);
    // C++ runs no destructor for an object whose constructor threw, so the constructor itself must
    // have ended the transaction it began. SCOPE B was free and only SCOPE A was held, so one busy
    // scope fails the whole set.
    EXPECT_FALSE(other->inTransaction());
    // Inside the caller's transaction, which goes on with its own wait.
    other->startTransaction();
    EXPECT_THROW(LockNumberingScopes(*other, {QStringLiteral("SCOPE A")}), core::DatabaseError);
    EXPECT_EQ(waitedFor(), usual);
    // After an error PostgreSQL refuses further statements in a transaction until it is rolled
    // back, fully or to a savepoint. An answer here shows that the failed lock left the caller's
    // transaction usable.
    EXPECT_EQ(other->queryValue(QStringLiteral("SELECT 1")).toInt(), 1);
    other->rollback();
    SetNumberingLockWait(15000);
}

TEST_P(Numbering, AComputerKeepsItsNumberAndTheHundredthStartsAgain)
{
    EXPECT_EQ(DrawWorkstationNumber(DossaroSQLDataBase, QStringLiteral("甲")), QStringLiteral("1"));
    EXPECT_EQ(DrawWorkstationNumber(DossaroSQLDataBase, QStringLiteral("乙")), QStringLiteral("2"));
    EXPECT_EQ(DrawWorkstationNumber(DossaroSQLDataBase, QStringLiteral("甲")), QStringLiteral("1"));
    scratch->exec(QStringLiteral("INSERT INTO ZQ_COMPUTER_ID_TABLE (COMPUTER_NAME, COMPUTER_ID) VALUES ('丙', 99)"));
    // After 99 the next number would be 100, so counting starts again at 1 and the old rows are
    // removed. The single row left is that of 丁; 甲 and 乙 have lost theirs.
    EXPECT_EQ(DrawWorkstationNumber(DossaroSQLDataBase, QStringLiteral("丁")), QStringLiteral("1"));
    EXPECT_EQ(scratch->database().queryValue(QStringLiteral("SELECT COUNT(*) FROM ZQ_COMPUTER_ID_TABLE")).toInt(), 1);
}

// The part of one desktop: draws the numbers of NAMES computers (its index in each name).
TEST(Numbering_Desktop, DrawsWorkstationNumbers)
{
    // Does its work only in a process started by the test below; in an ordinary run it is skipped.
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    auto database = testsupport::connectDesktopDatabase();
    const int names = testsupport::desktopSetting(QStringLiteral("NAMES")).toInt();
    // Waits only once connected, so that differing connection times do not spread out the draws
    // that are meant to collide.
    testsupport::waitAtStartLine();
    for (int n = 0; n < names; ++n) {
        const QString computer = QStringLiteral("电脑%1-%2").arg(testsupport::desktopIndex()).arg(n);
        try {
            testsupport::report(QStringLiteral("number ") + DrawWorkstationNumber(DossaroSQLDataBase, computer));
        } catch (const std::exception &e) {
            // A failure is reported as a line and not thrown, so the remaining names are still
            // drawn and the parent can show the reason.
            testsupport::report(QStringLiteral("failed ") + QString::fromUtf8(e.what()));
        }
    }
}

TEST_P(Numbering, ComputersStartedTogetherGetANumberEach)
{
    // 8 * 6 = 48 numbers, well below 99; beyond that the numbering would start again and repeats
    // would be correct. The NAMES=6 passed below must agree with names.
    constexpr int desktops = 8, names = 6;
    const auto runs = testsupport::runDesktops(*scratch, QStringLiteral("Numbering_Desktop.DrawsWorkstationNumbers"),
                                               desktops, [](int) { return QStringList{QStringLiteral("NAMES=6")}; });
    QStringList numbers;
    for (const testsupport::DesktopRun &run : runs) {
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        for (const QString &line : run.lines) {
            EXPECT_TRUE(line.startsWith(QStringLiteral("number "))) << line.toStdString();
            // Cuts off the 7 characters of the prefix "number ", the same text the desktop test
            // writes.
            numbers << line.mid(7);
        }
    }
    ASSERT_EQ(numbers.size(), desktops * names);
    EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), desktops * names);
    // The reported numbers alone do not show what was stored, so the table too must hold 48
    // different ones.
    EXPECT_EQ(scratch->database().queryValue(QStringLiteral("SELECT COUNT(DISTINCT COMPUTER_ID) FROM ZQ_COMPUTER_ID_TABLE")).toInt(),
              desktops * names);
}

INSTANTIATE_TEST_SUITE_P(Backends, Numbering, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL), backendName);
