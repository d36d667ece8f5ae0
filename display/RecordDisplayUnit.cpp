/*
 * Builds the common frame of the record display dialogs and keeps it laid out. The constructor
 * creates the header strip, the field panel and the record query, then hides the editing buttons;
 * a derived form names the buttons it wants through setButtonRow. That row is stored, so
 * resizeEvent can put it back after each size change.
 */
#include "display/RecordDisplayUnit.h"

#include "components/ZQ3DLABELUnit.h"
#include "components/ZQDataSourceUnit.h"
#include "components/ZQPanelUnit.h"
#include "components/ZQQueryUnit.h"

#include "platform/ui/Colors.h"

#include <QResizeEvent>

namespace {
constexpr int kDialogWidth = 951;
constexpr int kHeaderHeight = 32;
constexpr int kButtonPanelHeight = 72;
} // namespace

TRecordDisplayForm::TRecordDisplayForm(QWidget *owner, TFieldKind kind, int clientHeight, int panelHeight)
    : TZQBasePopEditShowForm(owner), m_panelHeight(panelHeight)
{
    setPosition(ui::Position::MainFormCenter);
    Panel4 = new ui::Panel(this);
    ui::setName(Panel4, QStringLiteral("Panel4"));
    ZQPanel1 = new TZQPanel(Panel4);
    ui::setName(ZQPanel1, QStringLiteral("ZQPanel1"));
    ZQPanel1->SetBorderLine(blNone);
    ZQPanel1->SetTextStyle(txNone);
    ZQPanel1->SetShadowWidth(0);
    ZQPanel1->SetFaceColor(0xFFC246);
    Label240 = new TZQ3DLabel(ZQPanel1);
    ui::setName(Label240, QStringLiteral("Label240"));
    Label240->SetAutoSize(false);
    Label240->SetDrawType(dtNone);
    Label240->SetTransparent(true);
    Label240->SetCaption(QStringLiteral("查找条件："));
    QFont title = Label240->font();
    // Qt tries the families in this order, so a system without the first font still gets a Chinese
    // face if it has one of the others.
    title.setFamilies({QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi"), QStringLiteral("AR PL UKai CN"),
                       QStringLiteral("Noto Serif CJK SC")});
    title.setPixelSize(14);
    title.setBold(true);
    Label240->setFont(title);
    ui::setFontColor(Label240, ui::clRed);

    FieldPanel = new TFieldPanel(this, Panel1, kind, TNoteMove::PerRow);
    QyMaster = new TZQQuery(this);
    QyMaster->setObjectName(QStringLiteral("QyMaster"));
    ui::setOwner(QyMaster, this);
    QyMaster->setDatabaseName(DossaroSQLDataBase);
    DS->ActiveColor = true;
    for (ui::Button *hidden : {Button_add, button_edit, button_delete, button_save, button_cancel, Button_Print, button_Ok})
        hidden->setVisible(false);
    button_Ok->setCaption(QStringLiteral("审核[F3]"));
    // Sizing comes last because it can lead to resizeEvent, which uses the panels and the label
    // created above.
    setClientSize(kDialogWidth, clientHeight);
}

void TRecordDisplayForm::setButtonRow(int top, std::initializer_list<std::pair<ui::Button *, int>> buttons)
{
    m_buttonTop = top;
    m_buttons = buttons;
    // A button hidden by the constructor appears again once it is named here. A later call
    // replaces the stored row but does not hide the buttons of the earlier one.
    for (const auto &[b, left] : m_buttons) {
        b->setVisible(true);
        b->setGeometry(left, m_buttonTop, 75, 25);
    }
}

void TRecordDisplayForm::resizeEvent(QResizeEvent *e)
{
    TZQBasePopEditShowForm::resizeEvent(e);
    const int w = width(), h = height();
    Panel4->setGeometry(0, 0, w, kHeaderHeight);
    ZQPanel1->setGeometry(1, 0, w - 2, kHeaderHeight);
    // A text height of 18 in the 32 pixel strip leaves 7 pixels above and below.
    Label240->setGeometry(0, (kHeaderHeight - 18) / 2, ZQPanel1->width(), 18);
    Panel1->setGeometry(0, kHeaderHeight, w, m_panelHeight);
    Panel2->setGeometry(0, h - kButtonPanelHeight, w, kButtonPanelHeight);
    // isHidden reads the button's own flag, not whether it can be seen, so buttons that were not
    // hidden themselves stay in place even before the dialog is on screen.
    for (ui::Button *b : {Button_add, button_edit, button_delete, button_save, button_cancel, Button_Print, button_Ok,
                          button1_first, button1_prior, button1_next, button1_last, button_close})
        if (b->isHidden())
            b->setGeometry(-200, 0, 75, 25);
    for (const auto &[b, left] : m_buttons)
        b->setGeometry(left, m_buttonTop, 75, 25);
}

void TRecordDisplayForm::ShowTitleLine(const QString &text)
{
    Label240->SetCaption(text);
    // Only the width is renewed; the top and height stay as resizeEvent set them.
    Label240->setGeometry(0, Label240->y(), ZQPanel1->width(), Label240->height());
    Label240->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}
