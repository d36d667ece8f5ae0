#pragma once
// The input-method chooser "输入法选择窗口": the installed input methods and three empty
// entries; the caller takes the combo text (empty: no input method).

#include "components/ZQEditUnit.h"
#include "platform/ui/Form.h"

class TSelectImesForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSelectImesForm(QWidget *owner = nullptr);

    ui::Label *Label1;
    TZQComboBox *ZQComboBox1;
    ui::Button *Button1;      // "确定" (also answers Esc)
    ui::Button *Button2;      // "关闭"
};
