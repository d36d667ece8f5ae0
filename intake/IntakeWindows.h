#pragma once
// The intake folder's registration: the intake manager joins the main window as
// "IntoArchiveForm" (the open one is IntakeWindow). The client's main routine and the tests that
// need the window call it.

void RegisterIntakeWindows();
