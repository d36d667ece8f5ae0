#pragma once
// The ids of the rows the intake writes in runs: staged records, imported detail records, and
// the picture and document rows of verified records. They are the batch ids of the attachment
// lists (TBatchIdSequence: letter + workstation as two digits + server minute "yymmddhhnn" +
// three base-36 characters, 16 characters) with letters of their own: S staged record, E
// imported detail record, N picture, M document. A staged id is looked for in the staging store
// and in the archive, where verification copies it.

#include "documents/AttachmentFilesUnit.h"

TBatchIdSequence StagedIdSequence(const QString &computerId);
TBatchIdSequence DetailIdSequence(const QString &computerId);
TBatchIdSequence PictureIdSequence(const QString &computerId);
TBatchIdSequence DocumentIdSequence(const QString &computerId);

// The next id of the sequence for a row whose insert rule drew the server time serverTime
// (twelve digits "yymmddhhnnss"); empty for another value.
QString NextIntakeId(TBatchIdSequence &ids, const QString &serverTime);

// The numbering scopes of the staging store (lib/NumberingLockUnit), in the form of a save's: the
// archive numbers an import counts on over the whole store, and the staged record ids. An import
// run holds them for its transaction, so that the runs of two desktops neither count from the
// same largest number nor read the same free ids, and the later run replaces the earlier one's
// rows.
QStringList StagingNumberScopes();
