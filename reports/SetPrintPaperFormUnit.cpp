/*
 * Modal dialog that collects a paper width and height as integers. The constructor builds both
 * edits with one helper and wires the keys and buttons; OK then checks that both edits hold text.
 * Passing the check ends the dialog with mrOk, and the caller reads the edits afterwards.
 */
#include "reports/SetPrintPaperFormUnit.h"

#include "components/ZQEditUnit.h"
#include "lib/ZQFun.h"
#include "platform/ui/Controls.h"

TSetPrintPaperForm::TSetPrintPaperForm(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("SetPrintPaperForm"));
    setCaption(QStringLiteral("自定义纸张大小设置窗口"));
    setBorderStyle(ui::BorderStyle::Single);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(260, 130);
    setKeyPreview(true);
    auto edit = [&](const QString &caption, int top) {
        auto *label = new ui::Label(this, caption);
        ui::setBounds(label, 16, top + 3, 60, 18);
        auto *e = new TZQEdit(this);
        ui::setBounds(e, 80, top, 100, 22);
        e->EditType = etInteger;
        e->setMaxLength(7);
        // Both edits keep the window colour when they get the focus.
        e->ColorOnFocus = ui::clWindow;
        return e;
    };
    WidthEdit = edit(QStringLiteral("纸张宽度"), 16);
    HeightEdit = edit(QStringLiteral("纸张高度"), 46);
    auto *unit = new ui::Label(this, QStringLiteral("单位:毫米"));
    ui::setBounds(unit, 188, 33, 70, 18);
    OkButton = new ui::Button(this, QStringLiteral("确定"));
    ui::setBounds(OkButton, 40, 90, 80, 26);
    // Escape validates and confirms too: the OK button is also the cancel button.
    OkButton->setCancel(true);
    OkButton->OnClick = [this](QObject *) { OkClick(); };
    CloseButton = new ui::Button(this, QStringLiteral("关闭"));
    ui::setBounds(CloseButton, 140, 90, 80, 26);
    CloseButton->OnClick = [this](QObject *) { setModalResult(ui::mrCancel); };
    OnShow = [this](QObject *) { WidthEdit->setFocus(); };
    OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        // Enter in an edit moves to the next control instead of confirming, and zeroing the key
        // marks it as handled. With the focus elsewhere, such as on a button, the key passes
        // through unchanged.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            QWidget *f = focusWidget();
            if (f == WidthEdit || f == HeightEdit) {
                selectNext();
                key = 0;
            }
        }
    };
}

// Blanks count as empty. Width is tested first, so with both edits empty the width is asked for.
// Neither warning path sets a modal result, which keeps the dialog open for another try.
void TSetPrintPaperForm::OkClick()
{
    if (WidthEdit->text().trimmed().isEmpty()) {
        MessageWarn(QStringLiteral("必须输入纸张宽度"));
        WidthEdit->setFocus();
        return;
    }
    if (HeightEdit->text().trimmed().isEmpty()) {
        MessageWarn(QStringLiteral("必须输入纸张高度"));
        HeightEdit->setFocus();
        return;
    }
    setModalResult(ui::mrOk);
}
