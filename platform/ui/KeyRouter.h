#pragma once
// Internal: the one application event filter that gives keys to the form (key preview) and to the
// control's key steps before the focused widget handles them.

namespace ui::detail {
void installKeyRouter();
}
