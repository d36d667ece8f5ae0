/*
 * Reads the needed parts of a workbook into memory, closes the archive and then walks the XML with
 * QXmlStreamReader. Styles and shared strings are parsed before the cells, because a cell refers
 * to both by index. The result collects in a Sheet whose ok flag is set only at the very end;
 * earlier exits fill error instead.
 */
#include "tests/support/XlsxRead.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>
#include <unzip.h>

namespace testsupport {

namespace {

// False when the entry is missing or breaks off. unzReadCurrentFile returns 0 at the end and a
// negative number on error, so only n == 0 means that out holds the whole entry.
bool readEntry(unzFile zip, const char *name, QByteArray &out)
{
    out.clear();
    if (unzLocateFile(zip, name, 0) != UNZ_OK)
        return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    char buffer[65536];
    int n = 0;
    while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    unzCloseCurrentFile(zip);
    return n == 0;
}

// Skips the letters: "AB12" gives 12. A reference without digits gives 0, which never raises
// sheet.rows.
int rowOf(const QString &ref)
{
    int i = 0;
    while (i < ref.size() && ref.at(i).isLetter())
        ++i;
    return ref.mid(i).toInt();
}

} // namespace

QString cellRef(int row, int column)
{
    QString letters;
    // Column letters have no zero digit, hence the c - 1. Column 28 gives 27 % 26 = 1, "B", then
    // 27 / 26 = 1, "A", so "AB"; column 26 gives "Z" and stops.
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(QLatin1Char('A').unicode() + (c - 1) % 26));
    return letters + QString::number(row);
}

Sheet readXlsx(const QString &path)
{
    Sheet sheet;
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip) {
        sheet.error = QStringLiteral("not a zip file");
        return sheet;
    }
    QByteArray workbook, styles, shared, data;
    const bool haveBook = readEntry(zip, "xl/workbook.xml", workbook);
    // These two parts are optional, so their results are ignored; a missing one leaves its lookup
    // list empty.
    readEntry(zip, "xl/styles.xml", styles);
    readEntry(zip, "xl/sharedStrings.xml", shared);
    const bool haveSheet = readEntry(zip, "xl/worksheets/sheet1.xml", data);
    unzClose(zip);
    if (!haveBook || !haveSheet) {
        sheet.error = QStringLiteral("no workbook or no first worksheet");
        return sheet;
    }

    for (QXmlStreamReader x(workbook); !x.atEnd();)
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet")) {
            sheet.name = x.attributes().value(QStringLiteral("name")).toString();
            break;
        }

    // Number formats: the built-in 49 is "@"; others are declared in <numFmts>.
    QHash<int, QString> formats{{49, QStringLiteral("@")}};
    QList<int> xfFormats;
    {
        // Only xf elements inside cellXfs count, since a cell's s attribute is an index into that
        // list; xf elements elsewhere in the styles would shift it.
        bool inCellXfs = false;
        for (QXmlStreamReader x(styles); !x.atEnd();) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement) {
                if (x.name() == QLatin1String("numFmt"))
                    formats.insert(x.attributes().value(QStringLiteral("numFmtId")).toInt(),
                                   x.attributes().value(QStringLiteral("formatCode")).toString());
                else if (x.name() == QLatin1String("cellXfs"))
                    inCellXfs = true;
                else if (inCellXfs && x.name() == QLatin1String("xf"))
                    xfFormats << x.attributes().value(QStringLiteral("numFmtId")).toInt();
            } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
    }

    QStringList strings;
    {
        // A rich-text entry holds several t elements, which are joined. Each si adds exactly one
        // string, even an empty one, so that list positions match the indexes in the cells.
        QString current;
        bool inSi = false;
        for (QXmlStreamReader x(shared); !x.atEnd();) {
            const auto t = x.readNext();
            if (t == QXmlStreamReader::StartElement && x.name() == QLatin1String("si")) {
                inSi = true;
                current.clear();
            } else if (t == QXmlStreamReader::StartElement && inSi && x.name() == QLatin1String("t")) {
                current += x.readElementText();
            } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("si")) {
                inSi = false;
                strings << current;
            }
        }
    }

    QXmlStreamReader x(data);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("c"))
            continue;
        const QString ref = x.attributes().value(QStringLiteral("r")).toString();
        const QString type = x.attributes().value(QStringLiteral("t")).toString();
        const int style = x.attributes().value(QStringLiteral("s")).toInt();
        SheetCell cell;
        // Style 0, which is also what a missing s attribute reads as, leaves the format empty.
        // With xfFormats 0, 0, 49, style 2 finds 49, hence "@", and textFormat becomes true.
        if (style > 0 && style < xfFormats.size())
            cell.numberFormat = formats.value(xfFormats[style]);
        cell.textFormat = cell.numberFormat == QLatin1String("@");
        QString value;
        // Runs to the cell's closing tag; the atEnd check ends it on broken XML. v replaces the
        // value while t appends, so the runs of an inline rich text add up.
        while (!(x.isEndElement() && x.name() == QLatin1String("c")) && !x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("v"))
                value = x.readElementText();
            else if (x.isStartElement() && x.name() == QLatin1String("t"))
                value += x.readElementText();
            else if (x.isStartElement() && x.name() == QLatin1String("f"))
                cell.isFormula = true;
        }
        // Here the value is an index into the shared strings; one out of range yields an empty
        // text.
        if (type == QLatin1String("s"))
            cell.text = strings.value(value.toInt());
        else
            cell.text = value;
        // A cell without a type is a number by default, so a formula cell has to be reset after
        // this line.
        cell.isNumber = type.isEmpty() || type == QLatin1String("n");
        if (cell.isFormula)
            cell.isNumber = false;
        // A repeated reference overwrites the earlier cell, and cells without one share the empty
        // key.
        sheet.cells.insert(ref, cell);
        sheet.rows = qMax(sheet.rows, rowOf(ref));
    }
    // Cells read before the XML error stay in the map, but ok remains false.
    if (x.hasError()) {
        sheet.error = x.errorString();
        return sheet;
    }
    sheet.ok = true;
    return sheet;
}

} // namespace testsupport
