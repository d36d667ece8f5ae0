#pragma once
// TZQExcel: exports the rows of a dataset to a new Excel workbook and opens it for the user with
// the desktop's application for .xlsx files. The layout: an optional block of headings above
// the table, an optional row-number column "序号", the column captions, one row per record, and
// an optional summary block below.
//
// The workbook is written to a folder of its own under the temporary folder (readable by this
// user only) and left there for the application that shows it; it is never written over.
//
// Values are written as text or as numbers. A value gets the text format ("@") when its GBK
// text is longer than 10 bytes, or 9 or 10 bytes long without a "." (long digit strings such as
// record ids, dates written YYYY-MM-DD); such a value and every value that reads as no plain
// number is written as text. A value that begins with "=", "+", "-" or "@" is always text, so a
// cell never holds a formula that came from the data.

#include "lib/ZQFun.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

namespace db { class Query; }

// True when the value gets the text format (the byte-length rule above).
bool ExcelNeedsTextFormat(const QString &value);

class TZQExcel : public QObject {
    Q_OBJECT
public:
    explicit TZQExcel(QObject *owner = nullptr);
    ~TZQExcel() override;

    QPointer<db::Query> DataSet;   // the rows to export
    QString ReportName;            // the worksheet's name (cut or mended where the format refuses it)
    bool ID = false;               // add the row-number column "序号"

    // Columns: FieldName a field of DataSet (empty: a blank column), DisplayName its caption.
    // Headings (above the table) and summary (below it): FieldName the value, DisplayName its
    // caption (may be empty); an entry without a value is skipped but keeps its column.
    // Failures are reported in a box: "没有数据源", "没有报表名称", "没有数据", "Excel打开过程发生错误"
    // (the workbook could not be written), "必须安装Microsoft Excel才能将数据导出到Excel中 " (nothing
    // on this desktop opens it).
    void ExportToExcel(const TExcelFieldArray &columns, const TExcelFieldArray &headings = {},
                       const TExcelFieldArray &summary = {});

    // The workbook file of the last export that was written; empty until then.
    QString LastWorkbook() const { return m_lastWorkbook; }
    // Every workbook this component wrote.
    QStringList Workbooks() const { return m_workbooks; }

    // How a written workbook is shown; by default the desktop's application for the file
    // (ui::shellOpen). Returns false when nothing could open it. Empty restores the default.
    using WorkbookOpener = std::function<bool(const QString &path)>;
    static void SetWorkbookOpener(WorkbookOpener opener);

private:
    bool writeWorkbook(const QString &path, const TExcelFieldArray &columns, const TExcelFieldArray &headings,
                       const TExcelFieldArray &summary);
    QString m_lastWorkbook;
    QStringList m_workbooks;
};
