#pragma once
// Typing text into a widget as the keyboard would, Chinese included (QTest::keyClicks takes
// ASCII only): every character is a key press and release carrying it as its text, delivered
// to the widget through the application, so key filters and key preview see it.

#include <QString>

class QWidget;

namespace testsupport {

void typeText(QWidget *widget, const QString &text);

} // namespace testsupport
