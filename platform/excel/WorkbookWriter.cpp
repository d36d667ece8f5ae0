/*
 * Turns cell writes into calls on one libxlsxwriter workbook, which lives from a successful open()
 * to close() or the destructor. The write methods return nothing: a refused cell goes through
 * fail() into m_error, and later writes still run. close() then judges the whole workbook by
 * m_error, so one bad cell costs the entire file.
 */
#include "platform/excel/WorkbookWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <xlsxwriter.h>

namespace excel {

WorkbookWriter::WorkbookWriter() = default;

WorkbookWriter::~WorkbookWriter()
{
    // An unfinished workbook is not left behind half written.
    if (m_book) {
        // The path is copied first because workbook_close() frees the book that holds it.
        const QString path = QFile::decodeName(m_book->filename);
        workbook_close(m_book);
        QFile::remove(path);
    }
}

bool WorkbookWriter::open(const QString &path, const QString &sheetName)
{
    m_error.clear();
    if (m_book) {
        m_error = QStringLiteral("workbook already open");
        return false;
    }
    m_scratch = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_scratch.data();
    options.use_zip64 = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    m_book = workbook_new_opt(file.constData(), &options);
    if (!m_book) {
        m_error = QStringLiteral("cannot start the workbook %1").arg(path);
        return false;
    }
    const QByteArray name = sheetName.toUtf8();
    // The check needs a workbook, so one already exists when a name is refused and has to be
    // closed and removed again.
    const lxw_error valid = workbook_validate_sheet_name(m_book, name.constData());
    if (valid != LXW_NO_ERROR) {
        m_error = QStringLiteral("sheet name refused: %1").arg(QString::fromUtf8(lxw_strerror(valid)));
        workbook_close(m_book);
        m_book = nullptr;
        QFile::remove(path);
        return false;
    }
    m_sheet = workbook_add_worksheet(m_book, name.constData());
    m_text = workbook_add_format(m_book);
    if (!m_sheet || !m_text) {
        m_error = QStringLiteral("cannot add the worksheet");
        workbook_close(m_book);
        m_book = nullptr;
        QFile::remove(path);
        return false;
    }
    format_set_num_format(m_text, "@");
    return true;
}

void WorkbookWriter::fail(int code, int row, int column)
{
    // Later failures are often consequences of the first, so only that one is kept. Row and column
    // are reported from 0, as the caller passed them.
    if (m_error.isEmpty())
        m_error = QStringLiteral("cell (%1, %2): %3").arg(row).arg(column)
                      .arg(QString::fromUtf8(lxw_strerror(lxw_error(code))));
}

void WorkbookWriter::writeText(int row, int column, const QString &value, bool textFormat)
{
    if (!m_sheet)
        return;
    // The library takes a C string, so a null character inside the value ends the cell's text
    // there.
    m_utf8 = value.toUtf8();
    const lxw_error e = worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), m_utf8.constData(),
                                               textFormat ? m_text : nullptr);
    if (e != LXW_NO_ERROR)
        fail(e, row, column);
}

void WorkbookWriter::writeNumber(int row, int column, double value, bool textFormat)
{
    if (!m_sheet)
        return;
    // With textFormat the cell still stores a number; only its format is text.
    const lxw_error e = worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value,
                                               textFormat ? m_text : nullptr);
    if (e != LXW_NO_ERROR)
        fail(e, row, column);
}

bool WorkbookWriter::close()
{
    if (!m_book)
        return false;
    const QString path = QFile::decodeName(m_book->filename);
    const lxw_error e = workbook_close(m_book);
    // Cleared pointers make later writes do nothing and keep the destructor from closing the book
    // twice.
    m_book = nullptr;
    m_sheet = nullptr;
    m_text = nullptr;
    if (e != LXW_NO_ERROR && m_error.isEmpty())
        m_error = QString::fromUtf8(lxw_strerror(e));
    if (!m_error.isEmpty()) {
        QFile::remove(path);
        return false;
    }
    return true;
}

QString WorkbookWriter::SheetName(const QString &name)
{
    QString s = name;
    for (QChar &c : s)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    if (s.size() > 31) {
        // The limit counts UTF-16 units. If the 31st is the first half of a surrogate pair,
        // cutting there would split the character, so 30 are kept.
        int n = 31;
        if (s.at(n - 1).isHighSurrogate())
            --n;
        s.truncate(n);
    }
    if (s.startsWith(QLatin1Char('\'')))
        s[0] = QLatin1Char('_');
    // Tested after the cut, which can bring an inner apostrophe to the end.
    if (s.endsWith(QLatin1Char('\'')))
        s[s.size() - 1] = QLatin1Char('_');
    if (s.isEmpty())
        s = QStringLiteral("Sheet1");
    return s;
}

} // namespace excel
