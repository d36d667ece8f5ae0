// Categories added on several desktops at once: administrators adding a category under the same
// parent at the same moment draw the same id when they press add (each types an order number of
// his own); every one of them is saved, each under an id of its own.
#include "AdminFixture.h"

#include "components/ZQQueryUnit.h"
#include "frame/admin/ArchiveTypeFormUnit.h"
#include "tests/support/Desktops.h"

#include <QDate>

using namespace admintest;

namespace {

TEST(Categories_Desktop, AddsACategory)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    InitSessionGlobals();
    CurrentUserId = QStringLiteral("A01");
    CurrentUserName = QStringLiteral("张管理");
    IsSystemAdmin = true;
    CurrentDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    auto database = testsupport::connectDesktopDatabase();
    testsupport::Responder responder;
    responder.setLenient(true);
    auto *form = ui::createForm<TArchiveTypeForm>(nullptr);
    form->show();
    pump();
    // The root is selected: the new category goes to the first level.
    form->button_add->click();
    if (form->Query->state() == db::dsInsert) {
        form->Query->fieldByName(QStringLiteral("ARCHIVE_TYPE_NAME"))
            .setAsString(QStringLiteral("类别") + QString::number(testsupport::desktopIndex()));
        form->Query->fieldByName(QStringLiteral("ORDER_ID")).setAsInteger(10 + testsupport::desktopIndex());
        testsupport::waitAtStartLine();
        form->button_save->click();
        pump();
        if (form->Query->LastOperationOk)
            testsupport::report(QStringLiteral("saved"));
    }
    for (const QString &text : responder.messageTexts())
        testsupport::report(QStringLiteral("told: ") + text);
    form->free();
}

class CategoryDesktops : public AdminTest {};

TEST_P(CategoryDesktops, AdministratorsAddingUnderOneParentAtOnceAreAllSaved)
{
    constexpr int desks = 4;
    const auto runs = testsupport::runDesktops(*database, QStringLiteral("Categories_Desktop.AddsACategory"), desks);
    ASSERT_EQ(runs.size(), desks);
    for (const testsupport::DesktopRun &r : runs) {
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_EQ(r.lines, QStringList{QStringLiteral("saved")}) << r.output.toStdString();
    }
    QStringList ids, orders, names;
    for (int i = 0; i < desks; ++i) {
        ids << QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        orders << QString::number(10 + i);
        names << QStringLiteral("类别") + QString::number(i);
    }
    EXPECT_EQ(column(QStringLiteral("SELECT ARCHIVE_TYPE_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = 'G001' "
                                    "ORDER BY ARCHIVE_TYPE_ID")),
              ids);
    EXPECT_EQ(column(QStringLiteral("SELECT ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE ORDER BY ORDER_ID")), orders);
    EXPECT_EQ(column(QStringLiteral("SELECT ARCHIVE_TYPE_NAME FROM ZQ_ARCHIVE_TYPE_TABLE ORDER BY ARCHIVE_TYPE_NAME")),
              names);
}

ADMIN_BOTH_BACKENDS(CategoryDesktops);

} // namespace
