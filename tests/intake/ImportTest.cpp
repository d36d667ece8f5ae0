// The master import into the staging store: a workbook opened and mapped, the question, the
// staged records of the category's first-level category replaced, blank rows and bad cells, the
// window's checks, workbooks that cannot be read, a run that fails part-way, and one into a
// category deleted meanwhile (beside the other runs that change nothing).
#include "IntakeTestSupport.h"

#include "components/ZQEditUnit.h"
#include "intake/IntakeIdsUnit.h"
#include "intake/SelectExcelIntoFormUnit.h"
#include "intake/SheetTableUnit.h"
#include "tests/support/XlsxParts.h"

#include <QRegularExpression>
#include <minizip/unzip.h>
#include <minizip/zip.h>

using namespace intaketest;
using testsupport::Responder;

namespace {

const QString kDashes(50, QLatin1Char('-'));
const QString kQuestion = QStringLiteral("档案类别: 文书档案\n\r导入新的EXCEL文件中的资料时档案临时中转库该类别下的档案记录将被删除,是否开始导入 ?");
const QList<QPair<QString, QString>> kPairs = {{"档案编号", "档案编号"},
                                               {"档案名称", "档案名称"},
                                               {"归档日期", "归档日期"},
                                               {"页数", "页数"},
                                               {"保管期限", "保管期限"}};

SheetRows registerRows()
{
    return {{"档案编号", "档案名称", "归档日期", "页数", "保管期限 ", "备注"},
            {"WS-001", "关于办公楼维修的请示", Cell::day(2009, 1, 5), 12, "永久", ""},
            {},
            {"WS-002", "年度工作总结", "去年", 3, "长期"},
            {"WS-003", "会议纪要", Cell::day(2023, 5, 6), 2.0, "短期", "第一次"}};
}

class Import : public IntakeTest {
protected:
    void TearDown() override
    {
        if (window)
            window->free();
    }
    TSelectExcelIntoForm *open(const QString &typeId = QStringLiteral("001001"))
    {
        window = ui::createForm<TSelectExcelIntoForm>(nullptr);
        window->TypeId = typeId;
        window->TypeName = QStringLiteral("行政类");
        window->show();
        pump();
        return window;
    }
    void chooseFile(Responder &responder, const QString &file)
    {
        responder.file(file);
        window->ZQComboEdit1->DoButtonClick();
    }
    // Opens the workbook in a new window, maps 档案编号 and 档案名称 to themselves and runs the
    // import to its end; the lines of the error list, the number of the sheet's records.
    QStringList importNumbersAndNames(const QString &file, bool errorsShown, qint64 *records = nullptr)
    {
        if (window)
            window->free();
        open();
        Responder responder;
        chooseFile(responder, file);
        EXPECT_TRUE(window->SheetTable->Active());
        if (records)
            *records = window->SheetTable->RecordCount();
        answerMapping(responder, {{"档案编号", "档案编号"}, {"档案名称", "档案名称"}});
        responder.message(ui::mrYes, kQuestion);
        QStringList errors;
        if (errorsShown)
            answerErrors(responder, &errors);
        responder.message(ui::mrOk, QStringLiteral("档案资料导入完成"));
        window->Button_ok->performClick();
        EXPECT_TRUE(responder.allAnswered());
        return errors;
    }
    int staged(const QString &where = {}) { return database->count("ZQ_TARCHIVE_MASTER_TABLE", where); }
    QString stagedValue(const QString &column, const QString &archiveId)
    {
        return database->value("SELECT " + column + " FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = :A", {{"A", archiveId}})
            .toString();
    }

    TSelectExcelIntoForm *window = nullptr;
};

TEST_P(Import, ReplacesTheStagedRecordsOfTheFirstLevelCategory)
{
    addStaged("OLD1", "001002", "A-1", "旧的人事档案");
    addStaged("OLD2", "002", "B-1", "旧的科技档案");
    const QString file = path("目录.xlsx");
    writeWorkbook(file, {{"档案目录", registerRows()}, {"Other", {{"档案编号"}, {"X-1"}}}});
    open();
    Responder responder;
    chooseFile(responder, file);
    EXPECT_EQ(window->ZQComboEdit1->text(), file);
    EXPECT_EQ(window->ZQComboEdit2->text(), QStringLiteral("文书档案 行政类"));
    ASSERT_TRUE(window->SheetTable->Active());
    EXPECT_EQ(window->SheetTable->FieldNames(),
              (QStringList{"档案编号", "档案名称", "归档日期", "页数", "保管期限", "备注"}));
    EXPECT_EQ(window->SheetTable->RecordCount(), 4);
    EXPECT_EQ(window->SheetTable->data(window->SheetTable->index(3, 1)).toString(), QStringLiteral("会议纪要"));
    // The grid is filled to 100 rows.
    EXPECT_EQ(window->SheetTable->rowCount(), 100);

    QStringList targets, errors;
    answerMapping(responder, kPairs, &targets);
    responder.message(ui::mrYes, kQuestion);
    answerErrors(responder, &errors);
    responder.message(ui::mrOk, QStringLiteral("档案资料导入完成"));
    window->Button_ok->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(window->modalResult(), ui::mrOk);
    EXPECT_EQ(targets, (QStringList{"档案编号", "档案名称", "归档日期", "页数", "保管期限", "档案备注"}));
    EXPECT_EQ(errors, (QStringList{"档案记录:年度工作总结",
                                   "该档案资料导入过程发生错误，没能导入到临时库中：\"归档日期\"列的\"去年\"不是日期", kDashes}));

    // The other first-level category keeps its staged records; the rows of this one are the sheet's.
    EXPECT_EQ(staged("ARCHIVE_RECORD_ID = 'OLD2'"), 1);
    EXPECT_EQ(staged("ARCHIVE_RECORD_ID = 'OLD1'"), 0);
    EXPECT_EQ(column("SELECT ARCHIVE_ID FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = '001001' ORDER BY ARCHIVE_ID"),
              (QStringList{"WS-001", "WS-003"}));
    EXPECT_EQ(stagedValue("ARCHIVE_NAME", "WS-001"), QStringLiteral("关于办公楼维修的请示"));
    EXPECT_EQ(stagedValue("TEXT_FIELD1", "WS-001"), QStringLiteral("永久"));
    EXPECT_EQ(stagedValue("CREATE_NAME", "WS-003"), QStringLiteral("王建国"));
    EXPECT_EQ(stagedValue("TEXT_NOTE", "WS-003"), QString()) << "备注 was not mapped";
    EXPECT_EQ(database->value("SELECT NUMBER_FIELD1 FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = 'WS-001'").toDouble(), 12);
    EXPECT_EQ(database->value("SELECT DATE_FIELD1 FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = 'WS-003'").toDate(),
              QDate(2023, 5, 6));
    EXPECT_EQ(database->value("SELECT CREATE_DATE FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = 'WS-003'").toDate(),
              QDate::currentDate());
    // Record ids: 16 characters of the staged form, this workstation's, all different.
    const QStringList ids = column("SELECT ARCHIVE_RECORD_ID FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = '001001'");
    ASSERT_EQ(ids.size(), 2);
    for (const QString &id : ids)
        EXPECT_TRUE(QRegularExpression("^S07\\d{10}[0-9A-Z]{3}$").match(id).hasMatch()) << id.toStdString();
    EXPECT_NE(ids[0], ids[1]);
    // The mapping was saved in list order, the heading's blank trimmed.
    EXPECT_EQ(column("SELECT EXCEL_FIELD_NAME FROM ZQ_INTO_ARCHIVE_FIELD_TABLE ORDER BY FIELD_ORDER"),
              (QStringList{"档案编号", "档案名称", "归档日期", "页数", "保管期限"}));
    EXPECT_EQ(column("SELECT FIELD_ORDER FROM ZQ_INTO_ARCHIVE_FIELD_TABLE ORDER BY FIELD_ORDER"),
              (QStringList{"0", "1", "2", "3", "4"}));
}

TEST_P(Import, NoToTheQuestionOrAMappingClosedChangesNothing)
{
    addStaged("OLD1", "001002", "A-1", "旧的人事档案");
    const QString file = path("目录.xlsx");
    writeWorkbook(file, {{"档案目录", registerRows()}});
    open();
    Responder responder;
    chooseFile(responder, file);
    // "No": the window stays open, the store as it was, the mapping just saved kept.
    answerMapping(responder, {{"档案编号", "档案编号"}});
    responder.message(ui::mrNo, kQuestion);
    window->Button_ok->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(window->modalResult(), ui::mrNone);
    EXPECT_EQ(staged(), 1);
    EXPECT_EQ(database->count("ZQ_INTO_ARCHIVE_FIELD_TABLE"), 1);
    // The mapping dialog closed with "关闭": the window closes, nothing imported or deleted.
    responder.form([](QDialog *d) {
        auto *f = static_cast<TExcelFieldMappingForm *>(d);
        EXPECT_EQ(f->ZQListBox1->items(), QStringList{"档案编号"});
        f->Button_Close->performClick();
        return f->modalResult();
    });
    window->Button_ok->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(window->modalResult(), ui::mrOk);
    EXPECT_EQ(staged(), 1);
    EXPECT_EQ(database->count("ZQ_INTO_ARCHIVE_FIELD_TABLE"), 1);
    // The category deleted on another desktop after it was chosen: "yes" stages nothing in no
    // category, and the staged record the run would have replaced is kept.
    database->exec("DELETE FROM ZQ_ARCHIVE_TYPE_TABLE WHERE ARCHIVE_TYPE_ID = '001001'");
    answerMapping(responder, {{"档案编号", "档案编号"}});
    responder.message(ui::mrYes, kQuestion);
    responder.message(ui::mrOk, QStringLiteral("错误的档案类别"));
    window->Button_ok->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(column("SELECT ARCHIVE_RECORD_ID FROM ZQ_TARCHIVE_MASTER_TABLE"), QStringList{"OLD1"});
}

TEST_P(Import, BlankRowsAndTheHundredthOne)
{
    const QString file = path("空行.xlsx");
    const auto sheetWith = [&](int blanksBefore, bool rowAfter) {
        SheetRows rows{{"档案编号", "档案名称"}, {"A-1", "第一"}};
        for (int i = 0; i < blanksBefore; ++i)
            rows << QList<Cell>{"", "  "};
        if (rowAfter)
            rows << QList<Cell>{"A-2", "第二"};
        writeWorkbook(file, {{"S", rows}});
    };
    struct Case {
        int blanks;
        bool rowAfter;
        QStringList imported;
        QStringList errors;
    };
    const Case cases[] = {
        {99, true, {"A-1", "A-2"}, {}},
        {100, false, {"A-1"}, {}},
        // The hundredth blank row is sheet row 102: from row 103 on nothing is imported.
        {100, true, {"A-1"}, {"Excel文件里已有100个空行,从第103行起的资料没有导入", kDashes}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.blanks);
        SCOPED_TRACE(c.rowAfter);
        sheetWith(c.blanks, c.rowAfter);
        EXPECT_EQ(importNumbersAndNames(file, !c.errors.isEmpty()), c.errors);
        EXPECT_EQ(column("SELECT ARCHIVE_ID FROM ZQ_TARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"), c.imported);
    }
}

// Sheets as other programs write them: the extent a sheet states of itself is stale or a mere
// "A1", rows lie far apart, a row number lies past what a sheet can have.
TEST_P(Import, EveryStoredRowIsImportedWhateverTheSheetSaysOfItsExtent)
{
    using testsupport::inlineRow;
    QByteArray nine = inlineRow(1, {"档案编号", "档案名称"});
    QStringList all;
    for (int r = 2; r <= 10; ++r) {
        all << QStringLiteral("N-%1").arg(r, 2, 10, QLatin1Char('0'));
        nine += inlineRow(r, {all.last(), QStringLiteral("第%1件").arg(r)});
    }
    QByteArray far = inlineRow(1, {"档案编号", "档案名称"}) + inlineRow(2, {"N-02", "甲"});
    for (int r = 3; r <= 102; ++r)
        far += inlineRow(r, {"", " "});
    far += inlineRow(1048576, {"N-99", "乙"});
    struct Case {
        const char *what;
        QByteArray sheetData, dimension;
        qint64 count;
        QStringList imported, errors;
    };
    const Case cases[] = {
        {"a stale extent", nine, "<dimension ref=\"A1:F5\"/>", 9, all, {}},
        {"an extent of one cell", nine, "<dimension ref=\"A1\"/>", 9, all, {}},
        {"no extent", nine, "", 9, all, {}},
        // The hundredth blank row is row 102; the row with data far below it is found and named.
        {"rows far apart", far, "<dimension ref=\"A1:B3\"/>", 1048575, {"N-02"},
         {"Excel文件里已有100个空行,从第103行起的资料没有导入", kDashes}},
    };
    const QString file = path("别处.xlsx");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::writeXlsxSheet(file, c.sheetData, c.dimension));
        qint64 records = 0;
        EXPECT_EQ(importNumbersAndNames(file, !c.errors.isEmpty(), &records), c.errors);
        EXPECT_EQ(records, c.count);
        EXPECT_EQ(column("SELECT ARCHIVE_ID FROM ZQ_TARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"), c.imported);
    }
    // A row number past the last row a sheet has: the workbook is damaged and says so at once.
    ASSERT_TRUE(testsupport::writeXlsxSheet(file, inlineRow(1, {"档案编号"}) + inlineRow(999999999999, {"N-1"})));
    Responder responder;
    responder.file(file);
    responder.message(ui::mrOk, QStringLiteral("Excel文件:") + file + QStringLiteral("\r\n该文件打开过程发生错误,数据不能导入"));
    window->ZQComboEdit1->DoButtonClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_FALSE(window->SheetTable->Active());
}

TEST_P(Import, GeneratedNumbersWhereTheSheetGivesNoneAndUnmatchedHeadings)
{
    // A stored mapping name that no heading matches: every non-blank row still becomes a staged
    // record with its ids, category, generated number and stamps. A stored name with a blank
    // before it (the database keeps no trailing ones) matches the heading.
    const QString file = path("其他.xlsx");
    writeWorkbook(file, {{"S", {{"编号", "题名"}, {"1", "甲"}, {"2", "乙"}, {"3", "丙"}}}});
    const struct {
        QString storedName;
        QStringList names;
    } cases[] = {
        {"档案名称", {"", "", ""}},
        {"  题名", {"甲", "乙", "丙"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.storedName.toStdString());
        database->exec("DELETE FROM ZQ_INTO_ARCHIVE_FIELD_TABLE");
        database->exec("INSERT INTO ZQ_INTO_ARCHIVE_FIELD_TABLE (TABLE_FIELD_NAME, EXCEL_FIELD_NAME, FIELD_ORDER) "
                       "VALUES ('ARCHIVE_NAME', :N, 0)",
                       {{"N", c.storedName}});
        if (window)
            window->free();
        open(QStringLiteral("002"));
        Responder responder;
        chooseFile(responder, file);
        // The saved pair shows as it is stored; it is confirmed as it is.
        responder.form([&c](QDialog *d) {
            auto *f = static_cast<TExcelFieldMappingForm *>(d);
            EXPECT_EQ(f->ZQListBox1->items(), QStringList{c.storedName});
            EXPECT_EQ(f->ZQListBox2->items(), QStringList{"档案名称"});
            f->Button_ok->performClick();
            return f->modalResult();
        });
        responder.message(ui::mrYes);
        responder.message(ui::mrOk, QStringLiteral("档案资料导入完成"));
        window->Button_ok->performClick();
        EXPECT_TRUE(responder.allAnswered());
        const QString year = QString::number(QDate::currentDate().year());
        EXPECT_EQ(column("SELECT ARCHIVE_ID FROM ZQ_TARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"),
                  (QStringList{year + "000001", year + "000002", year + "000003"}));
        EXPECT_EQ(column("SELECT ARCHIVE_NAME FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_TYPE_ID = '002' "
                         "ORDER BY ARCHIVE_ID"),
                  c.names);
    }
}

// Each refused row is listed in the sheet's order with the column and the reason, also where the
// database refuses a row of a batch that is written together; the rows around it are staged.
TEST_P(Import, ARowThatCannotBeStagedNamesTheColumnAndTheReason)
{
    const QString kText = QStringLiteral("该档案资料导入过程发生错误，没能导入到临时库中");
    SheetRows rows{{"档案编号", "档案名称", "归档日期", "页数", "保管期限"}};
    for (int i = 1; i <= 230; ++i)
        rows << QList<Cell>{QStringLiteral("N-%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("第%1件").arg(i),
                            Cell::day(2020, 1, 1 + i % 28), i, "永久"};
    const QString han90 = QString(90, QChar(0x6863));   // 180 bytes: the column's width
    const QString fifty = QString(25, QChar(0x671F));   // 50 bytes
    rows[3][2] = "2023-13-45";
    rows[4][3] = "十二";
    rows[5][4] = fifty + QStringLiteral("年");
    rows[6][4] = fifty + QStringLiteral("   ");          // trailing blanks are not kept
    rows[228][1] = han90;
    rows[229][1] = han90 + QStringLiteral("案");
    const QString file = path("错误.xlsx");
    writeWorkbook(file, {{"S", rows}});
    // The database itself refuses two rows, one in the first batch and one in the second.
    refuse("ZQ_TARCHIVE_MASTER_TABLE", "INSERT", "NEW.ARCHIVE_ID IN ('N-0002', 'N-0150')");
    open();
    Responder responder;
    chooseFile(responder, file);
    answerMapping(responder, kPairs);
    responder.message(ui::mrYes, kQuestion);
    QStringList errors;
    answerErrors(responder, &errors);
    responder.message(ui::mrOk, QStringLiteral("档案资料导入完成"));
    window->Button_ok->performClick();
    EXPECT_TRUE(responder.allAnswered());
    const struct {
        QString name, reason;
    } expected[] = {
        {"第2件", "：refused"},   // the database's own words
        {"第3件", "：\"归档日期\"列的\"2023-13-45\"不是日期"},
        {"第4件", "：\"页数\"列的\"十二\"不是数字"},
        {"第5件", "：\"保管期限\"列的内容太长,最多50个字节(25个汉字)"},
        {"第150件", "：refused"},
        {han90 + QStringLiteral("案"), "：\"档案名称\"列的内容太长,最多180个字节(90个汉字)"},
    };
    ASSERT_EQ(errors.size(), 3 * int(std::size(expected))) << errors.join("\n").toStdString();
    for (int i = 0; i < int(std::size(expected)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(errors[3 * i], QStringLiteral("档案记录:") + expected[i].name);
        EXPECT_EQ(errors[3 * i + 1], kText + expected[i].reason);
        EXPECT_EQ(errors[3 * i + 2], kDashes);
    }
    EXPECT_EQ(staged(), 230 - int(std::size(expected)));
    EXPECT_EQ(staged("ARCHIVE_ID IN ('N-0001', 'N-0006', 'N-0149', 'N-0151', 'N-0228', 'N-0230')"), 6);
    EXPECT_EQ(stagedValue("TEXT_FIELD1", "N-0006"), fifty);
    EXPECT_EQ(stagedValue("ARCHIVE_NAME", "N-0228"), han90);
}

TEST_P(Import, TheWindowsChecks)
{
    const QString empty = path("空.xlsx");
    writeWorkbook(empty, {{"S", {{"档案编号", "档案名称"}}}});
    const QString good = path("目录.xlsx");
    writeWorkbook(good, {{"S", registerRows()}});
    struct Case {
        QString file;        // chosen through the dialog; "-" types a path without opening it
        QString typeId;
        QString message;
        const char *focus;
    };
    const Case cases[] = {
        {{}, "001001", "必须选择要导入档案资料的Excel文件", "ZQComboEdit1"},
        {"-", "001001", "没有打开Excel文件", "ZQComboEdit1"},
        {empty, "001001", "Excel文件里没有档案资料", "ZQComboEdit1"},
        {good, "G001", "必须选择档案类别", "ZQComboEdit2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        if (window)
            window->free();
        open(c.typeId);
        window->activateWindow();
        Responder responder;
        if (c.file == "-")
            window->ZQComboEdit1->setText(good);
        else if (!c.file.isEmpty())
            chooseFile(responder, c.file);
        responder.message(ui::mrOk, c.message);
        window->Button_ok->performClick();
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_EQ(window->modalResult(), ui::mrNone);
        pump(2);
        if (QWidget *f = window->focusWidget()) {
            EXPECT_EQ(f->objectName(), QString::fromLatin1(c.focus));
        }
    }
}

TEST_P(Import, WorkbooksThatCannotBeRead)
{
    QFile junk(path("档案.xlsx"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("PK\x03\x04 this is no workbook at all");
    junk.close();
    QFile text(path("说明.doc"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text");
    text.close();
    open();
    for (const QString &file : {path("档案.xlsx"), path("说明.doc"), path("没有.xlsx")}) {
        Responder responder;
        responder.file(file);
        responder.message(ui::mrOk, QStringLiteral("Excel文件:") + file + QStringLiteral("\r\n该文件打开过程发生错误,数据不能导入"));
        window->ZQComboEdit1->DoButtonClick();
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_FALSE(window->SheetTable->Active());
        EXPECT_EQ(window->ZQComboEdit1->text(), file);
    }
    // A cancelled dialog changes nothing.
    Responder responder;
    responder.cancelFile();
    window->ZQComboEdit1->DoButtonClick();
    EXPECT_EQ(window->ZQComboEdit1->text(), path("没有.xlsx"));
}

// Copies the workbook with its sheet cut off half-way, so that it opens but cannot be read to
// its end.
void cutSheet(const QString &from, const QString &to)
{
    unzFile in = unzOpen64(QFile::encodeName(from).constData());
    ASSERT_NE(in, nullptr);
    zipFile out = zipOpen64(QFile::encodeName(to).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(out, nullptr);
    for (int rc = unzGoToFirstFile(in); rc == UNZ_OK; rc = unzGoToNextFile(in)) {
        char name[256];
        unz_file_info64 info;
        unzGetCurrentFileInfo64(in, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        QByteArray data(qsizetype(info.uncompressed_size), '\0');
        unzOpenCurrentFile(in);
        unzReadCurrentFile(in, data.data(), unsigned(data.size()));
        unzCloseCurrentFile(in);
        if (QByteArray(name) == "xl/worksheets/sheet1.xml")
            data.truncate(data.size() * 2 / 3);
        zipOpenNewFileInZip64(out, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(out, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(out);
    }
    zipClose(out, nullptr);
    unzClose(in);
}

TEST_P(Import, ARunThatFailsPartWayLeavesTheStoreAsItWas)
{
    addStaged("OLD1", "001002", "A-1", "旧的人事档案");
    SheetRows rows{{"档案编号", "档案名称"}};
    for (int i = 1; i <= 600; ++i)
        rows << QList<Cell>{QStringLiteral("N-%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("第%1件").arg(i)};
    const QString whole = path("整.xlsx");
    writeWorkbook(whole, {{"S", rows}});
    const QString cut = path("坏.xlsx");
    cutSheet(whole, cut);
    open();
    Responder responder;
    // Cut short, it is damaged from the start.
    responder.file(cut);
    responder.message(ui::mrOk, QStringLiteral("Excel文件:") + cut + QStringLiteral("\r\n该文件打开过程发生错误,数据不能导入"));
    window->ZQComboEdit1->DoButtonClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_FALSE(window->SheetTable->Active());
    // Whole when opened, cut short before the run reads it.
    QFile::remove(cut);
    ASSERT_TRUE(QFile::copy(whole, cut));
    chooseFile(responder, cut);
    ASSERT_TRUE(window->SheetTable->Active()) << "the first rows read";
    QFile::remove(cut);
    cutSheet(whole, cut);
    answerMapping(responder, {{"档案编号", "档案编号"}, {"档案名称", "档案名称"}});
    responder.message(ui::mrYes, kQuestion);
    responder.message(ui::mrOk);
    window->Button_ok->performClick();
    EXPECT_TRUE(responder.allAnswered());
    ASSERT_FALSE(responder.messageTexts().isEmpty());
    EXPECT_TRUE(responder.messageTexts().last().startsWith(
        QStringLiteral("Excel文件:") + cut + QStringLiteral("\r\n导入过程发生错误,档案临时中转库没有改变")))
        << responder.messageTexts().last().toStdString();
    EXPECT_EQ(window->modalResult(), ui::mrOk);
    EXPECT_EQ(column("SELECT ARCHIVE_RECORD_ID FROM ZQ_TARCHIVE_MASTER_TABLE"), QStringList{"OLD1"});
}

TEST_P(Import, OldFormatWorkbooks)
{
    // The register of the reader's tests, saved in the old format by an office suite, and, where
    // one is installed here, this test's own workbook converted now.
    QStringList files{QStringLiteral(QT_TESTCASE_SOURCEDIR "/../platform/excel/data/register.xls")};
    const QString xlsx = path("目录.xlsx");
    writeWorkbook(xlsx, {{"档案目录", registerRows()}});
    const QString converted = convertToXls(xlsx, folder.path());
    if (!converted.isEmpty())
        files << converted;
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        database->exec("DELETE FROM ZQ_TARCHIVE_MASTER_TABLE");
        if (window)
            window->free();
        open();
        Responder responder;
        chooseFile(responder, file);
        ASSERT_TRUE(window->SheetTable->Active());
        answerMapping(responder, {{"档案编号", "档案编号"}, {"档案名称", "档案名称"}, {"归档日期", "归档日期"}});
        responder.message(ui::mrYes);
        if (file == converted) {
            QStringList errors;
            answerErrors(responder, &errors);
        }
        responder.message(ui::mrOk, QStringLiteral("档案资料导入完成"));
        window->Button_ok->performClick();
        EXPECT_TRUE(responder.allAnswered());
        if (file == converted) {
            EXPECT_EQ(column("SELECT ARCHIVE_ID FROM ZQ_TARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"),
                      (QStringList{"WS-001", "WS-003"}));
            EXPECT_EQ(database->value("SELECT DATE_FIELD1 FROM ZQ_TARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = 'WS-001'").toDate(),
                      QDate(2009, 1, 5));
        } else {
            EXPECT_EQ(column("SELECT ARCHIVE_ID FROM ZQ_TARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID"),
                      (QStringList{"WS-2009-001", "WS-2009-002", "WS-2009-003"}));
        }
    }
}

TEST_P(Import, StagedIdsWithinAMinuteAndWhenItsNumbersRunOut)
{
    // Ids already used in the minute, in the store or verified into the archive, are skipped;
    // after the last number of a minute the next minute begins.
    addStaged("S072601011200005", "002", "X", "x");
    database->addArchive("S072601011200009", "002", "Y", "y");
    database->addArchive("S0726010112012ZZ", "002", "Z", "z");
    TBatchIdSequence ids = StagedIdSequence(QStringLiteral("7"));
    EXPECT_EQ(NextIntakeId(ids, "260101120000"), QStringLiteral("S07260101120000A"));
    EXPECT_EQ(NextIntakeId(ids, "260101120059"), QStringLiteral("S07260101120000B"));
    EXPECT_EQ(NextIntakeId(ids, "260101120130"), QStringLiteral("S072601011201300"));
    EXPECT_EQ(NextIntakeId(ids, "260101120100"), QStringLiteral("S072601011201301")) << "the clock went back";
    EXPECT_EQ(NextIntakeId(ids, "bad"), QString());
    EXPECT_EQ(NextIntakeId(ids, "26010112000x"), QString());
    TBatchIdSequence full = StagedIdSequence(QStringLiteral("12"));
    database->addArchive("S122601011200ZZZ", "002", "W", "w");
    EXPECT_EQ(NextIntakeId(full, "260101120000"), QStringLiteral("S122601011201000"));
    EXPECT_EQ(TBatchIdSequence::Format("S", "123", "2612312359", TBatchIdSequence::NumbersPerMinute - 1),
              QStringLiteral("S232612312359ZZZ"));
}

INSTANTIATE_TEST_SUITE_P(Backends, Import, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL), backendName);

} // namespace
