/*
 * Asks for one option of a radio group and stores its number. The caller fills the group before
 * showing; FormShow then fits its height and makes sure something is chosen, and the button stores
 * the number and closes.
 */
#include "components/SelectItemFormUnit.h"

#include "lib/ZQFun.h"

TSelectItemForm::TSelectItemForm(QWidget *owner) : TSelectItemForm(owner, 188) {}

TSelectItemForm::TSelectItemForm(QWidget *owner, int clientHeight) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SelectItemForm"));
    setCaption(QStringLiteral("打印选择窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setBorderIcons(false);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(396, clientHeight);
    RadioGroup = new ui::RadioGroup(this);
    RadioGroup->setObjectName(QStringLiteral("RadioGroup"));
    ui::setBounds(RadioGroup, 8, 8, 380, 137);
    Button1 = new ui::Button(this, QStringLiteral("确定"));
    Button1->setObjectName(QStringLiteral("Button1"));
    // Measured from the bottom, so it follows the height: 188 - 36 = 152, just below the group,
    // which ends at 145.
    ui::setBounds(Button1, 156, clientHeight - 36, 85, 28);
    Button1->setCancel(true);
    Button1->setDefault(true);   // Enter on the chosen option answers as the button does
    Button1->OnClick = [this](QObject *s) { Button1Click(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
}

void TSelectItemForm::FormShow(QObject *)
{
    const int n = RadioGroup->items().size();
    // Other counts keep the height the group already has, 137 at first.
    if (n == 2)
        RadioGroup->resize(RadioGroup->width(), 89);
    else if (n == 3)
        RadioGroup->resize(RadioGroup->width(), 113);
    else if (n == 4)
        RadioGroup->resize(RadioGroup->width(), 129);
    // A choice the caller has already made is kept.
    if (n > 0 && RadioGroup->itemIndex() < 0)
        RadioGroup->setItemIndex(0);
    RadioGroup->setFocus();
}

void TSelectItemForm::Button1Click(QObject *)
{
    if (RadioGroup->itemIndex() < 0) {
        MessageWarn(QStringLiteral("必须选择一个选项"));
        return;
    }
    ItemNo = RadioGroup->itemIndex() + 1;
    setModalResult(ui::mrOk);
}
