/*
 * Translates BGR integers and system colour constants to Qt colours and applies them to widgets
 * through their palettes. The setters also store the given integer as a dynamic property, and the
 * getters read that property, not the palette, so no conversion loss reaches the caller.
 */
#include "platform/ui/Colors.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace ui {
namespace {
// Takes the low byte of a system colour constant: clWindow ends in 5 and gives the palette's Base.
// Unlisted indexes fall back to the button colour.
QColor systemColor(int index)
{
    const QPalette p = QApplication::palette();
    switch (index) {
    case 1: case 12: return p.color(QPalette::Window).darker(110);
    case 2: case 13: return p.color(QPalette::Highlight);
    case 3: return p.color(QPalette::Inactive, QPalette::Highlight);
    case 5: return p.color(QPalette::Base);
    case 6: return p.color(QPalette::Shadow);
    case 7: case 8: return p.color(QPalette::Text);
    case 9: case 14: return p.color(QPalette::HighlightedText);
    case 16: return p.color(QPalette::Dark);
    case 17: case 19: return p.color(QPalette::Disabled, QPalette::Text);
    case 18: return p.color(QPalette::ButtonText);
    case 20: return p.color(QPalette::Light);
    case 21: return p.color(QPalette::Shadow);
    case 22: return p.color(QPalette::Midlight);
    case 23: return p.color(QPalette::ToolTipText);
    case 24: return p.color(QPalette::ToolTipBase);
    case 0: case 4: case 10: case 11: case 15: default: return p.color(QPalette::Button);
    }
}
constexpr const char *ColorProperty = "ui_color";
constexpr const char *FontColorProperty = "ui_fontColor";
} // namespace

QColor toQColor(Color c)
{
    // Must come before the arithmetic: neither constant has the system bit, so clNone would
    // otherwise turn out white and clDefault black.
    if (c == clNone || c == clDefault)
        return QColor();
    if (c & clSystemColor)
        return systemColor(c & 0xFF);
    // Red sits in the lowest byte: 0x0000FF gives red 255, green 0, blue 0.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

Color fromQColor(const QColor &c)
{
    if (!c.isValid())
        return clNone;
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

void setWidgetColor(QWidget *w, Color c)
{
    if (!w)
        return;
    w->setProperty(ColorProperty, c);
    QPalette p = w->palette();
    QColor q = toQColor(c);
    if (!q.isValid()) {
        w->setPalette(QPalette());
        w->setAutoFillBackground(false);
        return;
    }
    // Widgets differ in the role they paint their background from, so all three get the colour.
    p.setColor(QPalette::Base, q);
    p.setColor(QPalette::Window, q);
    p.setColor(QPalette::Button, q);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

Color widgetColor(const QWidget *w)
{
    QVariant v = w ? w->property(ColorProperty) : QVariant();
    return v.isValid() ? v.toInt() : clDefault;
}

void setFontColor(QWidget *w, Color c)
{
    if (!w)
        return;
    w->setProperty(FontColorProperty, c);
    QPalette p = w->palette();
    QColor q = toQColor(c);
    // Falls back to the application's text colour instead of resetting the palette, which would
    // also discard a background set by setWidgetColor.
    if (!q.isValid())
        q = QApplication::palette().color(QPalette::Text);
    p.setColor(QPalette::Text, q);
    p.setColor(QPalette::WindowText, q);
    p.setColor(QPalette::ButtonText, q);
    w->setPalette(p);
}

Color fontColor(const QWidget *w)
{
    QVariant v = w ? w->property(FontColorProperty) : QVariant();
    return v.isValid() ? v.toInt() : clWindowText;
}

} // namespace ui
