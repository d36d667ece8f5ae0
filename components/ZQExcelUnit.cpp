/*
 * Turns the rows of a dataset into an .xlsx file and hands that file to a viewer. ExportToExcel
 * checks its inputs, makes a folder and calls writeWorkbook, which looks up the fields and then
 * writes the heading block, the records and the summary block from top to bottom. Values in the
 * blocks and in the records all go through classify, so equal text gets the same cell type in
 * either place. Blocks count rows and columns from 1, the writer from 0. The opener is shared by
 * all instances.
 */
#include "components/ZQExcelUnit.h"

#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/excel/WorkbookWriter.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Services.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <cmath>
#include <exception>
#include <vector>

namespace {

// A function-local static exists from the first call on, so an opener can be set at any point of
// program start. It starts empty, which makes openWorkbook fall back to the desktop.
TZQExcel::WorkbookOpener &opener()
{
    static TZQExcel::WorkbookOpener o;
    return o;
}

bool openWorkbook(const QString &path)
{
    if (opener())
        return opener()(path);
    return ui::shellOpen(path);
}

// One cell of the blocks above and below the table, which are laid out before they are written
// (the workbook takes its rows in order).
struct Cell {
    QString text;
    bool isNumber = false;
    double number = 0;
    bool textFormat = false;
};
using Block = QMap<int, QMap<int, Cell>>;   // row -> column -> cell, both 1-based

enum class Kind { Empty, Text, Number };

// How a value is written: the text-format rule, then text or number.
Kind classify(const QString &value, bool &textFormat, double &number)
{
    textFormat = false;
    if (value.isEmpty())
        return Kind::Empty;
    textFormat = ExcelNeedsTextFormat(value);
    if (textFormat)
        return Kind::Text;
    // What a workbook program would take for a formula stays text: a leading "=", "+" or "@", and
    // a "-" that no number follows; before a number "-" is its sign.
    const QChar c = value.at(0);
    if (c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('@'))
        return Kind::Text;
    // For "-5" the character tested is "5", so the value can become the number -5. A lone "-" is
    // tested as itself and ends up as text.
    const QChar first = c == QLatin1Char('-') && value.size() > 1 ? value.at(1) : c;
    if (first.isDigit() || first == QLatin1Char('.')) {
        bool ok = false;
        number = value.toDouble(&ok);
        if (ok && std::isfinite(number))
            return Kind::Number;
    }
    return Kind::Text;
}

void putValue(Block &block, int row, int column, const QString &value)
{
    bool textFormat = false;
    double number = 0;
    const Kind kind = classify(value, textFormat, number);
    Cell &cell = block[row][column];
    cell.textFormat = cell.textFormat || textFormat;   // a cell keeps a format it was given
    cell.text = value;
    cell.isNumber = kind == Kind::Number;
    cell.number = number;
}

// Captions bypass classify, so a caption made of digits is still written as text.
void putCaption(Block &block, int row, int column, const QString &caption)
{
    Cell &cell = block[row][column];
    cell.text = caption;
    cell.isNumber = false;
}

// QMap iterates in ascending key order, which gives the writer its rows in sequence however the
// block was filled. The keys drop by one here because the writer counts from 0.
void writeBlock(excel::WorkbookWriter &w, const Block &block)
{
    for (auto r = block.cbegin(); r != block.cend(); ++r)
        for (auto c = r->cbegin(); c != r->cend(); ++c) {
            if (c->isNumber)
                w.writeNumber(r.key() - 1, c.key() - 1, c->number, c->textFormat);
            else if (!c->text.isEmpty() || c->textFormat)
                w.writeText(r.key() - 1, c.key() - 1, c->text, c->textFormat);
        }
}

// Controls come back on in the destructor, so they are also restored when an exception leaves the
// record loop.
struct ControlsDisabled {
    explicit ControlsDisabled(db::Query &q) : query(q) { query.disableControls(); }
    ~ControlsDisabled() { query.enableControls(); }
    db::Query &query;
};

} // namespace

bool ExcelNeedsTextFormat(const QString &value)
{
    if (value.size() > 10)
        return true;   // every character takes at least one byte
    const qsizetype bytes = text::gbkWidth(value);
    if (bytes > 10)
        return true;
    // "2024-01-31" has 10 bytes and no point, so it gets the text format; "1234567.89" has 10
    // bytes too, but its point lets it become a number.
    return (bytes == 9 || bytes == 10) && !value.contains(QLatin1Char('.'));
}

TZQExcel::TZQExcel(QObject *owner) : QObject(owner) {}

TZQExcel::~TZQExcel() = default;

void TZQExcel::SetWorkbookOpener(WorkbookOpener o)
{
    opener() = std::move(o);
}

void TZQExcel::ExportToExcel(const TExcelFieldArray &columns, const TExcelFieldArray &headings,
                             const TExcelFieldArray &summary)
{
    if (!DataSet || !DataSet->active()) {
        MessageWarn(QStringLiteral("没有数据源"));
        return;
    }
    if (ReportName.trimmed().isEmpty()) {
        MessageWarn(QStringLiteral("没有报表名称"));
        return;
    }
    if (DataSet->recordCount() <= 0) {
        MessageWarn(QStringLiteral("没有数据"));
        return;
    }

    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/dossaro-excel-XXXXXX"));
    // The file must outlive this function because the viewer reads it afterwards. With automatic
    // removal off, the failure path below has to delete the folder itself.
    folder.setAutoRemove(false);
    QString path;
    bool written = false;
    if (folder.isValid()) {
        path = folder.filePath(excel::WorkbookWriter::SheetName(ReportName) + QStringLiteral(".xlsx"));
        try {
            written = writeWorkbook(path, columns, headings, summary);
        } catch (const std::exception &) {
            written = false;
        }
        if (!written)
            QDir(folder.path()).removeRecursively();
    }
    if (!written) {
        MessageWarn(QStringLiteral("Excel打开过程发生错误"));
        return;
    }
    // Recorded before the opening attempt, so LastWorkbook names the file even when nothing could
    // show it.
    m_lastWorkbook = path;
    m_workbooks << path;
    if (!openWorkbook(path))
        MessageWarn(QStringLiteral("必须安装Microsoft Excel才能将数据导出到Excel中 "));
}

bool TZQExcel::writeWorkbook(const QString &path, const TExcelFieldArray &columns, const TExcelFieldArray &headings,
                             const TExcelFieldArray &summary)
{
    db::Query &q = *DataSet;
    // Every named field must exist before anything is written.
    std::vector<db::Field *> fields(size_t(columns.size()), nullptr);
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].FieldName.isEmpty())
            continue;
        fields[size_t(i)] = q.findField(columns[i].FieldName);
        if (!fields[size_t(i)])
            return false;
    }

    excel::WorkbookWriter w;
    if (!w.open(path, excel::WorkbookWriter::SheetName(ReportName)))
        return false;

    // Heading block; the caption row follows the last heading that has a value.
    Block top;
    // Stays 1 without headings. A single heading with a caption takes rows 1 and 2 and moves this
    // to 3; one without a caption takes row 1 and moves it to 2.
    int captionRow = 1;
    for (int i = 0; i < headings.size(); ++i) {
        const TExcelFieldName &h = headings[i];
        if (h.FieldName.isEmpty())
            continue;
        if (!h.DisplayName.isEmpty()) {
            putCaption(top, 1, i + 1, h.DisplayName);
            putValue(top, 2, i + 1, h.FieldName);
            captionRow = 3;
        } else {
            putValue(top, 1, i + 1, h.FieldName);
            captionRow = 2;
        }
    }
    // The row-number column shifts the table one place right, while headings keep their own
    // columns.
    const int offset = ID ? 1 : 0;
    if (ID)
        putCaption(top, captionRow, 1, QStringLiteral("序号"));
    for (int i = 0; i < columns.size(); ++i)
        putCaption(top, captionRow, offset + i + 1, columns[i].DisplayName);
    writeBlock(w, top);

    // Data rows, streamed.
    int row = captionRow + 1;
    int records = 0;
    {
        // The loop moves the dataset's own cursor, so attached controls are kept quiet for this
        // scope only.
        ControlsDisabled quiet(q);
        bool textFormat = false;
        double number = 0;
        for (q.first(); !q.eof(); q.next()) {
            ++records;
            if (ID)
                w.writeNumber(row - 1, 0, records);
            for (int i = 0; i < columns.size(); ++i) {
                db::Field *f = fields[size_t(i)];
                if (!f)
                    continue;
                const QString value = f->asString().trimmed();
                switch (classify(value, textFormat, number)) {
                case Kind::Empty:
                    break;
                case Kind::Number:
                    w.writeNumber(row - 1, offset + i, number, false);
                    break;
                case Kind::Text:
                    w.writeText(row - 1, offset + i, value, textFormat);
                    break;
                }
            }
            ++row;
        }
    }

    // Summary block, from column 2 whatever the row numbers.
    Block bottom;
    // The first row after the records: with captions in row 3 and 5 records, the data fills rows 4
    // to 8 and the summary starts at 9.
    const int s = captionRow + 1 + records;
    for (int i = 0; i < summary.size(); ++i) {
        const TExcelFieldName &e = summary[i];
        if (e.FieldName.isEmpty())
            continue;
        if (!e.DisplayName.isEmpty()) {
            putCaption(bottom, s, i + 2, e.DisplayName);
            putValue(bottom, s + 1, i + 2, e.FieldName);
        } else {
            putValue(bottom, s, i + 2, e.FieldName);
        }
    }
    writeBlock(w, bottom);
    // The result of closing decides success; on false the caller removes the folder.
    return w.close();
}
