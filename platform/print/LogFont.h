#pragma once
// The font record kept in report templates: 60 bytes, five little-endian int32 (height, width,
// escapement, orientation, weight), eight single bytes (italic, underline, strike-out, character
// set, output, clip and quality precision, pitch and family) and a 32-byte NUL-padded GBK face
// name. The bytes are kept exactly as read, so a template written back carries the same record;
// only toQFont() interprets them.
//
// Face names of the usual Chinese fonts ("宋体", "黑体", ...) are drawn with the installed CJK
// fonts (their Latin letters and digits with the DejaVu face of the same style); the stored name
// is never changed.

#include <QByteArray>
#include <QFont>
#include <QString>
#include <array>
#include <cstdint>

namespace print {

struct LogFont {
    static constexpr int Size = 60;
    static constexpr int FaceSize = 32;

    qint32 height = 0;          // < 0: character height in pixels; > 0: cell height; 0: default
    qint32 width = 0;
    qint32 escapement = 0;
    qint32 orientation = 0;
    qint32 weight = 0;          // 0 default, 400 normal, 700 bold
    quint8 italic = 0;
    quint8 underline = 0;
    quint8 strikeOut = 0;
    quint8 charSet = 1;         // DEFAULT_CHARSET
    quint8 outPrecision = 0;
    quint8 clipPrecision = 0;
    quint8 quality = 0;
    quint8 pitchAndFamily = 0;
    std::array<char, FaceSize> face{};   // raw GBK bytes, NUL-padded

    QString faceName() const;
    // Stores the name as GBK, cut to 31 bytes on a character boundary, NUL-padded.
    void setFaceName(const QString &name);

    QByteArray toBytes() const;                 // exactly 60 bytes
    static LogFont fromBytes(const char *bytes); // reads 60 bytes

    bool bold() const { return weight >= 600; }
    // The pixel size the text is measured and drawn at (template pixels at 96 dots per inch).
    int pixelSize() const;

    bool operator==(const LogFont &) const = default;
};

// The default cell font: "宋体", 12 points at 96 dots per inch (height -16), default character set.
LogFont defaultLogFont();

// The Qt font that draws this record: the mapped family at pixelSize(), weight, italic,
// underline and strike-out.
QFont toQFont(const LogFont &font);

// The installed family that stands for a stored face name.
QString mappedFamily(const QString &faceName);

// The largest size a cell text is drawn at, in pixels and in points.
constexpr int MaxPixelSize = 2000;
constexpr int MaxPoints = MaxPixelSize * 72 / 96;

// A record for a face name and a point size (rounded as the font dialog does: height =
// -(points * 96 / 72 rounded)); sizes are taken within 1 .. MaxPoints.
LogFont logFontFor(const QString &faceName, int points, bool bold, bool italic, bool underline);

} // namespace print
