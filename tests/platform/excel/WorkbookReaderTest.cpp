#include "platform/excel/WorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

using excel::SheetReader;

namespace {

QByteArray u8(const char *s) { return QByteArray(s); }

struct Rows {
    QString sheet;
    QStringList columns;
    qint64 count = 0;
    QList<QStringList> rows;
    QString error;
};

Rows readAll(const QString &path)
{
    Rows r;
    auto sheet = SheetReader::open(path, &r.error);
    if (!sheet)
        return r;
    r.sheet = sheet->sheetName();
    r.columns = sheet->columns();
    r.count = sheet->rowCount();
    QStringList row;
    while (sheet->next(row))
        r.rows << row;
    if (r.error.isEmpty())
        r.error = sheet->error();
    return r;
}

QStringList list(std::initializer_list<const char *> items)
{
    QStringList l;
    for (const char *i : items)
        l << QString::fromUtf8(i);
    return l;
}

// A register of archive records as an office would keep it: a heading row, texts, numbers,
// dates in two formats, a boolean, an empty heading, a gap of two rows, and a second sheet that
// must not be read although it is the active one.
void writeRegister(const QString &path, bool constantMemory)
{
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    ASSERT_NE(wb, nullptr);
    lxw_worksheet *ws = workbook_add_worksheet(wb, u8("档案目录").constData());
    lxw_worksheet *other = workbook_add_worksheet(wb, "Other");
    lxw_format *isoDate = workbook_add_format(wb);
    format_set_num_format(isoDate, "yyyy-mm-dd");
    lxw_format *builtInDate = workbook_add_format(wb);
    format_set_num_format_index(builtInDate, 14);
    lxw_format *chineseDate = workbook_add_format(wb);
    format_set_num_format(chineseDate, u8("yyyy\"年\"m\"月\"d\"日\"").constData());
    lxw_format *money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00_);[Red](#,##0.00)");

    worksheet_write_string(ws, 0, 0, u8("档案编号").constData(), nullptr);
    worksheet_write_string(ws, 0, 1, u8("档案名称").constData(), nullptr);
    worksheet_write_string(ws, 0, 2, u8("页数").constData(), nullptr);
    worksheet_write_string(ws, 0, 3, u8("归档日期").constData(), nullptr);
    // column E has no heading
    worksheet_write_string(ws, 0, 5, u8("保管期限 ").constData(), nullptr);

    lxw_datetime d1 = {2009, 1, 5, 0, 0, 0};
    lxw_datetime d2 = {2026, 12, 26, 14, 30, 5};
    worksheet_write_string(ws, 1, 0, "WS-2009-001", nullptr);
    worksheet_write_string(ws, 1, 1, u8("关于办公楼维修的请示").constData(), nullptr);
    worksheet_write_number(ws, 1, 2, 12, nullptr);
    worksheet_write_datetime(ws, 1, 3, &d1, isoDate);
    worksheet_write_boolean(ws, 1, 4, 1, nullptr);
    worksheet_write_string(ws, 1, 5, u8("永久").constData(), nullptr);

    worksheet_write_string(ws, 2, 0, "WS-2009-002", nullptr);
    worksheet_write_string(ws, 2, 1, u8("年度工作总结 \"初稿\"").constData(), nullptr);
    worksheet_write_number(ws, 2, 2, 3.5, money);
    worksheet_write_datetime(ws, 2, 3, &d2, builtInDate);
    worksheet_write_boolean(ws, 2, 4, 0, nullptr);

    // rows 4 and 5 (indexes 3, 4) are left out: the sheet shows them empty
    worksheet_write_string(ws, 5, 0, "WS-2009-003", nullptr);
    worksheet_write_number(ws, 5, 2, 1000000, nullptr);
    worksheet_write_datetime(ws, 5, 3, &d1, chineseDate);
    worksheet_write_number(ws, 5, 6, 99, nullptr); // right of the last heading: no column

    worksheet_write_string(other, 0, 0, "NotThis", nullptr);
    worksheet_activate(other);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

const QList<QStringList> kRegisterRows = {
    list({"WS-2009-001", "关于办公楼维修的请示", "12", "2009-01-05", "TRUE", "永久"}),
    list({"WS-2009-002", "年度工作总结 \"初稿\"", "3.5", "2026-12-26 14:30:05", "FALSE", ""}),
    list({"", "", "", "", "", ""}),
    list({"", "", "", "", "", ""}),
    list({"WS-2009-003", "", "1000000", "2009-01-05", "", ""}),
};

class WorkbookReader : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
};

} // namespace

TEST_F(WorkbookReader, SharedAndInlineStringsNumbersDatesBooleansAndGaps)
{
    // The normal mode writes shared strings, the constant-memory mode inline strings.
    for (bool constantMemory : {false, true}) {
        SCOPED_TRACE(constantMemory ? "inline strings" : "shared strings");
        const QString file = path(constantMemory ? "inline.xlsx" : "shared.xlsx");
        writeRegister(file, constantMemory);
        const Rows r = readAll(file);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.sheet, QString::fromUtf8("档案目录"));
        EXPECT_EQ(r.columns, list({"档案编号", "档案名称", "页数", "归档日期", "F5", "保管期限 "}));
        EXPECT_EQ(r.count, 5);
        ASSERT_EQ(r.rows.size(), kRegisterRows.size());
        for (int i = 0; i < r.rows.size(); ++i)
            EXPECT_EQ(r.rows[i].join(QLatin1Char('|')).toStdString(), kRegisterRows[i].join(QLatin1Char('|')).toStdString())
                << "row " << i;
    }
}

TEST_F(WorkbookReader, OldFormatWorkbookReadsTheSame)
{
    // data/register.xls is the register of writeRegister saved in the old format by an office suite.
    const QString xls = QStringLiteral(QT_TESTCASE_SOURCEDIR "/data/register.xls");
    const Rows r = readAll(xls);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.sheet, QString::fromUtf8("档案目录"));
    EXPECT_EQ(r.columns, list({"档案编号", "档案名称", "页数", "归档日期", "F5", "保管期限 "}));
    ASSERT_EQ(r.rows.size(), kRegisterRows.size());
    for (int i = 0; i < r.rows.size(); ++i) {
        QStringList expected = kRegisterRows[i];
        // In the old format a date-only number format shows the date alone, and boolean cells
        // are not read.
        expected[3] = expected[3].left(10);
        expected[4].clear();
        EXPECT_EQ(r.rows[i].join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString()) << "row " << i;
    }
}

TEST_F(WorkbookReader, EmptySheetAndHeaderOnly)
{
    {
        lxw_workbook *wb = workbook_new(QFile::encodeName(path("empty.xlsx")).constData());
        workbook_add_worksheet(wb, nullptr);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    Rows r = readAll(path("empty.xlsx"));
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_TRUE(r.columns.isEmpty());
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_EQ(r.count, 0);
    {
        lxw_workbook *wb = workbook_new(QFile::encodeName(path("header.xlsx")).constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        worksheet_write_string(ws, 0, 0, "A", nullptr);
        worksheet_write_string(ws, 0, 1, "B", nullptr);
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    r = readAll(path("header.xlsx"));
    EXPECT_EQ(r.columns, list({"A", "B"}));
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_EQ(r.count, 0);
}

TEST_F(WorkbookReader, FilesThatAreNoWorkbookAreRefusedWithAReason)
{
    struct Case { const char *name; QByteArray bytes; };
    const Case cases[] = {
        {"empty.xlsx", QByteArray()},
        {"text.xlsx", QByteArray("档案编号,档案名称\n1,2\n")},
        {"zip-no-workbook.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(200, '\x01')},
        {"ole-junk.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\x00')},
    };
    for (const Case &c : cases) {
        QFile f(path(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        QString error;
        EXPECT_EQ(SheetReader::open(f.fileName(), &error), nullptr) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    QString error;
    EXPECT_EQ(SheetReader::open(path("missing.xlsx"), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(WorkbookReader, DamagedWorkbooksNeverCrashAndNeverInventRows)
{
    const QString file = path("register.xlsx");
    writeRegister(file, false);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    QRandomGenerator rng(20261226);
    const QString damaged = path("damaged.xlsx");
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = good;
        if (round % 3 == 0) {
            bytes.truncate(qsizetype(rng.bounded(quint32(good.size()))));
        } else {
            const int flips = 1 + int(rng.bounded(8u));
            for (int i = 0; i < flips; ++i)
                bytes[qsizetype(rng.bounded(quint32(bytes.size())))] = char(rng.bounded(256u));
        }
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        const Rows r = readAll(damaged);
        EXPECT_LE(r.rows.size(), 50) << "round " << round;
    }
}

TEST(WorkbookValues, NumbersDatesAndFormatCodes)
{
    struct Num { double v; const char *text; };
    for (const Num &n : {Num{12, "12"}, Num{-3, "-3"}, Num{3.5, "3.5"}, Num{0.1, "0.1"}, Num{1000000, "1000000"},
                         Num{20070101, "20070101"}, Num{1e20, "1e+20"}})
        EXPECT_EQ(excel::numberText(n.v), QString::fromLatin1(n.text)) << n.v;

    struct Date { double serial; bool date1904; const char *text; };
    for (const Date &d : {Date{39818, false, "2009-01-05"}, Date{39818.5, false, "2009-01-05 12:00:00"},
                          Date{1, false, "1899-12-31"}, Date{0, true, "1904-01-01"},
                          Date{39818.99999999, false, "2009-01-06"}})
        EXPECT_EQ(excel::serialDateText(d.serial, d.date1904), QString::fromLatin1(d.text)) << d.serial;

    struct Code { const char *code; bool date; };
    for (const Code &c : {Code{"General", false}, Code{"0.00", false}, Code{"#,##0.00_);[Red](#,##0.00)", false},
                          Code{"yyyy-mm-dd", true}, Code{"yyyy\"年\"m\"月\"d\"日\"", true}, Code{"[h]:mm", true},
                          Code{"\"days\" 0", false}, Code{"[$-804]yyyy/m/d", true}, Code{"0.00E+00", false},
                          Code{"hh:mm:ss", true}})
        EXPECT_EQ(excel::isDateFormatCode(QString::fromUtf8(c.code)), c.date) << c.code;
    EXPECT_TRUE(excel::isBuiltInDateFormat(14));
    EXPECT_TRUE(excel::isBuiltInDateFormat(22));
    EXPECT_FALSE(excel::isBuiltInDateFormat(4));
    EXPECT_FALSE(excel::isBuiltInDateFormat(49));
}
