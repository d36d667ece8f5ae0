#pragma once
// Small tables for the report tests: built cell by cell with fixed geometry, or through the
// control's own operations.

#include "platform/print/LogFont.h"
#include "reports/ReportCellUnit.h"
#include "reports/ReportControl.h"
#include "reports/ReportStreamUnit.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace reporttest {

// A bitmap file of w x h pixels at 24 or 8 bits per pixel, each pixel coloured by its position.
inline QByteArray bitmapFile(int w, int h, int bits)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor((x * 40) % 256, (y * 60) % 256, bits == 8 ? 0 : 128));
    const int stride = ((w * bits + 31) / 32) * 4;
    const int colours = bits == 8 ? 256 : 0;
    QByteArray out;
    auto put16 = [&](quint16 v) { out.append(char(v & 0xFF)); out.append(char(v >> 8)); };
    auto put32 = [&](quint32 v) { for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF)); };
    const quint32 offBits = 14 + 40 + colours * 4;
    out.append("BM", 2);
    put32(offBits + stride * h);
    put32(0);
    put32(offBits);
    put32(40);
    put32(quint32(w));
    put32(quint32(h));
    put16(1);
    put16(quint16(bits));
    put32(0);
    put32(0);      // size of the bits left 0: the reader computes it
    put32(2835);
    put32(2835);
    put32(colours);
    put32(0);
    for (int i = 0; i < colours; ++i) {
        out.append(char(i));
        out.append(char(255 - i));
        out.append(char(i / 2));
        out.append('\0');
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const QColor c = img.pixelColor(x, y);
            if (bits == 8) {
                row[x] = char((x * 7 + y) % 256);
            } else {
                row[3 * x] = char(c.blue());
                row[3 * x + 1] = char(c.green());
                row[3 * x + 2] = char(c.red());
            }
        }
        out.append(row);
    }
    return out;
}

// Page settings of an A4 sheet at the engine's scale.
inline TReportPageSettings a4Settings()
{
    TReportPageSettings s;
    s.pageWidth = 794;
    s.pageHeight = 1123;
    s.leftMarginPx = 77;
    s.topMarginPx = 77;
    s.rightMarginPx = 38;
    s.bottomMarginPx = 58;
    s.leftMarginMm = 20;
    s.topMarginMm = 20;
    s.rightMarginMm = 10;
    s.bottomMarginMm = 15;
    s.paperSize = 9;
    s.orientation = 1;
    s.paperLength = 2970;
    s.paperWidth = 2100;
    return s;
}

} // namespace reporttest
