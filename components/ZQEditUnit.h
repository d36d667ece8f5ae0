#pragma once
// The edit-control family: thin subclasses of the list, combo and edit controls that paint a
// focus colour, filter typed keys by their edit type, and handle the input method on entry; and
// the edit with a button inside its right edge.
//
// Keys are handled as the character codes the key-press step sees: a key that the filter rejects
// is not swallowed but turned into code 15 (Ctrl+O), which inserts nothing and is still
// passed on to the control's OnKeyPress and up to the form.
//
// Input methods on Linux: there is no list of installed input methods paired with keyboard
// layouts. Each control keeps its chosen input-method name (ImeName) as the windows set it; the
// typed kinds (integer, decimal, date) switch input methods off for the control, the text kinds
// switch them on; the name of an input method that is active when a text control is entered is
// taken over when the platform can tell it (ui::activeInputMethod).

#include "platform/dbui/DBControls.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Events.h"
#include "platform/ui/Services.h"

#include <QBitmap>
#include <QPixmap>
#include <QToolButton>
#include <functional>



enum TEditTypes { etString = 0, etInteger, etFloat, etDate, etTime, etPhone };

// procedure(var Value: Boolean) of object: the Enter hook the child-form companion fires.
using TSelectEvent = std::function<void(bool &Value)>;

// Code that a rejected key becomes.
constexpr int RejectedKey = 15;

// The key filter of the typed kinds, as a plain function: key is the character code typed, text
// the control's text, selStart/selLength its selection. Returns the key to pass on (15 for a
// rejected key, the decimal separator for a typed ',' or '.'); may raise maxLength (integer
// edits with a minus sign). timeRule adds the file server's etTime rule.
int FilterEditKey(TEditTypes type, int key, const QString &text, int selStart, int selLength,
                  int &maxLength, QChar decimalSeparator, bool timeRule = false);

// The system's decimal separator.
QChar DecimalSeparator();

// A shortcut in the encoding the menus store (virtual key in the low byte, 0x2000 Shift,
// 0x4000 Ctrl, 0x8000 Alt) of a Qt key with modifiers; 0 for keys without a virtual-key code.
int ShortCutOf(int qtKey, Qt::KeyboardModifiers shift);
constexpr int scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

// Offers Enter (13) or Esc (27) to the control's form as a dialog key: its Default button
// answers Enter, its Cancel button Esc.
void OfferDialogKey(QWidget *control, int key);

// The file server carries the family with its own rules (etTime filter, input method remembered
// for the whole program, input methods closed at creation). Its main routine switches them on.
void SetServerEditRules(bool on);
bool ServerEditRules();

// Changes an edit's maximum length without moving its caret or selection (Qt puts the caret
// at the end when the limit changes, which the key filter does while the user types).
void SetMaxLengthKeepCaret(ui::Edit *edit, int n);

// The field steps of the data-aware edits with a button. Delete and Shift+Insert are dropped
// (key = 0) when the dataset cannot be put into edit. A printable key must be valid for the
// field and fit its width in GBK bytes; an editing key puts the dataset into edit or is dropped;
// Esc reads the field again and selects the text (selectAllIfDirect).
void DataFieldKeyDown(dbui::FieldDataLink &link, int &key, Qt::KeyboardModifiers shift);
void DataFieldKeyPressed(ui::Edit *edit, dbui::FieldDataLink &link, QChar &key,
                         const std::function<void()> &selectAllIfDirect);

// What every member of the family shares: colours, edit type, the Enter hook, and the entry and
// exit steps. Mixed into the control classes below.
class TZQEditFamily {
public:
    explicit TZQEditFamily(ui::Control *control);
    virtual ~TZQEditFamily() = default;

    ui::Color ColorOnFocus = ui::clAqua;
    ui::Color ColorNotOnFocus = ui::clWindow;
    bool FocusColorChange = true;
    TEditTypes EditType = etString;
    TSelectEvent OnSelect;

    QString ImeName() const;
    void SetImeName(const QString &name);
    ui::ImeMode ImeMode() const;
    void SetImeMode(ui::ImeMode mode);

protected:
    virtual int familyMaxLength() const = 0;
    virtual void setFamilyMaxLength(int n) = 0;

    // Entry steps 1 to 3: maximum length by type, colour, input method.
    void enterMaxLength();
    void enterColour();
    void enterInputMethod(bool textRuleAlways);
    void exitColour();
    // The file server's entry and exit rules for the input method.
    void serverEnter();
    void serverExit();
    // Entry and exit of the edit-like members around the control's own step (base): maximum
    // length (where on), colour and input method; the file server's input-method rules run
    // after the control's step.
    void enterEdit(const std::function<void()> &base, bool maxLengthStep = true, bool textRuleAlways = false);
    void exitEdit(const std::function<void()> &base);
    // The filter as the key-press step runs it; returns the key to pass on.
    int filterKey(int key, const QString &text, int selStart, int selLength);
    // The key-press step of the plain members: the filter (where on), then Esc offered to the
    // form's cancel button when the filter made something else of it. Returns whether a key is
    // left to pass on to the control.
    bool filterKeyPress(QChar &key, const QString &text, int selStart, int selLength, bool filter = true);

    ui::Control *m_control;
};

class TZQListBox : public ui::ListBox, public TZQEditFamily {
    Q_OBJECT
public:
    explicit TZQListBox(QWidget *parent = nullptr);
    void doEnter() override;
    void doExit() override;
protected:
    int familyMaxLength() const override { return 0; }
    void setFamilyMaxLength(int) override {}
};

class TZQComboBox : public ui::ComboBox, public TZQEditFamily {
    Q_OBJECT
public:
    explicit TZQComboBox(QWidget *parent = nullptr, ui::ComboStyle style = ui::ComboStyle::DropDown);
    void doEnter() override;
    void doExit() override;
    void keyPress(QChar &key) override;
protected:
    int familyMaxLength() const override { return maxLength(); }
    void setFamilyMaxLength(int n) override { setMaxLength(n); }
};

class TZQEdit : public ui::Edit, public TZQEditFamily {
    Q_OBJECT
public:
    explicit TZQEdit(QWidget *parent = nullptr);
    void doEnter() override;
    void doExit() override;
    void keyPress(QChar &key) override;
protected:
    int familyMaxLength() const override { return maxLength(); }
    void setFamilyMaxLength(int n) override { SetMaxLengthKeepCaret(this, n); }
    // What the mask edit leaves out.
    bool m_filterKeys = true;
    bool m_maxLengthStep = true;
    bool m_textImeRuleAlways = false;
};

// The mask edit: focus colour always on, no key filter, the text rule of the input method.
class TZQMEdit : public TZQEdit {
    Q_OBJECT
public:
    explicit TZQMEdit(QWidget *parent = nullptr);
};

// ---------------------------------------------------------------------------------------------
// The data-aware members of the family.

class TZQDBEdit : public dbui::DBEdit, public TZQEditFamily {
    Q_OBJECT
public:
    explicit TZQDBEdit(QWidget *parent = nullptr);
    void doEnter() override;
    void doExit() override;
    void keyPress(QChar &key) override;
protected:
    int familyMaxLength() const override { return maxLength(); }
    void setFamilyMaxLength(int n) override { SetMaxLengthKeepCaret(this, n); }
};

class TZQDBComboBox : public dbui::DBComboBox, public TZQEditFamily {
    Q_OBJECT
public:
    explicit TZQDBComboBox(QWidget *parent = nullptr, ui::ComboStyle style = ui::ComboStyle::DropDown);
    void doEnter() override;
    void doExit() override;
    void keyPress(QChar &key) override;
protected:
    int familyMaxLength() const override { return maxLength(); }
    void setFamilyMaxLength(int n) override { setMaxLength(n); }
};

class TZQDBLookupListBox : public dbui::DBLookupListBox, public TZQEditFamily {
    Q_OBJECT
public:
    explicit TZQDBLookupListBox(QWidget *parent = nullptr);
    void doEnter() override;
    void doExit() override;
protected:
    int familyMaxLength() const override { return 0; }
    void setFamilyMaxLength(int) override {}
};

class TZQDBLookupComboBox : public dbui::DBLookupComboBox, public TZQEditFamily {
    Q_OBJECT
public:
    explicit TZQDBLookupComboBox(QWidget *parent = nullptr);
    void doEnter() override;
    void doExit() override;
protected:
    int familyMaxLength() const override { return 0; }
    void setFamilyMaxLength(int) override {}
};

// ---------------------------------------------------------------------------------------------
// Edit with a button.

enum TGlyphKind { gkCustom, gkDefault, gkDropDown, gkEllipsis };
enum TBorderStyle { bsNone, bsSingle };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TEditButton : public QToolButton {
    Q_OBJECT
public:
    explicit TEditButton(QWidget *parent = nullptr);
protected:
    void paintEvent(QPaintEvent *e) override;
};

class TZQCustomComboEdit : public ui::Edit, public TZQEditFamily {
    Q_OBJECT
public:
    explicit TZQCustomComboEdit(QWidget *parent = nullptr);
    ~TZQCustomComboEdit() override;

    bool ButtonEnabled() const;
    void SetButtonEnabled(bool on);
    bool ButtonVisible = true;
    int ButtonWidth() const;
    void SetButtonWidth(int w);
    QString ButtonCaption() const;
    void SetButtonCaption(const QString &s);
    QString ButtonHint() const;
    void SetButtonHint(const QString &s);
    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap &g);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int n);
    TGlyphKind GlyphKind() const { return m_glyphKind; }
    void SetGlyphKind(TGlyphKind kind);
    int ClickKey = scAlt | 0x28;     // Alt+Down (32808)
    bool DirectInput() const { return m_directInput; }
    void SetDirectInput(bool on);
    bool ReadOnly() const { return GetReadOnly(); }
    virtual void SetReadOnly(bool on);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment a);
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool on);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle s);
    bool AutoSelect = true;
    ui::NotifyEvent OnButtonClick;
    // The key-press step after the filter and the standard handling (the data-aware variant's
    // field checks); key may be changed or set to 0.
    virtual void keyPressed(QChar &key) { Q_UNUSED(key); }

    virtual bool EditCanModify();
    virtual bool GetReadOnly() const { return m_readOnly; }
    void DoButtonClick() { ButtonClick(); }
    void SelectAllIfDirect();
    void PlaceButton();
    int GetTextHeight() const;
    int GetMinHeight() const;
    QBitmap CreateEllipsisGlyph() const;
    void RecreateGlyph();
    // gkDefault's picture: none in this class.
    virtual QPixmap GetDefaultGlyph() const { return {}; }

    TEditButton *Button() const { return m_button; }
    QWidget *ButtonContainer() const { return m_container; }
    bool Focused() const { return m_focused; }

    void doEnter() override;
    void doExit() override;
    void keyDown(int &key, Qt::KeyboardModifiers shift) override;
    void keyPress(QChar &key) override;

protected:
    virtual void ButtonClick();
    int familyMaxLength() const override { return maxLength(); }
    void setFamilyMaxLength(int n) override { SetMaxLengthKeepCaret(this, n); }
    // The edit window's own read-only state.
    void setEditReadOnly(bool on) { QLineEdit::setReadOnly(on); }
    void SetEditRect();
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;

    QWidget *m_container = nullptr;
    TEditButton *m_button = nullptr;
    int m_savedButtonWidth = 21;
    QPixmap m_glyph;
    int m_numGlyphs = 1;
    int m_defaultGlyphCount = 1;
    TGlyphKind m_glyphKind = gkCustom;
    bool m_directInput = true;
    bool m_readOnly = false;
    TAlignment m_alignment = taLeftJustify;
    bool m_ctl3D = true;
    TBorderStyle m_borderStyle = bsSingle;
    bool m_focused = false;
    bool m_creating = true;
    bool m_loading = false;
};

class TZQComboEdit : public TZQCustomComboEdit {
    Q_OBJECT
public:
    explicit TZQComboEdit(QWidget *parent = nullptr) : TZQCustomComboEdit(parent) {}
};

// The binding of an edit with a button to one field of a dataset, for both families (picture
// button and text label): the text follows the field, typing needs the dataset in edit state,
// and leaving the edit writes the field (a refused value keeps the focus).
template <class Base>
class TDataComboEdit : public Base {
public:
    explicit TDataComboEdit(QWidget *parent) : Base(parent)
    {
        m_link.setControl(this);
        m_link.OnDataChange = [this] { DataChange(); };
        m_link.OnEditingChange = [this] { EditingChange(); };
        m_link.OnActiveChange = [this] { EditingChange(); };
        m_link.OnUpdateData = [this] { UpdateData(); };
        // The edit window starts read-only: typing needs the dataset in edit state.
        this->m_readOnly = true;
        this->setEditReadOnly(true);
    }

    dbui::DataSource *DataSource() const { return m_link.dataSource(); }
    void SetDataSource(dbui::DataSource *s)
    {
        m_link.setDataSource(s);
        DataChange();
        EditingChange();
    }
    QString DataField() const { return m_link.fieldName(); }
    void SetDataField(const QString &name)
    {
        ResetMaxLength();
        m_link.setFieldName(name);
        DataChange();
        EditingChange();
    }
    bool GetReadOnly() const override { return m_link.readOnly(); }
    void SetReadOnly(bool on) override
    {
        m_link.setReadOnly(on);
        EditingChange();
    }
    db::Field *Field() const { return m_link.field(); }
    dbui::FieldDataLink &DataLink() { return m_link; }
    bool DataFocused() const { return m_dataFocused; }

    bool EditCanModify() override { return m_link.edit(); }
    // The edit's undo: the field is read again.
    void Reset()
    {
        m_link.reset();
        this->SelectAllIfDirect();
    }
    // A form MaxLength equal to the field's size is dropped, so that the field gives it again.
    void ResetMaxLength()
    {
        if (this->maxLength() <= 0 || !m_link.dataSet())
            return;
        db::Field *f = m_link.dataSet()->findField(DataField());
        if (f && f->dataType() == db::ftString && f->size() == this->maxLength())
            this->setMaxLength(0);
    }
    void Loaded() { ResetMaxLength(); }

    void DataChange()
    {
        db::Field *f = m_link.field();
        if (!f) {
            this->SetAlignment(taLeftJustify);
            this->setTextSilently(QString());
            return;
        }
        const TAlignment a = f->alignment() == db::taRightJustify ? taRightJustify
                             : f->alignment() == db::taCenter    ? taCenter
                                                                 : taLeftJustify;
        if (a != this->Alignment()) {
            this->setTextSilently(QString());
            this->SetAlignment(a);
        }
        if (f->dataType() == db::ftString && this->maxLength() == 0)
            this->setMaxLength(f->size());
        const bool edit = m_dataFocused && m_link.canModify();
        this->setTextSilently(edit ? f->text() : f->displayText());
    }
    void EditingChange()
    {
        this->m_readOnly = !m_link.editing();
        this->setEditReadOnly(this->m_readOnly || !this->m_directInput || m_link.readOnly());
    }
    void UpdateData()
    {
        if (db::Field *f = m_link.field())
            f->setText(this->text());
    }

    void change() override
    {
        m_link.modified();
        Base::change();
    }
    void doEnter() override
    {
        SetFocused(true);
        Base::doEnter();
    }
    void doExit() override
    {
        try {
            m_link.updateRecord();
        } catch (...) {
            // Not reported: the text is selected and the focus comes back; OnExit does not fire.
            this->SelectAllIfDirect();
            this->takeFocusBack();
            return;
        }
        SetFocused(false);
        Base::doExit();
    }
    void keyDown(int &key, Qt::KeyboardModifiers shift) override
    {
        Base::keyDown(key, shift);
        DataFieldKeyDown(m_link, key, shift);
    }
    void keyPressed(QChar &key) override
    {
        DataFieldKeyPressed(this, m_link, key, [this] { this->SelectAllIfDirect(); });
    }

private:
    void SetFocused(bool on)
    {
        if (m_dataFocused == on)
            return;
        m_dataFocused = on;
        if (this->Alignment() != taLeftJustify)
            this->update();
        m_link.reset();
    }
    dbui::FieldDataLink m_link;
    bool m_dataFocused = false;
};

// The edit with a button bound to one field of a dataset. Windows put their picker into
// OnButtonClick and write the picked value into the field; OnSelect lets them pick on Enter.
class TZQDBComboEdit : public TDataComboEdit<TZQCustomComboEdit> {
    Q_OBJECT
public:
    explicit TZQDBComboEdit(QWidget *parent = nullptr);
};


