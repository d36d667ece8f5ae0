#pragma once
// What the detail list and the detail query window build from the field configuration: the
// column descriptors their queries, grids and find dialogs apply, the print fields, the sort
// lists, the caption globals, the order of the list query's fields and the duplicate rules of
// a detail row; and the default configuration rows written into an empty configuration table.
//
// The arrays grow with the configuration: one entry per configured column followed by the
// fixed entries, nothing more. They are emptied and refilled in place, so every component
// that shares them sees the rebuilt entries.

#include "lib/OtherFunUnit.h"
#include "lib/ZQFun.h"

#include <QString>
#include <QStringList>

class TZQQuery;
namespace db {
class Query;
class UpdateSql;
}

// The type code of a configured FIELD_TYPE: "String" "C", "Integer" and "Float" "N", "Date"
// "D", anything else "C" (exact spelling).
QString FieldTypeCode(const QString &fieldType);
// The caption global of a detail column (DETAIL_...); other names change nothing.
void StoreDetailFieldCaption(const QString &columnName, const QString &caption);

// The configured display width: the text read as a number, rounded half to even; 0 for a text
// that is no number.
int ConfiguredWidth(const QString &text);

// The detail list leaves its columns without a table alias and keeps the two record ids in the
// hidden tail; the query window joins the archive table, qualifies the detail columns with "A"
// and also keeps the archive's category id.
enum class TDetailDescriptorKind { List, Query };

// Fills the descriptors, the print fields and the sort lists (each emptied first, in place)
// from the rows of the open detail configuration query, from its first row on, and sets the
// detail caption globals. Without rows: the built-in default.
void BuildDetailFieldArrays(db::Query &fieldRows, TDetailDescriptorKind kind, TFieldsDataArray &fieldsData,
                            TPrintFieldsArray &printFields, QStringList &sortCaptions, QStringList &sortFields);
// The archive columns as find descriptors (table alias "B") of the query window.
void BuildMasterFieldArrays(db::Query &fieldRows, TFieldsDataArray &out);

// The persistent fields of a detail row: the three keys in the order given, the name, the
// configurable columns, the note and the stamps.
void AddDetailFields(db::Query &query, const QStringList &keyOrder);

// Hides the list query's fields, then moves the configured ones to the front in the
// configuration's order (the built-in default without rows) and shows the number, the name and
// the audit columns. With keepFirst the first field stays where it is and visible.
void ApplyDetailFieldOrder(db::Query &list, db::Query &fieldRows, bool keepFirst);

// The duplicate rules of a detail row, read from the configuration: the detail number (its
// scope and message are set by others), one question per warn-only text column, and the record
// id unless the numbering mode is 3. The query of the configuration is freed also on failure.
TCheckDataArray BuildDetailCheckArray();
// Limits the detail number rule (the first) to one archive: its duplicate check and, when the
// list numbers details itself, the running number; the id is bound.
void ScopeDetailNumberRules(TCheckDataArray &checks, TInsertDataArray &inserts, const QString &archiveRecordId);

// The update statements of a configuration query (SYS_ARCHIVE_DETAIL_FIELD_TABLE or
// SYS_ARCHIVE_FIELD_TABLE): every column written, the row found by its old FIELD_NAME.
void FillFieldConfigUpdateSql(db::UpdateSql &update, const QString &tableName);
// The statement of a configuration query: every column of the table, ordered by FIELD_ORDER.
QString FieldConfigSql(const QString &tableName);

// Writes the default rows into the configuration table behind the open query when it holds
// none (lib's SeedDefaultFieldRows, under the table's lock, so that desktops opening at once
// write them once) and reads the table again; a failure passes on with the table as it was.
// True when this call wrote the rows.
bool SeedDetailFieldRows(TZQQuery &fieldQuery);
bool SeedMasterFieldRows(TZQQuery &fieldQuery);
