// The first-run set-up on several desktops at once (a new office switching its computers on
// together): each administrator is registered without a refusal, the organisation is one row and
// the five default templates are stored once.
#include "FrameTestSupport.h"

#include "components/ZQEditUnit.h"
#include "frame/EnrolFormUnit.h"
#include "lib/SetAutoIDFormUnit.h"
#include "tests/support/DMUnitFixture.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Desktops.h"
#include "tests/support/Responder.h"
#include "tests/support/SchemaDatabase.h"

using namespace frametest;

namespace {

// The part played by one desktop process: it registers a single administrator and reports the
// outcome as lines of text, which the Enrol test compares. In an ordinary run it skips itself.
TEST(Enrol_Desktop, RegistersOnAFreshDatabase)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    auto database = testsupport::connectDesktopDatabase();
    testsupport::Responder responder;
    responder.setLenient(true);
    // Confirms the TSetAutoIDForm dialog through its own OK button and cancels every other dialog.
    responder.form([](QDialog *d) {
        auto *f = dynamic_cast<TSetAutoIDForm *>(d);
        if (f)
            f->Button_ok->performClick();
        return f ? f->modalResult() : int(ui::mrCancel);
    });
    auto *form = ui::createForm<TEnrolForm>(nullptr);
    // Index 0 gives "A01" and index 3 gives "A04": two digits, padded with zero. The Enrol test
    // rebuilds the same ids, so both places must change together.
    const QString user = QStringLiteral("A%1").arg(testsupport::desktopIndex() + 1, 2, 10, QLatin1Char('0'));
    form->ZQEdit1->setText(QStringLiteral("第%1档案室").arg(testsupport::desktopIndex() + 1));
    form->ZQEdit4->setText(user);
    form->ZQEdit5->setText(QStringLiteral("管理员") + user);
    form->ZQEdit2->setText(QStringLiteral("pw"));
    form->ZQEdit3->setText(QStringLiteral("pw"));
    // The form is complete before the wait, so that only the registration itself is left to run
    // against the other desktops.
    testsupport::waitAtStartLine();
    form->Button_OkClick(nullptr);
    testsupport::report(form->modalResult() == ui::mrOk ? QStringLiteral("registered") : QStringLiteral("not registered"));
    // The line break inside a message becomes a space, so each message stays one reported line.
    for (const QString &text : responder.messageTexts())
        testsupport::report(QStringLiteral("told: ") + QString(text).replace(QStringLiteral("\n\r"), QStringLiteral(" ")));
    form->free();
}

// Runs once for each backend listed at the end.
class Enrol : public testsupport::SchemaDatabaseTest {};

TEST_P(Enrol, AdministratorsSettingUpAtOnceAreEachRegistered)
{
    constexpr int desks = 4;
    // The string must match the suite and test name of the desktop part above; renaming one
    // without the other leaves nothing to run.
    const auto runs = testsupport::runDesktops(*scratch, QStringLiteral("Enrol_Desktop.RegistersOnAFreshDatabase"), desks);
    // Fatal on purpose, as the loop indexes runs by desk.
    ASSERT_EQ(runs.size(), desks);
    for (int i = 0; i < desks; ++i) {
        const QString user = QStringLiteral("A%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(runs[i].exitCode, 0) << runs[i].output.toStdString();
        // Both %1 marks are filled by the single arg call, so A01 appears in the name and as the
        // number. An extra message or a refusal would change the joined text and fail here.
        EXPECT_EQ(runs[i].lines.join(QLatin1Char('|')).toStdString(),
                  QStringLiteral("registered|told: 您的用户名称是：管理员%1 用户编号是：%1").arg(user).toStdString());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_USER_TABLE WHERE USE_ID = :ID AND SYS_USER = '是'"),
                        {{QStringLiteral("ID"), user}}), 1) << user.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_RIGHT_TABLE WHERE USE_ID = :ID"), {{QStringLiteral("ID"), user}}),
                  12) << user.toStdString();
    }
    // the organisation is the name of the last to register
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_COMPANY_TABLE")), 1);
    // The total rules out surplus rows, and the loop below then asks for exactly one row per
    // template, so a duplicate cannot hide a missing one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE")), DefaultTemplates().size());
    for (const TDefaultTemplate &t : DefaultTemplates())
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + t.Table + QStringLiteral(" WHERE PRINT_ID = :ID"),
                        {{QStringLiteral("ID"), t.PrintId}}), 1) << t.File.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, Enrol, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         dmtest::BackendName());

} // namespace
