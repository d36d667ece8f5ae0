#pragma once
// Reading the first worksheet of a workbook as a table: the first row names the columns, every
// later row is one record. .xlsx files are read from their zip parts as a stream (shared
// strings and number formats are kept, the sheet itself never is), .xls files through FreeXL.
// The kind is told by the file's first bytes, not by its name.
//
//   QString error;
//   auto sheet = excel::SheetReader::open(path, &error);   // null: error says why
//   QStringList row;
//   while (sheet->next(row)) { ... row[i] belongs to sheet->columns()[i] ... }
//
// Values are the cells' texts: texts as they stand, numbers in their shortest decimal form
// ("12", "3.5"), dates formatted "yyyy-MM-dd" (with " hh:mm:ss" when they carry a time),
// booleans "TRUE"/"FALSE", empty cells and error cells "". A row shorter than the header is
// padded with empty values; cells right of the last named column are dropped. Rows missing
// between two stored rows come back as empty rows, as the sheet shows them. In .xls files a
// date is shown as its number format says (a date-only format drops the time) and boolean cells
// read as "" (the old format's reader does not decode them).

#include <QString>
#include <QStringList>
#include <memory>

namespace excel {

class SheetReader {
public:
    virtual ~SheetReader() = default;

    // Opens the file and its first worksheet in workbook order and reads the header row.
    // A missing, damaged, encrypted or unknown file gives null and a reason in `error`.
    static std::unique_ptr<SheetReader> open(const QString &path, QString *error = nullptr);

    // The name of the worksheet that is read.
    QString sheetName() const { return m_sheetName; }
    // Column names from the first row as they stand; an empty heading is named "F" + its
    // 1-based column number. Columns right of the last non-empty heading are not columns.
    QStringList columns() const { return m_columns; }
    // The number of records below the header row (the stored extent of the sheet).
    qint64 rowCount() const { return m_rowCount; }

    // The next record; false at the end of the sheet or after a read error (see error()).
    virtual bool next(QStringList &values) = 0;
    // Empty unless reading failed part-way.
    QString error() const { return m_error; }

protected:
    SheetReader() = default;
    QString m_sheetName;
    QStringList m_columns;
    qint64 m_rowCount = 0;
    QString m_error;
};

// The text of a serial date-time of a workbook (days since 1899-12-30, or since 1904-01-01 for
// workbooks in the 1904 date system).
QString serialDateText(double serial, bool date1904 = false);
// The shortest decimal text of a number as a sheet value ("12", "0.1", "1E+20" stays exact).
QString numberText(double value);
// True when an Excel number-format code formats a date or a time.
bool isDateFormatCode(const QString &code);
// True for the built-in number-format ids that format dates or times.
bool isBuiltInDateFormat(int id);

} // namespace excel
