/*
 * Connects the display folder's two windows to their callers: one by a factory under its window
 * name, the other by a hook that receives the archive window's hand-over. Registration has to run
 * before either can be opened this way.
 */
#include "display/DisplayWindows.h"

#include "archive/ArchiveHooks.h"
#include "components/ZQQueryUnit.h"
#include "display/QueryArchiveDetailFormUnit.h"
#include "display/SelectArchivesDetailFormUnit.h"
#include "frame/MainFormUnit.h"

void OpenDetailList(const TArchiveListHandOver &handOver)
{
    auto *list = ui::createForm<TSelectArchivesDetailForm>(nullptr);
    // Frees the window on leaving the function, also when a step below throws.
    struct Free {
        TSelectArchivesDetailForm *f;
        ~Free() { f->free(); }
    } freeList{list};
    // The hand-over must be complete before showModal, which returns when the window closes.
    list->Rights = handOver.Rights;
    list->MasterDataSet = handOver.MasterQuery;
    list->Query->QyMaster = handOver.MasterQuery;
    list->MasterPrintFields = handOver.MasterPrintFields;
    list->ProgressThread = handOver.ProgressThread;
    list->OpenerButton = handOver.OpenerButton;
    list->FileServerClient = handOver.FileServerClient;
    ForceFocus(list);
    list->showModal();
}

void RegisterDisplayWindows()
{
    RegisterChildWindow(QStringLiteral("QueryArchiveDetailForm"), [](QWidget *owner, const TChildWindowPreset &) {
        return static_cast<TZQBaseForm *>(ui::createForm<TQueryArchiveDetailForm>(owner));
    });
    ArchiveHooks().OpenDetailList = OpenDetailList;
}
