#include "platform/print/TextLayout.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <limits>
#include <memory>

namespace print {

namespace {

// Fonts and metrics are cached per record: measuring runs for every cell of every page.
struct FontEntry {
    QFont font;
    std::unique_ptr<QFontMetrics> metrics;
    QHash<QChar, int> advances;
};

FontEntry &entryFor(const LogFont &f)
{
    static QHash<QByteArray, std::shared_ptr<FontEntry>> cache;
    const QByteArray key = f.toBytes();
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 256)
            cache.clear();
        auto e = std::make_shared<FontEntry>();
        e->font = toQFont(f);
        e->metrics = std::make_unique<QFontMetrics>(e->font);
        it = cache.insert(key, e);
    }
    return **it;
}

int advanceOf(FontEntry &e, QChar c)
{
    auto it = e.advances.find(c);
    if (it == e.advances.end())
        it = e.advances.insert(c, e.metrics->horizontalAdvance(c));
    return *it;
}

int advanceOf(FontEntry &e, const QString &s, qsizetype from, qsizetype to)
{
    int w = 0;
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < to) {
            w += e.metrics->horizontalAdvance(s.mid(i, 2));
            ++i;
        } else {
            w += advanceOf(e, c);
        }
    }
    return w;
}

// Characters between which a line may break without a blank.
bool isWide(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF)
        || (u >= 0x3000 && u <= 0x303F) || c.isSurrogate();
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Punctuation that closes (no line starts with it) and that opens (no line ends with it): a
// line breaks before the character next to it instead, as Chinese text is set.
bool closesText(QChar c)
{
    static const QString marks = QStringLiteral("，。、；：？！）］｝】」』〉》〕”’％．,.;:?!)]}%");
    return marks.contains(c);
}

bool opensText(QChar c)
{
    static const QString marks = QStringLiteral("（［｛【「『〈《〔“‘([{");
    return marks.contains(c);
}

void breakParagraph(FontEntry &e, const QString &p, int width, std::vector<TextLine> &out)
{
    const qsizetype n = p.size();
    if (n == 0) {
        out.push_back({});
        return;
    }
    qsizetype lineStart = 0;    // first character of the line being filled
    qsizetype contentEnd = 0;   // end of its last non-blank token
    int contentWidth = 0;       // width up to contentEnd
    int filled = 0;             // width up to the current position, blanks included
    bool hasContent = false;
    // the line's last token, and the line's content before it
    qsizetype lastStart = -1, lastEnd = -1, beforeLastEnd = 0;
    int lastWidth = 0, beforeLastWidth = 0;
    auto pushLine = [&]() {
        out.push_back({p.mid(lineStart, contentEnd - lineStart), contentWidth});
    };
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        if (isBlank(p.at(i))) {
            while (j < n && isBlank(p.at(j)))
                ++j;
            filled += advanceOf(e, p, i, j);
            i = j;
            continue;
        }
        if (isWide(p.at(i)))
            j = i + ((p.at(i).isHighSurrogate() && i + 1 < n) ? 2 : 1);
        else
            while (j < n && !isBlank(p.at(j)) && !isWide(p.at(j)))
                ++j;
        const int w = advanceOf(e, p, i, j);
        if (filled + w <= width) {
            lastStart = i;
            lastEnd = j;
            lastWidth = w;
            beforeLastEnd = contentEnd;
            beforeLastWidth = contentWidth;
            filled += w;
            contentEnd = j;
            contentWidth = filled;
            hasContent = true;
            i = j;
            continue;
        }
        // Closing punctuation takes the token before it to the next line, and so does opening
        // punctuation the token after it, while the line keeps something of its own.
        if (hasContent && lastEnd == i && beforeLastEnd > lineStart
            && ((closesText(p.at(i)) && !closesText(p.at(lastStart))) || opensText(p.at(lastStart)))) {
            contentEnd = beforeLastEnd;
            contentWidth = beforeLastWidth;
            pushLine();
            lineStart = lastStart;
            contentEnd = lastEnd;
            contentWidth = filled = lastWidth;
            lastStart = lastEnd = -1;   // (carried once: the line now starts with it)
            continue;
        }
        if (hasContent) {
            // The token starts the next line; blanks before it take no room.
            pushLine();
            lineStart = i;
            contentEnd = i;
            contentWidth = filled = 0;
            hasContent = false;
            continue;
        }
        // The token alone is wider than the line: as many characters as fit, at least one.
        qsizetype cut = i;
        int acc = filled;
        while (cut < j) {
            const qsizetype step = (p.at(cut).isHighSurrogate() && cut + 1 < j) ? 2 : 1;
            const int cw = advanceOf(e, p, cut, cut + step);
            if (acc + cw > width && cut > i)
                break;
            acc += cw;
            cut += step;
        }
        contentEnd = cut;
        contentWidth = acc;
        pushLine();
        lineStart = contentEnd = i = cut;
        contentWidth = filled = 0;
        hasContent = false;
    }
    if (hasContent || lineStart < n || out.empty())
        pushLine();
}

} // namespace

int lineHeight(const LogFont &font) { return font.pixelSize(); }

int textWidth(const QString &text, const LogFont &font)
{
    FontEntry &e = entryFor(font);
    return advanceOf(e, text, 0, text.size());
}

std::vector<TextLine> breakText(const QString &text, const LogFont &font, int width)
{
    std::vector<TextLine> out;
    if (text.isEmpty())
        return out;
    FontEntry &e = entryFor(font);
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        breakParagraph(e, text.mid(start, end - start), width, out);
        if (end >= n)
            break;
        qsizetype next = end + 1;
        if (text.at(end) == u'\r' && next < n && text.at(next) == u'\n')
            ++next;
        if (next >= n)
            break;          // a break at the very end adds no line
        start = next;
    }
    return out;
}

int measureTextHeight(const QString &text, const LogFont &font, int width)
{
    // A long text in a large font saturates rather than wrapping round.
    const qint64 h = qint64(breakText(text, font, width).size()) * lineHeight(font);
    return int(std::min<qint64>(h, std::numeric_limits<int>::max()));
}

void drawText(QPainter &painter, const QRect &rect, const QString &text, const LogFont &font,
              const QColor &color, HAlign align, int slack)
{
    if (text.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    FontEntry &e = entryFor(font);
    const auto lines = breakText(text, font, rect.width());
    const int lh = lineHeight(font);
    // The em box of a line spans the line height; the baseline sits 0.86 em below its top, and
    // Latin descenders may reach two pixels below the rectangle.
    const int ascent = int(font.pixelSize() * 0.86 + 0.5);
    painter.save();
    painter.setClipRect(rect.adjusted(-slack, 0, slack, 2), Qt::IntersectClip);
    painter.setFont(e.font);
    painter.setPen(color);
    int y = rect.top();
    for (const TextLine &line : lines) {
        if (y >= rect.bottom() + 1)
            break;
        int x = rect.left();
        if (align == HAlign::Center)
            x += (rect.width() - line.width) / 2;
        else if (align == HAlign::Right)
            x += rect.width() - line.width;
        painter.drawText(QPoint(x, y + ascent), line.text);
        y += lh;
    }
    painter.restore();
}

} // namespace print
