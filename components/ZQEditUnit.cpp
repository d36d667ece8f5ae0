/*
 * Gives list, combo and edit controls a focus colour, a typed-key filter and input-method
 * handling, and builds an edit with a button inside its right edge. Each control's enter, exit and
 * key-press overrides call the shared steps of TZQEditFamily, which reaches the control through
 * m_control and its length limit through two virtual functions. The key path runs from keyPress
 * through filterKey to the plain function FilterEditKey, and the resulting code goes on to the
 * base class. Two file-level variables hold the server rules and the remembered input-method name
 * for the whole program. The server switch must be set before controls are built, because their
 * constructor reads it.
 */
#include "components/ZQEditUnit.h"

#include "platform/text/Gbk.h"
#include "platform/ui/Form.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QStyle>



namespace {

// Read at construction and again at entry, exit and key filtering: a control built before the
// switch keeps its input-method mode but follows the other server rules from then on.
bool g_serverRules = false;
QString g_serverImeName;     // the file server remembers one input-method name for the program

bool isDigit(int k) { return k >= '0' && k <= '9'; }
bool commonAccepted(int k) { return k == 8 || k == 13 || k == 35 || k == 36 || k == 37 || k == 39; }

} // namespace

// ---------------------------------------------------------------------------------------------

int FilterEditKey(TEditTypes type, int key, const QString &text, int selStart, int selLength,
                  int &maxLength, QChar decimalSeparator, bool timeRule)
{
    // False only when a non-empty selection starts at position 0; the integer and decimal cases
    // then pass the key on unchecked. With "-5" fully selected, a new '-' is therefore not refused
    // as a second minus.
    const bool selectionRule = selLength == 0 || selStart != 0;
    switch (type) {
    case etString:
    case etPhone:
        return key;
    case etTime:
        if (!timeRule)
            return key;
        return (commonAccepted(key) || isDigit(key) || key == ':') ? key : RejectedKey;
    case etInteger: {
        if (!selectionRule)
            return key;
        const bool hasMinus = text.contains(QLatin1Char('-'));
        // Eleven characters hold a sign and ten digits, as in "-2147483648". Only an unlimited
        // edit (0) gets this limit; one already set is kept.
        if ((hasMinus || key == '-') && maxLength == 0)
            maxLength = 11;
        // Esc (27) is not in the accepted set, so it also becomes 15 here; filterKeyPress relies
        // on that change to notice an Esc the control will not see.
        if (!(commonAccepted(key) || key == '-' || isDigit(key)))
            return RejectedKey;
        if (key == '-' && hasMinus)
            return RejectedKey;
        return key;
    }
    case etFloat: {
        if (!selectionRule)
            return key;
        if (!(commonAccepted(key) || key == ',' || key == '-' || key == '.' || isDigit(key)))
            return RejectedKey;
        if (key == '-' && text.contains(QLatin1Char('-')))
            return RejectedKey;
        // Either sign counts as the one separator allowed: with "1,5" in the text a '.' is
        // rejected, while ',' typed into "15" returns '.' where the system uses a point.
        if (key == ',' || key == '.') {
            if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('.')))
                return RejectedKey;
            return decimalSeparator.unicode();
        }
        return key;
    }
    case etDate:
        return (commonAccepted(key) || key == '-' || key == '/' || isDigit(key)) ? key : RejectedKey;
    }
    return key;
}

// Asks the system locale on each call and takes the first character of its separator, falling back
// to '.' when the locale gives none.
QChar DecimalSeparator()
{
    const QString d = QLocale::system().decimalPoint();
    return d.isEmpty() ? QLatin1Char('.') : d.at(0);
}

// Builds the virtual-key code first and then adds the modifier bits. Ctrl+F5 gives 0x70 + 4 =
// 0x74, and with scCtrl 0x4074. Modifiers other than Shift, Ctrl and Alt are ignored, so a keypad
// key compares equal to its main counterpart.
int ShortCutOf(int k, Qt::KeyboardModifiers shift)
{
    int vk = 0;
    if (k >= Qt::Key_A && k <= Qt::Key_Z) vk = 'A' + (k - Qt::Key_A);
    else if (k >= Qt::Key_0 && k <= Qt::Key_9) vk = '0' + (k - Qt::Key_0);
    else if (k >= Qt::Key_F1 && k <= Qt::Key_F24) vk = 0x70 + (k - Qt::Key_F1);
    else {
        switch (k) {
        case Qt::Key_Left: vk = 0x25; break;
        case Qt::Key_Up: vk = 0x26; break;
        case Qt::Key_Right: vk = 0x27; break;
        case Qt::Key_Down: vk = 0x28; break;
        // Main and keypad Enter share one code, so a shortcut on Enter answers to both.
        case Qt::Key_Return:
        case Qt::Key_Enter: vk = 0x0D; break;
        case Qt::Key_Escape: vk = 0x1B; break;
        case Qt::Key_Space: vk = 0x20; break;
        case Qt::Key_Backspace: vk = 0x08; break;
        case Qt::Key_Tab: vk = 0x09; break;
        case Qt::Key_Insert: vk = 0x2D; break;
        case Qt::Key_Delete: vk = 0x2E; break;
        case Qt::Key_Home: vk = 0x24; break;
        case Qt::Key_End: vk = 0x23; break;
        case Qt::Key_PageUp: vk = 0x21; break;
        case Qt::Key_PageDown: vk = 0x22; break;
        default: return 0;
        }
    }
    int sc = vk;
    if (shift & Qt::ShiftModifier) sc |= scShift;
    if (shift & Qt::ControlModifier) sc |= scCtrl;
    if (shift & Qt::AltModifier) sc |= scAlt;
    return sc;
}

void OfferDialogKey(QWidget *control, int key)
{
    ui::Form *form = ui::parentForm(control);
    if (!form)
        return;
    // Any key other than 13 is treated as Esc. A missing, disabled or hidden button leaves the
    // offer unanswered, and the caller is not told.
    ui::Button *b = key == 13 ? form->defaultButton() : form->cancelButton();
    if (b && b->isEnabled() && b->isVisible())
        b->performClick();
}

void SetMaxLengthKeepCaret(ui::Edit *edit, int n)
{
    // All three are read before the limit changes, because that call disturbs them. The caret is
    // set only when nothing was selected, since setting it would clear a selection; a restored
    // selection ends with the caret on its right.
    const int start = edit->selStart(), length = edit->selLength(), caret = edit->cursorPosition();
    edit->setMaxLength(n);
    if (length > 0)
        edit->setSelection(start, length);
    else
        edit->setCursorPosition(caret);
}

void DataFieldKeyDown(dbui::FieldDataLink &link, int &key, Qt::KeyboardModifiers shift)
{
    // Covers the edits that DataFieldKeyPressed does not: it lets code 127 through untouched, and
    // Insert has no printable code.
    if (key == Qt::Key_Delete || (key == Qt::Key_Insert && (shift & Qt::ShiftModifier)))
        if (!link.edit())
            key = 0;
}

void DataFieldKeyPressed(ui::Edit *edit, dbui::FieldDataLink &link, QChar &key,
                         const std::function<void()> &selectAllIfDirect)
{
    const int k = key.unicode();
    db::Field *f = link.field();
    if (k >= 32 && k != 127 && f) {
        // The selection is taken out first because the typed character replaces it, so a full
        // field still accepts a key typed over selected text.
        QString rest = edit->text();
        if (edit->hasSelectedText())
            rest.remove(edit->selectionStart(), edit->selectedText().size());
        // Width counts in GBK bytes, not characters: in a string field of size 10, a two-byte
        // Chinese character fits after 8 bytes of text but not after 9. Other field types and a
        // size of 0 or less have no width check.
        const bool fits = f->dataType() != db::ftString || f->size() <= 0 ||
                          text::gbkWidth(rest + key) <= f->size();
        if (!f->isValidChar(key) || !fits) {
            QApplication::beep();
            key = QChar(0);
            return;
        }
    }
    // Backspace, Ctrl+V (22), Ctrl+X (24) and printable characters change the text, so they need
    // the dataset in edit. Codes such as Ctrl+C (3) or the rejected 15 pass without starting an
    // edit.
    if (k == 8 || k == 22 || k == 24 || (k >= 32 && k != 127)) {
        if (!link.edit())
            key = QChar(0);
        return;
    }
    if (k == 27) {
        // The field is read again before selecting, so the selection covers the restored text and
        // not the abandoned one.
        link.reset();
        selectAllIfDirect();
        key = QChar(0);
    }
}

void SetServerEditRules(bool on) { g_serverRules = on; }
bool ServerEditRules() { return g_serverRules; }

// ---------------------------------------------------------------------------------------------
// The family's shared steps.

TZQEditFamily::TZQEditFamily(ui::Control *control) : m_control(control)
{
    // The control base is listed before this one in each family class, so its colour and widget
    // exist here. The length functions are still pure virtual at this point and must not be called
    // from this constructor.
    ColorNotOnFocus = control->color();
    ui::setImeName(control->widget(), QString());
    if (g_serverRules)
        ui::setImeMode(control->widget(), ui::ImeMode::Close);
}

QString TZQEditFamily::ImeName() const { return ui::imeName(m_control->widget()); }
void TZQEditFamily::SetImeName(const QString &name) { ui::setImeName(m_control->widget(), name); }
ui::ImeMode TZQEditFamily::ImeMode() const { return ui::imeMode(m_control->widget()); }
void TZQEditFamily::SetImeMode(ui::ImeMode mode) { ui::setImeMode(m_control->widget(), mode); }

void TZQEditFamily::enterMaxLength()
{
    // A decimal edit gets 16 only when it has no limit, while a date edit is set to 10, the length
    // of "2024-01-31", on each entry whatever it had. Integer edits get their limit later, in the
    // key filter.
    if (EditType == etFloat && familyMaxLength() == 0)
        setFamilyMaxLength(16);
    else if (EditType == etDate)
        setFamilyMaxLength(10);
}

void TZQEditFamily::enterColour()
{
    if (FocusColorChange) {
        // Saved anew on each entry, so a colour given while the control was out of focus comes
        // back on exit. A colour given during focus is overwritten by exitColour.
        ColorNotOnFocus = m_control->color();
        m_control->setColor(ColorOnFocus);
    }
}

void TZQEditFamily::exitColour()
{
    // The flag should not change between entry and exit: switched off in between, the focus colour
    // stays on the control.
    if (FocusColorChange)
        m_control->setColor(ColorNotOnFocus);
}

void TZQEditFamily::enterInputMethod(bool textRuleAlways)
{
    // Time and phone edits count as text here, unlike in serverEnter, where only etString keeps
    // the input method.
    const bool typed = !textRuleAlways && (EditType == etInteger || EditType == etFloat || EditType == etDate);
    ui::enterInputMethod(m_control->widget(), typed);
}

void TZQEditFamily::serverEnter()
{
    QWidget *w = m_control->widget();
    // A string edit takes over the name left by the last string edit that ran serverExit, which
    // lets the user's choice follow from edit to edit. Its input method still stays off when the
    // control's own mode is Disable.
    if (EditType == etString) {
        SetImeName(g_serverImeName);
        w->setAttribute(Qt::WA_InputMethodEnabled, ImeMode() != ui::ImeMode::Disable);
    } else {
        SetImeName(QString());
        w->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
}

void TZQEditFamily::serverExit()
{
    if (EditType == etString)
        g_serverImeName = ImeName();
}

int TZQEditFamily::filterKey(int key, const QString &text, int selStart, int selLength)
{
    // The filter works on a copy, and the control is written only when the limit really changed,
    // because setting it disturbs the caret. The limit may rise even for a key that is then
    // rejected.
    int maxLength = familyMaxLength();
    const int result = FilterEditKey(EditType, key, text, selStart, selLength, maxLength,
                                     DecimalSeparator(), g_serverRules);
    if (maxLength != familyMaxLength())
        setFamilyMaxLength(maxLength);
    return result;
}

void TZQEditFamily::enterEdit(const std::function<void()> &base, bool maxLengthStep, bool textRuleAlways)
{
    if (maxLengthStep)
        enterMaxLength();
    enterColour();
    // Under the server rules the input method is set after the control's own step, so the server's
    // setting is the last one applied; otherwise it is set before that step.
    if (g_serverRules) {
        base();
        serverEnter();
        return;
    }
    enterInputMethod(textRuleAlways);
    base();
}

void TZQEditFamily::exitEdit(const std::function<void()> &base)
{
    // The colour goes back first, so whatever the control's exit step runs already finds the
    // normal colour.
    exitColour();
    base();
    if (g_serverRules)
        serverExit();
}

bool TZQEditFamily::filterKeyPress(QChar &key, const QString &text, int selStart, int selLength, bool filter)
{
    // The typed code is kept because the filter overwrites key. In an integer edit 27 becomes 15:
    // the cancel button is clicked and 15 still goes on to the control. In a string edit 27 stays
    // 27 and nothing is offered here.
    const int typed = key.unicode();
    if (filter)
        key = QChar(filterKey(typed, text, selStart, selLength));
    // The form's cancel button answers Esc before the character arrives, whatever the filter
    // makes of it.
    if (typed == 27 && key.unicode() != 27)
        OfferDialogKey(m_control->widget(), 27);
    return key.unicode() != 0;
}

// ---------------------------------------------------------------------------------------------

TZQListBox::TZQListBox(QWidget *parent) : ui::ListBox(parent), TZQEditFamily(this) {}

void TZQListBox::doEnter()
{
    // A list box has no typed text, so of the entry steps only the colour applies.
    enterColour();
    ui::ListBox::doEnter();
}

void TZQListBox::doExit()
{
    exitColour();
    ui::ListBox::doExit();
}

// ---------------------------------------------------------------------------------------------

TZQComboBox::TZQComboBox(QWidget *parent, ui::ComboStyle style)
    : ui::ComboBox(parent, style), TZQEditFamily(this)
{
}

void TZQComboBox::doEnter()
{
    // The qualified call bypasses virtual dispatch; a plain doEnter() in the lambda would come
    // back here and recurse without end.
    enterEdit([this] { ui::ComboBox::doEnter(); });
}

void TZQComboBox::doExit()
{
    exitEdit([this] { ui::ComboBox::doExit(); });
}

void TZQComboBox::keyPress(QChar &key)
{
    // A rejected key still reaches the base class as 15; only a code of 0 is held back.
    if (filterKeyPress(key, text(), selStart(), selLength()))
        ui::ComboBox::keyPress(key);
}

// ---------------------------------------------------------------------------------------------

TZQEdit::TZQEdit(QWidget *parent) : ui::Edit(parent), TZQEditFamily(this) {}

void TZQEdit::doEnter()
{
    enterEdit([this] { ui::Edit::doEnter(); }, m_maxLengthStep, m_textImeRuleAlways);
}

void TZQEdit::doExit()
{
    exitEdit([this] { ui::Edit::doExit(); });
}

void TZQEdit::keyPress(QChar &key)
{
    if (filterKeyPress(key, text(), selStart(), selLength(), m_filterKeys))
        ui::Edit::keyPress(key);
}

TZQMEdit::TZQMEdit(QWidget *parent) : TZQEdit(parent)
{
    // The inherited enter and key-press steps read these flags, so the mask edit needs no
    // overrides. With the filter off, EditType no longer affects its keys.
    m_filterKeys = false;
    m_maxLengthStep = false;
    m_textImeRuleAlways = true;
}

// ---------------------------------------------------------------------------------------------
// Data-aware members.

TZQDBEdit::TZQDBEdit(QWidget *parent) : dbui::DBEdit(parent), TZQEditFamily(this) {}

void TZQDBEdit::doEnter()
{
    enterEdit([this] { dbui::DBEdit::doEnter(); });
}

void TZQDBEdit::doExit()
{
    // Runs the colour step alone, so an input-method name chosen in this edit is not stored for
    // the next string edit.
    exitColour();
    dbui::DBEdit::doExit();
}

void TZQDBEdit::keyPress(QChar &key)
{
    if (filterKeyPress(key, text(), selStart(), selLength()))
        dbui::DBEdit::keyPress(key);
}

TZQDBComboBox::TZQDBComboBox(QWidget *parent, ui::ComboStyle style)
    : dbui::DBComboBox(parent, style), TZQEditFamily(this)
{
}

void TZQDBComboBox::doEnter()
{
    // The steps are called one by one instead of through enterEdit, so the server's input-method
    // rules do not apply on entry here; its time rule still does, through filterKey.
    enterMaxLength();
    enterColour();
    enterInputMethod(false);
    dbui::DBComboBox::doEnter();
}

void TZQDBComboBox::doExit()
{
    exitColour();
    dbui::DBComboBox::doExit();
}

void TZQDBComboBox::keyPress(QChar &key)
{
    if (filterKeyPress(key, text(), selStart(), selLength()))
        dbui::DBComboBox::keyPress(key);
}

TZQDBLookupListBox::TZQDBLookupListBox(QWidget *parent) : dbui::DBLookupListBox(parent), TZQEditFamily(this) {}

void TZQDBLookupListBox::doEnter()
{
    enterColour();
    dbui::DBLookupListBox::doEnter();
}

void TZQDBLookupListBox::doExit()
{
    exitColour();
    dbui::DBLookupListBox::doExit();
}

TZQDBLookupComboBox::TZQDBLookupComboBox(QWidget *parent) : dbui::DBLookupComboBox(parent), TZQEditFamily(this) {}

void TZQDBLookupComboBox::doEnter()
{
    enterColour();
    // True selects the text rule whatever EditType says.
    enterInputMethod(true);
    dbui::DBLookupComboBox::doEnter();
}

void TZQDBLookupComboBox::doExit()
{
    exitColour();
    dbui::DBLookupComboBox::doExit();
}

// ---------------------------------------------------------------------------------------------
// TEditButton

TEditButton::TEditButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(false);
    // A click must not take the focus from the edit: that would run its exit step, which in the
    // data-bound variant writes the field.
    setFocusPolicy(Qt::NoFocus);
    if (parent)
        setToolTipDuration(parent->toolTipDuration());
}

void TEditButton::paintEvent(QPaintEvent *e)
{
    // The base paints first, then two lines cover the left edge: one in the button colour over the
    // full height, then a lighter one a pixel shorter at each end.
    QToolButton::paintEvent(e);
    QPainter p(this);
    p.setPen(palette().color(QPalette::Button));
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(1, 1, 1, height() - 2);
}

// ---------------------------------------------------------------------------------------------
// TZQCustomComboEdit

TZQCustomComboEdit::TZQCustomComboEdit(QWidget *parent) : ui::Edit(parent), TZQEditFamily(this)
{
    m_container = new QWidget(this);
    m_container->resize(21, 17);
    m_button = new TEditButton(m_container);
    m_button->setGeometry(0, 0, 21, 17);
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QToolButton::clicked, this, [this] { DoButtonClick(); });
    resize(121, 21);
    // Up to here SetButtonWidth would only resize the two widgets; from now on it also checks the
    // width against the edit and places the button.
    m_creating = false;
    PlaceButton();
}

TZQCustomComboEdit::~TZQCustomComboEdit()
{
    // The button is a child and is deleted later, by the QWidget destructor. Cutting the
    // connection first keeps a late click from calling into an edit that is already partly
    // destroyed.
    disconnect(m_button, nullptr, this, nullptr);
}

bool TZQCustomComboEdit::ButtonEnabled() const { return m_button->isEnabled(); }

void TZQCustomComboEdit::SetButtonEnabled(bool on)
{
    m_button->setEnabled(on);
    // A disabled button is collapsed to width 0, which hands its space to the text. Enabling
    // restores m_savedButtonWidth, not the width the button had just before.
    if (ButtonVisible) {
        if (on) {
            m_button->setEnabled(true);
            SetButtonWidth(m_savedButtonWidth);
        } else {
            SetButtonWidth(0);
            m_button->setEnabled(false);
        }
        PlaceButton();
    } else {
        SetButtonWidth(m_savedButtonWidth);
    }
}

int TZQCustomComboEdit::ButtonWidth() const { return m_button->width(); }

void TZQCustomComboEdit::SetButtonWidth(int w)
{
    if (w == ButtonWidth())
        return;
    m_container->setVisible(w > 1);
    if (m_creating) {
        m_container->resize(w, m_container->height());
        m_button->resize(w, m_button->height());
    } else {
        const int border = m_borderStyle == bsNone ? 0 : (m_ctl3D ? 2 : 1);
        const int clientWidth = width() - 2 * border;
        // A button as wide as the inside of the edit would leave no room for text. With a
        // 121-pixel edit and a 3D border the inside is 117, so 116 is accepted and 117 refused.
        if (w >= clientWidth)
            return;
        m_button->resize(w, m_button->height());
        PlaceButton();
    }
    // The ellipsis is drawn to fit the button, so a new width needs a new picture; a custom
    // picture is left as it is.
    RecreateGlyph();
}

QString TZQCustomComboEdit::ButtonCaption() const { return m_button->text(); }
void TZQCustomComboEdit::SetButtonCaption(const QString &s) { m_button->setText(s); }
QString TZQCustomComboEdit::ButtonHint() const { return m_button->toolTip(); }
void TZQCustomComboEdit::SetButtonHint(const QString &s) { m_button->setToolTip(s); }

namespace {
// The first picture of a glyph strip of `count` states.
QIcon glyphIcon(const QPixmap &glyph, int count)
{
    if (glyph.isNull())
        return {};
    // At least one picture is assumed, which avoids dividing by zero. A 32-pixel strip of two
    // gives columns 0 to 15 for the normal state and 16 to 31 for the disabled one; further
    // pictures are not used.
    const int n = qMax(1, count);
    const int w = glyph.width() / n;
    QIcon icon(glyph.copy(0, 0, w, glyph.height()));
    if (n >= 2)
        icon.addPixmap(glyph.copy(w, 0, w, glyph.height()), QIcon::Disabled);
    return icon;
}
}

void TZQCustomComboEdit::SetGlyph(const QPixmap &g)
{
    m_glyph = g;
    // Giving a picture switches the kind to custom, so RecreateGlyph will not replace it. The icon
    // size follows from the picture count in force at this call.
    m_glyphKind = gkCustom;
    m_button->setIcon(glyphIcon(m_glyph, m_numGlyphs));
    if (!g.isNull())
        m_button->setIconSize(QSize(g.width() / qMax(1, m_numGlyphs), g.height()));
}

void TZQCustomComboEdit::SetNumGlyphs(int n)
{
    // Only a custom picture takes the caller's count, held within 1 to 4 (0 becomes 1, 9 becomes
    // 4); the built-in kinds keep their own.
    switch (m_glyphKind) {
    case gkDropDown:
    case gkEllipsis: m_numGlyphs = 1; break;
    case gkDefault: m_numGlyphs = m_defaultGlyphCount; break;
    case gkCustom: m_numGlyphs = qBound(1, n, 4); break;
    }
    m_button->setIcon(glyphIcon(m_glyph, m_numGlyphs));
}

void TZQCustomComboEdit::SetGlyphKind(TGlyphKind kind)
{
    if (kind == m_glyphKind)
        return;
    m_glyphKind = kind;
    if (kind == gkCustom && m_loading)
        m_glyph = QPixmap();
    RecreateGlyph();
    // A default picture can only widen the button: one 24 pixels wide asks for 24 + 6 = 30 and
    // beats 21, while a smaller one changes nothing. A null picture leaves the width alone.
    if (kind == gkDefault && !m_glyph.isNull())
        SetButtonWidth(qMax(m_glyph.width() / qMax(1, m_numGlyphs) + 6, ButtonWidth()));
    else if (kind == gkDropDown)
        SetButtonWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
}

void TZQCustomComboEdit::RecreateGlyph()
{
    switch (m_glyphKind) {
    case gkDefault:
        m_glyph = GetDefaultGlyph();
        m_numGlyphs = m_defaultGlyphCount;
        break;
    case gkDropDown:
        m_glyph = style()->standardIcon(QStyle::SP_ArrowDown).pixmap(12, 12);
        m_numGlyphs = 1;
        break;
    case gkEllipsis:
        m_glyph = QPixmap::fromImage(CreateEllipsisGlyph().toImage());
        m_numGlyphs = 1;
        break;
    case gkCustom:
        return;
    }
    m_button->setIcon(glyphIcon(m_glyph, m_numGlyphs));
    if (!m_glyph.isNull())
        m_button->setIconSize(m_glyph.size() / 1);
}

QBitmap TZQCustomComboEdit::CreateEllipsisGlyph() const
{
    // For a 21-pixel button w is 15, the gap (15 - 6) / 2 = 4 is cut to 3, and x is (15 - 6 - 6) /
    // 2 = 1, so the 2-pixel dots start at 1, 6 and 11.
    const int w = qMax(1, ButtonWidth() - 6);
    QBitmap bm(w, 4);
    bm.clear();
    int gap = (w - 6) / 2;
    gap = qBound(1, gap, 3);
    const int x = (w - 6 - 2 * gap) / 2;
    QPainter p(&bm);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    for (int dot : {x, x + gap + 2, x + 2 * gap + 4})
        p.drawRect(dot, 1, 2, 2);
    return bm;
}

void TZQCustomComboEdit::SetDirectInput(bool on)
{
    // The edit window accepts typing only when direct input is on and the control is not
    // read-only; SetReadOnly combines the same two conditions from its side.
    setEditReadOnly(!on || GetReadOnly());
    m_directInput = on;
}

void TZQCustomComboEdit::SetReadOnly(bool on)
{
    if (on == m_readOnly)
        return;
    m_readOnly = on;
    setEditReadOnly(on || !m_directInput);
}

bool TZQCustomComboEdit::EditCanModify() { return !GetReadOnly(); }

void TZQCustomComboEdit::SetAlignment(TAlignment a)
{
    if (a == m_alignment)
        return;
    m_alignment = a;
    setAlignment(a == taRightJustify ? Qt::AlignRight | Qt::AlignVCenter
                 : a == taCenter     ? Qt::AlignHCenter | Qt::AlignVCenter
                                     : Qt::AlignLeft | Qt::AlignVCenter);
    PlaceButton();
}

void TZQCustomComboEdit::SetCtl3D(bool on)
{
    m_ctl3D = on;
    PlaceButton();
}

void TZQCustomComboEdit::SetBorderStyle(TBorderStyle s)
{
    m_borderStyle = s;
    setFrame(s != bsNone);
    PlaceButton();
}

void TZQCustomComboEdit::SelectAllIfDirect()
{
    if (m_directInput)
        selectAll();
}

// The container's width is tested besides its visibility because isVisible() is false until the
// window is shown. A 21-pixel button gives a right margin of 23.
void TZQCustomComboEdit::SetEditRect()
{
    // Typed text stops 2 pixels before the button.
    setTextMargins(0, 0, m_container->isVisible() || m_container->width() > 1 ? m_container->width() + 2 : 2, 0);
}

void TZQCustomComboEdit::PlaceButton()
{
    // The button's width is the source and the container follows it, so a new width must be set on
    // the button first. In a 121 by 21 edit with a 21-pixel button the container starts at x = 100
    // without border, 98 in 3D and 99 when flat, ending just inside the frame.
    const int b = m_button->width();
    const int w = width(), h = height();
    // Positions are those of the client area; our widget's frame is its own border.
    if (m_borderStyle == bsNone) {
        m_container->setGeometry(w - b, 0, b, h);
    } else if (m_ctl3D) {
        m_container->setGeometry(2 + (w - b - 4), 2, b, h - 4);
    } else {
        m_container->setGeometry(1 + (w - b - 2), 1 + 2, b, h - 4);
    }
    m_button->setGeometry(0, 0, b, m_container->height());
    m_container->setVisible(b > 1);
    // Must come last, since the text margin is computed from the container set just above.
    SetEditRect();
}

int TZQCustomComboEdit::GetTextHeight() const
{
    // The smaller of the application's and the control's font height counts, so a large font in
    // one edit does not by itself raise its minimum height.
    const int a = QFontMetrics(QApplication::font()).height();
    const int b = QFontMetrics(font()).height();
    return qMin(a, b);
}

int TZQCustomComboEdit::GetMinHeight() const
{
    return GetTextHeight() + 4 * 1 + 1;   // four system border heights of 1 pixel
}

void TZQCustomComboEdit::ButtonClick()
{
    ui::fire(OnButtonClick, this);
}


void TZQCustomComboEdit::keyDown(int &key, Qt::KeyboardModifiers shift)
{
    ui::Edit::keyDown(key, shift);
    // The base step may have set the key to 0, which cancels the shortcut, and a button collapsed
    // to width 0 does not answer it. Clearing the key afterwards keeps the data-bound variant from
    // treating it as an edit.
    if (key != 0 && ShortCutOf(key, shift) == ClickKey && ButtonWidth() > 0) {
        DoButtonClick();
        key = 0;
    }
}

void TZQCustomComboEdit::keyPress(QChar &key)
{
    PlaceButton();
    int k = key.unicode();
    // Both keys go to the form before any filtering. Enter then ends here, skipping the filter and
    // keyPressed; Esc continues, so in a string edit the data-bound variant can still restore the
    // field.
    if (k == 13 || k == 27) {
        OfferDialogKey(this, k);
        if (k == 13) {
            ui::Edit::keyPress(key);     // OnKeyPress sees 13 once
            key = QChar(0);
            return;
        }
    }
    k = filterKey(k, text(), selStart(), selLength());
    key = QChar(k);
    if (k != 0)
        ui::Edit::keyPress(key);
    // Tests key again and not k, because the base step may have cleared or replaced it.
    if (key.unicode() != 0)
        keyPressed(key);
    if (key.unicode() == 27)
        key = QChar(0);                  // offered to the form already
}

void TZQCustomComboEdit::focusInEvent(QFocusEvent *e)
{
    m_focused = true;
    // The base runs first because QLineEdit selects the text itself on Tab; the lines below then
    // settle the selection, removing it when direct input is off.
    ui::Edit::focusInEvent(e);
    // The entry selection: only when typing is allowed and not by a mouse press.
    if (e->reason() != Qt::MouseFocusReason && AutoSelect && m_directInput)
        selectAll();
    else if (!m_directInput)
        deselect();
}

void TZQCustomComboEdit::focusOutEvent(QFocusEvent *e)
{
    // Switching to another window or opening a popup does not count as leaving, so Focused() stays
    // true through both.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        m_focused = false;
    ui::Edit::focusOutEvent(e);
}

void TZQCustomComboEdit::doEnter()
{
    PlaceButton();
    enterEdit([this] { ui::Edit::doEnter(); });
}

void TZQCustomComboEdit::doExit()
{
    exitEdit([this] { ui::Edit::doExit(); });
}

void TZQCustomComboEdit::resizeEvent(QResizeEvent *e)
{
    ui::Edit::resizeEvent(e);
    // One correction is enough: at the minimum height this test fails on the next pass, and that
    // pass places the button.
    if (height() < GetMinHeight() && !m_loading) {
        resize(width(), GetMinHeight());
        return;                        // the resize that follows places the button
    }
    PlaceButton();
}

void TZQCustomComboEdit::changeEvent(QEvent *e)
{
    ui::Edit::changeEvent(e);
    // The button follows the edit's own state, so enabling the edit also enables a button that
    // SetButtonEnabled had disabled, though its width is not restored here.
    if (e->type() == QEvent::EnabledChange)
        m_button->setEnabled(isEnabled());
    else if (e->type() == QEvent::FontChange)
        SetEditRect();
}

// ---------------------------------------------------------------------------------------------
// TZQDBComboEdit

TZQDBComboEdit::TZQDBComboEdit(QWidget *parent) : TDataComboEdit<TZQCustomComboEdit>(parent)
{
    SetImeName(QString());
}
