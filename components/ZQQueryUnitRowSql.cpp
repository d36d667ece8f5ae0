// TZQQuery: saving and deleting one row by SQL built from the window's update object. The row
// is found by the key condition of the modify statement's where clause, read through the inner
// query, given the edited values and written by the inner query's own update object.

#include "components/ZQQueryUnit.h"
#include "components/ZQQueryUnitTexts.h"
#include "lib/ExceptUnit.h"

#include <QDate>

// Prepares the inner update object and the head of the select, and returns the key that locates
// the row. It has to run before ApplyRowSql, which uses all three. An empty key means the row
// cannot be located: there is no update object, no key column was found, or a key column has no
// field.
TRowKey TZQQuery::BuildRowSql()
{
    TRowKey key;
    db::UpdateSql *outer = updateObject();
    if (!outer)
        return key;
    QStringList insertLines = outer->insertSql().lines();
    QStringList modifyLines = outer->modifySql().lines();
    // The key columns below are read from the redirected lines, so they belong to the table that
    // is really written.
    if (UpDateTable) {
        insertLines = zqquery::RedirectInsertLines(insertLines, m_tableName);
        modifyLines = zqquery::RedirectModifyLines(modifyLines, m_tableName);
    }
    m_innerUpdate->insertSql().setLines(insertLines);
    m_innerUpdate->modifySql().setLines(modifyLines);

    const QStringList columns = zqquery::RowKeyColumns(modifyLines);
    if (columns.isEmpty())
        return key;
    m_rowSqlHead = QStringLiteral("SELECT * FROM ");
    const bool inserting = state() == db::dsInsert;
    for (const QString &column : columns) {
        db::Field *f = findField(column);
        // A where column that names no field cannot locate the row: no condition at all.
        if (!f)
            return {};
        TRowKeyPart part;
        part.Column = column;
        // An edited row is sought by its old values, because the database still holds those even
        // if the user changed a key column. A new row has only its current ones.
        const QString text = inserting ? f->asString() : m_oldValues.value(f->index());
        switch (f->dataType()) {
        case db::ftSmallint: case db::ftInteger: case db::ftWord: case db::ftBoolean:
        case db::ftFloat: case db::ftLargeint: case db::ftAutoInc:
            part.Compare = TRowKeyPart::Number;
            // An empty number becomes null, not 0. BindRowKey then clears the parameter, and a
            // comparison with null matches no row.
            part.Value = text.isEmpty() ? QVariant() : QVariant(StrToMoney(text));
            // A boolean is never null here: "True" in any case and "1" give 1, and everything
            // else, empty text included, gives 0.
            if (f->dataType() == db::ftBoolean)
                part.Value = (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                              || text == QLatin1String("1")) ? 1 : 0;
            break;
        case db::ftDate: {
            part.Compare = TRowKeyPart::Date;
            // The old value is kept as text; read it by the program's date settings.
            QDate d;
            part.Value = zqquery::ValueDate(inserting ? f : nullptr, text, &d) ? QVariant(d) : QVariant(text);
            break;
        }
        default:
            part.Compare = TRowKeyPart::Text;
            part.Value = text;
            break;
        }
        key << part;
    }
    return key;
}

// The columns Id and Kind give "Id = :K0 AND Kind = :K1". BindRowKey finds the parameters by these
// names, so both must number the parts alike.
QString TZQQuery::RowKeyCondition(const TRowKey &key)
{
    QString condition;
    for (int i = 0; i < key.size(); ++i) {
        if (i > 0)
            condition += QStringLiteral(" AND ");
        condition += key[i].Column + QStringLiteral(" = :K") + QString::number(i);
    }
    return condition;
}

// The statement with the condition must already be set, since its parameters are looked up by
// name. After each change of the text the values are bound again.
void TZQQuery::BindRowKey(db::Query &q, const TRowKey &key)
{
    for (int i = 0; i < key.size(); ++i) {
        db::Param &p = q.paramByName(QStringLiteral("K") + QString::number(i));
        const TRowKeyPart &part = key[i];
        if (part.Value.isNull()) {
            p.clear();
            continue;
        }
        switch (part.Compare) {
        case TRowKeyPart::Number: p.setAsFloat(part.Value.toDouble()); break;
        case TRowKeyPart::Date:
            // BuildRowSql leaves a date it could not read as text, and it is then compared as
            // text.
            if (part.Value.typeId() == QMetaType::QDate)
                p.setAsDate(part.Value.toDate());
            else
                p.setAsString(part.Value.toString());
            break;
        case TRowKeyPart::Text: p.setAsString(part.Value.toString()); break;
        }
    }
}

// Reads the row by its key, copies the edited values into it and writes it. With exists set a
// missing row is a failure; otherwise it is appended. The result is false after a reported
// failure, but a write that fails while the inner row is still being edited ends in core::Abort.
bool TZQQuery::ApplyRowSql(const TRowKey &key, bool exists)
{
    // The window's own BeforePost runs now; the later post of the outer row skips it.
    if (m_hooksInstalled) {
        if (m_windowBeforePost)
            m_windowBeforePost(*this);
        m_postingInternally = true;
    }

    db::Query &inner = *m_inner;
    const QString select = m_rowSqlHead + m_tableName + QStringLiteral("  WHERE ") + RowKeyCondition(key);
    try {
        inner.close();
        inner.setDatabaseName(databaseName());
        inner.sql().setText(select);
        BindRowKey(inner, key);
        inner.open();
        if (!inner.isEmpty()) {
            inner.edit();
        } else if (exists) {
            inner.close();
            // The locks go before the message box opens, so other users do not wait until this one
            // has closed it.
            ReleaseSaveLocks();
            if (SilentEdit)
                CancelData();
            MessageWarn(zqquery::RowGoneMessage);
            return false;
        } else {
            inner.append();
        }
        for (int i = 0; i < fieldCount(); ++i) {
            db::Field &outerField = field(i);
            // Fields of the outer query that the table does not have, such as joined ones, find no
            // partner here and are left out.
            if (db::Field *innerField = inner.findField(outerField.fieldName()))
                innerField->setValue(outerField.value());
        }
        // Three steps in a fixed order: post keeps the row among the cached changes, applyUpdates
        // writes it to the database, and commitUpdates clears the cache.
        inner.post();
        inner.applyUpdates();
        inner.commitUpdates();
        inner.close();
        // A new row is read back by its key, and the save counts as done only if it is found.
        if (!exists) {
            inner.sql().setText(select);
            BindRowKey(inner, key);
            inner.open();
            const bool readBack = !inner.isEmpty();
            inner.close();
            if (!readBack) {
                ReleaseSaveLocks();
                MessageWarn(QStringLiteral("数据保存过程发生错误,可能数据库索引已损坏，请先修复损坏的数据库索引"));
                return false;
            }
        }
        return true;
    } catch (const std::exception &e) {
        ReleaseSaveLocks();
        // The outer row goes back into editing so that the user's input is kept for another try.
        // SilentEdit is restored afterwards, so EditData cannot change it for the caller.
        if (!Editing()) {
            const bool silent = SilentEdit;
            EditData();
            SilentEdit = silent;
        }
        MessageWarn(DatabaseFailureText(e, QStringLiteral("数据保存过程发生错误")));
        // An inner row still open for editing has to be cancelled before the query is closed.
        // Errors during this are swallowed, since the user has already been told the cause.
        if (inner.state() == db::dsEdit || inner.state() == db::dsInsert) {
            SilentEdit = true;
            try {
                inner.cancel();
                inner.cancelUpdates();
                inner.close();
            } catch (const std::exception &) {
            }
            SilentEdit = false;
            throw core::Abort();
        }
        try {
            // Changes left in the cache would otherwise be written along with the next row.
            inner.cancelUpdates();
            inner.close();
        } catch (const std::exception &) {
        }
        return false;
    }
}

// The key must not be empty, or the WHERE would have no condition. A database error is shown and
// ends in core::Abort, so false is never returned. True says that the statement ran, not that it
// found a row.
bool TZQQuery::DeleteRowSql(const TRowKey &key)
{
    db::Query &inner = *m_inner;
    try {
        inner.close();
        inner.setDatabaseName(databaseName());
        inner.sql().setText(QStringLiteral("DELETE FROM ") + m_tableName + QStringLiteral("  WHERE ")
                            + RowKeyCondition(key));
        BindRowKey(inner, key);
        inner.execSql();
    } catch (const std::exception &e) {
        MessageWarn(DatabaseFailureText(e, QStringLiteral("数据删除过程发生错误")));
        throw core::Abort();
    }
    return true;
}
