#pragma once
// The exception types the whole system raises. A routine that has already told the user what
// went wrong raises Abort so that its callers stop without a second message.

#include <QList>
#include <QString>
#include <exception>
#include <string>

namespace core {

// Base of all our exceptions. className() is the name the error box shows.
class Error : public std::exception {
public:
    explicit Error(QString message = {}) : m_message(std::move(message)) {}
    const QString &message() const { return m_message; }
    virtual const char *className() const { return "Exception"; }
    const char *what() const noexcept override;

private:
    QString m_message;
    mutable std::string m_what;
};

// The silent abort: stops the caller and is shown to nobody.
class Abort : public Error {
public:
    explicit Abort(QString message = QStringLiteral("Operation aborted")) : Error(std::move(message)) {}
    const char *className() const override { return "EAbort"; }
};

// Any database error without engine detail (wrong field name, dataset not open, ...).
class DatabaseError : public Error {
public:
    using Error::Error;
    const char *className() const override { return "EDatabaseError"; }
};

// One entry of an engine error. errorCode holds the category in its high byte and the subcode
// in its low byte; nativeError is the server's own number (0 for the mapped conditions).
struct EngineErrorEntry {
    quint16 errorCode = 0;
    quint8 category = 0;
    quint8 subCode = 0;
    qint32 nativeError = 0;
    QString message;
    QString sqlState;   // the backend's own state code, kept for diagnosis
};

// Error codes of the conditions the system tells apart.
namespace engine {
constexpr quint16 ForeignKeyViolation = 0x2606;   // record referenced by other tables
constexpr quint16 KeyViolation = 0x2601;          // duplicate key
constexpr quint16 CannotOpen = 0x2A12;            // database or table cannot be opened
constexpr quint16 RecordChanged = 0x2A0B;         // changed by another user
constexpr quint16 ValueTooLarge = 0x272D;         // data too large for its column
constexpr quint16 ObjectInUse = 0x2803;           // tables still open
constexpr quint16 ConnectionLost = 0x2A13;        // the server dropped the connection; a new one is open
constexpr quint16 General = 0x3302;               // anything else the engine reports

EngineErrorEntry entry(quint16 code, const QString &message, qint32 nativeError = 0,
                       const QString &sqlState = {});
}

class EngineError : public DatabaseError {
public:
    EngineError(QList<EngineErrorEntry> entries, QString message = {});
    const QList<EngineErrorEntry> &entries() const { return m_entries; }
    const char *className() const override { return "EDBEngineError"; }

private:
    QList<EngineErrorEntry> m_entries;
};

class ConvertError : public Error {
public:
    using Error::Error;
    const char *className() const override { return "EConvertError"; }
};

class RangeError : public Error {
public:
    using Error::Error;
    const char *className() const override { return "ERangeError"; }
};

class InvalidOperation : public Error {
public:
    using Error::Error;
    const char *className() const override { return "EInvalidOperation"; }
};

} // namespace core
