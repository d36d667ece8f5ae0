#include "platform/db/ResultStream.h"

#include "platform/db/Collation.h"
#include "platform/db/Errors.h"
#include "platform/text/Gbk.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <atomic>
#include <cctype>
#include <charconv>
#include <thread>
#include <cstring>
#include <libpq-fe.h>
#include <sqlite3.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace db {

namespace {

std::atomic<quint64> cancelsSent{0};

// ---------------------------------------------------------------- column types

FieldType typeFromDeclared(const QString &declIn, int *size)
{
    const QString decl = declIn.toUpper();
    *size = 0;
    if (decl.contains(QLatin1String("CHAR"))) {
        // the length: the digits after the first "(" that digits follow
        for (qsizetype i = decl.indexOf(u'('); i >= 0; i = decl.indexOf(u'(', i + 1)) {
            qsizetype end = i + 1;
            while (end < decl.size() && decl[end] >= u'0' && decl[end] <= u'9') ++end;
            if (end > i + 1) {
                *size = QStringView(decl).mid(i + 1, end - i - 1).toInt();
                break;
            }
        }
        return ftString;
    }
    if (decl.startsWith(QLatin1String("TEXT")) || decl.startsWith(QLatin1String("CLOB"))) return ftMemo;
    if (decl.startsWith(QLatin1String("DATETIME")) || decl.startsWith(QLatin1String("TIMESTAMP"))) return ftDateTime;
    if (decl == QLatin1String("DATE")) return ftDate;
    if (decl.startsWith(QLatin1String("SMALLINT")) || decl == QLatin1String("BIT") || decl.startsWith(QLatin1String("TINYINT"))) return ftSmallint;
    if (decl.startsWith(QLatin1String("BIGINT"))) return ftLargeint;
    if (decl.contains(QLatin1String("INT"))) return ftInteger;
    if (decl.startsWith(QLatin1String("MONEY"))) return ftCurrency;
    if (decl.startsWith(QLatin1String("NUMERIC")) || decl.startsWith(QLatin1String("DECIMAL"))) return ftBCD;
    if (decl.startsWith(QLatin1String("FLOAT")) || decl.startsWith(QLatin1String("REAL")) || decl.startsWith(QLatin1String("DOUBLE"))) return ftFloat;
    if (decl.startsWith(QLatin1String("BLOB")) || decl.startsWith(QLatin1String("IMAGE"))) return ftBlob;
    if (decl.startsWith(QLatin1String("BOOL"))) return ftBoolean;
    return ftUnknown;
}

// PostgreSQL type oids of the built-in types that are not read as text.
enum PgOid : Oid {
    oidBool = 16, oidBytea = 17, oidInt8 = 20, oidInt2 = 21, oidInt4 = 23, oidRegproc = 24, oidOid = 26,
    oidXid = 28, oidCid = 29, oidFloat4 = 700, oidFloat8 = 701, oidDate = 1082, oidTime = 1083,
    oidTimestamp = 1114, oidTimestampTz = 1184, oidTimeTz = 1266, oidNumeric = 1700
};

enum class PgKind { Text, Bool, Int, BigInt, Real, Date, Bytes };

PgKind pgKind(Oid type)
{
    switch (type) {
    case oidBool: return PgKind::Bool;
    case oidInt2: case oidInt4: case oidOid: case oidRegproc: case oidXid: case oidCid: return PgKind::Int;
    case oidInt8: return PgKind::BigInt;
    case oidFloat4: case oidFloat8: case oidNumeric: return PgKind::Real;
    case oidDate: case oidTimestamp: case oidTimestampTz: return PgKind::Date;
    case oidBytea: return PgKind::Bytes;
    default: return PgKind::Text;
    }
}

FieldType pgFieldType(Oid type)
{
    switch (type) {
    case oidBool: return ftBoolean;
    case oidInt2: return ftSmallint;
    case oidInt4: case oidOid: case oidRegproc: case oidXid: case oidCid: return ftInteger;
    case oidInt8: return ftLargeint;
    case oidFloat4: case oidFloat8: case oidNumeric: return ftFloat;
    case oidDate: return ftDate;
    case oidTime: case oidTimeTz: return ftTime;
    case oidTimestamp: case oidTimestampTz: return ftDateTime;
    case oidBytea: return ftBlob;
    default: return ftString;
    }
}

// The variant type of a null of that kind, as the values of the column have it.
int pgNullType(Oid type)
{
    switch (pgKind(type)) {
    case PgKind::Bool: return QMetaType::Bool;
    case PgKind::Int: return QMetaType::Int;
    case PgKind::BigInt: return QMetaType::LongLong;
    case PgKind::Real: return QMetaType::Double;
    case PgKind::Date: return QMetaType::QDateTime;
    case PgKind::Bytes: return QMetaType::QByteArray;
    default: return QMetaType::QString;
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A decimal of at most 15 digits ("-12.5"), as the server writes most amounts, read exactly:
// digits and a power of ten up to 10^15 are both exact doubles, so one division rounds as the
// general reader does. Anything else (exponents, longer numbers) is left to it.
bool shortDecimal(const char *v, int len, double *out)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    int i = 0;
    const bool negative = len > 0 && v[0] == '-';
    if (negative) ++i;
    quint64 digits = 0;
    int count = 0, places = -1;
    for (; i < len; ++i) {
        const char c = v[i];
        if (c >= '0' && c <= '9') {
            if (++count > 15) return false;
            digits = digits * 10 + quint64(c - '0');
            if (places >= 0) ++places;
        } else if (c == '.' && places < 0) {
            places = 0;
        } else {
            return false;
        }
    }
    if (count == 0) return false;
    const double x = places > 0 ? double(digits) / powers[places] : double(digits);
    *out = negative ? -x : x;
    return true;
}

// ---------------------------------------------------------------- errors

[[noreturn]] void raiseSqlite(sqlite3 *handle, const char *what)
{
    const int code = sqlite3_errcode(handle) & 0xFF;
    raiseEngineError(QSqlError(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(handle)),
                               QSqlError::StatementError, QString::number(code)),
                     Backend::SQLite);
}

[[noreturn]] void raisePostgres(PGconn *connection, const PGresult *result)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char *message = result ? PQresultErrorMessage(result) : PQerrorMessage(connection);
    QString text = QString::fromUtf8(message && *message ? message : PQerrorMessage(connection));
    const QString sqlState = state ? QString::fromLatin1(state) : QString();
    if (!sqlState.isEmpty()) text += QStringLiteral("(%1)").arg(sqlState);
    raiseEngineError(QSqlError(QStringLiteral("QPSQL: Unable to create query"), text, QSqlError::StatementError, sqlState),
                     Backend::PostgreSQL);
}

// The same, with the failed result freed on the way out.
[[noreturn]] void raisePostgresFreeing(PGconn *connection, PGresult *result)
{
    try {
        raisePostgres(connection, result);
    } catch (...) {
        PQclear(result);
        throw;
    }
}

// Binds the values to the statement's '?' in their order.
void bindSqlite(sqlite3 *handle, sqlite3_stmt *stmt, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        const int at = i + 1;
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, at);
        } else {
            switch (v.typeId()) {
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(stmt, at, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Int: case QMetaType::Bool: case QMetaType::Short: case QMetaType::UShort:
                rc = sqlite3_bind_int(stmt, at, v.toInt());
                break;
            case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(stmt, at, v.toLongLong());
                break;
            case QMetaType::Double: case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, at, v.toDouble());
                break;
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt, at, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            }
        }
        if (rc != SQLITE_OK) raiseSqlite(handle, "Unable to bind parameters");
    }
}

// ---------------------------------------------------------------- SQLite

class SqliteStream : public ResultStream {
public:
    SqliteStream(sqlite3 *handle, const QString &sql, const QVariantList &values) : m_handle(handle)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK || !m_stmt) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            raiseSqlite(handle, "Unable to execute statement");
        }
        try {
            bind(values);
            step();
        } catch (...) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw;
        }
        const int n = sqlite3_column_count(m_stmt);
        for (int i = 0; i < n; ++i) {
            ResultColumn c;
            c.name = QString::fromUtf8(sqlite3_column_name(m_stmt, i));
            FieldType type = ftUnknown;
            if (const char *decl = sqlite3_column_decltype(m_stmt, i))
                type = typeFromDeclared(QString::fromUtf8(decl), &c.size);
            if (type == ftUnknown) {
                // an expression: its type is that of its first value
                switch (m_row ? sqlite3_column_type(m_stmt, i) : SQLITE_TEXT) {
                case SQLITE_INTEGER: type = ftLargeint; break;
                case SQLITE_FLOAT: type = ftFloat; break;
                case SQLITE_BLOB: type = ftBlob; break;
                default: type = ftString;
                }
            }
            c.type = type;
            m_columns.append(c);
        }
        if (!m_row) end(true);
    }
    ~SqliteStream() override { end(false); }

    bool next(RowBuilder &row) override
    {
        if (!m_stmt) return false;
        if (!m_row) {
            try {
                step();
            } catch (...) {
                end(false);
                throw;
            }
            if (!m_row) {
                end(true);
                return false;
            }
        }
        m_row = false;
        const int n = int(m_columns.size());
        PackedValues::Builder &b = row.values();
        for (int i = 0; i < n; ++i) {
            // the value itself, read by the value calls: the column calls would look the
            // column up again for every call (the statement is used by one thread at a time)
            sqlite3_value *v = sqlite3_column_value(m_stmt, i);
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: b.int64(sqlite3_value_int64(v)); break;
            case SQLITE_FLOAT: b.real(sqlite3_value_double(v)); break;
            case SQLITE_NULL:
                // a date-time column's null reads as no value at all, as its texts are read
                if (row.isDateColumn(i)) b.invalid();
                else b.nullOf(QMetaType::QString);
                break;
            case SQLITE_BLOB: {
                const char *data = static_cast<const char *>(sqlite3_value_blob(v));
                const int len = sqlite3_value_bytes(v);
                if (data) b.bytes(data, len);
                else b.nullBytes();
                break;
            }
            default: {
                const char *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
                const int len = sqlite3_value_bytes(v);
                if (!t) b.text("", 0);
                else if (row.isDateColumn(i)) row.dateText(i, t, len);
                else row.text(i, t, len);
            }
            }
        }
        return true;
    }

private:
    void bind(const QVariantList &values) { bindSqlite(m_handle, m_stmt, values); }
    void step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) { m_row = true; return; }
        m_row = false;
        if (rc != SQLITE_DONE) raiseSqlite(m_handle, "Unable to fetch row");
        m_atEnd = true;
    }
    void end(bool clean)
    {
        if (m_stmt) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
        finished(clean && m_atEnd);
    }

    sqlite3 *m_handle;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_row = false;     // a stepped row waits to be read
    bool m_atEnd = false;
};

// ---------------------------------------------------------------- PostgreSQL

// The text form of a parameter; the type is given where the value's kind fixes it, as a literal
// of that kind would, and left to the server for texts (so that they take the column's type).
struct PgParams {
    QList<QByteArray> data;
    QList<Oid> types;
    QList<int> formats;
    bool textsTyped = false;   // texts given as text (where the server cannot tell their type)
    void add(const QVariant &v)
    {
        Oid type = 0;
        int format = 0;
        QByteArray bytes;
        bool isNull = v.isNull();
        if (!isNull) {
            switch (v.typeId()) {
            case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool:
                type = oidInt4; bytes = QByteArray::number(v.toInt()); break;
            case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
                type = oidInt8; bytes = QByteArray::number(v.toLongLong()); break;
            case QMetaType::Double: case QMetaType::Float:
                type = oidNumeric; bytes = QByteArray::number(v.toDouble(), 'g', 17); break;
            case QMetaType::QDateTime:
                type = oidTimestamp;
                bytes = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
                break;
            case QMetaType::QDate:
                type = oidTimestamp; bytes = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1(); break;
            case QMetaType::QByteArray:
                type = oidBytea; format = 1; bytes = v.toByteArray(); break;
            default:
                bytes = v.toString().toUtf8();
                stringAt.append(int(data.size()));
            }
            if (bytes.isNull()) bytes = QByteArray("", 0);
        }
        data.append(isNull ? QByteArray() : bytes);
        types.append(type);
        formats.append(format);
    }
    // The values and lengths as libpq takes them (a null value as a null pointer).
    void pointers(QList<const char *> *values, QList<int> *lengths) const
    {
        const int n = int(data.size());
        values->resize(n);
        lengths->resize(n);
        for (int i = 0; i < n; ++i) {
            (*values)[i] = data[i].isNull() ? nullptr : data[i].constData();
            (*lengths)[i] = int(data[i].size());
        }
    }
    QList<int> stringAt;
    void typeTexts()
    {
        for (int i : stringAt) types[i] = 25;   // text
        textsTyped = true;
    }
};

// The statement with each '?' (outside quotes and comments) as $1, $2, ...
QByteArray numbered(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? sql.size() - 1 : end;
            out += QStringView(sql).mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? sql.size() - 1 : end;
            out += QStringView(sql).mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char('/') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? sql.size() - 1 : end + 1;
            out += QStringView(sql).mid(i, stop - i + 1);
            i = stop;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

class PostgresStream : public ResultStream {
public:
    PostgresStream(PGconn *connection, const QString &sql, const QVariantList &values) : m_conn(connection)
    {
        PgParams params;
        for (const QVariant &v : values) params.add(v);
        const QByteArray text = values.isEmpty() ? sql.toUtf8() : numbered(sql);
        if (values.isEmpty() && PQtransactionStatus(m_conn) == PQTRANS_IDLE && startCopy(text)) return;
        PGresult *first = start(text, params);
        if (!first && !params.stringAt.isEmpty()) {
            // texts whose type the statement does not tell (a parameter in the select list)
            PGresult *failed = m_failed;
            m_failed = nullptr;
            if (failed && QByteArray(PQresultErrorField(failed, PG_DIAG_SQLSTATE)) == "42P18") {
                PQclear(failed);
                params.typeTexts();
                first = start(text, params);
            } else {
                m_failed = failed;
            }
        }
        if (!first) {
            PGresult *failed = m_failed;
            m_failed = nullptr;
            raisePostgresFreeing(m_conn, failed);
        }
        learnColumns(first);
        if (PQresultStatus(first) == PGRES_SINGLE_TUPLE) {
            m_pending = first;
        } else {
            PQclear(first);   // no rows
            drain();
            end(true);
        }
    }
    ~PostgresStream() override
    {
        if (m_pending) PQclear(m_pending);
        m_pending = nullptr;
        if (m_pendingLine) PQfreemem(m_pendingLine);
        m_pendingLine = nullptr;
        if (!done()) {
            // stop the server sending rows nobody will read (what is on its way is thrown away),
            // unless the whole result is here already: a cancel costs a connection to the server
            if (!m_cancelSent && !(m_copying ? copyEndArrived() : endArrived())) {
                if (!m_cancel) m_cancel = PQgetCancel(m_conn);
                interrupt();
            }
            if (m_copying) drainCopy();
            drain();
            end(false);
        }
        if (m_cancel) PQfreeCancel(m_cancel);
    }

    void interrupt()
    {
        if (!m_cancel) return;
        char error[256];
        PQcancel(m_cancel, error, int(sizeof error));
        m_cancelSent = true;
        cancelsSent.fetch_add(1, std::memory_order_relaxed);
    }

    bool next(RowBuilder &row) override
    {
        if (done()) return false;
        if (m_copying) return nextCopied(row);
        PGresult *r = m_pending;
        m_pending = nullptr;
        if (!r) {
            readArrived();
            r = PQgetResult(m_conn);
        }
        if (!r) {
            end(true);
            return false;
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_SINGLE_TUPLE) {
            if (status == PGRES_TUPLES_OK) {
                PQclear(r);
                drain();
                end(true);
                return false;
            }
            drain();
            end(false);
            raisePostgresFreeing(m_conn, r);
        }
        pack(r, row);
        PQclear(r);
        return true;
    }

private:
    // A statement without parameters outside a transaction is read as COPY's text rows: libpq
    // then hands over each row as one buffer instead of making a result (with a copy of the
    // columns' descriptions) for every row, about half of the client's work for a long list.
    // The columns come from the same statement limited to no rows, sent in the same round trip.
    // False (and nothing changed) when the statement cannot be read so (not a query, or more
    // than one): it is then sent as it is, and fails or succeeds as it would have.
    bool startCopy(QByteArray text)
    {
        while (!text.isEmpty() && (std::isspace(uchar(text.back())) || text.back() == ';')) text.chop(1);
        if (!startsWithQuery(text)) return false;
        // line breaks before the closing parentheses end a comment on the statement's last line
        const QByteArray both = "SELECT * FROM (" + text + "\n) AS dossaro_columns LIMIT 0;\nCOPY (" + text + "\n) TO STDOUT";
        if (!PQsendQuery(m_conn, both.constData())) return false;
        PGresult *described = PQgetResult(m_conn);
        if (!described || PQresultStatus(described) != PGRES_TUPLES_OK) {
            PQclear(described);
            drain();
            return false;
        }
        PGresult *copy = PQgetResult(m_conn);
        if (!copy || PQresultStatus(copy) != PGRES_COPY_OUT) {
            PQclear(described);
            PQclear(copy);
            drain();
            return false;
        }
        PQclear(copy);
        learnColumns(described);
        PQclear(described);
        m_copying = true;
        // the first row, or the end or failure of the statement, as a result read otherwise has
        // it when it is opened
        const int n = PQgetCopyData(m_conn, &m_pendingLine, 0);
        if (n > 0) {
            m_pendingLength = n;
        } else {
            m_pendingLine = nullptr;
            copyEnded();
        }
        return true;
    }
    // Whether the text starts (after blanks, comments and parentheses) with SELECT or WITH.
    static bool startsWithQuery(const QByteArray &text)
    {
        qsizetype i = 0;
        const qsizetype n = text.size();
        for (;;) {
            while (i < n && (std::isspace(uchar(text[i])) || text[i] == '(')) ++i;
            if (i + 1 < n && text[i] == '-' && text[i + 1] == '-') {
                while (i < n && text[i] != '\n') ++i;
            } else if (i + 1 < n && text[i] == '/' && text[i + 1] == '*') {
                const qsizetype end = text.indexOf("*/", i + 2);
                if (end < 0) return false;
                i = end + 2;
            } else {
                break;
            }
        }
        auto word = [&](const char *w) {
            const qsizetype len = qsizetype(std::strlen(w));
            if (i + len > n || qstrnicmp(text.constData() + i, w, size_t(len)) != 0) return false;
            return i + len == n || !(std::isalnum(uchar(text[i + len])) || text[i + len] == '_');
        };
        return word("select") || word("with");
    }
    bool nextCopied(RowBuilder &row)
    {
        char *buffer = m_pendingLine;
        int n = m_pendingLength;
        m_pendingLine = nullptr;
        if (!buffer) {
            n = PQgetCopyData(m_conn, &buffer, 1);
            if (n == 0 && readArrived()) n = PQgetCopyData(m_conn, &buffer, 1);
            if (n == 0) n = PQgetCopyData(m_conn, &buffer, 0);
        }
        if (n > 0) {
            try {
                packCopied(buffer, n, row);
            } catch (...) {
                PQfreemem(buffer);
                throw;
            }
            PQfreemem(buffer);
            return true;
        }
        copyEnded();
        return false;
    }
    // When libpq holds no whole row, reads what the socket holds without waiting on it first:
    // libpq's own wait asks the system whether there is anything to read (a call per buffer of
    // rows) before it reads, and a long list mostly finds its next rows there already. True
    // when it read; a broken connection is left for the waiting read that follows to report.
    bool readArrived()
    {
        if (!m_copying && !PQisBusy(m_conn)) return false;   // (a row is whole already)
        return PQconsumeInput(m_conn) == 1;
    }
    // The end of the rows, or a broken connection: the statement's own result says which.
    void copyEnded()
    {
        m_copying = false;
        PGresult *r = PQgetResult(m_conn);
        if (r && PQresultStatus(r) == PGRES_COMMAND_OK) {
            PQclear(r);
            drain();
            end(true);
            return;
        }
        drain();
        end(false);
        raisePostgresFreeing(m_conn, r);
    }
    // As endArrived, for rows of COPY.
    bool copyEndArrived()
    {
        if (!PQconsumeInput(m_conn)) return true;
        for (;;) {
            char *buffer = nullptr;
            const int n = PQgetCopyData(m_conn, &buffer, 1);
            if (n > 0) PQfreemem(buffer);
            else return n != 0;
        }
    }
    void drainCopy()
    {
        char *buffer = nullptr;
        while (PQgetCopyData(m_conn, &buffer, 0) > 0) {
            PQfreemem(buffer);
            buffer = nullptr;
        }
        m_copying = false;
    }
    // The end of the value at p (the next tab, else the end of the line), and whether a
    // backslash stands in it: one pass, sixteen bytes at a time (a tab in a value is escaped, so
    // every tab ends one).
    static const char *valueEnd(const char *p, const char *end, bool *escaped)
    {
        bool backslash = false;
#ifdef __SSE2__
        const __m128i tabs = _mm_set1_epi8('\t'), backslashes = _mm_set1_epi8('\\');
        for (; end - p >= 16; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const unsigned tab = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, tabs)));
            const unsigned slash = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, backslashes)));
            if (tab) {
                const int at = __builtin_ctz(tab);
                *escaped = backslash || (slash & ((1u << at) - 1)) != 0;
                return p + at;
            }
            backslash = backslash || slash != 0;
        }
#endif
        for (; p < end && *p != '\t'; ++p) backslash = backslash || *p == '\\';
        *escaped = backslash;
        return p;
    }
    // One line of COPY's text form: the values apart by tabs, \N for a null, backslash escapes.
    void packCopied(const char *line, int n, RowBuilder &row)
    {
        const char *p = line, *const end = line + (n > 0 && line[n - 1] == '\n' ? n - 1 : n);
        const int count = int(m_kinds.size());
        for (int i = 0; i < count; ++i) {
            bool escaped = false;
            const char *stop = valueEnd(p, end, &escaped);
            if (i == count - 1 && stop != end) {
                escaped = std::memchr(p, '\\', size_t(end - p)) != nullptr;
                stop = end;
            }
            const int len = int(stop - p);
            if (len == 2 && p[0] == '\\' && p[1] == 'N') {
                packValue(row, i, nullptr, 0);
            } else if (escaped) {
                m_unescaped.resize(len);
                char *out = m_unescaped.data();
                for (const char *q = p; q < stop; ++q) {
                    if (*q != '\\' || q + 1 == stop) { *out++ = *q; continue; }
                    switch (*++q) {
                    case 'b': *out++ = '\b'; break;
                    case 'f': *out++ = '\f'; break;
                    case 'n': *out++ = '\n'; break;
                    case 'r': *out++ = '\r'; break;
                    case 't': *out++ = '\t'; break;
                    case 'v': *out++ = '\v'; break;
                    default: *out++ = *q;
                    }
                }
                packValue(row, i, m_unescaped.constData(), int(out - m_unescaped.constData()));
            } else {
                packValue(row, i, p, len);
            }
            p = stop < end ? stop + 1 : end;
        }
    }
    void learnColumns(const PGresult *r)
    {
        const int n = PQnfields(r);
        for (int i = 0; i < n; ++i) {
            ResultColumn c;
            c.name = QString::fromUtf8(PQfname(r, i));
            const Oid type = PQftype(r, i);
            c.type = pgFieldType(type);
            m_kinds.append(pgKind(type));
            m_nullTypes.append(pgNullType(type));
            m_columns.append(c);
        }
    }

    // Sends the statement and reads its first result: the first row, or the end of a result
    // without rows. nullptr when it failed (the error result is kept in m_failed).
    PGresult *start(const QByteArray &text, const PgParams &params)
    {
        int sent;
        if (params.data.isEmpty()) {
            sent = PQsendQuery(m_conn, text.constData());
        } else {
            const int n = int(params.data.size());
            QList<const char *> pointers;
            QList<int> lengths;
            params.pointers(&pointers, &lengths);
            sent = PQsendQueryParams(m_conn, text.constData(), n, params.types.constData(), pointers.constData(),
                                     lengths.constData(), params.formats.constData(), 0);
        }
        if (!sent) {
            m_failed = nullptr;
            return nullptr;
        }
        PQsetSingleRowMode(m_conn);
        PGresult *r = PQgetResult(m_conn);
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) return r;
        drain();
        m_failed = r;
        return nullptr;
    }
    void drain()
    {
        // (a connection still in COPY would hand out its COPY result again and again)
        while (PGresult *r = PQgetResult(m_conn)) {
            const bool copying = PQresultStatus(r) == PGRES_COPY_OUT;
            PQclear(r);
            if (copying) break;
        }
    }
    // Throws away the rows that have arrived, without waiting for more: true when the end of
    // the result was among them (or the connection is gone), false when rows are still to come.
    // Only what the socket holds now is read, so a server that goes on sending cannot keep it.
    bool endArrived()
    {
        if (!PQconsumeInput(m_conn)) return true;
        while (!PQisBusy(m_conn)) {
            PGresult *r = PQgetResult(m_conn);
            if (!r) return true;
            PQclear(r);
        }
        return false;
    }

    void end(bool clean) { finished(clean); }

    void pack(PGresult *r, RowBuilder &row)
    {
        const int n = int(m_kinds.size());
        for (int i = 0; i < n; ++i) {
            // a null has length 0: only an empty value needs the null test
            const int len = PQgetlength(r, 0, i);
            packValue(row, i, len == 0 && PQgetisnull(r, 0, i) ? nullptr : PQgetvalue(r, 0, i), len);
        }
    }
    // The value of column i in the text form (nullptr: a null).
    void packValue(RowBuilder &row, int i, const char *v, int len)
    {
        PackedValues::Builder &b = row.values();
        const PgKind *kinds = m_kinds.constData();
        if (!v) {
            if (kinds[i] == PgKind::Date) b.invalid();
            else b.nullOf(m_nullTypes.at(i));
            return;
        }
        switch (kinds[i]) {
        case PgKind::Bool: b.boolean(len > 0 && v[0] == 't'); break;
        case PgKind::Int:
        case PgKind::BigInt: {
            qint64 x = 0;
            const auto res = std::from_chars(v, v + len, x);
            if (res.ec != std::errc() || res.ptr != v + len) { b.text(v, len); break; }
            if (kinds[i] == PgKind::Int && x >= INT32_MIN && x <= INT32_MAX) b.int32(qint32(x));
            else b.int64(x);
            break;
        }
        case PgKind::Real: {
            double x = 0;
            if (shortDecimal(v, len, &x)) {
                b.real(x);
                break;
            }
            const auto res = std::from_chars(v, v + len, x);
            if (res.ec == std::errc() && res.ptr == v + len) b.real(x);
            else {
                bool ok = false;
                x = QByteArray::fromRawData(v, len).toDouble(&ok);
                if (ok) b.real(x);
                else b.text(v, len);
            }
            break;
        }
        case PgKind::Date: row.dateText(i, v, len); break;
        case PgKind::Bytes:
            if (len >= 2 && v[0] == '\\' && v[1] == 'x') {
                const qsizetype bytes = (len - 2) / 2;
                b.bytesInPlace(bytes, [&](char *out) {
                    for (qsizetype k = 0; k < bytes; ++k)
                        out[k] = char((hexDigit(v[2 + 2 * k]) << 4) | hexDigit(v[3 + 2 * k]));
                });
            } else {
                size_t bytes = 0;
                unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &bytes);
                b.bytes(reinterpret_cast<const char *>(raw), qsizetype(bytes));
                PQfreemem(raw);
            }
            break;
        default: row.text(i, v, len);
        }
    }

    PGconn *m_conn;
    PGcancel *m_cancel = nullptr;
    bool m_cancelSent = false;
    PGresult *m_pending = nullptr;   // the first row, read while the columns were learnt
    PGresult *m_failed = nullptr;
    QList<PgKind> m_kinds;
    QList<int> m_nullTypes;
    bool m_copying = false;    // rows come as COPY's text lines
    char *m_pendingLine = nullptr;   // the first of them, read while the statement was opened
    int m_pendingLength = 0;
    QByteArray m_unescaped;    // a value of such a line without its escapes
};

// Width of a text in GBK bytes, for the width checks of text columns.
void sqliteGbkWidth(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const char *utf8 = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    sqlite3_result_int64(ctx, text::gbkWidth(QString::fromUtf8(utf8, bytes)));
}

// The type name of a driver handle. Qt names the pointer type after the struct the typedef
// stands for on some compilers ("pg_conn*") and after the typedef on others ("PGconn*").
bool handleNamed(const QVariant &handle, std::initializer_list<const char *> names)
{
    if (!handle.isValid()) return false;
    for (const char *name : names)
        if (qstrcmp(handle.typeName(), name) == 0) return true;
    return false;
}

// ---------------------------------------------------------------- data statements

class SqliteDataStatement : public DataStatement {
public:
    SqliteDataStatement(sqlite3 *handle, const QString &sql) : m_handle(handle)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK || !m_stmt) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            raiseSqlite(handle, "Unable to execute statement");
        }
    }
    ~SqliteDataStatement() override { sqlite3_finalize(m_stmt); }
    int exec(const QVariantList &values) override
    {
        sqlite3_reset(m_stmt);
        bindSqlite(m_handle, m_stmt, values);
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            sqlite3_reset(m_stmt);   // the error stays the connection's to report
            raiseSqlite(m_handle, "Unable to fetch row");
        }
        const int changed = sqlite3_changes(m_handle);
        sqlite3_reset(m_stmt);
        return changed;
    }

private:
    sqlite3 *m_handle;
    sqlite3_stmt *m_stmt = nullptr;
};

// Sent with its values in one round trip; the server keeps no statement between the runs.
class PostgresDataStatement : public DataStatement {
public:
    PostgresDataStatement(PGconn *connection, const QString &sql) : m_conn(connection), m_text(numbered(sql)) {}
    int exec(const QVariantList &values) override
    {
        PgParams params;
        for (const QVariant &v : values) params.add(v);
        const int n = int(params.data.size());
        QList<const char *> pointers;
        QList<int> lengths;
        params.pointers(&pointers, &lengths);
        PGresult *r = PQexecParams(m_conn, m_text.constData(), n, params.types.constData(), pointers.constData(),
                                   lengths.constData(), params.formats.constData(), 0);
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            raisePostgresFreeing(m_conn, r);
        }
        const int changed = QByteArray(PQcmdTuples(r)).toInt();
        PQclear(r);
        return changed;
    }

private:
    PGconn *m_conn;
    QByteArray m_text;
};

// A value in COPY's text format.
void appendCopyValue(QByteArray &out, const QVariant &v)
{
    if (v.isNull()) {
        out += "\\N";
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool:
        out += QByteArray::number(v.toInt());
        return;
    case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        out += QByteArray::number(v.toLongLong());
        return;
    case QMetaType::Double: case QMetaType::Float:
        out += QByteArray::number(v.toDouble(), 'g', 17);
        return;
    case QMetaType::QDateTime:
        out += v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        return;
    case QMetaType::QDate:
        out += v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        return;
    case QMetaType::QByteArray:
        out += "\\\\x" + v.toByteArray().toHex();
        return;
    default:
        break;
    }
    const QByteArray text = v.toString().toUtf8();
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
}

} // namespace

void copyIntoPostgres(PGconn *connection, const QString &table, const QStringList &columns, const QVariantList &values)
{
    const qsizetype width = columns.size();
    if (width == 0 || values.isEmpty()) return;
    QByteArray data;
    data.reserve(values.size() * 16);
    for (qsizetype i = 0; i < values.size(); ++i) {
        appendCopyValue(data, values.at(i));
        data += (i + 1) % width == 0 ? '\n' : '\t';
    }
    const QByteArray statement =
        QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QStringLiteral(", "))).toUtf8();
    PGresult *r = PQexec(connection, statement.constData());
    if (!r || PQresultStatus(r) != PGRES_COPY_IN) {
        raisePostgresFreeing(connection, r);
    }
    PQclear(r);
    const bool sent = PQputCopyData(connection, data.constData(), int(data.size())) == 1;
    PQputCopyEnd(connection, sent ? nullptr : "the rows could not be sent");
    PGresult *failed = nullptr;
    while (PGresult *result = PQgetResult(connection)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && !failed) failed = result;
        else PQclear(result);
    }
    if (failed || !sent) {
        raisePostgresFreeing(connection, failed);
    }
}

std::unique_ptr<DataStatement> prepareDataStatement(sqlite3 *lite, PGconn *pg, const QString &sql)
{
    if (lite) return std::make_unique<SqliteDataStatement>(lite, sql);
    if (pg) return std::make_unique<PostgresDataStatement>(pg, sql);
    return nullptr;
}

quint64 postgresCancelsSent() { return cancelsSent.load(std::memory_order_relaxed); }

std::unique_ptr<ResultStream> openSqliteStream(sqlite3 *handle, const QString &sql, const QVariantList &values)
{
    return std::make_unique<SqliteStream>(handle, sql, values);
}

std::unique_ptr<ResultStream> openPostgresStream(PGconn *connection, const QString &sql, const QVariantList &values)
{
    return std::make_unique<PostgresStream>(connection, sql, values);
}

sqlite3 *sqliteHandle(const QSqlDatabase &connection)
{
    if (!connection.isValid() || !connection.driver()) return nullptr;
    const QVariant h = connection.driver()->handle();
    if (handleNamed(h, {"sqlite3*"})) return *static_cast<sqlite3 *const *>(h.constData());
    return nullptr;
}

PGconn *postgresHandle(const QSqlDatabase &connection)
{
    if (!connection.isValid() || !connection.driver()) return nullptr;
    const QVariant h = connection.driver()->handle();
    if (handleNamed(h, {"PGconn*", "pg_conn*"})) return *static_cast<PGconn *const *>(h.constData());
    return nullptr;
}

void registerSqliteFunctions(sqlite3 *handle)
{
    if (!handle) return;
    sqlite3_create_function_v2(handle, "gbk_width", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqliteGbkWidth,
                               nullptr, nullptr, nullptr);
    registerSqliteCollation(handle);
}

void allowSqliteSortThreads(sqlite3 *handle)
{
    // A large sort is split into parts sorted apart; small ones stay on this thread. One helper:
    // each keeps a sort buffer of its own (about 2 MB) while the list stays open.
    static const int helpers = std::thread::hardware_concurrency() > 1 ? 1 : 0;
    if (handle && helpers > 0) sqlite3_limit(handle, SQLITE_LIMIT_WORKER_THREADS, helpers);
}

sqlite3 *openSqliteConnection(const QString &file)
{
    sqlite3 *handle = nullptr;
    const QByteArray path = file.toUtf8();
    // one thread at a time uses the connection (the list that reads its rows there): no lock
    // around every call
    if (sqlite3_open_v2(path.constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(handle ? sqlite3_errmsg(handle) : "out of memory");
        sqlite3_close_v2(handle);
        raiseEngineError(core::engine::CannotOpen, message);
    }
    sqlite3_busy_timeout(handle, 15000);
    registerSqliteFunctions(handle);
    allowSqliteSortThreads(handle);
    sqlite3_exec(handle, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    return handle;
}

void closeSqliteConnection(sqlite3 *handle)
{
    sqlite3_close_v2(handle);
}

PGconn *openPostgresConnection(const QSqlDatabase &like, const QString &applicationName)
{
    const QByteArray host = like.hostName().toUtf8(), port = QByteArray::number(like.port()),
                     name = like.databaseName().toUtf8(), user = like.userName().toUtf8(),
                     password = like.password().toUtf8(), application = applicationName.toUtf8();
    const char *keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout", "client_encoding", "options",
                          "application_name", nullptr};
    const char *values[] = {host.constData(), port.constData(), name.constData(), user.constData(),
                            password.isEmpty() ? nullptr : password.constData(), "10", "UTF8",
                            "-c DateStyle=ISO,MDY -c client_min_messages=warning",
                            application.isEmpty() ? nullptr : application.constData(), nullptr};
    PGconn *connection = PQconnectdbParams(keys, values, 0);
    if (PQstatus(connection) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
        PQfinish(connection);
        raiseEngineError(core::engine::CannotOpen, message);
    }
    return connection;
}

void closePostgresConnection(PGconn *connection)
{
    PQfinish(connection);
}

} // namespace db
