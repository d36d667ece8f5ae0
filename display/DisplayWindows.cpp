#include "display/DisplayWindows.h"

#include "display/QueryArchiveDetailFormUnit.h"
#include "frame/MainFormUnit.h"

void RegisterDisplayWindows()
{
    RegisterChildWindow(QStringLiteral("QueryArchiveDetailForm"), [](QWidget *owner, const TChildWindowPreset &) {
        return static_cast<TZQBaseForm *>(ui::createForm<TQueryArchiveDetailForm>(owner));
    });
}
