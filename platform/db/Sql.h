#pragma once
// The system's SQL is written in its own dialect; translate() turns it into the
// backend's SQL. It works on tokens (quoted strings, quoted identifiers and comments are kept
// whole), never on the raw text.
//
// Covered: getdate(), convert(char(n)|varchar(n), x, style) for the styles 23, 20/120, 101, 102,
// 108, 111, 112 and without style, convert(datetime, x), convert(int|numeric|money, x),
// ISNULL(a, b), Datepart(yy|mm|dd|hh|mi|ss, x), SubString(x, a, b), SubString(x FROM a FOR b),
// EXTRACT(YEAR|MONTH|DAY FROM x), MID(x, a, b), LEN(x), SELECT [DISTINCT] TOP n, '+' between
// texts, create/drop database, DDL types (VARCHAR(n), CHAR(n), DATETIME, Money, NUMERIC(p,s),
// FLOAT, INT, SMALLINT, bit, image, text, IDENTITY), named constraints, defaults with
// getdate(), CREATE INDEX.
//
// Text columns are made case-insensitive and ordered by the Chinese collation (SQLite: COLLATE
// ZH_NOCASE; PostgreSQL: citext COLLATE "zh-x-icu"; see Collation.h), as are the results of text
// functions, and get a CHECK on their width in GBK bytes named "<column>_gbk_width", which the
// error mapping turns into the "value too large" engine error. Trailing blanks: string literals and text parameters
// lose their trailing blanks, so that '=' ignores them.

#include "platform/db/Types.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace db {

// What a statement becomes on a backend. createDatabase / dropDatabase carry the database name
// of a `create database X` / `drop database X` (SQLite carries them out on files; PostgreSQL runs
// `sql`).
// backupDatabase / restoreDatabase carry `BACKUP DATABASE X TO DISK = target` and
// `RESTORE DATABASE X FROM DISK = target` (target: a quoted literal or a :NAME parameter).
struct Translation {
    enum Kind { Statement, CreateDatabase, DropDatabase, BackupDatabase, RestoreDatabase };
    Kind kind = Statement;
    QString sql;
    QString databaseName;
    QString target;
};

Translation translate(const QString &sql, Backend backend);
// Shorthand for translate(sql, backend).sql.
QString translateSql(const QString &sql, Backend backend);

// The one helper that writes a text value as an SQL literal: 'It''s'. Use it only where the
// system builds condition texts; everything else is a bound parameter.
QString quoteLiteral(const QString &value);

// A date written into SQL text so that every backend compares it correctly with stored
// date-times, also with values that have a time part: '2026-12-21' (midnight, which is what
// '12/21/2026' means in the system's SQL). A literal 'MM/DD/YYYY' that the system writes itself in a
// comparison is read the same way by the translator.
QString dateLiteral(const QDate &date);
QString dateTimeLiteral(const QDateTime &dateTime);

// Text stored for a date-time on SQLite: "yyyy-MM-dd" at midnight, else
// "yyyy-MM-dd HH:mm:ss" (".zzz" when there are milliseconds), so that text comparisons
// order and match as date-time comparisons do.
QString dateTimeText(const QDateTime &dateTime);

// The :NAME parameters of a statement in order of appearance (names once each, as written).
// Colons inside strings, quoted identifiers and comments, and '::' are not parameters.
QStringList parameterNames(const QString &sql);

// The statement with each :NAME replaced by a positional '?' placeholder; `order` receives the
// parameter name of each placeholder (a name can appear more than once).
QString positionalParameters(const QString &sql, QStringList *order);
// The same for the named parameters only (case-insensitive); other :NAME texts stay as written
// (a statement run with parameter parsing off and parameters created by hand).
QString positionalParameters(const QString &sql, QStringList *order, const QStringList &only);

// Identifiers of a statement as written (outside strings and comments), for giving result
// columns the spelling the statement used where a backend folds them.
QStringList identifiers(const QString &sql);

// The table of a single-table SELECT ("SELECT ... FROM T [alias] [WHERE ...]"); empty when the
// statement reads more than one table or is no SELECT.
QString singleTable(const QString &sql);

// The statement without its closing ORDER BY where the order decides nothing but the order (no
// LIMIT, OFFSET, FETCH or FOR after it); else the statement as it is.
QString withoutOrderBy(const QString &sql);

// The tables a statement reads (after FROM, in comma lists and after JOIN), at every level.
QStringList tablesOf(const QString &sql);

} // namespace db
