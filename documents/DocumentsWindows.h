#pragma once
// The documents folder's registration: the attachment lists, the lend list and the reminder
// settings dialog reached from the archive window, the detail records' attachment lists reached
// from the detail windows, and the document query and lending query windows of the main menu.
// The client's main routine and the tests that need the windows call it.

struct TArchiveListHandOver;
struct TDetailAttachmentHandOver;

void RegisterDocumentsWindows();

// The document (pictures: picture) list of the archive window's current record, shown modally.
void OpenArchiveAttachmentList(bool pictures, const TArchiveListHandOver &handOver);

// The lend list of the archive window's current record, shown modally.
void OpenArchiveLendList(const TArchiveListHandOver &handOver);

// The document (pictures: picture) list of a detail record, from the detail list or the detail
// query window, shown modally.
void OpenDetailAttachmentList(bool pictures, const TDetailAttachmentHandOver &handOver);
