// Categories added on several desktops at once: administrators adding a category under the same
// parent at the same moment draw the same id and the same order number when they press add;
// every one of them is saved, each under an id of its own, and an order number left as drawn is
// drawn again when another took it. An order number typed by the administrator that a sibling
// already has is refused, his values kept.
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
        // ORDER=auto keeps the drawn order number, ORDER=n types n; without it each types his own.
        const QString order = testsupport::desktopSetting(QStringLiteral("ORDER"));
        if (order.isEmpty())
            form->Query->fieldByName(QStringLiteral("ORDER_ID")).setAsInteger(10 + testsupport::desktopIndex());
        else if (order != QLatin1String("auto"))
            form->Query->fieldByName(QStringLiteral("ORDER_ID")).setAsString(order);
        testsupport::waitAtStartLine();
        form->button_save->click();
        pump();
        if (form->Query->LastOperationOk)
            testsupport::report(QStringLiteral("saved"));
        else if (form->Query->state() == db::dsInsert)
            testsupport::report(QStringLiteral("kept ") + form->Query->fieldByName(QStringLiteral("ORDER_ID")).asString()
                                + QLatin1Char(' ') + form->Query->fieldByName(QStringLiteral("ARCHIVE_TYPE_NAME")).asString());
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

TEST_P(CategoryDesktops, OrderNumbersLeftAsDrawnAreDrawnAgainATypedTakenOneIsRefused)
{
    exec(QStringLiteral("INSERT INTO ZQ_ARCHIVE_TYPE_TABLE (ARCHIVE_TYPE_ID, ARCHIVE_TYPE_NAME, PRIOR_ID, ORDER_ID) "
                        "VALUES ('001', '文书档案', 'G001', 1)"));
    // Every desktop draws order number 2 when it presses add; the last one types 1.
    constexpr int desks = 5;
    const auto runs = testsupport::runDesktops(*database, QStringLiteral("Categories_Desktop.AddsACategory"), desks,
                                               [](int i) {
                                                   return QStringList{i == desks - 1 ? QStringLiteral("ORDER=1")
                                                                                     : QStringLiteral("ORDER=auto")};
                                               });
    ASSERT_EQ(runs.size(), desks);
    for (int i = 0; i < desks; ++i) {
        const testsupport::DesktopRun &r = runs[i];
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        const QString expected = i == desks - 1 ? QStringLiteral("kept 1 类别%1|told: 序号重复").arg(i)
                                                : QStringLiteral("saved");
        EXPECT_EQ(r.lines.join(QLatin1Char('|')).toStdString(), expected.toStdString()) << r.output.toStdString();
    }
    EXPECT_EQ(column(QStringLiteral("SELECT ORDER_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = 'G001' ORDER BY ORDER_ID"))
                  .join(QLatin1Char(' '))
                  .toStdString(),
              "1 2 3 4 5");
    EXPECT_EQ(column(QStringLiteral("SELECT ARCHIVE_TYPE_ID FROM ZQ_ARCHIVE_TYPE_TABLE WHERE PRIOR_ID = 'G001' "
                                    "ORDER BY ARCHIVE_TYPE_ID"))
                  .join(QLatin1Char(' '))
                  .toStdString(),
              "001 002 003 004 005");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_NAME = :N"),
                    {{QStringLiteral("N"), QStringLiteral("类别%1").arg(desks - 1)}}),
              0);
}

ADMIN_BOTH_BACKENDS(CategoryDesktops);

} // namespace
