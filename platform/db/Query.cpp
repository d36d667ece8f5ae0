// The dataset: set-up, open and close, fields, the views of the rows and field access.
#include "platform/db/QueryImpl.h"

#include <QSet>
#include <QSqlQuery>

namespace db {

// ================================================================ construction

Query::Query(QObject *parent) : QObject(parent), d(std::make_unique<Impl>(this))
{
    // Runs when the statement text changes. Parameters whose names remain keep their values; with
    // paramCheck off the list is left alone, because it then holds parameters created by hand.
    d->sql.onChange = [this] {
        d->tableDirty = true;
        if (d->paramCheck) d->params.rebuild(parameterNames(d->sql.text()));
        d->prepared = false;
    };
}

Query::~Query()
{
    // The cursor is finished first, while the database is still known; an exception must not leave
    // a destructor, so a failure here is dropped.
    try { d->finishCursor(); } catch (...) {}
    if (d->usedDatabase) d->usedDatabase->unregisterQuery(this);
    // A copy, because a listener may take itself off the list while it is being told.
    const QList<DataSetListener *> ls = d->listeners;
    for (DataSetListener *l : ls) l->dataSetDestroyed(*this);
    qDeleteAll(d->fields);
}

QString Query::databaseName() const { return d->database ? d->database->databaseName() : d->databaseName; }
// Dropping the pointer makes findDatabase() go by the name again. Setting a null database works
// the other way and keeps the last name.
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
    // Switching the check off discards the parameters with their values, so parameters for an
    // unchecked statement have to be created after this call.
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

void Query::open()
{
    if (active()) return;
    // Fired before the database and the text are read, so a handler can still change both.
    d->fire(BeforeOpen);
    Database *db = d->resolve();
    if (!db->connected()) db->open();
    d->setState(dsOpening);
    try {
        // Remembered apart from the configured database, which may be changed while the query is
        // open; databaseDestroyed() and the destructor go by this one.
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
                // When two tables share a column name, the table listed first keeps its width.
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
                // A column "custname" takes the first spelling found in the text, such as
                // "CustName". One that the text does not name, as with SELECT *, gets upper case.
                for (const QString &s : spelled)
                    if (s.compare(c.name, Qt::CaseInsensitive) == 0) { spelling = s; break; }
                c.name = spelling.isEmpty() ? c.name.toUpper() : spelling;
                if (c.type == ftString) c.size = widths.value(c.name.toUpper());
            }
        }
        // Set after the names are settled and before the first fetch, because the rows are stored
        // by this column layout.
        d->store.setColumns(d->columns);
        // fields
        if (d->persistentFields || (d->refreshing && !d->fields.isEmpty())) {
            // Existing field objects are bound again by name, so pointers held outside stay good
            // and the order of the result columns does not matter. Lookup and calculated fields
            // are passed over; a data field without a column makes the open fail.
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
        // Reads up to the first row, which is enough to place the cursor; further rows are fetched
        // on demand.
        d->fetchTo(0);
    } catch (...) {
        // Undoes a half-finished open: the cursor is finished, rows and automatic fields are
        // dropped and the state returns to inactive before the error goes on, so the caller can
        // correct the cause and open again.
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
    // Calculated values are filled before the switch to browse state and the notices, so listeners
    // that read fields at once find them.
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
        // Marks the result as complete, so that nothing tries to fetch from the lost connection.
        // BeforeClose and AfterClose are not fired on this path.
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
        // Closing discards an unfinished edit. An insert has already put a row in the list and it
        // is taken out again; changed values sit in the edit buffer and are not written back.
        if (d->insertedAt >= 0) d->rows.removeAt(d->insertedAt);
        d->insertedAt = -1;
        d->rowsChanged();
    }
    d->finishCursor();
    d->clearRows();
    // During refresh() the fields survive, since open() binds them to the new result.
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
        // A text that does not translate to a plain statement, or whose translation carries a
        // further ALTER TABLE, goes to the database whole and without parameters. The rest runs
        // here, where colons stay literal apart from parameters created by hand.
        const Translation t = db::translate(text, db->backend());
        if (t.kind != Translation::Statement || t.sql.contains(QLatin1String("; ALTER TABLE"))) {
            d->rowsAffected = db->execute(text);
            return;
        }
        // Six characters hold the whole of CREATE but also what follows the shorter words: "DROP
        // TABLE" gives "DROP T", which is why those two are compared by their start.
        const QString head = text.trimmed().left(6).toUpper();
        if (head == QLatin1String("CREATE") || head.startsWith(QLatin1String("ALTER")) || head.startsWith(QLatin1String("DROP")))
            db->schemaChanged();
        db->beforeExclusiveStatement(text);
        const QStringList names = d->params.names();
        db->retried([&] {
            QSqlQuery q(db->connection());
            db->run(q, t.sql, [&](const QString &n) { return d->params.paramByName(n).boundValue(); }, true,
                    names.isEmpty(), &names);
            d->rowsAffected = q.numRowsAffected();
            q.finish();
        });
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
    // Rereading drops the rows in memory and with them the updates not yet sent.
    if (updatesPending()) throw core::DatabaseError(QStringLiteral("Cannot refresh while cached updates are pending"));
    // come back to the same row: by its key when the table has one, else by its number
    QStringList keys;
    try { keys = d->keyColumns(); } catch (const core::Error &) {}
    QVariantList keyValues;
    // A key column without a field adds no value. The list is then shorter than the keys, and the
    // size test below turns to the record number instead.
    for (const QString &k : keys)
        if (Field *f = findField(k)) keyValues << f->value();
    const int recno = recNo();
    // reread without the open, close and scroll events, keeping the fields that controls hold
    struct Quiet {
        Query *q;
        DataSetNotifyEvent saved[6];
        explicit Quiet(Query *query) : q(query)
        {
            // Both arrays name the events in the same order; saved[i] finds its way back by that
            // order alone. Restoring in the destructor also covers a close or open that raises.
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
        // Has to be set before close(), which would otherwise delete the automatic fields.
        d->refreshing = true;
        close();
        open();
        d->refreshing = false;
        bool found = false;
        if (!keys.isEmpty() && keyValues.size() == keys.size()) {
            // Fetches as it compares, so the search need not read the whole result first; a key
            // that is gone costs reading it to the end.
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
        // With record 8 and five rows left, fetchTo(7) fails and the cursor goes to the last row,
        // index 4.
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
    // When the result has two columns of one name, the first in the list is found; the other can
    // be reached by index.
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
    // Automatic and defined fields do not mix: the first defined field clears what is there, and
    // the flag set below makes open() bind by name instead of creating fields.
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
    // Deletes the field only when it was in this query's list. Removing the last one returns to
    // automatic fields at the next open.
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
    // Clamped, so index 10 among four fields means the last place, 3. Moving changes the order of
    // the list alone; values are read by column index.
    newIndex = qBound(0, newIndex, int(d->fields.size()) - 1);
    if (from == newIndex) return;
    d->fields.move(from, newIndex);
    notifyLayoutChanged();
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
    // Columns are renamed by position, so repeated names in the result do not clash. With three
    // columns and a sum over the last, the text reads WITH dossaro_totals(c0,c1,c2) AS (...)
    // SELECT COUNT(*), SUM(c2) FROM dossaro_totals.
    QStringList names;
    for (int i = 0; i < columns.size(); ++i) names << QStringLiteral("c%1").arg(i);
    QString text = QStringLiteral("WITH dossaro_totals(%1) AS (%2) SELECT COUNT(*)").arg(names.join(u','), body);
    for (int c : std::as_const(totals.columns)) text += QStringLiteral(", SUM(c%1)").arg(c);
    text += QStringLiteral(" FROM dossaro_totals");
    const QStringList hand = params.names();
    const std::function<QVariant(const QString &)> value = [&](const QString &n) {
        return paramCheck ? paramValue(params, true, n) : params.paramByName(n).boundValue();
    };
    const bool literal = !paramCheck && hand.isEmpty();
    const QStringList *only = paramCheck ? nullptr : &hand;
    QVariantList row;
    try {
        // SQLite counts on the list's own connection, in the list's snapshot and with the pages
        // it has cached already; elsewhere the statement runs on the database's connection
        if (std::unique_ptr<ResultStream> beside = db->openBeside(q, text, value, literal, only)) {
            RowBuilder b;
            b.setColumns(beside->columns());
            PackedValues packed;
            if (!beside->fetch(b, &packed)) return false;
            // Column 0 is the count and the sums follow, hence one value more than there are
            // summed columns.
            for (int i = 0; i <= totals.columns.size(); ++i) row.append(b.value(packed, i));
        } else {
            QSqlQuery agg(db->connection());
            db->run(agg, text, value, true, literal, only);
            if (!agg.next()) return false;
            for (int i = 0; i <= totals.columns.size(); ++i) row.append(agg.value(i));
        }
    } catch (const core::Error &) {
        return false;   // a statement that cannot be wrapped: the footers read the rows
    }
    totals.resultCount = row.at(0).toLongLong();
    totals.resultSums.clear();
    for (int i = 0; i < totals.columns.size(); ++i) {
        // SQL gives null for a sum over no values; it counts as 0 here.
        const QVariant &v = row.at(i + 1);
        totals.resultSums.append(v.isNull() ? 0.0 : v.toDouble());
    }
    return true;
}

bool Query::totalsAtHand(const QList<const Field *> &summed) const
{
    if (!active() || d->state != dsBrowse) return false;
    if (d->fetchedAll) return true;
    if (!d->totals.known || d->totals.columns.size() != summed.size()) return false;
    for (int i = 0; i < summed.size(); ++i)
        if (!summed[i] || summed[i]->columnIndex() != d->totals.columns[i]) return false;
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
    // Other columns need new sums, so the cache starts over. An earlier refusal carries over while
    // rows are still missing and is forgotten once the result is complete.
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
            // Remembered, so later calls give up at once instead of trying the aggregate again
            // while the result is incomplete.
            t.refused = true;
            return false;
        }
        t.known = true;
        d->walkCurrent();
        // Taken while the rows in memory are still the result's own, this is the part of the
        // aggregate that those rows account for; the sums below subtract it and start from the
        // present values.
        t.fetchedSums = t.currentSums;
    }
    if (t.currentStale) d->walkCurrent();
    *count = d->rows.size();
    *sums = t.currentSums;
    // Example: the result has 1000 rows, 200 are fetched and one was inserted since, so the list
    // holds 201 and the count is 201 + 1000 - 200 = 1001. The sums follow the same pattern, which
    // lets local edits show without a new statement.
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
    // fetchTo() takes a row index: with 50 rows loaded and 20 more wanted it is asked for index
    // 69.
    d->fetchTo(int(d->rows.size()) + count - 1);
}

int Query::currentRowIndex() const { return active() ? d->cur : -1; }

namespace {
// The value of a lookup field for a row whose key fields give `keyValue`.
template <typename KeyValue>
QVariant lookupValue(const Query &q, const Field &f, KeyValue keyValue)
{
    Query *other = f.lookupDataSet();
    if (!other || !other->active()) return {};
    const QStringList keys = splitNames(f.keyFields());
    QVariantList vals;
    for (const QString &k : keys) {
        const Field *kf = q.findField(k);
        if (!kf) return {};
        vals << keyValue(*kf);
    }
    if (vals.isEmpty()) return {};
    for (const QVariant &v : vals) if (v.isNull()) return {};
    return other->lookup(f.lookupKeyFields(), vals.size() == 1 ? vals.first() : QVariant(vals), f.lookupResultField());
}
} // namespace

QVariant Query::rowValue(int row, const Field &f) const
{
    if (row < 0 || row >= d->rows.size()) return {};
    // The row being edited has its new values in the edit buffer, which value() reads and the
    // stored row does not have yet.
    if (row == d->cur && (d->state == dsEdit || d->state == dsInsert)) return f.value();
    // The key fields are read from the same row by calling back into this method, so the lookup
    // follows that row and not the cursor.
    if (f.fieldKind() == fkLookup && row != d->cur)
        return lookupValue(*this, f, [&](const Field &key) { return rowValue(row, key); });
    // Calculated values are kept for the current row alone, so for other rows they are null.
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
    if (f.fieldKind() == fkLookup) return lookupValue(*this, f, [](const Field &key) { return key.value(); });
    if (f.fieldKind() == fkCalculated) return d->calcValues.value(&f);
    if (f.columnIndex() < 0) return {};
    return d->currentAt(f.columnIndex());
}

// currentValueAs() of a value that is not in a fetched row (an edit, a lookup, a calculated
// field), apart from the common path so that that path keeps no temporaries of its own.
Q_NEVER_INLINE bool Query::currentValueAsOtherwise(const Field &f, int wanted, QVariant *out) const
{
    *out = currentValue(f);
    // Null counts as delivered whatever type was wanted. Otherwise false leaves the value in out,
    // and Field::value() converts it from there.
    if (out->isNull()) {
        *out = QVariant();
        return true;
    }
    return out->typeId() == wanted;
}

bool Query::currentValueAs(const Field &f, int wanted, QVariant *out) const
{
    const int c = f.columnIndex();
    // Serves a data field of a fetched row in browse state. While editing, while a row is being
    // applied or with the cursor on no row, the value has to come from currentValue().
    if (f.fieldKind() == fkData && c >= 0 && !d->applyRow && d->state == dsBrowse && d->cur >= 0 && d->cur < d->rows.size())
        return d->store.valueAs(d->rows.at(d->cur).values, c, wanted, out, f.textScratch());
    return currentValueAsOtherwise(f, wanted, out);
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
    // A row being applied takes precedence over the cursor and the state, so its own old values
    // are read.
    if (d->applyRow) return d->oldOf(*d->applyRow, f.columnIndex());
    if (d->state == dsInsert) return {};
    if (d->cur < 0 || d->cur >= d->rows.size()) return {};
    return d->oldOf(d->rows[d->cur], f.columnIndex());
}

void Query::setCurrentValue(Field &f, const QVariant &v)
{
    // Calculated values bypass the buffer: no validation, no change event, and the record is not
    // marked as modified. Besides the two edit states they may be written in dsCalcFields.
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
    // The new value goes into the buffer before OnValidate, so a handler that reads the field sees
    // what is to be checked. If it raises, the old value is put back and the modified flag stays
    // as it was.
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
    // Comes after OnChange, so listeners also see what that handler wrote to other fields.
    d->recordChanged(&f);
}

void Query::notifyFieldChanged(Field *f) { d->recordChanged(f); }
// Layout changes made while the dataset is closed are not announced; open() sends its own notice.
void Query::notifyLayoutChanged() { if (active()) d->dataSetChanged(); }
Backend Query::backend() const { return d->backend(); }

} // namespace db
