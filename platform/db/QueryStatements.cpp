// The statements the dataset writes for a changed row: generated from its fields (and kept by
// their shape for reuse) or taken from its update object, with the row's values bound.
#include "platform/db/QueryImpl.h"

#include "platform/db/Errors.h"

namespace db {

// ================================================================ statements for a row

QStringList Query::Impl::keyColumns()
{
    // Key fields named by the caller win over the primary key of the table.
    if (!keyFields.isEmpty()) return keyFields;
    const QString table = tableName();
    if (table.isEmpty()) return {};
    // The primary key is asked for once per table and asked for again when the table name changes.
    if (cachedKeyTable.compare(table, Qt::CaseInsensitive) != 0) {
        cachedKey = usedDatabase ? usedDatabase->primaryKey(table) : QStringList();
        cachedKeyTable = table;
    }
    return cachedKey;
}

// Runs in three steps: coerce the old and new values, build the shape and the value list side by
// side, then find or write the text for that shape. The order in which values are appended must
// match the order in which the text numbers its parameters.
int Query::Impl::writeGenerated(UpdateKind kind, const Row &oldRow, const QList<QVariant> &newValues)
{
    const QString table = tableName();
    if (table.isEmpty()) throw core::DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    QList<Field *> data;
    for (Field *f : fields)
        if (f->fieldKind() == fkData && f->columnIndex() >= 0) data << f;
    const QStringList keys = keyColumns();
    const int m = int(data.size());
    // every value coerced once
    QList<QVariant> oldV(m), newV(m);
    QList<bool> changed(m, false);
    for (int i = 0; i < m; ++i) {
        Field *f = data[i];
        // An insert has no old values and a delete no new ones; those entries stay null.
        if (kind != ukInsert) oldV[i] = coerceToFieldType(oldOf(oldRow, f->columnIndex()), f->dataType(), f->fieldName());
        if (kind != ukDelete) newV[i] = coerceToFieldType(newValues.value(f->columnIndex()), f->dataType(), f->fieldName());
        // The comparison is case-sensitive but drops trailing blanks: 'ab' to 'AB' is a change,
        // 'ab' to 'ab ' is not and will not be written.
        if (kind == ukModify)
            changed[i] = !sameValue(oldV[i], newV[i], false, false) || oldV[i].isNull() != newV[i].isNull();
    }
    auto isKey = [&](Field *f) {
        for (const QString &k : keys) if (k.compare(f->fieldName(), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    // The statement's shape: per field its column, whether it is set ('S'/'V') and how the
    // WHERE names it ('W' bound, 'N' IS NULL). Its text is made once per shape; the values
    // :P1..:Pn follow in the order of the text.
    QByteArray shape;
    // Two bytes of header, three per field for its column and set code, and one per field for its
    // WHERE code. An insert leaves out the last part.
    shape.reserve(4 * m + 2);
    shape.append(char('0' + int(kind))).append(char('0' + int(updateMode)));
    QVariantList values;
    bool anySet = false;
    for (int i = 0; i < m; ++i) {
        const int c = data[i]->columnIndex();
        // The column index goes in as two bytes, low byte first: column 300 becomes 44 and 1.
        shape.append(char(c & 0xFF)).append(char((c >> 8) & 0xFF));
        char set = '-';
        // Null columns are left out of an INSERT, so the defaults of the table can apply to them.
        if (kind == ukInsert && !newV[i].isNull()) set = 'V';
        if (kind == ukModify && changed[i]) set = 'S';
        if (set != '-') { values << newV[i]; anySet = true; }
        shape.append(set);
    }
    if (kind == ukInsert && !anySet) throw core::DatabaseError(QStringLiteral("No values to insert"));
    // Nothing changed, so no statement runs; 1 tells the caller that the row counts as written.
    if (kind == ukModify && !anySet) return 1;
    // The WHERE values are appended after all the set values because SET stands before WHERE in
    // the text.
    if (kind != ukInsert)
        for (int i = 0; i < m; ++i) {
            Field *f = data[i];
            bool use = false;
            switch (updateMode) {
            case upWhereAll: use = !f->isBlob(); break;
            case upWhereChanged: use = isKey(f) || (kind == ukModify && changed[i] && !f->isBlob()); break;
            case upWhereKeyOnly: use = isKey(f); break;
            }
            // Without a known key the two key modes fall back to comparing all fields except
            // blobs. Otherwise the WHERE could be empty and the statement would reach every row of
            // the table.
            if (keys.isEmpty() && updateMode != upWhereAll && !f->isBlob()) use = true;
            char how = '-';
            // In SQL `= NULL` matches no row, so a null old value needs its own wording and binds
            // nothing. That makes it part of the shape.
            if (use) how = oldV[i].isNull() ? 'N' : 'W';
            if (how == 'W') values << oldV[i];
            shape.append(how);
        }
    // The shape does not contain the table name, so texts kept for another table must go.
    if (generatedTable != table) {
        generatedSql.clear();
        generatedTable = table;
    }
    QString sqlText = generatedSql.value(shape);
    if (sqlText.isEmpty()) {
        int n = 0;
        // Numbers run on through the whole text: one changed field and one key give UPDATE T SET A
        // = :P1 WHERE ID = :P2.
        auto bindName = [&]() { return QStringLiteral(":P%1").arg(++n); };
        // Past the header, with two fields, the set codes are at 2 and 5 and the WHERE codes at 6
        // and 7.
        const char *codes = shape.constData() + 2;
        auto setCode = [&](int i) { return codes[3 * i + 2]; };
        auto whereCode = [&](int i) { return codes[3 * m + i]; };
        auto where = [&]() {
            QStringList parts;
            for (int i = 0; i < m; ++i) {
                if (whereCode(i) == 'N') parts << data[i]->fieldName() + QStringLiteral(" IS NULL");
                else if (whereCode(i) == 'W') parts << data[i]->fieldName() + QStringLiteral(" = ") + bindName();
            }
            return parts.join(QStringLiteral(" AND "));
        };
        if (kind == ukInsert) {
            QStringList cols, vals;
            for (int i = 0; i < m; ++i) {
                if (setCode(i) != 'V') continue;
                cols << data[i]->fieldName();
                vals << bindName();
            }
            sqlText = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
        } else if (kind == ukModify) {
            QStringList sets;
            for (int i = 0; i < m; ++i)
                if (setCode(i) == 'S') sets << data[i]->fieldName() + QStringLiteral(" = ") + bindName();
            // Must follow the loop over the sets, since both draw their numbers from the same
            // counter.
            const QString w = where();
            sqlText = QStringLiteral("UPDATE %1 SET %2").arg(table, sets.join(QStringLiteral(", ")));
            if (!w.isEmpty()) sqlText += QStringLiteral(" WHERE ") + w;
        } else {
            const QString w = where();
            sqlText = QStringLiteral("DELETE FROM %1").arg(table);
            if (!w.isEmpty()) sqlText += QStringLiteral(" WHERE ") + w;
        }
        // Keeps the cache bounded; dropping it all costs no more than writing the texts again.
        if (generatedSql.size() > 200) generatedSql.clear();
        generatedSql.insert(shape, sqlText);
    }
    const int affected = usedDatabase->executeGenerated(sqlText, values);
    // No row matched the old values or the key, so the row was changed or removed since it was
    // read.
    if (affected == 0 && kind != ukInsert)
        raiseEngineError(core::engine::RecordChanged, QStringLiteral("Record changed by another user"));
    return affected;
}

// Uses the update object's statement when it has text for this kind of change, and the generated
// one otherwise. Returns the number of rows affected; an update or delete that reaches no row
// raises an error on either path.
int Query::Impl::applyChange(UpdateKind kind, const Row &oldRow, const QList<QVariant> &newValues)
{
    if (!usedDatabase) throw core::DatabaseError(QStringLiteral("Database not open"));
    if (updateObject && !updateObject->sql(kind).text().trimmed().isEmpty()) {
        // A working copy with the new values in `values` and the old ones in `original`, so that
        // :FIELD and :OLD_FIELD each find their side. A new row not yet written keeps `original`
        // empty, which makes its old values read as null.
        Row temp = oldRow;
        temp.values = pack(newValues);
        if (temp.original.isEmpty() && !(oldRow.status == usInserted && !oldRow.applied)) temp.original = oldRow.values;
        // `applyRow` points to a local from here on, so it must be put back on success and on
        // failure. applyUpdates may have set it already, which is why the earlier pointer is
        // restored rather than null.
        const Row *saved = applyRow;
        applyRow = &temp;
        int n;
        try {
            n = execForRow(updateObject->sql(kind).text(), true);
        } catch (...) {
            applyRow = saved;
            throw;
        }
        applyRow = saved;
        if (n == 0 && kind != ukInsert)
            raiseEngineError(core::engine::RecordChanged, QStringLiteral("Record changed by another user"));
        return n;
    }
    return writeGenerated(kind, oldRow, newValues);
}

int Query::Impl::execForRow(const QString &sqlText, bool translateIt)
{
    Q_UNUSED(translateIt);
    const Row *row = applyRow;
    QVariantMap values;
    for (const QString &name : parameterNames(sqlText)) {
        const bool old = name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        const QString fieldName = old ? name.mid(4) : name;
        Field *f = q->findField(fieldName);
        // A field whose real name starts with OLD_ is found here when no field has the shorter
        // name. Its old value is still the one bound.
        if (!f && old) f = q->findField(name);
        if (!f) throw core::DatabaseError(QStringLiteral("Field '%1' not found").arg(fieldName));
        QVariant v;
        // With no row being applied, the values come from the dataset's current row, as for
        // execForCurrentRow.
        if (row) v = old ? oldOf(*row, f->columnIndex()) : valueOf(row->values, f->columnIndex());
        else v = old ? q->currentOldValue(*f) : q->currentValue(*f);
        values.insert(name, coerceToFieldType(v, f->dataType(), f->fieldName()));
    }
    return usedDatabase->execute(sqlText, values);
}

int Query::execForCurrentRow(const QString &sqlText)
{
    // When no database is in use yet, it is looked up here and stays the one in use afterwards.
    if (!d->usedDatabase) d->usedDatabase = d->resolve();
    return d->execForRow(sqlText, true);
}

} // namespace db
