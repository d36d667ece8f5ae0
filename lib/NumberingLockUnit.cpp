/*
 * Serialises the drawing of numbers between desktops. TNumberingTransaction opens a transaction or
 * joins the caller's, then has LockNumberingScopes take the advisory locks on PostgreSQL; the
 * locks last until that transaction ends. DrawWorkstationNumber shows the full course: lock, look
 * up, insert, commit, and try again after a failure.
 */
#include "lib/NumberingLockUnit.h"

#include "lib/ZQFun.h"
#include "platform/core/Exceptions.h"
#include "platform/db/Database.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {
// As long as the embedded database waits for its write lock (its busy time-out).
int LockWaitMs = 15000;
}

void SetNumberingLockWait(int milliseconds)
{
    LockWaitMs = milliseconds;
}

qint64 NumberingLockKey(const QString &scope)
{
    // The key is the first 8 of the 20 SHA-1 bytes, read big-endian so that the machine's byte
    // order does not matter. Changing the text before the scope changes every key, and programs
    // with different keys would not hold each other off.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayLiteral("dossaro numbering\x1f") + scope.toUtf8(), QCryptographicHash::Sha1);
    return qFromBigEndian<qint64>(digest.constData());
}

void LockNumberingScopes(db::Database &database, const QStringList &scopes)
{
    if (database.backend() != db::Backend::PostgreSQL)
        return;   // the transaction began with the write lock of the whole database
    QList<qint64> keys;
    for (const QString &scope : scopes)
        keys << NumberingLockKey(scope);
    // Scopes with the keys 9, 2, 9 are locked as 2, then 9.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys.isEmpty())
        return;
    // A desktop waits for a lock as long as it would for the embedded database's write lock, then
    // gives up with the database's error (the holder may be a long import).
    const QString before = database.queryValue(QStringLiteral("SELECT current_setting('lock_timeout')")).toString();
    // The last argument of set_config, true, limits the setting to the current transaction.
    auto setWait = [&database](const QString &value) {
        database.queryValue(QStringLiteral("SELECT set_config('lock_timeout', :T, true)"), {{QStringLiteral("T"), value}});
    };
    auto restore = [&] { setWait(before); };
    setWait(QString::number(LockWaitMs));
    try {
        for (qint64 key : keys)
            database.execute(QStringLiteral("SELECT pg_advisory_xact_lock(:K)"), {{QStringLiteral("K"), key}});
    } catch (...) {
        // After a failed statement PostgreSQL refuses further ones in the same transaction, so
        // restoring can fail too; that error is dropped so that the first one reaches the caller.
        try {
            restore();
        } catch (...) {
        }
        throw;
    }
    restore();
}

TNumberingTransaction::TNumberingTransaction(db::Database &database, const QStringList &scopes)
    : m_database(database)
{
    // Inside a caller's transaction m_open stays false, which makes Commit and Rollback do
    // nothing.
    m_own = !database.inTransaction();
    if (m_own) {
        database.startTransaction();
        m_open = true;
    }
    try {
        LockNumberingScopes(database, scopes);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the rollback has
        // to happen here.
        Rollback();
        throw;
    }
}

TNumberingTransaction::~TNumberingTransaction()
{
    Rollback();
}

void TNumberingTransaction::Commit()
{
    if (!m_open)
        return;
    m_open = false;
    m_database.commit();
}

void TNumberingTransaction::Rollback()
{
    if (!m_open)
        return;
    m_open = false;
    try {
        if (m_database.inTransaction())
            m_database.rollback();
    } catch (...) {
    }
}

QString DrawWorkstationNumber(const QString &databaseName, const QString &computerName)
{
    db::Database *database = db::Database::find(databaseName);
    if (!database)
        throw core::DatabaseError(QStringLiteral("Database not open"));
    const SqlParams name{{QStringLiteral("NAME"), computerName}};
    for (int attempt = 1;; ++attempt) {
        try {
            // Created inside the try block, so a transaction begun here is rolled back before the
            // handler below starts the next attempt.
            TNumberingTransaction numbering(*database, {QStringLiteral("ZQ_COMPUTER_ID_TABLE")});
            const QString known = QueryValue(databaseName,
                QStringLiteral("SELECT COMPUTER_ID FROM ZQ_COMPUTER_ID_TABLE WHERE COMPUTER_NAME = :NAME"), name).trimmed();
            if (!known.isEmpty()) {
                numbering.Commit();
                return known;
            }
            const double largest = StrToMoney(
                QueryValue(databaseName, QStringLiteral("SELECT MAX(COMPUTER_ID) FROM ZQ_COMPUTER_ID_TABLE")).trimmed());
            // With 41 as the largest number the next is 42. After 99 comes "100", three characters
            // long, so all rows are deleted and this computer gets 1.
            QString number = QString::number(std::lround(largest + 1));
            if (number.length() > 2) {
                database->execute(QStringLiteral("DELETE FROM ZQ_COMPUTER_ID_TABLE"));
                number = QStringLiteral("1");
            }
            database->execute(
                QStringLiteral("INSERT INTO ZQ_COMPUTER_ID_TABLE (COMPUTER_NAME, COMPUTER_ID) VALUES (:NAME, :ID)"),
                {{QStringLiteral("NAME"), computerName}, {QStringLiteral("ID"), number.toInt()}});
            numbering.Commit();
            return number;
        } catch (const core::Abort &) {
            throw;
        } catch (const std::exception &) {
            // Five attempts in all; the error of the fifth goes to the caller.
            if (attempt >= 5)
                throw;
        }
    }
}
