/*
 * Converts between QString and GBK bytes through iconv, and measures and cuts text by its GBK
 * width. Pure ASCII takes a short path in both directions and never touches iconv. Other text runs
 * through a loop that converts as far as it can, puts a replacement where the input is refused,
 * enlarges the output when it is full, and continues. The width and cutting functions for QString
 * build on toGbk, so they count a replaced character exactly as it would be written.
 */
#include "platform/text/Gbk.h"

#include <iconv.h>
#include <cerrno>
#include <stdexcept>

namespace text {
namespace {

// iconv descriptors are not thread safe: one pair per thread, opened once.
struct Converters {
    iconv_t toGbk = iconv_t(-1);
    iconv_t fromGbk = iconv_t(-1);
    Converters()
    {
        toGbk = iconv_open("GBK", "UTF-8");
        fromGbk = iconv_open("UTF-8", "GBK");
        if (toGbk == iconv_t(-1) || fromGbk == iconv_t(-1))
            throw std::runtime_error("iconv has no GBK conversion on this machine");
    }
    ~Converters()
    {
        iconv_close(toGbk);
        iconv_close(fromGbk);
    }
};

// The pair is opened at a thread's first non-ASCII conversion. If the constructor throws, the
// object does not count as initialised and the next call tries again.
Converters &converters()
{
    thread_local Converters c;
    return c;
}

// A byte that cannot start a sequence gives 1, never 0, so the skip in toGbk always moves forward.
int utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

bool isAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

QByteArray toGbk(const QString &s, bool *ok)
{
    if (ok) *ok = true;
    if (isAscii(s))
        return s.toLatin1();
    QByteArray in = s.toUtf8();
    QByteArray out;
    out.resize(in.size() * 2 + 8);
    iconv_t cd = converters().toGbk;
    // Returns the descriptor to its initial state, since it is shared by all conversions of this
    // thread and an earlier one may have stopped midway.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (r != size_t(-1))
            break;
        if (errno == EILSEQ || errno == EINVAL) {
            // A character GBK cannot hold: one '?' in its place.
            if (ok) *ok = false;
            // iconv leaves inPtr at the start of the character it refused, so the whole UTF-8
            // sequence is skipped: the four bytes of an emoji yield one '?', not four. The clamp
            // below keeps inLeft, which is unsigned, from wrapping.
            int len = utf8SequenceLength(static_cast<unsigned char>(*inPtr));
            if (size_t(len) > inLeft) len = int(inLeft);
            inPtr += len;
            inLeft -= size_t(len);
            if (outLeft == 0) {
                qsizetype used = outPtr - out.data();
                out.resize(out.size() * 2);
                outPtr = out.data() + used;
                outLeft = size_t(out.size() - used);
            }
            *outPtr++ = '?';
            --outLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else if (errno == E2BIG) {
            // Resizing may move the buffer, so the write position is saved as an offset and the
            // pointer rebuilt from it. The loop then resumes at the unread input.
            qsizetype used = outPtr - out.data();
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = size_t(out.size() - used);
        } else {
            break;
        }
    }
    out.resize(outPtr - out.data());
    return out;
}

QString fromGbk(const char *bytes, qsizetype length, bool *ok)
{
    if (ok) *ok = true;
    bool ascii = true;
    for (qsizetype i = 0; i < length; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) { ascii = false; break; }
    if (ascii)
        return QString::fromLatin1(bytes, length);

    QByteArray in(bytes, length);
    QByteArray out;
    // Three bytes per input byte covers the worst case, in which every byte is bad and becomes a
    // three-byte U+FFFD.
    out.resize(length * 3 + 8);
    iconv_t cd = converters().fromGbk;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    static const char replacement[] = "\xEF\xBF\xBD";
    while (inLeft > 0) {
        size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (r != size_t(-1))
            break;
        if (errno == EILSEQ || errno == EINVAL) {
            if (ok) *ok = false;
            // Only one byte is skipped, so decoding can pick up again at the very next one. A lone
            // lead byte at the end of the input (EINVAL) also ends up here and becomes one U+FFFD.
            ++inPtr;
            --inLeft;
            if (outLeft < 3) {
                qsizetype used = outPtr - out.data();
                out.resize(out.size() * 2 + 3);
                outPtr = out.data() + used;
                outLeft = size_t(out.size() - used);
            }
            memcpy(outPtr, replacement, 3);
            outPtr += 3;
            outLeft -= 3;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else if (errno == E2BIG) {
            qsizetype used = outPtr - out.data();
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = size_t(out.size() - used);
        } else {
            break;
        }
    }
    return QString::fromUtf8(out.constData(), outPtr - out.data());
}

QString fromGbk(const QByteArray &bytes, bool *ok)
{
    return fromGbk(bytes.constData(), bytes.size(), ok);
}

qsizetype gbkWidth(const QString &s)
{
    // Letters, digits and the unified ideographs (all in GBK, two bytes each) are counted here;
    // any other character asks the converter. Every write of a text column pays for this.
    qsizetype width = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            width += 1;
        else if (u >= 0x4E00 && u <= 0x9FA5)
            width += 2;
        else
            return toGbk(s).size();
    }
    return width;
}

bool isGbkEncodable(const QString &s)
{
    bool ok = true;
    toGbk(s, &ok);
    return ok;
}

QString cutToGbkBytes(const QString &s, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return {};
    qsizetype width = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        // A surrogate pair is measured and taken as one unit; its halves have no width of their
        // own.
        qsizetype step = (s.at(i).isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
        qsizetype w = s.at(i).unicode() < 0x80 ? 1 : gbkWidth(s.mid(i, step));
        // With "A中B" and maxBytes 2, 'A' brings the width to 1, the next character would make it
        // 3, and the result is "A".
        if (width + w > maxBytes)
            break;
        width += w;
        i += step;
    }
    return s.left(i);
}

QByteArray cutGbkBytes(const QByteArray &gbk, qsizetype maxBytes)
{
    if (gbk.size() <= maxBytes)
        return gbk;
    // Walks from the start because a trail byte can look like a lead byte or like ASCII, so a
    // boundary cannot be recognised from the cut position alone. For D6 D0 41 and maxBytes 1 the
    // first step of 2 does not fit, and the result is empty.
    qsizetype i = 0;
    while (i < gbk.size()) {
        qsizetype step = static_cast<unsigned char>(gbk.at(i)) >= 0x81 ? 2 : 1;
        if (i + step > maxBytes)
            break;
        i += step;
    }
    return gbk.left(i);
}

QByteArray upperAsciiBytes(const QByteArray &bytes)
{
    QByteArray out = bytes;
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

} // namespace text
