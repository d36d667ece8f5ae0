// The dataset's changes: editing, inserting, posting, cancelling and deleting rows, written at
// once or kept as cached updates until they are applied.
#include "platform/db/QueryImpl.h"

#include <QSet>

namespace db {

// ================================================================ row operations

bool Query::canModify() const
{
    if (!active() || d->readOnly) return false;
    // Cached changes stay in memory until applied, so they need neither a live request nor a known
    // table.
    if (d->cachedUpdates) return true;
    if (!d->requestLive) return false;
    // Writing at once needs something to write with: an update object or a table name for the
    // generated statements.
    return d->updateObject || !d->tableName().isEmpty();
}

// Lets listeners hand over values they still hold before the buffer is checked or posted. While
// controls are disabled, notify holds this call back.
void Query::updateRecord()
{
    if (d->state != dsEdit && d->state != dsInsert) return;
    d->notify([&](DataSetListener *l) { l->updateData(*this); });
}

void Query::checkBrowseMode()
{
    d->checkActive();
    if (d->state == dsEdit || d->state == dsInsert) {
        // Must come before `modified` is read, because a listener handing over its value may be
        // what sets it. If post throws, the edit stays open and the caller goes no further.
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
    // With no row to edit, editing starts a new one. The check also fetches the first row if none
    // has been read yet.
    if (isEmpty()) { insert(); return; }
    d->fire(BeforeEdit);
    // Editing works on this unpacked copy. The row itself stays untouched until post, so cancel
    // has nothing to restore in it.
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
    // An appended row has to follow the last row of the result, so everything is read first; an
    // insert needs no more than the first row.
    if (atEnd)
        d->fetchAll();
    else
        d->fetchTo(0);
    // With five rows and `cur` 2, insert puts the new row at 2 and append at 5. In an empty
    // dataset both put it at 0.
    const int at = atEnd || d->cur < 0 ? int(d->rows.size()) : d->cur;
    Row r;
    r.id = nextRowId();
    r.status = usInserted;
    // One null per result column. The placeholder row gets the same nulls and holds the place in
    // `rows`, while the values entered go to the buffer until post.
    d->buffer = QList<QVariant>(d->columns.size());
    r.values = d->pack(d->buffer);
    // Remembered so that cancel, or a failing OnNewRecord, can return to the row left here.
    d->beforeInsert = d->cur;
    d->rows.insert(at, r);
    d->rowsChanged();
    d->insertedAt = at;
    d->cur = at;
    d->bof = d->eof = false;
    // The insert state comes before OnNewRecord so that the handler already sees the new row's
    // buffer as the current values.
    d->setState(dsInsert);
    try {
        d->calcValues.clear();
        if (OnNewRecord) OnNewRecord(*this);
    } catch (...) {
        // Takes the placeholder out again so that a handler that throws leaves no half-made row
        // behind.
        d->rows.removeAt(at);
        d->rowsChanged();
        d->insertedAt = -1;
        d->cur = d->beforeInsert;
        d->setState(dsBrowse);
        d->dataSetChanged();
        throw;
    }
    // Values set by OnNewRecord do not count as the user's changes: a new row left without further
    // input is cancelled by checkBrowseMode, not posted.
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
    // Comes before the check for required fields so that values still held by listeners are
    // counted. If the check throws, the dataset stays in edit or insert and the buffer is kept.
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
            // The first edit saves the values as read and later ones keep them: A changed to B and
            // then to C still has A as its original. A new row not yet applied skips this and
            // stays inserted, so it is later written by one INSERT with its latest values.
            if (row.status == usUnmodified || row.applied) {
                if (row.original.isEmpty()) row.original = row.values;
                row.status = usModified;
                row.applied = false;
            }
            row.values = d->pack(d->buffer);
        }
    } else {
        // A copy, because applyChange can fetch more rows, and a growing `rows` may move its
        // elements. The reference is taken afresh afterwards for the same reason.
        Row old = d->rows[d->cur];
        // Marks the row as having no old values, so oldOf gives null for each column.
        if (inserting) { old.status = usInserted; old.applied = false; old.original.clear(); }
        // A failure leaves the state, the row and the buffer as they were, so the user can correct
        // the values and post again.
        d->applyChange(inserting ? ukInsert : ukModify, old, d->buffer);   // may fetch more rows
        Row &row = d->rows[d->cur];
        row.values = d->pack(d->buffer);
        // The database has the values now, so the row becomes an ordinary one with nothing to
        // undo.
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
    // The placeholder leaves `rows`, and the cursor returns to the row that was current before the
    // insert.
    if (inserting && d->insertedAt >= 0) {
        d->rows.removeAt(d->insertedAt);
        d->rowsChanged();
        d->cur = d->beforeInsert;
        // Keeps the cursor on an existing row, or at -1 when none is left.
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

// Deleting a row that is still being inserted just cancels it. An open edit is posted or cancelled
// first, so that the row deleted below is the settled one.
void Query::deleteRecord()
{
    d->checkActive();
    if (d->state == dsInsert) { cancel(); return; }
    if (isEmpty()) throw core::DatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (d->state == dsEdit) checkBrowseMode();
    if (!canModify()) throw core::DatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    d->fire(BeforeDelete);
    d->fire(BeforeScroll);
    // Copied because applyChange may fetch rows and because the entry is removed from `rows`
    // below.
    Row row = d->rows[d->cur];
    if (d->cachedUpdates) {
        // A new row that was never written is unknown to the database, so it disappears without an
        // entry in the deleted list.
        if (!(row.status == usInserted && !row.applied)) {
            // `original` must hold what the database has, since the DELETE compares against it.
            // For a plain row or an applied insert that is the current values; a changed row
            // already carries its own.
            if (row.original.isEmpty() && row.status != usInserted) row.original = row.values;
            if (row.status == usInserted && row.applied) row.original = row.values;
            row.status = usDeleted;
            row.applied = false;
            // The index at the moment of deletion, from which cancelUpdates puts the row back.
            row.position = d->cur;
            d->deleted.append(row);
        }
    } else {
        // Runs before the row is taken out, so a failed delete leaves it in place.
        d->applyChange(ukDelete, row, d->unpack(row.values));
    }
    d->rows.removeAt(d->cur);
    d->rowsChanged();
    // The last fetched row was deleted, so the next one is read to take its place. With five rows
    // fetched and `cur` 4, fetchTo(4) looks for another; if the result has ended the cursor goes
    // back to 3.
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
    // Switching the cache off throws pending changes away; it does not write them.
    if (!on && active() && updatesPending()) cancelUpdates();
    d->cachedUpdates = on;
}

UpdateSql *Query::updateObject() const { return d->updateObject; }
// The object is not owned. It is held by a QPointer, so once it is destroyed the generated
// statements are used again.
void Query::setUpdateObject(UpdateSql *u)
{
    d->updateObject = u;
    if (u) u->setDataSet(this);
}

// Writes the pending deletes, then the changed and inserted rows, and marks them as applied once
// all have gone through. The marks stay until commitUpdates clears them.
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
    // These two outlast a restart, so a handler's answer for a row is not asked for again. `done`
    // is per pass and starts empty each time.
    QSet<quint64> skipped, appliedByHandler;
    QList<std::pair<bool, quint64>> done;   // (in the deleted list, row id)

    // Applies one row; returns false when the apply must start again.
    auto applyOne = [&](UpdateKind kind, int index, bool inDeleted) -> bool {
        // Repeats just for a retry inside the caller's transaction; each other outcome leaves the
        // loop.
        for (;;) {
            Row &row = inDeleted ? d->deleted[index] : d->rows[index];
            const quint64 id = row.id;
            // The handler has dealt with this row, so it counts as written without a statement.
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
                    // Our transaction is rolled back before the handler runs, so what the handler
                    // writes is not undone with it.
                    db->setStatementSavepoints(true);
                    try { db->rollback(); } catch (...) {}
                }
                // Without a handler, or when it leaves the action alone, the error is passed on.
                UpdateAction action = uaFail;
                if (OnUpdateError) {
                    // The handler should see the failing row as current. A row in `rows` is made
                    // so by moving there; a deleted one has no index, so `applyRow` points at this
                    // copy, which currentAt reads first.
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
                // The rollback undid the earlier rows too, so whatever the handler answered, the
                // pass begins again.
                if (own) return false;
                if (action == uaSkip) return true;
                if (action == uaApplied) { done.append({inDeleted, id}); return true; }
                // retry in the caller's transaction: the savepoint kept it usable
            }
        }
    };
    for (;;) {
        // With rows A, B and C where B fails and is skipped, the rollback also undoes A. The
        // second pass writes A again, passes over B and writes C.
        done.clear();
        bool again = false;
        try {
            if (own) {
                db->startTransaction();
                db->setStatementSavepoints(false);
            }
            // Deletes go first, so a new row may take over the key of a deleted one.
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
            // Leaves no trace of the attempt: no row being applied, savepoints back on, and our
            // transaction ended unless applyOne has already rolled it back.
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
            // The written values become the old ones, so the next edit is compared with what was
            // written.
            r.original = r.values;
        }
    // Showing a failed row to the handler may have moved the cursor, so the former row is made
    // current again.
    if (d->state == dsBrowse && savedCur >= 0 && savedCur < d->rows.size() && d->cur != savedCur) d->moveTo(savedCur);
}

// Writes nothing: it forgets the change log and keeps the rows as they are. Changes not yet
// applied lose their mark as well, so applyUpdates has to come first.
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
    // The id is kept because removing and restoring rows shifts the indexes.
    const quint64 curId = getBookmark().id;
    d->rowsChanged();
    // rows inserted and not written go away; changed rows get their old values back
    for (int i = int(d->rows.size()) - 1; i >= 0; --i) {
        Row &r = d->rows[i];
        if (r.applied || r.status == usUnmodified) continue;
        // Walking from the end keeps the indexes still to be visited valid when a row is removed.
        if (r.status == usInserted) { d->rows.removeAt(i); continue; }
        if (!r.original.isEmpty()) r.values = r.original;
        r.status = usUnmodified;
        r.original.clear();
    }
    QList<Row> keep;
    // Each position was taken when its row was deleted, so deletions are undone in reverse. From
    // A, B, C, deleting A and then B records 0 both times; putting back B and then A gives A, B, C
    // again.
    for (int i = int(d->deleted.size()) - 1; i >= 0; --i) {
        Row r = d->deleted[i];
        // A delete already written stays in the list, as there is nothing here to bring back.
        if (r.applied) { keep.prepend(r); continue; }
        // A row that was changed before it was deleted returns with its values from before the
        // change.
        r.values = r.original.isEmpty() ? r.values : r.original;
        r.status = usUnmodified;
        r.original.clear();
        // The position is clamped because new rows removed above may have left the list shorter
        // than it was.
        d->rows.insert(qBound(0, r.position, int(d->rows.size())), r);
    }
    d->deleted = keep;
    int index = -1;
    for (int i = 0; i < d->rows.size(); ++i)
        if (d->rows[i].id == curId) { index = i; break; }
    // If the current row was a new one that has just gone, the first row becomes current.
    d->cur = index >= 0 ? index : (d->rows.isEmpty() ? -1 : 0);
    d->bof = d->cur <= 0;
    d->eof = d->rows.isEmpty();
    d->computeCalcFields();
    d->dataSetChanged();
    d->countChanged();
}

// Undoes the current row's pending change alone. An open edit is just cancelled, and an applied
// row is left alone because its change has been written.
void Query::revertRecord()
{
    d->checkActive();
    if (d->state == dsEdit || d->state == dsInsert) { cancel(); return; }
    if (d->cur < 0) return;
    Row &r = d->rows[d->cur];
    if (r.applied || r.status == usUnmodified) return;
    d->rowsChanged();
    // A new row that was never written has no earlier values to return to, so it is removed.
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
        // The placeholder is marked inserted from the start but becomes a pending change when it
        // is posted.
        if (d->state == dsInsert && i == d->insertedAt) continue;   // not posted yet
        if (r.status != usUnmodified && !r.applied) return true;
    }
    for (const Row &r : d->deleted)
        if (!r.applied) return true;
    return false;
}

// The status outlives applyUpdates: a written change still reports as modified until commitUpdates
// resets it.
UpdateStatus Query::updateStatus() const
{
    if (d->state == dsInsert) return usInserted;
    if (d->cur < 0 || d->cur >= d->rows.size()) return usUnmodified;
    return d->rows[d->cur].status;
}

} // namespace db
