#pragma once
// The option chooser with a close button ("打印选择窗口", stays on top).

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TSelectItemQueryForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSelectItemQueryForm(QWidget *owner = nullptr);

    ui::RadioGroup *RadioGroup;
    ui::Button *Button1;      // "确定"
    ui::Button *Button2;      // "关闭"
    int ItemNo = 0;

    void FormShow(QObject *sender);
    void Button1Click(QObject *sender);
};
