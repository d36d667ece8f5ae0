#pragma once
// The field configuration folder's registration: the archive window's settings command opens
// the master layout designer and the record dialogs' pick-list fields open the pick-list editor
// through the archive folder's hooks, which RegisterFieldconfigWindows sets. Windows of higher
// folders include the designers and the editor directly (SetArchiveDetailFieldFormUnit.h,
// SelectEditFormUnit.h) or use the two routines below.

#include "lib/FieldConfigUnit.h"

namespace db { class Query; }

void RegisterFieldconfigWindows();

// Runs the layout designer of the kind on the open configuration query (ordered by FIELD_ORDER;
// not closed by the designer) as its opener does: created, shown modally, freed. True when it
// reports LayoutChanged: the opener then rebuilds from the configuration. The detail designer
// may also have renamed the word for detail records (DetailTitleName).
bool RunFieldDesigner(TFieldKind kind, db::Query &fieldQuery);
