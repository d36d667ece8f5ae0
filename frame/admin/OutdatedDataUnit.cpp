/*
 * Builds and runs the DELETE statements that clear out archive data. Deletions over several tables
 * are first described as a list of steps, and run() then executes that list in one transaction;
 * the lendings of a year need a single statement and have their own transaction. Exceptions do not
 * leave these functions: they become a Result with ok false, the error text and a row count of 0.
 */
#include "frame/admin/OutdatedDataUnit.h"

#include "lib/ZQFun.h"
#include "platform/db/Database.h"

#include <QStringList>

namespace outdated {

namespace {

// One deletion: the table and the condition of its rows (empty: all rows).
struct Step {
    QString table;
    QString where;
};

// Builds the condition for rows whose owner is gone. For the lending table it reads NOT EXISTS
// (SELECT O.ARCHIVE_RECORD_ID FROM ZQ_ARCHIVE_MASTER_TABLE O WHERE O.ARCHIVE_RECORD_ID =
// ZQ_ARCHIVE_LEND_TABLE.ARCHIVE_RECORD_ID). A row whose own key column is NULL equals no owner, so
// it is swept as well.
QString orphanOf(const QString &table, const QString &column, const QString &owner, const QString &ownerColumn)
{
    // NOT EXISTS: a NULL among the owners' keys cannot make the sweep delete nothing.
    return QStringLiteral("NOT EXISTS (SELECT O.") + ownerColumn + QStringLiteral(" FROM ") + owner
           + QStringLiteral(" O WHERE O.") + ownerColumn + QStringLiteral(" = ") + table + QLatin1Char('.') + column
           + QLatin1Char(')');
}

QList<Step> archiveSteps(const QString &condition)
{
    // Each sweep: the table, its owner column, the owner table and column.
    struct Sweep {
        const char *table, *column, *owner, *ownerColumn;
    };
    // The order matters: an owner table has to be swept before the tables that hang on it.
    // Deleting a master record orphans its ZQ_ARCHIVE_DETAIL_TABLE rows, whose removal orphans
    // ZQ_DARCHIVE_MASTER_FILE_TABLE rows, and those in turn ZQ_DARCHIVE_DETAIL_FILE_TABLE rows.
    // With a lower level first, its rows would still find their owners and stay behind.
    const Sweep sweeps[] = {
        {"ZQ_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID", "ZQ_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID"},
        {"ZQ_MARCHIVE_MASTER_FILE_TABLE", "ARCHIVE_RECORD_ID", "ZQ_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID"},
        {"ZQ_MARCHIVE_DETAIL_FILE_TABLE", "FILE_RECORD_ID", "ZQ_MARCHIVE_MASTER_FILE_TABLE", "FILE_RECORD_ID"},
        {"ZQ_MARCHIVE_MASTER_PICTURE_TABLE", "ARCHIVE_RECORD_ID", "ZQ_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID"},
        {"ZQ_MARCHIVE_DETAIL_PICTURE_TABLE", "PICTURE_RECORD_ID", "ZQ_MARCHIVE_MASTER_PICTURE_TABLE", "PICTURE_RECORD_ID"},
        {"ZQ_DARCHIVE_MASTER_FILE_TABLE", "DETAIL_RECORD_ID", "ZQ_ARCHIVE_DETAIL_TABLE", "DETAIL_RECORD_ID"},
        {"ZQ_DARCHIVE_DETAIL_FILE_TABLE", "FILE_RECORD_ID", "ZQ_DARCHIVE_MASTER_FILE_TABLE", "FILE_RECORD_ID"},
        {"ZQ_DARCHIVE_MASTER_PICTURE_TABLE", "DETAIL_RECORD_ID", "ZQ_ARCHIVE_DETAIL_TABLE", "DETAIL_RECORD_ID"},
        {"ZQ_DARCHIVE_DETAIL_PICTURE_TABLE", "PICTURE_RECORD_ID", "ZQ_DARCHIVE_MASTER_PICTURE_TABLE", "PICTURE_RECORD_ID"},
        {"ZQ_ARCHIVE_LEND_TABLE", "ARCHIVE_RECORD_ID", "ZQ_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID"},
    };
    QList<Step> steps{{QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"), condition}};
    for (const Sweep &w : sweeps) {
        const QString table = QString::fromLatin1(w.table);
        steps.append({table, orphanOf(table, QString::fromLatin1(w.column), QString::fromLatin1(w.owner),
                                      QString::fromLatin1(w.ownerColumn))});
    }
    return steps;
}

// No step has a condition here, so none depends on what another has already removed, unlike the
// sweeps of archiveSteps.
QList<Step> allDataSteps()
{
    const char *tables[] = {"ZQ_ARCHIVE_DETAIL_TABLE", "ZQ_ARCHIVE_MASTER_TABLE", "ZQ_MARCHIVE_MASTER_FILE_TABLE",
                            "ZQ_MARCHIVE_DETAIL_FILE_TABLE", "ZQ_DARCHIVE_MASTER_FILE_TABLE", "ZQ_DARCHIVE_DETAIL_FILE_TABLE",
                            "ZQ_MARCHIVE_MASTER_PICTURE_TABLE", "ZQ_MARCHIVE_DETAIL_PICTURE_TABLE",
                            "ZQ_DARCHIVE_MASTER_PICTURE_TABLE", "ZQ_DARCHIVE_DETAIL_PICTURE_TABLE", "ZQ_ARCHIVE_LEND_TABLE"};
    QList<Step> steps;
    for (const char *t : tables)
        steps.append({QString::fromLatin1(t), {}});
    return steps;
}

bool hasTable(const QStringList &tables, const QString &name)
{
    for (const QString &t : tables)
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Runs the steps in one transaction.
Result run(const QList<Step> &steps)
{
    Result result;
    db::Database *database = db::Database::find(DossaroSQLDataBase);
    if (!database || !database->connected()) {
        result.error = QStringLiteral("no database connection");
        return result;
    }
    // The table list is read once, before the transaction starts, and serves for all steps.
    const QStringList tables = database->tableNames();
    database->startTransaction();
    try {
        for (const Step &s : steps) {
            if (!hasTable(tables, s.table))
                continue;   // a table of an older version's databases
            // An empty condition adds no WHERE at all, which deletes the whole table; this is how
            // an empty archive condition comes to mean every archive.
            const QString where = s.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + s.where;
            result.rows += database->execute(QStringLiteral("DELETE FROM ") + s.table + where);
        }
        database->commit();
    } catch (const std::exception &e) {
        // A rollback that fails itself is swallowed, so that the caller gets the error of the
        // statement that failed first.
        try {
            database->rollback();
        } catch (...) {
        }
        result.error = QString::fromLocal8Bit(e.what());
        // Rows counted by earlier steps were rolled back with the rest, so the count returns to 0.
        result.rows = 0;
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

Result DeleteReturnedLendings(int year)
{
    Result result;
    db::Database *database = db::Database::find(DossaroSQLDataBase);
    if (!database || !database->connected()) {
        result.error = QStringLiteral("no database connection");
        return result;
    }
    database->startTransaction();
    try {
        // Lendings with a NULL RETURN_DATE are still out and are kept. The year is compared with
        // the lending date: lent in December 1999 and returned in January 2000 belongs to 1999.
        result.rows = database->execute(
            QStringLiteral("DELETE FROM ZQ_ARCHIVE_LEND_TABLE WHERE (NOT (RETURN_DATE IS NULL)) AND "
                           "(DATEPART(yy, LEND_DATE) = :YEAR)"),
            {{QStringLiteral("YEAR"), year}});
        database->commit();
        result.ok = true;
    } catch (const std::exception &e) {
        try {
            database->rollback();
        } catch (...) {
        }
        result.error = QString::fromLocal8Bit(e.what());
        result.rows = 0;
    }
    return result;
}

Result DeleteArchives(const QString &condition)
{
    return run(archiveSteps(condition));
}

Result DeleteAllArchiveData()
{
    return run(allDataSteps());
}

} // namespace outdated
