// What the archive window hands to the windows of other parts: the four lists of the current
// record through their hooks (disabled while a hook is empty, refused on an empty list, the
// button off while its list is open) and the print entry window.
#include "ArchiveWindowFixture.h"

#include "frame/PrintEntryUnit.h"
#include "lib/ZQThreadUnit.h"

using namespace archivetest;
using testsupport::Responder;

namespace {

using ArchiveHandOver = ArchiveWindowTest;

TEST_P(ArchiveHandOver, TheFourListsOfTheCurrentRecord)
{
    database->addArchive("R1", "001", "A-1", "会计凭证");
    QStringList opened;
    TArchiveListHandOver seen;
    bool buttonOffWhileOpen = false;
    auto hook = [&](const QString &name, ui::SpeedButton **button) {
        return [&, name, button](const TArchiveListHandOver &h) {
            opened << name;
            seen = h;
            buttonOffWhileOpen = !(*button)->isEnabled();
        };
    };
    // Hooks are set at start-up, before any window is created.
    ui::SpeedButton *b1 = nullptr, *b2 = nullptr, *b3 = nullptr, *b4 = nullptr;
    ArchiveHooks().OpenDetailList = hook("detail", &b1);
    ArchiveHooks().OpenLendList = hook("lend", &b2);
    ArchiveHooks().OpenFileList = hook("files", &b3);
    Responder responder;
    answerFindAll(responder);
    answerChoice(responder, 1);
    open(responder);
    b1 = window->SpeedButton1;
    b2 = window->SpeedButton2;
    b3 = window->SpeedButton3;
    b4 = window->SpeedButton4;
    EXPECT_EQ(b1->text(), QStringLiteral("档案明细资料"));
    EXPECT_TRUE(b1->isEnabled());
    EXPECT_TRUE(b2->isEnabled());
    EXPECT_TRUE(b3->isEnabled());
    EXPECT_FALSE(b4->isEnabled());   // no picture list registered

    ASSERT_TRUE(locate("A-1"));
    b1->performClick();
    EXPECT_EQ(seen.MasterQuery, window->Query);
    EXPECT_EQ(seen.OpenerButton, b1);
    EXPECT_EQ(seen.ProgressThread, window->ZQThread);
    EXPECT_EQ(seen.FileServerClient, &client);
    EXPECT_TRUE(seen.MasterPrintFields.sharesWith(window->Fields.MasterPrintFields));
    EXPECT_EQ(seen.Rights, window->Rights);
    EXPECT_TRUE(buttonOffWhileOpen);
    EXPECT_TRUE(b1->isEnabled());
    b3->performClick();
    EXPECT_EQ(window->ZQThread->Caption, QStringLiteral("正在上传文件....."));
    EXPECT_EQ(window->ZQThread->Kind, crCopy);
    EXPECT_FALSE(window->ZQThread->ProgressBar1());
    b2->performClick();
    EXPECT_EQ(opened, (QStringList{"detail", "files", "lend"}));

    // On an empty list each says why it opens nothing.
    select("002");
    responder.message(ui::mrOk, QStringLiteral("没有档案记录不能有档案的档案明细资料"));
    responder.message(ui::mrOk, QStringLiteral("没有档案资料,不能有档案借阅记录"));
    responder.message(ui::mrOk, QStringLiteral("没有档案资料,不能有档案电子文档"));
    b1->performClick();
    b2->performClick();
    b3->performClick();
    EXPECT_TRUE(responder.allAnswered());
    EXPECT_EQ(opened.size(), 3);

    // Without the documents right the lend and picture buttons stay off.
    window->free();
    window = nullptr;
    grant("001", "是", "是", "是", "否");
    ArchiveHooks().OpenPictureList = hook("pictures", &b4);
    answerFindAll(responder);
    answerChoice(responder, 1);
    open(responder);
    EXPECT_FALSE(window->SpeedButton2->isEnabled());
    EXPECT_FALSE(window->SpeedButton4->isEnabled());
    EXPECT_TRUE(window->SpeedButton3->isEnabled());
}

TEST_P(ArchiveHandOver, PrintThroughThePrintEntryWindow)
{
    Responder responder;
    answerFindAll(responder);
    answerChoice(responder, 1);
    open(responder);
    EXPECT_FALSE(window->button_print->isEnabled());   // no print entry window yet
    window->free();
    window = nullptr;

    std::optional<TPrintRequest> request;
    RegisterPrintEntry([&](const TPrintRequest &r) { request = r; });
    answerFindAll(responder);
    answerChoice(responder, 1);
    open(responder);
    ASSERT_TRUE(window->button_print->isEnabled());
    window->button_print->performClick();
    RegisterPrintEntry({});
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->PrintIndex, QStringLiteral("ArchiveForm"));
    EXPECT_EQ(request->PrintKind, 1);
    EXPECT_EQ(request->MasterDataSetSpec, QStringLiteral("M,ArchiveForm.Query"));
    EXPECT_EQ(request->TemplateTable, QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE"));
    EXPECT_EQ(request->ListQuery, window->Query);
    EXPECT_TRUE(request->SingleTableFields.sharesWith(window->Fields.PrintFields));
    EXPECT_TRUE(request->ExcelEnabled);
    EXPECT_TRUE(request->ExcelRowNumbers);
    EXPECT_EQ(request->ExcelDataSet, window->Query);
    EXPECT_EQ(request->ExcelReportName, QStringLiteral("档案资料"));
    // All 40 entries, the empty ones included.
    ASSERT_EQ(request->ExcelColumns.length(), 40);
    EXPECT_EQ(request->ExcelColumns[0].FieldName, QStringLiteral("ARCHIVE_TYPE_NAME"));
    EXPECT_EQ(request->ExcelColumns[2].DisplayName, QStringLiteral("档案名称"));
    EXPECT_EQ(request->ExcelColumns[39].FieldName, QString());
    // The controls of the list work again afterwards.
    EXPECT_FALSE(window->Query->controlsDisabled());
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveHandOver, testing::Values(db::Backend::SQLite, db::Backend::PostgreSQL),
                         backendName);

} // namespace
