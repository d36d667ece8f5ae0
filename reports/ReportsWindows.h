#pragma once
// The report windows' registration: the print entry window that every list window opens
// through frame/PrintEntryUnit (the template designer is reached from it).

void RegisterReportWindows();
