/*
 * Hooks the intake windows into the program through two callbacks: a factory registered under a
 * window name, and a display hook that runs the detail import modally.
 */
#include "intake/IntakeWindows.h"

#include "display/DisplayHooks.h"
#include "frame/MainFormUnit.h"
#include "intake/IntoArchiveFormUnit.h"
#include "intake/SelectExcelIntoFormUnit.h"

void RegisterIntakeWindows()
{
    RegisterChildWindow(QStringLiteral("IntoArchiveForm"), [](QWidget *owner, const TChildWindowPreset &) -> TZQBaseForm * {
        auto *form = ui::createForm<TIntoArchiveForm>(owner);
        IntakeWindow = form;
        return form;
    });
    DisplayHooks().OpenDetailExcelInto = [](const TDetailExcelIntoHandOver &handOver) {
        auto *window = ui::createForm<TSelectArchivesDetailExcelIntoForm>(nullptr);
        window->MasterRecordId = handOver.MasterRecordId;
        window->ImportQuery = handOver.ImportQuery;
        ForceFocus(window);
        // The window is created without an owner, so both paths free it here; an exception then
        // goes on to the caller.
        try {
            window->showModal();
        } catch (...) {
            window->free();
            throw;
        }
        window->free();
    };
}
