/*
 * Asks for a year and answers OK only for exactly four digits. The text stays in YearEdit after
 * the dialog closes, and the opener reads it from there, so the check in Button_okClick is what
 * lets the opener convert it without checking again. Enter in the edit moves the focus on to the
 * next control.
 */
#include "frame/admin/SelectYearFormUnit.h"

#include "components/ZQEditUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"

#include <algorithm>

TYearForm::TYearForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("YearForm"));
    setCaption(QStringLiteral("删除年份输入窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(250, 100);

    Label1 = new ui::Label(this, QStringLiteral("删除年份"));
    ui::setName(Label1, QStringLiteral("Label1"));
    ui::setBounds(Label1, 30, 22, 60, 20);
    YearEdit = new TZQEdit(this);
    ui::setName(YearEdit, QStringLiteral("YearEdit"));
    ui::setBounds(YearEdit, 96, 20, 100, 22);
    // The integer type and the length limit narrow what can be typed, but they do not guarantee a
    // year: "12" passes both. Button_okClick makes the final check.
    YearEdit->EditType = etInteger;
    YearEdit->setMaxLength(4);
    YearEdit->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { YearEditKeyDown(s, k, m); };
    Button_ok = new ui::Button(this, QStringLiteral("确定"));
    ui::setName(Button_ok, QStringLiteral("Button_ok"));
    ui::setBounds(Button_ok, 40, 62, 75, 25);
    Button_ok->setCancel(true);   // Esc answers OK as well
    Button_Close = new ui::Button(this, QStringLiteral("关闭"));
    ui::setName(Button_Close, QStringLiteral("Button_Close"));
    ui::setBounds(Button_Close, 135, 62, 75, 25);
    Button_Close->setModalResult(ui::mrCancel);
    Button_ok->OnClick = [this](QObject *s) { Button_okClick(s); };
    Button_Close->OnClick = [this](QObject *s) { Button_CloseClick(s); };
    setTabOrder(YearEdit, Button_ok);
    setTabOrder(Button_ok, Button_Close);
    OnCreate = [this](QObject *s) { FormCreate(s); };
    // The dialog may be shown again after it was closed, so the focus is set at each show and not
    // once at creation.
    OnShow = [this](QObject *) { YearEdit->setFocus(); };
}

void TYearForm::FormCreate(QObject *)
{
    YearEdit->setColor(ui::Color(DefaultEditColor));
    YearEdit->ColorNotOnFocus = ui::Color(DefaultEditColor);
    YearEdit->ColorOnFocus = ui::Color(DefaultColorOnFocus);
}

void TYearForm::YearEditKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        key = 0;
        selectNext(true);
    }
}

void TYearForm::Button_okClick(QObject *)
{
    const QString year = YearEdit->text().trimmed();
    if (year.isEmpty()) {
        MessageWarn(QStringLiteral("必须输入删除数据的年份"));
        YearEdit->setFocus();
        return;
    }
    // The digit filter lets "-", "#", "$", "%" and "'" through: four of those and digits are no
    // year, and would delete nothing while the window said the data went.
    const bool digits = std::all_of(year.cbegin(), year.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // The comparison with '0' to '9' takes ASCII digits only. "2000" passes; "200" fails on length
    // and "20-1" on the digit test. An entry of four digits such as "0000" passes too, as no range
    // is checked.
    if (year.length() != 4 || !digits) {
        MessageWarn(QStringLiteral("错误的年份,正确的年份如2000年是:\"2000\""));
        YearEdit->setFocus();
        return;
    }
    setModalResult(ui::mrOk);
}

void TYearForm::Button_CloseClick(QObject *)
{
    setModalResult(ui::mrCancel);
}
