#include "intake/IntakeWindows.h"

#include "frame/MainFormUnit.h"
#include "intake/IntoArchiveFormUnit.h"

void RegisterIntakeWindows()
{
    RegisterChildWindow(QStringLiteral("IntoArchiveForm"), [](QWidget *owner, const TChildWindowPreset &) -> TZQBaseForm * {
        auto *form = ui::createForm<TIntoArchiveForm>(owner);
        IntakeWindow = form;
        return form;
    });
}
