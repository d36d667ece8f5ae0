/*
 * Ties each kind of row the intake writes to the table and id column its sequence is built on, and
 * to its letter. The caller supplies the workstation and keeps the sequence; NextIntakeId takes it
 * by reference, so successive calls go on in the same object. StagingNumberScopes stands apart and
 * only names what an import run locks.
 */
#include "intake/IntakeIdsUnit.h"

TBatchIdSequence StagedIdSequence(const QString &computerId)
{
    return TBatchIdSequence({{QStringLiteral("ZQ_TARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID")},
                             {QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"), QStringLiteral("ARCHIVE_RECORD_ID")}},
                            QStringLiteral("S"), computerId);
}

TBatchIdSequence DetailIdSequence(const QString &computerId)
{
    return TBatchIdSequence(QStringLiteral("ZQ_ARCHIVE_DETAIL_TABLE"), QStringLiteral("DETAIL_RECORD_ID"),
                            QStringLiteral("E"), computerId);
}

TBatchIdSequence PictureIdSequence(const QString &computerId)
{
    return TBatchIdSequence(QStringLiteral("ZQ_MARCHIVE_MASTER_PICTURE_TABLE"), QStringLiteral("PICTURE_RECORD_ID"),
                            QStringLiteral("N"), computerId);
}

TBatchIdSequence DocumentIdSequence(const QString &computerId)
{
    return TBatchIdSequence(QStringLiteral("ZQ_MARCHIVE_MASTER_FILE_TABLE"), QStringLiteral("FILE_RECORD_ID"),
                            QStringLiteral("M"), computerId);
}

// For the staged sequence, whose letter is S, Next receives "S" plus the twelve digits, thirteen
// characters in all.
QString NextIntakeId(TBatchIdSequence &ids, const QString &serverTime)
{
    // The sequence reads the time from the end of a single-add id, which begins with the letter.
    return ids.Next(ids.Letter() + serverTime);
}

QStringList StagingNumberScopes()
{
    return {QStringLiteral("ZQ_TARCHIVE_MASTER_TABLE|ARCHIVE_ID|"),
            QStringLiteral("ZQ_TARCHIVE_MASTER_TABLE|ARCHIVE_RECORD_ID||T|S")};
}
