#pragma once
// What the archive window derives from the master field configuration (the rows of
// SYS_ARCHIVE_FIELD_TABLE ordered by FIELD_ORDER): the column descriptors its query, grid and
// find dialog share, the two print field lists, the sort choices, the duplicate rules, the
// order of its query's fields; the default rows of an empty configuration; and the insert and
// edit rules of its records. The window calls them when it opens and after the layout designer
// changed the configuration.

#include "frame/PrintEntryUnit.h"
#include "lib/OtherFunUnit.h"
#include "lib/ZQFun.h"

#include <QStringList>

class TZQQuery;
namespace db { class Query; }

// What the configuration gives the window.
struct TArchiveFieldArrays {
    TFieldsDataArray ColumnDescriptors;   // 40 entries
    TPrintFieldsArray PrintFields;        // 40 entries: the list's own reports
    TPrintFieldsArray MasterPrintFields;  // 86 entries: the detail and lend reports
    QStringList SortCaptions;
    QStringList SortFields;
};

// The print entry's request of an archive list (the archive window's, the intake manager's): the
// list's own print fields, the archive templates, the Excel export of the list with row numbers.
// masterDataSetSpec names the list's query ("M,<window>.Query"); ListQuery is left to the caller.
TPrintRequest ArchiveListPrintRequest(const TArchiveFieldArrays &fields, TZQQuery *list,
                                      const QString &masterDataSetSpec);

// Sizes the arrays (40, 40, 86 entries).
void SizeArchiveFieldArrays(TArchiveFieldArrays &arrays);

// Empties every entry (in place: the arrays stay shared with their users), then fills the
// descriptors, print lists and sort lists from the configuration rows (walked from the first;
// none: the built-in list) and stores the captions in the caption globals.
void ReloadArchiveFieldArrays(db::Query &rows, TArchiveFieldArrays &arrays);

// Rebuilds the duplicate rules from the configuration table: the number's rule (numbering modes
// 0-2; it keeps an AlwaysCheck set on it earlier), one warning per text column marked for it,
// the record id's rule last. The array is resized in place. An error of the statement passes
// on with the rules unchanged.
void BuildArchiveCheckArray(TCheckDataArray &rules, int numberingMode);
// The same rules for the given warned columns (field name, caption), in that order.
void BuildArchiveCheckRules(TCheckDataArray &rules, int numberingMode,
                            const QList<std::pair<QString, QString>> &warned);

// The values of a new record (record id, creator, creation date, "未审核", and with generated
// numbers the yearly archive number) and the stamps of every edit.
void BuildArchiveInsertRules(TInsertDataArray &rules, bool autoNumbered);
void BuildArchiveEditRules(TEditDataArray &rules);

// Opens the configuration query; on an empty table writes the default rows (once, whichever
// desktops open at the same time) and reads them.
void SeedDefaultFields(TZQQuery &fieldQuery);

// Closes the list query and orders and shows its fields by the configuration rows (or by the
// built-in list when there are none).
void ApplyFieldOrder(TZQQuery &query, db::Query &rows);
