/*
 * Adapts the shared layout designer to the detail columns and adds a button that opens the
 * renaming dialog for the detail records' title word. The caption is built from DetailTitleName,
 * once before the base class loads the preview and again after the dialog, so both places must use
 * the same tail.
 */
#include "fieldconfig/SetArchiveDetailFieldFormUnit.h"

#include "fieldconfig/SetTitleNameFormUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/ui/TabOrder.h"

namespace {
const QString kCaptionTail = QStringLiteral("字段设置窗口");
}

TSetArchiveDetailFieldForm::TSetArchiveDetailFieldForm(QWidget *owner)
    : TFieldLayoutDesigner(TFieldKind::Detail, owner)
{
    setObjectName(QStringLiteral("SetArchiveDetailFieldForm"));
    BitBtn1 = new ui::Button(Panel1, QStringLiteral("修改标题"));
    ui::setName(BitBtn1, QStringLiteral("BitBtn1"));
    ui::setBounds(BitBtn1, 400, 31, 75, 25);
    BitBtn1->setModalResult(ui::mrCancel);
    BitBtn1->OnClick = [this](QObject *s) { BitBtn1Click(s); };
    // Moves the inherited button right to make room: the title button covers 400 to 475.
    ui::setBounds(Button_Close, 475, 31, 75, 25);
    ui::setTabOrder(Button_Close, 0);
    ui::setTabOrder(BitBtn1, 1);
}

void TSetArchiveDetailFieldForm::FormShow(QObject *sender)
{
    setCaption(DetailTitleName + kCaptionTail);
    TFieldLayoutDesigner::FormShow(sender);
}

void TSetArchiveDetailFieldForm::BitBtn1Click(QObject *)
{
    BitBtn1->setEnabled(false);
    auto *dialog = ui::createForm<TSetTitleNameForm>();
    // Frees the dialog and enables the button again even when showModal throws.
    struct Done {
        TSetArchiveDetailFieldForm *designer;
        TSetTitleNameForm *dialog;
        ~Done()
        {
            dialog->free();
            designer->BitBtn1->setEnabled(true);
        }
    } done{this, dialog};
    ForceFocus(dialog);
    dialog->showModal();
    // A saved word shows at once.
    setCaption(DetailTitleName + kCaptionTail);
}
