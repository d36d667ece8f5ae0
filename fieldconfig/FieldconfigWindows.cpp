/*
 * Runs the layout designer of the requested kind as a modal window over the caller's query, and
 * plugs that routine, for the master kind, and the pick-list editor into the archive hooks.
 */
#include "fieldconfig/FieldconfigWindows.h"

#include "archive/ArchiveHooks.h"
#include "components/ZQQueryUnit.h"
#include "fieldconfig/SelectEditFormUnit.h"
#include "fieldconfig/SetArchiveDetailFieldFormUnit.h"
#include "fieldconfig/SetArchiveFieldFormUnit.h"
#include "lib/ZQFun.h"

bool RunFieldDesigner(TFieldKind kind, db::Query &fieldQuery)
{
    TFieldLayoutDesigner *designer = kind == TFieldKind::Master
                                         ? static_cast<TFieldLayoutDesigner *>(ui::createForm<TSetArchiveFieldForm>())
                                         : ui::createForm<TSetArchiveDetailFieldForm>();
    // Frees the designer on every way out, also when showModal throws; LayoutChanged is read
    // before this destructor runs.
    struct Free {
        TFieldLayoutDesigner *f;
        ~Free() { f->free(); }
    } freeDesigner{designer};
    // Only the address is handed over, so the caller's query must outlive the modal run.
    designer->FieldQuery = &fieldQuery;
    ForceFocus(designer);
    designer->showModal();
    return designer->LayoutChanged;
}

void RegisterFieldconfigWindows()
{
    ArchiveHooks().OpenFieldDesigner = [](TZQQuery &fieldQuery) {
        return RunFieldDesigner(TFieldKind::Master, fieldQuery);
    };
    ArchiveHooks().OpenSelectEdit = [](const QString &columnName, const QString &caption, const QString &tableName,
                                       QString &value) {
        return SelectFromPickList(columnName, caption, tableName, value);
    };
}
