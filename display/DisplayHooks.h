#pragma once
// The windows of higher folders that the detail list and the detail query window open: the
// document and picture lists of a detail record and the Excel import of detail records. The
// display folder cannot include them (they sit above it), so each one is reached through a hook
// that the folder owning the window sets in its registration function. While a hook is empty
// the button that needs it stays disabled.
//
// Every hook creates its window, shows it modally and frees it; nothing is read back.

#include "lib/FileServerUnit.h"

#include <QString>
#include <functional>

class TZQQuery;
class TZQThread;
class QWidget;

// What an opener hands to the document list (TSelectArchivesDetailFileForm) or the picture list
// (TSelectArchiveDetailPictureForm) of the current detail record.
struct TDetailAttachmentHandOver {
    TZQQuery *OwnerDataSet = nullptr;      // the detail rows; its current row owns the list
    // The detail list: its archive query (the list's QyMaster and StatusDataSet); none from the
    // query window.
    TZQQuery *MasterDataSet = nullptr;
    // The detail list: a progress window prepared for uploads (bars hidden, caption, kind);
    // none from the query window, which opens the list for viewing only.
    TZQThread *ProgressThread = nullptr;
    bool AddRight = false;                 // the list's Rights byte 0
    bool CachedUpdates = true;             // the query window switches them off
    int FixedHeight = 0;                   // the detail list fixes the window's height (460)
    TFileServerClient *FileServerClient = nullptr;
};

// What the detail list hands to the Excel import window (TSelectArchivesDetailExcelIntoForm).
struct TDetailExcelIntoHandOver {
    QString MasterRecordId;                // ARCHIVE_RECORD_ID of the list's archive
    TZQQuery *ImportQuery = nullptr;       // the list's query: rows are appended and saved through it
};

struct TDisplayHooks {
    std::function<void(const TDetailAttachmentHandOver &handOver)> OpenDetailFileList;
    std::function<void(const TDetailAttachmentHandOver &handOver)> OpenDetailPictureList;
    std::function<void(const TDetailExcelIntoHandOver &handOver)> OpenDetailExcelInto;
};

// The document (pictures: picture) list of the detail row the hand-over's OwnerDataSet stands
// on, with the pressed button disabled while it is open; on an empty list only the message
// "没有<detail word>,不能有<detail word>电子文档" (图片资料). Nothing while the hook is empty.
void OpenDetailAttachments(bool pictures, const TDetailAttachmentHandOver &handOver, QWidget *pressed);

// The one set of hooks of the program (GUI thread only). Providers assign the members in their
// registration functions; tests assign and clear them.
TDisplayHooks &DisplayHooks();
