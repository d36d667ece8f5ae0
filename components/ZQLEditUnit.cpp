/*
 * A line edit that keeps a text label inside its right edge and runs typed keys through a filter.
 * PlaceButton derives the label's position and the text margin from the current size, so width
 * changes and resizes both end there. Two separate flags, direct input and read-only, together
 * decide whether the user can type. The enter, exit and key steps wrap those of ui::Edit with the
 * shared TZQEditFamily behaviour.
 */
#include "components/ZQLEditUnit.h"

#include <QFocusEvent>

TZQLCustomComboEdit::TZQLCustomComboEdit(QWidget *parent) : ui::Edit(parent), TZQEditFamily(this)
{
    m_container = new QWidget(this);
    m_container->resize(21, 17);
    m_label = new QLabel(m_container);
    m_label->setGeometry(0, 2, 21, 15);
    m_label->setAutoFillBackground(true);
    QFont f = m_label->font();
    f.setPointSizeF(font().pointSizeF());
    m_label->setFont(f);
    SetButtonColor(ui::clBtnFace);
    resize(121, 21);
    m_creating = false;
    // Qt holds back the resize event of a hidden widget until it is shown, so the first placement
    // is done by hand.
    PlaceButton();
}

void TZQLCustomComboEdit::SetButtonWidth(int w)
{
    if (w == ButtonWidth())
        return;
    m_container->setVisible(w > 1);
    // The label must leave room for text: an edit 121 wide refuses widths of 117 and more.
    if (!m_creating && w >= width() - 4)
        return;
    m_label->resize(w, m_label->height());
    m_container->resize(w, m_container->height());
    PlaceButton();
}

void TZQLCustomComboEdit::SetButtonCaption(const QString &s)
{
    m_label->move(m_label->x(), 2);
    m_label->setText(s);
}

void TZQLCustomComboEdit::SetButtonColor(ui::Color c)
{
    m_labelColor = c;
    QPalette p = m_label->palette();
    p.setColor(QPalette::Window, ui::toQColor(c));
    m_label->setPalette(p);
}

void TZQLCustomComboEdit::SetDirectInput(bool on)
{
    // The editor accepts typing only with direct input on and read-only off. SetReadOnly applies
    // the same rule, so clearing one flag never unlocks an edit the other still locks.
    setEditReadOnly(!on || GetReadOnly());
    m_directInput = on;
}

void TZQLCustomComboEdit::SetReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    m_readOnly = on;
    setEditReadOnly(on || !m_directInput);
}

void TZQLCustomComboEdit::SetAlignment(TAlignment a)
{
    m_alignment = a;
    setAlignment(a == taRightJustify ? Qt::AlignRight | Qt::AlignVCenter
                 : a == taCenter     ? Qt::AlignHCenter | Qt::AlignVCenter
                                     : Qt::AlignLeft | Qt::AlignVCenter);
}

void TZQLCustomComboEdit::SelectAllIfDirect()
{
    if (m_directInput)
        selectAll();
}

void TZQLCustomComboEdit::PlaceButton()
{
    const int b = m_label->width();
    // With width 121 and a label of 21, the left edge is 98, leaving 2 pixels free on the right.
    m_container->setGeometry(2 + (width() - b - 4), 2, b, height() - 4);
    m_label->setGeometry(0, 2, b, qMax(0, m_container->height() - 2));
    setTextMargins(0, 0, m_container->width() + 2, 0);
}

void TZQLCustomComboEdit::resizeEvent(QResizeEvent *e)
{
    ui::Edit::resizeEvent(e);
    PlaceButton();
}

void TZQLCustomComboEdit::changeEvent(QEvent *e)
{
    ui::Edit::changeEvent(e);
    if (e->type() == QEvent::EnabledChange)
        m_label->setEnabled(isEnabled());
}

void TZQLCustomComboEdit::focusInEvent(QFocusEvent *e)
{
    ui::Edit::focusInEvent(e);
    // A mouse click keeps the caret where it landed. Without direct input, the selection Qt makes
    // on tabbing in is removed.
    if (e->reason() != Qt::MouseFocusReason && AutoSelect && m_directInput)
        selectAll();
    else if (!m_directInput)
        deselect();
}

void TZQLCustomComboEdit::doEnter()
{
    enterMaxLength();
    enterColour();
    ui::Edit::doEnter();
}

void TZQLCustomComboEdit::doExit()
{
    exitColour();
    ui::Edit::doExit();
}

void TZQLCustomComboEdit::keyPress(QChar &key)
{
    int k = key.unicode();
    if (k == 13 || k == 27) {
        OfferDialogKey(this, k);
        // Enter ends here, bypassing the filter and keyPressed; Escape goes on and is cleared at
        // the end.
        if (k == 13) {
            ui::Edit::keyPress(key);
            key = QChar(0);
            return;
        }
    }
    // This variant carries the etTime rule in every program.
    int maxLength = this->maxLength();
    k = FilterEditKey(EditType, k, text(), selStart(), selLength(), maxLength, DecimalSeparator(), true);
    if (maxLength != this->maxLength())
        SetMaxLengthKeepCaret(this, maxLength);
    key = QChar(k);
    if (k != 0)
        ui::Edit::keyPress(key);
    // A key cleared by the filter or by the base step never reaches keyPressed.
    if (key.unicode() != 0)
        keyPressed(key);
    if (key.unicode() == 27)
        key = QChar(0);
}
