/*
 * Builds .xlsx archives from raw XML with minizip, without checking that XML. xlsxSheetParts
 * composes the parts of a one-sheet workbook, writeXlsxParts deflates any list of parts into a
 * file, and writeXlsxSheet chains the two. inlineRow produces text for the sheetData argument.
 */
#include "tests/support/XlsxParts.h"

#include <QFile>
#include <zip.h>

namespace testsupport {

bool writeXlsxParts(const QString &path, const QList<XlsxPart> &parts)
{
    // Creates the archive anew, replacing a file already at that path.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const XlsxPart &p : parts) {
        zip_fileinfo info = {};
        // After the first failure the && chain skips all further zip calls, yet the loop still
        // falls through to zipClose.
        ok = ok && zipOpenNewFileInZip64(zip, p.name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, p.xml.constData(), unsigned(p.xml.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose comes first in the expression so that the handle is released even when a part
    // failed.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

QList<XlsxPart> xlsxSheetParts(const QByteArray &sheetData, const QByteArray &beforeData,
                               const QByteArray &sharedStrings, const QByteArray &styles, const QByteArray &workbookPr)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // The sheet stays at index 2 because the optional parts are appended after it. rId1 links the
    // sheet element to its target in the relationships part.
    QList<XlsxPart> parts{
        {"xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships\">" + workbookPr + "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                            "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet " + ns + ">" + beforeData + "<sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    if (!sharedStrings.isEmpty())
        parts.append({"xl/sharedStrings.xml", "<sst " + ns + ">" + sharedStrings + "</sst>"});
    if (!styles.isEmpty())
        parts.append({"xl/styles.xml", "<styleSheet " + ns + ">" + styles + "</styleSheet>"});
    return parts;
}

bool writeXlsxSheet(const QString &path, const QByteArray &sheetData, const QByteArray &beforeData,
                    const QByteArray &sharedStrings, const QByteArray &styles, const QByteArray &workbookPr)
{
    return writeXlsxParts(path, xlsxSheetParts(sheetData, beforeData, sharedStrings, styles, workbookPr));
}

// Cells carry no reference, so their column follows from their order; an empty value still writes
// a cell and keeps later ones in place. Values are escaped here, unlike the raw sheetData the
// other functions take.
QByteArray inlineRow(qint64 number, const QStringList &values)
{
    QByteArray row = "<row r=\"" + QByteArray::number(number) + "\">";
    for (const QString &v : values)
        row += "<c t=\"inlineStr\"><is><t>" + v.toHtmlEscaped().toUtf8() + "</t></is></c>";
    return row + "</row>";
}

} // namespace testsupport
