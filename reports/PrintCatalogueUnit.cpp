/*
 * Keeps catalogue rows and template bodies, which share a PRINT_ID across two tables, consistent
 * with each other. Functions that take a template table pass its name through checkedTable before
 * building SQL, because a table name cannot be a bound parameter. Creating and replacing a
 * template run inside InTransaction, which joins a transaction already open, and take a numbering
 * lock where something read must still be true at the write. The remaining functions describe the
 * catalogue to the windows' queries: fields, uniqueness rule and update statements.
 */
#include "reports/PrintCatalogueUnit.h"

#include "components/ZQQueryUnit.h"
#include "lib/NumberingLockUnit.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSql.h"
#include "platform/ui/Component.h"

namespace {

// Turns an unknown database name into an exception, so callers use the reference without a null
// test.
db::Database &databaseOf(const QString &name)
{
    db::Database *database = db::Database::find(name);
    if (!database)
        throw core::DatabaseError(QStringLiteral("没有数据库: ") + name);
    return *database;
}

// The table's name as it goes into SQL text.
QString checkedTable(const QString &table)
{
    // The result is one of the fixed names in upper case, whatever blanks or case the caller used.
    // SQL text must be built from this result and not from the argument.
    if (!IsTemplateTable(table))
        throw core::InvalidOperation(QStringLiteral("不是报表模板数据表: ") + table);
    return table.trimmed().toUpper();
}

// A body row without a catalogue row also counts as taken, because writeBody would overwrite it.
// The answer stays true up to the insert only while the caller holds the numbering lock. The table
// name must already be checked.
bool idTaken(db::Database &database, const QString &table, const QString &id)
{
    const QVariant inCatalogue = database.queryValue(
        QStringLiteral("SELECT COUNT(*) FROM SYS_PRINT_NAME_TABLE WHERE PRINT_ID = :ID"), {{QStringLiteral("ID"), id}});
    if (inCatalogue.toInt() > 0)
        return true;
    const QVariant inTable = database.queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table
                                                     + QStringLiteral(" WHERE PRINT_ID = :ID"),
                                                 {{QStringLiteral("ID"), id}});
    return inTable.toInt() > 0;
}

// Updates first and inserts only when no row was touched, so one call serves both a new and an
// existing template. The two statements form one unit only inside the caller's transaction.
void writeBody(db::Database &database, const QString &table, const QString &printId, const QByteArray &body)
{
    const QVariantMap params{{QStringLiteral("ID"), printId}, {QStringLiteral("DATA"), body}};
    const int updated = database.execute(QStringLiteral("UPDATE ") + table
                                             + QStringLiteral(" SET PRINT_TABLE = :DATA WHERE PRINT_ID = :ID"),
                                         params);
    if (updated == 0)
        database.execute(QStringLiteral("INSERT INTO ") + table
                             + QStringLiteral(" (PRINT_ID, PRINT_TABLE) VALUES (:ID, :DATA)"),
                         params);
}

} // namespace

// The names must stay in upper case, because IsTemplateTable compares an upper-cased argument with
// them exactly. The list is built on first use and shared by reference.
const QStringList &TemplateTables()
{
    static const QStringList tables{QStringLiteral("SYS_PRINT_ARCHIVE_MASTER_TABLE"),
                                    QStringLiteral("SYS_PRINT_ARCHIVE_DETAIL_TABLE"),
                                    QStringLiteral("SYS_PRINT_ARCHIVE_LEND_TABLE"),
                                    QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_DETAIL_TABLE"),
                                    QStringLiteral("SYS_PRINT_QUERY_ARCHIVE_LEND_TABLE")};
    return tables;
}

bool IsTemplateTable(const QString &table)
{
    return TemplateTables().contains(table.trimmed().toUpper());
}

// Title, editor and edit date are marked visible; the title and the three hidden fields are
// required. EDIT_DATE alone gets type "D". Captions are decoded as UTF-8 because they hold Chinese
// text, while the field names are plain Latin.
TFieldsDataArray CatalogueFieldsData()
{
    struct Entry {
        const char *field, *caption;
        bool visible, required;
    };
    // PRINT_ID is a text: typed "C" so that no save reads it as a date.
    const Entry entries[] = {{"PRINT_NAME", "报表名称", true, true}, {"PRINT_INDEX", "PRINT_INDEX", false, true},
                             {"PRINT_ID", "序号", false, true},     {"EDIT_NAME", "编辑人员", true, false},
                             {"EDIT_DATE", "编辑日期", true, false}, {"PRINT_TYPE", "PRINT_TYPE", false, true}};
    TFieldsDataArray a;
    for (const Entry &e : entries) {
        TFieldsData d;
        d.FieldName = QString::fromLatin1(e.field);
        d.DisplayName = QString::fromUtf8(e.caption);
        d.TypeCode = QString::fromLatin1(e.field) == QLatin1String("EDIT_DATE") ? QStringLiteral("D") : QStringLiteral("C");
        d.IsVisible = e.visible;
        d.IsRequired = e.required;
        a.append(d);
    }
    return a;
}

TCheckData PrintIdUniqueRule()
{
    TCheckData r;
    r.KeyParts[0].FieldName = QStringLiteral("PRINT_ID");
    r.KeyParts[0].SqlField = QStringLiteral("PRINT_ID");
    r.KeyParts[0].TypeCode = QStringLiteral("C");
    // The statement stops after WHERE, so the condition on the key part has to be added before it
    // can run. With MustBeAbsent set, finding a row is the failure.
    r.SqlHead = QStringLiteral("SELECT PRINT_ID FROM SYS_PRINT_NAME_TABLE WHERE ");
    r.KeyField = QStringLiteral("PRINT_ID");
    r.MustBeAbsent = true;
    r.FailMessage = QStringLiteral("报表模板记录编号重复");
    return r;
}

// The WHERE clauses use the OLD_ values: when title "A" is renamed to "B", the row is still found
// under "A", whereas the new title would match nothing. PRINT_ID is left out of the UPDATE, so a
// rename keeps the link to the body row.
void SetCatalogueUpdateSql(db::UpdateSql &update)
{
    update.modifySql().setLines({QStringLiteral("UPDATE SYS_PRINT_NAME_TABLE"), QStringLiteral("SET"),
                                 QStringLiteral("  PRINT_NAME = :PRINT_NAME,"), QStringLiteral("  PRINT_TYPE = :PRINT_TYPE"),
                                 QStringLiteral("WHERE"), QStringLiteral("  PRINT_INDEX = :OLD_PRINT_INDEX AND"),
                                 QStringLiteral("  PRINT_NAME = :OLD_PRINT_NAME")});
    update.insertSql().setLines(
        {QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE"),
         QStringLiteral("  (PRINT_INDEX, PRINT_NAME, PRINT_TYPE, PRINT_ID)"), QStringLiteral("VALUES"),
         QStringLiteral("  (:PRINT_INDEX, :PRINT_NAME, :PRINT_TYPE, :PRINT_ID)")});
    update.deleteSql().setLines({QStringLiteral("DELETE FROM SYS_PRINT_NAME_TABLE"), QStringLiteral("WHERE"),
                                 QStringLiteral("  PRINT_INDEX = :OLD_PRINT_INDEX AND"),
                                 QStringLiteral("  PRINT_NAME = :OLD_PRINT_NAME")});
}

// The query and its update object belong to the window, so callers do not delete them. The update
// argument may be null when the caller has no use for that object.
TZQQuery *MakeCatalogueQuery(QObject *window, const QString &sql, db::UpdateSql **update)
{
    auto *query = new TZQQuery(window);
    query->setObjectName(QStringLiteral("Query"));
    ui::setOwner(query, window);
    query->setCachedUpdates(true);
    query->setRequestLive(true);
    query->setUpdateMode(db::upWhereKeyOnly);
    auto *u = new db::UpdateSql(window);
    u->setObjectName(QStringLiteral("UpdateSQL1"));
    ui::setOwner(u, window);
    SetCatalogueUpdateSql(*u);
    query->setUpdateObject(u);
    query->SetTableName(QStringLiteral("SYS_PRINT_NAME_TABLE"), true);
    query->sql().setText(sql);
    if (update)
        *update = u;
    return query;
}

// The id is only found free, not reserved: a caller that goes on to insert it must hold the
// catalogue's numbering lock from before this call, as CreateTemplate does.
QString NewPrintId(const QString &databaseName, const QString &templateTable, const QDateTime &now)
{
    db::Database &database = databaseOf(databaseName);
    const QString table = checkedTable(templateTable);
    const QString base = QStringLiteral("BX") + now.toString(QStringLiteral("yyMMddHHmmss"));
    if (!idTaken(database, table, base))
        return base;
    for (int n = 1; n <= 99; ++n) {
        // The number is padded to two digits, so the first clash adds "01" and the ninth "09", and
        // ids of one second keep the same length.
        const QString id = base + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        if (!idTaken(database, table, id))
            return id;
    }
    throw core::Error(QStringLiteral("报表模板记录编号重复"));
}

std::optional<QByteArray> ReadTemplateBody(const QString &databaseName, const QString &templateTable,
                                           const QString &printId)
{
    const QString table = checkedTable(templateTable);
    std::unique_ptr<db::Query> q = OpenSql(databaseName,
                                           QStringLiteral("SELECT PRINT_ID, PRINT_TABLE FROM ") + table
                                               + QStringLiteral(" WHERE PRINT_ID = :ID"),
                                           {{QStringLiteral("ID"), printId}});
    q->first();
    // No row and an empty body are different answers: WriteTemplateBody compares an empty body
    // with what the caller read, but treats a missing row as nothing to conflict with.
    if (q->eof())
        return std::nullopt;
    return q->fieldByName(QStringLiteral("PRINT_TABLE")).asBytes();
}

// Only the call that opened the transaction commits or rolls back. A nested call just lets the
// exception through, so the outer owner must roll back when it arrives.
void InTransaction(const QString &databaseName, const std::function<void(db::Database &)> &work)
{
    db::Database &database = databaseOf(databaseName);
    const bool own = !database.inTransaction();
    if (own)
        database.startTransaction();
    try {
        work(database);
        if (own)
            database.commit();
    } catch (...) {
        // The failure may come from the commit itself or may already have ended the transaction,
        // so its state is asked again before rolling back.
        if (own && database.inTransaction()) {
            // An error during rollback is dropped so that the caller receives the first error,
            // which is rethrown below.
            try {
                database.rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

TTemplateWrite CreateTemplate(const QString &databaseName, const TNewTemplate &t, QString *printId,
                              QString *error)
{
    // Records how far the work got. A refused table name, a failed lock or no free id all report
    // CatalogueFailed; once the catalogue row is in, any failure, including that of the commit,
    // reports BodyFailed.
    TTemplateWrite result = TTemplateWrite::CatalogueFailed;
    try {
        const QString table = checkedTable(t.TemplateTable);
        InTransaction(databaseName, [&](db::Database &database) {
            // Desktops saving a new template in the same second draw the same id: under the
            // catalogue's lock the later one sees the earlier's row and draws the next id.
            LockNumberingScopes(database, {QStringLiteral("SYS_PRINT_NAME_TABLE")});
            const QString id = NewPrintId(databaseName, table);
            database.execute(QStringLiteral("INSERT INTO SYS_PRINT_NAME_TABLE (PRINT_INDEX, PRINT_NAME, PRINT_TYPE, "
                                            "PRINT_ID) VALUES (:IDX, :NAME, :TYPE, :ID)"),
                             {{QStringLiteral("IDX"), t.PrintIndex},
                              {QStringLiteral("NAME"), t.PrintName},
                              {QStringLiteral("TYPE"), t.PrintType},
                              {QStringLiteral("ID"), id}});
            result = TTemplateWrite::BodyFailed;
            writeBody(database, table, id, t.Body);
            // Set before the commit, so the caller may use it only when Ok is returned.
            if (printId)
                *printId = id;
        });
        return TTemplateWrite::Ok;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return result;
    }
}

void WriteTemplateBody(const QString &databaseName, const QString &templateTable, const QString &printId,
                       const QByteArray &body, const std::optional<QByteArray> &readBody)
{
    const QString table = checkedTable(templateTable);
    InTransaction(databaseName, [&](db::Database &database) {
        // Without readBody there is neither lock nor comparison, and the last writer wins.
        if (readBody) {
            // the comparison and the write of two desktops never interleave
            LockNumberingScopes(database, {table});
            const std::optional<QByteArray> stored = ReadTemplateBody(databaseName, table, printId);
            // If this desktop read X and another has since saved Y, the stored Y differs from X
            // and the exception ends the transaction before anything is written. A row deleted
            // meanwhile is simply inserted again.
            if (stored && *stored != *readBody)
                throw TTemplateChanged();
        }
        writeBody(database, table, printId, body);
    });
}

// Opens no transaction of its own. To remove a catalogue row and its body together, the caller
// wraps both deletions in InTransaction on the same database.
void DeleteTemplateBody(const QString &databaseName, const QString &templateTable, const QString &printId)
{
    const QString table = checkedTable(templateTable);
    databaseOf(databaseName)
        .execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE PRINT_ID = :ID"),
                 {{QStringLiteral("ID"), printId}});
}
