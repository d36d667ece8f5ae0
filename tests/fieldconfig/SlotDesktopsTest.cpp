// Field slots saved on several desktops at once: administrators giving one name to different
// columns, or one column to different slots, at the same moment keep one slot of it; the others
// are refused with the dialog's own message, as they would be one after the other.
#include "FieldconfigFixture.h"

#include "fieldconfig/SelectArchiveFieldFormUnit.h"
#include "tests/support/Desktops.h"
#include "tests/support/Responder.h"

namespace {

const QString kMaster = QStringLiteral("SYS_ARCHIVE_FIELD_TABLE");

struct Round {
    const char *line;
    int slot;               // the slot of desktop 0; desktop i saves the slot after it by i
    const char *name;       // the display name; %1 becomes the desktop's number
    const char *choice;     // the column-list entry; %1 becomes 3 + the desktop's number
};
// The same name for five columns, then five names for the same column.
const Round kRounds[] = {{"name", 10, "卷号", "%1字符字段"}, {"column", 20, "盒号%1", "12字符字段"}};

TEST(FieldSlots_Desktop, SavesSlots)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    InitSessionGlobals();
    CurrentUserName = QStringLiteral("王小明");
    CurrentDate = QStringLiteral("2024-03-15");
    auto database = testsupport::connectDesktopDatabase();
    const int desk = testsupport::desktopIndex();
    for (const Round &round : kRounds) {
        const QString line = QString::fromLatin1(round.line);
        testsupport::Responder responder;
        responder.setLenient(true);
        auto *f = ui::createForm<TSelectArchiveFieldForm>();
        f->SlotNumber = QString::number(round.slot + desk);
        f->show();
        fctest::pump();
        f->ZQEdit1->setText(QString::fromUtf8(round.name).arg(desk));
        f->ZQComboBox1->setText(QString::fromUtf8(round.choice).arg(3 + desk));
        testsupport::waitAtStartLine(line);
        try {
            f->Button_ok->performClick();
        } catch (const std::exception &e) {
            testsupport::report(line + QStringLiteral(" error: ") + QString::fromUtf8(e.what()));
        }
        if (f->modalResult() == ui::mrOk)
            testsupport::report(line + QStringLiteral(" saved"));
        for (const QString &text : responder.messageTexts())
            testsupport::report(line + QStringLiteral(" told: ") + QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" / ")));
        f->free();
    }
}

class SlotDesktops : public fctest::FieldconfigTest {
protected:
    void SetUp() override
    {
        FieldconfigTest::SetUp();
        if (!IsSkipped())
            insertMasterDefaults();
    }
    int rowsWhere(const QString &condition)
    {
        return int(QueryNumber(DossaroSQLDataBase,
                               QStringLiteral("SELECT COUNT(*) FROM ") + kMaster + QStringLiteral(" WHERE ") + condition));
    }
};

TEST_P(SlotDesktops, AdministratorsSavingOneNameOrOneColumnAtOnceKeepOneSlotOfIt)
{
    constexpr int desks = 5;
    const auto runs = testsupport::runDesktops(*fixture, QStringLiteral("FieldSlots_Desktop.SavesSlots"), desks);
    ASSERT_EQ(runs.size(), desks);
    QStringList lines;
    for (const testsupport::DesktopRun &r : runs) {
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        lines << r.lines;
    }
    const std::string all = lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral(" error: ")), QStringList()) << all;

    // One column took the name; the others were told it is taken.
    EXPECT_EQ(rowsWhere(QStringLiteral("FIELD_DISPLAY_NAME = '卷号'")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("name saved")), 1) << all;
    EXPECT_EQ(lines.count(QStringLiteral("name told: 字段名称重复")), desks - 1) << all;

    // One slot took the column; the others were told which one.
    auto column = OpenSql(DossaroSQLDataBase, QStringLiteral("SELECT FIELD_DISPLAY_NAME, FIELD_ORDER FROM ") + kMaster
                                                  + QStringLiteral(" WHERE FIELD_NAME = 'TEXT_FIELD12'"));
    ASSERT_FALSE(column->isEmpty());
    const QString holder = column->field(0).asString();
    EXPECT_EQ(holder, QStringLiteral("盒号%1").arg(column->field(1).asInteger() - 20));
    EXPECT_EQ(lines.count(QStringLiteral("column saved")), 1) << all;
    EXPECT_EQ(lines.count(QStringLiteral("column told: 该字段已被定义为：") + holder + QStringLiteral(" / 不能重复定义")), desks - 1)
        << all;
    EXPECT_EQ(rowsWhere(QStringLiteral("FIELD_ORDER BETWEEN 10 AND 24")), 2);
}

FC_BOTH_BACKENDS(SlotDesktops);

} // namespace
