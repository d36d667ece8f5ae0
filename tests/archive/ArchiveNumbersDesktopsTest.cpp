// Archive numbers drawn by several desktops (processes of their own) in the same second, by the
// archive window's own rules in each numbering mode: every number once within its scope (the
// same numbers again in other scopes), and the record ids of desktops that got one workstation
// number drawn again in their form instead of refused.

#include "ArchiveTestSupport.h"

#include "archive/ArchiveFieldsUnit.h"
#include "archive/ArchiveQueryUnit.h"
#include "archive/ArchiveRulesUnit.h"
#include "components/ZQQueryUnit.h"
#include "tests/support/Desktops.h"

#include <QSet>
#include <QThread>

using namespace archivetest;

namespace {

const QStringList kTypes{QStringLiteral("001001"), QStringLiteral("001002"), QStringLiteral("002001")};

class ArchiveNumbers : public testing::TestWithParam<db::Backend> {
public:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        database = std::make_unique<ArchiveDatabase>(GetParam());
        database->addType(QStringLiteral("001"), QStringLiteral("文书"), QStringLiteral("G"));
        database->addType(QStringLiteral("002"), QStringLiteral("人事"), QStringLiteral("G"), 2);
        for (const QString &t : kTypes)
            database->addType(t, t, t.left(3));
    }
    // The numbers of each scope of the mode, in order.
    QMap<QString, QStringList> numbersByScope(int mode)
    {
        QMap<QString, QStringList> out;
        auto rows = OpenSql(DossaroSQLDataBase,
                            QStringLiteral("SELECT ARCHIVE_TYPE_ID, ARCHIVE_ID FROM ZQ_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"));
        for (rows->first(); !rows->eof(); rows->next()) {
            const QString type = rows->field(0).asString();
            out[mode == 0 ? QString() : mode == 1 ? type.left(3) : type] << rows->field(1).asString();
        }
        return out;
    }
    std::unique_ptr<ArchiveDatabase> database;
};

QStringList series(int count)
{
    QStringList out;
    for (int n = 1; n <= count; ++n)
        out << QStringLiteral("2026") + QString::number(n).rightJustified(6, QLatin1Char('0'));
    return out;
}

} // namespace

// The part of one desktop: ROWS new records of the type TYPE in the numbering mode MODE, with the
// archive window's query, update statements and rules, automatic numbers on.
TEST(ArchiveNumbers_Desktop, AddsRecords)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    testsupport::Responder responder;
    responder.setLenient(true);
    auto connection = testsupport::connectDesktopDatabase();
    InitSessionGlobals();
    ComputerId = QStringLiteral("5");   // one number for every desktop
    CurrentUserName = QStringLiteral("录入员");
    CurrentDate = QStringLiteral("2026-01-05");
    NumberingMode = testsupport::desktopSetting(QStringLiteral("MODE")).toInt();
    const QString type = testsupport::desktopSetting(QStringLiteral("TYPE"));

    ArchiveMasterList list(QStringLiteral("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = :T"));
    TZQQuery &query = list.query;
    query.paramByName(QStringLiteral("T")).setAsString(type);
    db::Query types;
    types.setDatabaseName(DossaroSQLDataBase);
    types.sql().setText(QStringLiteral("SELECT ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME FROM ZQ_ARCHIVE_TYPE_TABLE"));
    types.open();
    DefineArchiveMasterFields(query, &types);
    query.YearMonthText = QStringLiteral("202601");
    TCheckDataArray checks;
    BuildArchiveCheckRules(checks, NumberingMode, {});
    TInsertDataArray inserts;
    BuildArchiveInsertRules(inserts, true);
    // As the record dialog's add puts the scope of the record's type.
    const TNumberingScope check = NumberingCheckScope(NumberingMode, type);
    const TNumberingScope counter = NumberingCounterScope(NumberingMode, type);
    checks[0].ExtraCondition = check.Condition;
    checks[0].ExtraParams = check.Params;
    inserts[4].CounterScope = counter.Condition;
    inserts[4].CounterParams = counter.Params;
    query.SetCheckData(checks);
    query.SetInsertData(inserts);
    // A slow network between the checks and the write.
    query.BeforePost = [](db::Query &) { QThread::msleep(20); };
    query.OpenData();

    testsupport::waitAtStartLine();
    const int rows = testsupport::desktopSetting(QStringLiteral("ROWS")).toInt();
    for (int i = 0; i < rows; ++i) {
        try {
            query.AppendData();
            query.fieldByName(QStringLiteral("ARCHIVE_TYPE_ID")).setAsString(type);
            query.fieldByName(QStringLiteral("ARCHIVE_NAME")).setAsString(QStringLiteral("合同"));
            query.SaveData();
            testsupport::report(QStringLiteral("saved ") + query.fieldByName(QStringLiteral("ARCHIVE_RECORD_ID")).asString());
        } catch (const std::exception &e) {
            testsupport::report(QStringLiteral("refused ") + responder.messageTexts().join(QLatin1Char('|')) + QLatin1Char(' ')
                                + QString::fromUtf8(e.what()));
            if (query.state() != db::dsBrowse)
                query.CancelData();
        }
    }
}

TEST_P(ArchiveNumbers, EveryNumberOnceWithinItsScopeInEveryMode)
{
    constexpr int desktops = 6, rows = 3;
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        database->exec(QStringLiteral("DELETE FROM ZQ_ARCHIVE_MASTER_TABLE"));
        const auto runs = testsupport::runDesktops(database->scratch(), QStringLiteral("ArchiveNumbers_Desktop.AddsRecords"),
                                                   desktops, [mode](int i) {
                                                       return QStringList{QStringLiteral("MODE=%1").arg(mode),
                                                                          QStringLiteral("TYPE=") + kTypes[i % 3],
                                                                          QStringLiteral("ROWS=%1").arg(rows)};
                                                   });
        QStringList ids;
        for (const testsupport::DesktopRun &run : runs) {
            EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
            for (const QString &line : run.lines) {
                EXPECT_TRUE(line.startsWith(QStringLiteral("saved "))) << line.toStdString();
                ids << line.mid(6);
            }
        }
        // Record ids: the workstation and a time stamp of 12 digits, each once.
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), desktops * rows);
        for (const QString &id : ids)
            EXPECT_TRUE(id.size() == 13 && id.startsWith(QLatin1Char('5'))) << id.toStdString();
        // Two desktops per type: a type's six records, a first-level type's twelve, all eighteen.
        const QMap<QString, QStringList> numbers = numbersByScope(mode);
        const QMap<int, QMap<QString, int>> expected{
            {0, {{QString(), 18}}},
            {1, {{QStringLiteral("001"), 12}, {QStringLiteral("002"), 6}}},
            {2, {{QStringLiteral("001001"), 6}, {QStringLiteral("001002"), 6}, {QStringLiteral("002001"), 6}}}};
        EXPECT_EQ(numbers.keys(), expected[mode].keys());
        for (auto it = numbers.begin(); it != numbers.end(); ++it)
            EXPECT_EQ(it.value(), series(expected[mode].value(it.key()))) << it.key().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveNumbers, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);
