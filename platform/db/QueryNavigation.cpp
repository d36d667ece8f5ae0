// The dataset's navigation: moving through the rows, locating and looking up, bookmarks, and
// the listeners that follow it.
#include "platform/db/QueryImpl.h"

namespace db {

// ================================================================ navigation

DataSetState Query::state() const { return d->state; }

// An open insert counts as a row before anything is read. Otherwise one row at most is fetched, so
// the question stays cheap on a large result.
bool Query::isEmpty() const
{
    if (!active()) return true;
    if (d->state == dsInsert) return false;
    d->fetchTo(0);
    return d->rows.isEmpty();
}

// Reads the result to its end, so the number is exact but the first call can be costly. A row
// being inserted is counted, since its placeholder already sits in `rows`.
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

// Record numbers start at 1 and `cur` at 0: from record 5 (`cur` 4), setRecNo(2) moves by 2 - 1 -
// 4 = -3 to index 1. A number beyond the rows stops at the nearest end and sets eof or bof, as
// moveBy does.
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
    // Taken after checkBrowseMode, because posting or cancelling there can itself change `cur`.
    // Listeners hear of a scroll when the index differs, while the scroll events fire either way.
    const int old = d->cur;
    d->fetchTo(0);
    if (!d->rows.isEmpty()) d->moveTo(0);
    d->bof = true;
    d->eof = d->rows.isEmpty();
    if (d->cur != old) d->scrolled();
    d->fire(AfterScroll);
}

// All rows must be fetched before the last index is known. eof is set at once, without a further
// next(), and bof stays false even when there is a single row.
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

// Returns the signed number of rows really moved. With three rows and `cur` 1, moveBy(5) reaches
// index 2, finds no index 3, sets eof and returns 1. Stepping onto the last row does not set eof;
// the attempt to pass it does.
int Query::moveBy(int distance)
{
    d->checkActive();
    checkBrowseMode();
    d->fire(BeforeScroll);
    int moved = 0;
    const int old = d->cur;
    if (distance > 0) {
        if (!d->eof) {
            // Asks for one row ahead at a time, so no more of the result is read than the move
            // needs.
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
    // Calculated fields are worked out once for the row where the move ends, not for the rows
    // passed on the way.
    if (d->cur != old) {
        d->computeCalcFields();
        d->scrolled();
    }
    d->fire(AfterScroll);
    return moved;
}

// Searches from the first row, not from the current one, and fetches as it goes. When nothing
// matches the cursor stays where it was, but a pending edit has already been posted or cancelled.
bool Query::locate(const QString &keyFieldNames, const QVariant &keyValues, int options)
{
    d->checkActive();
    checkBrowseMode();
    const QStringList names = splitNames(keyFieldNames);
    QList<Field *> fs;
    for (const QString &n : names) fs << &fieldByName(n);
    // A single key field takes `keyValues` as the value itself; several fields take a list in the
    // order of the names.
    const QVariantList values = names.size() == 1 ? QVariantList{keyValues} : keyValues.toList();
    if (values.size() != fs.size()) throw core::DatabaseError(QStringLiteral("Locate: key values do not match the key fields"));
    for (int i = 0;; ++i) {
        if (!d->fetchTo(i)) return false;
        bool all = true;
        for (int k = 0; k < fs.size() && all; ++k) {
            // A field that is not a data field has no stored value and compares as null, so it
            // matches a null key alone.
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

// Unlike locate this moves nothing, fires no events and leaves an open edit alone, comparing the
// stored rows rather than the edit buffer. Texts match whole and without regard to case. One
// result field gives its bare value, several give a list, and no match gives an empty value.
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

// The row's id is kept rather than its index, so the bookmark survives rows being inserted or
// removed before it.
Bookmark Query::getBookmark() const
{
    if (!active() || d->cur < 0 || d->cur >= d->rows.size()) return {};
    return Bookmark{d->rows[d->cur].id};
}

void Query::gotoBookmark(const Bookmark &b)
{
    d->checkActive();
    // Searching the fetched rows is enough, since a row gets its id when it is fetched or
    // inserted. The search comes before checkBrowseMode so that an unknown bookmark throws while a
    // pending edit is still open.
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

// Calls nest: each needs its own enableControls before listeners are told anything again.
void Query::disableControls() { ++d->disableCount; }

void Query::enableControls()
{
    if (d->disableCount == 0) return;
    if (--d->disableCount > 0) return;
    // Listeners hear of the state once, and just when it differs from the last one they were told:
    // browse to edit and back to browse sends nothing here. The full dataSetChanged below makes up
    // for the separate notices that were held back.
    if (d->notifiedState != d->state) {
        d->notifiedState = d->state;
        d->notify([&](DataSetListener *l) { l->stateChanged(*this); });
    }
    d->pendingChange = false;
    d->dataSetChanged();
}

bool Query::controlsDisabled() const { return d->disableCount > 0; }
// Adding a listener twice keeps one entry. Removal is possible during a notification, because
// notify walks a copy and checks the list before each call.
void Query::addListener(DataSetListener *l) { if (l && !d->listeners.contains(l)) d->listeners.append(l); }
void Query::removeListener(DataSetListener *l) { d->listeners.removeAll(l); }

} // namespace db
