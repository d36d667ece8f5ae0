// Templates created on several desktops at once: the ids are drawn from the clock's second, so
// desktops saving a new template in the same second each get an id of their own and every
// template is written, none refused. Designers saving one template at once: the first save is
// kept, the others are told instead of writing over it.
#include "lib/ZQFun.h"
#include "reports/PrintCatalogueUnit.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Desktops.h"
#include "tests/support/SchemaDatabase.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Shared by both sides: a desktop runs this many rounds and reports one line for each, and the
// test that started it expects exactly that number of lines.
constexpr int Rounds = 3;
const QString kTable = QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE");

// Puts desktop and round into the text, so the starting test can work out what each desktop must
// have stored: desktop 2 in round 1 wrote "模板 2-1".
QByteArray bodyOf(int desk, int round)
{
    return QStringLiteral("模板 %1-%2").arg(desk).arg(round).toUtf8();
}

// The desktop's half of the creation test. It runs in the processes that runDesktops starts and
// answers through its reported lines; in an ordinary run it is skipped.
TEST(Templates_Desktop, CreatesNewTemplates)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    auto database = testsupport::connectDesktopDatabase();
    const int desk = testsupport::desktopIndex();
    for (int round = 0; round < Rounds; ++round) {
        // Built before the wait, so that after the start signal nothing but the write itself is
        // left to do and the desktops meet as closely as possible.
        const TNewTemplate t{QStringLiteral("ArchiveForm"), QStringLiteral("M"),
                             QStringLiteral("档案目录 %1-%2").arg(desk).arg(round), kTable, bodyOf(desk, round)};
        // The round number names the start line, so the desktops gather anew before every write
        // and the fast ones cannot run ahead into the next round.
        testsupport::waitAtStartLine(QString::number(round));
        QString id, error;
        // The report has three words, such as "saved 1" followed by the id. The starting test
        // splits it at the spaces and takes the third word, so the wording here and the reading
        // there must change together.
        if (CreateTemplate(DossaroSQLDataBase, t, &id, &error) == TTemplateWrite::Ok)
            testsupport::report(QStringLiteral("saved %1 %2").arg(round).arg(id));
        else
            testsupport::report(QStringLiteral("refused %1: %2").arg(round).arg(error));
    }
}

// Two designers of one template: each read its body before the start line, then saves its own.
TEST(Templates_Desktop, SavesTheTemplateItRead)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    auto database = testsupport::connectDesktopDatabase();
    // Read before the start line, so all desktops hold the same old body. If one read after
    // another's save, it would rightly be allowed to write and the clash would not occur.
    const std::optional<QByteArray> read = ReadTemplateBody(DossaroSQLDataBase, kTable, QStringLiteral("200700000007"));
    testsupport::waitAtStartLine();
    try {
        // The body read earlier goes along with the new one. The write is accepted while the
        // stored body is still that one; otherwise TTemplateChanged is thrown and the stored body
        // stays.
        WriteTemplateBody(DossaroSQLDataBase, kTable, QStringLiteral("200700000007"), bodyOf(testsupport::desktopIndex(), 0), read);
        testsupport::report(QStringLiteral("saved"));
    } catch (const TTemplateChanged &) {
        testsupport::report(QStringLiteral("changed"));
    }
}

class Templates : public testsupport::SchemaDatabaseTest {};

TEST_P(Templates, DesktopsCreatingTemplatesInTheSameSecondAreNotRefused)
{
    constexpr int desks = 5;
    // The name selects the desktop test above by suite and test, so renaming that one means
    // changing this string too.
    const auto runs = testsupport::runDesktops(*scratch, QStringLiteral("Templates_Desktop.CreatesNewTemplates"), desks);
    ASSERT_EQ(runs.size(), desks);
    // Collected over all desktops and rounds, since an id must be unique among all the templates
    // and not just within one desktop.
    QSet<QString> ids;
    for (int desk = 0; desk < desks; ++desk) {
        const testsupport::DesktopRun &r = runs[desk];
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        ASSERT_EQ(r.lines.size(), Rounds) << r.output.toStdString();
        for (int round = 0; round < Rounds; ++round) {
            const QStringList words = r.lines[round].split(QLatin1Char(' '));
            // Any refusal ends the test here, because the third word of such a line is no id and
            // the checks below would be about nothing.
            ASSERT_EQ(words.value(0), QStringLiteral("saved")) << r.lines[round].toStdString();
            const QString id = words.value(2);
            EXPECT_FALSE(ids.contains(id)) << id.toStdString();
            ids.insert(id);
            // A missing body becomes an empty array and fails the comparison. Reading each id back
            // also shows that no desktop wrote over another's body.
            EXPECT_EQ(ReadTemplateBody(DossaroSQLDataBase, kTable, id).value_or(QByteArray()), bodyOf(desk, round))
                << id.toStdString();
        }
    }
    // Five desktops with three rounds each must leave 15 different ids in the catalogue. Counting
    // distinct values keeps a doubled id from passing as two templates.
    EXPECT_EQ(QueryNumber(DossaroSQLDataBase, QStringLiteral("SELECT COUNT(DISTINCT PRINT_ID) FROM SYS_PRINT_NAME_TABLE")),
              desks * Rounds);
}

TEST_P(Templates, OfDesignersSavingOneTemplateAtOnceTheFirstIsKeptAndTheOthersAreTold)
{
    constexpr int desks = 4;
    // Only the body is stored, with no catalogue row, because the desktops read and write it
    // directly by its id.
    scratch->database().execute(QStringLiteral("INSERT INTO ") + kTable + QStringLiteral(" (PRINT_ID, PRINT_TABLE) VALUES (:ID, :B)"),
                                {{QStringLiteral("ID"), QStringLiteral("200700000007")}, {QStringLiteral("B"), QByteArray("原来的")}});
    const auto runs = testsupport::runDesktops(*scratch, QStringLiteral("Templates_Desktop.SavesTheTemplateItRead"), desks);
    ASSERT_EQ(runs.size(), desks);
    // Holds the desktop that saved, or -1 while none has. A second "saved" fails against it, and
    // the check after the loop fails if there was none.
    int saved = -1;
    for (int desk = 0; desk < desks; ++desk) {
        const testsupport::DesktopRun &r = runs[desk];
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        ASSERT_EQ(r.lines.size(), 1) << r.output.toStdString();
        if (r.lines[0] == QStringLiteral("saved")) {
            EXPECT_EQ(saved, -1) << "saved by desktops " << saved << " and " << desk;
            saved = desk;
        } else {
            EXPECT_EQ(r.lines[0], QStringLiteral("changed"));
        }
    }
    ASSERT_NE(saved, -1);
    // The stored text must be that of the desktop that reported success, so a refused desktop
    // cannot have written anything.
    EXPECT_EQ(ReadTemplateBody(DossaroSQLDataBase, kTable, QStringLiteral("200700000007")).value_or(QByteArray()), bodyOf(saved, 0));
}

INSTANTIATE_TEST_SUITE_P(Backends, Templates, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const testing::TestParamInfo<db::Backend> &i) {
                             return std::string(i.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });

} // namespace
