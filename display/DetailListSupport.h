#pragma once
// Steps the detail list and the detail query window take alike: the sort clause asked once,
// the list reopened with its grid's layout, the print entry opened with the list's controls
// off, and the Excel columns of a print field list.

#include "frame/PrintEntryUnit.h"
#include "lib/OtherFunUnit.h"
#include "lib/ZQFun.h"

#include <QString>
#include <QStringList>

class TZQQuery;
class TZQNDBGrid;

// The chosen order when two or more columns are sortable and none was chosen yet ("排序方式选择";
// a closed chooser counts as no choice); without a choice the order of the detail numbers.
void ChooseSortClause(QString &sortClause, const QStringList &captions, const QStringList &fields);

// Closes the list, gives it the statement and opens it with its controls off; afterwards, also
// when opening failed, the controls are on again and an open list gets its grid's layout anew.
void ReopenList(TZQQuery &query, TZQNDBGrid &grid, const QString &sql, const SqlParams &params);

// The field name and caption of each print field, in order.
TExcelFieldArray ExcelColumnsOf(const TPrintFieldsArray &fields);

// Opens the print entry window for the request with the list's controls off meanwhile.
void OpenPrintEntryFor(TZQQuery &query, const TPrintRequest &request);
