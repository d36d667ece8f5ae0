#pragma once
// A byte limit on a plain edit: the names typed here go into columns whose widths count GBK
// bytes, so the edit takes no more than that many bytes, whether typed or pasted (a Chinese
// character takes two).

namespace ui { class Edit; }

void LimitToGbkBytes(ui::Edit *edit, int bytes);
