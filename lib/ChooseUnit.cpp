#include "lib/ChooseUnit.h"

#include "lib/ZQFun.h"
#include "platform/ui/Controls.h"

#include <QRadioButton>
#include <memory>

TChooseItemForm::TChooseItemForm(QWidget *owner) : TChooseItemForm(owner, 188) {}

TChooseItemForm::TChooseItemForm(QWidget *owner, int clientHeight) : ui::Form(owner)
{
    setObjectName(QStringLiteral("ChooseItemForm"));
    setCaption(QStringLiteral("打印选择窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(396, clientHeight);

    RadioGroup = new ui::RadioGroup(this);
    RadioGroup->setObjectName(QStringLiteral("RadioGroup"));
    ui::setBounds(RadioGroup, 16, 10, 364, 137);
    button_ok = new ui::Button(this, QStringLiteral("确定"));
    button_ok->setObjectName(QStringLiteral("button_ok"));
    button_ok->setCancel(true);   // Esc answers as "确定"
    ui::setBounds(button_ok, 160, clientHeight - 36, 75, 27);
    button_ok->OnClick = [this](QObject *) { button_okClick(); };
    OnShow = [this](QObject *) { FormShow(); };
}

void TChooseItemForm::FormShow()
{
    const int n = RadioGroup->items().size();
    const int heights[] = {89, 113, 129};
    if (n >= 2 && n <= 4)
        RadioGroup->resize(RadioGroup->width(), heights[n - 2]);
    if (n > 0 && RadioGroup->itemIndex() < 0)
        RadioGroup->setItemIndex(0);
    RadioGroup->setFocus(Qt::OtherFocusReason);
}

void TChooseItemForm::button_okClick()
{
    if (RadioGroup->itemIndex() < 0) {
        MessageWarn(QStringLiteral("必须选择一个选项"));
        return;
    }
    ItemNo = RadioGroup->itemIndex() + 1;
    setModalResult(ui::mrOk);
}

TChooseItemQueryForm::TChooseItemQueryForm(QWidget *owner) : TChooseItemForm(owner, 193)
{
    setObjectName(QStringLiteral("ChooseItemQueryForm"));
    setStayOnTop(true);
    ui::setBounds(button_ok, 110, 193 - 36, 75, 27);
    button_close = new ui::Button(this, QStringLiteral("关闭"));
    button_close->setObjectName(QStringLiteral("button_close"));
    button_close->setModalResult(ui::mrCancel);
    ui::setBounds(button_close, 211, 193 - 36, 75, 27);
}

TSelectReportForm::TSelectReportForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SelectReportForm"));
    setCaption(QStringLiteral("打印选择窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(371, 154);
    auto radio = [this](const char *name, int top) {
        auto *r = new ui::RadioButton(this);
        r->setObjectName(QString::fromLatin1(name));
        ui::setBounds(r, 40, top, 300, 20);
        return r;
    };
    RadioButton1 = radio("RadioButton1", 24);
    RadioButton2 = radio("RadioButton2", 56);
    RadioButton3 = radio("RadioButton3", 88);
    RadioButton3->hide();
    button_ok = new ui::Button(this, QStringLiteral("确定"));
    button_ok->setObjectName(QStringLiteral("button_ok"));
    button_ok->setCancel(true);
    ui::setBounds(button_ok, 148, 116, 75, 27);
    button_ok->OnClick = [this](QObject *) { button_okClick(); };
}

void TSelectReportForm::button_okClick()
{
    const bool third = RadioButton3->isChecked() && RadioButton1->isVisible();
    if (RadioButton1->isChecked() || RadioButton2->isChecked() || third) {
        setModalResult(ui::mrOk);
        return;
    }
    MessageWarn(QStringLiteral("必须选择一个选项"));
}

namespace {

// Makes the dialog, fills it, runs it and frees it; the 1-based choice or 0.
template <class Form>
int choose(const QStringList &items, int preselected0, const QString &caption,
           const std::function<void(Form &)> &adjust = {})
{
    std::unique_ptr<Form> form(ui::createForm<Form>(nullptr));
    form->setCaption(caption);
    form->RadioGroup->setItems(items);
    if (preselected0 >= 0 && preselected0 < items.size())
        form->RadioGroup->setItemIndex(preselected0);
    if (adjust)
        adjust(*form);
    ForceFocus(form.get());
    if (form->showModal() != ui::mrOk)
        return 0;
    return form->ItemNo;
}

} // namespace

int ChooseOption2(int preselected, const QString &text1, const QString &text2, const QString &caption)
{
    return choose<TChooseItemForm>({text1, text2}, preselected - 1, caption);
}

int ChooseOption3(int preselected, const QString &text1, const QString &text2, const QString &text3,
                  const QString &caption)
{
    return choose<TChooseItemForm>({text1, text2, text3}, preselected - 1, caption);
}

int ChooseOption4(const QString &text1, const QString &text2, const QString &text3,
                  const QString &text4, const QString &caption)
{
    return choose<TChooseItemForm>({text1, text2, text3, text4}, 0, caption);
}

int ChooseQueryOption2(const QString &text1, const QString &text2, const QString &caption)
{
    return choose<TChooseItemQueryForm>({text1, text2}, 0, caption);
}

int ChooseQueryOption3(const QString &text1, const QString &text2, const QString &text3,
                       const QString &caption)
{
    return choose<TChooseItemQueryForm>({text1, text2, text3}, 0, caption);
}

int ChooseQueryOption2Preset(int preselected0, const QString &text1, const QString &text2,
                             const QString &caption)
{
    return choose<TChooseItemQueryForm>({text1, text2}, preselected0, caption);
}

QString ChooseOrderBy(const QStringList &captions, const QStringList &columns,
                      const QString &alias, const QString &caption)
{
    QStringList items;
    for (int i = 0; i < captions.size() && i < 12; ++i)
        items.append(QStringLiteral("按") + captions.at(i) + QStringLiteral("排序"));
    const int k = choose<TChooseItemForm>(items, -1, caption, [&](TChooseItemForm &f) {
        if (captions.size() > 8) {
            f.setClientSize(f.width(), 252);
            f.RadioGroup->resize(f.RadioGroup->width(), 166);
            ui::setBounds(f.button_ok, f.button_ok->x(), 252 - 36, 75, 27);
        }
    });
    if (k < 1 || k > columns.size())
        return {};
    const QString column = columns.at(k - 1);
    return alias.isEmpty() ? QStringLiteral(" ORDER BY ") + column
                           : QStringLiteral(" ORDER BY ") + alias + QLatin1Char('.') + column;
}
