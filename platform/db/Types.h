#pragma once
// Small types shared by the data-access layer: backend kinds, dataset states, field types,
// update kinds and actions, and the line list used for SQL texts.

#include <QString>
#include <QStringList>
#include <functional>

namespace db {

enum class Backend { SQLite, PostgreSQL };

// Dataset states.
enum DataSetState : int { dsInactive, dsOpening, dsBrowse, dsEdit, dsInsert, dsCalcFields };

enum FieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftLargeint
};

// Data fields come from the result; lookup fields take their value from another dataset by key;
// calculated fields are filled by OnCalcFields.
enum FieldKind { fkData, fkCalculated, fkLookup };

enum Alignment { taLeftJustify, taRightJustify, taCenter };

enum UpdateKind { ukModify, ukInsert, ukDelete };

// What the OnUpdateError handler decides for the row that failed to apply.
//  uaFail: raise the error (default); uaAbort: stop silently; uaSkip: leave the row in the cache
//  and go on; uaRetry: apply the row again; uaApplied: the handler wrote the row itself.
enum UpdateAction { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };

enum UpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

// How live posting finds the row it changes: by every old value, by the key and the changed
// columns, or by the key only.
enum UpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };

const char *backendName(Backend b);   // "QSQLITE" / "QPSQL"

// A list of text lines (SQL text, statements of an update object) that tells its owner when it
// changes. Lines are joined with '\n'.
class Lines {
public:
    Lines() = default;
    Lines(const Lines &other) : m_lines(other.m_lines) {}          // the owner hook is not copied
    Lines &operator=(const Lines &other) { setLines(other.m_lines); return *this; }

    void add(const QString &line);
    void clear();
    void setText(const QString &text);       // split at line breaks
    QString text() const;                    // joined with '\n'
    void setLines(const QStringList &lines);
    const QStringList &lines() const { return m_lines; }
    int count() const { return int(m_lines.size()); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    QString operator[](int i) const { return m_lines.value(i); }
    void setLine(int i, const QString &line);
    void insert(int i, const QString &line);
    void removeAt(int i);

    // Called after every change (the owner rebuilds its parameters or unprepares).
    std::function<void()> onChange;

private:
    void changed() { if (onChange) onChange(); }
    QStringList m_lines;
};

} // namespace db
