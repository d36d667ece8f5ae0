#pragma once
// The numbering-settings dialog "编号方式设置窗口": the five shared switches and the numbering
// mode. "确定" is also the window's Esc button, so Esc saves exactly as "确定" does.

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TSetAutoIDForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSetAutoIDForm(QWidget *owner = nullptr);

    ui::CheckBox *CheckBox1;      // "档案编号"
    ui::CheckBox *CheckBox2;      // "档案明细编号"
    ui::CheckBox *CheckBox3;      // "档案借阅编号"
    ui::CheckBox *CheckBox4;      // "过期未还提醒"
    ui::CheckBox *CheckBox5;      // "导入电子文件"
    ui::RadioGroup *RadioGroup1;  // "分类编号"
    ui::Button *Button_ok;

    void FormShow(QObject *sender);
    void Button_okClick(QObject *sender);
};
