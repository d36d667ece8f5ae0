/*
 * Translates the failures of SQLite and PostgreSQL into core::EngineError, so that callers can
 * branch on one set of codes whatever the backend. A driver error goes through the mapper of its
 * backend, which judges SQLite mainly by the wording of the message and PostgreSQL mainly by
 * SQLSTATE. A mapper answers 0 for a condition it does not know, and the error then becomes
 * General. Code and state travel in the first entry of the exception, which is where the functions
 * that classify a caught error look for them.
 */
#include "platform/db/Errors.h"

namespace db {

namespace {

// The width checks are named "<column>_gbk_width" so that their violation reads as the
// "value too large" condition.
bool isWidthCheck(const QString &text)
{
    return text.contains(QLatin1String("_gbk_width"), Qt::CaseInsensitive);
}

quint16 mapSqlite(const QString &text, const QString &native)
{
    // The text is lower-cased once, so every pattern below has to be written in lower case to
    // match.
    const QString t = text.toLower();
    if (isWidthCheck(t) || t.contains(QLatin1String("string or blob too big")))
        return core::engine::ValueTooLarge;
    if (t.contains(QLatin1String("unique constraint failed"))
        || t.contains(QLatin1String("primary key must be unique"))
        || t.contains(QLatin1String("is not unique")))
        return core::engine::KeyViolation;
    if (t.contains(QLatin1String("foreign key constraint failed")))
        return core::engine::ForeignKeyViolation;
    // The native codes are compared as text: 14 is SQLITE_CANTOPEN and 26 is SQLITE_NOTADB, which
    // catches these errors whatever their wording. A missing table counts as CannotOpen too, as
    // 42P01 does on PostgreSQL.
    if (t.contains(QLatin1String("unable to open")) || t.contains(QLatin1String("no such table"))
        || t.contains(QLatin1String("file is not a database")) || native == QLatin1String("14")
        || native == QLatin1String("26"))
        return core::engine::CannotOpen;
    // Matches only a lock on a table; the text "database is locked" of a busy file does not
    // contain this phrase and stays unmapped.
    if (t.contains(QLatin1String("database table is locked")))
        return core::engine::ObjectInUse;
    return 0;
}

quint16 mapPostgres(const QString &state, const QString &text)
{
    if (state == QLatin1String("23505")) return core::engine::KeyViolation;
    if (state == QLatin1String("23503")) return core::engine::ForeignKeyViolation;
    if (state == QLatin1String("22001")) return core::engine::ValueTooLarge;
    // 23514 is any check violation, so the constraint's name in the text decides; other checks
    // fall through to 0.
    if (state == QLatin1String("23514") && isWidthCheck(text)) return core::engine::ValueTooLarge;
    if (state == QLatin1String("55006")) return core::engine::ObjectInUse;
    // The prefix takes in the whole class of connection exceptions, for example 08006.
    if (state == QLatin1String("3D000") || state == QLatin1String("42P01") || state.startsWith(QLatin1String("08"))
        || state == QLatin1String("28000") || state == QLatin1String("28P01"))
        return core::engine::CannotOpen;
    // A connection that was never established has no SQLSTATE, which leaves only the message to go
    // by, such as "could not connect to server".
    if (state.isEmpty() && text.contains(QLatin1String("connect"), Qt::CaseInsensitive))
        return core::engine::CannotOpen;
    return 0;
}

} // namespace

core::EngineError toEngineError(const QSqlError &error, Backend backend)
{
    QString message = error.databaseText().trimmed();
    if (message.isEmpty())
        message = error.driverText().trimmed();
    else if (!error.driverText().isEmpty() && backend == Backend::PostgreSQL && message.isEmpty())
        message = error.driverText();
    const QString native = error.nativeErrorCode();
    // Patterns are searched in both texts, but the exception carries only the message.
    const QString all = message + QLatin1Char(' ') + error.driverText();
    quint16 code = backend == Backend::SQLite ? mapSqlite(all, native) : mapPostgres(native, all);
    QString sqlState = backend == Backend::PostgreSQL ? native : QString();
    if (code)
        return core::EngineError({core::engine::entry(code, message, 0, sqlState)}, message);
    bool ok = false;
    // An unmapped "42P07" fails to parse and gives -1, whereas an all-digit state such as "42601"
    // parses and is kept as 42601.
    int nativeNumber = native.toInt(&ok);
    if (!ok)
        nativeNumber = -1;   // SQLSTATE codes are not numbers; never 0 for an unmapped error
    return core::EngineError({core::engine::entry(core::engine::General, message, nativeNumber, sqlState)},
                             message);
}

void raiseEngineError(const QSqlError &error, Backend backend) { throw toEngineError(error, backend); }

void raiseEngineError(quint16 code, const QString &message)
{
    throw core::EngineError({core::engine::entry(code, message)}, message);
}

namespace {

// The server's texts for a full server (max_connections, the slots kept for superusers, a role's
// or a database's own limit), in English and in the server's Chinese.
bool tellsServerFull(const QString &message)
{
    static const char *const texts[] = {"too many clients", "too many connections", "connection slots are reserved",
                                        "太多的客户", "连接太多", "超级用户预留"};
    for (const char *t : texts)
        if (message.contains(QString::fromUtf8(t), Qt::CaseInsensitive)) return true;
    return false;
}

} // namespace

void raiseConnectionRefused(const QString &message, const QString &sqlState)
{
    // A state that the caller passes wins; the wording is consulted only when there is none.
    const QString state = sqlState.isEmpty() && tellsServerFull(message) ? QStringLiteral("53300") : sqlState;
    throw core::EngineError({core::engine::entry(core::engine::CannotOpen, message, 0, state)}, message);
}

bool serverFull(const std::exception &error)
{
    // The cast gives null for other exception types, which therefore count as not full.
    auto *e = dynamic_cast<const core::EngineError *>(&error);
    return e && !e->entries().isEmpty() && e->entries().first().errorCode == core::engine::CannotOpen
           && e->entries().first().sqlState == QLatin1String("53300");
}

void raiseConnectionLost(const QString &message)
{
    throw core::EngineError({core::engine::entry(core::engine::ConnectionLost, message)}, message);
}

quint16 engineCode(const core::Error &error)
{
    if (auto *e = dynamic_cast<const core::EngineError *>(&error))
        return e->entries().isEmpty() ? 0 : e->entries().first().errorCode;
    return 0;
}

} // namespace db
