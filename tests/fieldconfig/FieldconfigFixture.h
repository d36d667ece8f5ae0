/*
 * Runs a test once per database backend. Before the test body, SetUp creates a database with its
 * two configuration tables and pins the session's user and date. The insert helpers then write
 * rows through the fixture, while rows and fieldQuery read them back under the DossaroSQLDataBase
 * name. Derived suites that extend SetUp call this one first, since their own tables and rows need
 * the database.
 */
#pragma once
// Shared pieces of the field layout tests: a scratch database on each backend holding the two
// configuration tables (and, where a test asks, pick-list and program tables), fixture rows, and
// the configuration rows read back as text lines for comparison.

#include "lib/SchemaUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

// Has to stay in the global namespace, where QString lives, because googletest finds it by
// argument-dependent lookup. Without it a failed comparison would print the text as a list of
// characters.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace fctest {

// Becomes the last part of the test name, where googletest accepts only letters, digits and
// underscores.
inline std::string backendName(const ::testing::TestParamInfo<db::Backend> &info)
{
    return info.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL";
}

inline void pump()
{
    // Several rounds, so that events a handler posts in one round can still be handled in a later
    // one.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// One configuration row as the tests write it (NULL for an empty text, and for order type "").
struct Row {
    // Braced rows fill these by position and members left out keep their defaults: a detail row
    // ending in 30, 20, 1 has no order type and iteration -1, so both are stored as NULL.
    QString name{}, display{}, type{}, find{};
    int width = 0, displayWidth = 0, order = 0;
    QString orderType{};
    int iteration = -1;   // -1: NULL
};

class FieldconfigTest : public ::testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        // When the test is skipped here, fixture stays empty; a derived SetUp therefore checks
        // IsSkipped() before using it.
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        InitSessionGlobals();
        // Fixed values keep the audit columns predictable: the pick-list tests expect 王小明 and
        // 2024-03-15 on a value they add.
        CurrentUserName = QStringLiteral("王小明");
        CurrentDate = QStringLiteral("2024-03-15");
        fixture = testsupport::TestDatabase::create(GetParam());
        for (const char *t : {"SYS_ARCHIVE_FIELD_TABLE", "SYS_ARCHIVE_DETAIL_FIELD_TABLE"})
            fixture->exec(SchemaStatement(QString::fromLatin1(t)));
    }
    void TearDown() override { fixture.reset(); }

    void createTable(const QString &name) { fixture->exec(SchemaStatement(name)); }

    void insert(const QString &table, const Row &r)
    {
        // Applied to the optional texts but not to the name, which is bound as it stands.
        auto text = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        fixture->database().execute(
            QStringLiteral("INSERT INTO ") + table
                + QStringLiteral(" (FIELD_NAME, FIELD_DISPLAY_NAME, FIELD_TYPE, FIELD_WIDTH, FIELD_DISPLAY_WIDTH, "
                                 "FIELD_FIND_TYPE, FIELD_ORDER_TYPE, FIELD_ORDER, FIELD_ITERATION) VALUES "
                                 "(:N, :D, :T, :W, :DW, :F, :OT, :O, :I)"),
            {{QStringLiteral("N"), r.name}, {QStringLiteral("D"), text(r.display)}, {QStringLiteral("T"), text(r.type)},
             {QStringLiteral("W"), r.width}, {QStringLiteral("DW"), r.displayWidth}, {QStringLiteral("F"), text(r.find)},
             {QStringLiteral("OT"), text(r.orderType)}, {QStringLiteral("O"), r.order},
             {QStringLiteral("I"), r.iteration < 0 ? QVariant() : QVariant(r.iteration)}});
    }

    // The six default master rows.
    void insertMasterDefaults()
    {
        // Orders 3, 4 and 8 to 28 stay free, so tests can define new fields in slots such as 8, 10
        // or 20.
        const QString t = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");
        const QString yes = QStringLiteral("是");
        insert(t, {"ARCHIVE_ID", "档案编号", "String", "T", 30, 20, 1, yes});
        insert(t, {"ARCHIVE_NAME", "档案名称", "String", "T", 180, 60, 2, yes});
        insert(t, {"DATE_FIELD1", "档案日期", "Date", "D", 0, 10, 5, yes});
        insert(t, {"TEXT_FIELD1", "保密等级", "String", "DT", 50, 20, 6, yes});
        insert(t, {"TEXT_FIELD2", "存放位置", "String", "DT", 50, 20, 7, yes});
        insert(t, {"TEXT_NOTE", "档案备注", "String", "T", 255, 120, 29, yes});
    }

    void insertDetailDefaults()
    {
        const QString t = QStringLiteral("SYS_ARCHIVE_DETAIL_FIELD_TABLE");
        insert(t, {"DETAIL_ARCHIVE_ID", "资料编号", "String", "T", 30, 20, 1});
        insert(t, {"DETAIL_ARCHIVE_NAME", "资料名称", "String", "T", 180, 80, 2});
        insert(t, {"DETAIL_TEXT_NOTE", "备注", "String", "T", 255, 120, 29});
    }

    // Every row of a configuration table as "NAME|display|type|width|display width|find|order
    // type|order|iteration", ordered by name (NULL as "-").
    QStringList rows(const QString &table)
    {
        // The find type comes after the two widths in the line, though Row has it before them: the
        // last master row reads TEXT_NOTE|档案备注|String|255|120|T|是|29|-.
        auto q = OpenSql(DossaroSQLDataBase, QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY FIELD_NAME"));
        QStringList out;
        for (q->first(); !q->eof(); q->next()) {
            QStringList parts;
            for (const char *f : {"FIELD_NAME", "FIELD_DISPLAY_NAME", "FIELD_TYPE", "FIELD_WIDTH", "FIELD_DISPLAY_WIDTH",
                                  "FIELD_FIND_TYPE", "FIELD_ORDER_TYPE", "FIELD_ORDER", "FIELD_ITERATION"}) {
                const db::Field &field = q->fieldByName(QString::fromLatin1(f));
                parts << (field.isNull() ? QStringLiteral("-") : field.asString());
            }
            out << parts.join(QLatin1Char('|'));
        }
        return out;
    }

    // The open configuration query a window hands to the designer.
    std::unique_ptr<db::Query> fieldQuery(const QString &table)
    {
        return OpenSql(DossaroSQLDataBase, QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY FIELD_ORDER"));
    }

    std::unique_ptr<testsupport::TestDatabase> fixture;
};

// Goes at namespace scope after the suite's tests; a TEST_P suite has no instances to run without
// it.
#define FC_BOTH_BACKENDS(Suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                    \
                             ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),     \
                             fctest::backendName)

} // namespace fctest
