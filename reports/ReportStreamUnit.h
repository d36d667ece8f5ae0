#pragma once
// The report template stream: one binary layout carries a whole table (page size, margins, every
// line and cell with text, format, edges, colours, font, picture and merge links, and the paper
// settings). Template files, the template column of the template tables and the pages the run
// time builds all use it.
//
// A stream is outside input (a chosen file, a value any user can write): the reader checks every
// count, length, index, merge link and picture header before it uses it, reads into a fresh
// table, and hands that table over only when the whole stream was sound. No stream makes it
// allocate more than a small multiple of the stream's own size.

#include "reports/ReportCellUnit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QIODevice;

constexpr quint16 MagicNoFormat = 0xAA55;     // neither display formats nor pictures
constexpr quint16 MagicFormat = 0xAA56;       // display formats
constexpr quint16 MagicPicture = 0xAA57;      // display formats and pictures; always written

// The longest text or display format the stream carries, in GBK bytes.
constexpr int MaxStreamText = 3000;

// Limits of a sound stream.
constexpr int MaxStreamLines = 100000;
constexpr int MaxStreamCellsPerLine = 10000;
constexpr qint64 MaxStreamCells = 1000000;
constexpr qint64 MaxStreamBytes = 512LL * 1024 * 1024;
constexpr int MaxStreamCoordinate = MaxTableCoordinate;
constexpr int MaxPictureSide = 16384;
constexpr qint64 MaxPicturePixels = 16LL * 1024 * 1024;

// Page settings of a stream: the header before the lines and the trailer after them.
struct TReportPageSettings {
    qint32 zoom = 100;
    qint32 pageWidth = 0, pageHeight = 0;
    qint32 leftMarginPx = 0, topMarginPx = 0, rightMarginPx = 0, bottomMarginPx = 0;
    qint32 leftMarginMm = 0, topMarginMm = 0, rightMarginMm = 0, bottomMarginMm = 0;
    quint8 reserved1 = 1;
    qint32 reserved2 = 2000, reserved3 = 1;
    qint32 paperSize = 0, orientation = 0, paperLength = 0, paperWidth = 0;
    qint32 headLineCount = 0;
    bool operator==(const TReportPageSettings &) const = default;
};

enum class TStreamResult { Ok, BadMagic, Damaged };

// The message of a damaged stream (one whose magic is right).
QString DamagedStreamMessage();

// A table read from a stream; owns its lines until they are taken.
struct TReportTable {
    quint16 magic = MagicPicture;
    TReportPageSettings settings;
    QList<TReportLine *> lines;
    TReportTable() = default;
    TReportTable(const TReportTable &) = delete;
    TReportTable &operator=(const TReportTable &) = delete;
    ~TReportTable() { FreeLines(lines); }
    QList<TReportLine *> takeLines()
    {
        QList<TReportLine *> out = lines;
        lines.clear();
        return out;
    }
};

// Reads the stream from `start`. On Ok `table` holds the lines (owner control nil, fields as
// stored, no recalculation); otherwise `table` is left empty and `detail` says what was wrong.
TStreamResult ReadReportTable(const QByteArray &bytes, qint64 start, TReportTable &table,
                              QString *detail = nullptr);
// Reads everything from `start` to the device's end (at most MaxStreamBytes).
TStreamResult ReadReportTable(QIODevice &device, qint64 start, TReportTable &table, QString *detail = nullptr);

// How a writer writes cell texts and formats.
struct TStreamWriteOptions {
    std::function<QString(const TReportCell &)> text;   // default: the cell's text
    bool emptyFormats = false;                          // every display format written empty
};

// Writes the table at `start` of the device (magic $AA57, zoom 100). Texts and formats longer
// than MaxStreamText bytes are cut on a character boundary. Merge links to cells outside the
// written lines are written as none.
void WriteReportTable(QIODevice &device, qint64 start, const TReportPageSettings &settings,
                      const QList<TReportLine *> &lines, const TStreamWriteOptions &options = {});
QByteArray WriteReportTable(const TReportPageSettings &settings, const QList<TReportLine *> &lines,
                            const TStreamWriteOptions &options = {});

// The length of the bitmap file that starts at `data` (at most `available` bytes), 0 when its
// headers are not those of a sound bitmap within the limits (the file header's size and bits
// offset included).
qint64 BitmapFileLength(const char *data, qint64 available);
