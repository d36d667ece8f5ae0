#pragma once
// db::Query: the dataset of the system (the query that TZQQuery derives from).
//
// Usage:
//   db::Database database;                         // usually one per program
//   database.setAliasName("DossaroSQLLink");
//   database.setDatabaseName("DossaroSQLDataBase");
//   database.setParams({"DATABASE NAME=ZQArchive", "USER NAME=postgres"});
//   database.open();
//
//   db::Query q;
//   q.setDatabaseName("DossaroSQLDataBase");       // found in the registry of open databases
//   q.sql().add("SELECT * FROM SYS_USER WHERE USER_NAME = :NAME");
//   q.paramByName("NAME").setAsString(name);
//   q.open();                                      // state dsBrowse; first rows fetched only
//   for (q.first(); !q.eof(); q.next())
//       use(q.fieldByName("user_name").asString()); // field names case-insensitive
//
//   q.setRequestLive(true);                        // single-table SELECT: post writes the table
//   q.edit(); q.fieldByName("MEMO").setAsString("x"); q.post();
//
//   q.setCachedUpdates(true);                      // changes go to a log with old values
//   q.setUpdateObject(&updateSql);                 // statements with :FIELD / :OLD_FIELD
//   q.append(); ...; q.post(); q.applyUpdates(); q.commitUpdates();
//
//   q2.sql().setText("UPDATE T SET A = 1"); q2.execSql(); q2.rowsAffected();
//
// SQL is written in the system's dialect and translated for the backend (see Sql.h). With
// paramCheck() off, colons are literal and no parameters are parsed; parameters created by hand
// (params().createParam) are still bound to their :NAME.
//
// Data-aware controls follow the query through db::DataSetListener (DataSetListener.h); grids
// read rows without moving the cursor through loadedRecordCount() / rowValue() / fetchRows().
//
// Navigation: after open bof() is true; next() on the last row sets
// eof() and stays there; prior() on the first row sets bof(). Moving while editing posts the
// row first (after updateData of the listeners).
//
// Events are public std::function members: read one to keep it, assign to replace it, and call
// the kept one from the new one to chain. A Before... handler that raises (core::Abort for a
// silent stop) cancels the operation and keeps the state. Order:
//   open:    BeforeOpen, AfterOpen, AfterScroll          close: BeforeClose, AfterClose
//   append/insert: BeforeInsert, BeforeScroll, OnNewRecord, AfterInsert, AfterScroll
//   edit:    BeforeEdit, AfterEdit                        post:   BeforePost, AfterPost
//   cancel:  BeforeCancel, AfterCancel                    delete: BeforeDelete, BeforeScroll,
//            AfterDelete, AfterScroll
//   scroll:  BeforeScroll, AfterScroll                     apply errors: OnUpdateError
//
// Rows are fetched as navigation needs them; recordCount(), last() and locate() fetch the rest.
// Outside a transaction the open result is read on a connection of its own, so that statements
// run at once beside a long open list and a reopened list sees other users' commits; inside a
// transaction it is read on the database's connection, and any other statement first fetches
// the rest of it (see Database::openResult).

#include "platform/core/Exceptions.h"
#include "platform/db/DataSetListener.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Types.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>

namespace db {

class Database;
class UpdateSql;

using DataSetNotifyEvent = std::function<void(class Query &)>;
// OnUpdateError(dataSet, error, kind, action): set action to decide (default uaFail).
using UpdateErrorEvent =
    std::function<void(class Query &, const core::DatabaseError &, UpdateKind, UpdateAction &)>;

// A position in the dataset that stays valid while its row exists.
struct Bookmark {
    quint64 id = 0;
    bool isNull() const { return id == 0; }
    bool operator==(const Bookmark &) const = default;
};

enum LocateOption { loCaseInsensitive = 1, loPartialKey = 2 };

class Query : public QObject {
    Q_OBJECT
public:
    explicit Query(QObject *parent = nullptr);
    ~Query() override;

    // ---- where it runs
    QString databaseName() const;
    void setDatabaseName(const QString &name);   // resolved through Database::find at open
    void setDatabase(Database *database);        // or given directly
    Database *database() const;                  // resolved database (raises when none is open)
    Database *findDatabase() const;              // same, nullptr when none

    // ---- SQL and parameters
    Lines &sql();
    const Lines &sql() const;
    bool paramCheck() const;
    void setParamCheck(bool on);                 // off: colons literal, no parameters
    Params &params();
    Param &paramByName(const QString &name);     // raises core::DatabaseError when missing
    int paramCount() const;
    void prepare();
    void unprepare();
    bool prepared() const;

    // ---- open / close / execute
    void open();
    void close();
    bool active() const;                          // state not dsInactive / dsOpening
    void setActive(bool on) { on ? open() : close(); }
    void execSql();                               // statements that return no rows
    int rowsAffected() const;
    void refresh();                               // reread the rows, keep the position by key

    // ---- state and navigation
    DataSetState state() const;
    bool isEmpty() const;
    int recordCount();                            // fetches the rest
    int recNo() const;                            // 1-based; 0 without a current row
    void setRecNo(int recNo);
    bool bof() const;
    bool eof() const;
    void first();
    void prior();
    void next();
    void last();
    int moveBy(int distance);                     // returns the rows actually moved
    bool locate(const QString &keyFields, const QVariant &keyValues, int options = 0);
    QVariant lookup(const QString &keyFields, const QVariant &keyValues,
                    const QString &resultFields);  // without moving; invalid when not found

    Bookmark getBookmark() const;
    void gotoBookmark(const Bookmark &b);         // raises core::DatabaseError when invalid
    bool bookmarkValid(const Bookmark &b) const;
    void freeBookmark(Bookmark &b) { b = Bookmark{}; }

    // Nested: listeners hear nothing until the last enableControls().
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;
    void addListener(DataSetListener *listener);
    void removeListener(DataSetListener *listener);

    // ---- fields
    int fieldCount() const;
    Field &field(int index);                      // in field order
    Field *findField(const QString &name) const;  // case-insensitive; nullptr when missing
    Field &fieldByName(const QString &name) const;// raises core::DatabaseError "Field 'X' not found"
    QList<Field *> fieldList() const;
    QStringList fieldNames() const;
    // Persistent field defined before the open (also lookup/calculated fields).
    Field &addField(const QString &name, FieldType type, int size = 0, FieldKind kind = fkData);
    void removeField(Field *field);
    void clearFields();                           // inactive only
    void moveField(Field *field, int newIndex);
    QVariant fieldValue(const QString &name) const { return fieldByName(name).value(); }

    // ---- row operations
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();                          // "Delete"
    bool modified() const;                        // the row being edited has changes
    bool canModify() const;                       // live or cached updates, not read-only
    void checkBrowseMode();                       // post or cancel an edit (as navigation does)
    void updateRecord();                          // listeners' updateData

    // ---- live result and cached updates
    bool requestLive() const;
    void setRequestLive(bool on);
    bool readOnly() const;
    void setReadOnly(bool on);
    UpdateMode updateMode() const;
    void setUpdateMode(UpdateMode mode);
    // Table that live posting and generated DML write; empty = taken from the single-table SELECT.
    QString updateTableName() const;
    void setUpdateTableName(const QString &table);
    // Key columns for generated DML; empty = the table's primary key.
    QStringList keyFieldNames() const;
    void setKeyFieldNames(const QStringList &keys);

    bool cachedUpdates() const;
    void setCachedUpdates(bool on);              // switching off with pending changes cancels them
    UpdateSql *updateObject() const;
    void setUpdateObject(UpdateSql *u);
    // Applies every pending change in one transaction (all or nothing); applied rows are not
    // written again by a second apply. Update errors go to OnUpdateError.
    void applyUpdates();
    void commitUpdates();                        // clears the log
    void cancelUpdates();                        // reverts every unapplied change
    void revertRecord();                         // reverts the current row's change
    bool updatesPending() const;
    UpdateStatus updateStatus() const;           // of the current row

    // ---- events (see the top of this file)
    DataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    DataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    DataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    DataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    DataSetNotifyEvent OnNewRecord, OnCalcFields;
    UpdateErrorEvent OnUpdateError;

    // ---- for views over the rows (grids): rows fetched so far, 0-based
    int loadedRecordCount() const;
    bool allRecordsLoaded() const;
    void fetchRows(int count);                    // fetches up to `count` more rows
    int currentRowIndex() const;                  // -1 without a current row
    QVariant rowValue(int row, const Field &f) const;   // the row being edited shows its edit values
    UpdateStatus rowUpdateStatus(int row) const;
    Bookmark rowBookmark(int row) const;
    // Footer totals over every row of the dataset as it stands (changes made here included):
    // the count and the sum of each numeric data field (nulls count 0). A result of up to
    // TotalsReadAhead rows is read whole; of a longer one the rows not fetched yet are counted
    // once per open by one aggregate statement over the same SELECT and values, beside the
    // open list: on SQLite on the list's own connection, in its snapshot; on PostgreSQL on the
    // database's connection (a commit of another user in between counts there until the last
    // row is fetched; from then on the rows alone count). In browse state only; false where the
    // rows must be read instead: a field that is no numeric data field, a change here before the
    // first call, inside a transaction, a statement the aggregate cannot wrap. (A category of a
    // few thousand records is read whole; the first rows of a long list are few, so that its
    // footers cost it little memory.)
    static constexpr int TotalsReadAhead = 3000;
    bool totals(const QList<const Field *> &summed, qint64 *count, QList<double> *sums);
    // Whether totals() would answer from what the dataset holds, without a statement or
    // reading rows.
    bool totalsAtHand(const QList<const Field *> &summed) const;

    // ---- for Field and UpdateSql (internal)
    QVariant currentValue(const Field &f) const;
    // The current value of a data field for a reader that wants the variant type `wanted`:
    // true when `out` is final (null as an invalid QVariant, or of that type), false when it
    // still needs converting.
    bool currentValueAs(const Field &f, int wanted, QVariant *out) const;
    QVariant currentOldValue(const Field &f) const;
    // The stored value of a data field of the current record, without a copy (nullptr: none).
    const QVariant *currentValuePointer(const Field &f) const;
    void setCurrentValue(Field &f, const QVariant &v);
    void notifyFieldChanged(Field *f);
    void notifyLayoutChanged();                   // display properties changed
    Backend backend() const;
    // Runs a translated statement with parameters taken from the current row's values
    // (:FIELD new, :OLD_FIELD old) on this query's database. Returns rows affected.
    int execForCurrentRow(const QString &sql);

signals:
    void stateChanged(db::DataSetState state);

private:
    bool currentValueAsOtherwise(const Field &f, int wanted, QVariant *out) const;
    void startInsert(bool atEnd);
    void fetchAllRows();                          // the database needs the connection
    void releaseResult();                         // the database closes: rows left are given up
    void databaseDestroyed(Database *db);
    struct Impl;
    std::unique_ptr<Impl> d;
    friend class Database;
};

} // namespace db
