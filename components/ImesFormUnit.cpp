/*
 * Does all its work in the constructor and has no handlers: the list is read once from the
 * platform, and each button ends the dialog through its modal result.
 */
#include "components/ImesFormUnit.h"

#include "lib/ZQFileUnit.h"
#include "platform/ui/Services.h"

TSelectImesForm::TSelectImesForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SelectImesForm"));
    setCaption(QStringLiteral("输入法选择窗口"));
    setBorderStyle(ui::BorderStyle::Single);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(266, 126);
    Label1 = new ui::Label(this, QStringLiteral("输入法"));
    Label1->setObjectName(QStringLiteral("Label1"));
    ui::setBounds(Label1, 16, 28, 48, 20);
    ZQComboBox1 = new TZQComboBox(this, ui::ComboStyle::DropDownList);
    ZQComboBox1->setObjectName(QStringLiteral("ZQComboBox1"));
    ui::setBounds(ZQComboBox1, 68, 24, 180, 24);
    ZQComboBox1->EditType = etString;
    ZQComboBox1->ColorNotOnFocus = ui::Color(DefaultEditColor);
    ZQComboBox1->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    QStringList items = ui::installedInputMethods();
    // The list style takes no typed text, so a blank entry is the way back to no input method once
    // one has been picked.
    items << QString() << QString() << QString();
    ZQComboBox1->setItems(items);
    // Starts with nothing picked, so confirming at once also gives an empty text.
    ZQComboBox1->setItemIndex(-1);
    Button1 = new ui::Button(this, QStringLiteral("确定"));
    Button1->setObjectName(QStringLiteral("Button1"));
    ui::setBounds(Button1, 40, 80, 85, 28);
    Button1->setCancel(true);
    Button1->setModalResult(ui::mrOk);
    Button2 = new ui::Button(this, QStringLiteral("关闭"));
    Button2->setObjectName(QStringLiteral("Button2"));
    ui::setBounds(Button2, 144, 80, 85, 28);
    Button2->setModalResult(ui::mrCancel);
}
