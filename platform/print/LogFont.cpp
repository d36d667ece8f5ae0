/*
 * Converts a font record between its 60 stored bytes, its fields and a drawable QFont. fromBytes
 * and toBytes copy the fields at matching offsets without interpreting them, so a record survives
 * a read and write unchanged. Drawing takes a separate path: toQFont decodes the face name, has
 * mappedFamily choose a substitute family and bounds the size through pixelSize, leaving the
 * record as it was. New records start from defaultLogFont, which logFontFor then adjusts.
 */
#include "platform/print/LogFont.h"

#include "platform/text/Gbk.h"

#include <QFontDatabase>
#include <QHash>
#include <algorithm>
#include <cstring>

namespace print {

namespace {

// Works on the unsigned value so the shifts are well defined for negatives: -16 becomes 0xFFFFFFF0
// and is written as F0 FF FF FF on a host of either byte order.
void putInt(QByteArray &out, qint32 v)
{
    const quint32 u = quint32(v);
    for (int i = 0; i < 4; ++i)
        out.append(char((u >> (8 * i)) & 0xFF));
}

qint32 getInt(const char *p)
{
    quint32 u = 0;
    // The step through quint8 matters where char is signed: a byte such as F0 would otherwise
    // widen to 0xFFFFFFF0 and overwrite the higher bytes.
    for (int i = 0; i < 4; ++i)
        u |= quint32(quint8(p[i])) << (8 * i);
    return qint32(u);
}

// The first answer for each spelling is kept for the life of the process, so a font installed
// after that is not noticed.
bool installed(const QString &family)
{
    static QHash<QString, bool> known;
    auto it = known.find(family);
    if (it == known.end())
        it = known.insert(family, QFontDatabase::families().contains(family, Qt::CaseInsensitive));
    return *it;
}

} // namespace

QString LogFont::faceName() const
{
    // The search stops at the end of the array, because a record read by fromBytes may fill all 32
    // bytes without a NUL; the whole array is then the name.
    const auto end = static_cast<const char *>(std::memchr(face.data(), 0, face.size()));
    const qsizetype n = end ? end - face.data() : qsizetype(face.size());
    return text::fromGbk(face.data(), n);
}

void LogFont::setFaceName(const QString &name)
{
    // Clears the tail of a longer earlier name, which would otherwise stay in the stored bytes and
    // make equal names compare unequal.
    face.fill(0);
    const QByteArray gbk = text::cutGbkBytes(text::toGbk(name), FaceSize - 1);
    std::memcpy(face.data(), gbk.constData(), size_t(gbk.size()));
}

QByteArray LogFont::toBytes() const
{
    QByteArray out;
    out.reserve(Size);
    // The order here must match the offsets in fromBytes: five integers fill bytes 0 to 19, the
    // single bytes 20 to 27, the face 28 to 59.
    for (qint32 v : {height, width, escapement, orientation, weight})
        putInt(out, v);
    for (quint8 b : {italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily})
        out.append(char(b));
    out.append(face.data(), FaceSize);
    return out;
}

LogFont LogFont::fromBytes(const char *p)
{
    LogFont f;
    f.height = getInt(p);
    f.width = getInt(p + 4);
    f.escapement = getInt(p + 8);
    f.orientation = getInt(p + 12);
    f.weight = getInt(p + 16);
    f.italic = quint8(p[20]);
    f.underline = quint8(p[21]);
    f.strikeOut = quint8(p[22]);
    f.charSet = quint8(p[23]);
    f.outPrecision = quint8(p[24]);
    f.clipPrecision = quint8(p[25]);
    f.quality = quint8(p[26]);
    f.pitchAndFamily = quint8(p[27]);
    std::memcpy(f.face.data(), p + 28, FaceSize);
    return f;
}

int LogFont::pixelSize() const
{
    // Heights beyond any real font are damaged values; they are drawn at a bounded size.
    if (height == 0)
        return 16;
    // Widened before negating, since the lowest qint32 has no positive counterpart in 32 bits;
    // -2147483648 ends up as MaxPixelSize.
    const qint64 h = height < 0 ? -qint64(height) : qint64(height);
    return int(std::min<qint64>(h, MaxPixelSize));
}

LogFont defaultLogFont()
{
    LogFont f;
    f.height = -16;   // -(Trunc(96 * 120 / 720 + 0.5))
    f.charSet = 1;
    f.setFaceName(QStringLiteral("宋体"));
    return f;
}

QString mappedFamily(const QString &faceName)
{
    static const QHash<QString, QString> map = {
        {QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC")},
        {QStringLiteral("新宋体"), QStringLiteral("Noto Serif CJK SC")},
        {QStringLiteral("仿宋"), QStringLiteral("Noto Serif CJK SC")},
        {QStringLiteral("仿宋_GB2312"), QStringLiteral("Noto Serif CJK SC")},
        {QStringLiteral("楷体"), QStringLiteral("Noto Serif CJK SC")},
        {QStringLiteral("楷体_GB2312"), QStringLiteral("Noto Serif CJK SC")},
        {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")},
        {QStringLiteral("NSimSun"), QStringLiteral("Noto Serif CJK SC")},
        {QStringLiteral("黑体"), QStringLiteral("Noto Sans CJK SC")},
        {QStringLiteral("微软雅黑"), QStringLiteral("Noto Sans CJK SC")},
        {QStringLiteral("幼圆"), QStringLiteral("Noto Sans CJK SC")},
        {QStringLiteral("隶书"), QStringLiteral("Noto Serif CJK SC")},
        {QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC")},
    };
    const QString trimmed = faceName.trimmed();
    // The table comes before the installed fonts, so a listed name is substituted even where that
    // font exists. Its keys match case exactly, while the installed check ignores case.
    if (auto it = map.find(trimmed); it != map.end())
        return *it;
    if (!trimmed.isEmpty() && installed(trimmed))
        return trimmed;
    return QStringLiteral("Noto Sans CJK SC");
}

QFont toQFont(const LogFont &f)
{
    QFont q;
    // Latin letters and digits come from a Latin face of the same style (the CJK faces lose the
    // text of their digits in PDF files), Chinese from the CJK face.
    const QString family = mappedFamily(f.faceName());
    QStringList families;
    if (family == QStringLiteral("Noto Serif CJK SC"))
        families << QStringLiteral("DejaVu Serif");
    else if (family == QStringLiteral("Noto Sans CJK SC"))
        families << QStringLiteral("DejaVu Sans");
    // Qt tries the families in order, so 宋体 gives DejaVu Serif, Noto Serif CJK SC, then Noto Sans
    // CJK SC as the last resort.
    families << family << QStringLiteral("Noto Sans CJK SC");
    q.setFamilies(families);
    q.setPixelSize(f.pixelSize());
    q.setWeight(f.bold() ? QFont::Bold : QFont::Normal);
    q.setItalic(f.italic != 0);
    q.setUnderline(f.underline != 0);
    q.setStrikeOut(f.strikeOut != 0);
    q.setKerning(false);
    q.setHintingPreference(QFont::PreferNoHinting);
    return q;
}

LogFont logFontFor(const QString &faceName, int points, bool bold, bool italic, bool underline)
{
    LogFont f = defaultLogFont();
    // Rounds the positive size and negates afterwards, as the cast truncates toward zero: 11
    // points give 14.67 + 0.5, cut to 15, stored as -15.
    f.setFaceName(faceName);
    // A size typed beyond the largest drawn is stored as that one.
    f.height = -int(std::clamp(points, 1, MaxPoints) * 96.0 / 72.0 + 0.5);
    f.weight = bold ? 700 : 400;
    f.italic = italic ? 1 : 0;
    f.underline = underline ? 1 : 0;
    return f;
}

} // namespace print
