#include "platform/excel/WorkbookReader.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QVector>
#include <QXmlStreamReader>

#include <freexl.h>
#include <minizip/unzip.h>

#include <climits>
#include <cmath>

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
constexpr int kMaxColumns = 16384;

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

// ---- .xlsx -------------------------------------------------------------------------------

// One entry of the zip archive, read as a sequential device.
class ZipEntryDevice : public QIODevice {
public:
    explicit ZipEntryDevice(unzFile zip) : m_zip(zip) {}
    ~ZipEntryDevice() override { close(); }
    bool openEntry(const char *name)
    {
        if (unzLocateFile(m_zip, name, 2) != UNZ_OK) // 2: names compare case-insensitively
            return false;
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        m_entryOpen = true;
        return QIODevice::open(QIODevice::ReadOnly);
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
        if (n < 0) {
            m_failed = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile m_zip;
    bool m_entryOpen = false;
    bool m_failed = false;
};

// "AB12" → column 27 (0-based), row 12; false when the reference is not one.
bool parseCellRef(QStringView ref, int *column, qint64 *row)
{
    int c = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        const char16_t ch = ref[i].toUpper().unicode();
        if (ch < u'A' || ch > u'Z')
            return false;
        c = c * 26 + (ch - u'A' + 1);
        if (c > kMaxColumns)
            return false;
        ++i;
    }
    if (i == 0)
        return false;
    bool ok = false;
    const qint64 r = ref.mid(i).toLongLong(&ok);
    if (!ok || r < 1)
        return false;
    *column = c - 1;
    *row = r;
    return true;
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

// The text of an <si> or <is> element: its <t> and the <t> of its runs, without the phonetic runs.
QString readRichText(QXmlStreamReader &xml)
{
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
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

class XlsxSheetReader : public SheetReader {
public:
    ~XlsxSheetReader() override
    {
        m_xml.reset();
        m_device.reset();
        if (m_zip)
            unzClose(m_zip);
    }

    bool start(const QString &path, QString *error)
    {
        m_zip = unzOpen64(QFile::encodeName(path).constData());
        if (!m_zip)
            return fail(error, kDamaged);
        QString sheetPath;
        if (!readWorkbook(&sheetPath, error))
            return false;
        if (!readSharedStrings() || !readStyles())
            return fail(error, kDamaged);
        m_device = std::make_unique<ZipEntryDevice>(m_zip);
        if (!m_device->openEntry(sheetPath.toUtf8().constData()))
            return fail(error, kDamaged);
        m_xml = std::make_unique<QXmlStreamReader>(m_device.get());
        if (!readHeader())
            return fail(error, m_error.isEmpty() ? kDamaged : m_error);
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
            for (int i = 0; i < m_columns.size(); ++i)
                values << QString();
            return true;
        }
        if (m_pendingRow > 0) {
            values = fit(m_pendingCells);
            m_pendingRow = 0;
            ++m_nextRowNumber;
            return true;
        }
        qint64 number = 0;
        QStringList cells;
        if (!readRow(&number, &cells)) {
            m_done = true;
            return false;
        }
        if (number > m_nextRowNumber) {
            m_pendingRow = number;
            m_pendingCells = cells;
            return next(values);
        }
        values = fit(cells);
        m_nextRowNumber = number + 1;
        return true;
    }

private:
    bool fail(QString *error, const QString &why)
    {
        if (error)
            *error = why;
        return false;
    }

    // Reads a whole small part into memory and hands its XML to `visit`.
    template <typename Visit>
    bool readPart(const char *name, bool required, Visit visit)
    {
        ZipEntryDevice device(m_zip);
        if (!device.openEntry(name))
            return !required;
        QXmlStreamReader xml(&device);
        if (!visit(xml))
            return false;
        return !xml.hasError() && !device.failed();
    }

    bool readWorkbook(QString *sheetPath, QString *error)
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
        if (target.startsWith(QLatin1Char('/')))
            *sheetPath = target.mid(1);
        else
            *sheetPath = QStringLiteral("xl/") + target;
        return true;
    }

    bool readSharedStrings()
    {
        return readPart("xl/sharedStrings.xml", false, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                    if (m_shared.size() >= kMaxSharedStrings)
                        return false;
                    m_shared << readRichText(xml);
                }
            }
            return true;
        });
    }

    bool readStyles()
    {
        QHash<int, bool> customDate;
        return readPart("xl/styles.xml", false, [&](QXmlStreamReader &xml) {
            bool inCellXfs = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("numFmt")) {
                        customDate.insert(attribute(xml, QLatin1String("numFmtId")).toInt(),
                                          isDateFormatCode(attribute(xml, QLatin1String("formatCode"))));
                    } else if (xml.name() == QLatin1String("cellXfs")) {
                        inCellXfs = true;
                    } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                        if (m_dateStyles.size() >= kMaxSharedStrings)
                            return false;
                        const int id = attribute(xml, QLatin1String("numFmtId")).toInt();
                        m_dateStyles << (customDate.contains(id) ? customDate.value(id) : isBuiltInDateFormat(id));
                    }
                } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
                    inCellXfs = false;
                }
            }
            return true;
        });
    }

    // Reads up to the first stored row (the header); takes the extent from <dimension>.
    bool readHeader()
    {
        qint64 lastRow = -1;
        while (!m_xml->atEnd()) {
            m_xml->readNext();
            if (!m_xml->isStartElement())
                continue;
            if (m_xml->name() == QLatin1String("dimension")) {
                const QString ref = attribute(*m_xml, QLatin1String("ref"));
                const QString last = ref.section(QLatin1Char(':'), -1);
                int c = 0;
                qint64 r = 0;
                if (parseCellRef(last, &c, &r))
                    lastRow = r;
            } else if (m_xml->name() == QLatin1String("sheetData")) {
                break;
            }
        }
        qint64 headerRow = 0;
        QStringList header;
        if (!readRow(&headerRow, &header)) {
            if (m_xml->hasError() || m_device->failed())
                return false;
            m_done = true; // an empty sheet: no columns, no rows
            return true;
        }
        m_columns = columnNames(header);
        m_nextRowNumber = headerRow + 1;
        if (lastRow >= headerRow) {
            m_rowCount = lastRow - headerRow;
        } else {
            m_rowCount = -1;
        }
        return true;
    }

    // The next <row> of the sheet data: its number and its cell values by column.
    bool readRow(qint64 *number, QStringList *cells)
    {
        cells->clear();
        while (!m_xml->atEnd()) {
            m_xml->readNext();
            if (m_xml->isEndElement() && m_xml->name() == QLatin1String("sheetData"))
                return false;
            if (m_xml->isStartElement() && m_xml->name() == QLatin1String("row"))
                break;
        }
        if (m_xml->atEnd()) {
            noteReadError();
            return false;
        }
        bool ok = false;
        qint64 r = attribute(*m_xml, QLatin1String("r")).toLongLong(&ok);
        *number = ok && r > 0 ? r : m_lastRowNumber + 1;
        m_lastRowNumber = *number;
        int nextColumn = 0;
        while (!m_xml->atEnd()) {
            m_xml->readNext();
            if (m_xml->isEndElement() && m_xml->name() == QLatin1String("row"))
                return true;
            if (!m_xml->isStartElement() || m_xml->name() != QLatin1String("c"))
                continue;
            int column = nextColumn;
            qint64 unusedRow = 0;
            const QString ref = attribute(*m_xml, QLatin1String("r"));
            if (!ref.isEmpty() && !parseCellRef(ref, &column, &unusedRow)) {
                m_error = kDamaged;
                return false;
            }
            nextColumn = column + 1;
            const QString value = readCell();
            if (column < kMaxColumns) {
                while (cells->size() <= column)
                    *cells << QString();
                (*cells)[column] = value;
            }
        }
        noteReadError();
        return false;
    }

    // The value of the <c> element the reader stands on, as text.
    QString readCell()
    {
        const QString type = attribute(*m_xml, QLatin1String("t"));
        const int style = attribute(*m_xml, QLatin1String("s")).toInt();
        QString raw;
        QString inlineText;
        bool hasInline = false;
        while (!m_xml->atEnd()) {
            m_xml->readNext();
            if (m_xml->isEndElement() && m_xml->name() == QLatin1String("c"))
                break;
            if (!m_xml->isStartElement())
                continue;
            if (m_xml->name() == QLatin1String("v")) {
                raw = m_xml->readElementText();
            } else if (m_xml->name() == QLatin1String("is")) {
                inlineText = readRichText(*m_xml);
                hasInline = true;
            } else if (m_xml->name() == QLatin1String("f")) {
                m_xml->skipCurrentElement();
            }
        }
        if (type == QLatin1String("s")) {
            bool ok = false;
            const qint64 index = raw.toLongLong(&ok);
            return ok && index >= 0 && index < m_shared.size() ? m_shared.at(index) : QString();
        }
        if (type == QLatin1String("inlineStr"))
            return inlineText;
        if (type == QLatin1String("str"))
            return hasInline ? inlineText : raw;
        if (type == QLatin1String("b"))
            return raw.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (type == QLatin1String("e"))
            return QString();
        if (type == QLatin1String("d"))
            return isoDateText(raw.trimmed());
        if (raw.isEmpty())
            return hasInline ? inlineText : QString();
        bool ok = false;
        const double v = raw.toDouble(&ok);
        if (!ok)
            return raw;
        if (style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style))
            return serialDateText(v, m_date1904);
        return numberText(v);
    }

    void noteReadError()
    {
        if ((m_xml->hasError() && m_xml->error() != QXmlStreamReader::PrematureEndOfDocumentError)
            || m_device->failed() || (m_xml->hasError() && m_xml->atEnd()))
            m_error = kDamaged;
    }

    QStringList fit(QStringList cells) const
    {
        while (cells.size() < m_columns.size())
            cells << QString();
        if (cells.size() > m_columns.size())
            cells.erase(cells.begin() + m_columns.size(), cells.end());
        return cells;
    }

    unzFile m_zip = nullptr;
    std::unique_ptr<ZipEntryDevice> m_device;
    std::unique_ptr<QXmlStreamReader> m_xml;
    QStringList m_shared;
    QVector<bool> m_dateStyles;
    bool m_date1904 = false;
    bool m_done = false;
    qint64 m_nextRowNumber = 0; // the number of the row that next() returns next
    qint64 m_lastRowNumber = 0; // the number of the last <row> read
    qint64 m_pendingRow = 0;    // a row read ahead while the gap before it is returned
    QStringList m_pendingCells;
};

// ---- .xls --------------------------------------------------------------------------------

class XlsSheetReader : public SheetReader {
public:
    ~XlsSheetReader() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }

    bool start(const QString &path, QString *error)
    {
        if (freexl_open(QFile::encodeName(path).constData(), &m_handle) != FREEXL_OK) {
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
        if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
            return fail(error, kDamaged);
        m_rows = rows;
        m_width = columns;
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
        for (int c = 0; c < m_columns.size(); ++c)
            values << cellText(m_next, static_cast<unsigned short>(c));
        ++m_next;
        return true;
    }

private:
    bool fail(QString *error, const QString &why)
    {
        if (error)
            *error = why;
        return false;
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

QString serialDateText(double serial, bool date1904)
{
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    double days = std::floor(serial);
    // Seconds rounded to the nearest whole second, carried into the day when they reach it.
    qint64 seconds = qint64(std::llround((serial - days) * 86400.0));
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    const QDate d = base.addDays(qint64(days));
    if (seconds == 0)
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    return QDateTime(d, QTime(0, 0).addSecs(int(seconds))).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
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

bool isDateFormatCode(const QString &code)
{
    // Letters inside quotes, after a backslash or inside brackets ([Red], [$-804]) are not
    // format letters; elapsed-time brackets ([h], [mm]) are.
    bool inQuote = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (inQuote) {
            if (ch == QLatin1Char('"'))
                inQuote = false;
            continue;
        }
        if (ch == QLatin1Char('"')) {
            inQuote = true;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            ++i;
        } else if (ch == QLatin1Char('[')) {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i);
            if (close < 0)
                return false;
            const QString inner = code.mid(i + 1, close - i - 1).toLower();
            if (!inner.isEmpty() && (inner.front() == QLatin1Char('h') || inner.front() == QLatin1Char('m')
                                     || inner.front() == QLatin1Char('s')))
                return true;
            i = close;
        } else {
            const QChar l = ch.toLower();
            if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y') || l == QLatin1Char('h')
                || l == QLatin1Char('s') || ch == QChar(0x5E74) /* 年 */ || ch == QChar(0x6708) /* 月 */
                || ch == QChar(0x65E5) /* 日 */)
                return true;
            if (ch == QLatin1Char(';'))
                return false; // the first section decides
        }
    }
    return false;
}

} // namespace excel
