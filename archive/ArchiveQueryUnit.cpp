/*
 * Describes the archive table twice for the list query: as the fields a row has in memory and as
 * the statements that write it back. ArchiveMasterColumns supplies the names for the update,
 * insert and delete texts, while DefineArchiveMasterFields adds types, sizes and the looked-up
 * type name. A column added to one has to be added to the other, under the same name, because the
 * statement parameters are named after the columns.
 */
#include "archive/ArchiveQueryUnit.h"

#include "platform/db/Query.h"
#include "platform/db/UpdateSql.h"

const QStringList &ArchiveMasterColumns()
{
    // Built once on the first call and shared by reference afterwards. The count is 4 keys and
    // names, 4 dates, 18 texts, the note, 6 numbers and 7 status and trace columns, together 40.
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("ARCHIVE_RECORD_ID"), QStringLiteral("ARCHIVE_TYPE_ID"),
                      QStringLiteral("ARCHIVE_ID"), QStringLiteral("ARCHIVE_NAME")};
        for (int n = 1; n <= 4; ++n)
            c << QStringLiteral("DATE_FIELD%1").arg(n);
        for (int n = 1; n <= 18; ++n)
            c << QStringLiteral("TEXT_FIELD%1").arg(n);
        c << QStringLiteral("TEXT_NOTE");
        for (int n = 1; n <= 6; ++n)
            c << QStringLiteral("NUMBER_FIELD%1").arg(n);
        c << QStringLiteral("STATUS") << QStringLiteral("VERIFY_NAME") << QStringLiteral("VERIFY_DATE")
          << QStringLiteral("EDIT_NAME") << QStringLiteral("EDIT_DATE") << QStringLiteral("CREATE_NAME")
          << QStringLiteral("CREATE_DATE");
        return c;
    }();
    return columns;
}

void DefineArchiveMasterFields(db::Query &query, db::Query *typeList)
{
    // Starting from an empty list keeps a second call from defining the fields twice.
    query.clearFields();
    query.addField(QStringLiteral("STATUS"), db::ftString, 8);
    // Not a column of the table: the name is found by matching the row's ARCHIVE_TYPE_ID in
    // typeList. It is therefore the one field here that ArchiveMasterColumns leaves out.
    db::Field &typeName = query.addField(QStringLiteral("ARCHIVE_TYPE_NAME"), db::ftString, 20, db::fkLookup);
    typeName.setLookupDataSet(typeList);
    typeName.setKeyFields(QStringLiteral("ARCHIVE_TYPE_ID"));
    typeName.setLookupKeyFields(QStringLiteral("ARCHIVE_TYPE_ID"));
    typeName.setLookupResultField(QStringLiteral("ARCHIVE_TYPE_NAME"));
    query.addField(QStringLiteral("ARCHIVE_RECORD_ID"), db::ftString, 16);
    query.addField(QStringLiteral("ARCHIVE_TYPE_ID"), db::ftString, 16);
    query.addField(QStringLiteral("ARCHIVE_ID"), db::ftString, 30);
    query.addField(QStringLiteral("ARCHIVE_NAME"), db::ftString, 180);
    for (int n = 1; n <= 4; ++n)
        query.addField(QStringLiteral("DATE_FIELD%1").arg(n), db::ftDateTime);
    // TEXT_FIELD1 to TEXT_FIELD16 hold 50 characters, TEXT_FIELD17 and TEXT_FIELD18 hold 160.
    for (int n = 1; n <= 18; ++n)
        query.addField(QStringLiteral("TEXT_FIELD%1").arg(n), db::ftString, n <= 16 ? 50 : 160);
    for (int n = 1; n <= 6; ++n)
        query.addField(QStringLiteral("NUMBER_FIELD%1").arg(n), db::ftFloat);
    query.addField(QStringLiteral("TEXT_NOTE"), db::ftString, 255);
    query.addField(QStringLiteral("VERIFY_NAME"), db::ftString, 20);
    query.addField(QStringLiteral("VERIFY_DATE"), db::ftDateTime);
    query.addField(QStringLiteral("EDIT_NAME"), db::ftString, 20);
    query.addField(QStringLiteral("EDIT_DATE"), db::ftDateTime);
    query.addField(QStringLiteral("CREATE_NAME"), db::ftString, 20);
    query.addField(QStringLiteral("CREATE_DATE"), db::ftDateTime);
}

void FillArchiveMasterUpdateSql(db::UpdateSql &update)
{
    const QStringList &columns = ArchiveMasterColumns();
    QStringList sets, values;
    for (const QString &c : columns) {
        // ARCHIVE_ID, for example, becomes "ARCHIVE_ID = :ARCHIVE_ID" for the update and
        // ":ARCHIVE_ID" for the insert; both lists keep the column order, so names and values
        // match by position.
        sets << QStringLiteral("  ") + c + QStringLiteral(" = :") + c;
        values << QStringLiteral(":") + c;
    }
    // The key is among the columns set, so the row is searched by its old value and is still found
    // when the key itself changes.
    update.modifySql().setText(QStringLiteral("update ZQ_ARCHIVE_MASTER_TABLE set\n") + sets.join(QStringLiteral(",\n"))
                               + QStringLiteral("\nwhere ARCHIVE_RECORD_ID = :OLD_ARCHIVE_RECORD_ID"));
    update.insertSql().setText(QStringLiteral("insert into ZQ_ARCHIVE_MASTER_TABLE (") + columns.join(QStringLiteral(", "))
                               + QStringLiteral(")\nvalues (") + values.join(QStringLiteral(", ")) + QStringLiteral(")"));
    update.deleteSql().setText(QStringLiteral("delete from ZQ_ARCHIVE_MASTER_TABLE where ARCHIVE_RECORD_ID = :OLD_ARCHIVE_RECORD_ID"));
}
