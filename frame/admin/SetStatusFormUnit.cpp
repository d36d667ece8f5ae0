/*
 * Offers a choice of status and proposes one that differs from the current status. The opener must
 * fill the combo box and set CurrentStatus before the dialog is shown, because FormShow works the
 * proposal out from both. OK is refused while no text is chosen, so after mrOk the combo box holds
 * a status.
 */
#include "frame/admin/SetStatusFormUnit.h"

#include "components/ZQEditUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"

TSetStatusForm::TSetStatusForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SetStatusForm"));
    setCaption(QStringLiteral("状态选择窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(250, 110);

    Label1 = new ui::Label(this, QStringLiteral("状态"));
    ui::setName(Label1, QStringLiteral("Label1"));
    ui::setBounds(Label1, 24, 24, 40, 20);
    ZQComboBox1 = new TZQComboBox(this, ui::ComboStyle::DropDownList);
    ui::setName(ZQComboBox1, QStringLiteral("ZQComboBox1"));
    ui::setBounds(ZQComboBox1, 68, 22, 150, 22);
    CheckBox1 = new ui::CheckBox(this, QStringLiteral("全部审核"));
    ui::setName(CheckBox1, QStringLiteral("CheckBox1"));
    ui::setBounds(CheckBox1, 68, 48, 100, 18);
    // Hidden here and not shown again by this form's own methods; it becomes visible only if the
    // opener makes it so.
    CheckBox1->setVisible(false);
    Button_ok = new ui::Button(this, QStringLiteral("确定"));
    ui::setName(Button_ok, QStringLiteral("Button_ok"));
    ui::setBounds(Button_ok, 40, 74, 75, 25);
    Button_ok->setCancel(true);   // Esc answers OK as well
    Button_Close = new ui::Button(this, QStringLiteral("关闭"));
    ui::setName(Button_Close, QStringLiteral("Button_Close"));
    ui::setBounds(Button_Close, 135, 74, 75, 25);
    Button_ok->OnClick = [this](QObject *s) { Button_okClick(s); };
    Button_Close->OnClick = [this](QObject *s) { Button_CloseClick(s); };
    setTabOrder(ZQComboBox1, Button_ok);
    setTabOrder(Button_ok, Button_Close);

    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
}

void TSetStatusForm::FormCreate(QObject *)
{
    ZQComboBox1->ColorOnFocus = ui::Color(DefaultColorOnFocus);
}

void TSetStatusForm::FormShow(QObject *)
{
    if (!CurrentStatus.isEmpty()) {
        for (int i = 0; i < ZQComboBox1->count(); ++i) {
            if (ZQComboBox1->itemText(i) != CurrentStatus)
                continue;
            // With "未审核" as item 0 and "已审核" as item 1, the current status "未审核" proposes index 1
            // and "已审核" proposes index 0. In a longer list, a current status other than the first
            // proposes item 0. A single item has no alternative, so the selection is left as it
            // is.
            if (ZQComboBox1->count() > 1)
                ZQComboBox1->setItemIndex(CurrentStatus == ZQComboBox1->itemText(0) ? 1 : 0);
        }
        // A status that is none of the items leaves the choice empty.
        if (ZQComboBox1->findText(CurrentStatus) < 0)
            ZQComboBox1->setItemIndex(-1);
    }
    ZQComboBox1->setFocus();
}

void TSetStatusForm::Button_okClick(QObject *)
{
    // The emptiness test also catches the index of -1 that FormShow sets for an unknown status.
    if (ZQComboBox1->text().trimmed().isEmpty()) {
        MessageWarn(QStringLiteral("必须选择状态"));
        ZQComboBox1->setFocus();
        return;
    }
    setModalResult(ui::mrOk);
}

void TSetStatusForm::Button_CloseClick(QObject *)
{
    setModalResult(ui::mrCancel);
}
