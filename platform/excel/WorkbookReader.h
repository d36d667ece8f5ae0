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
// ("12", "3.5"), dates formatted "yyyy-MM-dd" (with " hh:mm:ss" when they carry a time), times
// of day "hh:mm:ss", booleans "TRUE"/"FALSE", empty cells and error cells "". A row shorter
// than the header is padded with empty values; cells right of the last named column are
// dropped. Rows missing between two stored rows come back as empty rows, as the sheet shows
// them. In .xls files a date is shown as its number format says (a date-only format drops the
// time) and boolean cells read as "" (the old format's reader does not decode them).
//
// The extent a sheet states of itself (the .xlsx <dimension>, the old format's dimension
// record) is never believed: the rows are counted as they are stored. A row or column beyond
// the format's limits (.xlsx 1,048,576 rows and 16,384 columns, XFD; .xls 65,536 rows, 16,384
// in its Excel 5 version, and 256 columns, IV), rows out of order, a text longer than a cell
// holds (32,767 characters) and a zip part that inflates beyond 100 times the file's size
// (32 MB at least) make the workbook damaged, and so does an .xls whose records or directory say
// more than they hold.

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
    // The number of records below the header row, as next() gives them (missing rows too):
    // counted over the stored rows in a pass of its own the first time it is asked. -1 when
    // that pass finds the workbook damaged (error() says so).
    qint64 rowCount();

    // The next record; false at the end of the sheet or after a read error (see error()).
    virtual bool next(QStringList &values) = 0;
    // The next record that has a value other than blanks, passing over the blank ones before
    // it; missing rows are passed over without being made. False as next().
    virtual bool nextNonBlank(QStringList &values);
    // Empty unless reading failed part-way.
    QString error() const { return m_error; }

    // True when every value is empty or blanks.
    static bool isBlank(const QStringList &values);

protected:
    SheetReader() = default;
    QString m_sheetName;
    QStringList m_columns;
    // Counts the records for rowCount(); -1 (with m_error) when the sheet is damaged.
    virtual qint64 countRows() = 0;
    static constexpr qint64 kNotCounted = -2;
    qint64 m_rowCount = kNotCounted;
    QString m_error;
};

// The text of a serial date-time of a workbook: in the 1900 system day 1 is 1900-01-01 and day
// 60 the 29 February 1900 that system counts ("1900-02-29", a day no calendar has); in the
// 1904 system day 0 is 1904-01-01.
// A serial below 1 is a time of day ("hh:mm:ss") in the 1900 system, which has no day 0, and
// in either system when `timeFormat` says the cell shows a time alone. A negative serial or
// one past 9999-12-31 is no date: it reads as its number.
QString serialDateText(double serial, bool date1904 = false, bool timeFormat = false);
// The shortest decimal text of a number as a sheet value ("12", "0.1", "1E+20" stays exact).
QString numberText(double value);
// True when an Excel number-format code formats a date or a time.
bool isDateFormatCode(const QString &code);
// True when it formats a time of day or a duration and no date.
bool isTimeFormatCode(const QString &code);
// True for the built-in number-format ids that format dates or times, and those of times alone.
bool isBuiltInDateFormat(int id);
bool isBuiltInTimeFormat(int id);

} // namespace excel
