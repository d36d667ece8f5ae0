#pragma once
// The texts TZQQuery builds without touching a dataset: the status-lock messages, the
// serial-number statements and numbers, and the key columns of an update object's modify
// statement. Kept apart so that they can be checked one case at a time.

#include "lib/ZQFun.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class QDate;
namespace db { class Field; }

namespace zqquery {

// ----- dates ---------------------------------------------------------------------------------

// The day of a value as the query checks and compares dates: a date field holds its own, any
// other text is read by the program's date settings (TryStrToDate). False when it is no date.
bool ValueDate(const db::Field *field, const QString &text, QDate *date);

// ----- status locking ------------------------------------------------------------------------

enum class StatusOp { Append, Edit, Delete };
enum class StatusRow { Own, Master };

inline const QString MasterEmptyMessage =
    QStringLiteral("主数据库页面没有数据纪录，从数据页面不能有新的纪录");
// A row that another user or another window deleted meanwhile.
inline const QString RowGoneMessage = QStringLiteral("该记录已被其它用户删除或在其它窗口被删除");

// Whether a row of this status may not be changed: the forbidden list decides when there is
// one, else the allowed list; with neither nothing is locked. byForbidden tells which decided.
bool StatusLocked(const QStringList *allowed, const QStringList *forbidden, const QString &status,
                  bool *byForbidden = nullptr);

// The refusal text of one operation on a locked row (own row or master row).
QString StatusRefusal(StatusOp op, StatusRow row, bool byForbidden, const QString &statusMsg,
                      const QString &status);

// ----- serial numbers ------------------------------------------------------------------------

// The dialect's substring of a column, positions from 1.
QString SubStringSql(TSqlType type, const QString &column, int start, int length);

struct CounterStatement {
    QString sql;            // the statement; its values are bound to the "?" markers
    QVariantList params;
    QString datePart;       // P: empty, YYYY, YYYYMM or YYYYMMDD
    int digits = 0;         // N = width - length of P; 0 with plainMax
    bool plainMax = false;  // kind C without width: MAX of the whole column
};

// The statement that finds the largest running number in use for kind C, Y, M or D
// (kind upper-cased). scope is a condition text written by code, never by typing.
CounterStatement BuildCounterStatement(QChar kind, TSqlType type, const QString &column,
                                       const QString &table, const QString &prefix, int width,
                                       const QString &yearMonth, const QString &day,
                                       const QString &scope);

// The next running number of N digits after the largest one in use (maxText, possibly empty);
// empty when N <= 0.
QString NextCounterNumber(const QString &maxText, int digits);
// Kind C without width: the largest value + 1, unpadded.
QString NextMaxNumber(const QString &maxText);

// How often a save draws an automatic key again that it finds taken before it gives up.
constexpr int KeyRedraws = 100;

// A time stamp id (prefix + "yymmddhhnnss") drawn after `taken` was found in use: the drawn one
// when it is later than the taken one, else the taken one's second + 1 in the same format
// (several saves of one second, or another desktop's id, move on second by second).
QString StampIdAfter(const QString &drawn, const QString &taken, const QString &prefix);

// Whether a stored value is still the one read before: empty texts and nulls are alike,
// trailing blanks do not count, numbers compare as numbers and date-times as date-times
// (whether a value came as a date-time or as its text).
bool SameStoredValue(const QVariant &read, const QVariant &stored);

// ----- generated-SQL saving ------------------------------------------------------------------

// The statement lines with the table of their first line redirected (UpDateTable):
// insert statements keep the first 12 characters, modify statements the first 7.
QStringList RedirectInsertLines(const QStringList &lines, const QString &tableName);
QStringList RedirectModifyLines(const QStringList &lines, const QString &tableName);

// The key columns of a modify statement, in the order its where clause names them (upper
// case); empty when the statement has no " WHERE ".
QStringList RowKeyColumns(const QStringList &modifyLines);

} // namespace zqquery
