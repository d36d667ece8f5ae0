/*
 * Builds a small modal dialog in which the user must choose one of two lending statuses.
 * Confirming goes through a check that keeps the dialog open while nothing is chosen, whereas
 * closing ends it at once with a cancel result. The choice stays in the combo box, where the
 * caller reads it afterwards.
 */
#include "components/FindStatusFormUnit.h"

#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"

TFindStatusForm::TFindStatusForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("FindStatusForm"));
    setCaption(QStringLiteral("状态选择窗口"));
    setBorderStyle(ui::BorderStyle::Single);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(301, 147);
    Label1 = new ui::Label(this, QStringLiteral("状态"));
    Label1->setObjectName(QStringLiteral("Label1"));
    ui::setBounds(Label1, 40, 40, 40, 20);
    ZQComboBox1 = new TZQComboBox(this, ui::ComboStyle::DropDownList);
    ZQComboBox1->setObjectName(QStringLiteral("ZQComboBox1"));
    ui::setBounds(ZQComboBox1, 88, 36, 160, 24);
    ZQComboBox1->setItems({QStringLiteral("已归还"), QStringLiteral("未归还")});
    // No status is preselected, so the text is empty and the confirm check can tell that no choice
    // was made.
    ZQComboBox1->setItemIndex(-1);
    ZQComboBox1->ColorOnFocus = ui::Color(DefaultColorOnFocus);
    Button1 = new ui::Button(this, QStringLiteral("确定"));
    Button1->setObjectName(QStringLiteral("Button1"));
    ui::setBounds(Button1, 56, 100, 85, 28);
    Button1->setCancel(true);
    Button1->OnClick = [this](QObject *s) { Button1Click(s); };
    Button2 = new ui::Button(this, QStringLiteral("关闭"));
    Button2->setObjectName(QStringLiteral("Button2"));
    ui::setBounds(Button2, 160, 100, 85, 28);
    Button2->setModalResult(ui::mrCancel);
    OnShow = [this](QObject *s) { FormShow(s); };
}

// Puts the focus on the combo box last, so that it ends up there. The selection is not reset, so a
// form shown again still holds the earlier choice.
void TFindStatusForm::FormShow(QObject *)
{
    ForceFocus(this);
    ZQComboBox1->setFocus();
}

void TFindStatusForm::Button1Click(QObject *)
{
    if (ZQComboBox1->text().trimmed().isEmpty()) {
        MessageWarn(QStringLiteral("必须选择状态"));
        ZQComboBox1->setFocus();
        return;
    }
    // Reached only with a status chosen; the early return above leaves the modal result unset.
    setModalResult(ui::mrOk);
}
