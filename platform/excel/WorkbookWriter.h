#pragma once
// Writing an .xlsx workbook of one worksheet, row by row. The rows stream to the file as they are
// written (the writer keeps one row in memory), so a row may not be written after a later one;
// cells of one row may come in any order. Rows and columns count from 0.

#include <QString>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace excel {

class WorkbookWriter {
public:
    WorkbookWriter();
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter &) = delete;
    WorkbookWriter &operator=(const WorkbookWriter &) = delete;

    // Starts the workbook file at `path` with one worksheet named `sheetName` (which must be a
    // name the format accepts, see SheetName). Scratch files go to the file's folder. False,
    // with error(), when it cannot be started.
    bool open(const QString &path, const QString &sheetName);
    // A text cell; with textFormat the cell is formatted as text ("@"), so that whoever edits
    // it later does not get a number, date or formula out of it.
    void writeText(int row, int column, const QString &value, bool textFormat = false);
    void writeNumber(int row, int column, double value, bool textFormat = false);
    // Finishes and writes the file. False, with error(), when a cell could not be written or
    // the file could not be made; the first failure is the one reported.
    bool close();

    bool isOpen() const { return m_book != nullptr; }
    QString error() const { return m_error; }

    // The name as the format accepts it: at most 31 characters, none of []:*?/\ (each becomes
    // '_'), no apostrophe at either end; an empty name becomes "Sheet1".
    static QString SheetName(const QString &name);

private:
    void fail(int code, int row, int column);

    ::lxw_workbook *m_book = nullptr;
    ::lxw_worksheet *m_sheet = nullptr;
    ::lxw_format *m_text = nullptr;
    QByteArray m_utf8;          // reused for every text cell
    QByteArray m_scratch;       // folder of the scratch files
    QString m_error;
};

} // namespace excel
