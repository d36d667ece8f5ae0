/*
 * Work on a query that a grid displays is bracketed here: controls go off, the statement is
 * reopened or the print window runs, and the controls come back on both exits before an exception
 * passes on. The sort clause is an in-out string, so a caller that keeps it is asked once and
 * brings the question back by clearing it.
 */
#include "display/DetailListSupport.h"

#include "components/ZQNDBGridUnit.h"
#include "components/ZQQueryUnit.h"
#include "lib/ChooseUnit.h"

void ChooseSortClause(QString &sortClause, const QStringList &captions, const QStringList &fields)
{
    if (sortClause.isEmpty() && captions.size() > 1)
        sortClause = ChooseOrderBy(captions, fields, {}, QStringLiteral("排序方式选择"));
    if (sortClause.isEmpty())
        sortClause = QStringLiteral(" ORDER BY DETAIL_ARCHIVE_ID");
}

void ReopenList(TZQQuery &query, TZQNDBGrid &grid, const QString &sql, const SqlParams &params)
{
    // Runs after success and failure alike; a query that did not open leaves the grid's layout
    // untouched.
    auto afterOpen = [&] {
        query.enableControls();
        if (query.GetActive()) {
            grid.LayoutApplied = false;
            grid.ApplyLayout();
        }
    };
    query.disableControls();
    try {
        query.CloseData();
        SetSqlWithParams(query, sql, params);
        query.OpenData();
    } catch (...) {
        afterOpen();
        throw;
    }
    afterOpen();
}

TExcelFieldArray ExcelColumnsOf(const TPrintFieldsArray &fields)
{
    TExcelFieldArray columns;
    for (const TPrintFields &f : fields)
        columns.append(TExcelFieldName{f.FieldName, f.DisplayName});
    return columns;
}

void OpenPrintEntryFor(TZQQuery &query, const TPrintRequest &request)
{
    query.disableControls();
    try {
        OpenPrintEntry(request);
    } catch (...) {
        query.enableControls();
        throw;
    }
    query.enableControls();
}
