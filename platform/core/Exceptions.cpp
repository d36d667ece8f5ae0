/*
 * Gives the error types their std::exception text and fills in engine error entries.
 */
#include "platform/core/Exceptions.h"

namespace core {

const char *Error::what() const noexcept
{
    // Callers keep a plain pointer, so the converted text must live in the object; m_message has
    // no setter, so it cannot go stale.
    if (m_what.empty())
        m_what = m_message.toStdString();
    return m_what.c_str();
}

EngineErrorEntry engine::entry(quint16 code, const QString &message, qint32 nativeError,
                               const QString &sqlState)
{
    EngineErrorEntry e;
    e.errorCode = code;
    // KeyViolation, 0x2601, gives category 0x26 and subcode 0x01.
    e.category = quint8(code >> 8);
    e.subCode = quint8(code & 0xFF);
    e.nativeError = nativeError;
    e.message = message;
    e.sqlState = sqlState;
    return e;
}

EngineError::EngineError(QList<EngineErrorEntry> entries, QString message)
    : DatabaseError(message.isEmpty() && !entries.isEmpty() ? entries.first().message : message),
      m_entries(std::move(entries))
{
}

} // namespace core
