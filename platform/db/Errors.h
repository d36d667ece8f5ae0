#pragma once
// Backend errors as the system's typed exceptions. Constraint and engine conditions map to the
// codes of core::engine (duplicate key, foreign-key violation, cannot open, record changed,
// value too large, object in use); anything else is core::engine::General with the backend's
// message, native code and SQLSTATE in the entry.

#include "platform/core/Exceptions.h"
#include "platform/db/Types.h"

#include <QSqlError>

namespace db {

core::EngineError toEngineError(const QSqlError &error, Backend backend);
[[noreturn]] void raiseEngineError(const QSqlError &error, Backend backend);
[[noreturn]] void raiseEngineError(quint16 code, const QString &message);

// The engine code of an error (0 when it is not an EngineError or has no entries).
quint16 engineCode(const core::Error &error);

// A connection that the server refused: CannotOpen with the server's message; the state
// "53300" when the server is full (too many connections), which the message alone tells.
[[noreturn]] void raiseConnectionRefused(const QString &message, const QString &sqlState = {});
// The server refused a connection because it is full (the state "53300" of raiseConnectionRefused).
bool serverFull(const std::exception &error);
// The transaction of a connection that the server dropped is gone; a new connection is open
// (ConnectionLost).
[[noreturn]] void raiseConnectionLost(const QString &message);

} // namespace db
