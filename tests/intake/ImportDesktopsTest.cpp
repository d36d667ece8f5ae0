// Workbooks imported into the staging store by several desktops at the same moment (processes of
// their own, all of one workstation number, the worst case of the record ids; each confirms the
// mapping dialog at the same moment as the others, then runs): every generated
// archive number and every record id once, each first-level category holding the whole sheet of
// one of its desktops (the later run replaces the earlier one's rows), nothing refused. And a run
// that cannot get the staging store because another desktop's run holds it too long: refused with
// the reason, the store as it was.
#include "IntakeTestSupport.h"

#include "intake/IntakeIdsUnit.h"
#include "intake/SelectExcelIntoFormUnit.h"
#include "intake/SheetTableUnit.h"
#include "lib/NumberingLockUnit.h"
#include "tests/support/Desktops.h"

#include <QRegularExpression>
#include <QSet>

using namespace intaketest;
using testsupport::Responder;

namespace {

const QString kFailed = QStringLiteral("导入过程发生错误,档案临时中转库没有改变");
const QString kDone = QStringLiteral("档案资料导入完成");

// The names of a desktop's sheet: "D<desktop>-<row>".
QStringList sheetNames(int desktop, int rows)
{
    QStringList names;
    for (int r = 1; r <= rows; ++r)
        names << QStringLiteral("D%1-%2").arg(desktop).arg(r, 4, 10, QLatin1Char('0'));
    return names;
}

void writeNames(const QString &file, const QStringList &names)
{
    SheetRows rows{{"档案名称", "页数"}};
    for (const QString &n : names)
        rows << QList<Cell>{n, 3};
    writeWorkbook(file, {{"S", rows}});
}

class ImportDesktops : public IntakeTest {
protected:
    void SetUp() override
    {
        IntakeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        database->addType("003", "会计档案", "G001", 3);
        // The sheet gives names only: the archive numbers are generated.
        database->exec("INSERT INTO ZQ_INTO_ARCHIVE_FIELD_TABLE (TABLE_FIELD_NAME, EXCEL_FIELD_NAME, FIELD_ORDER) "
                       "VALUES ('ARCHIVE_NAME', '档案名称', 0)");
    }
    QStringList staged(const QString &name, const QString &where = QStringLiteral("1 = 1"))
    {
        return column("SELECT " + name + " FROM ZQ_TARCHIVE_MASTER_TABLE WHERE " + where + " ORDER BY " + name);
    }
    // The workbook imported into 001001 by a window of this process; the messages shown.
    QStringList importHere(const QString &file)
    {
        auto *window = ui::createForm<TSelectExcelIntoForm>(nullptr);
        const auto freed = qScopeGuard([window] { window->free(); });
        window->TypeId = QStringLiteral("001001");
        window->TypeName = QStringLiteral("行政类");
        window->show();
        pump();
        Responder responder;
        responder.setLenient(true);
        responder.file(file);
        window->ZQComboEdit1->DoButtonClick();
        // The stored mapping taken as it is (its "确定" stores it again, in a write of its own).
        responder.form([](QDialog *) { return int(ui::mrOk); });
        window->Button_ok->performClick();
        EXPECT_TRUE(responder.allAnswered());
        return responder.messageTexts();
    }
};

} // namespace

// The part of one desktop: the workbook FILE imported into the category TYPE through the import
// window, started at the same moment as the other desktops'; reports the run's last message.
TEST(ImportDesktops_Desktop, Imports)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    Responder responder;
    responder.setLenient(true);
    auto connection = testsupport::connectDesktopDatabase();
    initIntakeSession();   // one workstation number for every desktop

    auto *window = ui::createForm<TSelectExcelIntoForm>(nullptr);
    const auto freed = qScopeGuard([window] { window->free(); });
    window->TypeId = testsupport::desktopSetting(QStringLiteral("TYPE"));
    window->TypeName = window->TypeId;
    window->show();
    pump();
    responder.file(testsupport::desktopSetting(QStringLiteral("FILE")));
    window->ZQComboEdit1->DoButtonClick();
    ASSERT_TRUE(window->SheetTable->Active());
    // The stored mapping confirmed as it is, by every desktop at the same moment (each stores it
    // again); the question and the last message get "Yes" / "OK".
    responder.form([](QDialog *d) {
        auto *dialog = static_cast<TExcelFieldMappingForm *>(d);
        testsupport::waitAtStartLine();
        dialog->Button_ok->performClick();
        return dialog->modalResult();
    });
    window->Button_ok->performClick();
    EXPECT_TRUE(responder.allAnswered());
    testsupport::report(QStringLiteral("end ") + responder.messageTexts().value(responder.messageTexts().size() - 1));
}

TEST_P(ImportDesktops, EveryNumberAndRecordIdOnceAndEachCategoryOneWholeSheet)
{
    // Desktops 0 and 1 import into the same first-level category 001.
    const QStringList types{"001001", "001002", "002", "003"};
    const int rows = 700;
    addStaged("OLD1", "001001", "A-1", "旧的文书档案");
    addStaged("OLD2", "002", "A-2", "旧的科技档案");
    QStringList files;
    for (int i = 0; i < types.size(); ++i) {
        files << path(QStringLiteral("目录%1.xlsx").arg(i));
        writeNames(files.last(), sheetNames(i, rows));
    }
    const auto runs = testsupport::runDesktops(database->scratch(), QStringLiteral("ImportDesktops_Desktop.Imports"),
                                               int(types.size()), [&](int i) {
                                                   return QStringList{QStringLiteral("TYPE=") + types[i],
                                                                      QStringLiteral("FILE=") + files[i]};
                                               });
    for (const testsupport::DesktopRun &run : runs) {
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_EQ(run.lines, QStringList{QStringLiteral("end ") + kDone}) << run.output.toStdString();
    }

    // Each first-level category: the whole sheet of one of its desktops, nothing of the others'
    // and nothing staged before.
    const QMap<QString, QList<int>> desktopsOf{{"001", {0, 1}}, {"002", {2}}, {"003", {3}}};
    for (auto it = desktopsOf.begin(); it != desktopsOf.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QStringList names = staged("ARCHIVE_NAME", "SUBSTRING(ARCHIVE_TYPE_ID,1,3) = '" + it.key() + "'");
        bool whole = false;
        for (int desktop : it.value())
            whole = whole || names == sheetNames(desktop, rows);
        EXPECT_TRUE(whole) << names.size() << " rows: " << names.value(0).toStdString() << " ... "
                           << names.value(names.size() - 1).toStdString();
    }
    const int total = 3 * rows;
    EXPECT_EQ(database->count("ZQ_TARCHIVE_MASTER_TABLE"), total);
    // Generated numbers "yyyy" + six digits and record ids of the staged form, each once.
    const QRegularExpression number(QStringLiteral("^%1\\d{6}$").arg(QDate::currentDate().year()));
    const QRegularExpression id(QStringLiteral("^S07\\d{10}[0-9A-Z]{3}$"));
    for (const auto &[column, form] : {std::pair{QStringLiteral("ARCHIVE_ID"), number},
                                       std::pair{QStringLiteral("ARCHIVE_RECORD_ID"), id}}) {
        SCOPED_TRACE(column.toStdString());
        const QStringList values = staged(column);
        const QSet<QString> distinct(values.begin(), values.end());
        EXPECT_EQ(distinct.size(), total);
        for (const QString &v : values)
            if (!form.match(v).hasMatch()) {
                ADD_FAILURE() << v.toStdString();
                break;
            }
    }
}

// A run waits for the staging store as long as for a numbering lock, then it is refused with the
// reason and the store keeps its rows; once the other run ended it goes through.
TEST_P(ImportDesktops, ARunThatCannotGetTheStoreIsRefusedAndChangesNothing)
{
    addStaged("OLD1", "001001", "A-1", "旧的文书档案");
    const QString file = path("目录.xlsx");
    writeNames(file, sheetNames(0, 30));
    SetNumberingLockWait(300);
    const auto waits = qScopeGuard([] { SetNumberingLockWait(15000); });
    if (GetParam() == db::Backend::SQLite)
        rawExec(QStringLiteral("PRAGMA busy_timeout = 300"));

    // Another desktop's run holds the staging store.
    auto holder = std::make_unique<TNumberingTransaction>(database->other(), StagingNumberScopes());
    const QString failed = QStringLiteral("Excel文件:") + file + QStringLiteral("\r\n") + kFailed;
    QStringList shown = importHere(file);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.at(1).startsWith(failed + QStringLiteral("\r\n")) && shown.at(1).size() > failed.size() + 2)
        << "refused with the reason: " << shown.at(1).toStdString();
    EXPECT_EQ(staged("ARCHIVE_RECORD_ID"), QStringList{"OLD1"});

    holder.reset();
    shown = importHere(file);
    EXPECT_EQ(shown.value(1), kDone);
    EXPECT_EQ(staged("ARCHIVE_NAME"), sheetNames(0, 30));
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportDesktops, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);
