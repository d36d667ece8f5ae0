#include "platform/db/Query.h"

#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/ResultStream.h"
#include "platform/db/RowStore.h"
#include "platform/db/Sql.h"
#include "platform/db/UpdateSql.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace db {

QVariant coerceToFieldType(const QVariant &v, FieldType type, const QString &fieldName);

namespace {

bool sameValue(const QVariant &a, const QVariant &b, bool caseInsensitive, bool partial)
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

QStringList splitNames(const QString &names)
{
    QStringList r;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) r << n.trimmed();
    return r;
}

} // namespace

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
        store.begin();
        bool got;
        try {
            got = stream->next(store);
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
        r.values = store.finish();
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

// ================================================================ construction

Query::Query(QObject *parent) : QObject(parent), d(std::make_unique<Impl>(this))
{
    d->sql.onChange = [this] {
        d->tableDirty = true;
        if (d->paramCheck) d->params.rebuild(parameterNames(d->sql.text()));
        d->prepared = false;
    };
}

Query::~Query()
{
    try { d->finishCursor(); } catch (...) {}
    if (d->usedDatabase) d->usedDatabase->unregisterQuery(this);
    const QList<DataSetListener *> ls = d->listeners;
    for (DataSetListener *l : ls) l->dataSetDestroyed(*this);
    qDeleteAll(d->fields);
}

QString Query::databaseName() const { return d->database ? d->database->databaseName() : d->databaseName; }
void Query::setDatabaseName(const QString &name) { d->databaseName = name; d->database = nullptr; }
void Query::setDatabase(Database *database) { d->database = database; if (database) d->databaseName = database->databaseName(); }
Database *Query::database() const { return d->resolve(); }
Database *Query::findDatabase() const
{
    if (d->database) return d->database;
    return Database::find(d->databaseName);
}

Lines &Query::sql() { return d->sql; }
const Lines &Query::sql() const { return d->sql; }
bool Query::paramCheck() const { return d->paramCheck; }
void Query::setParamCheck(bool on)
{
    d->paramCheck = on;
    if (on) d->params.rebuild(parameterNames(d->sql.text()));
    else d->params.clear();
}
Params &Query::params() { return d->params; }
Param &Query::paramByName(const QString &name) { return d->params.paramByName(name); }
int Query::paramCount() const { return d->params.count(); }
void Query::prepare() { d->resolve(); d->prepared = true; }
void Query::unprepare() { d->prepared = false; }
bool Query::prepared() const { return d->prepared; }

// ================================================================ open / close

namespace {
QVariant paramValue(const Params &params, bool paramCheck, const QString &name)
{
    if (!paramCheck) throw core::DatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return params.paramByName(name).boundValue();
}
} // namespace

void Query::open()
{
    if (active()) return;
    d->fire(BeforeOpen);
    Database *db = d->resolve();
    if (!db->connected()) db->open();
    d->setState(dsOpening);
    try {
        d->usedDatabase = db;
        db->registerQuery(this);
        const QString text = d->sql.text();
        if (text.trimmed().isEmpty()) throw core::DatabaseError(QStringLiteral("No SQL statement available"));
        const Translation t = db::translate(text, db->backend());
        if (t.kind != Translation::Statement)
            throw core::DatabaseError(QStringLiteral("The statement does not return a result set"));
        // PostgreSQL keeps text widths in the width checks: read them before the result streams
        QHash<QString, int> widths;
        if (db->backend() == Backend::PostgreSQL)
            for (const QString &table : tablesOf(text)) {
                const QHash<QString, int> w = db->textWidths(table);
                for (auto it = w.cbegin(); it != w.cend(); ++it)
                    if (!widths.contains(it.key())) widths.insert(it.key(), it.value());
            }
        const Params &params = d->params;
        const bool pc = d->paramCheck;
        if (!pc) {
            // colons are literal, except for parameters that were created by hand
            const QStringList names = d->params.names();
            d->stream = db->openResult(this, t.sql, [&](const QString &n) { return params.paramByName(n).boundValue(); },
                                       names.isEmpty(), &names);
        } else {
            d->stream = db->openResult(this, t.sql, [&](const QString &n) { return paramValue(params, pc, n); }, false,
                                       nullptr);
        }
        d->columns = d->stream->columns();
        if (d->columns.isEmpty()) throw core::DatabaseError(QStringLiteral("The statement does not return a result set"));
        d->fetchedAll = false;
        if (db->backend() == Backend::PostgreSQL) {
            // the server folds names to lower case: give them the spelling of the statement
            const QStringList spelled = identifiers(text);
            for (ResultColumn &c : d->columns) {
                QString spelling;
                for (const QString &s : spelled)
                    if (s.compare(c.name, Qt::CaseInsensitive) == 0) { spelling = s; break; }
                c.name = spelling.isEmpty() ? c.name.toUpper() : spelling;
                if (c.type == ftString) c.size = widths.value(c.name.toUpper());
            }
        }
        d->store.setColumns(d->columns);
        // fields
        if (d->persistentFields || (d->refreshing && !d->fields.isEmpty())) {
            for (Field *f : d->fields) {
                if (f->fieldKind() != fkData) continue;
                int col = -1;
                for (int i = 0; i < d->columns.size(); ++i)
                    if (d->columns[i].name.compare(f->fieldName(), Qt::CaseInsensitive) == 0) { col = i; break; }
                if (col < 0) throw core::DatabaseError(QStringLiteral("Field '%1' not found").arg(f->fieldName()));
                f->setColumnIndex(col);
            }
        } else {
            qDeleteAll(d->fields);
            d->fields.clear();
            for (int i = 0; i < d->columns.size(); ++i) {
                auto *f = new Field(this, d->columns[i].name, d->columns[i].type, d->columns[i].size);
                f->setColumnIndex(i);
                d->fields.append(f);
            }
        }
        d->clearRows();
        d->fetchTo(0);
    } catch (...) {
        d->finishCursor();
        d->clearRows();
        if (!d->persistentFields) { qDeleteAll(d->fields); d->fields.clear(); }
        d->state = dsInactive;
        d->setState(dsInactive);
        throw;
    }
    d->cur = d->rows.isEmpty() ? -1 : 0;
    d->bof = true;
    d->eof = d->rows.isEmpty();
    d->computeCalcFields();
    d->setState(dsBrowse);
    d->dataSetChanged();
    d->fire(AfterOpen);
    d->fire(AfterScroll);
}

void Query::fetchAllRows() { d->fetchAll(); }
void Query::releaseResult() { d->finishCursor(); }

void Query::databaseDestroyed(Database *db)
{
    if (d->usedDatabase == db) {
        if (d->stream) d->stream->onDone = nullptr;   // its connection went with the database
        d->stream.reset();
        d->fetchedAll = true;
        d->usedDatabase = nullptr;
        d->clearRows();
        if (!d->persistentFields) { qDeleteAll(d->fields); d->fields.clear(); }
        d->setState(dsInactive);
        d->dataSetChanged();
    }
}

void Query::close()
{
    if (d->state == dsInactive) return;
    d->fire(BeforeClose);
    if (d->state == dsEdit || d->state == dsInsert) {
        if (d->insertedAt >= 0) d->rows.removeAt(d->insertedAt);
        d->insertedAt = -1;
        d->rowsChanged();
    }
    d->finishCursor();
    d->clearRows();
    if (!d->persistentFields && !d->refreshing) { qDeleteAll(d->fields); d->fields.clear(); }
    d->modified = false;
    d->setState(dsInactive);
    d->dataSetChanged();
    d->fire(AfterClose);
}

bool Query::active() const { return d->state != dsInactive && d->state != dsOpening; }

void Query::execSql()
{
    Database *db = d->resolve();
    if (!db->connected()) db->open();
    const QString text = d->sql.text();
    if (text.trimmed().isEmpty()) throw core::DatabaseError(QStringLiteral("No SQL statement available"));
    if (!d->paramCheck) {
        const Translation t = db::translate(text, db->backend());
        if (t.kind != Translation::Statement || t.sql.contains(QLatin1String("; ALTER TABLE"))) {
            d->rowsAffected = db->execute(text);
            return;
        }
        const QString head = text.trimmed().left(6).toUpper();
        if (head == QLatin1String("CREATE") || head.startsWith(QLatin1String("ALTER")) || head.startsWith(QLatin1String("DROP")))
            db->schemaChanged();
        db->beforeExclusiveStatement(text);
        QSqlQuery q(db->connection());
        const QStringList names = d->params.names();
        db->run(q, t.sql, [&](const QString &n) { return d->params.paramByName(n).boundValue(); }, true, names.isEmpty(),
                &names);
        d->rowsAffected = q.numRowsAffected();
        q.finish();
        return;
    }
    QVariantMap values;
    for (int i = 0; i < d->params.count(); ++i) values.insert(d->params.param(i).name(), d->params.param(i).boundValue());
    d->rowsAffected = db->execute(text, values);
}

int Query::rowsAffected() const { return d->rowsAffected; }

void Query::refresh()
{
    d->checkActive();
    checkBrowseMode();
    if (updatesPending()) throw core::DatabaseError(QStringLiteral("Cannot refresh while cached updates are pending"));
    // come back to the same row: by its key when the table has one, else by its number
    QStringList keys;
    try { keys = d->keyColumns(); } catch (const core::Error &) {}
    QVariantList keyValues;
    for (const QString &k : keys)
        if (Field *f = findField(k)) keyValues << f->value();
    const int recno = recNo();
    // reread without the open, close and scroll events, keeping the fields that controls hold
    struct Quiet {
        Query *q;
        DataSetNotifyEvent saved[6];
        explicit Quiet(Query *query) : q(query)
        {
            DataSetNotifyEvent *events[6] = {&q->BeforeOpen, &q->AfterOpen, &q->BeforeClose, &q->AfterClose, &q->BeforeScroll, &q->AfterScroll};
            for (int i = 0; i < 6; ++i) { saved[i] = *events[i]; *events[i] = nullptr; }
        }
        ~Quiet()
        {
            DataSetNotifyEvent *events[6] = {&q->BeforeOpen, &q->AfterOpen, &q->BeforeClose, &q->AfterClose, &q->BeforeScroll, &q->AfterScroll};
            for (int i = 0; i < 6; ++i) *events[i] = saved[i];
        }
    };
    disableControls();
    try {
        Quiet quiet(this);
        d->refreshing = true;
        close();
        open();
        d->refreshing = false;
        bool found = false;
        if (!keys.isEmpty() && keyValues.size() == keys.size()) {
            for (int i = 0;; ++i) {
                if (!d->fetchTo(i)) break;
                bool all = true;
                for (int k = 0; k < keys.size() && all; ++k) {
                    Field *f = findField(keys[k]);
                    all = f && sameValue(d->valueOf(d->rows[i].values, f->columnIndex()), keyValues[k], true, false);
                }
                if (all) { d->moveTo(i); found = true; break; }
            }
        }
        if (!found && recno > 0) {
            if (d->fetchTo(recno - 1)) d->moveTo(recno - 1);
            else if (!d->rows.isEmpty()) d->moveTo(int(d->rows.size()) - 1);
        }
        d->bof = d->cur <= 0;
        d->eof = d->rows.isEmpty();
    } catch (...) {
        d->refreshing = false;
        enableControls();
        throw;
    }
    enableControls();
}

// ================================================================ navigation

DataSetState Query::state() const { return d->state; }

bool Query::isEmpty() const
{
    if (!active()) return true;
    if (d->state == dsInsert) return false;
    d->fetchTo(0);
    return d->rows.isEmpty();
}

int Query::recordCount()
{
    if (!active()) return 0;
    d->fetchAll();
    return int(d->rows.size());
}

int Query::recNo() const
{
    if (!active() || d->cur < 0) return 0;
    return d->cur + 1;
}

void Query::setRecNo(int recNo)
{
    d->checkActive();
    moveBy(recNo - 1 - d->cur);
}

bool Query::bof() const { return !active() || d->bof; }
bool Query::eof() const { return !active() || d->eof; }

void Query::first()
{
    d->checkActive();
    checkBrowseMode();
    d->fire(BeforeScroll);
    const int old = d->cur;
    d->fetchTo(0);
    if (!d->rows.isEmpty()) d->moveTo(0);
    d->bof = true;
    d->eof = d->rows.isEmpty();
    if (d->cur != old) d->scrolled();
    d->fire(AfterScroll);
}

void Query::last()
{
    d->checkActive();
    checkBrowseMode();
    d->fire(BeforeScroll);
    const int old = d->cur;
    d->fetchAll();
    if (!d->rows.isEmpty()) d->moveTo(int(d->rows.size()) - 1);
    d->eof = true;
    d->bof = d->rows.isEmpty();
    if (d->cur != old) d->scrolled();
    d->fire(AfterScroll);
}

void Query::next() { moveBy(1); }
void Query::prior() { moveBy(-1); }

int Query::moveBy(int distance)
{
    d->checkActive();
    checkBrowseMode();
    d->fire(BeforeScroll);
    int moved = 0;
    const int old = d->cur;
    if (distance > 0) {
        if (!d->eof) {
            while (moved < distance && d->fetchTo(d->cur + 1)) { ++d->cur; ++moved; }
            if (moved < distance) d->eof = true;
            if (moved > 0) d->bof = false;
        }
    } else if (distance < 0) {
        if (!d->bof) {
            while (moved > distance && d->cur > 0) { --d->cur; --moved; }
            if (moved > distance) d->bof = true;
            if (moved < 0) d->eof = false;
        }
    }
    if (d->cur != old) {
        d->computeCalcFields();
        d->scrolled();
    }
    d->fire(AfterScroll);
    return moved;
}

bool Query::locate(const QString &keyFieldNames, const QVariant &keyValues, int options)
{
    d->checkActive();
    checkBrowseMode();
    const QStringList names = splitNames(keyFieldNames);
    QList<Field *> fs;
    for (const QString &n : names) fs << &fieldByName(n);
    const QVariantList values = names.size() == 1 ? QVariantList{keyValues} : keyValues.toList();
    if (values.size() != fs.size()) throw core::DatabaseError(QStringLiteral("Locate: key values do not match the key fields"));
    for (int i = 0;; ++i) {
        if (!d->fetchTo(i)) return false;
        bool all = true;
        for (int k = 0; k < fs.size() && all; ++k) {
            QVariant v = fs[k]->fieldKind() == fkData ? d->valueOf(d->rows[i].values, fs[k]->columnIndex()) : QVariant();
            all = sameValue(coerceToFieldType(v, fs[k]->dataType(), fs[k]->fieldName()), values[k],
                            options & loCaseInsensitive, options & loPartialKey);
        }
        if (all) {
            d->fire(BeforeScroll);
            const int old = d->cur;
            d->moveTo(i);
            d->bof = d->eof = false;
            if (old != i) d->scrolled();
            d->fire(AfterScroll);
            return true;
        }
    }
}

QVariant Query::lookup(const QString &keyFieldNames, const QVariant &keyValues, const QString &resultFields)
{
    if (!active()) return {};
    const QStringList names = splitNames(keyFieldNames);
    QList<Field *> fs;
    for (const QString &n : names) fs << &fieldByName(n);
    QList<Field *> rs;
    for (const QString &n : splitNames(resultFields)) rs << &fieldByName(n);
    const QVariantList values = names.size() == 1 ? QVariantList{keyValues} : keyValues.toList();
    if (values.size() != fs.size()) return {};
    for (int i = 0;; ++i) {
        if (!d->fetchTo(i)) return {};
        bool all = true;
        for (int k = 0; k < fs.size() && all; ++k)
            all = sameValue(coerceToFieldType(d->valueOf(d->rows[i].values, fs[k]->columnIndex()), fs[k]->dataType(), QString()),
                            values[k], true, false);
        if (!all) continue;
        if (rs.size() == 1) return coerceToFieldType(d->valueOf(d->rows[i].values, rs[0]->columnIndex()), rs[0]->dataType(), QString());
        QVariantList out;
        for (Field *r : rs) out << coerceToFieldType(d->valueOf(d->rows[i].values, r->columnIndex()), r->dataType(), QString());
        return out;
    }
}

Bookmark Query::getBookmark() const
{
    if (!active() || d->cur < 0 || d->cur >= d->rows.size()) return {};
    return Bookmark{d->rows[d->cur].id};
}

void Query::gotoBookmark(const Bookmark &b)
{
    d->checkActive();
    int index = -1;
    for (int i = 0; i < d->rows.size(); ++i)
        if (d->rows[i].id == b.id) { index = i; break; }
    if (b.isNull() || index < 0) throw core::DatabaseError(QStringLiteral("Record not found"));
    checkBrowseMode();
    for (int i = 0; i < d->rows.size(); ++i)   // the post may have moved rows
        if (d->rows[i].id == b.id) { index = i; break; }
    d->fire(BeforeScroll);
    const int old = d->cur;
    d->moveTo(index);
    d->bof = d->eof = false;
    if (old != index) d->scrolled();
    d->fire(AfterScroll);
}

bool Query::bookmarkValid(const Bookmark &b) const
{
    if (!active() || b.isNull()) return false;
    for (const Row &r : d->rows)
        if (r.id == b.id) return true;
    return false;
}

void Query::disableControls() { ++d->disableCount; }

void Query::enableControls()
{
    if (d->disableCount == 0) return;
    if (--d->disableCount > 0) return;
    if (d->notifiedState != d->state) {
        d->notifiedState = d->state;
        d->notify([&](DataSetListener *l) { l->stateChanged(*this); });
    }
    d->pendingChange = false;
    d->dataSetChanged();
}

bool Query::controlsDisabled() const { return d->disableCount > 0; }
void Query::addListener(DataSetListener *l) { if (l && !d->listeners.contains(l)) d->listeners.append(l); }
void Query::removeListener(DataSetListener *l) { d->listeners.removeAll(l); }

// ================================================================ fields

int Query::fieldCount() const { return int(d->fields.size()); }

Field &Query::field(int index)
{
    if (index < 0 || index >= d->fields.size())
        throw core::RangeError(QStringLiteral("Field index out of range"));
    return *d->fields[index];
}

Field *Query::findField(const QString &name) const
{
    const QString n = name.trimmed();
    for (Field *f : d->fields)
        if (f->fieldName().compare(n, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

Field &Query::fieldByName(const QString &name) const
{
    if (Field *f = findField(name)) return *f;
    throw core::DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(objectName().isEmpty() ? QStringLiteral("Query") : objectName(), name));
}

QList<Field *> Query::fieldList() const { return d->fields; }

QStringList Query::fieldNames() const
{
    QStringList r;
    for (Field *f : d->fields) r << f->fieldName();
    return r;
}

Field &Query::addField(const QString &name, FieldType type, int size, FieldKind kind)
{
    if (active()) throw core::DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (!d->persistentFields) { qDeleteAll(d->fields); d->fields.clear(); }
    if (findField(name)) throw core::DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    d->persistentFields = true;
    auto *f = new Field(this, name, type, size, kind);
    d->fields.append(f);
    return *f;
}

void Query::removeField(Field *field)
{
    if (active()) throw core::DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (d->fields.removeAll(field)) delete field;
    if (d->fields.isEmpty()) d->persistentFields = false;
}

void Query::clearFields()
{
    if (active()) throw core::DatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    qDeleteAll(d->fields);
    d->fields.clear();
    d->persistentFields = false;
}

void Query::moveField(Field *field, int newIndex)
{
    const int from = int(d->fields.indexOf(field));
    if (from < 0) return;
    newIndex = qBound(0, newIndex, int(d->fields.size()) - 1);
    if (from == newIndex) return;
    d->fields.move(from, newIndex);
    notifyLayoutChanged();
}

// ================================================================ row operations

bool Query::canModify() const
{
    if (!active() || d->readOnly) return false;
    if (d->cachedUpdates) return true;
    if (!d->requestLive) return false;
    return d->updateObject || !d->tableName().isEmpty();
}

void Query::updateRecord()
{
    if (d->state != dsEdit && d->state != dsInsert) return;
    d->notify([&](DataSetListener *l) { l->updateData(*this); });
}

void Query::checkBrowseMode()
{
    d->checkActive();
    if (d->state == dsEdit || d->state == dsInsert) {
        updateRecord();
        if (d->modified) post();
        else cancel();
    }
}

void Query::edit()
{
    d->checkActive();
    if (d->state == dsEdit || d->state == dsInsert) return;
    if (!canModify()) throw core::DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    if (isEmpty()) { insert(); return; }
    d->fire(BeforeEdit);
    d->buffer = d->unpack(d->rows[d->cur].values);
    d->modified = false;
    d->setState(dsEdit);
    d->recordChanged(nullptr);
    d->fire(AfterEdit);
}

void Query::insert() { startInsert(false); }

void Query::append() { startInsert(true); }

// A new row before the current one (insert) or after the last one (append).
void Query::startInsert(bool atEnd)
{
    d->checkActive();
    checkBrowseMode();
    if (!canModify()) throw core::DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    d->fire(BeforeInsert);
    d->fire(BeforeScroll);
    if (atEnd)
        d->fetchAll();
    else
        d->fetchTo(0);
    const int at = atEnd || d->cur < 0 ? int(d->rows.size()) : d->cur;
    Row r;
    r.id = nextRowId();
    r.status = usInserted;
    d->buffer = QList<QVariant>(d->columns.size());
    r.values = d->pack(d->buffer);
    d->beforeInsert = d->cur;
    d->rows.insert(at, r);
    d->rowsChanged();
    d->insertedAt = at;
    d->cur = at;
    d->bof = d->eof = false;
    d->setState(dsInsert);
    try {
        d->calcValues.clear();
        if (OnNewRecord) OnNewRecord(*this);
    } catch (...) {
        d->rows.removeAt(at);
        d->rowsChanged();
        d->insertedAt = -1;
        d->cur = d->beforeInsert;
        d->setState(dsBrowse);
        d->dataSetChanged();
        throw;
    }
    d->modified = false;
    d->dataSetChanged();
    d->countChanged();
    d->fire(AfterInsert);
    d->fire(AfterScroll);
}

void Query::post()
{
    d->checkActive();
    if (d->state != dsEdit && d->state != dsInsert) return;
    updateRecord();
    for (Field *f : d->fields)
        if (f->required() && f->fieldKind() == fkData && d->buffer.value(f->columnIndex()).isNull())
            throw core::DatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->displayLabel()));
    d->fire(BeforePost);
    const bool inserting = d->state == dsInsert;
    if (d->cachedUpdates) {
        Row &row = d->rows[d->cur];
        if (inserting) {
            row.values = d->pack(d->buffer);
            row.status = usInserted;
            row.applied = false;
        } else {
            if (row.status == usUnmodified || row.applied) {
                if (row.original.isEmpty()) row.original = row.values;
                row.status = usModified;
                row.applied = false;
            }
            row.values = d->pack(d->buffer);
        }
    } else {
        Row old = d->rows[d->cur];
        if (inserting) { old.status = usInserted; old.applied = false; old.original.clear(); }
        d->applyChange(inserting ? ukInsert : ukModify, old, d->buffer);   // may fetch more rows
        Row &row = d->rows[d->cur];
        row.values = d->pack(d->buffer);
        row.status = usUnmodified;
        row.original.clear();
    }
    d->rowsChanged();
    d->insertedAt = -1;
    d->modified = false;
    d->buffer.clear();
    d->setState(dsBrowse);
    d->computeCalcFields();
    d->recordChanged(nullptr);
    d->fire(AfterPost);
}

void Query::cancel()
{
    if (d->state != dsEdit && d->state != dsInsert) return;
    d->fire(BeforeCancel);
    const bool inserting = d->state == dsInsert;
    if (inserting && d->insertedAt >= 0) {
        d->rows.removeAt(d->insertedAt);
        d->rowsChanged();
        d->cur = d->beforeInsert;
        if (d->cur >= d->rows.size()) d->cur = int(d->rows.size()) - 1;
        if (d->cur < 0 && !d->rows.isEmpty()) d->cur = 0;
        d->eof = d->rows.isEmpty();
        d->bof = d->rows.isEmpty() || d->cur == 0;
    }
    d->insertedAt = -1;
    d->modified = false;
    d->buffer.clear();
    d->setState(dsBrowse);
    d->computeCalcFields();
    if (inserting) { d->dataSetChanged(); d->countChanged(); }
    else d->recordChanged(nullptr);
    d->fire(AfterCancel);
}

void Query::deleteRecord()
{
    d->checkActive();
    if (d->state == dsInsert) { cancel(); return; }
    if (isEmpty()) throw core::DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (d->state == dsEdit) checkBrowseMode();
    if (!canModify()) throw core::DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    d->fire(BeforeDelete);
    d->fire(BeforeScroll);
    Row row = d->rows[d->cur];
    if (d->cachedUpdates) {
        if (!(row.status == usInserted && !row.applied)) {
            if (row.original.isEmpty() && row.status != usInserted) row.original = row.values;
            if (row.status == usInserted && row.applied) row.original = row.values;
            row.status = usDeleted;
            row.applied = false;
            row.position = d->cur;
            d->deleted.append(row);
        }
    } else {
        d->applyChange(ukDelete, row, d->unpack(row.values));
    }
    d->rows.removeAt(d->cur);
    d->rowsChanged();
    if (d->cur >= d->rows.size()) {
        d->fetchTo(d->cur);
        if (d->cur >= d->rows.size()) d->cur = int(d->rows.size()) - 1;
    }
    d->eof = d->rows.isEmpty();
    d->bof = d->rows.isEmpty() || d->cur == 0;
    d->computeCalcFields();
    d->dataSetChanged();
    d->countChanged();
    d->fire(AfterDelete);
    d->fire(AfterScroll);
}

bool Query::modified() const { return d->modified; }

// ================================================================ live and cached updates

bool Query::requestLive() const { return d->requestLive; }
void Query::setRequestLive(bool on) { d->requestLive = on; }
bool Query::readOnly() const { return d->readOnly; }
void Query::setReadOnly(bool on) { d->readOnly = on; }
UpdateMode Query::updateMode() const { return d->updateMode; }
void Query::setUpdateMode(UpdateMode mode) { d->updateMode = mode; }
QString Query::updateTableName() const { return d->updateTable; }
void Query::setUpdateTableName(const QString &table) { d->updateTable = table; }
QStringList Query::keyFieldNames() const { return d->keyFields; }
void Query::setKeyFieldNames(const QStringList &keys) { d->keyFields = keys; }
bool Query::cachedUpdates() const { return d->cachedUpdates; }

void Query::setCachedUpdates(bool on)
{
    if (d->cachedUpdates == on) return;
    if (!on && active() && updatesPending()) cancelUpdates();
    d->cachedUpdates = on;
}

UpdateSql *Query::updateObject() const { return d->updateObject; }
void Query::setUpdateObject(UpdateSql *u)
{
    d->updateObject = u;
    if (u) u->setDataSet(this);
}

QStringList Query::Impl::keyColumns()
{
    if (!keyFields.isEmpty()) return keyFields;
    const QString table = tableName();
    if (table.isEmpty()) return {};
    if (cachedKeyTable.compare(table, Qt::CaseInsensitive) != 0) {
        cachedKey = usedDatabase ? usedDatabase->primaryKey(table) : QStringList();
        cachedKeyTable = table;
    }
    return cachedKey;
}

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
        if (kind != ukInsert) oldV[i] = coerceToFieldType(oldOf(oldRow, f->columnIndex()), f->dataType(), f->fieldName());
        if (kind != ukDelete) newV[i] = coerceToFieldType(newValues.value(f->columnIndex()), f->dataType(), f->fieldName());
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
    shape.reserve(4 * m + 2);
    shape.append(char('0' + int(kind))).append(char('0' + int(updateMode)));
    QVariantList values;
    bool anySet = false;
    for (int i = 0; i < m; ++i) {
        const int c = data[i]->columnIndex();
        shape.append(char(c & 0xFF)).append(char((c >> 8) & 0xFF));
        char set = '-';
        if (kind == ukInsert && !newV[i].isNull()) set = 'V';
        if (kind == ukModify && changed[i]) set = 'S';
        if (set != '-') { values << newV[i]; anySet = true; }
        shape.append(set);
    }
    if (kind == ukInsert && !anySet) throw core::DatabaseError(QStringLiteral("No values to insert"));
    if (kind == ukModify && !anySet) return 1;
    if (kind != ukInsert)
        for (int i = 0; i < m; ++i) {
            Field *f = data[i];
            bool use = false;
            switch (updateMode) {
            case upWhereAll: use = !f->isBlob(); break;
            case upWhereChanged: use = isKey(f) || (kind == ukModify && changed[i] && !f->isBlob()); break;
            case upWhereKeyOnly: use = isKey(f); break;
            }
            if (keys.isEmpty() && updateMode != upWhereAll && !f->isBlob()) use = true;
            char how = '-';
            if (use) how = oldV[i].isNull() ? 'N' : 'W';
            if (how == 'W') values << oldV[i];
            shape.append(how);
        }
    if (generatedTable != table) {
        generatedSql.clear();
        generatedTable = table;
    }
    QString sqlText = generatedSql.value(shape);
    if (sqlText.isEmpty()) {
        int n = 0;
        auto bindName = [&]() { return QStringLiteral(":P%1").arg(++n); };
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
            const QString w = where();
            sqlText = QStringLiteral("UPDATE %1 SET %2").arg(table, sets.join(QStringLiteral(", ")));
            if (!w.isEmpty()) sqlText += QStringLiteral(" WHERE ") + w;
        } else {
            const QString w = where();
            sqlText = QStringLiteral("DELETE FROM %1").arg(table);
            if (!w.isEmpty()) sqlText += QStringLiteral(" WHERE ") + w;
        }
        if (generatedSql.size() > 200) generatedSql.clear();
        generatedSql.insert(shape, sqlText);
    }
    const int affected = usedDatabase->executeGenerated(sqlText, values);
    if (affected == 0 && kind != ukInsert)
        raiseEngineError(core::engine::RecordChanged, QStringLiteral("Record changed by another user"));
    return affected;
}

int Query::Impl::applyChange(UpdateKind kind, const Row &oldRow, const QList<QVariant> &newValues)
{
    if (!usedDatabase) throw core::DatabaseError(QStringLiteral("Database not open"));
    if (updateObject && !updateObject->sql(kind).text().trimmed().isEmpty()) {
        Row temp = oldRow;
        temp.values = pack(newValues);
        if (temp.original.isEmpty() && !(oldRow.status == usInserted && !oldRow.applied)) temp.original = oldRow.values;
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
        if (!f && old) f = q->findField(name);
        if (!f) throw core::DatabaseError(QStringLiteral("Field '%1' not found").arg(fieldName));
        QVariant v;
        if (row) v = old ? oldOf(*row, f->columnIndex()) : valueOf(row->values, f->columnIndex());
        else v = old ? q->currentOldValue(*f) : q->currentValue(*f);
        values.insert(name, coerceToFieldType(v, f->dataType(), f->fieldName()));
    }
    return usedDatabase->execute(sqlText, values);
}

int Query::execForCurrentRow(const QString &sqlText)
{
    if (!d->usedDatabase) d->usedDatabase = d->resolve();
    return d->execForRow(sqlText, true);
}

void Query::applyUpdates()
{
    d->checkActive();
    if (!d->cachedUpdates) throw core::DatabaseError(QStringLiteral("Cached updates not enabled"));
    checkBrowseMode();
    if (!updatesPending()) return;
    Database *db = d->usedDatabase;
    db->finishStreaming();   // no rows arrive while the log is walked
    // In a transaction of our own a failed row rolls everything back and, when the handler
    // wants to go on, the whole apply starts again; so no statement needs a savepoint.
    const bool own = !db->inTransaction();
    const int savedCur = d->cur;
    QSet<quint64> skipped, appliedByHandler;
    QList<std::pair<bool, quint64>> done;   // (in the deleted list, row id)

    // Applies one row; returns false when the apply must start again.
    auto applyOne = [&](UpdateKind kind, int index, bool inDeleted) -> bool {
        for (;;) {
            Row &row = inDeleted ? d->deleted[index] : d->rows[index];
            const quint64 id = row.id;
            if (appliedByHandler.contains(id)) { done.append({inDeleted, id}); return true; }
            try {
                d->applyRow = &row;
                d->applyChange(kind, row, d->unpack(row.values));
                d->applyRow = nullptr;
                done.append({inDeleted, id});
                return true;
            } catch (const core::DatabaseError &e) {
                d->applyRow = nullptr;
                if (own) {
                    db->setStatementSavepoints(true);
                    try { db->rollback(); } catch (...) {}
                }
                UpdateAction action = uaFail;
                if (OnUpdateError) {
                    Row copy = inDeleted ? d->deleted[index] : d->rows[index];
                    if (!inDeleted) d->moveTo(index);
                    else d->applyRow = &copy;
                    try {
                        OnUpdateError(*this, e, kind, action);
                    } catch (...) {
                        d->applyRow = nullptr;
                        throw;
                    }
                    d->applyRow = nullptr;
                }
                switch (action) {
                case uaAbort: throw core::Abort();
                case uaSkip: skipped.insert(id); break;
                case uaApplied: appliedByHandler.insert(id); break;
                case uaRetry: break;
                case uaFail: default: throw;
                }
                if (own) return false;
                if (action == uaSkip) return true;
                if (action == uaApplied) { done.append({inDeleted, id}); return true; }
                // retry in the caller's transaction: the savepoint kept it usable
            }
        }
    };
    for (;;) {
        done.clear();
        bool again = false;
        try {
            if (own) {
                db->startTransaction();
                db->setStatementSavepoints(false);
            }
            for (int i = 0; i < d->deleted.size() && !again; ++i)
                if (!d->deleted[i].applied && !skipped.contains(d->deleted[i].id))
                    again = !applyOne(ukDelete, i, true);
            for (int i = 0; i < d->rows.size() && !again; ++i) {
                const Row &r = d->rows[i];
                if (r.applied || r.status == usUnmodified || skipped.contains(r.id)) continue;
                again = !applyOne(r.status == usInserted ? ukInsert : ukModify, i, false);
            }
            if (again) continue;   // rolled back already
            if (own) {
                db->setStatementSavepoints(true);
                db->commit();
            }
            break;
        } catch (...) {
            d->applyRow = nullptr;
            db->setStatementSavepoints(true);
            if (own && db->inTransaction()) {
                try { db->rollback(); } catch (...) {}
            }
            throw;
        }
    }
    // written: the database now holds these values
    QSet<quint64> doneRows, doneDeleted;
    for (const auto &dn : done) (dn.first ? doneDeleted : doneRows).insert(dn.second);
    for (Row &r : d->deleted)
        if (doneDeleted.contains(r.id)) r.applied = true;
    for (Row &r : d->rows)
        if (doneRows.contains(r.id)) {
            r.applied = true;
            r.original = r.values;
        }
    if (d->state == dsBrowse && savedCur >= 0 && savedCur < d->rows.size() && d->cur != savedCur) d->moveTo(savedCur);
}

void Query::commitUpdates()
{
    d->checkActive();
    checkBrowseMode();
    for (Row &r : d->rows) {
        r.status = usUnmodified;
        r.applied = false;
        r.original.clear();
    }
    d->deleted.clear();
}

void Query::cancelUpdates()
{
    d->checkActive();
    if (d->state == dsEdit || d->state == dsInsert) cancel();
    const quint64 curId = getBookmark().id;
    d->rowsChanged();
    // rows inserted and not written go away; changed rows get their old values back
    for (int i = int(d->rows.size()) - 1; i >= 0; --i) {
        Row &r = d->rows[i];
        if (r.applied || r.status == usUnmodified) continue;
        if (r.status == usInserted) { d->rows.removeAt(i); continue; }
        if (!r.original.isEmpty()) r.values = r.original;
        r.status = usUnmodified;
        r.original.clear();
    }
    QList<Row> keep;
    for (int i = int(d->deleted.size()) - 1; i >= 0; --i) {
        Row r = d->deleted[i];
        if (r.applied) { keep.prepend(r); continue; }
        r.values = r.original.isEmpty() ? r.values : r.original;
        r.status = usUnmodified;
        r.original.clear();
        d->rows.insert(qBound(0, r.position, int(d->rows.size())), r);
    }
    d->deleted = keep;
    int index = -1;
    for (int i = 0; i < d->rows.size(); ++i)
        if (d->rows[i].id == curId) { index = i; break; }
    d->cur = index >= 0 ? index : (d->rows.isEmpty() ? -1 : 0);
    d->bof = d->cur <= 0;
    d->eof = d->rows.isEmpty();
    d->computeCalcFields();
    d->dataSetChanged();
    d->countChanged();
}

void Query::revertRecord()
{
    d->checkActive();
    if (d->state == dsEdit || d->state == dsInsert) { cancel(); return; }
    if (d->cur < 0) return;
    Row &r = d->rows[d->cur];
    if (r.applied || r.status == usUnmodified) return;
    d->rowsChanged();
    if (r.status == usInserted) {
        d->rows.removeAt(d->cur);
        if (d->cur >= d->rows.size()) d->cur = int(d->rows.size()) - 1;
        d->eof = d->rows.isEmpty();
        d->dataSetChanged();
        d->countChanged();
        return;
    }
    if (!r.original.isEmpty()) r.values = r.original;
    r.status = usUnmodified;
    r.original.clear();
    d->recordChanged(nullptr);
}

bool Query::updatesPending() const
{
    for (int i = 0; i < d->rows.size(); ++i) {
        const Row &r = d->rows[i];
        if (d->state == dsInsert && i == d->insertedAt) continue;   // not posted yet
        if (r.status != usUnmodified && !r.applied) return true;
    }
    for (const Row &r : d->deleted)
        if (!r.applied) return true;
    return false;
}

UpdateStatus Query::updateStatus() const
{
    if (d->state == dsInsert) return usInserted;
    if (d->cur < 0 || d->cur >= d->rows.size()) return usUnmodified;
    return d->rows[d->cur].status;
}

// ================================================================ views

int Query::loadedRecordCount() const { return int(d->rows.size()); }

bool Query::Impl::runTotals()
{
    Database *db = usedDatabase;
    // Inside a transaction the statement would first read the whole list on the shared
    // connection, which is what the aggregate is there to spare.
    if (!db || !db->connected() || db->inTransaction() || db->isMaster()) return false;
    const Translation t = db::translate(sql.text(), db->backend());
    if (t.kind != Translation::Statement) return false;
    // the order of the rows changes no total, and sorting them would cost the aggregate most
    QString body = withoutOrderBy(t.sql).trimmed();
    while (body.endsWith(QLatin1Char(';'))) body = body.chopped(1).trimmed();
    QStringList names;
    for (int i = 0; i < columns.size(); ++i) names << QStringLiteral("c%1").arg(i);
    QString text = QStringLiteral("WITH dossaro_totals(%1) AS (%2) SELECT COUNT(*)").arg(names.join(u','), body);
    for (int c : std::as_const(totals.columns)) text += QStringLiteral(", SUM(c%1)").arg(c);
    text += QStringLiteral(" FROM dossaro_totals");
    try {
        QSqlQuery agg(db->connection());
        if (!paramCheck) {
            const QStringList hand = params.names();
            db->run(agg, text, [&](const QString &n) { return params.paramByName(n).boundValue(); }, true,
                    hand.isEmpty(), &hand);
        } else {
            db->run(agg, text, [&](const QString &n) { return paramValue(params, true, n); }, true);
        }
        if (!agg.next()) return false;
        totals.resultCount = agg.value(0).toLongLong();
        totals.resultSums.clear();
        for (int i = 0; i < totals.columns.size(); ++i) {
            const QVariant v = agg.value(i + 1);
            totals.resultSums.append(v.isNull() ? 0.0 : v.toDouble());
        }
    } catch (const core::Error &) {
        return false;   // a statement that cannot be wrapped: the footers read the rows
    }
    return true;
}

bool Query::totals(const QList<const Field *> &summed, qint64 *count, QList<double> *sums)
{
    if (!active() || d->state != dsBrowse) return false;
    QList<int> columns;
    for (const Field *f : summed) {
        if (!f || f->dataSet() != this || f->fieldKind() != fkData) return false;
        switch (f->dataType()) {
        case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
        case ftFloat: case ftCurrency: case ftBCD: break;
        default: return false;
        }
        columns.append(f->columnIndex());
    }
    Impl::Totals &t = d->totals;
    if (columns != t.columns) {
        const bool refused = t.refused;
        t = Impl::Totals();
        t.columns = columns;
        t.refused = refused && !d->fetchedAll;
    }
    if (!d->fetchedAll && !t.known && d->rows.size() < TotalsReadAhead) {
        // A list that ends within a few thousand rows is read: cheaper than a second pass of
        // the statement over its tables.
        d->fetchTo(TotalsReadAhead);   // one row more tells whether the result ends there
    }
    if (!d->fetchedAll && !t.known) {
        // The rows fetched so far must be the result's own for the aggregate to be counted
        // against them.
        if (t.refused || d->rowChanges > 0 || d->fetchedRows != d->rows.size() || !d->runTotals()) {
            t.refused = true;
            return false;
        }
        t.known = true;
        d->walkCurrent();
        t.fetchedSums = t.currentSums;
    }
    if (t.currentStale) d->walkCurrent();
    *count = d->rows.size();
    *sums = t.currentSums;
    if (!d->fetchedAll) {
        // the result's rows not fetched yet
        *count += t.resultCount - d->fetchedRows;
        for (int i = 0; i < sums->size(); ++i) (*sums)[i] += t.resultSums[i] - t.fetchedSums[i];
    }
    return true;
}
bool Query::allRecordsLoaded() const { return d->fetchedAll; }

void Query::fetchRows(int count)
{
    if (!active() || count <= 0) return;
    d->fetchTo(int(d->rows.size()) + count - 1);
}

int Query::currentRowIndex() const { return active() ? d->cur : -1; }

QVariant Query::rowValue(int row, const Field &f) const
{
    if (row < 0 || row >= d->rows.size()) return {};
    if (row == d->cur && (d->state == dsEdit || d->state == dsInsert)) return f.value();
    if (f.fieldKind() != fkData) {
        if (row == d->cur) return f.value();
        return {};
    }
    return coerceToFieldType(d->valueOf(d->rows[row].values, f.columnIndex()), f.dataType(), f.fieldName());
}

UpdateStatus Query::rowUpdateStatus(int row) const
{
    if (row < 0 || row >= d->rows.size()) return usUnmodified;
    return d->rows[row].status;
}

Bookmark Query::rowBookmark(int row) const
{
    if (row < 0 || row >= d->rows.size()) return {};
    return Bookmark{d->rows[row].id};
}

// ================================================================ field access

QVariant Query::currentValue(const Field &f) const
{
    if (f.fieldKind() == fkLookup) {
        Query *other = f.lookupDataSet();
        if (!other || !other->active()) return {};
        const QStringList keys = splitNames(f.keyFields());
        QVariantList vals;
        for (const QString &k : keys) {
            Field *kf = findField(k);
            if (!kf) return {};
            vals << kf->value();
        }
        if (vals.isEmpty()) return {};
        for (const QVariant &v : vals) if (v.isNull()) return {};
        return other->lookup(f.lookupKeyFields(), vals.size() == 1 ? vals.first() : QVariant(vals), f.lookupResultField());
    }
    if (f.fieldKind() == fkCalculated) return d->calcValues.value(&f);
    if (f.columnIndex() < 0) return {};
    return d->currentAt(f.columnIndex());
}

bool Query::currentValueAs(const Field &f, int wanted, QVariant *out) const
{
    const int c = f.columnIndex();
    if (f.fieldKind() == fkData && c >= 0 && !d->applyRow && d->state == dsBrowse && d->cur >= 0 && d->cur < d->rows.size())
        return d->store.valueAs(d->rows[d->cur].values, c, wanted, out);
    *out = currentValue(f);
    if (out->isNull()) {
        *out = QVariant();
        return true;
    }
    return out->typeId() == wanted;
}

const QVariant *Query::currentValuePointer(const Field &f) const
{
    if (f.fieldKind() != fkData) return nullptr;
    const int c = f.columnIndex();
    if (c < 0) return nullptr;
    if (!d->applyRow && (d->state == dsEdit || d->state == dsInsert))
        return c < d->buffer.size() ? &d->buffer.at(c) : nullptr;
    // rows keep their values packed: this pointer stays good until the next call
    d->scratch = d->currentAt(c);
    return d->scratch.isValid() ? &d->scratch : nullptr;
}

QVariant Query::currentOldValue(const Field &f) const
{
    if (f.fieldKind() != fkData || f.columnIndex() < 0) return {};
    if (d->applyRow) return d->oldOf(*d->applyRow, f.columnIndex());
    if (d->state == dsInsert) return {};
    if (d->cur < 0 || d->cur >= d->rows.size()) return {};
    return d->oldOf(d->rows[d->cur], f.columnIndex());
}

void Query::setCurrentValue(Field &f, const QVariant &v)
{
    if (f.fieldKind() == fkCalculated) {
        if (d->state != dsCalcFields && d->state != dsEdit && d->state != dsInsert)
            throw core::DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
        d->calcValues[&f] = v;
        return;
    }
    if (f.fieldKind() == fkLookup) throw core::DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f.fieldName()));
    if (d->state != dsEdit && d->state != dsInsert)
        throw core::DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    const int c = f.columnIndex();
    if (c < 0 || c >= d->buffer.size()) return;
    const QVariant before = d->buffer[c];
    d->buffer[c] = v;
    try {
        if (f.OnValidate) f.OnValidate(f);
    } catch (...) {
        d->buffer[c] = before;
        throw;
    }
    d->modified = true;
    if (f.OnChange) f.OnChange(f);
    d->recordChanged(&f);
}

void Query::notifyFieldChanged(Field *f) { d->recordChanged(f); }
void Query::notifyLayoutChanged() { if (active()) d->dataSetChanged(); }
Backend Query::backend() const { return d->backend(); }

} // namespace db
