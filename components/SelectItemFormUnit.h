#pragma once
// The option chooser "打印选择窗口": a radio group the caller fills; the result is ItemNo,
// counted from 1. Its only way out is "确定" (which also answers Esc).

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TSelectItemForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSelectItemForm(QWidget *owner = nullptr);

    ui::RadioGroup *RadioGroup;
    ui::Button *Button1;      // "确定"
    int ItemNo = 0;

    void FormShow(QObject *sender);
    void Button1Click(QObject *sender);

protected:
    // The show and OK steps shared with the variant that has a close button.
    static void showRadioGroup(ui::RadioGroup *group);
    static bool confirmRadioGroup(ui::RadioGroup *group, int &itemNo);
    friend class TSelectItemQueryForm;
};
