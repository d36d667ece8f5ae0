/*
 * Makes the base chooser 5 pixels taller (193 against 188) and moves its 确定 left to make room for
 * 关闭 beside it.
 */
#include "components/SelectItemQueryFormUnit.h"

TSelectItemQueryForm::TSelectItemQueryForm(QWidget *owner) : TSelectItemForm(owner, 193)
{
    setObjectName(QStringLiteral("SelectItemQueryForm"));
    setStayOnTop(true);
    ui::setBounds(Button1, 104, 156, 85, 28);
    Button2 = new ui::Button(this, QStringLiteral("关闭"));
    Button2->setObjectName(QStringLiteral("Button2"));
    ui::setBounds(Button2, 208, 156, 85, 28);
    Button2->setModalResult(ui::mrCancel);
}
