#pragma once
// The lending-status chooser "状态选择窗口": "已归还" or "未归还"; the caller reads the combo text.

#include "components/ZQEditUnit.h"
#include "platform/ui/Form.h"

class TFindStatusForm : public ui::Form {
    Q_OBJECT
public:
    explicit TFindStatusForm(QWidget *owner = nullptr);

    ui::Label *Label1;
    TZQComboBox *ZQComboBox1;
    ui::Button *Button1;      // "确定"
    ui::Button *Button2;      // "关闭"

    void FormShow(QObject *sender);
    void Button1Click(QObject *sender);
};
