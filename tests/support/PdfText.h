#pragma once
// The text of a PDF file as pdftotext reads it (with its layout, pages separated by form
// feeds), normalised so that the radical forms some CJK fonts map their glyphs to read as the
// ordinary characters. Empty when the file cannot be read.

#include <QString>
#include <QStringList>

namespace testsupport {

QString pdfText(const QString &path);
// One entry per page.
QStringList pdfPages(const QString &path);

} // namespace testsupport
