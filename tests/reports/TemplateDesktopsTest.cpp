// Templates created on several desktops at once: the ids are drawn from the clock's second, so
// desktops saving a new template in the same second each get an id of their own and every
// template is written, none refused.
#include "lib/SchemaUnit.h"
#include "lib/ZQFun.h"
#include "reports/PrintCatalogueUnit.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Desktops.h"
#include "tests/support/Postgres.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

constexpr int Rounds = 3;
const QString kTable = QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE");

QByteArray bodyOf(int desk, int round)
{
    return QStringLiteral("模板 %1-%2").arg(desk).arg(round).toUtf8();
}

TEST(Templates_Desktop, CreatesNewTemplates)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    auto database = testsupport::connectDesktopDatabase();
    const int desk = testsupport::desktopIndex();
    for (int round = 0; round < Rounds; ++round) {
        const TNewTemplate t{QStringLiteral("ArchiveForm"), QStringLiteral("M"),
                             QStringLiteral("档案目录 %1-%2").arg(desk).arg(round), kTable, bodyOf(desk, round)};
        testsupport::waitAtStartLine(QString::number(round));
        QString id, error;
        if (CreateTemplate(DossaroSQLDataBase, t, &id, &error) == TTemplateWrite::Ok)
            testsupport::report(QStringLiteral("saved %1 %2").arg(round).arg(id));
        else
            testsupport::report(QStringLiteral("refused %1: %2").arg(round).arg(error));
    }
}

class Templates : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        scratch = testsupport::TestDatabase::create(GetParam());
        ASSERT_TRUE(CreateSchema(scratch->database()));
    }
    std::unique_ptr<testsupport::TestDatabase> scratch;
};

TEST_P(Templates, DesktopsCreatingTemplatesInTheSameSecondAreNotRefused)
{
    constexpr int desks = 5;
    const auto runs = testsupport::runDesktops(*scratch, QStringLiteral("Templates_Desktop.CreatesNewTemplates"), desks);
    ASSERT_EQ(runs.size(), desks);
    QSet<QString> ids;
    for (int desk = 0; desk < desks; ++desk) {
        const testsupport::DesktopRun &r = runs[desk];
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        ASSERT_EQ(r.lines.size(), Rounds) << r.output.toStdString();
        for (int round = 0; round < Rounds; ++round) {
            const QStringList words = r.lines[round].split(QLatin1Char(' '));
            ASSERT_EQ(words.value(0), QStringLiteral("saved")) << r.lines[round].toStdString();
            const QString id = words.value(2);
            EXPECT_FALSE(ids.contains(id)) << id.toStdString();
            ids.insert(id);
            EXPECT_EQ(ReadTemplateBody(DossaroSQLDataBase, kTable, id).value_or(QByteArray()), bodyOf(desk, round))
                << id.toStdString();
        }
    }
    EXPECT_EQ(QueryNumber(DossaroSQLDataBase, QStringLiteral("SELECT COUNT(DISTINCT PRINT_ID) FROM SYS_PRINT_NAME_TABLE")),
              desks * Rounds);
}

INSTANTIATE_TEST_SUITE_P(Backends, Templates, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const testing::TestParamInfo<db::Backend> &i) {
                             return std::string(i.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });

} // namespace
