// The Excel export read back from the written workbook: where headings, captions, row numbers,
// data and summary land; which values keep the text format and which become numbers; the
// refusals and their messages; sheet names the format refuses are mended.
#include "components/ZQExcelUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Query.h"
#include "tests/support/DbFixtures.h"
#include "tests/support/Postgres.h"
#include "tests/support/Responder.h"
#include "tests/support/XlsxRead.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::Responder;
using testsupport::Sheet;

namespace {

// Each test gets a fresh database with an empty T_EXPORT and an opener that records paths instead
// of starting a program. Tests add rows, export through exportAndRead and look at the cells of the
// file that was written.
class ExcelExport : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        // Only the PostgreSQL runs need a server, so the requirement is checked just for them,
        // before the database is created.
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        t = testsupport::TestDatabase::create(GetParam());
        // VAL is a text column, so it can hold numbers, formulas and padded values exactly as a
        // test writes them.
        t->exec(QStringLiteral("CREATE TABLE T_EXPORT (ROW_NO INTEGER NOT NULL PRIMARY KEY, VAL VARCHAR(40), "
                               "NAME VARCHAR(40), AMOUNT FLOAT)"));
        // The opener is set for the class, not for one exporter, and it captures this fixture. It
        // therefore has to be taken out again in TearDown.
        TZQExcel::SetWorkbookOpener([this](const QString &path) {
            opened << path;
            return openerAnswer;
        });
    }
    void TearDown() override
    {
        TZQExcel::SetWorkbookOpener({});
        // Deletes the whole folder around each workbook, so a path may be added to written only if
        // its folder holds nothing worth keeping.
        for (const QString &path : written)
            QDir(QFileInfo(path).absolutePath()).removeRecursively();
    }
    // The row number is the primary key, so it must differ from row to row, and it also decides
    // the order in the workbook.
    void row(int n, const QString &val, const QString &name = {}, double amount = 0)
    {
        ASSERT_TRUE(ExecSql(DossaroSQLDataBase,
            QStringLiteral("INSERT INTO T_EXPORT (ROW_NO, VAL, NAME, AMOUNT) VALUES (:N, :V, :NAME, :A)"),
            {{QStringLiteral("N"), n}, {QStringLiteral("V"), val}, {QStringLiteral("NAME"), name},
             {QStringLiteral("A"), amount}}));
    }
    // The caller owns the query and must keep it alive while an exporter points to it. Sorting by
    // ROW_NO makes the cell addresses in the tests predictable.
    std::unique_ptr<db::Query> open()
    {
        auto q = std::make_unique<db::Query>();
        q->setDatabaseName(DossaroSQLDataBase);
        q->sql().setText(QStringLiteral("SELECT * FROM T_EXPORT ORDER BY ROW_NO"));
        q->open();
        return q;
    }
    Sheet exportAndRead(TZQExcel &x, const TExcelFieldArray &columns, const TExcelFieldArray &headings = {},
                        const TExcelFieldArray &summary = {})
    {
        x.ExportToExcel(columns, headings, summary);
        // If no workbook exists a default Sheet is returned, so callers check ok before they read
        // cells.
        if (x.LastWorkbook().isEmpty())
            return {};
        // Remembered before reading, so the file is removed even if it cannot be read.
        written << x.LastWorkbook();
        return testsupport::readXlsx(x.LastWorkbook());
    }

    std::unique_ptr<testsupport::TestDatabase> t;
    // Holds the expected message boxes: a test announces the text and the answer before the call
    // that shows the message.
    Responder guard;
    QStringList opened, written;
    // What the opener reports back; false plays the part of a machine on which the workbook cannot
    // be opened.
    bool openerAnswer = true;
};

TEST_P(ExcelExport, HeadingsCaptionsRowNumbersDataAndSummaryLandWhereTheyBelong)
{
    row(1, QStringLiteral("甲"), QStringLiteral("一"));
    row(2, QStringLiteral("乙"), QStringLiteral("二"));
    // Pairs of field name and caption. The middle column names no field, so it must get its
    // caption and leave its data cells empty without shifting the next column.
    const TExcelFieldArray columns{{QStringLiteral("VAL"), QStringLiteral("档案编号")},
                                   {QString(), QStringLiteral("空列")},
                                   {QStringLiteral("NAME"), QStringLiteral("档案名称")}};
    struct Case {
        const char *what;
        TExcelFieldArray headings;
        bool id;
        // The row with the column captions. The data begins on the next row, so this number moves
        // with the headings.
        int captionRow;
        QMap<QString, QString> expected;   // cells that must hold these texts
        QStringList absent;                // cells that must stay empty
    };
    // A heading is a value with a caption. With captions they fill rows 1 and 2, and the column
    // captions go to row 3. If the last heading has no caption, the column captions go to row 2,
    // so in the mixed case A2 holds 序号 and not the first heading's value. Row numbers take column
    // A and move the data columns one to the right.
    const QList<Case> cases = {
        {"no headings", {}, false, 1,
         {{"A1", "档案编号"}, {"B1", "空列"}, {"C1", "档案名称"}, {"A2", "甲"}, {"C2", "一"}, {"A3", "乙"}},
         {"B2", "B3", "A4"}},
        {"no headings, row numbers", {}, true, 1,
         {{"A1", "序号"}, {"B1", "档案编号"}, {"C1", "空列"}, {"D1", "档案名称"}, {"A2", "1"}, {"A3", "2"},
          {"B2", "甲"}, {"D3", "二"}},
         {"C2", "A4"}},
        {"two captioned headings",
         {{QStringLiteral("A-0001"), QStringLiteral("档案号")}, {QStringLiteral("文书档案"), QStringLiteral("类别")}},
         false, 3,
         {{"A1", "档案号"}, {"B1", "类别"}, {"A2", "A-0001"}, {"B2", "文书档案"}, {"A3", "档案编号"}, {"A4", "甲"},
          {"C5", "二"}},
         {"A6"}},
        {"an entry without a value keeps its column",
         {{QString(), QStringLiteral("跳过")}, {QStringLiteral("值"), QString()}}, false, 2,
         {{"B1", "值"}, {"A2", "档案编号"}, {"A3", "甲"}},
         {"A1"}},
        {"mixed, the last without a caption: captions on row 2",
         {{QStringLiteral("值一"), QStringLiteral("标题")}, {QStringLiteral("值二"), QString()}}, true, 2,
         {{"A1", "标题"}, {"B1", "值二"}, {"A2", "序号"}, {"B2", "档案编号"}, {"A3", "1"}, {"B3", "甲"}},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An export leaves the query after its last record, so every case opens its own.
        auto q = open();
        TZQExcel x;
        x.DataSet = q.get();
        x.ReportName = QStringLiteral("用户列表");
        x.ID = c.id;
        const Sheet s = exportAndRead(x, columns, c.headings);
        ASSERT_TRUE(s.ok) << s.error.toStdString();
        EXPECT_EQ(s.name, QStringLiteral("用户列表"));
        for (auto e = c.expected.cbegin(); e != c.expected.cend(); ++e)
            EXPECT_EQ(s.text(e.key()), e.value()) << e.key().toStdString();
        for (const QString &ref : c.absent)
            EXPECT_FALSE(s.has(ref)) << ref.toStdString();
        // Two data rows follow the caption row, so captions on row 3 give 5 rows in all.
        EXPECT_EQ(s.rows, c.captionRow + 2);
        // The first row number must be stored as a number, not as text that looks like one.
        if (c.id) {
            EXPECT_TRUE(s.at(testsupport::cellRef(c.captionRow + 1, 1)).isNumber);
        }
        EXPECT_TRUE(q->eof());   // left after its last record
    }

    // The summary block starts in column 2 on the row after the data, row numbers or not.
    auto q = open();
    // Captions are on row 1 and data on rows 2 and 3, so the summary starts at B4 with its value
    // in B5. The second entry has no value, so even its caption is left out, yet it keeps column
    // C. The third has no caption, so its value moves up to D4.
    TZQExcel x;
    x.DataSet = q.get();
    x.ReportName = QStringLiteral("汇总");
    x.ID = true;
    const Sheet s = exportAndRead(x, columns, {},
        {{QStringLiteral("2"), QStringLiteral("合计")}, {QString(), QStringLiteral("空")}, {QStringLiteral("共2卷"), QString()}});
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.text("B4"), QStringLiteral("合计"));
    EXPECT_EQ(s.text("B5"), QStringLiteral("2"));
    EXPECT_TRUE(s.at("B5").isNumber);
    EXPECT_FALSE(s.has("C4"));
    EXPECT_EQ(s.text("D4"), QStringLiteral("共2卷"));
    // Five cases and the summary export, each opened once.
    EXPECT_EQ(opened.size(), 6);
}

// Values longer than 10 bytes get the text format, and so do values of 9 or 10 bytes without a
// point. A Chinese character counts as two bytes here: 档案名称a is 4 * 2 + 1 = 9.
TEST_P(ExcelExport, TextFormatAndNumbersFollowTheByteLengthRuleAndNoValueBecomesAFormula)
{
    struct Case {
        const char *value;
        // Not the opposite of number: a value such as =1+2 has neither and is stored as ordinary
        // text.
        bool textFormat;
        bool number;
        const char *stored;
    };
    const Case cases[] = {
        {"123456789012", true, false, "123456789012"},     // a record id keeps its digits
        {"2009-01-05", true, false, "2009-01-05"},         // 10 bytes, no point
        {"123456789", true, false, "123456789"},           // 9 bytes, no point
        {"12345678", false, true, "12345678"},             // a whole number of 8 digits
        {"1234567.89", false, true, "1234567.89"},         // 10 bytes with a point
        {"12345678.901", true, false, "12345678.901"},     // longer than 10 bytes
        {"=1+2", false, false, "=1+2"},                    // text, never a formula
        {"+5", false, false, "+5"},
        {"-5", false, true, "-5"},                         // a negative number is a number
        {"-3.75", false, true, "-3.75"},
        {"-.5", false, true, "-0.5"},
        {"-", false, false, "-"},                          // a "-" before no number is text
        {"-A1", false, false, "-A1"},
        {"--5", false, false, "--5"},
        {"@SUM(A1)", false, false, "@SUM(A1)"},
        {"档案", false, false, "档案"},                      // 4 bytes
        {"档案名称a", true, false, "档案名称a"},              // 9 bytes without a point
        {"档案名称档案", true, false, "档案名称档案"},        // 12 bytes
        {"  7 ", false, true, "7"},                         // trimmed
        {"1e3x", false, false, "1e3x"},
    };
    int n = 0;
    for (const Case &c : cases)
        row(++n, QString::fromUtf8(c.value));
    // One extra row with an empty value, checked after the loop.
    row(++n, QString());
    auto q = open();
    TZQExcel x;
    x.DataSet = q.get();
    x.ReportName = QStringLiteral("格式");
    const Sheet s = exportAndRead(x, {{QStringLiteral("VAL"), QStringLiteral("值")}});
    ASSERT_TRUE(s.ok);
    // Row 1 holds the caption; the counter is raised before use, so the first value is read from
    // row 2.
    int r = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const testsupport::SheetCell cell = s.at(testsupport::cellRef(++r, 1));
        EXPECT_EQ(cell.textFormat, c.textFormat);
        EXPECT_EQ(cell.isNumber, c.number);
        EXPECT_FALSE(cell.isFormula);
        if (c.number) {
            // Compared as numbers, because the file may write the same number in another way than
            // the table does.
            EXPECT_DOUBLE_EQ(cell.text.toDouble(), QString::fromUtf8(c.stored).toDouble());
        } else {
            EXPECT_EQ(cell.text, QString::fromUtf8(c.stored));
        }
        // Checks the rule on its own too. The value is trimmed first, as the length must not count
        // the surrounding blanks.
        EXPECT_EQ(ExcelNeedsTextFormat(QString::fromUtf8(c.value).trimmed()), c.textFormat);
    }
    // The 20 values fill rows 2 to 21, so this looks at row 22.
    EXPECT_FALSE(s.has(testsupport::cellRef(++r, 1)));   // an empty value leaves the cell empty
}

// Takes one exporter through the refusals and then through real exports. The steps build on one
// another, and each expected message is announced just before the export that shows it.
TEST_P(ExcelExport, RefusalsSayWhyAndMendedSheetNamesAreNoMissingExcel)
{
    row(1, QStringLiteral("甲"));
    const TExcelFieldArray columns{{QStringLiteral("VAL"), QStringLiteral("值")}};
    TZQExcel x;

    guard.message(ui::mrOk, QStringLiteral("没有数据源"));
    x.ExportToExcel(columns);
    auto q = open();
    x.DataSet = q.get();
    // A query that exists but is closed must be refused with the same message as no query at all.
    q->close();
    guard.message(ui::mrOk, QStringLiteral("没有数据源"));
    x.ExportToExcel(columns);
    q->open();
    // A name made of blanks counts as missing.
    x.ReportName = QStringLiteral("   ");
    guard.message(ui::mrOk, QStringLiteral("没有报表名称"));
    x.ExportToExcel(columns);
    EXPECT_TRUE(x.Workbooks().isEmpty());

    x.ReportName = QStringLiteral("列表");
    guard.message(ui::mrOk, QStringLiteral("Excel打开过程发生错误"));
    // A field the query does not have ends the export with the general error message, and no
    // workbook is listed.
    x.ExportToExcel({{QStringLiteral("NO_SUCH_FIELD"), QStringLiteral("无")}});
    EXPECT_TRUE(x.Workbooks().isEmpty());

    // When the opener refuses, the message appears but the workbook has already been written and
    // stays listed.
    openerAnswer = false;
    guard.message(ui::mrOk, QStringLiteral("必须安装Microsoft Excel才能将数据导出到Excel中 "));
    x.ExportToExcel(columns);
    ASSERT_EQ(x.Workbooks().size(), 1);
    // This export did not go through exportAndRead, so the file is added by hand for TearDown to
    // remove.
    written << x.LastWorkbook();
    openerAnswer = true;

    struct NameCase {
        QString reportName;
        QString sheet;
    };
    // Each character that a sheet name may not hold becomes one underscore: the opening bracket
    // gives one, and the six characters after 2009 give six. 40 characters are cut to 31, quotes
    // at either end are replaced, and a leading blank is kept.
    const NameCase names[] = {
        {QStringLiteral("档案[2009]:*?/\\列表"), QStringLiteral("档案_2009______列表")},
        {QString(40, QChar(0x6863)), QString(31, QChar(0x6863))},
        {QStringLiteral("'引用'"), QStringLiteral("_引用_")},
        {QStringLiteral(" 前有空格"), QStringLiteral(" 前有空格")},
    };
    for (const NameCase &c : names) {
        SCOPED_TRACE(c.reportName.toStdString());
        x.ReportName = c.reportName;
        const Sheet s = exportAndRead(x, columns);
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.name, c.sheet);
        // The same query serves every export although the one before left it at its end, so
        // finding the row again shows that an export starts from the first record.
        EXPECT_EQ(s.text("A2"), QStringLiteral("甲"));
        EXPECT_EQ(opened.last(), x.LastWorkbook());
    }
    // Each export is a new file; the earlier ones stay for the application that shows them.
    for (const QString &path : x.Workbooks())
        EXPECT_TRUE(QFileInfo::exists(path));

    // An open query without records is a case of its own, with a message that differs from the one
    // for a missing data source. A new query is opened so that it sees the emptied table.
    ExecSql(DossaroSQLDataBase, QStringLiteral("DELETE FROM T_EXPORT"));
    auto empty = open();
    x.DataSet = empty.get();
    guard.message(ui::mrOk, QStringLiteral("没有数据"));
    x.ExportToExcel(columns);
    // Proves that every announced message was really shown.
    EXPECT_TRUE(guard.allAnswered());
}

// Runs every test on both backends. The names are spelled out because GoogleTest would otherwise
// number the runs.
INSTANTIATE_TEST_SUITE_P(Backends, ExcelExport, ::testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         [](const ::testing::TestParamInfo<db::Backend> &i) {
                             return std::string(i.param == db::Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });

} // namespace
