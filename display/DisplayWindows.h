#pragma once
// The windows of the display folder join the client: the detail query window as the main
// window's child window "QueryArchiveDetailForm", and the detail list that the archive window's
// detail button opens (through its hook).

struct TArchiveListHandOver;

void RegisterDisplayWindows();

// The detail list of the archive window's current record, in full use: created with the
// opener's hand-over, shown modally, freed.
void OpenDetailList(const TArchiveListHandOver &handOver);
