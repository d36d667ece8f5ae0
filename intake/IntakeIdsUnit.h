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
