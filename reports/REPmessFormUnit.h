#pragma once
// The notice shown while the pages of a preview or a rebuild are written.

#include "platform/ui/Form.h"

namespace ui {
class Label;
}

class TREPmessform : public ui::Form {
    Q_OBJECT
public:
    explicit TREPmessform(QWidget *owner = nullptr);
    ui::Label *Label1 = nullptr;     // "正在处理："
    ui::Label *Label2 = nullptr;     // "第"
    ui::Label *Label3 = nullptr;     // the page number (nothing sets it)
    ui::Label *Label4 = nullptr;     // "页"
};
