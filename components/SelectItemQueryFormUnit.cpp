#include "components/SelectItemQueryFormUnit.h"

#include "components/SelectItemFormUnit.h"

TSelectItemQueryForm::TSelectItemQueryForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SelectItemQueryForm"));
    setCaption(QStringLiteral("打印选择窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setStayOnTop(true);
    setClientSize(396, 193);
    RadioGroup = new ui::RadioGroup(this);
    RadioGroup->setObjectName(QStringLiteral("RadioGroup"));
    ui::setBounds(RadioGroup, 8, 8, 380, 137);
    Button1 = new ui::Button(this, QStringLiteral("确定"));
    Button1->setObjectName(QStringLiteral("Button1"));
    ui::setBounds(Button1, 104, 156, 85, 28);
    Button1->setCancel(true);
    Button1->OnClick = [this](QObject *s) { Button1Click(s); };
    Button2 = new ui::Button(this, QStringLiteral("关闭"));
    Button2->setObjectName(QStringLiteral("Button2"));
    ui::setBounds(Button2, 208, 156, 85, 28);
    Button2->setModalResult(ui::mrCancel);
    OnShow = [this](QObject *s) { FormShow(s); };
}

void TSelectItemQueryForm::FormShow(QObject *) { TSelectItemForm::showRadioGroup(RadioGroup); }

void TSelectItemQueryForm::Button1Click(QObject *)
{
    if (TSelectItemForm::confirmRadioGroup(RadioGroup, ItemNo))
        setModalResult(ui::mrOk);
}
