/*
 * Builds the form controls on Qt widgets and turns Qt's signals and events into the On...
 * callbacks. The widget controls pair a Qt base class with Control, which registers them with the
 * form of their parent and passes on keys and focus changes. Callbacks run inside guarded(), and
 * where a handler may refuse an action, a false result from guarded() counts as a refusal. Text
 * limits are kept by a validator on the line edit, so typing, pasting and program changes go
 * through the same check. Menus, the status bar and the timer are not Controls and register or
 * build their items themselves.
 */
#include "platform/ui/Controls.h"

#include <QProxyStyle>

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/KeyRouter.h"
#include "platform/text/Gbk.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTabBar>
#include <QValidator>

namespace ui {

// ---- Control ---------------------------------------------------------------------------------

Control::Control(QWidget *self) : m_self(self)
{
    detail::installKeyRouter();
    // The Qt base class must be constructed before Control, with its parent already passed in,
    // because parentWidget() is read here to find the form.
    ownByParentForm(self, self->parentWidget());
}

Control::~Control() = default;

void Control::doEnter() { fire(OnEnter, m_self); }
void Control::doExit() { fire(OnExit, m_self); }

// The key is passed by reference, so the handler can change it for whoever called keyDown().
void Control::keyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (OnKeyDown)
        OnKeyDown(m_self, key, shift);
}

// Overrides in Edit, Memo and ComboBox call this first and then apply their own rule to whatever
// key the handler left.
void Control::keyPress(QChar &key)
{
    if (OnKeyPress)
        OnKeyPress(m_self, key);
}

// Setting the focus in the middle of a focus change would be overtaken by the change still in
// progress, so it is put off until control returns to the event loop. By then the widget may be
// hidden or disabled, which is why its state is tested inside the lambda and not before.
void Control::takeFocusBack()
{
    QPointer<QWidget> w(m_self);
    QTimer::singleShot(0, m_self, [this, w] {
        if (!w || !w->isVisible() || !w->isEnabled())
            return;
        // The flag is true just while setFocus() delivers its focus events, so code that runs
        // during them can tell this return from a move by the user.
        m_reclaiming = true;
        w->setFocus(Qt::OtherFocusReason);
        m_reclaiming = false;
    });
}

void Control::focusEntered()
{
    guarded(m_self, [this] { doEnter(); });
}

void Control::focusLeft()
{
    guarded(m_self, [this] { doExit(); });
}

// Finds the control that a widget belongs to, starting with the widget itself. The inner line edit
// of an editable ComboBox, for example, is no Control, so the search goes up one parent and
// returns the ComboBox.
Control *controlFor(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (auto *c = dynamic_cast<Control *>(p))
            return c;
        // The window is tested as a Control before the search stops. Going further would lead from
        // a dialog into the window that is its parent.
        if (p->isWindow())
            break;
    }
    return nullptr;
}

void setBounds(QWidget *w, int left, int top, int width, int height)
{
    if (w)
        w->setGeometry(left, top, width, height);
}

namespace {
// Focus changes that are not real ones (the window losing activation, a pop-up) do not count
// as entering or leaving a control.
bool realFocusChange(QFocusEvent *e)
{
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

QString applyCase(const QString &s, CharCase c)
{
    switch (c) {
    case CharCase::Upper: return s.toUpper();
    case CharCase::Lower: return s.toLower();
    case CharCase::Normal: break;
    }
    return s;
}
} // namespace

// Defines both focus handlers of a class. The Qt base runs first, so the widget has finished its
// own focus handling when OnEnter or OnExit is called.
#define UI_FOCUS_EVENTS(Class, Base)                                                    \
    void Class::focusInEvent(QFocusEvent *e)                                            \
    {                                                                                   \
        Base::focusInEvent(e);                                                          \
        if (realFocusChange(e))                                                         \
            focusEntered();                                                             \
    }                                                                                   \
    void Class::focusOutEvent(QFocusEvent *e)                                           \
    {                                                                                   \
        Base::focusOutEvent(e);                                                         \
        if (realFocusChange(e))                                                         \
            focusLeft();                                                                \
    }

// ---- simple controls ------------------------------------------------------------------------

Label::Label(QWidget *parent, const QString &caption) : QLabel(caption, parent), Control(this) {}

void Label::setTransparent(bool on) { setAutoFillBackground(!on); }

// QLabel has no clicked signal, so OnClick fires on the press of the left button, without waiting
// for the release.
void Label::mousePressEvent(QMouseEvent *e)
{
    QLabel::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        guarded(this, [this] { fire(OnClick, this); });
}

void Label::mouseDoubleClickEvent(QMouseEvent *e)
{
    QLabel::mouseDoubleClickEvent(e);
    guarded(this, [this] { fire(OnDblClick, this); });
}

Panel::Panel(QWidget *parent) : QFrame(parent), Control(this) { setBevelOuter(Bevel::Raised); }

void Panel::setCaption(const QString &c)
{
    m_caption = c;
    update();
}

void Panel::setBevelOuter(Bevel b)
{
    m_bevel = b;
    switch (b) {
    case Bevel::None: setFrameStyle(QFrame::NoFrame); break;
    case Bevel::Lowered: setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    case Bevel::Raised: setFrameStyle(QFrame::Panel | QFrame::Raised); break;
    }
}

// The caption is drawn after the frame and centred in contentsRect(), the area inside the bevel,
// so the two do not overlap.
void Panel::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    if (m_caption.isEmpty())
        return;
    QPainter p(this);
    p.drawText(contentsRect(), Qt::AlignCenter, m_caption);
}

void Panel::mousePressEvent(QMouseEvent *e)
{
    QFrame::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        guarded(this, [this] { fire(OnClick, this); });
}

GroupBox::GroupBox(QWidget *parent, const QString &caption) : QGroupBox(caption, parent), Control(this) {}

// ---- Byte limit ---------------------------------------------------------------------------

namespace {

// Keeps a line edit's text within a width in GBK bytes. Whatever is added (a typed key, a paste,
// an input method's text, a text set by the program) is cut from its end, at the caret, until the
// text fits; an edit that does not widen the text (deleting from a text that was already wider
// when the limit was set) always passes.
class ByteWidthValidator : public QValidator {
public:
    ByteWidthValidator(QLineEdit *edit, int maxBytes)
        : QValidator(edit), m_maxBytes(maxBytes), m_last(edit->text())
    {
    }
    void setMaxBytes(int n) { m_maxBytes = n; }

    // The edit calls this after a change, with the new text and caret. With a limit of 4 and the
    // text "ab中" (1 + 1 + 2 bytes), typing x after the a gives "axb中", 5 bytes with the caret at
    // 2. Removing the character before the caret restores "ab中" with the caret at 1, which fits
    // and is accepted.
    State validate(QString &input, int &pos) const override
    {
        const qsizetype before = text::gbkWidth(m_last);
        auto fits = [&](const QString &t) {
            const qsizetype width = text::gbkWidth(t);
            // The second condition lets a text that is already too wide shrink step by step. With
            // a limit of 4 and 6 bytes present, a deletion down to 5 passes; 5 is then the new
            // baseline, so going back to 6 is refused.
            return width <= m_maxBytes || width <= before;
        };
        if (!fits(input)) {
            QString cut = input;
            int caret = qBound(0, pos, int(cut.size()));
            while (caret > 0 && !fits(cut)) {
                // A character outside the basic plane takes two QChars. Both are removed together,
                // as cutting one would leave half a surrogate pair in the text.
                const int n = caret >= 2 && cut[caret - 1].isLowSurrogate() && cut[caret - 2].isHighSurrogate() ? 2 : 1;
                cut.remove(caret - n, n);
                caret -= n;
            }
            // Everything before the caret is gone and the part after it is still too wide, so no
            // cut at the caret can help and the change is rejected as a whole.
            if (!fits(cut))
                return Invalid;
            // The beep is for someone typing; text that the program sets in an edit without focus
            // is cut silently.
            if (auto *edit = qobject_cast<QWidget *>(parent()); edit && edit->hasFocus())
                QApplication::beep();
            input = cut;
            pos = caret;
        }
        // Reached just for accepted text, so a rejected change leaves the old baseline in place.
        m_last = input;
        return Acceptable;
    }

private:
    int m_maxBytes;
    // The last accepted text, against which the next change is measured. It is mutable because
    // QValidator declares validate() const.
    mutable QString m_last;
};

// Sets, changes or removes the byte limit; zero or less means no limit. A new validator takes the
// edit's current text as its baseline, while an existing one keeps its baseline and gets just the
// new number. A null edit is ignored, which lets ComboBox pass lineEdit() without a test.
void applyMaxBytes(QLineEdit *edit, int n)
{
    if (!edit)
        return;
    auto *validator = dynamic_cast<ByteWidthValidator *>(const_cast<QValidator *>(edit->validator()));
    // When the limit is removed, a validator of another type is left where it is, because the cast
    // above yields null for it.
    if (n <= 0) {
        if (validator) {
            edit->setValidator(nullptr);
            delete validator;
        }
        return;
    }
    if (validator)
        validator->setMaxBytes(n);
    else
        edit->setValidator(new ByteWidthValidator(edit, n));
}

} // namespace

// ---- Edit ----------------------------------------------------------------------------------

Edit::Edit(QWidget *parent) : QLineEdit(parent), Control(this)
{
    // 32767 stands for "no limit" here, as it does in setMaxLength(0). The qualified call goes
    // straight to Qt and leaves m_maxLength untouched.
    QLineEdit::setMaxLength(32767);
    // textChanged comes for typing and for setText() alike. A program that wants no OnChange has
    // to use setTextSilently().
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!m_silent)
            guarded(this, [this] { change(); });
    });
}

void Edit::change() { fire(OnChange, this); }

void Edit::setMaxLength(int n)
{
    m_maxLength = n;
    // Qt puts the caret at the end when the limit changes; keep it and the selection.
    const int caret = cursorPosition();
    const int start = hasSelectedText() ? selectionStart() : -1;
    const int length = hasSelectedText() ? int(selectedText().size()) : 0;
    QLineEdit::setMaxLength(n > 0 ? n : 32767);
    // A negative length selects backwards. With characters 2 to 4 selected and the caret at 2,
    // setSelection(5, -3) selects the same three and leaves the caret at 2. If the new limit has
    // cut the text short of the selection's end, the selection is given up and just the caret is
    // restored.
    if (start >= 0 && start + length <= text().size()) {
        // the caret ends where it was: at the selection's start or end
        if (caret == start)
            QLineEdit::setSelection(start + length, -length);
        else
            QLineEdit::setSelection(start, length);
    } else {
        // The caret is held within a text that may have become shorter: from position 6, a limit
        // of 4 brings it to 4.
        setCursorPosition(qMin(caret, int(text().size())));
    }
}

void Edit::setMaxBytes(int n)
{
    m_maxBytes = qMax(0, n);
    applyMaxBytes(this, m_maxBytes);
}

namespace {
// Draws a password edit with the edit's own password character instead of the style's dot.
class PasswordCharStyle : public QProxyStyle {
public:
    explicit PasswordCharStyle(QChar c) : m_char(c) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return m_char.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
private:
    QChar m_char;
};
} // namespace

// A null character shows the text as it is; any other one switches to password mode with that
// character as the mask.
void Edit::setPasswordChar(QChar c)
{
    m_passwordChar = c;
    setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password);
    if (!c.isNull()) {
        auto *charStyle = new PasswordCharStyle(c);
        // QWidget::setStyle() does not take ownership, so the style is made a child of the edit
        // and is deleted along with it.
        charStyle->setParent(this);
        setStyle(charStyle);
    }
}

// Converts the text already present; letters typed afterwards are converted in keyPress().
void Edit::setCharCase(CharCase c)
{
    m_charCase = c;
    if (c != CharCase::Normal)
        setText(applyCase(text(), c));
}

int Edit::selStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }
int Edit::selLength() const { return hasSelectedText() ? int(selectedText().size()) : 0; }
// Moving the caret drops the selection, so the start has to be set before the length:
// setSelStart(2) followed by setSelLength(3) selects characters 2 to 4, and the reverse order ends
// with nothing selected.
void Edit::setSelStart(int pos) { setCursorPosition(pos); }
void Edit::setSelLength(int n) { QLineEdit::setSelection(selStart(), n); }

// setText() emits textChanged before it returns, so the flag needs to be set just for the length
// of this call.
void Edit::setTextSilently(const QString &t)
{
    m_silent = true;
    setText(t);
    m_silent = false;
}

// The case is applied after the handler has run, so OnKeyPress sees the letter as typed, and a
// letter it puts in its place is converted too.
void Edit::keyPress(QChar &key)
{
    Control::keyPress(key);
    if (m_charCase != CharCase::Normal && key.isLetter())
        key = m_charCase == CharCase::Upper ? key.toUpper() : key.toLower();
}

UI_FOCUS_EVENTS(Edit, QLineEdit)

void Edit::mouseDoubleClickEvent(QMouseEvent *e)
{
    QLineEdit::mouseDoubleClickEvent(e);
    guarded(this, [this] { fire(OnDblClick, this); });
}

// ---- Memo ----------------------------------------------------------------------------------

Memo::Memo(QWidget *parent) : QPlainTextEdit(parent), Control(this)
{
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_silent)
            guarded(this, [this] { fire(OnChange, this); });
    });
}

// Replaces the whole text without firing OnChange, which is left for later edits.
void Memo::setText(const QString &t)
{
    m_silent = true;
    setPlainText(t);
    m_silent = false;
}

// An empty memo gives a list with one empty string, not an empty list.
QStringList Memo::lines() const { return toPlainText().split(QLatin1Char('\n')); }

// Once the text has reached m_maxLength, printable keys are turned into QChar(0). Codes below
// 0x20, such as Backspace (8) and Enter (13), still pass, and so does any key while text is
// selected, because typing then replaces the selection.
void Memo::keyPress(QChar &key)
{
    Control::keyPress(key);
    if (m_maxLength > 0 && key.unicode() >= 0x20 && toPlainText().size() >= m_maxLength
        && !textCursor().hasSelection())
        key = QChar(0);
}

UI_FOCUS_EVENTS(Memo, QPlainTextEdit)

// ---- ComboBox -------------------------------------------------------------------------------

ComboBox::ComboBox(QWidget *parent, ComboStyle style) : QComboBox(parent), Control(this), m_style(style)
{
    setEditable(style == ComboStyle::DropDown);
    // Without this, Enter in an editable box would add the typed text to the list.
    setInsertPolicy(QComboBox::NoInsert);
    // OnChange follows the text, whether typed, chosen or set by the program. OnSelect and
    // OnClick, connected below, come from activated, which Qt sends just for a choice made by the
    // user.
    connect(this, &QComboBox::currentTextChanged, this,
            [this] { guarded(this, [this] { fire(OnChange, this); }); });
    connect(this, qOverload<int>(&QComboBox::activated), this,
            [this] { guarded(this, [this] { fire(OnSelect, this); fire(OnClick, this); }); });
}

// Qt makes a new line edit when the box becomes editable and deletes it when it stops being so.
// The text is therefore saved first, and the limits and the read-only state are applied again from
// the members.
void ComboBox::setStyle(ComboStyle s)
{
    if (s == m_style)
        return;
    m_style = s;
    const QString t = currentText();
    setEditable(s == ComboStyle::DropDown);
    if (isEditable()) {
        setEditText(t);
        setMaxLength(m_maxLength);
        setMaxBytes(m_maxBytes);
        setReadOnly(m_readOnly);
    }
}

QStringList ComboBox::items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

// Refilling an editable box keeps what was typed in it. Qt selects the first row when an empty
// list is filled, so that selection is undone before the text is put back; the other way round,
// index -1 would blank the text.
void ComboBox::setItems(const QStringList &items)
{
    const QString t = isEditable() ? currentText() : QString();
    clear();
    addItems(items);
    if (isEditable()) {
        setCurrentIndex(-1);
        setEditText(t);
    }
}

void ComboBox::setText(const QString &t)
{
    if (isEditable()) {
        // Selecting the matching row first makes currentIndex() agree with the text shown.
        const int i = findText(t);
        if (i >= 0)
            setCurrentIndex(i);
        setEditText(t);
    } else {
        // A text that is not in the list gives -1 and so clears the selection.
        setCurrentIndex(findText(t));
    }
}

void ComboBox::setMaxLength(int n)
{
    // A list-only box has no line edit. The value is kept here and applied by setStyle() once
    // there is one, and the same goes for the byte limit and the read-only state.
    m_maxLength = n;
    if (lineEdit())
        lineEdit()->setMaxLength(n > 0 ? n : 32767);
}

void ComboBox::setMaxBytes(int n)
{
    m_maxBytes = qMax(0, n);
    applyMaxBytes(lineEdit(), m_maxBytes);
}

void ComboBox::setReadOnly(bool on)
{
    m_readOnly = on;
    if (lineEdit())
        lineEdit()->setReadOnly(on);
}

int ComboBox::selStart() const
{
    if (!lineEdit())
        return 0;
    return lineEdit()->hasSelectedText() ? lineEdit()->selectionStart() : lineEdit()->cursorPosition();
}

int ComboBox::selLength() const
{
    return lineEdit() && lineEdit()->hasSelectedText() ? int(lineEdit()->selectedText().size()) : 0;
}

// A list-only box has no line edit to lock, so a read-only box drops characters here. Enter (13)
// and Escape (27) are let through.
void ComboBox::keyPress(QChar &key)
{
    Control::keyPress(key);
    if (m_readOnly && key.unicode() != 13 && key.unicode() != 27)
        key = QChar(0);
}

void ComboBox::setColor(Color c)
{
    Control::setColor(c);
    // The line edit is a widget of its own inside the box, so it has to be given the colour
    // separately.
    if (lineEdit())
        setWidgetColor(lineEdit(), c);
}

UI_FOCUS_EVENTS(ComboBox, QComboBox)

// ---- ListBox --------------------------------------------------------------------------------

ListBox::ListBox(QWidget *parent) : QListWidget(parent), Control(this)
{
    connect(this, &QListWidget::itemClicked, this, [this] { guarded(this, [this] { fire(OnClick, this); }); });
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this] { guarded(this, [this] { fire(OnDblClick, this); }); });
    // OnChange follows the current row, whether moved by mouse, keyboard or program, while OnClick
    // above needs a real click on an item.
    connect(this, &QListWidget::currentRowChanged, this,
            [this] { guarded(this, [this] { fire(OnChange, this); }); });
}

QStringList ListBox::items() const
{
    QStringList out;
    for (int i = 0; i < QListWidget::count(); ++i)
        out << item(i)->text();
    return out;
}

void ListBox::setItems(const QStringList &items)
{
    clear();
    addItems(items);
}

UI_FOCUS_EVENTS(ListBox, QListWidget)

// ---- check and radio --------------------------------------------------------------------------

CheckBox::CheckBox(QWidget *parent, const QString &caption) : QCheckBox(caption, parent), Control(this)
{
    // toggled also comes when the program changes the state, so OnClick fires for setChecked() as
    // well, but not when the state stays the same.
    connect(this, &QCheckBox::toggled, this, [this] { guarded(this, [this] { fire(OnClick, this); }); });
}

UI_FOCUS_EVENTS(CheckBox, QCheckBox)

RadioButton::RadioButton(QWidget *parent, const QString &caption) : QRadioButton(caption, parent), Control(this)
{
    // Choosing one button unchecks another, and both send toggled. Just the one that was switched
    // on fires OnClick.
    connect(this, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            guarded(this, [this] { fire(OnClick, this); });
    });
}

UI_FOCUS_EVENTS(RadioButton, QRadioButton)

RadioGroup::RadioGroup(QWidget *parent, const QString &caption)
    : QGroupBox(caption, parent), Control(this), m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            guarded(this, [this] { fire(OnClick, this); });
    });
    // A layout created with the widget as its parent installs itself there; relayout() gets it
    // back through layout().
    new QGridLayout(this);
}

// Old buttons leave the group and the grid when they are deleted. The new ones get their position
// as id, which is what makes checkedId() usable as the item index. The selection is not kept:
// itemIndex() is -1 afterwards.
void RadioGroup::setItems(const QStringList &items)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), this);
        m_group->addButton(b, i);
        m_buttons.append(b);
    }
    relayout();
}

QStringList RadioGroup::items() const
{
    QStringList out;
    for (QRadioButton *b : m_buttons)
        out << b->text();
    return out;
}

int RadioGroup::itemIndex() const { return m_group->checkedId(); }

// A valid index checks that button, which fires OnClick if it was not checked before. Any other
// index, such as -1, clears the selection without firing OnClick.
void RadioGroup::setItemIndex(int i)
{
    if (i >= 0 && i < m_buttons.size()) {
        m_buttons.at(i)->setChecked(true);
    } else if (QAbstractButton *b = m_group->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // for that one call.
        m_group->setExclusive(false);
        b->setChecked(false);
        m_group->setExclusive(true);
    }
}

void RadioGroup::setColumns(int n)
{
    // At least one column is kept, because relayout() divides by this number.
    m_columns = qMax(1, n);
    relayout();
}

QRadioButton *RadioGroup::button(int i) const { return m_buttons.value(i); }

// Fills the grid column by column. Five buttons in two columns need (5 + 2 - 1) / 2 = 3 rows:
// buttons 0 to 2 go into the first column, 3 and 4 into the second.
void RadioGroup::relayout()
{
    auto *grid = static_cast<QGridLayout *>(layout());
    const int rows = (int(m_buttons.size()) + m_columns - 1) / m_columns;
    for (int i = 0; i < m_buttons.size(); ++i)
        grid->addWidget(m_buttons.at(i), rows ? i % rows : 0, rows ? i / rows : 0);
}

// ---- buttons ----------------------------------------------------------------------------------

Button::Button(QWidget *parent, const QString &caption) : QPushButton(caption, parent), Control(this)
{
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press the
    // one with the focus. With this off, setDefault() decides.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        guarded(this, [this] {
            // The handler may delete the button, so the members are read afterwards only if it
            // still exists. As m_modalResult is read after OnClick, the handler can still change
            // it, and 0 leaves the form's result alone.
            QPointer<Button> self(this);
            fire(OnClick, this);
            if (self && m_modalResult != 0)
                if (Form *f = parentForm(this))
                    f->setModalResult(m_modalResult);
        });
    });
}

void Button::setDefault(bool on)
{
    m_default = on;
    QPushButton::setDefault(on);
}

// The picture may be a strip of numGlyphs images side by side, of which the leftmost is used: a
// strip 32 wide with 2 glyphs gives an icon 16 wide. A null picture removes the icon.
void Button::setGlyph(const QPixmap &glyph, int numGlyphs)
{
    if (glyph.isNull()) {
        setIcon(QIcon());
        return;
    }
    const int w = numGlyphs > 1 ? glyph.width() / numGlyphs : glyph.width();
    setIcon(QIcon(glyph.copy(0, 0, w, glyph.height())));
    setIconSize(QSize(w, glyph.height()));
}

void Button::performClick()
{
    if (isEnabled())
        click();
}

UI_FOCUS_EVENTS(Button, QPushButton)

SpeedButton::SpeedButton(QWidget *parent, const QString &caption) : QToolButton(parent), Control(this)
{
    setText(caption);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(this, &QToolButton::clicked, this, [this] { guarded(this, [this] { fire(OnClick, this); }); });
}

// Cuts the first image from a strip in the same way as Button::setGlyph().
void SpeedButton::setGlyph(const QPixmap &glyph, int numGlyphs)
{
    if (glyph.isNull()) {
        setIcon(QIcon());
        return;
    }
    const int w = numGlyphs > 1 ? glyph.width() / numGlyphs : glyph.width();
    setIcon(QIcon(glyph.copy(0, 0, w, glyph.height())));
    setIconSize(QSize(w, glyph.height()));
}

// Qt ignores setChecked() on a button that is not checkable, so the button is made checkable
// first. From then on a click toggles it as well.
void SpeedButton::setDown(bool on)
{
    if (!isCheckable())
        setCheckable(true);
    setChecked(on);
}

void SpeedButton::performClick()
{
    if (isEnabled())
        click();
}

ToolButton::ToolButton(QWidget *parent, const QString &caption) : SpeedButton(parent, caption)
{
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

ToolBar::ToolBar(QWidget *parent) : QFrame(parent), Control(this), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(1);
    // The stretch stays the last entry and pushes the buttons to the left. New entries go in at
    // count() - 1, just before it: with two buttons and the stretch, that is position 2.
    m_layout->addStretch(1);
}

ToolButton *ToolBar::addButton(const QString &caption, const QString &name)
{
    auto *b = new ToolButton(this, caption);
    if (!name.isEmpty())
        b->setObjectName(name);
    m_layout->insertWidget(m_layout->count() - 1, b);
    return b;
}

void ToolBar::addSeparator()
{
    auto *line = new QFrame(this);
    line->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    m_layout->insertWidget(m_layout->count() - 1, line);
}

QList<ToolButton *> ToolBar::buttons() const
{
    // Separators are plain frames, so this search by type leaves them out.
    return findChildren<ToolButton *>(QString(), Qt::FindDirectChildrenOnly);
}

void ToolBar::setShowCaptions(bool on)
{
    for (ToolButton *b : buttons())
        b->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

// ---- menus ------------------------------------------------------------------------------------

MenuItem::MenuItem(const QString &caption, QObject *parent) : QAction(parent)
{
    setCaption(caption);
    connect(this, &QAction::triggered, this, [this] {
        // An item with a submenu of its own does not fire OnClick; just an item without children
        // does.
        if (m_items.isEmpty())
            guarded(this, [this] { fire(OnClick, this); });
    });
}

// A caption of "-" makes the item a separator, drawn as a line without text.
void MenuItem::setCaption(const QString &c)
{
    const bool separator = c == QLatin1String("-");
    setSeparator(separator);
    setText(separator ? QString() : c);
}

QString MenuItem::caption() const
{
    // Qt holds no text for a separator, so the dash is given back here and caption() returns what
    // setCaption() was given.
    return isSeparator() ? QStringLiteral("-") : text();
}

MenuItem *MenuItem::add(const QString &caption, const QString &name)
{
    auto *item = new MenuItem(caption, this);
    if (!name.isEmpty())
        item->setObjectName(name);
    add(item);
    return item;
}

void MenuItem::add(MenuItem *item) { insert(count(), item); }

// Puts an item at a position and keeps m_items and the QMenu in the same order. The index is
// clamped: with three items, -1 inserts at the front and 99 appends. The item becomes a child of
// this one and is deleted with it; a null item is ignored.
void MenuItem::insert(int index, MenuItem *item)
{
    if (!item)
        return;
    // The submenu is created with the first child, so an item without children never gets one. A
    // QAction cannot be the parent of a widget, so the menu's deletion is tied to the destroyed
    // signal instead.
    if (!m_menu) {
        m_menu = new QMenu();
        connect(this, &QObject::destroyed, m_menu, &QObject::deleteLater);
        setMenu(m_menu);
    }
    if (item->parent() != this)
        item->setParent(this);
    index = qBound(0, index, count());
    QAction *before = index < m_items.size() ? m_items.at(index) : nullptr;
    m_menu->insertAction(before, item);
    m_items.insert(index, item);
    item->m_parentItem = this;
    // An item deleted from elsewhere is taken out of m_items by this connection, so the list keeps
    // no dangling pointer.
    connect(item, &QObject::destroyed, this, &MenuItem::itemDestroyed, Qt::UniqueConnection);
}

// Takes the item out without deleting it. It is still a QObject child of this one, so it is
// deleted with it unless it gets another parent. An item that is not in the list is ignored.
void MenuItem::remove(MenuItem *item)
{
    if (!m_items.removeOne(item))
        return;
    m_menu->removeAction(item);
    item->m_parentItem = nullptr;
    disconnect(item, &QObject::destroyed, this, &MenuItem::itemDestroyed);
}

void MenuItem::clear()
{
    // remove() shrinks m_items, so the loop runs over a copy.
    const QList<MenuItem *> items = m_items;
    for (MenuItem *i : items) {
        remove(i);
        delete i;
    }
}

QList<MenuItem *> MenuItem::items() const { return m_items; }

// Gives -1 for an item without a parent item, which includes the top-level items of MainMenu and
// PopupMenu, as their add() sets none.
int MenuItem::menuIndex() const { return m_parentItem ? int(m_parentItem->m_items.indexOf(const_cast<MenuItem *>(this))) : -1; }

void MenuItem::click() { trigger(); }

// By the time destroyed is sent, the MenuItem part of the object is gone, so it is compared by
// address and not used.
void MenuItem::itemDestroyed(QObject *o)
{
    for (int i = 0; i < m_items.size(); ++i)
        if (static_cast<QObject *>(m_items.at(i)) == o) {
            m_items.removeAt(i);
            return;
        }
}

MainMenu::MainMenu(QWidget *parent) : QMenuBar(parent) { ownByParentForm(this, parent); }

MenuItem *MainMenu::add(const QString &caption, const QString &name)
{
    auto *item = new MenuItem(caption, this);
    if (!name.isEmpty())
        item->setObjectName(name);
    addAction(item);
    m_items.append(item);
    return item;
}

PopupMenu::PopupMenu(QWidget *parent) : QMenu(parent) { ownByParentForm(this, parent); }

MenuItem *PopupMenu::add(const QString &caption, const QString &name)
{
    auto *item = new MenuItem(caption, this);
    if (!name.isEmpty())
        item->setObjectName(name);
    addAction(item);
    m_items.append(item);
    return item;
}

// ---- pages, status, image, timer, tree, calendar -----------------------------------------

PageControl::PageControl(QWidget *parent) : QTabWidget(parent), Control(this)
{
    // The tab bar handles clicks itself, so its events are filtered to ask OnChanging before the
    // page changes.
    tabBar()->installEventFilter(this);
    connect(this, &QTabWidget::currentChanged, this, [this] { guarded(this, [this] { fire(OnChange, this); }); });
}

QWidget *PageControl::addPage(const QString &caption, const QString &name)
{
    // The page is a plain QWidget and does not register with the form, so components() does not
    // list it.
    auto *page = new QWidget(this);
    if (!name.isEmpty())
        page->setObjectName(name);
    addTab(page, caption);
    return page;
}

// Asks OnChanging whether the page may change. The current page, or -1 from a click beside the
// tabs, needs no question. A handler refuses by setting allow to false, and a handler that
// guarded() reports as failed counts as a refusal.
bool PageControl::askChange(int to)
{
    if (to == currentIndex() || to < 0)
        return true;
    bool allow = true;
    if (OnChanging && !guarded(this, [&] { OnChanging(this, allow); }))
        allow = false;
    return allow;
}

// Returns false if OnChanging refused. Calling setCurrentIndex() directly changes the page without
// asking.
bool PageControl::setActivePageIndex(int i)
{
    if (!askChange(i))
        return false;
    setCurrentIndex(i);
    return true;
}

bool PageControl::eventFilter(QObject *o, QEvent *e)
{
    if (o == tabBar()) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(e);
            const int to = tabBar()->tabAt(me->position().toPoint());
            // Swallowing the press keeps the tab bar on the old page; an allowed press goes on to
            // Qt, which makes the change.
            if (!askChange(to))
                return true;
        } else if (e->type() == QEvent::KeyPress || e->type() == QEvent::Wheel) {
            return true;   // pages change by click or by program, where the guard is asked
        }
    }
    return QTabWidget::eventFilter(o, e);
}

StatusBar::StatusBar(QWidget *parent) : QStatusBar(parent) { ownByParentForm(this, parent); }

// Adds or deletes labels at the end until there are n. The width applies to the new labels; those
// already there keep theirs.
void StatusBar::setPanelCount(int n, int width)
{
    while (m_panels.size() > n)
        delete m_panels.takeLast();
    while (m_panels.size() < n) {
        auto *l = new QLabel(this);
        l->setMinimumWidth(width);
        addWidget(l);
        m_panels.append(l);
    }
}

void StatusBar::setPanelText(int i, const QString &text)
{
    // Writing past the last panel creates the ones in between: index 3 with one panel present
    // makes four. Reading past the end in panelText() gives an empty string and creates nothing.
    if (i >= m_panels.size())
        setPanelCount(i + 1);
    m_panels.at(i)->setText(text);
}

QString StatusBar::panelText(int i) const { return i < m_panels.size() ? m_panels.at(i)->text() : QString(); }

Image::Image(QWidget *parent) : QLabel(parent), Control(this) {}

void Image::setPicture(const QPixmap &p)
{
    m_picture = p;
    update();
}

bool Image::loadFromFile(const QString &file)
{
    // Loading into a local first means that a file that cannot be read leaves the present picture
    // in place.
    QPixmap p;
    if (!p.load(file))
        return false;
    setPicture(p);
    return true;
}

void Image::setStretch(bool on)
{
    m_stretch = on;
    update();
}

void Image::setCenter(bool on)
{
    m_center = on;
    update();
}

void Image::clear()
{
    m_picture = QPixmap();
    update();
}

// QLabel's own painting is not called, so the picture held here is drawn instead of any label
// content.
void Image::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (autoFillBackground())
        p.fillRect(rect(), palette().color(QPalette::Window));
    if (m_picture.isNull())
        return;
    // Stretching fills the whole widget without keeping the proportions, and it takes precedence
    // over centring.
    if (m_stretch) {
        p.drawPixmap(rect(), m_picture);
        return;
    }
    QPoint at(0, 0);
    // A picture 40 wide in a widget 100 wide starts at x = 30. With the sizes swapped it starts at
    // -30, so it is cropped equally on both sides.
    if (m_center)
        at = QPoint((width() - m_picture.width()) / 2, (height() - m_picture.height()) / 2);
    p.drawPixmap(at, m_picture);
}

void Image::mousePressEvent(QMouseEvent *e)
{
    QLabel::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        guarded(this, [this] { fire(OnClick, this); });
}

void Image::mouseDoubleClickEvent(QMouseEvent *e)
{
    QLabel::mouseDoubleClickEvent(e);
    guarded(this, [this] { fire(OnDblClick, this); });
}

Timer::Timer(QObject *parent) : QTimer(parent)
{
    ownByParentForm(this, parent);
    connect(this, &QTimer::timeout, this, [this] { guarded(this, [this] { fire(OnTimer, this); }); });
}

// Enabling a timer that is already running starts its interval again from zero.
void Timer::setEnabled(bool on)
{
    if (on)
        start();
    else
        stop();
}

TreeView::TreeView(QWidget *parent) : QTreeWidget(parent), Control(this)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt sends itemExpanded after the node has opened, so a refusal closes it again. OnExpanding
    // can also add the child nodes at this point.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) {
        if (!OnExpanding)
            return;
        bool allow = true;
        if (!guarded(this, [&] { OnExpanding(this, node, allow); }) || !allow)
            node->setExpanded(false);
    });
    // The node is null when no item is current any more, so OnChangeNode has to expect that.
    // OnChange follows it in the same guarded call.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        guarded(this, [&] {
            if (OnChangeNode)
                OnChangeNode(this, node);
            fire(OnChange, this);
        });
    });
    connect(this, &QTreeWidget::itemClicked, this, [this] { guarded(this, [this] { fire(OnClick, this); }); });
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this] { guarded(this, [this] { fire(OnDblClick, this); }); });
}

QTreeWidgetItem *TreeView::addNode(QTreeWidgetItem *parentNode, const QString &text, void *data)
{
    auto *node = parentNode ? new QTreeWidgetItem(parentNode) : new QTreeWidgetItem(this);
    node->setText(0, text);
    setNodeData(node, data);
    return node;
}

// The pointer is stored as an integer in the item's user data. The tree does not own what it
// points to, so the caller keeps it alive and frees it.
void TreeView::setNodeData(QTreeWidgetItem *node, void *data)
{
    if (node)
        node->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
}

void *TreeView::nodeData(const QTreeWidgetItem *node)
{
    return node ? reinterpret_cast<void *>(node->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// Counts the ancestors: a top-level node is 0, its child 1, and a null node gives -1.
int TreeView::level(const QTreeWidgetItem *node)
{
    int l = -1;
    for (const QTreeWidgetItem *n = node; n; n = n->parent())
        ++l;
    return l;
}

void TreeView::setReadOnly(bool on)
{
    m_readOnly = on;
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers : QAbstractItemView::EditKeyPressed);
}

void TreeView::clearNodes() { clear(); }

UI_FOCUS_EVENTS(TreeView, QTreeWidget)

MonthCalendar::MonthCalendar(QWidget *parent) : QCalendarWidget(parent), Control(this)
{
    // selectionChanged also comes when the program sets another date, while clicked, connected
    // below, needs a mouse click on a day.
    connect(this, &QCalendarWidget::selectionChanged, this,
            [this] { guarded(this, [this] { fire(OnChange, this); }); });
    connect(this, &QCalendarWidget::clicked, this, [this] { guarded(this, [this] { fire(OnClick, this); }); });
}

} // namespace ui
