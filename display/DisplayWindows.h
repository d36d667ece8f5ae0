#pragma once
// The windows of the display folder join the client: the detail query window as the main
// window's child window "QueryArchiveDetailForm", and the hooks through which the archive
// window opens the detail list.

void RegisterDisplayWindows();
