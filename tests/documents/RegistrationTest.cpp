// The registration of the documents folder and the reminder settings dialog: what it shows, the days checked as a whole number on every way
// out (the close box stores nothing it did not accept), and the archive window's settings
// command running it through the hook the documents folder sets.
#include "DocumentsFixture.h"

#include "archive/ArchiveHooks.h"
#include "components/ZQ3DLABELUnit.h"
#include "display/DisplayHooks.h"
#include "components/ZQEditUnit.h"
#include "documents/DocumentsWindows.h"
#include "frame/MainFormUnit.h"
#include "documents/SelectArchivesLendFormUnit.h"
#include "documents/SelectArchivesMasterFileFormUnit.h"
#include "lib/ZQThreadUnit.h"
#include "documents/SetArchivesDatePromptFormUnit.h"
#include "lib/SharedSettingsUnit.h"

#include <QTest>

using namespace documentstest;
using testsupport::Responder;

namespace {

class ReminderSettings : public DocumentsTest {};

// The first and third captions are equal and the last two are empty, so an index, not the text,
// tells the entries apart. Choosing an empty entry counts as choosing no column.
const QStringList items{QStringLiteral("档案日期"), QStringLiteral("归档日期"), QStringLiteral("档案日期"), QString(), QString()};

} // namespace

TEST_P(ReminderSettings, TheDaysAreAWholeNumberOnEveryWayOut)
{
    // One row is one visit to the dialog. A message is expected only where the text is refused
    // aloud, while accepted is what Run must return.
    struct Case {
        const char *name;
        int item;                 // -1: none chosen
        const char *days;
        int way;                  // left by "确定" (0), by Esc (1) or by the window system (2)
        const char *message;      // shown by "确定"; it then stays open
        bool accepted;
    };
    // The days are checked only when the chosen item has a caption: item 4 with "x" is accepted,
    // item 1 with "1x" is not. "-3" is refused with the same message as "1x", so a sign is not
    // allowed. Closing by the window system refuses silently, hence rows with no message that are
    // still not accepted.
    const Case cases[] = {
        {"no column, no days", 3, "", 0, nullptr, true},
        {"column and days", 1, "15", 0, nullptr, true},
        {"days missing", 1, "", 0, "必须输入提醒天数", false},
        {"days not a number", 1, "1x", 0, "提醒天数必须是整数", false},
        {"days negative", 1, "-3", 0, "提醒天数必须是整数", false},
        {"Esc, column and days", 1, "15", 1, nullptr, true},
        {"Esc, days missing", 1, "", 1, "必须输入提醒天数", false},
        {"Esc, no column", 3, "", 1, nullptr, true},
        {"window system, days fine", 0, "7", 2, nullptr, true},
        {"window system, days missing", 0, " ", 2, nullptr, false},
        {"window system, days not a number", 1, "七", 2, nullptr, false},
        {"window system, no column", 4, "x", 2, nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Responder responder;
        QString chosen, days;
        // The handler plays the user while Run has the dialog open. It captures by reference,
        // which holds because it runs within the same pass of the loop.
        responder.form([&](QDialog *d) {
            auto *f = qobject_cast<TSetArchivesDatePromptForm *>(d);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("档案提醒字段选择设置窗口"));
            EXPECT_FALSE(f->windowFlags() & Qt::WindowCloseButtonHint);   // no close box
            f->ZQDBComboBox1->setItemIndex(c.item);
            f->ZQEdit1->setText(QString::fromUtf8(c.days));
            // This way out queues no message answer and skips the checks for an open dialog below,
            // since closing is expected to succeed even with bad days.
            if (c.way == 2) {
                f->close();
                return int(ui::mrCancel);
            }
            // The answer has to be queued before the key or click, because the message box opens
            // inside that call.
            if (c.message)
                responder.message(ui::mrOk, QString::fromUtf8(c.message));
            // Focus goes to the days field first, so that Esc arrives through the editor as it
            // would while the user is typing.
            if (c.way == 1) {
                f->ZQEdit1->setFocus();
                QTest::keyClick(f->ZQEdit1, Qt::Key_Escape);
            } else {
                f->Button_ok->performClick();
            }
            // A refused exit leaves the dialog open with the cursor back in the days field; an
            // accepted one has already hidden it.
            EXPECT_EQ(f->isVisible(), c.message != nullptr);
            if (c.message) {
                EXPECT_EQ(f->focusWidget(), f->ZQEdit1);
            }
            // Accepted rows expect true from Run although the handler returns mrCancel here, so
            // acceptance must come from the dialog's own exit and not from this value.
            return int(ui::mrCancel);
        });
        const bool accepted = TSetArchivesDatePromptForm::Run(items, chosen, days);
        EXPECT_TRUE(responder.allAnswered());
        EXPECT_EQ(accepted, c.accepted);
        // Both outputs are filled on refusal too: "days missing" returns false yet still gives the
        // caption of item 1. For items 3 and 4 the caption is an empty string.
        EXPECT_EQ(chosen, items.value(c.item));
        // The days come back trimmed but otherwise as typed, so " " gives an empty string and the
        // unchecked "x" comes back as "x".
        EXPECT_EQ(days, QString::fromUtf8(c.days).trimmed());
    }
}

TEST_P(ReminderSettings, TheStoredCaptionAndDaysAreShown)
{
    // Both settings must be in place before Run, because the dialog takes its first contents from
    // them. The column is remembered by caption, not by index, so a duplicate caption is
    // ambiguous.
    SaveTextSetting(QStringLiteral("提醒名称"), QStringLiteral("档案日期"));
    ReminderDays = 12;
    Responder responder;
    responder.form([](QDialog *d) {
        auto *f = qobject_cast<TSetArchivesDatePromptForm *>(d);
        // The last of two equal items.
        EXPECT_EQ(f->ZQDBComboBox1->itemIndex(), 2);
        EXPECT_EQ(f->ZQEdit1->text(), QStringLiteral("12"));
        EXPECT_EQ(f->ZQEdit1->EditType, etInteger);
        // Confirming without a change must give back what was stored. The caption is the same for
        // items 0 and 2, so the choice between the duplicates does not show in the result.
        f->Button_ok->performClick();
        return int(ui::mrNone);
    });
    QString chosen, days;
    EXPECT_TRUE(TSetArchivesDatePromptForm::Run(items, chosen, days));
    EXPECT_EQ(chosen, QStringLiteral("档案日期"));
    EXPECT_EQ(days, QStringLiteral("12"));
}

TEST_P(ReminderSettings, TheDocumentsFolderProvidesTheArchiveWindowsListsAndDialog)
{
    // The hooks are global. Emptying them first proves that the ones found below were set by
    // RegisterDocumentsWindows and not by an earlier test.
    ArchiveHooks() = TArchiveHooks{};
    const QStringList queryWindows = {QStringLiteral("QueryArchiveLendForm"), QStringLiteral("ArchiveMasterFileQueryForm"),
                                      QStringLiteral("ArchiveDetailFileQueryForm")};
    // Empty factories are registered under the three names for the same reason: a factory found
    // afterwards must come from the call under test.
    for (const QString &name : queryWindows)
        RegisterChildWindow(name, {});
    RegisterDocumentsWindows();
    // The main window's lending query and document query commands.
    for (const QString &name : queryWindows) {
        EXPECT_TRUE(ChildWindowFactory(name)) << name.toStdString();
        // The name is emptied again so that later tests do not find these windows registered.
        RegisterChildWindow(name, {});
    }
    EXPECT_TRUE(ArchiveHooks().OpenFileList);
    EXPECT_TRUE(ArchiveHooks().OpenPictureList);
    EXPECT_TRUE(ArchiveHooks().OpenLendList);
    // This hook is called further down, so the test stops here if it is missing; the other three
    // are only checked for presence.
    ASSERT_TRUE(ArchiveHooks().OpenDatePrompt);
    Responder responder;
    responder.form([](QDialog *d) {
        auto *f = qobject_cast<TSetArchivesDatePromptForm *>(d);
        f->ZQDBComboBox1->setItemIndex(0);
        f->ZQEdit1->setText(QStringLiteral("30"));
        f->Button_ok->performClick();
        return int(ui::mrNone);
    });
    QString chosen, days;
    EXPECT_TRUE(ArchiveHooks().OpenDatePrompt({QStringLiteral("档案日期"), QString(), QString()}, chosen, days));
    EXPECT_EQ(chosen, QStringLiteral("档案日期"));
    EXPECT_EQ(days, QStringLiteral("30"));
    ArchiveHooks() = TArchiveHooks{};
}

// Supplies the parameters for the TEST_P cases of this fixture. Without such a line they would
// have no instances to run.
DOCUMENTS_BOTH_BACKENDS(ReminderSettings);

namespace {
class ArchiveWindowHandOver : public DocumentsTest {};
} // namespace

TEST_P(ArchiveWindowHandOver, TheListsGetWhatTheArchiveWindowHandsOver)
{
    archive("A1", "2024-001", "基建合同");
    grant(7);
    std::unique_ptr<TZQQuery> archives = archiveQuery();
    // The hand-over keeps plain pointers to this thread and to the query, so both must outlive the
    // dialogs opened below.
    TZQThread progress;
    TArchiveListHandOver handOver;
    handOver.MasterQuery = archives.get();
    handOver.ProgressThread = &progress;
    // Only the first right is withheld. That one must disable the add button of the attachment
    // lists, as checked below.
    handOver.Rights = {0, 1, 1, 1, 1, 1, 1, 1};
    handOver.FileServerClient = &client;
    handOver.MasterPrintFields.append(TPrintFields{QStringLiteral("ARCHIVE_ID"), QStringLiteral("档案编号"),
                                                   QStringLiteral("M"), true, false});
    ArchiveHooks() = TArchiveHooks{};
    RegisterDocumentsWindows();
    Responder responder;
    // Both hooks get the same hand-over, so the kind of list can only come from which hook was
    // called.
    for (bool pictures : {false, true}) {
        responder.form([&, pictures](QDialog *d) {
            auto *list = qobject_cast<TSelectAttachmentListForm *>(d);
            // An ASSERT macro returns without a value and cannot be used in a lambda that returns
            // int, so the null case is left by hand.
            EXPECT_NE(list, nullptr);
            if (!list)
                return int(ui::mrCancel);
            EXPECT_EQ(list->Kind, pictures ? TAttachmentKind::MasterPicture : TAttachmentKind::MasterFile);
            // For the master lists the owner and the query's master are the same archive query.
            // The detail lists keep the two apart.
            EXPECT_EQ(list->OwnerDataSet, archives.get());
            EXPECT_EQ(list->Query->QyMaster, archives.get());
            EXPECT_EQ(list->ProgressThread, &progress);
            EXPECT_EQ(list->FileServerClient, &client);
            EXPECT_EQ(list->Rights[0], 0);
            EXPECT_FALSE(list->button_add->isEnabled());
            return int(ui::mrCancel);
        });
        (pictures ? ArchiveHooks().OpenPictureList : ArchiveHooks().OpenFileList)(handOver);
    }
    responder.form([&](QDialog *d) {
        auto *list = qobject_cast<TSelectArchivesLendForm *>(d);
        EXPECT_NE(list, nullptr);
        if (!list)
            return int(ui::mrCancel);
        EXPECT_EQ(list->MasterDataSet, archives.get());
        EXPECT_EQ(list->MasterPrintFields.length(), 1);
        // The lend list enables its add button although the first right is 0, so that right does
        // not govern lending.
        EXPECT_TRUE(list->button_add->isEnabled());
        return int(ui::mrCancel);
    });
    ArchiveHooks().OpenLendList(handOver);
    EXPECT_TRUE(responder.allAnswered());
    ArchiveHooks() = TArchiveHooks{};
}

DOCUMENTS_BOTH_BACKENDS(ArchiveWindowHandOver);

namespace {
class DetailHandOver : public DocumentsTest {};
} // namespace

TEST_P(DetailHandOver, TheDetailListsGetWhatTheDetailWindowsHandOver)
{
    archive("A1", "2024-001", "基建合同");
    detail("A1", "D11", "0001", "施工合同正本");
    std::unique_ptr<TZQQuery> archives = archiveQuery();
    std::unique_ptr<TZQQuery> details = detailQuery(QStringLiteral("A1"));
    DisplayHooks() = TDisplayHooks{};
    RegisterDocumentsWindows();
    // fromList separates a full hand-over, with master query, thread, add right and height, from a
    // bare one that leaves these at their defaults.
    struct Case {
        bool pictures, fromList;
    };
    Responder responder;
    for (const Case c : {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}}) {
        TZQThread progress;
        TDetailAttachmentHandOver handOver;
        handOver.OwnerDataSet = details.get();
        handOver.FileServerClient = &client;
        if (c.fromList) {
            handOver.MasterDataSet = archives.get();
            handOver.ProgressThread = &progress;
            handOver.AddRight = true;
            handOver.FixedHeight = 460;
        } else {
            // Only the bare hand-over switches cached updates off. The full one leaves the field
            // alone and expects them on, which also checks the default.
            handOver.CachedUpdates = false;
        }
        responder.form([&](QDialog *d) {
            auto *list = qobject_cast<TSelectAttachmentListForm *>(d);
            EXPECT_NE(list, nullptr);
            if (!list)
                return int(ui::mrCancel);
            EXPECT_EQ(list->Kind, c.pictures ? TAttachmentKind::DetailPicture : TAttachmentKind::DetailFile);
            EXPECT_EQ(list->OwnerDataSet, details.get());
            EXPECT_EQ(list->MasterDataSet, c.fromList ? archives.get() : nullptr);
            EXPECT_EQ(list->Query->QyMaster, c.fromList ? archives.get() : nullptr);
            EXPECT_EQ(list->ProgressThread, c.fromList ? &progress : nullptr);
            // The single AddRight flag of the hand-over ends up as the first entry of the list's
            // rights: 1 when set, 0 when left out.
            EXPECT_EQ(list->Rights[0], c.fromList ? 1 : 0);
            EXPECT_EQ(list->Query->cachedUpdates(), c.fromList);
            // FixedHeight replaces the height when it is given; otherwise the list keeps its own
            // 500.
            EXPECT_EQ(list->height(), c.fromList ? 460 : 500);
            // The heading is built from the number and name of the current detail row, so it must
            // be the same with and without a master query.
            EXPECT_EQ(list->ZQ3DLabel1->Caption(), QStringLiteral("资料编号: 0001  资料名称: 施工合同正本"));
            return int(ui::mrCancel);
        });
        (c.pictures ? DisplayHooks().OpenDetailPictureList : DisplayHooks().OpenDetailFileList)(handOver);
    }
    EXPECT_TRUE(responder.allAnswered());
    DisplayHooks() = TDisplayHooks{};
}

DOCUMENTS_BOTH_BACKENDS(DetailHandOver);
