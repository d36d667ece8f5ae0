#pragma once
// The private state of db::Query and the helpers that its source files share: Query.cpp (set-up,
// open and close, fields, the views of the rows, field access), QueryNavigation.cpp (moving,
// locating, bookmarks, listeners), QueryUpdates.cpp (editing, inserting, deleting, cached
// updates) and QueryStatements.cpp (the statements written for a row and their cache). Only
// those files include it.

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/ResultStream.h"
#include "platform/db/RowStore.h"
#include "platform/db/Sql.h"
#include "platform/db/UpdateSql.h"

#include <QHash>
#include <QPointer>

namespace db {

QVariant coerceToFieldType(const QVariant &v, FieldType type, const QString &fieldName);

// Key values compared as locate and the generated statements compare them: numbers by value,
// texts without their trailing blanks.
inline bool sameValue(const QVariant &a, const QVariant &b, bool caseInsensitive, bool partial)
{
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    const int ta = a.typeId(), tb = b.typeId();
    auto numeric = [](int t) {
        return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::UInt
               || t == QMetaType::ULongLong || t == QMetaType::Bool;
    };
    if (numeric(ta) && numeric(tb)) return a.toDouble() == b.toDouble();
    if (ta == QMetaType::QDateTime || tb == QMetaType::QDateTime) return a.toDateTime() == b.toDateTime();
    QString sa = a.toString(), sb = b.toString();
    while (sa.endsWith(QLatin1Char(' '))) sa.chop(1);
    while (sb.endsWith(QLatin1Char(' '))) sb.chop(1);
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return partial ? sa.startsWith(sb, cs) : sa.compare(sb, cs) == 0;
}

// The names of a "A;B" list.
inline QStringList splitNames(const QString &names)
{
    QStringList r;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) r << n.trimmed();
    return r;
}

// The value of the :NAME parameter of an open.
inline QVariant paramValue(const Params &params, bool paramCheck, const QString &name)
{
    if (!paramCheck) throw core::DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return params.paramByName(name).boundValue();
}

struct Query::Impl {
    Query *q;
    explicit Impl(Query *owner) : q(owner) {}

    Lines sql;
    Params params;
    bool paramCheck = true;
    bool prepared = false;
    QString databaseName;
    QPointer<Database> database;      // given directly
    Database *usedDatabase = nullptr; // while open

    DataSetState state = dsInactive;
    QList<Field *> fields;
    bool persistentFields = false;
    QList<ResultColumn> columns;

    QList<Row> rows;
    QList<Row> deleted;
    int cur = -1;
    bool bof = true, eof = true;
    std::unique_ptr<ResultStream> stream;   // the open result while rows remain to be read
    bool fetchedAll = true;
    RowBuilder store;                      // packs the rows and keeps their pooled values
    mutable QVariant scratch;             // currentValuePointer of a packed value

    QList<QVariant> buffer;           // edit / insert values
    PackedValues pack(const QList<QVariant> &values) { return store.pack(values); }
    QList<QVariant> unpack(const PackedValues &values) const { return store.unpack(values); }
    QVariant valueOf(const PackedValues &values, int c) const { return store.value(values, c); }
    bool modified = false;
    int insertedAt = -1;              // index of the placeholder row while inserting
    int beforeInsert = -1;
    const Row *applyRow = nullptr;    // the row being applied (deleted rows are not in `rows`)
    QMap<const Field *, QVariant> calcValues;

    // Footer totals (Query::totals) of this open: what one aggregate statement gave for the
    // whole result, the sums of the rows fetched since, as fetched, and of the rows as they are.
    // Rows not fetched yet are the result's own, which no change here touches; so the totals
    // are the rows as they are, plus the aggregate, less the rows fetched.
    struct Totals {
        QList<int> columns;          // summed result columns
        bool known = false;          // the aggregate ran
        bool refused = false;        // it cannot run in this open
        qint64 resultCount = 0;
        QList<double> resultSums;
        QList<double> fetchedSums;   // rows fetched from the result, as fetched
        QList<double> currentSums;   // rows as they are now
        bool currentStale = true;
    } totals;
    qint64 fetchedRows = 0;          // rows fetched from the result since open
    int rowChanges = 0;              // rows changed, added or removed here since open
    void rowsChanged()
    {
        ++rowChanges;
        totals.currentStale = true;
    }
    double numberAt(const PackedValues &values, int c) const
    {
        const QVariant v = valueOf(values, c);
        return v.isNull() ? 0.0 : v.toDouble();
    }
    void addTo(QList<double> &sums, const PackedValues &values) const
    {
        for (int i = 0; i < totals.columns.size(); ++i) sums[i] += numberAt(values, totals.columns[i]);
    }
    void walkCurrent()
    {
        totals.currentSums = QList<double>(totals.columns.size(), 0.0);
        for (const Row &r : rows) addTo(totals.currentSums, r.values);
        totals.currentStale = false;
    }
    bool runTotals();

    bool refreshing = false;   // close and open of a refresh keep the fields
    int rowsAffected = -1;
    bool requestLive = false, readOnly = false, cachedUpdates = false;
    UpdateMode updateMode = upWhereAll;
    QString updateTable;
    QStringList keyFields;
    QPointer<UpdateSql> updateObject;

    int disableCount = 0;
    DataSetState notifiedState = dsInactive;
    bool pendingChange = false;
    QList<DataSetListener *> listeners;

    // ------------------------------------------------------------ notifications
    template <typename F> void notify(F f)
    {
        if (disableCount > 0) { pendingChange = true; return; }
        if (listeners.isEmpty()) return;
        const QList<DataSetListener *> ls = listeners;
        for (DataSetListener *l : ls)
            if (listeners.contains(l)) f(l);
    }
    void setState(DataSetState s)
    {
        if (state == s) return;
        state = s;
        if (disableCount == 0) {
            notifiedState = s;
            notify([&](DataSetListener *l) { l->stateChanged(*q); });
        }
        emit q->stateChanged(s);
    }
    void dataSetChanged() { notify([&](DataSetListener *l) { l->dataSetChanged(*q); }); }
    void scrolled() { notify([&](DataSetListener *l) { l->scrolled(*q); }); }
    void recordChanged(Field *f) { notify([&](DataSetListener *l) { l->recordChanged(*q, f); }); }
    void countChanged() { notify([&](DataSetListener *l) { l->recordCountChanged(*q); }); }
    void fire(const DataSetNotifyEvent &e) { if (e) e(*q); }

    // ------------------------------------------------------------ fetching
    Backend backend() const { return usedDatabase ? usedDatabase->backend() : Backend::SQLite; }

    bool fetchOne()
    {
        if (fetchedAll || !stream) return false;
        PackedValues values;
        bool got;
        try {
            got = stream->fetch(store, &values);
        } catch (...) {
            finishCursor();
            countChanged();
            throw;
        }
        if (!got) {
            finishCursor();
            countChanged();
            return false;
        }
        Row r;
        r.id = nextRowId();
        r.values = std::move(values);
        ++fetchedRows;
        if (totals.known && !totals.columns.isEmpty()) {
            addTo(totals.fetchedSums, r.values);
            if (!totals.currentStale) addTo(totals.currentSums, r.values);
        }
        rows.append(std::move(r));
        return true;
    }
    // Fetches until `index` exists (or the result ends).
    bool fetchTo(int index)
    {
        const int before = int(rows.size());
        while (rows.size() <= index && fetchOne()) {}
        if (rows.size() != before) countChanged();
        return index < rows.size();
    }
    void fetchAll()
    {
        const int before = int(rows.size());
        while (fetchOne()) {}
        if (rows.size() != before) countChanged();
    }
    // Ends the open result: rows not read yet are given up (the backend stops sending them).
    void finishCursor()
    {
        stream.reset();
        fetchedAll = true;
    }

    // ------------------------------------------------------------ values
    QVariant currentAt(int c) const
    {
        if (applyRow) return valueOf(applyRow->values, c);
        if (state == dsEdit || state == dsInsert) return buffer.value(c);
        if (cur >= 0 && cur < rows.size()) return valueOf(rows[cur].values, c);
        return {};
    }
    QVariant oldOf(const Row &r, int c) const
    {
        if (!r.original.isEmpty()) return valueOf(r.original, c);
        if (r.status == usInserted && !r.applied) return QVariant();
        return valueOf(r.values, c);
    }

    void checkActive() const
    {
        if (state == dsInactive || state == dsOpening)
            throw core::DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    }

    Database *resolve() const
    {
        if (database) return database;
        Database *d = Database::find(databaseName);
        if (!d) throw core::DatabaseError(QStringLiteral("Database '%1' not found").arg(databaseName));
        return d;
    }

    QString tableName() const
    {
        if (!updateTable.isEmpty()) return updateTable;
        if (tableDirty) {
            table = singleTable(sql.text());
            tableDirty = false;
        }
        return table;
    }
    mutable QString table;          // of the single-table SELECT, worked out once per SQL text
    mutable bool tableDirty = true;

    void clearRows()
    {
        rows.clear();
        deleted.clear();
        store.clear();
        generatedSql.clear();
        cur = -1;
        bof = eof = true;
        buffer.clear();
        calcValues.clear();
        totals = Totals();
        fetchedRows = 0;
        rowChanges = 0;
    }

    void computeCalcFields()
    {
        if (!q->OnCalcFields) {
            if (!calcValues.isEmpty()) calcValues.clear();
            return;
        }
        calcValues.clear();
        bool any = false;
        for (Field *f : fields) if (f->fieldKind() == fkCalculated) { any = true; break; }
        if (!any || (cur < 0 && state != dsInsert)) return;
        const DataSetState saved = state;
        state = dsCalcFields;
        try { q->OnCalcFields(*q); } catch (...) { state = saved; throw; }
        state = saved;
    }

    void moveTo(int index)   // index must exist
    {
        cur = index;
        computeCalcFields();
    }

    // Runs `sqlText` (translated) with values from the given row for :FIELD / :OLD_FIELD.
    int execForRow(const QString &sqlText, bool translateIt);
    int writeGenerated(UpdateKind kind, const Row &oldRow, const QList<QVariant> &newValues);
    int applyChange(UpdateKind kind, const Row &oldRow, const QList<QVariant> &newValues);
    QStringList keyColumns();
    QStringList cachedKey;
    QString cachedKeyTable;
    QHash<QByteArray, QString> generatedSql;   // generated DML by its shape (writeGenerated)
    QString generatedTable;
};

} // namespace db
