#pragma once
// Writes .xlsx workbooks part by part for the tests, as any program may write them: whatever
// the sheet's XML says (stale extents, rows past the limits, huge strings) stands in the file.
//
//   testsupport::writeXlsxSheet(path, testsupport::inlineRow(1, {"编号"}) + ..., "<dimension ref=\"A1\"/>");

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

struct XlsxPart {
    const char *name;
    QByteArray xml;
};

// The parts deflated into a zip file; false when it could not be written.
bool writeXlsxParts(const QString &path, const QList<XlsxPart> &parts);

// The parts of a workbook of one sheet "S" (the sheet is the third): its <sheetData> content and
// what stands before it in the sheet, and when given the shared strings (<si> elements), the
// styles (content of <styleSheet>) and the workbook's properties element.
QList<XlsxPart> xlsxSheetParts(const QByteArray &sheetData, const QByteArray &beforeData = {},
                               const QByteArray &sharedStrings = {}, const QByteArray &styles = {},
                               const QByteArray &workbookPr = {});
// Writes those parts.
bool writeXlsxSheet(const QString &path, const QByteArray &sheetData, const QByteArray &beforeData = {},
                    const QByteArray &sharedStrings = {}, const QByteArray &styles = {},
                    const QByteArray &workbookPr = {});

// A <row> of inline-string cells.
QByteArray inlineRow(qint64 number, const QStringList &values);

} // namespace testsupport
