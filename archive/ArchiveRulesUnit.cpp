/*
 * Decides which records share a numbering scope, looks for a number already used in it, reads rows
 * under lock before a change and deletes a record together with its stored files. The numbering
 * mode drives the first two: 1 compares the first three characters of the type, 2 the whole type,
 * and other modes add no condition. The reading functions lock for the caller's transaction, so
 * they belong inside one.
 */
#include "archive/ArchiveRulesUnit.h"

#include "components/ZQQueryUnit.h"
#include "lib/CategoryConditionUnit.h"
#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/Sql.h"

#include <QScopeGuard>

TNumberingScope NumberingCheckScope(int mode, const QString &typeId)
{
    // Starts from the counter's condition, so both scopes select the same records and differ only
    // in the leading AND.
    TNumberingScope scope = NumberingCounterScope(mode, typeId);
    switch (mode) {
    case 1:
        // The two pieces are joined as they are: two blanks between AND and SUBSTRING.
        scope.Condition.prepend(QStringLiteral(" AND "));
        break;
    case 2:
        // No blank after AND, since the counter's condition begins with one: the result is " AND
        // ARCHIVE_TYPE_ID = ?".
        scope.Condition.prepend(QStringLiteral(" AND"));
        break;
    default:
        break;
    }
    return scope;
}

TNumberingScope NumberingCounterScope(int mode, const QString &typeId)
{
    switch (mode) {
    case 1:
        return {QStringLiteral(" SUBSTRING(ARCHIVE_TYPE_ID ,1,3) = ?"), {ArchiveTypeRoot(typeId)}};
    case 2:
        return {QStringLiteral(" ARCHIVE_TYPE_ID = ?"), {typeId}};
    default:
        return {};
    }
}

bool ArchiveNumberTaken(int mode, const QString &archiveId, const QString &typeId, const QString &recordId)
{
    // Written with a named marker instead of "?", because the statement below binds its values by
    // name. Mode 0 returns false without a query: its scope is all archives, so a move leaves it
    // unchanged.
    QString scope;
    if (mode == 1)
        scope = QStringLiteral("SUBSTRING(ARCHIVE_TYPE_ID ,1,3) = :SCOPE");
    else if (mode == 2)
        scope = QStringLiteral("ARCHIVE_TYPE_ID = :SCOPE");
    else
        return false;
    // Excluding recordId keeps the moved record from being reported as its own duplicate.
    const QString found = QueryValue(DossaroSQLDataBase,
        QStringLiteral("SELECT ARCHIVE_ID FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_ID = :ID AND ") + scope
            + QStringLiteral(" AND ARCHIVE_RECORD_ID <> :RECORD"),
        {{QStringLiteral("ID"), archiveId},
         {QStringLiteral("SCOPE"), mode == 1 ? ArchiveTypeRoot(typeId) : typeId},
         {QStringLiteral("RECORD"), recordId}});
    return !found.isEmpty();
}

QString StatusForChange(const QString &recordId, bool *present)
{
    return ReadRowForChange(DossaroSQLDataBase, QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"), QStringLiteral("STATUS"),
                            QStringLiteral("ARCHIVE_RECORD_ID"), recordId, present);
}

bool DetailPresentForChange(const QString &detailRecordId)
{
    bool present = false;
    // The key column is read merely to have something to select; the answer comes from present.
    ReadRowForChange(DossaroSQLDataBase, QStringLiteral("ZQ_ARCHIVE_DETAIL_TABLE"), QStringLiteral("DETAIL_RECORD_ID"),
                     QStringLiteral("DETAIL_RECORD_ID"), detailRecordId, &present);
    return present;
}

bool CategoryPresentForChange(const QString &typeId)
{
    bool present = false;
    // A shared lock, so several desktops can save into the same category at once while its
    // deletion has to wait.
    ReadRowForChange(DossaroSQLDataBase, QStringLiteral("ZQ_ARCHIVE_TYPE_TABLE"), QStringLiteral("ARCHIVE_TYPE_ID"),
                     QStringLiteral("ARCHIVE_TYPE_ID"), typeId, &present, QStringLiteral(" FOR KEY SHARE"));
    return present;
}

bool DeleteRecordAndConfirm(TZQQuery &query, const QString &keyField, TFileServerClient *client)
{
    if (!query.active() || query.isEmpty())
        return false;
    // Read before the delete, after which the current row is no longer this record.
    const QString key = query.fieldByName(keyField).asString();
    // The delete's transaction is begun after its question: on SQLite it holds the whole file,
    // which no other desktop could write while the user decides.
    const bool inTransaction = query.DeleteInTransaction;
    query.DeleteInTransaction = true;
    // Puts the caller's setting back on each way out, including the returns in the handlers.
    auto restore = qScopeGuard([&query, inTransaction] { query.DeleteInTransaction = inTransaction; });
    try {
        query.DeleteData();
    } catch (const core::Abort &) {
        // Handled ahead of the general case, so a refusal or a "no" does not also bring the error
        // message.
        return false;
    } catch (const std::exception &) {
        MessageWarn(QStringLiteral("数据删除过程发生错误"));
        return false;
    }
    // Reached only when the delete went through, so the files of a kept row are not touched. A
    // missing client gives the same warning as a failed confirmation, and the result is still
    // true.
    if (!client || !FileServerDeleteCheck(*client, key))
        MessageWarn(QStringLiteral("电子文件删除过程发生错误"));
    return true;
}
