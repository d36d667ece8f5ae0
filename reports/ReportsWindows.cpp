/*
 * Hands ShowPrintEntry to frame/PrintEntryUnit, which needs no include of this window.
 */
#include "reports/ReportsWindows.h"

#include "frame/PrintEntryUnit.h"
#include "reports/SelectPrintTableFormUnit.h"

void RegisterReportWindows()
{
    RegisterPrintEntry(ShowPrintEntry);
}
