#include "frame/admin/OutdatedDataUnit.h"

#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <functional>

namespace outdated {

namespace {

// One deletion: the table, the condition of its rows (empty: all rows), and the column of the
// stored file each row names (empty: the rows name none).
struct Step {
    QString table;
    QString where;
    QString fileColumn;
};

QString orphanOf(const QString &table, const QString &column, const QString &owner, const QString &ownerColumn)
{
    // NOT EXISTS: a NULL among the owners' keys cannot make the sweep delete nothing.
    return QStringLiteral("NOT EXISTS (SELECT O.") + ownerColumn + QStringLiteral(" FROM ") + owner
           + QStringLiteral(" O WHERE O.") + ownerColumn + QStringLiteral(" = ") + table + QLatin1Char('.') + column
           + QLatin1Char(')');
}

QList<Step> archiveSteps(const QString &condition)
{
    // Each sweep: the table, its owner column, the owner table and column, the stored file each
    // row names.
    struct Sweep {
        const char *table, *column, *owner, *ownerColumn, *file;
    };
    const Sweep sweeps[] = {
        {"ZQ_ARCHIVE_DETAIL_TABLE", "ARCHIVE_RECORD_ID", "ZQ_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID", ""},
        {"ZQ_MARCHIVE_MASTER_FILE_TABLE", "ARCHIVE_RECORD_ID", "ZQ_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID", "FILE_RECORD_ID"},
        {"ZQ_MARCHIVE_DETAIL_FILE_TABLE", "FILE_RECORD_ID", "ZQ_MARCHIVE_MASTER_FILE_TABLE", "FILE_RECORD_ID", ""},
        {"ZQ_MARCHIVE_MASTER_PICTURE_TABLE", "ARCHIVE_RECORD_ID", "ZQ_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID",
         "PICTURE_RECORD_ID"},
        {"ZQ_MARCHIVE_DETAIL_PICTURE_TABLE", "PICTURE_RECORD_ID", "ZQ_MARCHIVE_MASTER_PICTURE_TABLE", "PICTURE_RECORD_ID", ""},
        {"ZQ_DARCHIVE_MASTER_FILE_TABLE", "DETAIL_RECORD_ID", "ZQ_ARCHIVE_DETAIL_TABLE", "DETAIL_RECORD_ID", "FILE_RECORD_ID"},
        {"ZQ_DARCHIVE_DETAIL_FILE_TABLE", "FILE_RECORD_ID", "ZQ_DARCHIVE_MASTER_FILE_TABLE", "FILE_RECORD_ID", ""},
        {"ZQ_DARCHIVE_MASTER_PICTURE_TABLE", "DETAIL_RECORD_ID", "ZQ_ARCHIVE_DETAIL_TABLE", "DETAIL_RECORD_ID",
         "PICTURE_RECORD_ID"},
        {"ZQ_DARCHIVE_DETAIL_PICTURE_TABLE", "PICTURE_RECORD_ID", "ZQ_DARCHIVE_MASTER_PICTURE_TABLE", "PICTURE_RECORD_ID", ""},
        {"ZQ_ARCHIVE_LEND_TABLE", "ARCHIVE_RECORD_ID", "ZQ_ARCHIVE_MASTER_TABLE", "ARCHIVE_RECORD_ID", ""},
    };
    QList<Step> steps{{QStringLiteral("ZQ_ARCHIVE_MASTER_TABLE"), condition, {}}};
    for (const Sweep &w : sweeps) {
        const QString table = QString::fromLatin1(w.table);
        steps.append({table,
                      orphanOf(table, QString::fromLatin1(w.column), QString::fromLatin1(w.owner),
                               QString::fromLatin1(w.ownerColumn)),
                      QString::fromLatin1(w.file)});
    }
    return steps;
}

QList<Step> allDataSteps()
{
    const char *tables[] = {"ZQ_ARCHIVE_DETAIL_TABLE", "ZQ_ARCHIVE_MASTER_TABLE", "ZQ_MARCHIVE_MASTER_FILE_TABLE",
                            "ZQ_MARCHIVE_DETAIL_FILE_TABLE", "ZQ_DARCHIVE_MASTER_FILE_TABLE", "ZQ_DARCHIVE_DETAIL_FILE_TABLE",
                            "ZQ_MARCHIVE_MASTER_PICTURE_TABLE", "ZQ_MARCHIVE_DETAIL_PICTURE_TABLE",
                            "ZQ_DARCHIVE_MASTER_PICTURE_TABLE", "ZQ_DARCHIVE_DETAIL_PICTURE_TABLE", "ZQ_ARCHIVE_LEND_TABLE"};
    QList<Step> steps;
    for (const char *t : tables) {
        const QString table = QString::fromLatin1(t);
        QString fileColumn;
        if (table.endsWith(QLatin1String("_MASTER_FILE_TABLE")))
            fileColumn = QStringLiteral("FILE_RECORD_ID");
        else if (table.endsWith(QLatin1String("_MASTER_PICTURE_TABLE")))
            fileColumn = QStringLiteral("PICTURE_RECORD_ID");
        steps.append({table, {}, fileColumn});
    }
    return steps;
}

bool hasTable(const QStringList &tables, const QString &name)
{
    for (const QString &t : tables)
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Runs the steps in one transaction, queueing the stored files of each step's rows on the file
// server before its rows go, and confirms them after the commit.
Result run(const QList<Step> &steps, TFileServerClient *client)
{
    Result result;
    db::Database *database = db::Database::find(DossaroSQLDataBase);
    if (!database || !database->connected()) {
        result.error = QStringLiteral("no database connection");
        return result;
    }
    const QStringList tables = database->tableNames();
    QStringList queued;
    database->startTransaction();
    try {
        for (const Step &s : steps) {
            if (!hasTable(tables, s.table))
                continue;   // a table of an older version's databases
            const QString where = s.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + s.where;
            if (!s.fileColumn.isEmpty()) {
                std::unique_ptr<db::Query> q = OpenSql(DossaroSQLDataBase,
                    QStringLiteral("SELECT ") + s.fileColumn + QStringLiteral(" FROM ") + s.table + where);
                QStringList ids;
                for (q->first(); !q->eof(); q->next())
                    ids << q->field(0).asString().trimmed();
                q.reset();
                for (const QString &fileId : ids) {
                    if (fileId.isEmpty())
                        continue;
                    if (!client || !FileServerDeleteFile(*client, fileId))
                        throw core::DatabaseError(QStringLiteral("the file server did not queue ") + fileId);
                    queued << fileId;
                }
            }
            result.rows += database->execute(QStringLiteral("DELETE FROM ") + s.table + where);
        }
        database->commit();
    } catch (const std::exception &e) {
        try {
            database->rollback();
        } catch (...) {
        }
        result.error = QString::fromLocal8Bit(e.what());
        result.rows = 0;
        return result;
    }
    result.ok = true;
    for (const QString &fileId : queued)
        if (client && FileServerDeleteCheck(*client, fileId))
            result.files << fileId;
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

Result DeleteArchives(const QString &condition, TFileServerClient *client)
{
    return run(archiveSteps(condition), client);
}

Result DeleteAllArchiveData(TFileServerClient *client)
{
    return run(allDataSteps(), client);
}

} // namespace outdated
