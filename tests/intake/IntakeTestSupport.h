#pragma once
// Shared by the intake tests: workbooks written cell by cell (libxlsxwriter; converted to the
// old format by the office suite where one is installed), a scratch archive database with a user
// who has the intake program's rights, a category tree, and scripted answers for the mapping
// dialog and the error list.

#include "tests/archive/ArchiveWindowFixture.h"

#include "intake/ErrorMsgFormUnit.h"
#include "intake/ExcelFieldFormUnit.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace intaketest {

using archivetest::ArchiveDatabase;
using archivetest::ConfigRow;
using archivetest::pump;
using archivetest::backendName;

// One cell of a test workbook.
struct Cell {
    enum Kind { Blank, Text, Number, Date, Boolean };
    Kind kind = Blank;
    QString text;
    double number = 0;
    QDate date;
    bool flag = false;
    Cell() = default;
    Cell(const char *t) : kind(Text), text(QString::fromUtf8(t)) {}
    Cell(const QString &t) : kind(Text), text(t) {}
    Cell(double n) : kind(Number), number(n) {}
    Cell(int n) : kind(Number), number(n) {}
    static Cell day(int y, int m, int d)
    {
        Cell c;
        c.kind = Date;
        c.date = QDate(y, m, d);
        return c;
    }
    static Cell boolean(bool b)
    {
        Cell c;
        c.kind = Boolean;
        c.flag = b;
        return c;
    }
};
using SheetRows = QList<QList<Cell>>;

struct Sheet {
    QString name;
    SheetRows rows;   // the first row holds the headings
};

// Writes the sheets in this order; constantMemory writes inline strings instead of shared ones.
inline void writeWorkbook(const QString &path, const QList<Sheet> &sheets, bool constantMemory = false)
{
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    ASSERT_NE(wb, nullptr);
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    for (const Sheet &s : sheets) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, s.name.isEmpty() ? nullptr : s.name.toUtf8().constData());
        for (int r = 0; r < s.rows.size(); ++r)
            for (int c = 0; c < s.rows[r].size(); ++c) {
                const Cell &cell = s.rows[r][c];
                switch (cell.kind) {
                case Cell::Blank: break;
                case Cell::Text: worksheet_write_string(ws, r, c, cell.text.toUtf8().constData(), nullptr); break;
                case Cell::Number: worksheet_write_number(ws, r, c, cell.number, nullptr); break;
                case Cell::Boolean: worksheet_write_boolean(ws, r, c, cell.flag ? 1 : 0, nullptr); break;
                case Cell::Date: {
                    lxw_datetime d = {cell.date.year(), cell.date.month(), cell.date.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, r, c, &d, date);
                    break;
                }
                }
            }
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// The workbook saved in the old format by the office suite in outDir; empty when none is
// installed (the tests that need it then read the committed old-format register only).
inline QString convertToXls(const QString &xlsx, const QString &outDir)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return {};
    QTemporaryDir profile;
    QProcess p;
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
                      QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"), outDir, xlsx});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    const QString out = outDir + QLatin1Char('/') + QFileInfo(xlsx).completeBaseName() + QStringLiteral(".xls");
    return QFile::exists(out) ? out : QString();
}

// The pairs (sheet column, archive column caption) chosen in the open mapping dialog, after
// removing those it showed.
inline void choosePairs(TExcelFieldMappingForm *f, const QList<QPair<QString, QString>> &pairs)
{
    while (f->ZQListBox1->count() > 0) {
        f->ZQListBox1->setCurrentRow(0);
        f->SpeedButton1->performClick();
    }
    for (const auto &[sheet, target] : pairs) {
        f->ZQComboBox1->setCurrentIndex(f->ZQComboBox1->findText(sheet));
        f->ZQComboBox2->setCurrentIndex(f->ZQComboBox2->findText(target));
        EXPECT_EQ(f->ZQComboBox1->text(), sheet);
        EXPECT_EQ(f->ZQComboBox2->text(), target);
        f->Button_Right1->performClick();
    }
}

// The session of the intake tests: the user "001" 王建国, an administrator, on workstation 7.
inline void initIntakeSession()
{
    InitSessionGlobals();
    CurrentUserName = QStringLiteral("王建国");
    CurrentUserId = QStringLiteral("001");
    CurrentDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    IsSystemAdmin = true;
    ComputerId = QStringLiteral("7");
    DetailTitleName = QStringLiteral("档案明细资料");
    NumberingMode = 0;
    ImportFilesEnabled = false;
}

// The mapping dialog answered with these pairs (sheet column, archive column caption) added to
// what it shows after removing everything, then "确定".
inline void answerMapping(testsupport::Responder &r, const QList<QPair<QString, QString>> &pairs,
                          QStringList *offeredTargets = nullptr)
{
    r.form([pairs, offeredTargets](QDialog *d) {
        auto *f = static_cast<TExcelFieldMappingForm *>(d);
        if (offeredTargets)
            *offeredTargets = f->ZQComboBox2->items();
        choosePairs(f, pairs);
        f->Button_ok->performClick();
        return f->modalResult();
    });
}

// The error list: its lines are kept for the test, then it is closed.
inline void answerErrors(testsupport::Responder &r, QStringList *lines)
{
    r.form([lines](QDialog *d) {
        auto *f = static_cast<TErrorMsgForm *>(d);
        *lines = f->Lines();
        EXPECT_EQ(f->Memo1->lines(), f->Lines());
        f->Button_Close->performClick();
        return int(ui::mrOk);
    });
}

// The database with the intake program's rights for the user "001" 王建国, the categories
// 001 文书档案 > 001001 行政类 > 001001001 2023年, 001002 人事类, 002 科技档案, and a
// configuration of the usual archive columns.
class IntakeTest : public testing::TestWithParam<db::Backend> {
protected:
    void SetUp() override
    {
        if (GetParam() == db::Backend::PostgreSQL)
            REQUIRE_POSTGRES();
        initIntakeSession();
        database = std::make_unique<ArchiveDatabase>(GetParam());
        database->exec("INSERT INTO SYS_USER_TABLE (USE_ID, USE_NAME, USE_PASSWORD, SYS_USER, STOP_RIGHT) "
                       "VALUES ('001', '王建国', 'x', '是', '有效')");
        grant("是");
        database->addType("001", "文书档案", "G001", 1);
        database->addType("001001", "行政类", "001", 1);
        database->addType("001001001", "2023年", "001001", 1);
        database->addType("001002", "人事类", "001", 2);
        database->addType("002", "科技档案", "G001", 2);
        database->addConfigs({{"ARCHIVE_ID", "档案编号", "T", "1"},
                              {"ARCHIVE_NAME", "档案名称", "T", "2"},
                              {"DATE_FIELD1", "归档日期", "D", "5", "Date"},
                              {"NUMBER_FIELD1", "页数", "T", "6", "Integer"},
                              {"TEXT_FIELD1", "保管期限", "DT", "7"},
                              {"TEXT_NOTE", "档案备注", "T", "29"}});
    }

    // Rights of the intake program (group 1, program 8).
    void grant(const QString &add, const QString &review = QStringLiteral("是"),
               const QString &remove = QStringLiteral("是"))
    {
        database->exec("DELETE FROM SYS_RIGHT_TABLE WHERE USE_ID = '001' AND COMPOSE_ID = 1 AND PROGRAM_ID = 8");
        database->exec("INSERT INTO SYS_RIGHT_TABLE (USE_ID, COMPOSE_ID, PROGRAM_ID, ADD_RIGHT, EDIT_RIGHT, DElETE_RIGHT, "
                       "BROWSE_RIGHT, PRINT_RIGHT, VERIFY_RIGHT, CURRENCY_RIGHT) VALUES ('001', 1, 8, :A, '是', :D, '是', "
                       "'是', :R, '是')",
                       {{"A", add}, {"R", review}, {"D", remove}});
    }

    void addStaged(const QString &recordId, const QString &typeId, const QString &archiveId, const QString &name,
                   const QVariantMap &more = {})
    {
        QString columns = "ARCHIVE_RECORD_ID, ARCHIVE_TYPE_ID, ARCHIVE_ID, ARCHIVE_NAME";
        QString values = ":R, :T, :A, :N";
        QVariantMap p{{"R", recordId}, {"T", typeId}, {"A", archiveId}, {"N", name}};
        int k = 0;
        for (auto it = more.begin(); it != more.end(); ++it, ++k) {
            columns += ", " + it.key();
            values += QStringLiteral(", :M%1").arg(k);
            p.insert(QStringLiteral("M%1").arg(k), it.value());
        }
        database->exec("INSERT INTO ZQ_TARCHIVE_MASTER_TABLE (" + columns + ") VALUES (" + values + ")", p);
    }
    QStringList column(const QString &sql, const QVariantMap &params = {})
    {
        QStringList out;
        std::unique_ptr<db::Query> q = OpenSql(QStringLiteral("OtherWorkstation"), sql, SqlParams(params));
        for (q->first(); !q->eof(); q->next())
            out << q->fieldList().at(0)->asString();
        return out;
    }
    QString path(const QString &name) const { return folder.filePath(name); }

    void rawExec(const QString &sql)
    {
        QSqlQuery q(database->main().connection());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << " " << q.lastError().text().toStdString();
    }
    // A trigger that refuses the inserts (or deletes) of the table's rows for which the
    // condition on the row (NEW.column or OLD.column) holds; an empty condition refuses all.
    void refuse(const QString &table, const QString &event, const QString &condition = QStringLiteral("1 = 1"))
    {
        const QString name = QStringLiteral("refuse_%1_%2").arg(table.toLower(), event.toLower());
        if (GetParam() == db::Backend::SQLite) {
            rawExec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .arg(name, event, table, condition));
            return;
        }
        const QString row = event.compare("DELETE", Qt::CaseInsensitive) == 0 ? "OLD" : "NEW";
        rawExec(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger AS $$ BEGIN IF %2 THEN RAISE EXCEPTION "
                               "'refused'; END IF; RETURN %3; END $$ LANGUAGE plpgsql")
                    .arg(name, condition, row));
        rawExec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()")
                    .arg(name, event, table.toLower()));
    }
    void allow(const QString &table, const QString &event)
    {
        const QString name = QStringLiteral("refuse_%1_%2").arg(table.toLower(), event.toLower());
        rawExec(GetParam() == db::Backend::SQLite ? QStringLiteral("DROP TRIGGER %1").arg(name)
                                                  : QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table.toLower()));
    }

    testsupport::Responder guard;
    std::unique_ptr<ArchiveDatabase> database;
    QTemporaryDir folder;
};

} // namespace intaketest
