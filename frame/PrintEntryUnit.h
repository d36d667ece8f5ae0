#pragma once
// The print entry window "打印报表选择窗口" is opened by every list window that prints through
// report templates. A list window fills a TPrintRequest (the public fields of the print entry
// window, under the same names) and hands it to OpenPrintEntry, which shows the window modally
// and frees it. The reports part of the client registers the window at start-up; until it has,
// PrintEntryAvailable() is false and the list windows keep their print buttons disabled.

#include "lib/OtherFunUnit.h"
#include "lib/ZQFun.h"

#include <QString>
#include <functional>

class TZQQuery;

struct TPrintRequest {
    QString PrintIndex;                     // catalogue key of the opener (PRINT_INDEX)
    int PrintKind = 1;                      // 1: new templates are single-table ("M"); 2: master-detail ("MD")
    TPrintFieldsArray SingleTableFields;    // print fields of "M" templates
    TPrintFieldsArray MasterDetailFields;   // print fields of "MD" templates
    QString MasterDataSetSpec;              // e.g. "M,ArchiveForm.Query"
    QString DetailDataSetSpec;              // e.g. "D,SelectArchivesDetailForm.Query"
    QString TemplateTable;                  // the opener's template table
    TZQQuery *ListQuery = nullptr;          // the run time's default dataset; its row is kept
    TExcelFieldArray ExcelColumns;          // columns of the Excel export
    TExcelFieldArray ExcelHeadings;         // heading pairs: value in FieldName, caption in DisplayName
    bool ExcelRowNumbers = false;           // the export adds a row-number column
    // The opener enables the Excel button and sets the exporter's data set and report name.
    bool ExcelEnabled = false;
    TZQQuery *ExcelDataSet = nullptr;
    QString ExcelReportName;
};

using TPrintEntryOpener = std::function<void(const TPrintRequest &request)>;

// Registers (or, with an empty function, removes) the print entry window.
void RegisterPrintEntry(TPrintEntryOpener opener);
bool PrintEntryAvailable();
// Shows the print entry window modally for the request; does nothing when none is registered.
void OpenPrintEntry(const TPrintRequest &request);
