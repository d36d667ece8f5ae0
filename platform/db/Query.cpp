#include "platform/db/Query.h"
#include "platform/db/Database.h"
#include "platform/db/UpdateSql.h"

namespace db {

struct Query::Impl { Lines sql; Params params; QList<Field*> fields; };

Query::Query(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {}
Query::~Query() = default;
QString Query::databaseName() const { return {}; }
void Query::setDatabaseName(const QString &name) {}
void Query::setDatabase(Database *database) {}
Database * Query::database() const { return nullptr; }
Database * Query::findDatabase() const { return nullptr; }
Lines & Query::sql() { return d->sql; }
const Lines & Query::sql() const { return d->sql; }
bool Query::paramCheck() const { return {}; }
void Query::setParamCheck(bool on) {}
Params & Query::params() { return d->params; }
Param & Query::paramByName(const QString &name) { return d->params.paramByName(name); }
int Query::paramCount() const { return {}; }
void Query::prepare() {}
void Query::unprepare() {}
bool Query::prepared() const { return {}; }
void Query::open() {}
void Query::close() {}
bool Query::active() const { return {}; }
void Query::execSql() {}
int Query::rowsAffected() const { return {}; }
void Query::refresh() {}
DataSetState Query::state() const { return {}; }
bool Query::isEmpty() const { return {}; }
int Query::recordCount() { return {}; }
int Query::recNo() const { return {}; }
void Query::setRecNo(int recNo) {}
bool Query::bof() const { return {}; }
bool Query::eof() const { return {}; }
void Query::first() {}
void Query::prior() {}
void Query::next() {}
void Query::last() {}
int Query::moveBy(int distance) { return {}; }
bool Query::locate(const QString &keyFields, const QVariant &keyValues, int options) { return {}; }
QVariant Query::lookup(const QString &keyFields, const QVariant &keyValues,
                    const QString &resultFields) { return {}; }
Bookmark Query::getBookmark() const { return {}; }
void Query::gotoBookmark(const Bookmark &b) {}
bool Query::bookmarkValid(const Bookmark &b) const { return {}; }
void Query::disableControls() {}
void Query::enableControls() {}
bool Query::controlsDisabled() const { return {}; }
void Query::addListener(DataSetListener *listener) {}
void Query::removeListener(DataSetListener *listener) {}
int Query::fieldCount() const { return {}; }
Field & Query::field(int index) { throw core::DatabaseError("not implemented"); }
Field * Query::findField(const QString &name) const { return nullptr; }
Field & Query::fieldByName(const QString &name) const { throw core::DatabaseError("not implemented"); }
QList<Field *> Query::fieldList() const { return {}; }
QStringList Query::fieldNames() const { return {}; }
Field & Query::addField(const QString &name, FieldType type, int size, FieldKind kind) { throw core::DatabaseError("not implemented"); }
void Query::removeField(Field *field) {}
void Query::clearFields() {}
void Query::moveField(Field *field, int newIndex) {}
void Query::append() {}
void Query::insert() {}
void Query::edit() {}
void Query::post() {}
void Query::cancel() {}
void Query::deleteRecord() {}
bool Query::modified() const { return {}; }
bool Query::canModify() const { return {}; }
void Query::checkBrowseMode() {}
void Query::updateRecord() {}
bool Query::requestLive() const { return {}; }
void Query::setRequestLive(bool on) {}
bool Query::readOnly() const { return {}; }
void Query::setReadOnly(bool on) {}
UpdateMode Query::updateMode() const { return {}; }
void Query::setUpdateMode(UpdateMode mode) {}
QString Query::updateTableName() const { return {}; }
void Query::setUpdateTableName(const QString &table) {}
QStringList Query::keyFieldNames() const { return {}; }
void Query::setKeyFieldNames(const QStringList &keys) {}
bool Query::cachedUpdates() const { return {}; }
void Query::setCachedUpdates(bool on) {}
UpdateSql * Query::updateObject() const { return nullptr; }
void Query::setUpdateObject(UpdateSql *u) {}
void Query::applyUpdates() {}
void Query::commitUpdates() {}
void Query::cancelUpdates() {}
void Query::revertRecord() {}
bool Query::updatesPending() const { return {}; }
UpdateStatus Query::updateStatus() const { return {}; }
QVariant Query::currentValue(const Field &f) const { return {}; }
QVariant Query::currentOldValue(const Field &f) const { return {}; }
void Query::setCurrentValue(Field &f, const QVariant &v) {}
void Query::notifyFieldChanged(Field *f) {}
void Query::notifyLayoutChanged() {}
Backend Query::backend() const { return {}; }
int Query::execForCurrentRow(const QString &sql) { return {}; }

} // namespace db
