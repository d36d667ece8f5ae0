#pragma once
// Rules of archive records that the archive window and its record dialogs share: the numbering
// scope of the archive number, the number check of a record moved to another type, and the
// delete of one record between the file server's two phases.

#include "lib/FileServerUnit.h"

#include <QString>
#include <QVariantList>

class TZQQuery;

// A condition with "?" markers and the values bound to them, in order.
struct TNumberingScope {
    QString Condition;
    QVariantList Params;
};

// The condition of the archive-number rule for a record of type typeId in the numbering mode
// (0 all archives, 1 the first-level type, 2 the type): appended to the rule's statement, so it
// begins with " AND "; empty in mode 0. Mode 3 has no number check and gives empty too.
TNumberingScope NumberingCheckScope(int mode, const QString &typeId);
// The same scope as the counting condition of the generated number (no leading " AND ").
TNumberingScope NumberingCounterScope(int mode, const QString &typeId);

// True when another record (not recordId) of the numbering scope of typeId already carries the
// archive number. Only modes 1 and 2 have a scope that a move can change; the others give false.
bool ArchiveNumberTaken(int mode, const QString &archiveId, const QString &typeId, const QString &recordId);

// The review status of the record, read for a change that a review must stop (its delete): on
// PostgreSQL the record's row stays locked until the caller's transaction ends, so that a review
// being saved at the same moment is waited for and seen. SQLite's transaction holds the whole file.
// `present`, when given, says whether the record is there at all (a record deleted on another
// desktop has no status: what is added to it would belong to nothing).
QString StatusForChange(const QString &recordId, bool *present = nullptr);

// Whether the detail record is there, its row locked as StatusForChange locks the archive's (read
// after its archive's, in the order every change of a detail takes them).
bool DetailPresentForChange(const QString &detailRecordId);

// Whether the archive category is there, for a record saved into it: on PostgreSQL its row is
// kept from a deletion until the caller's transaction ends (the categories window's deletion
// locks the row before it looks for the category's records).
bool CategoryPresentForChange(const QString &typeId);

// Deletes the current row of the query (its delete step asks, checks the status and runs the
// window's cascade) in one transaction, begun after the question, and after the commit confirms
// the deletion of the record's stored files to the file server under the row's keyField value
// ("电子文件删除过程发生错误" when it cannot; the row stays deleted). False when the row was kept: a
// refusal or a "no" (after their own messages), or a failed statement (rolled back,
// "数据删除过程发生错误").
bool DeleteRecordAndConfirm(TZQQuery &query, const QString &keyField, TFileServerClient *client);
