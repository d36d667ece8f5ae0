#pragma once
// The archive folder's registration: the archive management window joins the main window as
// "ArchiveForm". The client's main routine and the tests that need the window call it.

void RegisterArchiveWindows();
