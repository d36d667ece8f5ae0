// The shared settings rows and the numbering-settings dialog, on each backend.
#include "lib/SharedSettingsUnit.h"

#include "lib/SchemaUnit.h"
#include "lib/ZQFun.h"
#include "lib/SetAutoIDFormUnit.h"
#include "platform/db/Query.h"
#include "tests/support/DMUnitFixture.h"
#include "tests/support/Desktops.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"

#include <QTest>

using namespace dmtest;

namespace {

// The tests save and read settings on a fresh archive database, open the dialog that edits the
// same rows, and then let several desktops race to insert equal keys. SharedSettings builds the
// schema before each test, so each one begins without settings rows. In the race, SharedRows
// starts SharedRows_Desktop by its test name and reads the tables once the desktops have finished.
// Both sides rely on the constant Rounds and on the same name pattern, so a change to either has
// to be made on both.
class SharedSettings : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before a database is opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db = freshArchive();
        // This responder is gone when SetUp returns, which leaves each test free to install its
        // own.
        testsupport::Responder quiet;
        ASSERT_TRUE(CreateSchema(*m_db));
    }
    void TearDown() override
    {
        // m_db is still null when SetUp returned early, and TearDown runs even then. The
        // connection is closed and released before the base class cleans up.
        if (m_db)
            m_db->close();
        m_db.reset();
        BackendTest::TearDown();
    }
    int rowCount(const QString &table)
    {
        // The table name is joined into the statement as text, so pass only fixed names from the
        // tests.
        return m_db->queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
    std::unique_ptr<db::Database> m_db;
};

TEST_P(SharedSettings, MissingRowsReadAsOffEmptyOrZero)
{
    EXPECT_FALSE(IsSettingOn(QStringLiteral("档案编号")));
    EXPECT_TRUE(ReadSetting(QStringLiteral("档案编号")).isEmpty());
    EXPECT_TRUE(ReadTextSetting(QStringLiteral("提醒字段")).isEmpty());
    // Starting from 3 shows that loading really writes 0 when the row is missing, rather than
    // leaving the global alone.
    NumberingMode = 3;
    LoadNumberingMode();
    EXPECT_EQ(NumberingMode, 0);
}

TEST_P(SharedSettings, RowsRoundTripAndSavingAgainUpdatesTheSameRow)
{
    // No answers are queued. The check at the end that nothing was shown proves that none of the
    // saves raised a message box.
    testsupport::Responder responder;
    SaveSetting(QStringLiteral("档案编号"), QStringLiteral("是"));
    SaveSetting(QStringLiteral("档案借阅编号"), QStringLiteral("否"));
    SaveTextSetting(QStringLiteral("提醒字段"), QStringLiteral("DATE_FIELD2"));
    SaveTextSetting(QStringLiteral("提醒名称"), QStringLiteral("归档日期"));
    EXPECT_TRUE(IsSettingOn(QStringLiteral("档案编号")));
    EXPECT_FALSE(IsSettingOn(QStringLiteral("档案借阅编号")));
    EXPECT_EQ(ReadTextSetting(QStringLiteral("提醒名称")), QStringLiteral("归档日期"));
    // These names already have rows, so the second save has to take the update path.
    SaveSetting(QStringLiteral("档案编号"), QStringLiteral("否"));
    SaveTextSetting(QStringLiteral("提醒字段"), QStringLiteral("否"));
    EXPECT_FALSE(IsSettingOn(QStringLiteral("档案编号")));
    EXPECT_EQ(ReadTextSetting(QStringLiteral("提醒字段")), QStringLiteral("否"));
    // Each table received two names and one repeated save. An insert on the repeat would have left
    // 3 rows or failed on the key.
    EXPECT_EQ(rowCount(QStringLiteral("SYS_ID_TABLE")), 2);
    EXPECT_EQ(rowCount(QStringLiteral("SYS_NEW_ID_TABLE")), 2);
    // The short table keeps switches apart from the long one.
    EXPECT_TRUE(ReadSetting(QStringLiteral("提醒名称")).isEmpty());
    // A name with a quote is a value like any other.
    SaveSetting(QStringLiteral("it's"), QStringLiteral("1"));
    EXPECT_EQ(ReadSetting(QStringLiteral("it's")), QStringLiteral("1"));
    EXPECT_TRUE(responder.shown().isEmpty());
}

TEST_P(SharedSettings, NumberingModeReadsTheStoredDigitAndZeroForAnythingElse)
{
    // "ab" is short enough to be stored, so its 0 comes from reading the value and not from a
    // refused save. It follows "3", so a save that silently did nothing would show up as mode 3.
    struct Case { QString stored; int mode; } cases[] = {
        {QStringLiteral("2"), 2}, {QStringLiteral("3"), 3}, {QStringLiteral("ab"), 0}, {QString(), 0}};
    for (const Case &c : cases) {
        SaveSetting(QStringLiteral("分类编号"), c.stored);
        // No case expects 9, so a load that left the global untouched would fail in every case.
        NumberingMode = 9;
        LoadNumberingMode();
        EXPECT_EQ(NumberingMode, c.mode) << c.stored.toStdString();
    }
}

TEST_P(SharedSettings, AValueTooLongIsReportedOnceAndTheCallerGoesOn)
{
    testsupport::Responder responder;
    // The answer is queued before the save, because the box appears inside SaveSetting and the
    // call returns only after it is answered.
    responder.message(ui::mrOk, QStringLiteral("参数保存过程发生错误"));
    SaveSetting(QStringLiteral("档案编号"), QStringLiteral("三个字"));   // 6 bytes in a 2-byte column
    // The value is refused as a whole and not cut to fit. By the same count 是 takes exactly 2
    // bytes, so the normal switch values fit.
    EXPECT_TRUE(ReadSetting(QStringLiteral("档案编号")).isEmpty());
}

TEST_P(SharedSettings, DialogShowsTheSwitchesAndEscSavesLikeOk)
{
    // Three rows are stored and the other three are left out, so the dialog has to show both
    // stored values and the defaults for missing rows.
    SaveSetting(QStringLiteral("档案明细编号"), QStringLiteral("是"));
    SaveSetting(QStringLiteral("导入电子文件"), QStringLiteral("是"));
    SaveSetting(QStringLiteral("分类编号"), QStringLiteral("2"));
    // The title becomes part of the caption of CheckBox2, so it is set before the form is created:
    // 卷内文件 gives 系统自动填写卷内文件编号.
    DetailTitleName = QStringLiteral("卷内文件");
    TSetAutoIDForm *f = ui::createForm<TSetAutoIDForm>(nullptr);
    testsupport::Responder responder;
    // The handler is queued first because showModal blocks until the dialog closes. It uses EXPECT
    // checks, since ASSERT cannot be used in a function that returns a value.
    responder.form([](QDialog *d) {
        auto *form = qobject_cast<TSetAutoIDForm *>(d);
        EXPECT_EQ(form->caption(), QStringLiteral("编号方式设置窗口"));
        EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);   // no border icons
        EXPECT_FALSE(form->windowFlags() & Qt::WindowSystemMenuHint);
        EXPECT_FALSE(form->CheckBox1->isChecked());
        EXPECT_TRUE(form->CheckBox2->isChecked());
        EXPECT_EQ(form->CheckBox2->caption(), QStringLiteral("系统自动填写卷内文件编号"));
        EXPECT_FALSE(form->CheckBox3->isChecked());
        EXPECT_FALSE(form->CheckBox4->isChecked());
        EXPECT_TRUE(form->CheckBox5->isChecked());
        EXPECT_EQ(form->RadioGroup1->itemIndex(), 2);
        // Three controls are moved away from their loaded state, so a dialog that closed without
        // saving would leave rows that differ from the expected ones.
        form->CheckBox1->setChecked(true);
        form->CheckBox5->setChecked(false);
        form->RadioGroup1->setItemIndex(3);
        form->CheckBox1->setFocus();
        // The key goes to the focused check box and has to reach the form from there. The modal
        // result is already set when the handler returns it.
        QTest::keyClick(form->CheckBox1, Qt::Key_Escape);
        return form->modalResult();
    });
    EXPECT_EQ(f->showModal(), int(ui::mrOk));
    f->free();
    // The dialog brings the global up to date along with the row; the test itself never calls
    // LoadNumberingMode.
    EXPECT_EQ(NumberingMode, 3);
    // 档案借阅编号 and 过期未还提醒 had no rows before. An unchecked box is therefore written as 否 and not
    // left out.
    const QString expected[][2] = {{QStringLiteral("档案编号"), QStringLiteral("是")},
                                   {QStringLiteral("档案明细编号"), QStringLiteral("是")},
                                   {QStringLiteral("档案借阅编号"), QStringLiteral("否")},
                                   {QStringLiteral("过期未还提醒"), QStringLiteral("否")},
                                   {QStringLiteral("导入电子文件"), QStringLiteral("否")},
                                   {QStringLiteral("分类编号"), QStringLiteral("3")}};
    for (const auto &e : expected)
        EXPECT_EQ(ReadSetting(e[0]), e[1]) << e[0].toStdString();
    // Three rows were updated and three inserted, which makes 6.
    EXPECT_EQ(rowCount(QStringLiteral("SYS_ID_TABLE")), 6);
}

TEST_P(SharedSettings, EnterInTheDialogSavesLikeOk)
{
    TSetAutoIDForm *f = ui::createForm<TSetAutoIDForm>(nullptr);
    testsupport::Responder responder;
    responder.form([](QDialog *d) {
        auto *form = qobject_cast<TSetAutoIDForm *>(d);
        form->CheckBox1->setChecked(true);
        form->CheckBox1->setFocus();
        // Return must close the dialog without toggling the focused box; otherwise the row would
        // read 否 instead of 是.
        QTest::keyClick(form->CheckBox1, Qt::Key_Return);
        return form->modalResult();
    });
    EXPECT_EQ(f->showModal(), int(ui::mrOk));
    f->free();
    EXPECT_EQ(ReadSetting(QStringLiteral("档案编号")), QStringLiteral("是"));
}

INSTANTIATE_TEST_SUITE_P(Backends, SharedSettings,
                         testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL), BackendName());

// Rows that every desktop writes under one key at once: a new shared setting, a new text
// setting and a column of one user's grid layout (the same user closing one window on two
// desktops), each round under new names.
constexpr int Rounds = 12;

// This is the part each started desktop runs. In an ordinary run it skips itself. Its suite and
// test name are repeated as a string in the runDesktops call, so renaming it here means renaming
// it there.
TEST(SharedRows_Desktop, SavesTheSameNewRows)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    // SaveSetting and SaveTextSetting take no database argument, so the connection has to exist
    // before the first round and is held until the test ends.
    auto database = testsupport::connectDesktopDatabase();
    testsupport::Responder responder;
    responder.setLenient(true);
    // Each desktop writes its own index, which lets the parent check that a stored value came from
    // one of them.
    const QString mine = QString::number(testsupport::desktopIndex());
    for (int round = 0; round < Rounds; ++round) {
        const QString name = QStringLiteral("设置%1").arg(round);
        // All desktops wait here in every round so that their saves collide. The new name per
        // round makes each collision a race to insert, not an update of an existing row.
        testsupport::waitAtStartLine(QStringLiteral("round %1").arg(round));
        SaveSetting(name, mine);
        SaveTextSetting(name, QStringLiteral("值") + mine);
        // The four key columns are listed first, then the values of the whole row. Only
        // FIELD_WIDTH differs between desktops: index 3 writes 103.
        const bool column = SaveKeyedRow(
            DossaroSQLDataBase, QStringLiteral("SYS_ARCHIVE_DBGRID_TABLE"),
            {QStringLiteral("USE_ID"), QStringLiteral("FORM_NAME"), QStringLiteral("DBGRID_NAME"), QStringLiteral("FIELD_NAME")},
            {{QStringLiteral("USE_ID"), QStringLiteral("001")}, {QStringLiteral("FORM_NAME"), QStringLiteral("ArchiveForm")},
             {QStringLiteral("DBGRID_NAME"), QStringLiteral("DBGrid1")}, {QStringLiteral("FIELD_NAME"), name},
             {QStringLiteral("FIELD_WIDTH"), 100 + testsupport::desktopIndex()}});
        // A refused save does not fail this process. It is sent as a report line, and the parent
        // accepts no lines at all.
        if (!column)
            testsupport::report(QStringLiteral("column not saved in round %1").arg(round));
    }
    for (const QString &text : responder.messageTexts())
        testsupport::report(QStringLiteral("told: ") + text);
}

class SharedRows : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        scratch = testsupport::TestDatabase::create(GetParam());
        // Only the tables the rounds write are created, from the schema's own statements, so keys
        // and column widths are not repeated here.
        for (const char *table : {"SYS_ID_TABLE", "SYS_NEW_ID_TABLE", "SYS_ARCHIVE_DBGRID_TABLE"})
            scratch->exec(SchemaStatement(QString::fromLatin1(table)));
    }
    // Per name, the value stored (rows of one name joined by "/").
    QMap<QString, QString> stored(const QString &sql)
    {
        QMap<QString, QString> out;
        db::Query q;
        q.setDatabase(&scratch->database());
        q.sql().setText(sql);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            // Looking up a new name creates an empty entry. Two rows "2" and "4" under one name
            // become "2/4", so a duplicate stays visible although the map holds one entry per
            // name.
            QString &v = out[q.field(0).asString()];
            v += (v.isEmpty() ? QString() : QStringLiteral("/")) + q.field(1).asString();
        }
        return out;
    }
    std::unique_ptr<testsupport::TestDatabase> scratch;
};

TEST_P(SharedRows, DesktopsSavingTheSameNewRowAtOnceAreNotRefusedAndOneOfThemIsKept)
{
    // Six desktops make 72 saves per table for only 12 names.
    constexpr int desks = 6;
    const auto runs = testsupport::runDesktops(*scratch, QStringLiteral("SharedRows_Desktop.SavesTheSameNewRows"), desks);
    ASSERT_EQ(runs.size(), desks);
    // Both checks are needed: the exit code covers failed assertions and crashes, the lines cover
    // refused saves and message boxes.
    for (const testsupport::DesktopRun &r : runs) {
        EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_TRUE(r.lines.isEmpty()) << r.lines.join(QLatin1Char('|')).toStdString();
    }
    const QMap<QString, QString> shortRows = stored(QStringLiteral("SELECT NAME_ID, AUTO_ID FROM SYS_ID_TABLE"));
    const QMap<QString, QString> longRows = stored(QStringLiteral("SELECT NAME_ID, AUTO_ID FROM SYS_NEW_ID_TABLE"));
    const QMap<QString, QString> columns =
        stored(QStringLiteral("SELECT FIELD_NAME, FIELD_WIDTH FROM SYS_ARCHIVE_DBGRID_TABLE"));
    // The sizes count names, not rows. Duplicate rows are caught below through the joined values.
    ASSERT_EQ(shortRows.size(), Rounds);
    ASSERT_EQ(longRows.size(), Rounds);
    ASSERT_EQ(columns.size(), Rounds);
    for (int round = 0; round < Rounds; ++round) {
        const QString name = QStringLiteral("设置%1").arg(round);
        const int desk = shortRows.value(name).toInt();
        // The range alone is not enough: "2/4" and a missing value both convert to 0, which is a
        // valid index. Comparing the text with the number written back rejects them.
        EXPECT_TRUE(desk >= 0 && desk < desks && shortRows.value(name) == QString::number(desk)) << name.toStdString();
        EXPECT_TRUE(longRows.value(name).startsWith(QStringLiteral("值")) && !longRows.value(name).contains('/'));
        // No text comparison is needed here, because a joined "102/104" converts to 0 and falls
        // below 100. Valid widths run from 100 to 105.
        const int width = columns.value(name).toInt();
        EXPECT_TRUE(width >= 100 && width < 100 + desks) << columns.value(name).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SharedRows, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         BackendName());

} // namespace
