/*
 * Registers the factory that creates the archive window, giving it the caller's find condition and
 * caption only when the preset is marked as carrying them.
 */
#include "archive/ArchiveWindows.h"

#include "archive/ArchiveFormUnit.h"
#include "frame/MainFormUnit.h"

void RegisterArchiveWindows()
{
    RegisterChildWindow(QStringLiteral("ArchiveForm"), [](QWidget *owner, const TChildWindowPreset &preset) -> TZQBaseForm * {
        auto *form = ui::createForm<TArchiveForm>(owner);
        if (preset.PresetFilter) {
            form->FindWhere = preset.FindWhere;
            form->FindCaption = preset.FindCaption;
            form->PresetFilter = true;
        }
        return form;
    });
}
