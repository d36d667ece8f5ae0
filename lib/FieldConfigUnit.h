#pragma once
// The field configuration as every reader and writer shares it: the 31 configurable columns of
// archive (master) and detail records with their defaults, the default configuration rows, and
// the caption globals of the columns. The rows themselves live in SYS_ARCHIVE_FIELD_TABLE
// (master) and SYS_ARCHIVE_DETAIL_FIELD_TABLE (detail), one per column in use.

#include <QList>
#include <QString>

namespace db {
class Database;
class Query;
}

enum class TFieldKind { Master, Detail };

// The configuration table of a kind.
QString FieldConfigTable(TFieldKind kind);
// The record column of a kind for a master column name ("TEXT_FIELD1" -> "DETAIL_TEXT_FIELD1").
QString FieldColumnOf(TFieldKind kind, const QString &masterName);

// One configurable column with its defaults (master names; FieldColumnOf gives the detail one).
struct TFieldColumn {
    QString Name;            // TEXT_FIELD1 ... TEXT_NOTE
    QString ChoiceText;      // the entry by which the slot dialog offers it: "1字符字段", "编号字段", ...
    QString FieldType;       // "String", "Date", "Float"
    QString Width;           // FIELD_WIDTH as text ("50", "0")
    QString DisplayWidth;    // FIELD_DISPLAY_WIDTH as text
    QString FindType;        // default FIELD_FIND_TYPE: "T" or "D"
    int FirstSlot = 2;       // the slots the column may take
    int LastSlot = 28;
};

// The 31 columns in the slot dialog's order: text 1-18, date 1-4, number 1-6, number, name, note.
const QList<TFieldColumn> &FieldColumns();
// The defaults of a column of the kind; false (outputs untouched) for any other name.
bool GetFieldDefaults(TFieldKind kind, const QString &columnName, QString &fieldType, QString &width,
                      QString &displayWidth, QString &findType);
// The column a choice entry stands for (exact match), or empty.
QString FieldChoiceToName(TFieldKind kind, const QString &choiceText);

// One default configuration row; an empty OrderType is stored as NULL, FIELD_ITERATION stays NULL.
struct TDefaultFieldRow {
    QString Name;
    QString DisplayName;
    QString FieldType;
    QString FindType;
    int Width = 0;
    int DisplayWidth = 0;
    int Order = 0;
    QString OrderType;
};

// The rows a window writes into an empty configuration table of the kind (six master rows,
// three detail rows), in the order they are written.
const QList<TDefaultFieldRow> &DefaultFieldRows(TFieldKind kind);
// Writes the default rows into the kind's configuration table when it holds none, in one
// transaction under the lock of the table's numbering scope (its name): desktops that open their
// first window at once look again once they hold it, and those that find rows read them. True
// when this call wrote them; a failure passes on with the table as it was.
bool SeedDefaultFieldRows(db::Database &database, TFieldKind kind);

// The caption global of a column of the kind, or nullptr for a name that is none of its 31.
QString *FieldCaptionGlobal(TFieldKind kind, const QString &columnName);
// Stores the caption in the column's caption global; any other name changes nothing.
void SetFieldCaptionGlobal(TFieldKind kind, const QString &columnName, const QString &caption);
// Copies FIELD_DISPLAY_NAME of every configuration row of the open query into the caption
// globals (the query is walked from its first row and left at its end).
void LoadFieldCaptionGlobals(TFieldKind kind, db::Query &fieldRows);
