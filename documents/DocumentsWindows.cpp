/*
 * Connects the document and lending windows to the rest of the client. RegisterDocumentsWindows
 * stores factories for the query windows and fills the hooks of the archive and display windows; a
 * hook call then lands in one of the three open functions. Those create a form, copy the hand-over
 * into it, show it modally and free it on return. The hand-over's pointers are passed on as they
 * are, so what they point to must live until the modal window closes.
 */
#include "documents/DocumentsWindows.h"

#include "archive/ArchiveHooks.h"
#include "components/ZQQueryUnit.h"
#include "display/DisplayHooks.h"
#include "frame/MainFormUnit.h"
#include "documents/ArchiveMasterFileQueryFormUnit.h"
#include "documents/QueryArchiveLendFormUnit.h"
#include "documents/SelectArchivesMasterFileFormUnit.h"
#include "documents/SelectArchivesLendFormUnit.h"
#include "documents/SetArchivesDatePromptFormUnit.h"
#include "lib/ZQFun.h"

#include <QScopeGuard>

// The kind is fixed at creation, and everything from the hand-over is set before showModal, which
// returns when the window is closed.
void OpenArchiveAttachmentList(bool pictures, const TArchiveListHandOver &handOver)
{
    TSelectAttachmentListForm *list =
        CreateAttachmentList(pictures ? TAttachmentKind::MasterPicture : TAttachmentKind::MasterFile);
    // Frees the form on leaving the function, also when showModal or a step before it throws.
    auto freeList = qScopeGuard([list] { list->free(); });
    list->OwnerDataSet = handOver.MasterQuery;
    list->Query->QyMaster = handOver.MasterQuery;
    list->ProgressThread = handOver.ProgressThread;
    list->Rights[0] = handOver.Rights[0];
    list->FileServerClient = handOver.FileServerClient;
    ForceFocus(list);
    list->showModal();
}

// Differs from the archive list in having two datasets: the detail record owns the attachments,
// while the archive record is handed on as the master.
void OpenDetailAttachmentList(bool pictures, const TDetailAttachmentHandOver &handOver)
{
    TSelectAttachmentListForm *list =
        CreateAttachmentList(pictures ? TAttachmentKind::DetailPicture : TAttachmentKind::DetailFile);
    auto freeList = qScopeGuard([list] { list->free(); });
    list->OwnerDataSet = handOver.OwnerDataSet;
    list->MasterDataSet = handOver.MasterDataSet;
    // The master is the archive record and not the detail record: the edit dialog reads the review
    // status that locks attachments from QyMaster.
    list->Query->QyMaster = handOver.MasterDataSet;
    list->ProgressThread = handOver.ProgressThread;
    list->Rights[0] = handOver.AddRight ? 1 : 0;
    list->FileServerClient = handOver.FileServerClient;
    // Opened only for viewing: nothing is written through the list.
    list->Query->setCachedUpdates(handOver.CachedUpdates);
    // Zero or a negative height keeps the form's own size; a positive one fixes the height and
    // also the current width.
    if (handOver.FixedHeight > 0)
        list->setFixedSize(list->width(), handOver.FixedHeight);
    ForceFocus(list);
    list->showModal();
}

// Works on the archive record alone and takes just the query and the print fields from the
// hand-over; rights, file server client and progress thread are not used here.
void OpenArchiveLendList(const TArchiveListHandOver &handOver)
{
    auto *list = ui::createForm<TSelectArchivesLendForm>(nullptr);
    auto freeList = qScopeGuard([list] { list->free(); });
    list->MasterDataSet = handOver.MasterQuery;
    list->MasterPrintFields = handOver.MasterPrintFields;
    ForceFocus(list);
    list->showModal();
}

// Has to run before the archive and display windows call these hooks. Running it again assigns the
// same hooks anew.
void RegisterDocumentsWindows()
{
    // The preset condition and its parameters are handed over together, before the form is
    // returned to the caller. The two file query windows below ignore their preset.
    RegisterChildWindow(QStringLiteral("QueryArchiveLendForm"), [](QWidget *owner, const TChildWindowPreset &preset) {
        auto *form = ui::createForm<TQueryArchiveLendForm>(owner);
        form->PresetCondition = preset.PresetWhere;
        form->PresetParams = preset.PresetParams;
        return static_cast<TZQBaseForm *>(form);
    });
    RegisterChildWindow(QStringLiteral("ArchiveMasterFileQueryForm"), [](QWidget *owner, const TChildWindowPreset &) {
        return static_cast<TZQBaseForm *>(ui::createForm<TArchiveMasterFileQueryForm>(owner));
    });
    RegisterChildWindow(QStringLiteral("ArchiveDetailFileQueryForm"), [](QWidget *owner, const TChildWindowPreset &) {
        return static_cast<TZQBaseForm *>(ui::createForm<TArchiveDetailFileQueryForm>(owner));
    });
    ArchiveHooks().OpenLendList = [](const TArchiveListHandOver &h) { OpenArchiveLendList(h); };
    // One function serves both lists; the bool picks documents or pictures, here and in the detail
    // hooks.
    ArchiveHooks().OpenFileList = [](const TArchiveListHandOver &h) { OpenArchiveAttachmentList(false, h); };
    ArchiveHooks().OpenPictureList = [](const TArchiveListHandOver &h) { OpenArchiveAttachmentList(true, h); };
    DisplayHooks().OpenDetailFileList = [](const TDetailAttachmentHandOver &h) { OpenDetailAttachmentList(false, h); };
    DisplayHooks().OpenDetailPictureList = [](const TDetailAttachmentHandOver &h) { OpenDetailAttachmentList(true, h); };
    // chosen and days are references passed straight through, so the dialog can write its answers
    // into the caller's variables.
    ArchiveHooks().OpenDatePrompt = [](const QStringList &items, QString &chosen, QString &days) {
        return TSetArchivesDatePromptForm::Run(items, chosen, days);
    };
}
