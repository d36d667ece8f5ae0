#pragma once
// The option chooser "打印选择窗口": a radio group the caller fills; the result is ItemNo,
// counted from 1. Its only way out is "确定" (which also answers Esc). No border icons.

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
    // The variant with a close button is this dialog a little taller.
    TSelectItemForm(QWidget *owner, int clientHeight);
};
