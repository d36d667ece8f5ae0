/*
 * Gives every test a new database with the schema and a known set of session globals. Test data is
 * written through the scratch connection and read back through a second one, so a check sees only
 * what was really stored. A suite derives from DisplayTest, writes its cases with TEST_P and names
 * itself once in DISPLAY_BOTH_BACKENDS, which supplies the backend that SetUp asks for. The row
 * helpers work only between SetUp and TearDown, while both connections exist.
 */
#pragma once
// Shared by the display tests: the archive schema on SQLite or on the PostgreSQL of ./test,
// reached under the name the windows use, a second connection that stands for another
// workstation (every read-back goes through it), and small helpers that write configuration
// rows, categories, archives, details and their attachment rows.

#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Database.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

// Lets gtest print a QString as readable text in failure messages. It finds the function by
// argument-dependent lookup, so it has to stay in the global namespace, where QString lives.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace displaytest {

class DisplayTest : public ::testing::TestWithParam<db::Backend> {
public:
    void SetUp() override
    {
        // The check comes before anything is created and only for this backend, so the SQLite runs
        // need no server.
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        // The globals outlive a single test, and tests change them. They are therefore initialised
        // first and the fixed values laid on top; expected results depend on these texts.
        InitSessionGlobals();
        CurrentUserId = QStringLiteral("001");
        CurrentUserName = QStringLiteral("张明");
        CurrentDate = QStringLiteral("2024-05-06");
        ComputerId = QStringLiteral("1");
        DetailTitleName = QStringLiteral("档案明细资料");
        DetailQueryProgramName = QStringLiteral("档案明细资料查询管理");
        ArchiveIdCaption = QStringLiteral("档案编号");
        ArchiveNameCaption = QStringLiteral("档案名称");
        scratch = testsupport::TestDatabase::create(GetParam());
        // If the schema fails, SetUp returns here and the second connection is never made, which
        // is why TearDown tests it for null.
        ASSERT_TRUE(CreateSchema(scratch->database()));
        other = scratch->connectAgain(QStringLiteral("OtherWorkstation"));
    }
    void TearDown() override
    {
        // The second connection is closed and released before the database it points into goes
        // away.
        if (other)
            other->close();
        other.reset();
        scratch.reset();
    }

    void exec(const QString &sql, const QVariantMap &params = {}) { scratch->database().execute(sql, params); }
    // Reads through the other workstation's connection.
    QVariant value(const QString &sql, const QVariantMap &params = {}) { return other->queryValue(sql, params); }
    // Table and condition are pasted into the statement, so values belong in params under named
    // placeholders. An empty condition counts the whole table.
    int count(const QString &table, const QString &where = {}, const QVariantMap &params = {})
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM ") + table
                         + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                     params)
            .toInt();
    }

    // One configuration row of SYS_ARCHIVE_DETAIL_FIELD_TABLE (detail) or SYS_ARCHIVE_FIELD_TABLE.
    void fieldRow(bool detail, const QString &name, const QString &caption, const QString &type,
                  const QString &findType, const QVariant &displayWidth, int order,
                  const QString &orderType = {}, const QVariant &iteration = {})
    {
        // A table name cannot be bound, so it is inserted as text while all values are bound.
        // FIELD_WIDTH is fixed at 50; the width the tests vary is the display width. An empty sort
        // mark is stored as null and not as empty text, and so is an iteration that is left out.
        exec(QStringLiteral("INSERT INTO %1 (FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_WIDTH, "
                            "FIELD_DISPLAY_WIDTH, FIELD_FIND_TYPE, FIELD_ORDER_TYPE, FIELD_ORDER, FIELD_ITERATION) "
                            "VALUES (:N, :C, :T, 50, :W, :F, :O, :K, :I)")
                 .arg(detail ? QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE") : QStringLiteral("SYS_ARCHIVE_FIELD_TABLE")),
             {{"N", name}, {"C", caption}, {"T", type}, {"W", displayWidth}, {"F", findType},
              {"O", orderType.isEmpty() ? QVariant() : QVariant(orderType)}, {"K", order}, {"I", iteration}});
    }
    void category(const QString &id, const QString &name, const QString &prior, int order)
    {
        exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                            "VALUES (:I, :N, :P, :O)"),
             {{"I", id}, {"N", name}, {"P", prior}, {"O", order}});
    }
    void archive(const QString &recordId, const QString &typeId, const QString &archiveId, const QString &name,
                 const QString &status = QStringLiteral("未审核"))
    {
        exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_MASTER_TABLE (ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, "
                            "ARCHIVE_NAME, STATUS) VALUES (:R, :T, :I, :N, :S)"),
             {{"R", recordId}, {"T", typeId}, {"I", archiveId}, {"N", name}, {"S", status}});
    }
    // The extra map goes from column name to value. An entry for DETAIL_NUMBER_FIELD1 with 5 adds
    // that column, the placeholder :V0 and the value 5 bound to V0. Keys become SQL text, so they
    // must be real column names and none of the four fixed ones.
    void detail(const QString &archiveRecordId, const QString &detailRecordId, const QString &number,
                const QString &name, const QVariantMap &more = {})
    {
        QString columns = QStringLiteral("ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID, DETAIL_ARCHIVE_NAME");
        QString values = QStringLiteral(":A, :D, :I, :N");
        QVariantMap params{{"A", archiveRecordId}, {"D", detailRecordId}, {"I", number}, {"N", name}};
        int k = 0;
        // Column, placeholder and parameter are added in the same pass, so they stay matched
        // whatever order the map yields its keys in.
        for (auto it = more.cbegin(); it != more.cend(); ++it, ++k) {
            columns += QStringLiteral(", ") + it.key();
            values += QStringLiteral(", :V%1").arg(k);
            params.insert(QStringLiteral("V%1").arg(k), it.value());
        }
        exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_DETAIL_TABLE (%1) VALUES (%2)").arg(columns, values), params);
    }
    // A document (or picture) row of a detail record.
    void attachment(bool picture, const QString &detailRecordId, const QString &id)
    {
        // The word fills every %1 in the statement: with picture set, the table is
        // ZQ_DARCHIVE_MASTER_PICTURE_TABLE and the columns are PICTURE_RECORD_ID and
        // PICTURE_TITLE_NAME. The title is the id plus ".doc" in both cases.
        const QString what = picture ? QStringLiteral("PICTURE") : QStringLiteral("FILE");
        exec(QStringLiteral("INSERT INTO ZQ_DARCHIVE_MASTER_%1_TABLE (DETAIL_RECORD_ID, %1_RECORD_ID, %1_TITLE_NAME) "
                            "VALUES (:D, :I, :T)")
                 .arg(what),
             {{"D", detailRecordId}, {"I", id}, {"T", id + QStringLiteral(".doc")}});
    }
    // The system mark is stored as the text "是" or "否", not as a number or boolean.
    void user(const QString &id, const QString &name, bool system)
    {
        exec(QStringLiteral("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                            "VALUES (:I, :N, 'x', :S, '有效')"),
             {{"I", id}, {"N", name}, {"S", system ? QStringLiteral("是") : QStringLiteral("否")}});
    }
    // One row joins one user to one category, so a user with several categories needs one call for
    // each.
    void region(const QString &userId, const QString &typeId)
    {
        exec(QStringLiteral("INSERT INTO SYS_USER_REGION_RIGHT_TABLE (USE_ID, ARCHIVE_TYPE_ID) VALUES (:U, :T)"),
             {{"U", userId}, {"T", typeId}});
    }
    void setting(const QString &name, const QString &value)
    {
        exec(QStringLiteral("INSERT INTO SYS_ID_TABLE (NAME_ID, AUTO_ID) VALUES (:N, :V)"), {{"N", name}, {"V", value}});
    }

    // Members are destroyed in reverse order, so keeping the database first means the second
    // connection goes before it even without TearDown.
    std::unique_ptr<testsupport::TestDatabase> scratch;
    std::unique_ptr<db::Database> other;
};

// gtest accepts only letters, digits and underscores in these suffixes.
inline std::string backendName(const ::testing::TestParamInfo<db::Backend> &info)
{
    return info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// Runs events that are already pending, in several rounds because handling one may post another. A
// round stops when nothing is left or after about 10 ms, so this does not wait for a timer that is
// still running.
inline void pump(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace displaytest

// Use it once per suite in the test's source file, in the namespace of the fixture class.
#define DISPLAY_BOTH_BACKENDS(Suite)                                                              \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                    \
                             ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),     \
                             displaytest::backendName)
