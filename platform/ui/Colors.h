#pragma once
// Colours as the windows give them: BGR integers ($00BBGGRR) and the system colour
// constants (high bit set, low byte the system colour index). One helper maps both to Qt.

#include <QColor>

class QWidget;

namespace ui {

using Color = int;

constexpr Color clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF,
                clMedGray = 0xA4A0A0;
constexpr Color clNone = 0x1FFFFFFF, clDefault = 0x20000000;

// System colours.
constexpr Color clSystemColor = int(0x80000000);
constexpr Color clScrollBar = clSystemColor | 0, clBackground = clSystemColor | 1,
                clActiveCaption = clSystemColor | 2, clInactiveCaption = clSystemColor | 3,
                clMenu = clSystemColor | 4, clWindow = clSystemColor | 5,
                clWindowFrame = clSystemColor | 6, clMenuText = clSystemColor | 7,
                clWindowText = clSystemColor | 8, clCaptionText = clSystemColor | 9,
                clActiveBorder = clSystemColor | 10, clInactiveBorder = clSystemColor | 11,
                clAppWorkSpace = clSystemColor | 12, clHighlight = clSystemColor | 13,
                clHighlightText = clSystemColor | 14, clBtnFace = clSystemColor | 15,
                clBtnShadow = clSystemColor | 16, clGrayText = clSystemColor | 17,
                clBtnText = clSystemColor | 18, clInactiveCaptionText = clSystemColor | 19,
                clBtnHighlight = clSystemColor | 20, cl3DDkShadow = clSystemColor | 21,
                cl3DLight = clSystemColor | 22, clInfoText = clSystemColor | 23,
                clInfoBk = clSystemColor | 24;

// A BGR integer or system colour as a Qt colour (system colours from the application palette).
// clNone and clDefault give an invalid QColor.
QColor toQColor(Color c);
// A Qt colour as a BGR integer (alpha dropped).
Color fromQColor(const QColor &c);

// The background colour of a control: kept as given (so that a system colour reads back as
// itself) and painted through the palette. Works on any widget.
void setWidgetColor(QWidget *w, Color c);
Color widgetColor(const QWidget *w);        // clDefault when never set
void setFontColor(QWidget *w, Color c);
Color fontColor(const QWidget *w);          // clWindowText when never set

} // namespace ui
