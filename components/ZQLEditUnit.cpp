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
    PlaceButton();
}

void TZQLCustomComboEdit::SetButtonWidth(int w)
{
    if (w == ButtonWidth())
        return;
    m_container->setVisible(w > 1);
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
    if (key.unicode() != 0)
        keyPressed(key);
    if (key.unicode() == 27)
        key = QChar(0);
}

// ---------------------------------------------------------------------------------------------

TZQLDBComboEdit::TZQLDBComboEdit(QWidget *parent) : TZQLCustomComboEdit(parent)
{
    m_link.setControl(this);
    m_link.OnDataChange = [this] { DataChange(); };
    m_link.OnEditingChange = [this] { EditingChange(); };
    m_link.OnActiveChange = [this] { EditingChange(); };
    m_link.OnUpdateData = [this] { UpdateData(); };
    m_readOnly = true;
    setEditReadOnly(true);
}

void TZQLDBComboEdit::SetDataSource(dbui::DataSource *s)
{
    m_link.setDataSource(s);
    DataChange();
    EditingChange();
}

void TZQLDBComboEdit::SetDataField(const QString &name)
{
    m_link.setFieldName(name);
    DataChange();
    EditingChange();
}

void TZQLDBComboEdit::SetReadOnly(bool on)
{
    m_link.setReadOnly(on);
    EditingChange();
}

void TZQLDBComboEdit::DataChange()
{
    db::Field *f = m_link.field();
    if (!f) {
        SetAlignment(taLeftJustify);
        setTextSilently(QString());
        return;
    }
    if (f->dataType() == db::ftString && maxLength() == 0)
        setMaxLength(f->size());
    setTextSilently(m_dataFocused && m_link.canModify() ? f->text() : f->displayText());
}

void TZQLDBComboEdit::EditingChange()
{
    m_readOnly = !m_link.editing();
    setEditReadOnly(m_readOnly || !m_directInput || m_link.readOnly());
}

void TZQLDBComboEdit::UpdateData()
{
    if (db::Field *f = m_link.field())
        f->setText(text());
}

void TZQLDBComboEdit::change()
{
    m_link.modified();
    TZQLCustomComboEdit::change();
}

void TZQLDBComboEdit::doEnter()
{
    m_dataFocused = true;
    m_link.reset();
    TZQLCustomComboEdit::doEnter();
}

void TZQLDBComboEdit::doExit()
{
    try {
        m_link.updateRecord();
    } catch (...) {
        SelectAllIfDirect();
        takeFocusBack();
        return;
    }
    m_dataFocused = false;
    m_link.reset();
    TZQLCustomComboEdit::doExit();
}

void TZQLDBComboEdit::keyDown(int &key, Qt::KeyboardModifiers shift)
{
    TZQLCustomComboEdit::keyDown(key, shift);
    DataFieldKeyDown(m_link, key, shift);
}

void TZQLDBComboEdit::keyPressed(QChar &key)
{
    DataFieldKeyPressed(this, m_link, key, [this] { SelectAllIfDirect(); });
}
