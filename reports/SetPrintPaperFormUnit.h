#pragma once
// "自定义纸张大小设置窗口": a custom paper width and height in millimetres for the designer's
// page set-up. The caller fills the two edits, runs it modally and reads them after OK.

#include "platform/ui/Form.h"

class TZQEdit;

namespace ui {
class Button;
class Label;
}

class TSetPrintPaperForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSetPrintPaperForm(QWidget *owner = nullptr);
    TZQEdit *WidthEdit = nullptr;      // "纸张宽度"
    TZQEdit *HeightEdit = nullptr;     // "纸张高度"
    ui::Button *OkButton = nullptr, *CloseButton = nullptr;
    void OkClick();
};
