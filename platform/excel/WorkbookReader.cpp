#include "platform/excel/WorkbookReader.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QTemporaryDir>
#include <QVector>
#include <QXmlStreamReader>

#include <freexl.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace excel {

namespace {

const QString kMissing = QStringLiteral("文件不存在或不能读取");
const QString kUnknown = QStringLiteral("不是Excel工作簿");
const QString kDamaged = QStringLiteral("工作簿已损坏");
const QString kEncrypted = QStringLiteral("工作簿已加密");
const QString kNoSheet = QStringLiteral("工作簿里没有工作表");

// Parts larger than this are not a workbook anyone keeps in an office archive; refusing them
// keeps a hostile file from making the reader hold gigabytes of shared strings.
constexpr qint64 kMaxSharedStrings = 5'000'000;
constexpr int kMaxColumns = 16384;        // XFD
constexpr qint64 kMaxRows = 1'048'576;
// What one cell of a workbook holds; a longer text was written by no workbook program.
constexpr qsizetype kMaxCellText = 32767;
// Sheets of records deflate 10 to 20 times, sheets of repeated empty rows rarely 100 times;
// deflate reaches 1000. A part may inflate to this many times the file, small files to the floor.
constexpr qint64 kInflation = 100;
constexpr qint64 kInflationFloor = qint64(32) << 20;

QString defaultColumnName(int column) { return QStringLiteral("F%1").arg(column + 1); }

// Builds the column names from the header values: up to the last non-empty heading.
QStringList columnNames(const QStringList &header)
{
    int last = int(header.size()) - 1;
    while (last >= 0 && header.at(last).trimmed().isEmpty())
        --last;
    QStringList names;
    for (int i = 0; i <= last; ++i)
        names << (header.at(i).trimmed().isEmpty() ? defaultColumnName(i) : header.at(i));
    return names;
}

QStringList emptyRow(qsizetype columns)
{
    QStringList row;
    row.resize(columns);
    return row;
}

// ---- .xlsx -------------------------------------------------------------------------------

// One entry of the zip archive, read as a sequential device that gives at most `limit` bytes.
class ZipEntryDevice : public QIODevice {
public:
    enum class Entry { Missing, Open, Refused };
    ZipEntryDevice(unzFile zip, qint64 limit) : m_zip(zip), m_limit(limit) {}
    ~ZipEntryDevice() override { close(); }
    Entry openEntry(const char *name)
    {
        if (unzLocateFile(m_zip, name, 2) != UNZ_OK) // 2: names compare case-insensitively
            return Entry::Missing;
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
            || info.uncompressed_size > quint64(m_limit))
            return Entry::Refused;
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return Entry::Refused;
        m_entryOpen = true;
        return QIODevice::open(QIODevice::ReadOnly) ? Entry::Open : Entry::Refused;
    }
    void close() override
    {
        if (m_entryOpen) {
            unzCloseCurrentFile(m_zip);
            m_entryOpen = false;
        }
        QIODevice::close();
    }
    bool isSequential() const override { return true; }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const int n = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(maxSize, INT_MAX / 2)));
        if (n < 0 || (m_inflated += n) > m_limit) {
            m_failed = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile m_zip;
    qint64 m_limit;
    qint64 m_inflated = 0;
    bool m_entryOpen = false;
    bool m_failed = false;
};

// A row number as the sheet writes it: decimal digits alone, 1 to the last row. The same rule
// for the pass that counts the rows and the one that reads them, whatever their characters.
template <typename Char>
bool parseRowNumber(const Char *text, qsizetype size, qint64 *row)
{
    if (size < 1 || size > 7)
        return false;
    qint64 r = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        r = r * 10 + (text[i] - '0');
    }
    if (r < 1 || r > kMaxRows)
        return false;
    *row = r;
    return true;
}

// "AB12" → column 27 (0-based), row 12; false when the reference is not one inside the sheet.
template <typename Char>
bool parseCellRef(const Char *text, qsizetype size, int *column, qint64 *row)
{
    int c = 0;
    qsizetype i = 0;
    for (; i < size && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z')); ++i) {
        c = c * 26 + ((text[i] & ~0x20) - 'A' + 1);
        if (c > kMaxColumns)
            return false;
    }
    if (i == 0 || !parseRowNumber(text + i, size - i, row))
        return false;
    *column = c - 1;
    return true;
}

bool parseRowNumber(QStringView text, qint64 *row) { return parseRowNumber(text.utf16(), text.size(), row); }
bool parseCellRef(QStringView text, int *column, qint64 *row)
{
    return parseCellRef(text.utf16(), text.size(), column, row);
}

QString attribute(const QXmlStreamReader &xml, QLatin1StringView name)
{
    return xml.attributes().value(name).toString();
}

// The relationship id of a <sheet>: the "id" attribute in the relationships namespace.
QString relationshipId(const QXmlStreamReader &xml)
{
    for (const QXmlStreamAttribute &a : xml.attributes())
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

// The text of an <si> or <is> element: its <t> and the <t> of its runs, without the phonetic
// runs. False when it grows longer than a cell holds.
bool readRichText(QXmlStreamReader &xml, QString *text)
{
    const QString end = xml.name().toString();
    text->clear();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                *text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (text->size() > kMaxCellText)
                return false;
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return true;
}

QString isoDateText(const QString &iso)
{
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(iso.left(10), Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : iso;
    }
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// How a cell style shows a number.
enum class Shown : quint8 { Number, Date, Time };

// The rows of a worksheet part in their order, each row number checked against the format's
// limits and against the row before, each cell's column against the last column.
class RowStream {
public:
    enum class Next { Row, End, Damaged };

    RowStream(unzFile zip, qint64 limit) : m_device(zip, limit) {}

    // Opens the part and stands before its first row; false when it cannot be read.
    bool open(const QByteArray &part)
    {
        if (m_device.openEntry(part.constData()) != ZipEntryDevice::Entry::Open)
            return false;
        m_xml.setDevice(&m_device);
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement() && m_xml.name() == QLatin1String("sheetData"))
                break;
        }
        return !broken();
    }

    // The next row: its number, and each of its cells handed to `cell(column)` standing on the
    // <c> element, which reads it to its end and says false when the cell is damaged.
    template <typename Cell>
    Next next(qint64 *number, Cell cell)
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isEndElement() && m_xml.name() == QLatin1String("sheetData"))
                return Next::End;
            if (m_xml.isStartElement() && m_xml.name() == QLatin1String("row"))
                break;
        }
        if (m_xml.atEnd())
            return broken() ? Next::Damaged : Next::End;
        const QStringView given = m_xml.attributes().value(QLatin1String("r"));
        qint64 r = m_lastRow + 1;
        if ((!given.isEmpty() && !parseRowNumber(given, &r)) || r > kMaxRows || r <= m_lastRow)
            return Next::Damaged;
        m_lastRow = *number = r;
        int nextColumn = 0;
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isEndElement() && m_xml.name() == QLatin1String("row"))
                return Next::Row;
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() == QLatin1String("row"))   // a row in a row
                return Next::Damaged;
            if (m_xml.name() != QLatin1String("c"))
                continue;
            int column = nextColumn;
            qint64 unusedRow = 0;
            const QStringView ref = m_xml.attributes().value(QLatin1String("r"));
            if (!ref.isEmpty() && !parseCellRef(ref, &column, &unusedRow))
                return Next::Damaged;
            if (column >= kMaxColumns || !cell(column))
                return Next::Damaged;
            nextColumn = column + 1;
        }
        return Next::Damaged;
    }

    QXmlStreamReader &xml() { return m_xml; }

private:
    bool broken() const { return m_xml.hasError() || m_device.failed(); }

    ZipEntryDevice m_device;
    QXmlStreamReader m_xml;
    qint64 m_lastRow = 0;
};

// Counts the stored rows of a sheet part without parsing its XML, some ten times faster than
// the parser: a tag starts at a '<', which XML allows nowhere else but in comments, CDATA
// sections and processing instructions (passed over here); names are compared without their
// prefix. It checks what RowStream checks (row numbers, cell columns, no row in a row) and
// refuses a document type, which no workbook program writes and whose entities the parser
// would read otherwise. A part not in an encoding of ASCII's bytes is left to the parser.
class RowScan {
public:
    enum class Result { Counted, Damaged, NotAscii };

    Result scan(ZipEntryDevice &device, qint64 *first, qint64 *last)
    {
        m_device = &device;
        if (!more())
            return device.failed() ? Result::Damaged : Result::Counted;
        if (m_buffer.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
        if (m_buffer.size() >= m_pos + 2 && (m_buffer.at(m_pos) != '<' || m_buffer.at(m_pos + 1) == '\0'))
            return Result::NotAscii;
        enum { BeforeData, InData, InRow } state = BeforeData;
        int nextColumn = 0;
        for (;;) {
            const char *from = m_buffer.constData() + m_pos;
            const char *lt = static_cast<const char *>(std::memchr(from, '<', size_t(m_buffer.size() - m_pos)));
            if (!lt) {
                m_pos = m_buffer.size();
                if (!more())
                    return state == BeforeData && !device.failed() ? Result::Counted : Result::Damaged;
                continue;
            }
            m_pos = lt - m_buffer.constData();
            const qsizetype end = tagEnd();
            if (end == kDamaged)
                return Result::Damaged;
            if (end == kIncomplete) {
                if (m_atEnd)
                    return Result::Damaged;
                more();   // and the markup is looked at again, to the end of the part if need be
                continue;
            }
            const QByteArrayView tag(m_buffer.constData() + m_pos, end - m_pos);
            m_pos = end;
            if (tag.size() < 3 || tag.at(1) == '!' || tag.at(1) == '?')
                continue;
            const bool closing = tag.at(1) == '/';
            const bool empty = tag.at(tag.size() - 2) == '/';
            const QByteArrayView name = localName(tag.sliced(closing ? 2 : 1));
            if (state == BeforeData) {
                if (!closing && name == "sheetData") {
                    if (empty)
                        return Result::Counted;
                    state = InData;
                }
            } else if (closing) {
                if (name == "sheetData")
                    return state == InData ? Result::Counted : Result::Damaged;
                if (name == "row")
                    state = InData;
            } else if (name == "row") {
                if (state == InRow)
                    return Result::Damaged;
                qint64 r = *last + 1;
                const QByteArrayView given = attribute(tag, "r");
                if ((!given.isNull() && !parseRowNumber(given.data(), given.size(), &r)) || r > kMaxRows
                    || r <= *last)
                    return Result::Damaged;
                if (*first == 0)
                    *first = r;
                *last = r;
                nextColumn = 0;
                state = empty ? InData : InRow;
            } else if (name == "c" && state == InRow) {
                int column = nextColumn;
                qint64 unusedRow = 0;
                const QByteArrayView ref = attribute(tag, "r");
                if ((!ref.isNull() && !parseCellRef(ref.data(), ref.size(), &column, &unusedRow))
                    || column >= kMaxColumns)
                    return Result::Damaged;
                nextColumn = column + 1;
            }
        }
    }

private:
    static constexpr qsizetype kIncomplete = -1, kDamaged = -2;

    bool more()
    {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
        const qsizetype had = m_buffer.size();
        m_buffer.resize(had + kChunk);
        const qint64 n = m_device->read(m_buffer.data() + had, kChunk);
        m_buffer.resize(had + std::max<qint64>(n, 0));
        m_atEnd = n <= 0;
        return n > 0;
    }

    // The end (one past it) of the markup at m_pos.
    qsizetype tagEnd() const
    {
        const QByteArrayView rest(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
        auto after = [&](const char *close, qsizetype from) {
            const qsizetype at = rest.indexOf(QByteArrayView(close), from);
            return at < 0 ? kIncomplete : m_pos + at + qsizetype(std::strlen(close));
        };
        if (rest.size() < 9 && !m_atEnd)
            return kIncomplete;
        if (rest.startsWith("<!--"))
            return after("-->", 4);
        if (rest.startsWith("<![CDATA["))
            return after("]]>", 9);
        if (rest.startsWith("<?"))
            return after("?>", 2);
        if (rest.startsWith("<!"))
            return kDamaged;   // a document type
        char quote = 0;
        for (qsizetype i = 1; i < rest.size(); ++i) {
            const char c = rest.at(i);
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return m_pos + i + 1;
            } else if (c == '<') {
                return kDamaged;
            }
        }
        return kIncomplete;
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static QByteArrayView localName(QByteArrayView text)
    {
        qsizetype end = 0;
        while (end < text.size() && !isSpace(text.at(end)) && text.at(end) != '/' && text.at(end) != '>')
            ++end;
        const QByteArrayView name = text.first(end);
        const qsizetype colon = name.lastIndexOf(':');
        return colon < 0 ? name : name.sliced(colon + 1);
    }

    // The value of the attribute `name` of a start tag as it stands (null when it has none;
    // "x" when it holds a reference, which no row or cell reference of a workbook does).
    static QByteArrayView attribute(QByteArrayView tag, QByteArrayView name)
    {
        qsizetype i = 1;
        while (i < tag.size() && !isSpace(tag.at(i)))   // the element's name
            ++i;
        while (i < tag.size()) {
            while (i < tag.size() && isSpace(tag.at(i)))
                ++i;
            const qsizetype start = i;
            while (i < tag.size() && tag.at(i) != '=' && !isSpace(tag.at(i)) && tag.at(i) != '>' && tag.at(i) != '/')
                ++i;
            const QByteArrayView found = tag.sliced(start, i - start);
            while (i < tag.size() && isSpace(tag.at(i)))
                ++i;
            if (i >= tag.size() || tag.at(i) != '=')
                return {};
            ++i;
            while (i < tag.size() && isSpace(tag.at(i)))
                ++i;
            if (i >= tag.size() || (tag.at(i) != '"' && tag.at(i) != '\''))
                return {};
            const char quote = tag.at(i++);
            const qsizetype valueStart = i;
            while (i < tag.size() && tag.at(i) != quote)
                ++i;
            const QByteArrayView value = tag.sliced(valueStart, std::min(i, tag.size()) - valueStart);
            ++i;
            if (found == name)
                return value.contains('&') ? QByteArrayView("x") : value;
        }
        return {};
    }

    static constexpr qint64 kChunk = 1 << 20;
    ZipEntryDevice *m_device = nullptr;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_atEnd = false;
};

class XlsxSheetReader : public SheetReader {
public:
    ~XlsxSheetReader() override
    {
        m_rows.reset();
        if (m_zip)
            unzClose(m_zip);
    }

    bool start(const QString &path, QString *error)
    {
        m_path = path;
        m_limit = std::max(kInflationFloor, QFileInfo(path).size() * kInflation);
        m_zip = unzOpen64(QFile::encodeName(path).constData());
        if (!m_zip)
            return fail(error, kDamaged);
        if (!readWorkbook(error))
            return false;
        if (!readSharedStrings() || !readStyles())
            return fail(error, kDamaged);
        m_rows = std::make_unique<RowStream>(m_zip, m_limit);
        if (!m_rows->open(m_sheetPart) || !readHeader())
            return fail(error, kDamaged);
        return true;
    }

    bool next(QStringList &values) override
    {
        values.clear();
        if (m_done)
            return false;
        // A gap in the stored row numbers is a run of empty rows.
        if (m_pendingRow > 0 && m_nextRowNumber < m_pendingRow) {
            ++m_nextRowNumber;
            values = emptyRow(m_columns.size());
            return true;
        }
        if (m_pendingRow > 0) {
            values = fit(std::move(m_pendingCells));
            m_pendingRow = 0;
            ++m_nextRowNumber;
            return true;
        }
        qint64 number = 0;
        QStringList cells;
        if (!readRow(&number, &cells))
            return false;
        if (number > m_nextRowNumber) {
            m_pendingRow = number;
            m_pendingCells = std::move(cells);
            return next(values);
        }
        values = fit(std::move(cells));
        m_nextRowNumber = number + 1;
        return true;
    }

    bool nextNonBlank(QStringList &values) override
    {
        values.clear();
        if (m_done)
            return false;
        if (m_pendingRow > 0) {
            QStringList row = fit(std::move(m_pendingCells));
            m_nextRowNumber = m_pendingRow + 1;
            m_pendingRow = 0;
            if (!isBlank(row)) {
                values = std::move(row);
                return true;
            }
        }
        qint64 number = 0;
        QStringList cells;
        while (readRow(&number, &cells)) {
            m_nextRowNumber = number + 1;
            QStringList row = fit(std::move(cells));
            if (!isBlank(row)) {
                values = std::move(row);
                return true;
            }
        }
        return false;
    }

protected:
    // The stored rows of the sheet in a pass of their own, their cells' columns checked but
    // their values not read.
    qint64 countRows() override
    {
        qint64 first = 0, last = 0;
        RowScan::Result scanned = RowScan::Result::Damaged;
        if (unzFile zip = unzOpen64(QFile::encodeName(m_path).constData())) {
            {
                ZipEntryDevice device(zip, m_limit);
                if (device.openEntry(m_sheetPart.constData()) == ZipEntryDevice::Entry::Open)
                    scanned = RowScan().scan(device, &first, &last);
            }
            if (scanned == RowScan::Result::NotAscii && !parseRows(zip, &last))
                scanned = RowScan::Result::Damaged;
            unzClose(zip);
        }
        // Both passes see the header where it stands, or the sheet is not what it seems.
        if (scanned == RowScan::Result::Damaged || (scanned == RowScan::Result::Counted && first != m_headerRow))
            return damaged();
        return last > m_headerRow ? last - m_headerRow : 0;
    }

private:
    bool fail(QString *error, const QString &why)
    {
        if (error)
            *error = why;
        return false;
    }

    qint64 damaged()
    {
        m_error = kDamaged;
        return -1;
    }

    // The number of the last stored row, through the parser; false when the sheet is damaged.
    bool parseRows(unzFile zip, qint64 *last)
    {
        RowStream rows(zip, m_limit);
        if (!rows.open(m_sheetPart))
            return false;
        qint64 number = 0;
        auto skip = [&rows](int) {
            rows.xml().skipCurrentElement();
            return true;
        };
        RowStream::Next n;
        while ((n = rows.next(&number, skip)) == RowStream::Next::Row)
            *last = number;
        return n == RowStream::Next::End;
    }

    // Reads a whole small part into memory and hands its XML to `visit`.
    template <typename Visit>
    bool readPart(const char *name, bool required, Visit visit)
    {
        ZipEntryDevice device(m_zip, m_limit);
        switch (device.openEntry(name)) {
        case ZipEntryDevice::Entry::Missing:
            return !required;
        case ZipEntryDevice::Entry::Refused:
            return false;
        case ZipEntryDevice::Entry::Open:
            break;
        }
        QXmlStreamReader xml(&device);
        if (!visit(xml))
            return false;
        return !xml.hasError() && !device.failed();
    }

    bool readWorkbook(QString *error)
    {
        if (unzLocateFile(m_zip, "xl/workbook.xml", 2) != UNZ_OK) {
            // A zip that is no workbook: an encrypted workbook is a compound-document file and never gets here.
            return fail(error, kUnknown);
        }
        QString firstId;
        bool ok = readPart("xl/workbook.xml", true, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("workbookPr")) {
                    const QString v = attribute(xml, QLatin1String("date1904"));
                    m_date1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                } else if (xml.name() == QLatin1String("sheet") && firstId.isEmpty()) {
                    firstId = relationshipId(xml);
                    m_sheetName = attribute(xml, QLatin1String("name"));
                }
            }
            return true;
        });
        if (!ok)
            return fail(error, kDamaged);
        if (firstId.isEmpty())
            return fail(error, kNoSheet);
        QString target;
        ok = readPart("xl/_rels/workbook.xml.rels", true, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")
                    && attribute(xml, QLatin1String("Id")) == firstId)
                    target = attribute(xml, QLatin1String("Target"));
            }
            return true;
        });
        if (!ok || target.isEmpty())
            return fail(error, kDamaged);
        m_sheetPart = (target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target).toUtf8();
        return true;
    }

    bool readSharedStrings()
    {
        return readPart("xl/sharedStrings.xml", false, [&](QXmlStreamReader &xml) {
            QString text;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                    if (m_shared.size() >= kMaxSharedStrings || !readRichText(xml, &text))
                        return false;
                    m_shared << text;
                }
            }
            return true;
        });
    }

    bool readStyles()
    {
        QHash<int, Shown> custom;
        return readPart("xl/styles.xml", false, [&](QXmlStreamReader &xml) {
            bool inCellXfs = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("numFmt")) {
                        const QString code = attribute(xml, QLatin1String("formatCode"));
                        custom.insert(attribute(xml, QLatin1String("numFmtId")).toInt(),
                                      isTimeFormatCode(code)   ? Shown::Time
                                      : isDateFormatCode(code) ? Shown::Date
                                                               : Shown::Number);
                    } else if (xml.name() == QLatin1String("cellXfs")) {
                        inCellXfs = true;
                    } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                        if (m_styles.size() >= kMaxSharedStrings)
                            return false;
                        const int id = attribute(xml, QLatin1String("numFmtId")).toInt();
                        m_styles << (custom.contains(id)       ? custom.value(id)
                                     : isBuiltInTimeFormat(id) ? Shown::Time
                                     : isBuiltInDateFormat(id) ? Shown::Date
                                                               : Shown::Number);
                    }
                } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                    inCellXfs = false;
                }
            }
            return true;
        });
    }

    // Reads the first stored row, the header.
    bool readHeader()
    {
        QStringList header;
        if (!readRow(&m_headerRow, &header)) {
            m_headerRow = 0;
            return m_error.isEmpty(); // an empty sheet: no columns, no rows
        }
        m_columns = columnNames(header);
        m_headerRead = true;
        m_nextRowNumber = m_headerRow + 1;
        return true;
    }

    // The next stored row: its number and its values by column (up to the last named column
    // once the header is read). False at the end, or with m_error when the sheet is damaged.
    bool readRow(qint64 *number, QStringList *cells)
    {
        cells->clear();
        const qsizetype kept = m_headerRead ? m_columns.size() : kMaxColumns;
        auto cell = [&](int column) {
            if (column >= kept) {
                m_rows->xml().skipCurrentElement();
                return true;
            }
            QString value;
            if (!readCell(&value))
                return false;
            if (cells->size() <= column)
                cells->resize(column + 1);
            (*cells)[column] = std::move(value);
            return true;
        };
        switch (m_rows->next(number, cell)) {
        case RowStream::Next::Row:
            return true;
        case RowStream::Next::Damaged:
            m_error = kDamaged;
            break;
        case RowStream::Next::End:
            break;
        }
        m_done = true;
        return false;
    }

    // The value of the <c> element the reader stands on, as text; false when it is damaged.
    bool readCell(QString *value)
    {
        QXmlStreamReader &xml = m_rows->xml();
        const QString type = attribute(xml, QLatin1String("t"));
        const int style = attribute(xml, QLatin1String("s")).toInt();
        QString raw;
        QString inlineText;
        bool hasInline = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("v")) {
                raw = xml.readElementText();
                if (raw.size() > kMaxCellText)
                    return false;
            } else if (xml.name() == QLatin1String("is")) {
                if (!readRichText(xml, &inlineText))
                    return false;
                hasInline = true;
            } else if (xml.name() == QLatin1String("f")) {
                xml.skipCurrentElement();
            }
        }
        *value = cellText(type, style, raw, hasInline ? &inlineText : nullptr);
        return true;
    }

    QString cellText(const QString &type, int style, const QString &raw, const QString *inlineText) const
    {
        if (type == QLatin1String("s")) {
            bool ok = false;
            const qint64 index = raw.toLongLong(&ok);
            return ok && index >= 0 && index < m_shared.size() ? m_shared.at(index) : QString();
        }
        if (type == QLatin1String("inlineStr"))
            return inlineText ? *inlineText : QString();
        if (type == QLatin1String("str"))
            return inlineText ? *inlineText : raw;
        if (type == QLatin1String("b"))
            return raw.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (type == QLatin1String("e"))
            return QString();
        if (type == QLatin1String("d"))
            return isoDateText(raw.trimmed());
        if (raw.isEmpty())
            return inlineText ? *inlineText : QString();
        bool ok = false;
        const double v = raw.toDouble(&ok);
        if (!ok)
            return raw;
        const Shown shown = style >= 0 && style < m_styles.size() ? m_styles.at(style) : Shown::Number;
        if (shown != Shown::Number)
            return serialDateText(v, m_date1904, shown == Shown::Time);
        return numberText(v);
    }

    QStringList fit(QStringList cells) const
    {
        cells.resize(m_columns.size());
        return cells;
    }

    QString m_path;
    qint64 m_limit = 0;          // what one part may inflate to
    unzFile m_zip = nullptr;
    QByteArray m_sheetPart;
    std::unique_ptr<RowStream> m_rows;
    QStringList m_shared;
    QVector<Shown> m_styles;
    bool m_date1904 = false;
    bool m_headerRead = false;
    bool m_done = false;
    qint64 m_headerRow = 0;
    qint64 m_nextRowNumber = 0; // the number of the row that next() returns next
    qint64 m_pendingRow = 0;    // a row read ahead while the gap before it is returned
    QStringList m_pendingCells;
};

// ---- .xls --------------------------------------------------------------------------------

quint16 le16(const QByteArray &b, qint64 at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }
quint32 le32(const QByteArray &b, qint64 at) { return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16; }
void putLe16(QByteArray &b, qint64 at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void putLe32(QByteArray &b, qint64 at, quint32 v)
{
    putLe16(b, at, quint16(v & 0xFFFF));
    putLe16(b, at + 2, quint16(v >> 16));
}

// The workbook stream of a compound-document file, read whole, with where each of its sectors
// lies in the file (so that a record of it can be mended in a copy of the file).
struct CompoundStream {
    QByteArray data;
    QList<qint64> sectors;   // file offset of each sector of the stream, in stream order
    qint64 sectorSize = 0;
    qint64 fileOffset(qint64 at) const { return sectors.at(at / sectorSize) + at % sectorSize; }
};

bool readCompoundStream(const QByteArray &file, CompoundStream *out)
{
    constexpr quint32 kEnd = 0xFFFFFFFE;
    if (file.size() < 512)
        return false;
    const int shift = le16(file, 0x1E);
    const int miniShift = le16(file, 0x20);
    if ((shift != 9 && shift != 12) || miniShift != 6)
        return false;
    const qint64 size = qint64(1) << shift;
    const qint64 sectorCount = file.size() / size - 1;   // whole sectors after the header
    auto sectorAt = [&](quint32 s) { return (qint64(s) + 1) * size; };
    // Tables and the directory are read from whole sectors; the stream's last sector may be cut short.
    auto valid = [&](quint32 s) { return qint64(s) < sectorCount; };
    auto present = [&](quint32 s) { return sectorAt(s) < file.size(); };

    // The allocation table: its sectors are listed in the header and in the chain after it,
    // as many as the header says (FreeXL goes by the header's counts).
    QList<quint32> fatSectors;
    for (int i = 0; i < 109; ++i) {
        const quint32 s = le32(file, 0x4C + 4 * i);
        if (valid(s))
            fatSectors << s;
    }
    quint32 difat = le32(file, 0x44);
    qint64 hops = 0;
    for (; valid(difat); ++hops) {
        if (hops > sectorCount)
            return false;
        const qint64 at = sectorAt(difat);
        for (qint64 i = 0; i < size / 4 - 1; ++i) {
            const quint32 s = le32(file, at + 4 * i);
            if (valid(s))
                fatSectors << s;
        }
        difat = le32(file, at + size - 4);
    }
    if (fatSectors.size() > sectorCount || fatSectors.size() != qint64(le32(file, 0x2C)) || hops != le32(file, 0x48))
        return false;
    QList<quint32> fat;
    fat.reserve(fatSectors.size() * size / 4);
    for (quint32 s : fatSectors)
        for (qint64 i = 0; i < size / 4; ++i)
            fat << le32(file, sectorAt(s) + 4 * i);
    // A chain of sectors through a table; false when it leaves the file or runs in a circle.
    auto chain = [&](const QList<quint32> &table, quint32 first, QList<quint32> *sectors, auto isValid) {
        sectors->clear();
        for (quint32 s = first; s != kEnd;) {
            if (!isValid(s) || qint64(s) >= table.size() || sectors->size() > table.size())
                return false;
            *sectors << s;
            s = table.at(s);
        }
        return true;
    };
    QList<quint32> dirSectors;
    if (!chain(fat, le32(file, 0x30), &dirSectors, valid))
        return false;

    // The directory: the root (which holds the small streams) and the workbook stream,
    // "Workbook" in the old format's last version, "Book" in Excel 5.
    qint64 rootStart = -1, rootSize = 0, bookStart = -1, bookSize = 0;
    int bookRank = 0;
    for (quint32 d : dirSectors)
        for (qint64 e = sectorAt(d); e < sectorAt(d) + size; e += 128) {
            const int type = quint8(file[e + 66]);
            const int nameBytes = le16(file, e + 64);
            if (nameBytes > 64 || type > 5)   // FreeXL converts as many bytes of the name as it says
                return false;
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(file.constData() + e),
                                                    std::max(0, nameBytes / 2 - 1));
            const quint32 start = le32(file, e + 116);
            const qint64 length = shift == 9 ? le32(file, e + 120) : qint64(le32(file, e + 120)) | qint64(le32(file, e + 124)) << 32;
            if (type == 5 && rootStart < 0) {
                rootStart = start;
                rootSize = length;
            } else if (type == 2) {
                const int rank = name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0 ? 2
                                 : name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0   ? 1
                                                                                                   : 0;
                if (rank > bookRank) {
                    bookRank = rank;
                    bookStart = start;
                    bookSize = length;
                }
            }
        }
    if (bookRank == 0 || bookSize <= 0 || bookSize > file.size())
        return false;

    QList<quint32> sectors;
    if (bookSize >= le32(file, 0x38)) {
        if (!chain(fat, quint32(bookStart), &sectors, present))
            return false;
        out->sectorSize = size;
        for (quint32 s : sectors)
            out->sectors << sectorAt(s);
    } else {
        // A small stream lives in 64-byte sectors of the root's stream.
        QList<quint32> rootSectors, miniFatSectors, miniFat;
        if (rootStart < 0 || !chain(fat, quint32(rootStart), &rootSectors, present)
            || !chain(fat, le32(file, 0x3C), &miniFatSectors, valid) || miniFatSectors.size() != le32(file, 0x40))
            return false;
        for (quint32 s : miniFatSectors)
            for (qint64 i = 0; i < size / 4; ++i)
                miniFat << le32(file, sectorAt(s) + 4 * i);
        const qint64 miniCount = std::min(rootSize, qint64(rootSectors.size()) * size) / 64;
        if (!chain(miniFat, quint32(bookStart), &sectors, [&](quint32 s) { return qint64(s) < miniCount; }))
            return false;
        out->sectorSize = 64;
        for (quint32 s : sectors)
            out->sectors << sectorAt(rootSectors.at(qint64(s) * 64 / size)) + qint64(s) * 64 % size;
    }
    if (qint64(out->sectors.size()) * out->sectorSize < bookSize)
        return false;
    out->data.reserve(bookSize);
    for (qint64 at = 0; at < bookSize; at += out->sectorSize)
        out->data += file.mid(out->fileOffset(at), std::min(out->sectorSize, bookSize - at));
    return out->data.size() == bookSize;
}

// What the first worksheet of an old-format workbook holds, from its records: how far its
// cells reach and where its dimension record stands.
struct BiffSheet {
    enum class State { Read, Damaged, Encrypted } state = State::Damaged;
    bool biff8 = true;
    quint32 rows = 0;          // last row with a cell + 1
    quint16 columns = 0;       // last column with a cell + 1
    qint64 dimension = -1;     // stream offset of the dimension record's data
    quint32 statedRows = 0, statedColumns = 0;
};

// The records of the old format hold their texts with their lengths, and FreeXL copies a text
// as long as its length says: every record of the stream is checked to hold what it says it
// holds before FreeXL reads it (a record within the stream and its format's bound, the texts
// within their records, the shared strings within theirs and their continuations, a run of
// cells as long as its columns, fixed records not cut short).
class BiffRecords {
public:
    BiffRecords(const QByteArray &stream, bool biff8) : s(stream), m_biff8(biff8) {}

    enum class Result { Sound, Damaged, Encrypted };

    Result check() const
    {
        const qint64 maxLength = m_biff8 ? 8224 : 2080;
        for (qint64 at = 0; at + 4 <= s.size();) {
            const quint16 type = le16(s, at);
            const qint64 length = le16(s, at + 2);
            const qint64 data = at + 4, end = data + length;
            if (length > maxLength || end > s.size())
                return Result::Damaged;
            if (type == 0x002F)   // FILEPASS: what follows is encrypted
                return Result::Encrypted;
            if (type == 0x00FC) {   // SST, its texts running on in the CONTINUE records after it
                const qint64 next = sharedStrings(data, end);
                if (next < 0)
                    return Result::Damaged;
                at = next;
                continue;
            }
            if (!recordHolds(type, data, end))
                return Result::Damaged;
            at = end;
        }
        return Result::Sound;
    }

private:
    quint8 byte(qint64 at) const { return quint8(s[at]); }

    // A text of the record at `at`: its length (a byte or two) and, in the last version, its
    // flags, run and extension counts, characters of one or two bytes, runs and extension. The
    // end of the text, or -1 when it does not fit before `end`.
    qint64 text(qint64 at, qint64 end, bool wideLength, int runBytes) const
    {
        const int lengthBytes = wideLength ? 2 : 1;
        if (at + lengthBytes > end)
            return -1;
        const qint64 chars = wideLength ? le16(s, at) : byte(at);
        at += lengthBytes;
        if (!m_biff8)
            return at + chars <= end ? at + chars : -1;
        if (at + 1 > end)
            return -1;
        const quint8 flags = byte(at++);
        qint64 runs = 0, extension = 0;
        if (flags & 0x08) {
            if (at + 2 > end)
                return -1;
            runs = le16(s, at);
            at += 2;
        }
        if (flags & 0x04) {
            if (at + 4 > end)
                return -1;
            extension = le32(s, at);
            at += 4;
        }
        at += chars * ((flags & 0x01) ? 2 : 1) + runs * runBytes + extension;
        return at <= end ? at : -1;
    }

    bool recordHolds(quint16 type, qint64 data, qint64 end) const
    {
        const qint64 length = end - data;
        switch (type) {
        case 0x0085:   // BOUNDSHEET: position, flags, name of a byte's length
            return length >= 7 && text(data + 6, end, false, 0) >= 0;
        case 0x041E:   // FORMAT: index and code
            return length >= 3 && text(data + 2, end, m_biff8, 4) >= 0;
        case 0x0204:   // LABEL: a cell and its text
            return length >= 8 && text(data + 6, end, true, 4) >= 0;
        case 0x00D6: { // RSTRING: a cell, its text and its runs
            if (length < 8)
                return false;
            if (m_biff8)
                return text(data + 6, end, true, 4) >= 0;
            const qint64 runs = text(data + 6, end, true, 0);
            return runs >= 0 && runs < end && runs + 1 + 2 * qint64(byte(runs)) <= end;
        }
        case 0x00BD:   // MULRK: a row, its first column, 6 bytes a cell, the last column
        case 0x00BE: { // MULBLANK: the same with 2 bytes a cell
            if (length < 6)
                return false;
            const qint64 first = le16(s, data + 2), last = le16(s, end - 2);
            return last >= first && 6 + (last - first + 1) * (type == 0x00BD ? 6 : 2) == length;
        }
        case 0x0201: return length >= 6;                       // BLANK
        case 0x0203: return length >= 14;                      // NUMBER
        case 0x027E: return length >= 10;                      // RK
        case 0x00FD: return length >= 10;                      // LABELSST
        case 0x0205: return length >= 8;                       // BOOLERR
        case 0x0006: return length >= (m_biff8 ? 20 : 16);    // FORMULA
        case 0x0200: return length >= (m_biff8 ? 14 : 10);    // DIMENSION
        case 0x00E0: return length >= (m_biff8 ? 20 : 16);    // XF
        case 0x0042: case 0x0022: return length >= 2;          // CODEPAGE, DATEMODE
        case 0x0809: return length >= 4;                       // BOF
        default: return true;
        }
    }

    // The SST record at `data` and the CONTINUE records after it: every text it counts within
    // them (a text's characters may go on in the next record, which starts with their flags
    // again). The position after the last of those records, or -1.
    qint64 sharedStrings(qint64 data, qint64 end) const
    {
        if (end - data < 8)
            return -1;
        QList<QPair<qint64, qint64>> pieces{{data + 8, end}};
        qint64 after = end;
        while (after + 4 <= s.size() && le16(s, after) == 0x003C) {
            const qint64 length = le16(s, after + 2);
            if (length > (m_biff8 ? 8224 : 2080) || after + 4 + length > s.size())
                return -1;
            pieces.append({after + 4, after + 4 + length});
            after += 4 + length;
        }
        const qint64 count = le32(s, data + 4);
        qsizetype piece = 0;
        qint64 at = pieces[0].first;
        auto nextPiece = [&] {
            if (++piece >= pieces.size())
                return false;
            at = pieces[piece].first;
            return true;
        };
        // Bytes that may run on into the next pieces (runs, extensions).
        auto skip = [&](qint64 bytes) {
            while (bytes > pieces[piece].second - at) {
                bytes -= pieces[piece].second - at;
                if (!nextPiece())
                    return false;
            }
            at += bytes;
            return true;
        };
        for (qint64 i = 0; i < count; ++i) {
            if (at >= pieces[piece].second && !nextPiece())
                return -1;
            const qint64 pieceEnd = pieces[piece].second;
            if (!m_biff8) {
                if (at + 2 > pieceEnd)
                    return -1;
                const qint64 chars = le16(s, at);
                at += 2;
                if (!skip(chars))
                    return -1;
                continue;
            }
            if (at + 3 > pieceEnd)
                return -1;
            qint64 chars = le16(s, at);
            quint8 flags = byte(at + 2);
            at += 3;
            qint64 runs = 0, extension = 0;
            if (flags & 0x08) {
                if (at + 2 > pieceEnd)
                    return -1;
                runs = le16(s, at);
                at += 2;
            }
            if (flags & 0x04) {
                if (at + 4 > pieceEnd)
                    return -1;
                extension = le32(s, at);
                at += 4;
            }
            while (chars > 0) {
                const int width = (flags & 0x01) ? 2 : 1;
                const qint64 here = std::min(chars, (pieces[piece].second - at) / width);
                at += here * width;
                chars -= here;
                if (chars == 0)
                    break;
                if (!nextPiece() || at >= pieces[piece].second)
                    return -1;
                flags = byte(at++);   // the characters go on, with their width
            }
            if (!skip(runs * 4 + extension))
                return -1;
        }
        return after;
    }

    const QByteArray &s;
    bool m_biff8;
};

BiffSheet scanBiff(const QByteArray &s)
{
    BiffSheet sheet;
    auto record = [&](qint64 at, quint16 *type, quint16 *length) {
        if (at + 4 > s.size())
            return false;
        *type = le16(s, at);
        *length = le16(s, at + 2);
        return at + 4 + *length <= s.size();
    };
    quint16 type = 0, length = 0;
    if (!record(0, &type, &length) || type != 0x0809 || length < 4)
        return sheet;
    sheet.biff8 = le16(s, 4) == 0x0600;
    switch (BiffRecords(s, sheet.biff8).check()) {
    case BiffRecords::Result::Encrypted:
        sheet.state = BiffSheet::State::Encrypted;
        return sheet;
    case BiffRecords::Result::Damaged:
        return sheet;
    case BiffRecords::Result::Sound:
        break;
    }
    qint64 sheetAt = -1;
    for (qint64 at = 4 + length; sheetAt < 0; at += 4 + length) {
        if (!record(at, &type, &length))
            return sheet;
        if (type == 0x002F) {   // FILEPASS: the records that follow are encrypted
            sheet.state = BiffSheet::State::Encrypted;
            return sheet;
        }
        if (type == 0x0085 && length >= 4)   // BOUNDSHEET of the first sheet
            sheetAt = le32(s, at + 4);
        else if (type == 0x000A)             // the end of the globals, and no sheet
            return sheet;
    }
    const quint32 maxRows = sheet.biff8 ? 65536 : 16384;
    constexpr quint32 kMaxOldColumns = 256;
    // What a dimension record says: the first row and column and the ends past the last.
    struct Extent { quint32 firstRow, rowsEnd, firstColumn, columnsEnd; };
    const qint64 dimensionLength = sheet.biff8 ? 14 : 10;
    auto extentAt = [&](qint64 data) {
        return sheet.biff8 ? Extent{le32(s, data), le32(s, data + 4), le16(s, data + 8), le16(s, data + 10)}
                           : Extent{le16(s, data), le16(s, data + 2), le16(s, data + 4), le16(s, data + 6)};
    };
    quint32 lastRow = 0, lastColumn = 0;
    bool any = false;
    int depth = 0, dimensions = 0;
    if (!record(sheetAt, &type, &length) || type != 0x0809)
        return sheet;
    for (qint64 at = sheetAt;; at += 4 + length) {
        if (!record(at, &type, &length))
            return sheet;
        const qint64 data = at + 4;
        if (type == 0x0809) {
            ++depth;
            continue;
        }
        if (type == 0x000A) {
            if (--depth <= 0)
                break;
            continue;
        }
        if (depth != 1)   // a chart's records inside the sheet
            continue;
        quint32 row = 0, first = 0, last = 0;
        switch (type) {
        case 0x0201: case 0x0203: case 0x0204: case 0x0205: case 0x0006: case 0x00FD: case 0x027E: case 0x00D6:
            if (length < 4)
                return sheet;
            row = le16(s, data);
            first = last = le16(s, data + 2);
            break;
        case 0x00BD: case 0x00BE:   // MULRK, MULBLANK: a run of cells of one row
            if (length < 6)
                return sheet;
            row = le16(s, data);
            first = le16(s, data + 2);
            last = le16(s, data + length - 2);
            if (last < first)
                return sheet;
            break;
        case 0x0200:   // DIMENSION
            // A sheet has one: FreeXL sets up the sheet's cells again at a second.
            if (++dimensions > 1)
                return sheet;
            if (length >= dimensionLength) {
                const Extent stated = extentAt(data);
                sheet.dimension = data;
                sheet.statedRows = stated.rowsEnd;
                sheet.statedColumns = stated.columnsEnd;
            }
            continue;
        default:
            continue;
        }
        if (row >= maxRows || last >= kMaxOldColumns)
            return sheet;
        any = true;
        lastRow = std::max(lastRow, row);
        lastColumn = std::max(lastColumn, last);
    }
    // FreeXL sets up cells at the dimension record of every sheet (and of a chart inside one),
    // and at a second one of a sheet writes past them when it says more than the format holds.
    // (The first sheet's own is mended in the copy it reads.)
    for (qint64 at = 0; record(at, &type, &length); at += 4 + length) {
        const qint64 data = at + 4;
        if (type != 0x0200 || data == sheet.dimension || length < dimensionLength)
            continue;
        const Extent e = extentAt(data);
        if (e.firstRow > maxRows || e.rowsEnd > maxRows || e.firstColumn > kMaxOldColumns || e.columnsEnd > kMaxOldColumns)
            return sheet;
    }
    sheet.rows = any ? lastRow + 1 : 0;
    sheet.columns = any ? quint16(lastColumn + 1) : 0;
    sheet.state = BiffSheet::State::Read;
    return sheet;
}

class XlsSheetReader : public SheetReader {
public:
    ~XlsSheetReader() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }

    bool start(const QString &path, QString *error)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(error, kMissing);
        QByteArray bytes = file.readAll();
        file.close();
        CompoundStream stream;
        if (!readCompoundStream(bytes, &stream))
            return fail(error, kDamaged);
        const BiffSheet scan = scanBiff(stream.data);
        if (scan.state == BiffSheet::State::Encrypted)
            return fail(error, kEncrypted);
        if (scan.state == BiffSheet::State::Damaged || scan.dimension < 0)
            return fail(error, kDamaged);
        QString readPath = path;
        if (scan.statedRows != scan.rows || scan.statedColumns != scan.columns) {
            // The reader sizes the sheet by its dimension record: it reads a copy of the file
            // whose record says how far the cells reach.
            QByteArray record = stream.data.mid(scan.dimension, scan.biff8 ? 14 : 10);
            if (scan.biff8) {
                putLe32(record, 0, 0);
                putLe32(record, 4, scan.rows);
                putLe16(record, 8, 0);
                putLe16(record, 10, scan.columns);
            } else {
                putLe16(record, 0, 0);
                putLe16(record, 2, quint16(scan.rows));
                putLe16(record, 4, 0);
                putLe16(record, 6, scan.columns);
            }
            for (qint64 i = 0; i < record.size(); ++i)
                bytes[stream.fileOffset(scan.dimension + i)] = record[i];
            m_copy = std::make_unique<QTemporaryDir>();
            QFile copy(m_copy->filePath(QStringLiteral("sheet.xls")));
            if (!m_copy->isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size()
                || !copy.flush())
                return fail(error, kMissing);
            readPath = copy.fileName();
        }
        bytes = QByteArray();

        if (freexl_open(QFile::encodeName(readPath).constData(), &m_handle) != FREEXL_OK) {
            m_handle = nullptr;
            return fail(error, kDamaged);
        }
        unsigned int info = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
            return fail(error, kEncrypted);
        unsigned int sheets = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
            return fail(error, kNoSheet);
        const char *name = nullptr;
        if (freexl_get_worksheet_name(m_handle, 0, &name) == FREEXL_OK && name)
            m_sheetName = QString::fromUtf8(name);
        if (freexl_select_active_worksheet(m_handle, 0) != FREEXL_OK)
            return fail(error, kDamaged);
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK || rows != scan.rows
            || columns != scan.columns)
            return fail(error, kDamaged);
        m_rows = rows;
        m_width = columns;
        m_rowCount = 0;
        if (m_rows == 0)
            return true;
        QStringList header;
        for (unsigned short c = 0; c < m_width; ++c)
            header << cellText(0, c);
        m_columns = columnNames(header);
        m_rowCount = m_rows - 1;
        m_next = 1;
        return true;
    }

    bool next(QStringList &values) override
    {
        values.clear();
        if (m_next == 0 || m_next >= m_rows)
            return false;
        values = rowAt(m_next++);
        return true;
    }

    bool nextNonBlank(QStringList &values) override
    {
        values.clear();
        for (; m_next > 0 && m_next < m_rows; ++m_next)
            for (int c = 0; c < m_columns.size(); ++c)
                if (!cellText(m_next, static_cast<unsigned short>(c)).trimmed().isEmpty()) {
                    values = rowAt(m_next++);
                    return true;
                }
        return false;
    }

protected:
    qint64 countRows() override { return m_rowCount; }   // counted when the sheet was opened

private:
    bool fail(QString *error, const QString &why)
    {
        if (error)
            *error = why;
        return false;
    }

    QStringList rowAt(unsigned int row) const
    {
        QStringList values;
        values.reserve(m_columns.size());
        for (int c = 0; c < m_columns.size(); ++c)
            values << cellText(row, static_cast<unsigned short>(c));
        return values;
    }

    QString cellText(unsigned int row, unsigned short column) const
    {
        FreeXL_CellValue cell;
        if (freexl_get_cell_value(m_handle, row, column, &cell) != FREEXL_OK)
            return {};
        switch (cell.type) {
        case FREEXL_CELL_INT:
            return QString::number(cell.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return numberText(cell.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_TIME:
            return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
        case FREEXL_CELL_DATE:
            return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
        case FREEXL_CELL_DATETIME: {
            const QString t = cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
            return t.endsWith(QLatin1String(" 00:00:00")) ? t.left(10) : t;
        }
        default:
            return {};
        }
    }

    std::unique_ptr<QTemporaryDir> m_copy;   // the mended copy FreeXL reads, when one was needed
    const void *m_handle = nullptr;
    unsigned int m_rows = 0;
    unsigned short m_width = 0;
    unsigned int m_next = 0;
};

enum class FileKind { Missing, Zip, Ole, Unknown };

FileKind kindOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return FileKind::Missing;
    const QByteArray head = f.read(8);
    if (head.startsWith("PK\x03\x04"))
        return FileKind::Zip;
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return FileKind::Ole;
    return FileKind::Unknown;
}

// The date and time parts of a number-format code, one letter per run ("yyyy-mm-dd" → "ymd",
// "[h]:mm:ss" → "hms"): letters inside quotes, after an escape or inside other brackets
// ([Red], [$-804]) and the AM/PM markers are none; 年 is a year, 月 and 日 a date. Only the
// first section counts.
QString formatParts(const QString &code)
{
    QString parts;
    auto add = [&parts](QChar part) {
        if (parts.isEmpty() || parts.back() != part)
            parts += part;
    };
    bool inQuote = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (inQuote) {
            if (ch == QLatin1Char('"'))
                inQuote = false;
            continue;
        }
        const QChar l = ch.toLower();
        if (ch == QLatin1Char('"')) {
            inQuote = true;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            ++i;
        } else if (ch == QLatin1Char('[')) {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i);
            if (close < 0)
                break;
            const QChar inner = close > i + 1 ? code.at(i + 1).toLower() : QChar();
            if (inner == QLatin1Char('h') || inner == QLatin1Char('m') || inner == QLatin1Char('s'))
                add(inner);
            i = close;
        } else if (ch == QLatin1Char(';')) {
            break;
        } else if (l == QLatin1Char('a')) {
            // AM/PM or A/P
            for (const QLatin1StringView marker : {QLatin1StringView("am/pm"), QLatin1StringView("a/p")})
                if (code.mid(i, marker.size()).compare(marker, Qt::CaseInsensitive) == 0) {
                    i += marker.size() - 1;
                    break;
                }
        } else if (ch == QChar(0x5E74) /* 年 */) {
            add(QLatin1Char('y'));
        } else if (ch == QChar(0x6708) /* 月 */ || ch == QChar(0x65E5) /* 日 */) {
            add(QLatin1Char('d'));
        } else if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y') || l == QLatin1Char('h')
                   || l == QLatin1Char('s')) {
            add(l);
        }
    }
    return parts;
}

} // namespace

std::unique_ptr<SheetReader> SheetReader::open(const QString &path, QString *error)
{
    switch (kindOf(path)) {
    case FileKind::Missing:
        if (error)
            *error = kMissing;
        return nullptr;
    case FileKind::Unknown:
        if (error)
            *error = kUnknown;
        return nullptr;
    case FileKind::Zip: {
        auto reader = std::make_unique<XlsxSheetReader>();
        if (!reader->start(path, error))
            return nullptr;
        return reader;
    }
    case FileKind::Ole: {
        auto reader = std::make_unique<XlsSheetReader>();
        if (!reader->start(path, error))
            return nullptr;
        return reader;
    }
    }
    return nullptr;
}

qint64 SheetReader::rowCount()
{
    if (m_rowCount == kNotCounted)
        m_rowCount = countRows();
    return m_rowCount;
}

bool SheetReader::nextNonBlank(QStringList &values)
{
    while (next(values))
        if (!isBlank(values))
            return true;
    return false;
}

bool SheetReader::isBlank(const QStringList &values)
{
    return std::all_of(values.cbegin(), values.cend(), [](const QString &v) { return v.trimmed().isEmpty(); });
}

QString serialDateText(double serial, bool date1904, bool timeFormat)
{
    // 9999-12-31, the last day a workbook shows, in either system.
    const double last = date1904 ? 2957003 : 2958465;
    if (!std::isfinite(serial) || serial < 0 || serial >= last + 1)
        return numberText(serial);
    qint64 days = qint64(std::floor(serial));
    // Seconds rounded to the nearest whole second, carried into the day when they reach it.
    qint64 seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    const QString time = QTime(0, 0).addSecs(int(seconds)).toString(QStringLiteral("hh:mm:ss"));
    if (days == 0 && (timeFormat || !date1904))
        return time;
    QString date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    else if (days == 60)
        date = QStringLiteral("1900-02-29");
    else
        date = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    return seconds == 0 ? date : date + QLatin1Char(' ') + time;
}

QString numberText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

bool isBuiltInTimeFormat(int id)
{
    // h:mm AM/PM .. h:mm:ss, the Chinese 时/分/秒 forms, mm:ss .. mm:ss.0
    return (id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56;
}

bool isDateFormatCode(const QString &code)
{
    return !formatParts(code).isEmpty();
}

bool isTimeFormatCode(const QString &code)
{
    const QString parts = formatParts(code);
    // An "m" right after an "h" or right before an "s" counts minutes, any other one months.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QChar p = parts.at(i);
        if (p == QLatin1Char('y') || p == QLatin1Char('d'))
            return false;
        if (p == QLatin1Char('m') && !(i > 0 && parts.at(i - 1) == QLatin1Char('h'))
            && !(i + 1 < parts.size() && parts.at(i + 1) == QLatin1Char('s')))
            return false;
    }
    return !parts.isEmpty();
}

} // namespace excel
