/*
 * Asks for one title in a small modal dialog. F3 and F12 press the buttons instead of setting the
 * result themselves, so the check for an empty title applies to keys and mouse alike. After mrOk
 * the caller reads the text through Title.
 */
#include "reports/SavePrintTableFormUnit.h"

#include "components/ZQEditUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/ui/Controls.h"

namespace {

// The longest title the dialog takes, in GBK bytes.
constexpr int kTitleBytes = 50;

} // namespace

TSavePrintTableForm::TSavePrintTableForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SavePrintTableForm"));
    setCaption(QStringLiteral("报表模板标题录入编辑选择窗口"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setPosition(ui::Position::ScreenCenter);
    setKeyPreview(true);
    setClientSize(392, 96);

    Label1 = new ui::Label(this, QStringLiteral("报表模板标题"));
    ui::setName(Label1, QStringLiteral("Label1"));
    ui::setBounds(Label1, 12, 20, 84, 21);
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ZQEdit1 = new TZQEdit(this);
    ui::setName(ZQEdit1, QStringLiteral("ZQEdit1"));
    ui::setBounds(ZQEdit1, 102, 20, 276, 21);
    // The limit counts bytes, not characters: a Chinese character takes two bytes in GBK, so 50
    // bytes hold 25 of them.
    ZQEdit1->setMaxBytes(kTitleBytes);
    ZQEdit1->setColor(ui::Color(DefaultEditColor));
    ZQEdit1->ColorOnFocus = ui::Color(DefaultColorOnFocus);

    Button_Ok = new ui::Button(this, QStringLiteral("确定[F3]"));
    ui::setName(Button_Ok, QStringLiteral("Button_Ok"));
    ui::setBounds(Button_Ok, 196, 60, 88, 26);
    Button_Close = new ui::Button(this, QStringLiteral("关闭[F12]"));
    ui::setName(Button_Close, QStringLiteral("Button_Close"));
    ui::setBounds(Button_Close, 290, 60, 88, 26);

    Button_Ok->OnClick = [this](QObject *s) { Button_OkClick(s); };
    Button_Close->OnClick = [this](QObject *s) { Button_CloseClick(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
    OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { FormKeyDown(s, k, m); };
}

// Trims at each call and leaves the edit's own text alone; callers should read this and not
// ZQEdit1 directly.
QString TSavePrintTableForm::Title() const { return ZQEdit1->text().trimmed(); }

void TSavePrintTableForm::FormShow(QObject *)
{
    ZQEdit1->setFocus();
}

void TSavePrintTableForm::FormKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3) {
        // Marks the key as handled before the click, which may already end the dialog.
        key = 0;
        Button_Ok->performClick();
    } else if (key == Qt::Key_F12) {
        key = 0;
        Button_Close->performClick();
    }
}

void TSavePrintTableForm::Button_OkClick(QObject *)
{
    // Tests the trimmed title, so an entry of blanks alone counts as empty. No modal result is set
    // in that case: the dialog stays open with the focus back in the edit.
    if (Title().isEmpty()) {
        MessageWarn(QStringLiteral("必须输入报表模板标题"));
        ZQEdit1->setFocus();
        return;
    }
    setModalResult(ui::mrOk);
}

void TSavePrintTableForm::Button_CloseClick(QObject *)
{
    setModalResult(ui::mrCancel);
}
