/*
 * Picks the statement stored for an update kind and has the attached query execute it for its
 * current row.
 */
#include "platform/db/UpdateSql.h"

#include "platform/core/Exceptions.h"
#include "platform/db/Query.h"

namespace db {

Lines &UpdateSql::sql(UpdateKind kind)
{
    switch (kind) {
    case ukModify: return m_modify;
    case ukInsert: return m_insert;
    case ukDelete: break;
    }
    return m_delete;
}

int UpdateSql::apply(UpdateKind kind)
{
    if (!m_dataSet)
        throw core::DatabaseError(QStringLiteral("Update object has no dataset"));
    // Trimmed before the test, so a statement of blank lines counts as missing and raises the
    // error.
    const QString text = sql(kind).text().trimmed();
    if (text.isEmpty())
        throw core::DatabaseError(QStringLiteral("No SQL statement available"));
    return m_dataSet->execForCurrentRow(text);
}

} // namespace db
