#pragma once
// How data-aware controls (data sources, field data links, grids) follow a Query.
//
// Register with Query::addListener(listener) and remove with removeListener() before the
// listener dies (a query that is destroyed first calls dataSetDestroyed()). Every call comes on
// the query's thread, after the change has happened. Between DisableControls() and the
// matching EnableControls() no call is made; the last EnableControls() then sends one
// dataSetChanged() (and stateChanged() when the state differs from the one the listeners saw).
//
//   dataSetChanged      the whole contents may differ: open, close, refresh, cancel of the cache,
//                       insert/delete of rows, EnableControls. Re-read everything.
//   stateChanged        the state changed (dsInactive/dsBrowse/dsEdit/dsInsert); "editing change"
//   recordChanged       a value of the current record changed; field = the field, or nullptr
//                       when the whole record changed (post, cancel, edit begun); "data change"
//   scrolled            the current record moved to another row (also MoveBy that stays put at
//                       BOF/EOF is not reported)
//   recordCountChanged  the number of known rows changed (rows fetched, appended, deleted)
//   updateData          before a post: write what the control holds into its field
//   dataSetDestroyed    the query is going away; forget it

namespace db {

class Query;
class Field;

class DataSetListener {
public:
    virtual ~DataSetListener() = default;
    virtual void dataSetChanged(Query &) {}
    virtual void stateChanged(Query &) {}
    virtual void recordChanged(Query &, Field *) {}
    virtual void scrolled(Query &) {}
    virtual void recordCountChanged(Query &) {}
    virtual void updateData(Query &) {}
    virtual void dataSetDestroyed(Query &) {}
};

} // namespace db
