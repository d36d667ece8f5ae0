#include "components/SelectItemFormUnit.h"

#include "lib/ZQFun.h"

TSelectItemForm::TSelectItemForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SelectItemForm"));
    setCaption(QStringLiteral("打印选择窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(396, 188);
    RadioGroup = new ui::RadioGroup(this);
    RadioGroup->setObjectName(QStringLiteral("RadioGroup"));
    ui::setBounds(RadioGroup, 8, 8, 380, 137);
    Button1 = new ui::Button(this, QStringLiteral("确定"));
    Button1->setObjectName(QStringLiteral("Button1"));
    ui::setBounds(Button1, 156, 152, 85, 28);
    Button1->setCancel(true);
    Button1->OnClick = [this](QObject *s) { Button1Click(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
}

void TSelectItemForm::showRadioGroup(ui::RadioGroup *group)
{
    const int n = group->items().size();
    if (n == 2)
        group->resize(group->width(), 89);
    else if (n == 3)
        group->resize(group->width(), 113);
    else if (n == 4)
        group->resize(group->width(), 129);
    if (n > 0 && group->itemIndex() < 0)
        group->setItemIndex(0);
    group->setFocus();
}

bool TSelectItemForm::confirmRadioGroup(ui::RadioGroup *group, int &itemNo)
{
    if (group->itemIndex() < 0) {
        MessageWarn(QStringLiteral("必须选择一个选项"));
        return false;
    }
    itemNo = group->itemIndex() + 1;
    return true;
}

void TSelectItemForm::FormShow(QObject *) { showRadioGroup(RadioGroup); }

void TSelectItemForm::Button1Click(QObject *)
{
    if (confirmRadioGroup(RadioGroup, ItemNo))
        setModalResult(ui::mrOk);
}
