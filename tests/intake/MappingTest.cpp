// The column mapping dialogs: the targets they offer, pairs added, refused as duplicates and
// removed, the save in list order, rows of targets that are no longer offered, a save that
// fails part-way keeping the old mapping, and desktops confirming at the same moment.
#include "IntakeTestSupport.h"

#include "components/ZQQueryUnit.h"
#include "intake/SheetTableUnit.h"
#include "lib/ExceptUnit.h"
#include "lib/NumberingLockUnit.h"
#include "platform/ui/Application.h"
#include "tests/support/Desktops.h"

using namespace intaketest;
using testsupport::Responder;

namespace {

// The targets the desktops map: caption and column, of the master and of the detail mapping.
using Targets = QList<QPair<QString, QString>>;
const Targets kMasterTargets{{"档案编号", "ARCHIVE_ID"},  {"档案名称", "ARCHIVE_NAME"}, {"归档日期", "DATE_FIELD1"},
                             {"页数", "NUMBER_FIELD1"},   {"保管期限", "TEXT_FIELD1"},  {"档案备注", "TEXT_NOTE"}};
const Targets kDetailTargets{{"资料编号", "DETAIL_ARCHIVE_ID"}, {"资料名称", "DETAIL_ARCHIVE_NAME"},
                             {"备注", "DETAIL_TEXT_NOTE"}};

// Desktop d pairs the headings "D<d>-<k>" with every target, begun at target d: the same columns
// for every desktop (the keys they race for), another heading and order for each.
QString desktopHeading(int desktop, int k)
{
    return QStringLiteral("D%1-%2").arg(desktop).arg(k);
}
QPair<QString, QString> desktopPair(const Targets &targets, int desktop, int k)
{
    return targets.at((k + desktop) % targets.size());
}

class Mapping : public IntakeTest {
protected:
    void SetUp() override
    {
        IntakeTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const QString file = path("目录.xlsx");
        writeWorkbook(file, {{"S", {{"编号", "题名", "日期 ", "", "图片"}, {"1", "甲"}}}});
        sheet = std::make_unique<TSheetTable>();
        ASSERT_TRUE(sheet->Open(file));
        fields = std::make_unique<TZQQuery>();
        fields->setDatabaseName(DossaroSQLDataBase);
        mapping = std::make_unique<TZQQuery>();
        mapping->setDatabaseName(DossaroSQLDataBase);
        mapping->setRequestLive(true);
    }
    void TearDown() override
    {
        if (dialog)
            dialog->free();
    }
    TExcelFieldMappingForm *show(bool detail = false)
    {
        if (dialog)
            dialog->free();
        if (detail)
            dialog = ui::createForm<TSelectArchivesDetailExcelFieldForm>(nullptr);
        else
            dialog = ui::createForm<TSelectExcelFieldForm>(nullptr);
        dialog->FieldQuery = fields.get();
        dialog->MappingQuery = mapping.get();
        dialog->SheetTable = sheet.get();
        dialog->show();
        pump();
        return dialog;
    }
    void pair(const QString &sheetColumn, const QString &target)
    {
        dialog->ZQComboBox1->setCurrentIndex(dialog->ZQComboBox1->findText(sheetColumn));
        dialog->ZQComboBox2->setCurrentIndex(dialog->ZQComboBox2->findText(target));
        dialog->Button_Right1->performClick();
    }
    QStringList stored(const QString &table = QStringLiteral("ZQ_INTO_ARCHIVE_FIELD_TABLE"))
    {
        QStringList out;
        std::unique_ptr<db::Query> q = OpenSql(QStringLiteral("OtherWorkstation"),
            "SELECT TABLE_FIELD_NAME, EXCEL_FIELD_NAME, FIELD_ORDER FROM " + table + " ORDER BY FIELD_ORDER");
        for (q->first(); !q->eof(); q->next())
            out << q->field(0).asString() + "=" + q->field(1).asString() + "@" + q->field(2).asString();
        return out;
    }
    void store(const QString &target, const QString &sheetColumn, int order)
    {
        database->exec("INSERT INTO ZQ_INTO_ARCHIVE_FIELD_TABLE (TABLE_FIELD_NAME, EXCEL_FIELD_NAME, FIELD_ORDER) "
                       "VALUES (:T, :E, :O)",
                       {{"T", target}, {"E", sheetColumn}, {"O", order}});
    }

    std::unique_ptr<TSheetTable> sheet;
    std::unique_ptr<TZQQuery> fields, mapping;
    TExcelFieldMappingForm *dialog = nullptr;
};

TEST_P(Mapping, OfferedColumnsAndTheStoredPairs)
{
    store("TEXT_FIELD1", "日期", 4);
    store("ARCHIVE_NAME", "题名", 7);
    store("TEXT_FIELD9", "编号", 1);              // no longer configured
    store("ARCHIVE_PICTURE_DIR", "图片", 2);      // files are not imported
    struct Case {
        bool files;
        QStringList targets;
        QStringList left, right;
    };
    const QStringList configured{"档案编号", "档案名称", "归档日期", "页数", "保管期限", "档案备注"};
    const Case cases[] = {
        {false, configured, {"日期", "题名"}, {"保管期限", "档案名称"}},
        {true, configured + QStringList{"图片路径", "文件路径"}, {"图片", "日期", "题名"},
         {"图片路径", "保管期限", "档案名称"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files);
        ImportFilesEnabled = c.files;
        show();
        EXPECT_EQ(dialog->caption(), QStringLiteral("EXCEL导入字段设置窗口"));
        // Trimmed headings; the empty one is named by its column.
        EXPECT_EQ(dialog->ZQComboBox1->items(), (QStringList{"编号", "题名", "日期", "F4", "图片"}));
        EXPECT_EQ(dialog->ZQComboBox2->items(), c.targets);
        EXPECT_EQ(dialog->ZQListBox1->items(), c.left);
        EXPECT_EQ(dialog->ZQListBox2->items(), c.right);
        EXPECT_EQ(dialog->Label2->caption(), QStringLiteral("档案字段"));
        EXPECT_TRUE(dialog->Label5->isVisible());
    }
    // Confirmed: what is not shown is gone, the orders are 0, 1, 2 in list order.
    dialog->Button_ok->performClick();
    EXPECT_EQ(dialog->modalResult(), ui::mrOk);
    EXPECT_EQ(stored(), (QStringList{"ARCHIVE_PICTURE_DIR=图片@0", "TEXT_FIELD1=日期@1", "ARCHIVE_NAME=题名@2"}));
    ImportFilesEnabled = false;
    show();
    dialog->Button_ok->performClick();
    EXPECT_EQ(stored(), (QStringList{"TEXT_FIELD1=日期@0", "ARCHIVE_NAME=题名@1"}));
}

TEST_P(Mapping, AddRemoveAndDuplicates)
{
    show();
    Responder responder;
    pair("编号", "档案编号");
    pair("题名", "档案名称");
    // The same sheet column again, then the same archive column again.
    responder.message(ui::mrOk, QStringLiteral("已有此项EXCEL导入字段"));
    pair("编号", "页数");
    responder.message(ui::mrOk, QStringLiteral("已有此项档案导入字段"));
    pair("日期", "档案名称");
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(dialog->ZQListBox1->items(), (QStringList{"编号", "题名"}));
    EXPECT_EQ(dialog->ZQListBox2->items(), (QStringList{"档案编号", "档案名称"}));
    // A click on one side selects the same row on the other; removing takes the pair.
    dialog->ZQListBox2->setCurrentRow(1);
    EXPECT_EQ(dialog->ZQListBox1->currentRow(), 1);
    dialog->SpeedButton1->performClick();
    EXPECT_EQ(dialog->ZQListBox1->items(), QStringList{"编号"});
    EXPECT_EQ(dialog->ZQListBox2->items(), QStringList{"档案编号"});
    // Without a selection nothing is removed.
    dialog->SpeedButton1->performClick();
    EXPECT_EQ(dialog->ZQListBox1->count(), 1);
    // Closing leaves the table untouched.
    dialog->Button_Close->performClick();
    EXPECT_EQ(dialog->modalResult(), ui::mrCancel);
    EXPECT_TRUE(stored().isEmpty());
    // "确定" with an empty list says so and changes nothing.
    store("ARCHIVE_ID", "编号", 0);
    show();
    dialog->ZQListBox1->setCurrentRow(0);
    dialog->SpeedButton1->performClick();
    responder.message(ui::mrOk, QStringLiteral("没有设置要导入的字段"));
    dialog->Button_ok->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_NE(dialog->modalResult(), ui::mrOk);
    EXPECT_EQ(stored(), QStringList{"ARCHIVE_ID=编号@0"});
}

TEST_P(Mapping, NothingToOfferAddsNothing)
{
    database->exec("DELETE FROM SYS_ARCHIVE_FIELD_TABLE");
    show();
    EXPECT_TRUE(dialog->ZQComboBox2->items().isEmpty());
    dialog->Button_Right1->performClick();   // silently nothing
    EXPECT_EQ(dialog->ZQListBox1->count(), 0);
}

TEST_P(Mapping, DetailMappingOffersTheDetailColumns)
{
    database->addConfigs({{"DETAIL_ARCHIVE_ID", "资料编号", "T", "1"},
                          {"DETAIL_ARCHIVE_NAME", "资料名称", "T", "2"},
                          {"DETAIL_TEXT_NOTE", "备注", "T", "29"}},
                         "SYS_ARCHIVE_DETAIL_FIELD_TABLE");
    database->exec("INSERT INTO ZQ_INTO_ARCHIVE_DETAIL_FIELD_TABLE (TABLE_FIELD_NAME, EXCEL_FIELD_NAME, FIELD_ORDER) "
                   "VALUES ('DETAIL_ARCHIVE_NAME', '题名', 0)");
    ImportFilesEnabled = true;
    fields->sql().setText("SELECT * FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE ORDER BY FIELD_ORDER");
    fields->OpenData();
    fields->last();   // read from the first row whatever the row the opener left it on
    show(true);
    EXPECT_EQ(dialog->ZQComboBox2->items(), (QStringList{"资料编号", "资料名称", "备注"}));
    EXPECT_EQ(dialog->ZQListBox1->items(), QStringList{"题名"});
    EXPECT_EQ(dialog->Label2->caption(), QStringLiteral("档案明细资料字段"));
    EXPECT_EQ(dialog->Label2->width(), 190);
    EXPECT_EQ(dialog->Label3->caption(),
              QStringLiteral("注意: 档案明细资料的日期字段只能导入Excel 里的日期资料,数据字段只能导入"));
    EXPECT_FALSE(dialog->Label5->isVisible());
    EXPECT_FALSE(dialog->Label6->isVisible());
    pair("编号", "资料编号");
    dialog->Button_ok->performClick();
    EXPECT_EQ(stored("ZQ_INTO_ARCHIVE_DETAIL_FIELD_TABLE"),
              (QStringList{"DETAIL_ARCHIVE_NAME=题名@0", "DETAIL_ARCHIVE_ID=编号@1"}));
    EXPECT_TRUE(stored().isEmpty()) << "the master mapping is another table";
}

TEST_P(Mapping, ASaveThatFailsKeepsTheOldMapping)
{
    InstallAppExceptionHandler();
    store("ARCHIVE_ID", "编号", 0);
    store("ARCHIVE_NAME", "题名", 1);
    refuse("ZQ_INTO_ARCHIVE_FIELD_TABLE", "INSERT", "NEW.EXCEL_FIELD_NAME = '日期'");
    show();
    pair("日期", "归档日期");
    Responder responder;
    // The database error as the application's handler reports it.
    responder.message(ui::mrOk, QStringLiteral("数据库操作错误"));
    responder.message(ui::mrOk);
    dialog->Button_ok->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_NE(dialog->modalResult(), ui::mrOk);
    EXPECT_EQ(stored(), (QStringList{"ARCHIVE_ID=编号@0", "ARCHIVE_NAME=题名@1"}));
    EXPECT_EQ(dialog->ZQListBox1->count(), 3) << "the dialog stays as the user left it";
    // The delete of the old rows refused: its own message, nothing changes.
    allow("ZQ_INTO_ARCHIVE_FIELD_TABLE", "INSERT");
    refuse("ZQ_INTO_ARCHIVE_FIELD_TABLE", "DELETE");
    responder.message(ui::mrOk, QStringLiteral("旧的要导入的字段设置删除过程发生错误"));
    dialog->Button_ok->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(stored(), (QStringList{"ARCHIVE_ID=编号@0", "ARCHIVE_NAME=题名@1"}));
    allow("ZQ_INTO_ARCHIVE_FIELD_TABLE", "DELETE");
    dialog->Button_ok->performClick();
    EXPECT_EQ(dialog->modalResult(), ui::mrOk);
    EXPECT_EQ(stored(), (QStringList{"ARCHIVE_ID=编号@0", "ARCHIVE_NAME=题名@1", "DATE_FIELD1=日期@2"}));
    ui::setExceptionHandler({});
}

TEST_P(Mapping, AHeadingLongerThanTheMappingHoldsIsNamedBeforeTheSave)
{
    store("ARCHIVE_ID", "编号", 0);
    // 30 bytes of GBK fit; 15 Chinese characters and a letter, or 31 letters, do not.
    const QString fits = QString(15, QChar(0x6863));                   // 档 x 15
    const QString wide = fits + QLatin1Char('a');
    const QString letters(31, QLatin1Char('x'));
    const QString file = path("长.xlsx");
    writeWorkbook(file, {{"S", {{"编号", fits, wide, letters}, {"1", "甲", "乙", "丙"}}}});
    ASSERT_TRUE(sheet->Open(file));
    show();
    pair(fits, "档案名称");
    pair(wide, "归档日期");
    pair(letters, "页数");
    Responder responder;
    for (const QString &heading : {wide, letters}) {
        responder.message(ui::mrOk, QStringLiteral("EXCEL字段\"") + heading
                                        + QStringLiteral("\"的长度超过30个字节(一个汉字算两个字节),不能作为导入字段,"
                                                         "请在Excel文件里改短后再导入"));
        dialog->Button_ok->performClick();
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_NE(dialog->modalResult(), ui::mrOk);
        EXPECT_EQ(stored(), QStringList{"ARCHIVE_ID=编号@0"}) << "the old mapping stays";
        EXPECT_EQ(dialog->ZQListBox1->currentItem()->text(), heading);
        // The pairs stay as the user left them (the stored one first); the heading named is taken out.
        EXPECT_EQ(dialog->ZQListBox1->count(), heading == wide ? 4 : 3);
        dialog->SpeedButton1->performClick();
    }
    dialog->Button_ok->performClick();
    EXPECT_EQ(dialog->modalResult(), ui::mrOk);
    EXPECT_EQ(stored(), (QStringList{"ARCHIVE_ID=编号@0", "ARCHIVE_NAME=" + fits + "@1"}));
}

// A confirm that cannot get the mapping within the lock's wait, because another desktop's confirm
// holds it: refused with the reason once its transaction ended, the dialog open with the user's
// pairs, the old mapping stored; once the other ended, it goes through.
TEST_P(Mapping, AConfirmThatCannotGetTheMappingIsRefusedAndKeepsThePairs)
{
    store("ARCHIVE_ID", "编号", 0);
    SetNumberingLockWait(300);
    const auto waits = qScopeGuard([] { SetNumberingLockWait(15000); });
    if (GetParam() == db::Backend::SQLite)
        rawExec(QStringLiteral("PRAGMA busy_timeout = 300"));
    show();
    choosePairs(dialog, {{"题名", "档案名称"}, {"编号", "档案编号"}});
    auto holder = std::make_unique<TNumberingTransaction>(database->other(), QStringList{dialog->MappingTable()});

    // Whether this desktop still held its transaction (and so the lock) when a message showed.
    struct Watching : Responder {
        int messageBox(const ui::MessageRequest &request) override
        {
            heldAtMessage << db::Database::find(DossaroSQLDataBase)->inTransaction();
            return Responder::messageBox(request);
        }
        QList<bool> heldAtMessage;
    } responder;
    responder.message(ui::mrOk);
    dialog->Button_ok->performClick();
    EXPECT_TRUE(responder.allAnswered());
    const QString refused = QStringLiteral("导入字段设置没有保存,其他工作站可能正在保存它,请稍后再按\"确定\"\r\n");
    const QString shown = responder.messageTexts().value(0);
    EXPECT_TRUE(shown.startsWith(refused) && shown.size() > refused.size()) << "with the reason: " << shown.toStdString();
    EXPECT_EQ(responder.heldAtMessage, QList<bool>{false});
    EXPECT_NE(dialog->modalResult(), ui::mrOk);
    EXPECT_EQ(stored(), QStringList{"ARCHIVE_ID=编号@0"});
    EXPECT_EQ(dialog->ZQListBox1->items(), (QStringList{"题名", "编号"}));
    EXPECT_EQ(dialog->ZQListBox2->items(), (QStringList{"档案名称", "档案编号"}));

    holder.reset();
    dialog->Button_ok->performClick();
    EXPECT_EQ(dialog->modalResult(), ui::mrOk);
    EXPECT_EQ(stored(), (QStringList{"ARCHIVE_NAME=题名@0", "ARCHIVE_ID=编号@1"}));
}

// Desktops (processes of their own) confirming their mappings at the same moment, round after
// round: every confirm saved without a message, and the table holds the whole mapping of one of
// them, of the master and of the detail import.
TEST_P(Mapping, DesktopsConfirmingAtOnceLeaveOneWholeMapping)
{
    database->addConfigs({{"DETAIL_ARCHIVE_ID", "资料编号", "T", "1"},
                          {"DETAIL_ARCHIVE_NAME", "资料名称", "T", "2"},
                          {"DETAIL_TEXT_NOTE", "备注", "T", "29"}},
                         "SYS_ARCHIVE_DETAIL_FIELD_TABLE");
    const int desktops = 4;
    const int rounds = 6;
    QList<Cell> headings;
    for (int d = 0; d < desktops; ++d)
        for (int k = 0; k < kMasterTargets.size(); ++k)
            headings << desktopHeading(d, k);
    const QString file = path("各台.xlsx");
    writeWorkbook(file, {{"S", {headings}}});
    QStringList saved;
    for (int r = 0; r < rounds; ++r)
        saved << QString::number(r) + QStringLiteral(" saved");

    for (const bool detail : {false, true}) {
        SCOPED_TRACE(detail ? "detail" : "master");
        const Targets &targets = detail ? kDetailTargets : kMasterTargets;
        const QString table = detail ? QStringLiteral("ZQ_INTO_ARCHIVE_DETAIL_FIELD_TABLE")
                                     : QStringLiteral("ZQ_INTO_ARCHIVE_FIELD_TABLE");
        database->exec("INSERT INTO " + table + " (TABLE_FIELD_NAME, EXCEL_FIELD_NAME, FIELD_ORDER) VALUES (:T, '旧', 0)",
                       {{"T", targets.at(0).second}});
        const auto runs = testsupport::runDesktops(database->scratch(), QStringLiteral("Mapping_Desktop.Confirms"),
                                                   desktops, [&](int) {
                                                       return QStringList{QStringLiteral("FILE=") + file,
                                                                          QStringLiteral("KIND=") + (detail ? "detail" : "master"),
                                                                          QStringLiteral("ROUNDS=%1").arg(rounds)};
                                                   });
        for (const testsupport::DesktopRun &run : runs) {
            EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
            EXPECT_EQ(run.lines, saved) << run.output.toStdString();
        }
        const QStringList now = stored(table);
        bool whole = false;
        for (int d = 0; d < desktops; ++d) {
            QStringList mapping;
            for (int k = 0; k < targets.size(); ++k)
                mapping << desktopPair(targets, d, k).second + "=" + desktopHeading(d, k) + "@" + QString::number(k);
            whole = whole || now == mapping;
        }
        EXPECT_TRUE(whole) << now.join(QStringLiteral(", ")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Mapping, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL), backendName);

} // namespace

// The part of one desktop: its pairs (desktopPair) confirmed in the mapping dialog of KIND
// ("master", "detail") over the sheet FILE, in ROUNDS rounds each begun at the same moment as the
// other desktops'; reports each round's result with the messages shown.
TEST(Mapping_Desktop, Confirms)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    Responder responder;
    responder.setLenient(true);
    auto connection = testsupport::connectDesktopDatabase();
    initIntakeSession();
    InstallAppExceptionHandler();
    const auto handler = qScopeGuard([] { ui::setExceptionHandler({}); });
    const bool detail = testsupport::desktopSetting(QStringLiteral("KIND")) == QLatin1String("detail");
    const Targets &targets = detail ? kDetailTargets : kMasterTargets;
    TSheetTable sheet;
    ASSERT_TRUE(sheet.Open(testsupport::desktopSetting(QStringLiteral("FILE"))));
    TZQQuery fields, mapping;
    fields.setDatabaseName(DossaroSQLDataBase);
    mapping.setDatabaseName(DossaroSQLDataBase);
    mapping.setRequestLive(true);
    if (detail) {
        fields.sql().setText(QStringLiteral("SELECT * FROM SYS_ARCHIVE_DETAIL_FIELD_TABLE ORDER BY FIELD_ORDER"));
        fields.OpenData();
    }
    QList<QPair<QString, QString>> pairs;
    for (int k = 0; k < targets.size(); ++k)
        pairs.append({desktopHeading(testsupport::desktopIndex(), k), desktopPair(targets, testsupport::desktopIndex(), k).first});

    const int rounds = testsupport::desktopSetting(QStringLiteral("ROUNDS")).toInt();
    for (int round = 0; round < rounds; ++round) {
        TExcelFieldMappingForm *dialog = detail ? static_cast<TExcelFieldMappingForm *>(
                                                      ui::createForm<TSelectArchivesDetailExcelFieldForm>(nullptr))
                                                : ui::createForm<TSelectExcelFieldForm>(nullptr);
        const auto freed = qScopeGuard([dialog] { dialog->free(); });
        dialog->FieldQuery = &fields;
        dialog->MappingQuery = &mapping;
        dialog->SheetTable = &sheet;
        dialog->show();
        pump();
        choosePairs(dialog, pairs);
        responder.clear();
        testsupport::waitAtStartLine(QStringLiteral("round%1").arg(round));
        dialog->Button_ok->performClick();
        QString line = QString::number(round) + (dialog->modalResult() == ui::mrOk ? QStringLiteral(" saved")
                                                                                  : QStringLiteral(" kept"));
        for (const QString &text : responder.messageTexts())
            line += QStringLiteral(" | ") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        testsupport::report(line);
    }
}
