#include "platform/db/Database.h"

#include "platform/db/Query.h"
#include "platform/db/Sql.h"

namespace db {

Database::Database(QObject *parent) : QObject(parent) {}
Database::~Database() = default;
void Database::setAliasName(const QString &alias) { m_aliasName = alias; }
void Database::setDatabaseName(const QString &name) { m_databaseName = name; }
void Database::setParams(const QStringList &lines) { m_params = lines; }
QString Database::param(const QString &) const { return {}; }
void Database::setParam(const QString &, const QString &) {}
void Database::open() {}
void Database::close() {}
void Database::startTransaction() {}
void Database::commit() {}
void Database::rollback() {}
int Database::execute(const QString &, const QVariantMap &) { return 0; }
QVariant Database::queryValue(const QString &, const QVariantMap &) { return {}; }
QStringList Database::tableNames() const { return {}; }
QStringList Database::primaryKey(const QString &) const { return {}; }
QSqlDatabase Database::connection() const { return QSqlDatabase::database(m_connectionName, false); }
QString Database::translate(const QString &sql) const { return translateSql(sql, m_backend); }
Database *Database::find(const QString &) { return nullptr; }
QList<Database *> Database::openDatabases() { return {}; }
void Database::registerQuery(Query *) {}
void Database::unregisterQuery(Query *) {}
void Database::setStreamingQuery(Query *q) { m_streaming = q; }
void Database::finishStreaming() {}
void Database::openSqlite(const QMap<QString, QString> &) {}
void Database::openPostgres(const QMap<QString, QString> &) {}
void Database::runDatabaseCommand(const Translation &) {}

} // namespace db
