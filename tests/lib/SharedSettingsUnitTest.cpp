// The shared settings rows and the numbering-settings dialog, on each backend.
#include "lib/SharedSettingsUnit.h"

#include "lib/SchemaUnit.h"
#include "lib/SetAutoIDFormUnit.h"
#include "tests/support/DMUnitFixture.h"
#include "tests/support/Responder.h"

#include <QTest>

using namespace dmtest;

namespace {

class SharedSettings : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db = freshArchive();
        testsupport::Responder quiet;
        ASSERT_TRUE(CreateSchema(*m_db));
    }
    void TearDown() override
    {
        if (m_db)
            m_db->close();
        m_db.reset();
        BackendTest::TearDown();
    }
    int rowCount(const QString &table)
    {
        return m_db->queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
    std::unique_ptr<db::Database> m_db;
};

TEST_P(SharedSettings, MissingRowsReadAsOffEmptyOrZero)
{
    EXPECT_FALSE(IsSettingOn(QStringLiteral("档案编号")));
    EXPECT_TRUE(ReadSetting(QStringLiteral("档案编号")).isEmpty());
    EXPECT_TRUE(ReadTextSetting(QStringLiteral("提醒字段")).isEmpty());
    NumberingMode = 3;
    LoadNumberingMode();
    EXPECT_EQ(NumberingMode, 0);
}

TEST_P(SharedSettings, RowsRoundTripAndSavingAgainUpdatesTheSameRow)
{
    testsupport::Responder responder;
    SaveSetting(QStringLiteral("档案编号"), QStringLiteral("是"));
    SaveSetting(QStringLiteral("档案借阅编号"), QStringLiteral("否"));
    SaveTextSetting(QStringLiteral("提醒字段"), QStringLiteral("DATE_FIELD2"));
    SaveTextSetting(QStringLiteral("提醒名称"), QStringLiteral("归档日期"));
    EXPECT_TRUE(IsSettingOn(QStringLiteral("档案编号")));
    EXPECT_FALSE(IsSettingOn(QStringLiteral("档案借阅编号")));
    EXPECT_EQ(ReadTextSetting(QStringLiteral("提醒名称")), QStringLiteral("归档日期"));
    SaveSetting(QStringLiteral("档案编号"), QStringLiteral("否"));
    SaveTextSetting(QStringLiteral("提醒字段"), QStringLiteral("否"));
    EXPECT_FALSE(IsSettingOn(QStringLiteral("档案编号")));
    EXPECT_EQ(ReadTextSetting(QStringLiteral("提醒字段")), QStringLiteral("否"));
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
    struct Case { QString stored; int mode; } cases[] = {
        {QStringLiteral("2"), 2}, {QStringLiteral("3"), 3}, {QStringLiteral("ab"), 0}, {QString(), 0}};
    for (const Case &c : cases) {
        SaveSetting(QStringLiteral("分类编号"), c.stored);
        NumberingMode = 9;
        LoadNumberingMode();
        EXPECT_EQ(NumberingMode, c.mode) << c.stored.toStdString();
    }
}

TEST_P(SharedSettings, AValueTooLongIsReportedOnceAndTheCallerGoesOn)
{
    testsupport::Responder responder;
    responder.message(ui::mrOk, QStringLiteral("参数保存过程发生错误"));
    SaveSetting(QStringLiteral("档案编号"), QStringLiteral("三个字"));   // 6 bytes in a 2-byte column
    EXPECT_TRUE(ReadSetting(QStringLiteral("档案编号")).isEmpty());
}

TEST_P(SharedSettings, DialogShowsTheSwitchesAndEscSavesLikeOk)
{
    SaveSetting(QStringLiteral("档案明细编号"), QStringLiteral("是"));
    SaveSetting(QStringLiteral("导入电子文件"), QStringLiteral("是"));
    SaveSetting(QStringLiteral("分类编号"), QStringLiteral("2"));
    DetailTitleName = QStringLiteral("卷内文件");
    TSetAutoIDForm *f = ui::createForm<TSetAutoIDForm>(nullptr);
    testsupport::Responder responder;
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
        form->CheckBox1->setChecked(true);
        form->CheckBox5->setChecked(false);
        form->RadioGroup1->setItemIndex(3);
        form->CheckBox1->setFocus();
        QTest::keyClick(form->CheckBox1, Qt::Key_Escape);
        return form->modalResult();
    });
    EXPECT_EQ(f->showModal(), int(ui::mrOk));
    f->free();
    EXPECT_EQ(NumberingMode, 3);
    const QString expected[][2] = {{QStringLiteral("档案编号"), QStringLiteral("是")},
                                   {QStringLiteral("档案明细编号"), QStringLiteral("是")},
                                   {QStringLiteral("档案借阅编号"), QStringLiteral("否")},
                                   {QStringLiteral("过期未还提醒"), QStringLiteral("否")},
                                   {QStringLiteral("导入电子文件"), QStringLiteral("否")},
                                   {QStringLiteral("分类编号"), QStringLiteral("3")}};
    for (const auto &e : expected)
        EXPECT_EQ(ReadSetting(e[0]), e[1]) << e[0].toStdString();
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
        QTest::keyClick(form->CheckBox1, Qt::Key_Return);
        return form->modalResult();
    });
    EXPECT_EQ(f->showModal(), int(ui::mrOk));
    f->free();
    EXPECT_EQ(ReadSetting(QStringLiteral("档案编号")), QStringLiteral("是"));
}

INSTANTIATE_TEST_SUITE_P(Backends, SharedSettings,
                         testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL), BackendName());

} // namespace
