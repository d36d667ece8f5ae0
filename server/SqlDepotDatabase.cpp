#include "server/SqlDepotDatabase.h"

#include "platform/core/Exceptions.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace depot {

SqlDepotDatabase::SqlDepotDatabase(QSqlDatabase connection, std::function<QString(const QString &)> translate)
    : m_connection(std::move(connection)), m_translate(std::move(translate))
{
}

SqlDepotDatabase::~SqlDepotDatabase()
{
    if (!m_ownedName.isEmpty()) {
        m_connection.close();
        m_connection = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_ownedName);
    }
}

std::unique_ptr<SqlDepotDatabase> SqlDepotDatabase::cloneOf(const QString &connectionName)
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("DossdepotService%1").arg(++counter);
    QSqlDatabase clone = QSqlDatabase::cloneDatabase(connectionName, name);
    if (clone.driverName() == QLatin1String("QSQLITE"))
        clone.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!clone.open()) {
        const QString error = clone.lastError().text();
        clone = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw core::DatabaseError(error);
    }
    auto db = std::make_unique<SqlDepotDatabase>(clone);
    db->m_ownedName = name;
    return db;
}

namespace {
[[noreturn]] void fail(const QSqlQuery &query)
{
    throw core::DatabaseError(query.lastError().text());
}
} // namespace

QList<ActiveUser> SqlDepotDatabase::activeUsers()
{
    QString sql = QStringLiteral("SELECT USE_NAME, USE_ID FROM SYS_USER_TABLE WHERE STOP_RIGHT = :STOP_RIGHT");
    if (m_translate)
        sql = m_translate(sql);
    QSqlQuery query(m_connection);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(query);
    query.bindValue(QStringLiteral(":STOP_RIGHT"), QStringLiteral("有效"));
    if (!query.exec())
        fail(query);
    QList<ActiveUser> users;
    while (query.next())
        users.append({query.value(0).toString(), query.value(1).toString()});
    return users;
}

QStringList SqlDepotDatabase::column(const QString &statement, const QString &value)
{
    const QString sql = m_translate ? m_translate(statement) : statement;
    QSqlQuery query(m_connection);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(query);
    query.bindValue(QStringLiteral(":ID"), value);
    if (!query.exec())
        fail(query);
    QStringList out;
    while (query.next())
        out.append(query.value(0).toString().trimmed());
    return out;
}

QStringList SqlDepotDatabase::detailFiles(const QString &detailRecordId)
{
    QStringList files = column(QStringLiteral(
        "SELECT FILE_RECORD_ID FROM ZQ_DARCHIVE_MASTER_FILE_TABLE WHERE DETAIL_RECORD_ID = :ID"), detailRecordId);
    files += column(QStringLiteral(
        "SELECT PICTURE_RECORD_ID FROM ZQ_DARCHIVE_MASTER_PICTURE_TABLE WHERE DETAIL_RECORD_ID = :ID"), detailRecordId);
    return files;
}

QStringList SqlDepotDatabase::archiveFiles(const QString &archiveRecordId)
{
    // Details are found only while the archive row still exists.
    const QStringList details = column(QStringLiteral(
        "SELECT DETAIL_RECORD_ID FROM ZQ_ARCHIVE_DETAIL_TABLE WHERE ARCHIVE_RECORD_ID IN "
        "(SELECT ARCHIVE_RECORD_ID FROM ZQ_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID = :ID)"),
        archiveRecordId);
    QStringList files;
    for (const QString &detail : details)
        files += detailFiles(detail);
    files += column(QStringLiteral(
        "SELECT FILE_RECORD_ID FROM ZQ_MARCHIVE_MASTER_FILE_TABLE WHERE ARCHIVE_RECORD_ID = :ID"), archiveRecordId);
    files += column(QStringLiteral(
        "SELECT PICTURE_RECORD_ID FROM ZQ_MARCHIVE_MASTER_PICTURE_TABLE WHERE ARCHIVE_RECORD_ID = :ID"), archiveRecordId);
    return files;
}

} // namespace depot
