#pragma once
// The leaner edit with a button whose button is a text label: nothing happens when the label is
// clicked. No window places one; the components that walk a form's controls treat these like
// their picture-button counterparts.

#include "components/ZQEditUnit.h"

#include <QLabel>

class TZQLCustomComboEdit : public ui::Edit, public TZQEditFamily {
    Q_OBJECT
public:
    explicit TZQLCustomComboEdit(QWidget *parent = nullptr);

    int ButtonWidth() const { return m_label->width(); }
    void SetButtonWidth(int w);
    QString ButtonCaption() const { return m_label->text(); }
    void SetButtonCaption(const QString &s);
    QString ButtonHint() const { return m_label->toolTip(); }
    void SetButtonHint(const QString &s) { m_label->setToolTip(s); }
    QFont ButtonFont() const { return m_label->font(); }
    void SetButtonFont(const QFont &f) { m_label->setFont(f); }
    ui::Color ButtonColor() const { return m_labelColor; }
    void SetButtonColor(ui::Color c);
    int ClickKey = scAlt | 0x28;       // kept; has no effect in this variant
    bool DirectInput() const { return m_directInput; }
    void SetDirectInput(bool on);
    bool ReadOnly() const { return GetReadOnly(); }
    virtual void SetReadOnly(bool on);
    virtual bool GetReadOnly() const { return m_readOnly; }
    virtual bool EditCanModify() { return !GetReadOnly(); }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment a);
    bool AutoSelect = true;
    void SelectAllIfDirect();
    void PlaceButton();
    QLabel *ButtonLabel() const { return m_label; }

    void doEnter() override;
    void doExit() override;
    void keyPress(QChar &key) override;
    // The data-aware variant's field checks after the key-press step.
    virtual void keyPressed(QChar &key) { Q_UNUSED(key); }

protected:
    int familyMaxLength() const override { return maxLength(); }
    void setFamilyMaxLength(int n) override { SetMaxLengthKeepCaret(this, n); }
    void setEditReadOnly(bool on) { QLineEdit::setReadOnly(on); }
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

    QWidget *m_container;
    QLabel *m_label;
    ui::Color m_labelColor = ui::clBtnFace;
    bool m_directInput = true;
    bool m_readOnly = false;
    TAlignment m_alignment = taLeftJustify;
    bool m_creating = true;
};

class TZQLComboEdit : public TZQLCustomComboEdit {
    Q_OBJECT
public:
    explicit TZQLComboEdit(QWidget *parent = nullptr) : TZQLCustomComboEdit(parent) {}
};

class TZQLDBComboEdit : public TDataComboEdit<TZQLCustomComboEdit> {
    Q_OBJECT
public:
    explicit TZQLDBComboEdit(QWidget *parent = nullptr) : TDataComboEdit<TZQLCustomComboEdit>(parent) {}
};
