#pragma once
// The four kinds of attachment: documents and pictures of archive records and of detail records.
// Each kind has its own table with the same shape (owner, id, title, order, note, stamps); they
// differ in the names of the owner, id, title and order columns, the id's letter, the grid layout
// keys and the words of their messages. The windows of this folder take everything that differs
// from the one description of their kind.

#include <QString>

enum class TAttachmentKind { MasterFile, DetailFile, MasterPicture, DetailPicture };

struct TAttachmentKindInfo {
    TAttachmentKind Kind = TAttachmentKind::MasterFile;
    bool Picture = false;          // pictures: the picture filter, the picture viewer, picture words
    bool Detail = false;           // owned by detail records
    QString Table;                 // ZQ_MARCHIVE_MASTER_FILE_TABLE ...
    QString OwnerColumn;           // ARCHIVE_RECORD_ID or DETAIL_RECORD_ID
    QString IdColumn;              // FILE_RECORD_ID or PICTURE_RECORD_ID
    QString IdLetter;              // "B", "C", "A", "D"
    QString TitleColumn;           // FILE_TITLE_NAME or PICTURE_TITLE_NAME
    QString OrderColumn;           // FILE_ORDER or PICTURE_ORDER
    QString NumberColumn;          // the owner's number: ARCHIVE_ID or DETAIL_ARCHIVE_ID
    QString NameColumn;            // the owner's name: ARCHIVE_NAME or DETAIL_ARCHIVE_NAME
    QString FormName;              // the list window's name ("SelectArchivesMasterFileForm" ...)
    QString LayoutTable;           // the grid layout table of the list
    QString LayoutFormKey;         // the grid layout key of the list
    bool KeepColumnOrder = false;  // the list stores the column order besides the widths
};

const TAttachmentKindInfo &AttachmentKindInfo(TAttachmentKind kind);

// The document and picture words of the messages, in one place.
struct TAttachmentWords {
    QString ListCaption;           // the list window's title
    QString ViewButton;            // "浏览电子文档" / "浏览图片"
    QString EmptyListEdit;         // editing an empty list
    QString DeleteFileFailed;      // the file server refused to queue the stored file
    QString DeleteCheckFailed;     // the file server did not confirm a single deletion
    QString NoStoredFile;          // a row without a title
    QString ExportChoice, BrowseChoice;   // the view's two choices
    // The batch command.
    QString BatchAdd, BatchExport, BatchDelete;
    QString NoRightAdd, ReviewedAdd, BatchEmptyName, UploadFailed, ExportFailed, ExportDone;
    QString NoRightDelete, ReviewedDelete, DeleteQuestion, BatchCheckFailed;
    // The edit dialog.
    QString DialogCaption;
    QString ReplaceBefore, ReplaceAfter;  // around the quoted title of the replace question
    QString ChosenPathWithoutName;        // the chosen path has no file name
    QString SaveWithoutFile;              // saving without a title or a chosen file
    QString OldFileKept;                  // a failed replacement left the stored file as it was
};

// The words of a kind; the detail captions follow the word for detail records.
TAttachmentWords AttachmentWords(TAttachmentKind kind);

// The filter of the open dialogs of the picture lists and dialogs.
inline const QString PictureFileFilter = QStringLiteral("BMP JPG JPEG (*.BMP *.JPG *.JPEG *.bmp *.jpg *.jpeg)");

// True for a file name whose upper-cased extension is ".BMP", ".JPG" or ".JPEG".
bool IsPictureFileName(const QString &fileName);
