#pragma once
// The columns a window offers to the report designer.

#include "lib/ZQFun.h"

#include <QString>

// One field offered to the report designer and bound by the report engine. Template
// references are "@" or "#" + DataSetTag + "." + FieldName.
struct TPrintFields {
    QString FieldName;
    QString DisplayName;
    QString DataSetTag;        // "M" master, "D" detail
    bool InMasterList = false;
    bool InDetailList = false;
};

using TPrintFieldsArray = TDynArray<TPrintFields>;
