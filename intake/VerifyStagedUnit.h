#pragma once
// Verifying a staged record: the archive record, its pictures and documents, and the staged
// row's removal.
//
// The files named in the record's path columns are taken only from inside the base folder the
// user chose: a piece is a path relative to it (or an absolute path inside it); "/" and "\" both
// separate; whether a piece is a file or a folder is what the file system says; a folder is
// walked with its sub-folders (its files first, then each sub-folder in name order). A piece
// that leads outside the folder (an absolute path elsewhere, "..", a symbolic link out) is
// refused and listed, and the record is not verified.
//
// The files are uploaded first, each under a new id; then one transaction deletes the staged
// row, writes the archive record and its attachment rows. When an upload fails, the files
// uploaded before are deleted again on the file server; when the transaction fails it is rolled
// back and the uploaded files are deleted. So a failure leaves the staged record as it was and
// no archive record or attachment row behind, and a retry makes exactly one archive record.
//
// Several desktops may verify (or delete) the same staged record at once: the transaction's first
// step deletes the staged row and goes on only when that removed it, so the desktop that comes
// second (waiting, on PostgreSQL, for the first one's transaction to end) writes nothing, takes
// its uploads back, says that the record is gone and drops it from its list. A record already
// gone when the verification starts is not uploaded at all.
//
// Before that delete the staged row is read again under its lock and compared with the row as
// the list read it: when another desktop saved an edit of it meanwhile, nothing is written, the
// uploads are taken back, the user is told that another user changed the record and the list is
// read again (the batch leaves the row for this run and reads its list at the end).

#include "intake/IntakeIdsUnit.h"
#include "lib/FileServerUnit.h"
#include "lib/ZQFun.h"

#include <QList>
#include <QString>
#include <QStringList>

class TZQQuery;
class TZQThread;

// A file a verification uploads.
struct TPlannedFile {
    QString Path;       // the local file
    QString Title;      // its name without the folder
    bool Picture = false;
};

struct TPathPlan {
    QList<TPlannedFile> Files;
    QStringList Refused;   // the pieces (or the links met in a folder) outside the base folder
};

// The pieces of a path column: the text trimmed as a whole and cut at every ";"; empty pieces
// are skipped, the others are taken as they stand.
QStringList PathPieces(const QString &column);
// Adds what one piece names to the plan (pictures: picture files only).
void PlanPathPiece(const QString &piece, const QString &baseFolder, bool pictures, TPathPlan &plan);

class TStagedVerifier {
public:
    TStagedVerifier(TZQQuery &pictures, TZQQuery &files);

    TFileServerClient *FileServerClient = nullptr;

    // Gone: another desktop verified or deleted the staged record meanwhile; nothing was
    // written, what was uploaded is taken back, the list no longer shows the row. Changed:
    // another desktop saved an edit of it since the list read it; nothing was written, what was
    // uploaded is taken back, the row stays in the list (read again, outside a batch).
    enum class Result { Verified, Refused, NotSaved, UploadFailed, Gone, Changed };

    // One record (see the top of this file). The staged record is the current row of staged;
    // target is the archive query (open on no row); typeId sets the numbering scope. batch: the
    // failing checks are collected by the target query, no message follows them, and the
    // progress captions are those of the batch. The refused pieces are added to refused as
    // lines of the error list.
    Result Verify(TZQQuery &staged, TZQQuery &target, TCheckDataArray &rules, const QString &typeId,
                  const QString &baseFolder, TZQThread *progress, bool batch, QStringList &refused);

    // The plan of the record's path columns (pictures first, then documents).
    TPathPlan PlanRecord(const QString &pictureDirs, const QString &fileDirs, const QString &baseFolder) const;

    // One uploaded file: its new id and title.
    struct TUploaded {
        QString Id;
        QString Title;
        bool Picture = false;
    };
    // Uploads the planned files, each under a new id; false after the first failure (reported;
    // the files of this call uploaded before it are deleted again).
    bool UploadArchivePath(const QList<TPlannedFile> &files, TZQThread *progress, bool batch,
                           QList<TUploaded> &uploaded);
    bool UploadArchivePicture(const TPlannedFile &file, TZQThread *progress, QList<TUploaded> &uploaded);
    bool UploadArchiveFile(const TPlannedFile &file, TZQThread *progress, QList<TUploaded> &uploaded);
    // Deletes uploaded files again on the file server (a failed verification).
    void Withdraw(const QList<TUploaded> &uploaded);
    // Writes the attachment rows of the uploaded files for the owner record.
    void WriteAttachmentRows(const QString &ownerId, const QList<TUploaded> &uploaded);

private:
    // The record was verified, deleted (why: Gone) or changed (Changed) on another desktop: the
    // user is told, the list reads it again (the batch collects the reason, drops a gone row).
    Result StagedElsewhere(TZQQuery &staged, TZQQuery &target, TZQThread *progress, bool batch, Result why);
    bool upload(const TPlannedFile &file, TZQThread *progress, QList<TUploaded> &uploaded, TBatchIdSequence &ids,
                const QString &failure);
    TZQQuery &m_pictures;
    TZQQuery &m_files;
    TBatchIdSequence m_pictureIds;
    TBatchIdSequence m_fileIds;
};
