#pragma once
// A control's place in the Tab order of its parent, as the windows number it: each control gets
// a number, and the focus chain of the parent's children runs through the numbered ones in
// number order (equal numbers in creation order). Controls never numbered keep Qt's order.

class QWidget;

namespace ui {

void setTabOrder(QWidget *control, int position);
// The number given to the control, or -1 when none was given.
int tabOrder(const QWidget *control);

} // namespace ui
