#pragma once
// The intake folder's registration: the intake manager joins the main window as
// "IntoArchiveForm" (the open one is IntakeWindow), and the detail list's "导入Excel" opens the
// detail import. The client's main routine and the tests that need the windows call it.

void RegisterIntakeWindows();
