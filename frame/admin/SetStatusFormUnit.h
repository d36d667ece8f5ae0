#pragma once
// TSetStatusForm "状态选择窗口": the modal choice of an archive record's review status. The
// opener adds the statuses to the combo box (in practice "未审核" and "已审核"), sets the record's
// CurrentStatus, and reads the combo box's text after OK; the dialog proposes the other status.

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TZQComboBox;

class TSetStatusForm : public ui::Form {
    Q_OBJECT
public:
    explicit TSetStatusForm(QWidget *owner = nullptr);

    ui::Label *Label1;
    TZQComboBox *ZQComboBox1;
    ui::Button *Button_ok, *Button_Close;
    ui::CheckBox *CheckBox1;
    QString CurrentStatus;

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void Button_okClick(QObject *sender);
    void Button_CloseClick(QObject *sender);
};
