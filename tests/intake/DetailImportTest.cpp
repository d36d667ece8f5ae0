// The detail import as the detail list's "导入Excel" opens it: rows added to the archive through
// the list's own query with their own ids, a row refused by the list's number check, and an
// archive that is reviewed (locked), whose every row is refused and listed, and one reviewed or
// deleted on another desktop since the list read it or while the run starts.
#include "IntakeTestSupport.h"

#include "components/ZQEditUnit.h"
#include "display/DisplayHooks.h"
#include "display/SelectArchivesDetailFormUnit.h"
#include "intake/IntakeWindows.h"
#include "intake/SelectExcelIntoFormUnit.h"
#include "intake/SheetTableUnit.h"
#include "tests/support/Desktops.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

using namespace intaketest;
using testsupport::Responder;

namespace {

const QString kDashes(50, QLatin1Char('-'));
const QString kReviewedRefusal = QStringLiteral("主档纪录状态为： “ 已审核 ”的从档不能增加新记录");
const QString kGone = QStringLiteral("该记录已被其它用户删除或在其它窗口被删除");

// The archive window's query, open: its status locks the detail rows.
std::unique_ptr<TZQQuery> archiveList()
{
    auto master = std::make_unique<TZQQuery>();
    master->setDatabaseName(DossaroSQLDataBase);
    master->ActiveStatus = true;
    master->SetStatusEditValue(QStringLiteral("未审核"));
    master->sql().setText("SELECT * FROM ZQ_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_ID");
    master->open();
    return master;
}

// The detail list of the current record of `master`, shown, with every right.
TSelectArchivesDetailForm *detailList(TZQQuery *master)
{
    auto *list = ui::createForm<TSelectArchivesDetailForm>(nullptr);
    list->Rights = {1, 1, 1, 1, 1, 1, 1, 1};
    list->MasterDataSet = master;
    list->Query->QyMaster = master;
    list->show();
    return list;
}

// The part of one desktop: ROLE review or delete (the review or the deletion of archive A1 held
// across the start line), or import: the detail list of A1 imports two rows, started while the
// other desktop holds its change. Reports every message the run showed and how many of its rows
// A1 has then.
TEST(DetailImport_Desktop, ImportsOrHolds)
{
    if (!testsupport::isDesktop())
        GTEST_SKIP() << "a desktop of a test with several";
    Responder responder;
    responder.setLenient(true);
    auto connection = testsupport::connectDesktopDatabase();
    initIntakeSession();
    if (testsupport::holdReviewWhenAsked(*connection, QStringLiteral("A1"))
        || testsupport::holdArchiveDeletionWhenAsked(*connection, QStringLiteral("A1")))
        return;
    RegisterIntakeWindows();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("明细.xlsx"));
    writeWorkbook(file, {{"S", {{"件号", "题名"}, {"0002", "补充协议"}, {"0003", "图纸"}}}});
    const std::unique_ptr<TZQQuery> master = archiveList();
    master->locate("ARCHIVE_ID", "2024-001");
    TSelectArchivesDetailForm *list = detailList(master.get());
    QCoreApplication::processEvents();
    responder.form([&](QDialog *d) {
        auto *w = static_cast<TSelectArchivesDetailExcelIntoForm *>(d);
        Responder inner;
        inner.setLenient(true);
        inner.file(file);
        w->ZQComboEdit1->DoButtonClick();
        answerMapping(inner, {{"件号", "资料编号"}, {"题名", "资料名称"}});
        testsupport::waitAtStartLine();
        QThread::msleep(100);
        w->Button_ok->performClick();
        for (const QString &text : inner.messageTexts())
            if (text != QStringLiteral("是否开始导入 ?"))
                testsupport::report(QStringLiteral("told: ") + text);
        return int(ui::mrOk);
    });
    list->button_find->performClick();
    testsupport::report(QStringLiteral("imported: ")
                        + connection->queryValue(QStringLiteral("SELECT COUNT(*) FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE "
                                                                "ARCHIVE_RECORD_ID = 'A1' AND DETAIL_ARCHIVE_ID <> '0001'"))
                              .toString());
    list->free();
}

class DetailImport : public IntakeTest {
protected:
    void SetUp() override
    {
        IntakeTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        RegisterIntakeWindows();
        database->addArchive("A1", "001001", "2024-001", "基建合同");
        database->addArchive("A2", "001001", "2024-002", "已审的档案", "已审核");
        database->exec("INSERT INTO ZQ_ARCHIVE_DETAIL_TABLE (ARCHIVE_RECORD_ID, DETAIL_RECORD_ID, DETAIL_ARCHIVE_ID, "
                       "DETAIL_ARCHIVE_NAME) VALUES ('A1', 'D1', '0001', '施工合同正本')");
        master = archiveList();
    }
    void TearDown() override
    {
        if (list)
            list->free();
        DisplayHooks() = TDisplayHooks{};
        master.reset();
    }
    void openList(const QString &archiveId)
    {
        ASSERT_TRUE(master->locate("ARCHIVE_ID", archiveId));
        list = detailList(master.get());
        pump();
    }
    // The import window as the user works it: the workbook, the mapping, the question.
    void answerImport(Responder &responder, const QString &file, const std::function<void(Responder &)> &more)
    {
        responder.form([file, more](QDialog *d) {
            auto *w = static_cast<TSelectArchivesDetailExcelIntoForm *>(d);
            EXPECT_EQ(w->caption(), QStringLiteral("档案明细资料从Excel文件导入窗口"));
            EXPECT_EQ(w->Label1->caption(), QStringLiteral("选择档案明细资料的Excel文件"));
            Responder inner;
            inner.message(ui::mrOk, QStringLiteral("必须选择要导入档案明细的Excel文件"));
            w->Button_ok->performClick();
            inner.file(file);
            w->ZQComboEdit1->DoButtonClick();
            answerMapping(inner, {{"件号", "资料编号"}, {"题名", "资料名称"}});
            inner.message(ui::mrYes, QStringLiteral("是否开始导入 ?"));
            more(inner);
            w->Button_ok->performClick();
            EXPECT_TRUE(inner.allAnswered());
            return w->modalResult();
        });
    }
    QStringList details(const QString &archive)
    {
        return column("SELECT DETAIL_ARCHIVE_ID FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID = :A "
                      "ORDER BY DETAIL_ARCHIVE_ID",
                      {{"A", archive}});
    }

    std::unique_ptr<TZQQuery> master;
    TSelectArchivesDetailForm *list = nullptr;
};

TEST_P(DetailImport, RowsJoinTheArchiveThroughTheListsQuery)
{
    const QString file = path("明细.xlsx");
    writeWorkbook(file, {{"S", {{"件号", "题名"}, {"0002", "补充协议"}, {"0001", "重复的件号"}, {"0003", "图纸"}}}});
    openList("2024-001");
    ASSERT_TRUE(list->button_find->isEnabled()) << "导入Excel works once the import is registered";
    Responder responder;
    QStringList errors;
    answerImport(responder, file, [&errors](Responder &r) {
        r.message(ui::mrOk, QStringLiteral("资料编号重复"));
        answerErrors(r, &errors);
        r.message(ui::mrOk, QStringLiteral("资料资料导入完成"));
    });
    list->button_find->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(errors, (QStringList{"档案明细:重复的件号", "该档案明细导入过程发生错误，没能导入到数据库中：资料编号重复", kDashes}));
    EXPECT_EQ(details("A1"), (QStringList{"0001", "0002", "0003"}));
    const QStringList ids = column("SELECT DETAIL_RECORD_ID FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE DETAIL_RECORD_ID <> 'D1'");
    ASSERT_EQ(ids.size(), 2);
    for (const QString &id : ids)
        EXPECT_TRUE(QRegularExpression("^E07\\d{10}[0-9A-Z]{3}$").match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(database->value("SELECT CREATE_NAME FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE DETAIL_ARCHIVE_ID = '0003'").toString(),
              QStringLiteral("王建国"));
    // The list shows them and is usable again.
    EXPECT_TRUE(list->Query->locate("DETAIL_ARCHIVE_ID", "0003"));
    EXPECT_FALSE(list->Query->controlsDisabled());
}

TEST_P(DetailImport, ALockedArchiveRefusesEveryRow)
{
    const QString file = path("明细.xlsx");
    writeWorkbook(file, {{"S", {{"件号", "题名"}, {"0001", "甲"}, {"0002", "乙"}, {"0003", "丙"}}}});
    openList("2024-002");
    Responder responder;
    QStringList errors;
    answerImport(responder, file, [&errors](Responder &r) {
        r.message(ui::mrOk);   // the list's own refusal, once
        answerErrors(r, &errors);
        r.message(ui::mrOk, QStringLiteral("资料资料导入完成"));
    });
    list->button_find->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(errors, (QStringList{"档案明细:甲", "该档案明细导入过程发生错误，没能导入到数据库中", kDashes, "档案明细:乙",
                                   "该档案明细导入过程发生错误，没能导入到数据库中", kDashes, "档案明细:丙",
                                   "该档案明细导入过程发生错误，没能导入到数据库中", kDashes}));
    EXPECT_TRUE(details("A2").isEmpty());
}

// Another desktop reviews or deletes the archive after this list read it: the list's own check
// sees only the status it read, so the run reads the archive again and adds nothing.
TEST_P(DetailImport, AnArchiveReviewedOrDeletedOnAnotherDesktopSinceTheListReadItGetsNoRow)
{
    const QString file = path("明细.xlsx");
    writeWorkbook(file, {{"S", {{"件号", "题名"}, {"0002", "补充协议"}, {"0003", "图纸"}}}});
    database->addArchive("A3", "001001", "2024-003", "将被删除的档案");
    master->close();
    master->open();
    const struct {
        const char *archiveId, *recordId, *change;
        QString message;
    } cases[] = {
        {"2024-001", "A1", "UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '已审核' WHERE ARCHIVE_RECORD_ID = 'A1'",
         kReviewedRefusal},
        {"2024-003", "A3", "DELETE FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = 'A3'", kGone},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        const QStringList before = details(c.recordId);
        if (list)
            list->free();
        list = nullptr;
        openList(c.archiveId);
        ASSERT_TRUE(list->button_find->isEnabled());
        database->exec(c.change);
        Responder responder;
        answerImport(responder, file, [&c](Responder &r) { r.message(ui::mrOk, c.message); });
        list->button_find->performClick();
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_EQ(details(c.recordId), before);
        EXPECT_FALSE(list->Query->controlsDisabled());
    }
}

// The same while another desktop holds the review or the deletion of the archive (client processes
// of their own): the run waits for it, then adds nothing and says why.
TEST_P(DetailImport, AnImportWhileAnotherDesktopReviewsOrDeletesTheArchiveAddsNothing)
{
    openList("2024-001");   // (a first list writes the detail columns' configuration)
    for (const auto &[holder, told] : {std::pair{"review", kReviewedRefusal}, std::pair{"delete", kGone}}) {
        SCOPED_TRACE(holder);
        const testsupport::DesktopRun importer = testsupport::runBesideAHeldChange(
            database->scratch(), QStringLiteral("DetailImport_Desktop.ImportsOrHolds"), QString::fromLatin1(holder),
            QStringLiteral("import"));
        EXPECT_EQ(importer.lines, (QStringList{"told: " + told, "imported: 0"})) << importer.output.toStdString();
        EXPECT_EQ(details("A1"), QStringList{"0001"});
        database->exec("UPDATE ZQ_ARCHIVE_MASTER_TABLE SET STATUS = '未审核', VERIFY_NAME = NULL WHERE ARCHIVE_RECORD_ID = 'A1'");
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DetailImport, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
