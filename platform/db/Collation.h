#pragma once
// The order of texts (internal to platform/db): Chinese as dictionaries and spreadsheets sort
// it, by pinyin (ICU's collation for "zh": digits and signs, then Chinese, then Latin letters),
// case-insensitive, the same on both backends. Text columns and the results of text functions
// are declared with it; '=', LIKE, DISTINCT and GROUP BY find texts equal as before.
//
// SQLite: the collation ZH_NOCASE, registered on every connection the data layer opens (a
// connection without it cannot compare the columns): ICU's order, and among texts ICU finds
// equal the order of NOCASE, so that texts are equal exactly when NOCASE finds them equal.
// PostgreSQL: ICU's "zh-x-icu" on citext columns (citext compares the lower-cased texts under
// the column's collation and finds them equal as it did). A server built without ICU lacks it:
// preparePostgresCollation gives such a database a collation of that name from the server's
// own locales (Chinese if it has one), and says so in the log.

class QSqlDatabase;
struct sqlite3;

namespace db {

inline constexpr char SqliteTextCollation[] = "ZH_NOCASE";
inline constexpr char PostgresTextCollation[] = "\"zh-x-icu\"";

// Registers ZH_NOCASE on the connection.
void registerSqliteCollation(sqlite3 *handle);

// Makes sure the connection's database has the text columns' collation (see above).
void preparePostgresCollation(const QSqlDatabase &connection);

} // namespace db
