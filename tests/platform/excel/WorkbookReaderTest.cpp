/*
 * Checks the spreadsheet reader behind SheetReader on workbooks of the zipped XML format and of
 * the older binary one, and the rules that turn numbers, dates and format codes into text. The
 * workbooks come from xlsxwriter, from sheet XML put together with testsupport, from biffWorkbook
 * and compoundFile, which build the binary format byte by byte, and from a register.xls in the
 * source tree. A test writes its file into the fixture's temporary directory; readAll then opens
 * it, counts its rows, reads to the end and gathers the results for comparison. Tests that depend
 * on the order of calls use SheetReader directly.
 */
#include "platform/excel/WorkbookReader.h"
#include "tests/support/XlsxParts.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

using excel::SheetReader;

namespace {

// The returned array is a temporary: its constData() is valid only until the end of the full
// expression, which is enough for passing it straight into a call.
QByteArray u8(const char *s) { return QByteArray(s); }

// What readAll gathered from one workbook. When the file does not open, only error is filled and
// count stays 0, so a count of 0 alone does not tell an empty sheet from a refused file.
struct Rows {
    QString sheet;
    QStringList columns;
    qint64 count = 0;
    QList<QStringList> rows;
    QString error;
};

// Reads a workbook from start to end and folds both kinds of failure, refused on opening and
// damaged on the way, into the one error field. A test that must know which of the two happened
// has to call SheetReader itself.
Rows readAll(const QString &path)
{
    Rows r;
    auto sheet = SheetReader::open(path, &r.error);
    if (!sheet)
        return r;
    r.sheet = sheet->sheetName();
    r.columns = sheet->columns();
    // Counting comes before the first next, so tests that go through here also check that a count
    // leaves the reading at the first data row. The count is -1 when it meets damage.
    r.count = sheet->rowCount();
    QStringList row;
    while (sheet->next(row))
        r.rows << row;
    // next returns false at the end of the sheet and at damage alike; only the error asked for
    // after the loop tells them apart. A message left by open is kept.
    if (r.error.isEmpty())
        r.error = sheet->error();
    return r;
}

// Takes UTF-8 literals, so that expected Chinese texts can stand in the source as they are.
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
    // In constant-memory mode xlsxwriter holds only the current row and writes it out when a later
    // one begins. The cells below must therefore go row by row from the top; a cell added for an
    // earlier row would be lost in that mode and kept in the other.
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    // The ASSERT macros return from the function they stand in, so they need a void function, and
    // a failure here ends this helper but not the test that called it.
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
    // A number format with letters in it, among them the d of [Red]. The cell that uses it holds
    // 3.5 and must be read as "3.5", not as a date and not with the two decimals the format would
    // show.
    format_set_num_format(money, "#,##0.00_);[Red](#,##0.00)");

    worksheet_write_string(ws, 0, 0, u8("档案编号").constData(), nullptr);
    worksheet_write_string(ws, 0, 1, u8("档案名称").constData(), nullptr);
    worksheet_write_string(ws, 0, 2, u8("页数").constData(), nullptr);
    worksheet_write_string(ws, 0, 3, u8("归档日期").constData(), nullptr);
    // column E has no heading
    worksheet_write_string(ws, 0, 5, u8("保管期限 ").constData(), nullptr);

    lxw_datetime d1 = {2009, 1, 5, 0, 0, 0};
    // The cell with this value uses built-in format 14, which shows a date only. The xlsx reading
    // is still expected to give the time, "2026-12-26 14:30:05", because the text follows the
    // value and not the display.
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

// The data rows of writeRegister as texts, one for each of the six columns, without the heading
// row. The two empty rows are the gap, a cell never written is an empty text, and the 99 to the
// right of the headings does not appear. A change in writeRegister needs the same change here, and
// register.xls has to match too.
const QList<QStringList> kRegisterRows = {
    list({"WS-2009-001", "关于办公楼维修的请示", "12", "2009-01-05", "TRUE", "永久"}),
    list({"WS-2009-002", "年度工作总结 \"初稿\"", "3.5", "2026-12-26 14:30:05", "FALSE", ""}),
    list({"", "", "", "", "", ""}),
    list({"", "", "", "", "", ""}),
    list({"WS-2009-003", "", "1000000", "2009-01-05", "", ""}),
};

// GoogleTest makes a new fixture for each test, so the directory is new each time and is removed
// with its files afterwards. Tests may reuse file names without seeing each other's files.
class WorkbookReader : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
};

// Writes a workbook around the given sheet rows; beforeData goes in front of them and the other
// parts are optional. A failed write fails the test but does not stop it, since the assertion only
// leaves this helper.
void writeSheet(const QString &file, const QByteArray &sheetData, const QByteArray &beforeData = {},
                const QByteArray &sharedStrings = {}, const QByteArray &styles = {}, const QByteArray &workbookPr = {})
{
    ASSERT_TRUE(testsupport::writeXlsxSheet(file, sheetData, beforeData, sharedStrings, styles, workbookPr));
}

QByteArray textRow(qint64 number, const QStringList &values) { return testsupport::inlineRow(number, values); }

// Gives an empty array when the file cannot be opened, the same as for an empty file. Callers have
// to assert on the content, or a missing file would go on as data.
QByteArray readFile(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates first, so a shorter file written over a longer one of the same name keeps no old tail.
// Several tests write the same path again and again and rely on this.
void writeFile(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// QT_TESTCASE_SOURCEDIR is a string literal set by the build, joined here to the rest at compile
// time. The file is read from the source tree and must not be written to; tests that alter it work
// on a copy of its bytes.
const QString kRegisterXls = QStringLiteral(QT_TESTCASE_SOURCEDIR "/data/register.xls");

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
        // Column E has no heading and gets a name made from F and its number in the sheet, here
        // F5. The blank at the end of the last heading is kept, not trimmed.
        EXPECT_EQ(r.columns, list({"档案编号", "档案名称", "页数", "归档日期", "F5", "保管期限 "}));
        // Sheet rows 2 to 6 make five: three with data and the two of the gap, which count
        // although the file does not store them.
        EXPECT_EQ(r.count, 5);
        ASSERT_EQ(r.rows.size(), kRegisterRows.size());
        // The rows are joined to one text each, so that a failed comparison prints a whole
        // readable row.
        for (int i = 0; i < r.rows.size(); ++i)
            EXPECT_EQ(r.rows[i].join(QLatin1Char('|')).toStdString(), kRegisterRows[i].join(QLatin1Char('|')).toStdString())
                << "row " << i;
    }
}

TEST_F(WorkbookReader, OldFormatWorkbookReadsTheSame)
{
    // data/register.xls is the register of writeRegister saved in the old format by an office suite.
    const Rows r = readAll(kRegisterXls);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.sheet, QString::fromUtf8("档案目录"));
    EXPECT_EQ(r.columns, list({"档案编号", "档案名称", "页数", "归档日期", "F5", "保管期限 "}));
    ASSERT_EQ(r.rows.size(), kRegisterRows.size());
    for (int i = 0; i < r.rows.size(); ++i) {
        // A copy, so that the shared expectations stay as they are for other tests.
        QStringList expected = kRegisterRows[i];
        // In the old format a date-only number format shows the date alone, and boolean cells
        // are not read.
        expected[3] = expected[3].left(10);
        expected[4].clear();
        EXPECT_EQ(r.rows[i].join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString()) << "row " << i;
    }
}

// Neither workbook is an error: a sheet with nothing in it has no columns and no rows, and one
// with only a heading row has columns and a count of 0, because the heading row is not counted.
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
    // The arrays that hold binary bytes are given their length, since QByteArray would otherwise
    // stop at the first zero byte. Two cases begin with the right signature for their format, so a
    // look at the first bytes alone would let them through.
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
    // A fresh variable, so that the message checked comes from the missing file and not from a
    // case of the loop.
    QString error;
    EXPECT_EQ(SheetReader::open(path("missing.xlsx"), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

// Real files cut short and with bytes changed, in rounds of their own (round n can be run
// alone); DOSSARO_MUTATION_SECONDS lets the rounds go on for that long.
TEST_F(WorkbookReader, DamagedWorkbooksNeverCrashAndNeverInventRows)
{
    writeRegister(path("register.xlsx"), false);
    const struct { const char *kind; QByteArray good; } files[] = {
        {"xlsx", readFile(path("register.xlsx"))},
        {"xls", readFile(kRegisterXls)},
    };
    // Unset or not a number, the variable gives 0, and the loop below then stops after its 300
    // rounds for each file.
    const qint64 seconds = qEnvironmentVariableIntValue("DOSSARO_MUTATION_SECONDS");
    for (const auto &file : files) {
        SCOPED_TRACE(file.kind);
        ASSERT_FALSE(file.good.isEmpty());
        // Both formats are written under a name ending in .damaged, so the reader gets no hint
        // from the extension and has to go by the content.
        const QString damaged = path(file.kind) + QStringLiteral(".damaged");
        QElapsedTimer clock;
        clock.start();
        // At least 300 rounds for each file, then on until the file's half of the time is used up:
        // with 10 seconds set, each of the two files gets 5000 ms.
        for (quint32 round = 0; round < 300 || clock.elapsed() < seconds * 1000 / 2; ++round) {
            // The generator is seeded from the round number alone, so a round makes the same
            // damage on each run, and a failure can be repeated from the number it prints.
            QRandomGenerator rng(20261226 + round);
            QByteArray bytes = file.good;
            if (round % 3 == 0) {
                // Every third round cuts the file to a length from 0 to one byte less than the
                // whole. bounded leaves out its upper limit, so the file is never left complete
                // here.
                bytes.truncate(qsizetype(rng.bounded(quint32(bytes.size()))));
            } else {
                // One to eight bytes are overwritten. A position may be hit twice or get the value
                // it already had, so a round can leave the file unchanged; the checks below hold
                // for that as well.
                const int flips = 1 + int(rng.bounded(8u));
                for (int i = 0; i < flips; ++i)
                    bytes[qsizetype(rng.bounded(quint32(bytes.size())))] = char(rng.bounded(256u));
            }
            writeFile(damaged, bytes);
            QString error;
            auto sheet = SheetReader::open(damaged, &error);
            if (!sheet) {
                EXPECT_FALSE(error.isEmpty()) << "round " << round;
                continue;
            }
            // Counted before reading, as the checks after the loop compare the rows met with this
            // promise. It may be -1, when the damage was found while counting.
            const qint64 count = sheet->rowCount();
            qint64 rows = 0, withData = 0;
            QStringList row;
            while (sheet->next(row)) {
                ++rows;
                withData += !SheetReader::isBlank(row);
                // A damaged row must still have one text for each column, since callers may index
                // a row by the column's position.
                ASSERT_EQ(row.size(), sheet->columns().size()) << "round " << round;
            }
            // Every row the count promised, or the damage said (counted or met on the way).
            if (sheet->error().isEmpty()) {
                EXPECT_EQ(rows, count) << "round " << round;
            } else if (count >= 0) {
                EXPECT_LE(rows, count) << "round " << round;
            }
            // The register holds three rows with data. The limit of 50 leaves room for damage that
            // changes row numbers or splits cells, but not for data made up in bulk.
            EXPECT_LE(withData, 50) << "round " << round;
        }
    }
}

// The same ten rows, a heading and nine of data, are stored in each case; only what surrounds them
// or how they are written differs. Count and rows must come out the same each time.
TEST_F(WorkbookReader, RowsAreCountedAsStoredWhateverTheDimensionSays)
{
    QByteArray rows = textRow(1, {"档案编号", "档案名称"});
    for (int r = 2; r <= 10; ++r)
        rows += textRow(r, {QStringLiteral("WS-%1").arg(r), QStringLiteral("卷%1").arg(r)});
    // Markup that looks like rows where no rows are, and rows written with a prefix.
    QByteArray hidden = rows;
    // These replacements look for the markup exactly as inlineRow writes it. If that form changes,
    // a replace that finds nothing does not fail, and the case would go on with plain rows.
    hidden.replace("<row r=\"5\">", "<!-- <row r=\"99\"> --><row r=\"5\">");
    hidden.replace("<t>卷6</t>", "<t><![CDATA[卷6<row r=\"98\">]]></t>");
    QByteArray prefixed = rows;
    // Each row element declares the prefix itself, while the cells in it stay without one. A
    // search for the bytes "<row" would find no row here.
    prefixed.replace("<row ", "<x:row xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" ")
        .replace("</row>", "</x:row>");
    struct Case {
        const char *what;
        QByteArray before, data;
        bool utf16 = false;
    };
    const Case cases[] = {
        {"a stale dimension", "<dimension ref=\"A1:F5\"/>", rows},
        {"a dimension of one cell", "<dimension ref=\"A1\"/>", rows},
        {"a dimension of every row", "<dimension ref=\"A1:B1048576\"/>", rows},
        {"a dimension that is none", "<dimension ref=\"?\"/>", rows},
        {"no dimension", "", rows},
        {"rows in comments and texts", "<dimension ref=\"A1:B3\"/><?pi <row r=\"97\"?>", hidden},
        {"prefixed rows", "", prefixed},
        {"a sheet in UTF-16", "<dimension ref=\"A1\"/>", rows, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<testsupport::XlsxPart> parts = testsupport::xlsxSheetParts(c.data, c.before);
        if (c.utf16) {
            // parts[2] is the sheet's own XML. The declaration is put in front of it and has to be
            // the first thing in the document, so the part must not already begin with one.
            const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + QString::fromUtf8(parts[2].xml);
            // The byte order mark says little-endian, while utf16() gives the machine's own order,
            // so the two agree on a little-endian host. The length is in bytes, two for each
            // UTF-16 unit.
            parts[2].xml = QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(xml.utf16()), xml.size() * 2);
        }
        ASSERT_TRUE(testsupport::writeXlsxParts(path("nine.xlsx"), parts));
        const Rows r = readAll(path("nine.xlsx"));
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.count, 9);
        ASSERT_EQ(r.rows.size(), 9);
        // Row 1 is the heading and rows[0] is sheet row 2, so rows[4] is sheet row 6. In the
        // hidden case the CDATA text contains a row tag, which must come out as part of the cell's
        // text.
        EXPECT_EQ(r.rows[4], list({"WS-6", c.data == hidden ? "卷6<row r=\"98\">" : "卷6"}));
        EXPECT_EQ(r.rows.last(), list({"WS-10", "卷10"}));
    }
}

// The format ends at row 1048576 and column XFD, which is 24 * 676 + 6 * 26 + 4 = 16384. The cases
// stand on both sides of these edges, and each is read twice: once counting first, once without.
TEST_F(WorkbookReader, RowsAndColumnsPastTheFormatsLimitsMakeTheWorkbookDamaged)
{
    const QString damaged = QStringLiteral("工作簿已损坏");
    const QByteArray header = textRow(1, {"编号", "名称"});
    // These cells carry no reference, so their columns follow from their position: the 16385th
    // lies one past XFD.
    const QByteArray wideRow = "<row r=\"2\">" + QByteArray("<c><v>1</v></c>").repeated(16385) + "</row>";
    struct Case {
        const char *what;
        QByteArray sheetData;
        qint64 count;       // -1: damaged
    };
    // The heading row is sound in each case, so the workbook must open, and the damage may only
    // show in counting or reading. The count leaves out the heading: a last row of 1048576 gives
    // 1048575.
    const Case cases[] = {
        {"the last row", header + "<row r=\"1048576\"><c r=\"A1048576\"><v>7</v></c></row>", 1048575},
        {"a row past the last", header + "<row r=\"1048577\"><c><v>7</v></c></row>", -1},
        {"a row number no sheet has", header + "<row r=\"999999999999\"><c><v>7</v></c></row>", -1},
        {"a row number that is none", header + "<row r=\"2x\"><c><v>7</v></c></row>", -1},
        {"the last column", header + "<row r=\"2\"><c r=\"XFD2\"><v>7</v></c></row>", 1},
        {"a column past XFD", header + "<row r=\"2\"><c r=\"XFE2\"><v>7</v></c></row>", -1},
        {"a cell in a row past the last", header + "<row r=\"2\"><c r=\"A1048577\"><v>7</v></c></row>", -1},
        {"more cells than columns", header + wideRow, -1},
        {"rows out of order", header + textRow(5, {"a"}) + textRow(3, {"b"}), -1},
        {"a row twice", header + textRow(3, {"a"}) + textRow(3, {"b"}), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeSheet(path("limits.xlsx"), c.sheetData);
        QString error;
        auto sheet = SheetReader::open(path("limits.xlsx"), &error);
        ASSERT_NE(sheet, nullptr) << error.toStdString();
        EXPECT_EQ(sheet->rowCount(), c.count);
        // Asked for after rowCount, since it is the count that runs through the sheet and meets
        // the damage.
        EXPECT_EQ(sheet->error(), c.count < 0 ? damaged : QString());
        // Read from the start without counting, the damage stops the rows where it stands.
        sheet = SheetReader::open(path("limits.xlsx"), &error);
        QStringList row;
        // The loop ends only because nextNonBlank returns false at damage as well as at the end; a
        // reader that kept returning true there would hang the test.
        while (sheet->nextNonBlank(row)) {
        }
        EXPECT_EQ(sheet->error(), c.count < 0 ? damaged : QString());
    }
    // A document type, which would let the sheet's entities stand for rows.
    QList<testsupport::XlsxPart> parts = testsupport::xlsxSheetParts(header);
    parts[2].xml.prepend("<!DOCTYPE worksheet [<!ENTITY more \"\">]>");
    ASSERT_TRUE(testsupport::writeXlsxParts(path("limits.xlsx"), parts));
    EXPECT_EQ(readAll(path("limits.xlsx")).error, damaged);
    // A header row past the last row: nothing to open.
    writeSheet(path("limits.xlsx"), "<row r=\"1048577\"><c t=\"inlineStr\"><is><t>A</t></is></c></row>");
    QString error;
    EXPECT_EQ(SheetReader::open(path("limits.xlsx"), &error), nullptr);
    EXPECT_EQ(error, damaged);
}

// Row 3 is stored but holds only blanks, and rows 4 to 1048575 are not stored. next would hand
// them out one by one as empty rows, while nextNonBlank goes from sheet row 2 straight to the last
// one.
TEST_F(WorkbookReader, TheNextRowWithDataIsFoundWithoutMakingTheRowsMissingBeforeIt)
{
    writeSheet(path("far.xlsx"), textRow(1, {"编号", "名称"}) + textRow(2, {"A-1", "甲"}) + textRow(3, {"  ", ""})
                                     + textRow(1048576, {"A-2", "乙"}));
    auto sheet = SheetReader::open(path("far.xlsx"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->rowCount(), 1048575);
    QStringList row;
    ASSERT_TRUE(sheet->next(row));
    EXPECT_EQ(row, list({"A-1", "甲"}));
    ASSERT_TRUE(sheet->nextNonBlank(row));
    EXPECT_EQ(row, list({"A-2", "乙"}));
    // Both ways of reading must stay at the end once it is reached, and running out of rows is no
    // error.
    EXPECT_FALSE(sheet->nextNonBlank(row));
    EXPECT_FALSE(sheet->next(row));
    EXPECT_TRUE(sheet->error().isEmpty());
    // After a gap has begun to be read, the rest of it is passed over too.
    sheet = SheetReader::open(path("far.xlsx"));
    // Five calls give sheet rows 2 to 6. The last three already lie in the gap, so nextNonBlank
    // has to leave it from the middle.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(sheet->next(row));
    EXPECT_TRUE(SheetReader::isBlank(row));
    ASSERT_TRUE(sheet->nextNonBlank(row));
    EXPECT_EQ(row, list({"A-2", "乙"}));
    // The old format: the two empty rows of the register are passed over.
    sheet = SheetReader::open(kRegisterXls);
    ASSERT_NE(sheet, nullptr);
    QStringList numbers;
    while (sheet->nextNonBlank(row))
        numbers << row.first();
    EXPECT_EQ(numbers, list({"WS-2009-001", "WS-2009-002", "WS-2009-003"}));
}

// A cell holds at most 32767 characters, which is the limit for a single text. A whole part is
// judged by how far it inflates against its packed size.
TEST_F(WorkbookReader, WorkbooksThatInflateBeyondWhatTheyCanHoldAreDamaged)
{
    const QString damaged = QStringLiteral("工作簿已损坏");
    const QByteArray header = "<row r=\"1\"><c t=\"s\"><v>0</v></c></row>";
    const QByteArray longest(32767, 'a');
    const QByteArray tooLong(32768, 'a');
    // 40 MB of blanks deflate to some 40 KB: a part that inflates 1000 times.
    const QByteArray blanks(40 << 20, ' ');
    struct Case {
        const char *what;
        QByteArray sheetData, shared;
        bool opens;
    };
    const Case cases[] = {
        {"a shared string as long as a cell holds", header, "<si><t>" + longest + "</t></si>", true},
        {"a shared string longer", header, "<si><t>" + tooLong + "</t></si>", false},
        {"a rich shared string longer", header,
         "<si><r><t>" + longest + "</t></r><r><t>b</t></r></si>", false},
        {"a sheet that inflates far beyond the file", header + blanks, "<si><t>A</t></si>", false},
        {"shared strings that inflate far beyond the file", header, "<si><t>A</t></si>" + blanks, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeSheet(path("big.xlsx"), c.sheetData, {}, c.shared);
        const Rows r = readAll(path("big.xlsx"));
        // readAll joins the errors of opening and of reading, so this does not fix at which of the
        // two the damage is reported.
        EXPECT_EQ(r.error, c.opens ? QString() : damaged);
        if (c.opens) {
            // The heading is the shared string itself, so comparing it shows that a text of the
            // full length arrives uncut.
            EXPECT_EQ(r.columns, QStringList{QString::fromLatin1(longest)});
        }
    }
    // An inline string longer than a cell holds: the row where it stands is damaged.
    writeSheet(path("big.xlsx"), header + "<row r=\"2\"><c t=\"inlineStr\"><is><t>" + tooLong + "</t></is></c></row>",
               {}, "<si><t>A</t></si>");
    const Rows r = readAll(path("big.xlsx"));
    EXPECT_EQ(r.error, damaged);
    EXPECT_TRUE(r.rows.isEmpty());
}

// The same cells are read under both date systems. Serial 15 is 15 January 1900 in the one, which
// begins with day 1, and 16 January 1904 in the other, which begins with day 0.
TEST_F(WorkbookReader, DatesOfTheFirstDaysOf1900AndTimesOfDayReadAsTheWorkbookMeansThem)
{
    // Styles: 0 general, 1 a built-in date, 2 a time of its own, 3 the built-in h:mm:ss, 4 a date and time.
    const QByteArray styles = "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"hh:mm:ss\"/></numFmts>"
                              "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
                              "<xf numFmtId=\"21\"/><xf numFmtId=\"22\"/></cellXfs>";
    auto cell = [](int style, const char *value) {
        return "<c s=\"" + QByteArray::number(style) + "\"><v>" + QByteArray(value) + "</v></c>";
    };
    // The time is 0.5730324074 * 86400 = 49509.99999936 seconds, which has to be rounded to 49510
    // to give 13:45:10; cutting it off would give 13:45:09. The last cell has the general style,
    // so 0.5 stays a number.
    const QByteArray data = textRow(1, {"a", "b", "c", "d", "e", "f", "g"}) + "<row r=\"2\">" + cell(1, "15")
                            + cell(1, "59") + cell(1, "60") + cell(2, "0.5730324074") + cell(3, "0.5730324074")
                            + cell(4, "61.5") + cell(0, "0.5") + "</row>";
    writeSheet(path("dates.xlsx"), data, {}, {}, styles);
    Rows r = readAll(path("dates.xlsx"));
    ASSERT_EQ(r.rows.size(), 1) << r.error.toStdString();
    EXPECT_EQ(r.rows[0], list({"1900-01-15", "1900-02-28", "1900-02-29", "13:45:10", "13:45:10",
                               "1900-03-01 12:00:00", "0.5"}));
    writeSheet(path("dates1904.xlsx"), data, {}, {}, styles, "<workbookPr date1904=\"1\"/>");
    r = readAll(path("dates1904.xlsx"));
    ASSERT_EQ(r.rows.size(), 1) << r.error.toStdString();
    EXPECT_EQ(r.rows[0], list({"1904-01-16", "1904-02-29", "1904-03-01", "13:45:10", "13:45:10",
                               "1904-03-02 12:00:00", "0.5"}));
}

namespace {

// An old-format workbook written record by record: a sheet "S" of text and number cells, with
// the dimension record it states of itself, in a compound file of its own (its stream in the
// small-stream sectors below 4096 bytes, in sectors of its own from there).
struct XlsCell {
    // Both count from 0. The column is wider than the format needs, so that a cell past its last
    // column, index 255, can be written as well.
    quint16 row, column;
    QVariant value;
};

// A record is its type, the length of its body and the body, with both numbers as 16-bit
// little-endian. The length is the body's true one; a record meant to claim too much does so with
// the counts inside its body.
QByteArray biffRecord(quint16 type, const QByteArray &body)
{
    QByteArray r;
    QDataStream out(&r, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << type << quint16(body.size());
    return r + body;
}

// Writes the values one after the other without padding, each as wide as its C++ type. The casts
// at the calls therefore decide the layout: a plain int would take four bytes where the format may
// want two.
template <typename... T>
QByteArray le(T... values)
{
    QByteArray b;
    QDataStream out(&b, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    (out << ... << values);
    return b;
}

// `globals` and `sheetRecords`: records of their own after the code page and after the cells.
QByteArray biffWorkbook(const QList<XlsCell> &cells, quint32 statedRows, quint16 statedColumns,
                        const QByteArray &globals = {}, const QByteArray &sheetRecords = {})
{
    // The order of the records matters: globals first, from their BOF to their EOF, then the sheet
    // from its own BOF to its EOF. The dimension record gets the stated numbers as they are,
    // whether or not they fit the cells.
    const QByteArray globalsBof = biffRecord(0x0809, le(quint16(0x0600), quint16(0x0005), quint16(0), quint16(0),
                                                        quint32(0), quint32(0)));
    const QByteArray codepage = biffRecord(0x0042, le(quint16(1200)));
    const QByteArray eof = biffRecord(0x000A, {});
    auto boundSheet = [](quint32 at) { return biffRecord(0x0085, le(at, quint16(0), quint8(1), quint8(0)) + "S"); };
    // The sheet record holds the offset of the sheet's BOF, which lies behind that record itself.
    // Its size does not depend on the offset, so it is measured with 0 first and written with the
    // real value below.
    const quint32 sheetAt = quint32(globalsBof.size() + codepage.size() + globals.size() + boundSheet(0).size() + eof.size());
    QByteArray sheet = biffRecord(0x0809, le(quint16(0x0600), quint16(0x0010), quint16(0), quint16(0), quint32(0),
                                             quint32(0)));
    // First row, last row plus one, first column, last column plus one and a reserved field. These
    // are 14 bytes in all.
    sheet += biffRecord(0x0200, le(quint32(0), statedRows, quint16(0), statedColumns, quint16(0)));
    for (const XlsCell &c : cells) {
        // Only a QVariant holding a double becomes a number cell; anything else, an int included,
        // is written as its text.
        if (c.value.typeId() == QMetaType::Double) {
            sheet += biffRecord(0x0203, le(c.row, c.column, quint16(0), c.value.toDouble()));
        } else {
            const QString text = c.value.toString();
            QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            // The length is in UTF-16 units, and the byte 1 after it says that two bytes follow
            // for each.
            sheet += biffRecord(0x0204, le(c.row, c.column, quint16(0), quint16(text.size()), quint8(1)) + utf16);
        }
    }
    return globalsBof + codepage + globals + boundSheet(sheetAt) + eof + sheet + sheetRecords + eof;
}

// The file is a 512-byte header and then sectors of 512: 0 the sector table, 1 the directory, 2
// the table of the small sectors, and the data from 3 on. One table sector has 128 entries, three
// of them used for these, so the data may take at most 125 sectors, or 64000 bytes.
QByteArray compoundFile(const QByteArray &stream)
{
    constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;
    const bool small = stream.size() < 4096;
    QByteArray body = stream;
    // Fills up to the next full sector of 64 or 512 bytes and adds nothing to a size that already
    // fits. With 100 bytes and sectors of 64: (100 + 63) % 64 = 35, 64 - 1 - 35 = 28, and 128
    // bytes result.
    body.append(QByteArray((small ? 64 : 512) - 1 - (body.size() + (small ? 63 : 511)) % (small ? 64 : 512), '\0'));
    // The small sectors lie together in an ordinary stream, which itself has to fill whole sectors
    // of 512 bytes.
    const QByteArray container = small ? body + QByteArray((512 - body.size() % 512) % 512, '\0') : body;
    const quint32 sectors = quint32(container.size() / 512);   // from sector 3 on
    // Chains count sectors from first on: each entry names the next sector and the last one gets
    // the end mark. With first 3 and count 2 the entries after head are 4 and the end mark; the
    // rest up to 128 is marked free.
    auto table = [&](quint32 first, quint32 count, QList<quint32> head) {
        for (quint32 i = 0; i < count; ++i)
            head << (i + 1 < count ? first + i + 1 : kEnd);
        while (head.size() < 128)
            head << kFree;
        QByteArray b;
        for (quint32 v : head)
            b += le(v);
        return b;
    };
    const QByteArray fat = table(3, sectors, {kFatSector, kEnd, small ? kEnd : kFree});
    // Without small sectors the place is still filled, because the directory and the first table
    // count on the data starting at sector 3.
    const QByteArray miniFat = small ? table(0, quint32(body.size() / 64), {}) : QByteArray(512, '\xFF');
    // One directory entry of 128 bytes: 64 for the name, 2 for its length in bytes with the
    // closing zero, 14 up to the child, 36 left zero, 4 for the start and 8 for the size. A name
    // can have at most 31 characters.
    auto entry = [](const QString &name, quint8 type, quint32 child, quint32 start, quint64 size) {
        QByteArray n(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
        n.append(2, '\0');
        const quint16 nameBytes = quint16(n.size());
        n.append(64 - n.size(), '\0');
        return n + le(nameBytes, type, quint8(1), quint32(0xFFFFFFFF), quint32(0xFFFFFFFF), child)
               + QByteArray(36, '\0') + le(start, size);
    };
    // For a small stream the root entry owns the chain that holds the small sectors, from sector 3
    // on, and the Workbook entry counts its start within them, so it begins at 0. Otherwise
    // Workbook points to sector 3 directly.
    QByteArray directory = entry(QStringLiteral("Root Entry"), 5, 1, small ? 3 : kEnd, small ? body.size() : 0)
                           + entry(QStringLiteral("Workbook"), 2, kFree, small ? 0 : 3, quint64(stream.size()));
    directory.append(512 - directory.size(), '\0');
    // The fields stand at fixed offsets, so a change in one of them shifts what follows. The
    // number of table sectors lies at 0x2C, which a later test patches, and the list of these
    // sectors starts at 0x4C with the sector 0.
    QByteArray header = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, '\0')
                        + le(quint16(0x3E), quint16(3), quint16(0xFFFE), quint16(9), quint16(6)) + QByteArray(6, '\0')
                        + le(quint32(0), quint32(1), quint32(1), quint32(0), quint32(4096), small ? quint32(2) : kEnd,
                             quint32(small ? 1 : 0), kEnd, quint32(0), quint32(0));
    while (header.size() < 512)
        header += le(kFree);
    return header + fat + directory + miniFat + container;
}

} // namespace

// Whatever the dimension record states, from nothing to far more rows than the format has, the
// rows must follow the cells. Each case runs with a stream below 4096 bytes and with one above,
// which are stored in different ways.
TEST_F(WorkbookReader, OldFormatCountsItsCellsNotItsDimensionRecord)
{
    QList<XlsCell> cells{{0, 0, QStringLiteral("编号")}, {0, 1, QStringLiteral("名称")}, {1, 0, QStringLiteral("A-1")},
                         {1, 1, QStringLiteral("甲")}, {3, 0, QStringLiteral("A-2")}, {3, 1, 12.5}};
    // Copied before the cell past the last column is added further down. Rows 4 to 399 add 396
    // records of 18 bytes, enough to push the stream past 4096 bytes.
    QList<XlsCell> many = cells;
    for (quint16 r = 4; r < 400; ++r)
        many.append({r, 0, double(r)});
    struct Case {
        const char *what;
        quint32 rows;
        quint16 columns;
    };
    const Case cases[] = {{"as stored", 4, 2}, {"too few rows", 2, 2}, {"one cell", 1, 1}, {"nothing", 0, 0},
                          {"the whole sheet", 65536, 256}, {"past the format's rows", 0xFFFFFFFF, 7}};
    for (const bool large : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (large ? ", sectors of its own" : ", small stream"));
            writeFile(path("old.xls"), compoundFile(biffWorkbook(large ? many : cells, c.rows, c.columns)));
            const Rows r = readAll(path("old.xls"));
            ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
            EXPECT_EQ(r.columns, list({"编号", "名称"}));
            // Row 0 is the heading and row 2 has no cells but still counts: rows 1 to 3 make 3,
            // and rows 1 to 399 make 399.
            EXPECT_EQ(r.count, large ? 399 : 3);
            ASSERT_EQ(r.rows.size(), r.count);
            EXPECT_EQ(r.rows[0], list({"A-1", "甲"}));
            EXPECT_EQ(r.rows[1], list({"", ""}));
            EXPECT_EQ(r.rows[2], list({"A-2", "12.5"}));
            if (large) {
                EXPECT_EQ(r.rows.last(), list({"399", ""}));
            }
        }
    }
    // A cell right of IV, the old format's last column.
    cells.append({2, 256, 1.0});
    writeFile(path("old.xls"), compoundFile(biffWorkbook(cells, 3, 257)));
    EXPECT_EQ(readAll(path("old.xls")).error, QStringLiteral("工作簿已损坏"));

    // The register an office suite wrote, its dimension record made stale.
    QByteArray bytes = readFile(kRegisterXls);
    // The four bytes are the head of a dimension record: type 0x0200 and length 14, both
    // little-endian.
    const qsizetype at = bytes.indexOf(QByteArray("\x00\x02\x0E\x00", 4));
    ASSERT_GT(at, 0);
    // The new body is as long as the old one, 14 bytes, so the records after it and the offsets
    // that point to them stay right.
    bytes.replace(at + 4, 14, le(quint32(0), quint32(3), quint16(0), quint16(2), quint16(0)));
    writeFile(path("stale.xls"), bytes);
    const Rows stale = readAll(path("stale.xls"));
    ASSERT_TRUE(stale.error.isEmpty()) << stale.error.toStdString();
    EXPECT_EQ(stale.count, 5);
    ASSERT_EQ(stale.rows.size(), 5);
    EXPECT_EQ(stale.rows[4].first(), QStringLiteral("WS-2009-003"));
}

// FreeXL copies a text as long as its length says and converts a directory name as long as its
// field says: records and a directory that say more than they hold are damage before it reads them;
// so are a second dimension record in the sheet and a dimension record anywhere that says more than
// the format holds, at which it frees what it never allocated or writes past what it did.
TEST_F(WorkbookReader, OldFormatRecordsThatSayMoreThanTheyHoldAreDamaged)
{
    const QList<XlsCell> cells{{0, 0, QStringLiteral("编号")}, {1, 0, QStringLiteral("A-1")}};
    // One shared text of six characters: two wide ones in the SST record, four narrow ones in the
    // CONTINUE record after it (which starts with their width).
    const QByteArray sharedText = biffRecord(0x00FC, le(quint32(1), quint32(1), quint16(6), quint8(1)) + QByteArray("\x63\x68\x48\x68", 4))
                                  + biffRecord(0x003C, QByteArray("\0", 1) + "A-01");
    const QByteArray sharedCell = biffRecord(0x00FD, le(quint16(2), quint16(0), quint16(0), quint32(0)));
    struct Case {
        const char *what;
        QByteArray globals, sheet;
        bool damaged;
    };
    // The cells and the container are sound in each case; only the added record differs. The first
    // case is the valid one, which shows that a text running over into the next record is not
    // mistaken for one that is too long.
    const Case cases[] = {
        {"a shared text that goes on in the next record", sharedText, sharedCell, false},
        {"a cell's text longer than its record", {},
         biffRecord(0x0204, le(quint16(2), quint16(0), quint16(0), quint16(50), quint8(0)) + "abc"), true},
        {"a format code longer than its record", biffRecord(0x041E, le(quint16(164), quint16(200), quint8(0)) + "yyyy"),
         {}, true},
        {"fewer shared texts than counted", biffRecord(0x00FC, le(quint32(2), quint32(2), quint16(1), quint8(0)) + "A"),
         {}, true},
        {"a shared text longer than its records", biffRecord(0x00FC, le(quint32(1), quint32(1), quint16(90), quint8(0)) + "A"),
         {}, true},
        {"a run of cells longer than its record", {},
         biffRecord(0x00BD, le(quint16(2), quint16(0), quint16(0), quint32(2), quint16(5))), true},
        {"a record longer than the format allows", biffRecord(0x0293, QByteArray(8300, '\0')), {}, true},
        {"a second dimension record in the sheet", {},
         biffRecord(0x0200, le(quint32(0), quint32(2), quint16(0), quint16(1), quint16(0))), true},
        {"a chart in the sheet whose dimension record says more rows than the format has", {},
         biffRecord(0x0809, le(quint16(0x0600), quint16(0x0020), quint16(0), quint16(0), quint32(0), quint32(0)))
             + biffRecord(0x0200, le(quint32(0), quint32(4194304), quint16(0), quint16(60), quint16(0)))
             + biffRecord(0x000A, {}),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The dimension record states two rows, while the shared text's cell lies in the third. It
        // must still be read, giving two rows of data below the heading.
        writeFile(path("said.xls"), compoundFile(biffWorkbook(cells, 2, 1, c.globals, c.sheet)));
        const Rows r = readAll(path("said.xls"));
        EXPECT_EQ(r.error, c.damaged ? QStringLiteral("工作簿已损坏") : QString());
        if (!c.damaged) {
            ASSERT_EQ(r.rows.size(), 2);
            EXPECT_EQ(r.rows[1], QStringList{QStringLiteral("档案A-01")});
        }
    }
    // The compound file: a directory name longer than its field, a table counted but not listed.
    const QByteArray good = compoundFile(biffWorkbook(cells, 2, 1));
    struct Patch {
        const char *what;
        qsizetype at;
        quint32 value;
    };
    // The first offset is 1024 for header and table, 128 for the root entry and 64 for the name,
    // and lands on the name length of the Workbook entry. The second is the header's count of
    // sector tables.
    for (const Patch &p : {Patch{"a directory name of 100 bytes", 1024 + 128 + 64, 100},
                           Patch{"two tables counted, one listed", 0x2C, 2}}) {
        SCOPED_TRACE(p.what);
        QByteArray bytes = good;
        // The fields differ in width, four bytes for the count and two for the name length. Each
        // is replaced by as many bytes, so nothing after it moves.
        bytes.replace(p.at, p.at == 0x2C ? 4 : 2, p.at == 0x2C ? le(p.value) : le(quint16(p.value)));
        writeFile(path("said.xls"), bytes);
        EXPECT_EQ(readAll(path("said.xls")).error, QStringLiteral("工作簿已损坏"));
    }
    // The unpatched file must read without an error, or the two failures above would prove nothing
    // about the patches.
    writeFile(path("said.xls"), good);
    EXPECT_TRUE(readAll(path("said.xls")).error.isEmpty());

    // The register an office suite wrote, whose second sheet's window record became a dimension
    // record that says 4,194,304 rows.
    QByteArray bytes = readFile(kRegisterXls);
    const QByteArray window = QByteArray("\x3E\x02\x12\x00", 4);
    const qsizetype second = bytes.indexOf(window, bytes.indexOf(window) + 1);
    ASSERT_GT(second, 0);
    // Only the low byte of the record type changes, which turns 0x023E into 0x0200. The length of
    // 18 and the body stay, and their bytes are now taken as rows and columns.
    bytes[second] = '\0';
    writeFile(path("said.xls"), bytes);
    EXPECT_EQ(readAll(path("said.xls")).error, QStringLiteral("工作簿已损坏"));
}

// Checks the conversion functions directly, without a workbook, so a failure here points to the
// conversion and not to the reading.
TEST(WorkbookValues, NumbersDatesAndFormatCodes)
{
    // Whole numbers are written out without an exponent or a decimal point, as 20070101 shows, so
    // that a number used as an identifier stays readable; 1e20 is too large for that.
    struct Num { double v; const char *text; };
    for (const Num &n : {Num{12, "12"}, Num{-3, "-3"}, Num{3.5, "3.5"}, Num{0.1, "0.1"}, Num{1000000, "1000000"},
                         Num{20070101, "20070101"}, Num{1e20, "1e+20"}})
        EXPECT_EQ(excel::numberText(n.v), QString::fromLatin1(n.text)) << n.v;

    // timeFormat matters for serials below one day: 0.5 in the 1904 system is "1904-01-01
    // 12:00:00" with a date format and "12:00:00" with a time format. From day 1 on the date is
    // shown in any case, as 366.5 does. 39818.99999999 is under a thousandth of a second short of
    // midnight and rounds to the next day.
    struct Date { double serial; bool date1904; bool timeFormat; const char *text; };
    for (const Date &d : {Date{39818, false, false, "2009-01-05"}, Date{39818.5, false, false, "2009-01-05 12:00:00"},
                          Date{39818.99999999, false, false, "2009-01-06"},
                          // the 1900 system counts a 29 February 1900: its days 1 to 59 lie a day later
                          Date{1, false, false, "1900-01-01"}, Date{15, false, false, "1900-01-15"},
                          Date{59, false, false, "1900-02-28"}, Date{60, false, false, "1900-02-29"},
                          Date{61, false, false, "1900-03-01"}, Date{15.25, false, false, "1900-01-15 06:00:00"},
                          // below day 1 there is no date in the 1900 system: a time of day
                          Date{0.5730324074, false, false, "13:45:10"}, Date{0.5730324074, false, true, "13:45:10"},
                          Date{0, false, false, "00:00:00"},
                          Date{0, true, false, "1904-01-01"}, Date{0.5, true, false, "1904-01-01 12:00:00"},
                          Date{0.5, true, true, "12:00:00"}, Date{366.5, true, true, "1905-01-01 12:00:00"},
                          // no date at all
                          Date{-1, false, false, "-1"}, Date{2958466, false, false, "2958466"},
                          Date{2958465, false, false, "9999-12-31"}})
        EXPECT_EQ(excel::serialDateText(d.serial, d.date1904, d.timeFormat), QString::fromLatin1(d.text))
            << d.serial << (d.date1904 ? " 1904" : "") << (d.timeFormat ? " time" : "");

    // Quoted texts and brackets such as [Red] or [$-804] must not count as date letters, but [h]
    // does. A time format is one with a time and no date, so "yyyy-mm-dd hh:mm" is not one. m
    // means months or minutes by what stands near it: "mmm" is a date only, "mm:ss.0" a time.
    struct Code { const char *code; bool date; bool time; };
    for (const Code &c : {Code{"General", false, false}, Code{"0.00", false, false},
                          Code{"#,##0.00_);[Red](#,##0.00)", false, false}, Code{"yyyy-mm-dd", true, false},
                          Code{"yyyy\"年\"m\"月\"d\"日\"", true, false}, Code{"[h]:mm", true, true},
                          Code{"\"days\" 0", false, false}, Code{"[$-804]yyyy/m/d", true, false},
                          Code{"0.00E+00", false, false}, Code{"hh:mm:ss", true, true}, Code{"h:mm AM/PM", true, true},
                          Code{"mm:ss.0", true, true}, Code{"yyyy-mm-dd hh:mm", true, false}, Code{"mmm", true, false},
                          Code{"m/d h:mm", true, false}, Code{"h\"时\"mm\"分\"", true, true}, Code{"m月d日", true, false}}) {
        EXPECT_EQ(excel::isDateFormatCode(QString::fromUtf8(c.code)), c.date) << c.code;
        EXPECT_EQ(excel::isTimeFormatCode(QString::fromUtf8(c.code)), c.time) << c.code;
    }
    EXPECT_TRUE(excel::isBuiltInDateFormat(14));
    EXPECT_TRUE(excel::isBuiltInDateFormat(22));
    EXPECT_FALSE(excel::isBuiltInDateFormat(4));
    EXPECT_FALSE(excel::isBuiltInDateFormat(49));
    // These ids have to answer true to both questions, since a time format is also a date format
    // here; id 22, a date with a time, is a date format but not a time format.
    for (int id : {18, 19, 20, 21, 32, 33, 34, 35, 45, 46, 47, 55, 56})
        EXPECT_TRUE(excel::isBuiltInTimeFormat(id) && excel::isBuiltInDateFormat(id)) << id;
    for (int id : {14, 22, 27, 31, 57, 4})
        EXPECT_FALSE(excel::isBuiltInTimeFormat(id)) << id;
}
