#pragma once
// The rows an import run writes, one sheet row after the other: through the target window's own
// query (the detail import, whose list applies its rules and checks), or into the staging store
// in batches of many rows per statement. A row that cannot be written is reported with the
// column and the reason, so that the office can mend the workbook; the run goes on with the next
// row. A failure of the run as a whole (the database) raises.

#include "platform/db/Types.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class TZQQuery;
namespace db {
class Database;
class Field;
}

// One mapped column of a run: the sheet field whose name selects the pair, the field the value
// is read from (its heading names the column in the error list), and the target column.
struct TImportColumn {
    int SheetField = -1;
    int ValueField = -1;        // -1: the sheet has no field of the mapped name
    QString TargetColumn;
    QString SheetName;          // the heading of the value's field
};

// Why a row was refused, as the error list gives it after the run's own text.
namespace ImportReason {
QString NotADate(const QString &column, const QString &value);
QString NotANumber(const QString &column, const QString &value);
QString TooLong(const QString &column, int bytes);
QString NoSheetColumn(const QString &column);
QString NoTargetColumn(const QString &column);
} // namespace ImportReason

// Cancels the row the query is appending or editing, if any; errors are dropped.
void CancelPendingRow(TZQQuery *q);

class TImportRows {
public:
    virtual ~TImportRows() = default;
    // A refused row: its index below the heading, its values, the reason (empty when the target
    // gave none). Rows written in batches are reported when their batch is written, after rows
    // that come later in the sheet may have been reported.
    std::function<void(qint64 row, const QStringList &values, const QString &reason)> OnRefused;

    virtual void Add(qint64 row, const QStringList &values) = 0;
    // Writes the rows still pending.
    virtual void Flush() = 0;

protected:
    void refuse(qint64 row, const QStringList &values, const QString &reason) const;
    // The value of a mapped column for a field of that type and declared width (GBK bytes, 0:
    // none), as the field would keep the text; false with the reason when it cannot.
    static bool convert(const TImportColumn &column, db::FieldType type, int width, const QString &text, QVariant *value,
                        QString *reason);
};

// Through the window's query: appended, given its keys and values, saved with the query's checks.
// The query is closed and opened again after each batch of rows.
class TQueryImportRows : public TImportRows {
public:
    TQueryImportRows(TZQQuery &target, QList<TImportColumn> columns, std::function<void(TZQQuery &)> fillKeys,
                     int batchRows);
    void Add(qint64 row, const QStringList &values) override;
    void Flush() override {}

private:
    bool fill(const QStringList &values, QString *reason);

    TZQQuery &m_target;
    QList<TImportColumn> m_columns;
    QList<db::Field *> m_fields;   // the target field of each column, found when the query opens
    std::function<void(TZQQuery &)> m_fillKeys;
    int m_batchRows;
    int m_batch = 0;
    bool m_appendRefused = false;
};

// Into one table in batches of rows, each batch one statement (Database::insertRows: on
// PostgreSQL one COPY, elsewhere one INSERT of the batch's rows). The values are converted here
// by the column types of the target query (open on the table); only the table's own columns are
// written, by their own names. A batch the database refuses is written again row by row, so that
// only the rows it refuses are left out; a row whose key (the first generated column) is taken
// meanwhile gets the next key once.
class TBatchImportRows : public TImportRows {
public:
    // A column filled for each row written, in this order, before the mapped values (which
    // replace it where they name the same column).
    struct TGenerated {
        QString Column;
        std::function<QString()> Next;
    };
    TBatchImportRows(db::Database &database, const TZQQuery &target, QList<TImportColumn> columns,
                     QList<QPair<QString, QString>> fixed, QList<TGenerated> generated, QString duplicateKeyText);
    void Add(qint64 row, const QStringList &values) override;
    void Flush() override;

private:
    // The slot of a column of the target, -1 when the target has no such column.
    int slotOf(const TZQQuery &target, const QString &column);
    void writeAlone(int pendingIndex);
    // The reason of a row the database found too long for a column.
    QString tooLong(const QStringList &values) const;

    struct TSlot {
        db::FieldType Type = db::ftUnknown;
        int Width = 0;
    };
    struct TPending {
        qint64 Row = 0;
        QStringList Values;
    };
    db::Database &m_database;
    QString m_table;
    QStringList m_names;           // the columns written, one per slot
    QList<TSlot> m_slots;
    QList<TImportColumn> m_columns;
    QList<int> m_columnSlots;
    QList<QPair<int, QVariant>> m_fixed;
    QList<QPair<int, std::function<QString()>>> m_generated;
    QString m_duplicateKeyText;
    int m_batchRows;
    QVariantList m_mapped;         // the mapped values of the row being converted
    QVariantList m_row;            // its slots
    QVariantList m_batch;          // the slots of the pending rows, one after the other
    QList<TPending> m_pending;
};
