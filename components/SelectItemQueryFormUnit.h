#pragma once
// The option chooser with a close button ("打印选择窗口", stays on top): the chooser of
// TSelectItemForm with "关闭", which closes it without a choice.

#include "components/SelectItemFormUnit.h"

class TSelectItemQueryForm : public TSelectItemForm {
    Q_OBJECT
public:
    explicit TSelectItemQueryForm(QWidget *owner = nullptr);

    ui::Button *Button2;      // "关闭"
};
