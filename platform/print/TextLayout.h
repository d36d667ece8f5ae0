#pragma once
// Text measurement and drawing of report cells. One routine breaks a text into lines for a
// given width, at template pixels (96 dots per inch), so that the screen, the printer and PDF
// files break and paginate alike:
//
// - CR LF, LF and CR end a line; a line break at the very end of the text adds no line;
// - a line breaks after a run of blanks or between two Chinese characters; blanks at a break
//   take no room;
// - no line starts with closing punctuation (，。）》 ...) nor ends with opening punctuation
//   (（《 ...): the character next to it goes to the next line with it, while the line keeps
//   something of its own;
// - a word wider than the line is broken between characters, as an edit control does;
// - every line is one font height high (the font's pixel size).
//
// Text is drawn line by line at the positions the measurement gave, clipped to the rectangle.

#include "platform/print/LogFont.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;

namespace print {

enum class HAlign { Left, Center, Right };

struct TextLine {
    QString text;
    int width = 0;      // pixels, trailing blanks excluded
};

// The lines of the text in a rectangle `width` pixels wide (at least one character per line).
std::vector<TextLine> breakText(const QString &text, const LogFont &font, int width);

// Height of one line of the font, in template pixels.
int lineHeight(const LogFont &font);
// Width of a single-line text.
int textWidth(const QString &text, const LogFont &font);

// Height of the broken text (lines x line height); 0 for an empty text.
int measureTextHeight(const QString &text, const LogFont &font, int width);

// Draws the text into the rectangle (template pixels under the painter's transform), each line
// aligned horizontally, clipped to the rectangle widened by `slack` pixels left and right. Lines
// are placed by the measured whole-pixel advances; a zoomed painter may draw them a pixel or two
// wider, which the slack (the cell's margin) keeps from being cut.
void drawText(QPainter &painter, const QRect &rect, const QString &text, const LogFont &font,
              const QColor &color, HAlign align, int slack = 0);

} // namespace print
