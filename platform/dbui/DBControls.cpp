/*
 * Binds edit, memo, combo, list, check, label and image widgets to a dataset field through a link
 * object, m_link. The link's OnDataChange callback refreshes the widget from the field, and
 * OnUpdateData writes the widget's value back. Input that would change the value first asks
 * m_link.edit() for edit mode and is dropped when that is refused. Text controls write when the
 * focus leaves and keep the focus if writing throws, while check boxes and picked items write at
 * once. Lookup controls show texts from a second query but store its keys, using lists that
 * LookupList fills.
 */
#include "platform/dbui/DBControls.h"

#include "platform/dbui/RowPeek.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>

namespace dbui {
namespace {

Qt::Alignment qtAlignment(db::Alignment a)
{
    switch (a) {
    case db::taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case db::taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    case db::taLeftJustify: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

bool isStringField(const db::Field *f)
{
    return f && (f->dataType() == db::ftString);
}

// Keys that change the text and so need the dataset in edit mode.
bool changesText(QChar key)
{
    const ushort c = key.unicode();
    // Besides printable characters these are Backspace (8), Ctrl+V (22) and Ctrl+X (24); Ctrl+C
    // (3) is left out, so copying works without edit mode.
    return c >= 32 || c == 8 || c == 22 || c == 24;
}

// Whether one more character still fits the field's GBK byte size.
bool fitsField(const db::Field *f, const QString &textWithout, QChar key)
{
    // Only string fields with a positive size are limited, and control keys add no width. With
    // size 5, two Chinese characters take 4 bytes, so "a" still fits but a third Chinese character
    // does not.
    if (!isStringField(f) || f->size() <= 0 || key.unicode() < 32)
        return true;
    return text::gbkWidth(textWithout + key) <= f->size();
}

// Filters a typed character for a bound control; returns the key to go on with.
void filterBoundKey(FieldDataLink &link, QChar &key, const QString &textWithoutSelection)
{
    if (key.isNull())
        return;
    db::Field *f = link.field();
    // Tested before edit() is called, so a character the field rejects does not put the dataset
    // into edit mode.
    if (key.unicode() >= 32 && f && (!f->isValidChar(key) || !fitsField(f, textWithoutSelection, key))) {
        QApplication::beep();
        key = QChar(0);
        return;
    }
    if (changesText(key) && !link.edit())
        key = QChar(0);
}

} // namespace

// ---- DBEdit ------------------------------------------------------------------------------

DBEdit::DBEdit(QWidget *parent) : ui::Edit(parent)
{
    m_link.setControl(this);
    m_link.OnDataChange = [this] { dataChange(); };
    m_link.OnEditingChange = [this] { editingChange(); };
    m_link.OnUpdateData = [this] { updateData(); };
    m_link.OnActiveChange = [this] { editingChange(); };
    // The box starts locked; editingChange() unlocks it once the link reports editing.
    QLineEdit::setReadOnly(true);
}

void DBEdit::dataChange()
{
    db::Field *f = field();
    if (!f) {
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setTextSilently(QString());
        return;
    }
    setAlignment(qtAlignment(f->alignment()));
    // The editable form of the value appears only while the user is in the box and the dataset is
    // being edited; otherwise the formatted display text is shown.
    const bool showEditText = m_focused && m_link.canModify() && m_link.editing();
    setTextSilently(showEditText ? f->text() : f->displayText());
    // a text longer than the box shows its start, not its end, while the user is elsewhere
    if (!m_focused)
        setCursorPosition(0);
}

void DBEdit::editingChange() { QLineEdit::setReadOnly(!m_link.editing()); }

void DBEdit::updateData()
{
    if (db::Field *f = field())
        f->setText(text());
}

void DBEdit::change()
{
    // The link learns of the change before the base class goes on with it, so code run from there
    // already finds the link marked.
    m_link.modified();
    ui::Edit::change();
}

void DBEdit::keyDown(int &key, Qt::KeyboardModifiers shift)
{
    ui::Edit::keyDown(key, shift);
    // Delete and Shift+Insert (paste) change the text by key code, so edit mode is requested here;
    // a zeroed key goes no further.
    if (key == Qt::Key_Delete || (key == Qt::Key_Insert && (shift & Qt::ShiftModifier)))
        if (!m_link.edit())
            key = 0;
}

void DBEdit::keyPress(QChar &key)
{
    ui::Edit::keyPress(key);
    if (key.unicode() == 27) {
        // Esc gives the field's value back and goes on to the form (its Cancel button).
        m_link.reset();
        selectAll();
        return;
    }
    // A typed character replaces the selection, so the width is measured without it. In a field of
    // size 4 holding "abcd" with "cd" selected, "x" is tested as "abx" and fits.
    QString without = text();
    if (hasSelectedText())
        without.remove(selectionStart(), selectedText().size());
    filterBoundKey(m_link, key, without);
}

void DBEdit::doEnter()
{
    // Set before dataChange(), which reads the flag to choose between edit text and display text.
    m_focused = true;
    dataChange();
    ui::Edit::doEnter();
}

void DBEdit::doExit()
{
    try {
        m_link.updateRecord();
    } catch (...) {
        // Not reported: the text stays selected and the focus comes back.
        selectAll();
        takeFocusBack();
        return;
    }
    // Cleared only after the write succeeded; the refresh then shows the display text from its
    // start. After a failure the flag stays set and the base class's exit handling does not run.
    m_focused = false;
    dataChange();
    ui::Edit::doExit();
}

// ---- DBMemo ------------------------------------------------------------------------------

DBMemo::DBMemo(QWidget *parent) : ui::Memo(parent)
{
    m_link.setControl(this);
    m_link.OnDataChange = [this] { dataChange(); };
    m_link.OnEditingChange = [this] { QPlainTextEdit::setReadOnly(!m_link.editing()); };
    m_link.OnActiveChange = m_link.OnEditingChange;
    m_link.OnUpdateData = [this] { updateData(); };
    QPlainTextEdit::setReadOnly(true);
    // The memo's own OnChange carries the notice to the link. Assigning another handler to it
    // would leave the link unaware of typed text unless that handler calls modified() too.
    OnChange = [this](QObject *) { m_link.modified(); };
}

void DBMemo::dataChange()
{
    db::Field *f = field();
    setText(f ? f->asString() : QString());
}

void DBMemo::updateData()
{
    if (db::Field *f = field())
        f->setAsString(text());
}

void DBMemo::keyDown(int &key, Qt::KeyboardModifiers shift)
{
    ui::Memo::keyDown(key, shift);
    if (key == Qt::Key_Delete && !m_link.edit())
        key = 0;
}

void DBMemo::keyPress(QChar &key)
{
    ui::Memo::keyPress(key);
    if (key.unicode() == 27) {
        m_link.reset();
        return;
    }
    if (key.unicode() == 13)
        key = QChar(10);   // a new line, not a dialog key
    // changesText() is false for 10, so the line break made from Enter needs its own test to
    // request edit mode.
    if ((changesText(key) || key.unicode() == 10) && !m_link.edit())
        key = QChar(0);
}

void DBMemo::doExit()
{
    try {
        m_link.updateRecord();
    } catch (...) {
        // The typed text stays in the memo, and the base class's exit handling is skipped while
        // the focus is taken back.
        takeFocusBack();
        return;
    }
    ui::Memo::doExit();
}

// ---- DBComboBox --------------------------------------------------------------------------

DBComboBox::DBComboBox(QWidget *parent, ui::ComboStyle style) : ui::ComboBox(parent, style)
{
    m_link.setControl(this);
    m_link.OnDataChange = [this] { dataChange(); };
    m_link.OnUpdateData = [this] { updateData(); };
    m_link.OnEditingChange = [this] {
        // A combo without an editable text part has no line edit, hence the null test. The
        // control's own read-only setting keeps the text locked even while the dataset is being
        // edited.
        if (lineEdit())
            lineEdit()->setReadOnly(!m_link.editing() || ui::ComboBox::readOnly());
    };
    m_link.OnActiveChange = m_link.OnEditingChange;
    if (lineEdit())
        lineEdit()->setReadOnly(true);
    connect(this, &QComboBox::editTextChanged, this, [this] {
        // Text put in by dataChange() is no user edit and must not mark the link as modified.
        if (!m_showing)
            m_link.modified();
    });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] {
        // The combo already shows the picked item when this signal arrives, so a refused edit has
        // to restore the field's value.
        if (!m_link.edit()) {
            dataChange();
            return;
        }
        // The link is marked first, then told to write, so the pick reaches the field without
        // waiting for the focus to leave.
        m_link.modified();
        ui::guarded(this, [this] { m_link.updateRecord(); });
    });
}

void DBComboBox::dataChange()
{
    db::Field *f = field();
    m_showing = true;
    const QSignalBlocker block(this);
    setText(f ? f->asString() : QString());
    m_showing = false;
}

void DBComboBox::updateData()
{
    if (db::Field *f = field())
        f->setAsString(text());
}

void DBComboBox::keyDown(int &key, Qt::KeyboardModifiers shift)
{
    ui::ComboBox::keyDown(key, shift);
    const bool changesValue = key == Qt::Key_Delete || key == Qt::Key_Up || key == Qt::Key_Down
                              || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    // These keys can pick another item without opening the list, so they need edit mode. With Alt
    // held they pass, which keeps Alt+Down for opening the list.
    if (changesValue && !(shift & Qt::AltModifier) && !m_link.edit())
        key = 0;
}

void DBComboBox::keyPress(QChar &key)
{
    ui::ComboBox::keyPress(key);
    if (key.unicode() == 27) {
        m_link.reset();
        return;
    }
    QString without = currentText();
    if (lineEdit() && lineEdit()->hasSelectedText())
        without.remove(lineEdit()->selectionStart(), lineEdit()->selectedText().size());
    filterBoundKey(m_link, key, without);
}

void DBComboBox::doExit()
{
    try {
        m_link.updateRecord();
    } catch (...) {
        takeFocusBack();
        return;
    }
    ui::ComboBox::doExit();
}

void DBComboBox::showPopup()
{
    // The list stays closed when a pick could not be stored.
    if (readOnly() || !m_link.canModify())
        return;
    ui::ComboBox::showPopup();
}

// ---- LookupList -------------------------------------------------------------------------

LookupList::LookupList() : m_listLink(this) {}

// Returns the position of the first matching key, or -1 for a null or unknown key, which the
// callers use as "nothing selected".
int LookupList::indexOfKey(const QVariant &key) const
{
    if (!key.isValid() || key.isNull())
        return -1;
    for (int i = 0; i < m_keys.size(); ++i)
        if (m_keys.at(i) == key || m_keys.at(i).toString() == key.toString())
            return i;
    return -1;
}

void LookupList::reloadList()
{
    // locateKey() moves the list query itself; rebuilding the list during that move would be
    // needless and would disturb the selection being made.
    if (m_locating)
        return;
    m_keys.clear();
    m_texts.clear();
    DataSource *src = m_listLink.dataSource();
    db::Query *q = src ? src->dataSet() : nullptr;
    if (q && q->active() && !m_keyField.isEmpty()) {
        // Only the first of several list fields is shown: "Name;Code" gives "Name". Without a list
        // field the key itself is shown.
        const QString shown = (m_listField.isEmpty() ? m_keyField : m_listField).section(QLatin1Char(';'), 0, 0);
        db::Field *key = q->findField(m_keyField);
        db::Field *text = q->findField(shown);
        RowPeek peek(q, src);
        if (peek.ok() && key && text) {
            // The field objects are fetched once and read the row the peek stands on. Both lists
            // grow together, so index i means the same row in each; choose() relies on this.
            for (int row = 0; peek.moveTo(row); ++row) {
                m_keys.append(key->value());
                m_texts.append(text->displayText());
            }
        }
    }
    // Called also when nothing could be read, so that the control drops its old items.
    listChanged();
}

void LookupList::locateKey(const QVariant &key)
{
    DataSource *src = m_listLink.dataSource();
    db::Query *q = src ? src->dataSet() : nullptr;
    if (!q || !q->active() || m_keyField.isEmpty())
        return;
    m_locating = true;
    try {
        q->locate(m_keyField, key);
    } catch (...) {
        // The flag must be cleared on an exception too, or later reloads would be ignored.
        m_locating = false;
        throw;
    }
    m_locating = false;
}

// ---- DBLookupComboBox -------------------------------------------------------------------

DBLookupComboBox::DBLookupComboBox(QWidget *parent) : ui::ComboBox(parent, ui::ComboStyle::DropDownList)
{
    m_link.setControl(this);
    m_link.OnDataChange = [this] { dataChange(); };
    connect(this, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { ui::guarded(this, [&] { choose(i); }); });
}

QVariant DBLookupComboBox::keyValue() const
{
    db::Field *f = field();
    return f ? f->value() : QVariant();
}

void DBLookupComboBox::dataChange()
{
    const QSignalBlocker block(this);
    setCurrentIndex(indexOfKey(keyValue()));
}

void DBLookupComboBox::listChanged()
{
    const QSignalBlocker block(this);
    setItems(texts());
    // The row is found again by key, since the reload may have moved it to another index.
    setCurrentIndex(indexOfKey(keyValue()));
}

void DBLookupComboBox::choose(int index)
{
    if (index < 0 || index >= keys().size())
        return;
    const QVariant key = keys().at(index);
    if (!dataField().isEmpty()) {
        // The picked item is already showing, so a refused edit goes back to the item of the
        // stored key.
        if (!m_link.edit() || !field()) {
            dataChange();
            return;
        }
        field()->setValue(key);
    }
    // Moves the list query to the picked row, so its other fields belong to the chosen key.
    locateKey(key);
    {
        const QSignalBlocker block(this);
        // Set again because storing the key or moving the query may have refreshed the control;
        // signals are blocked so this does not count as a new pick.
        setCurrentIndex(index);
    }
    // Fired last, when the field, the list query and the shown item agree.
    ui::fire(OnChange, this);
}

void DBLookupComboBox::keyDown(int &key, Qt::KeyboardModifiers shift)
{
    ui::ComboBox::keyDown(key, shift);
    const bool moves = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp
                       || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End;
    // Home and End count here, as they move through the items of a list that has no text to edit.
    if (moves && !(shift & Qt::AltModifier) && (readOnly() || !m_link.edit()))
        key = 0;
}

void DBLookupComboBox::showPopup()
{
    // Without a data field there is nothing to modify, so the list may open for choosing a row
    // alone.
    if (readOnly() || (!dataField().isEmpty() && !m_link.canModify()))
        return;
    ui::ComboBox::showPopup();
}

// ---- DBLookupListBox ---------------------------------------------------------------------

DBLookupListBox::DBLookupListBox(QWidget *parent) : ui::ListBox(parent)
{
    m_link.setControl(this);
    m_link.OnDataChange = [this] { dataChange(); };
}

QVariant DBLookupListBox::keyValue() const
{
    db::Field *f = field();
    return f ? f->value() : QVariant();
}

void DBLookupListBox::dataChange()
{
    // An unbound list box has no key to follow and keeps the row the user chose.
    if (dataField().isEmpty())
        return;
    const QSignalBlocker block(this);
    setCurrentRow(indexOfKey(keyValue()));
}

void DBLookupListBox::listChanged()
{
    const QSignalBlocker block(this);
    setItems(texts());
    if (!dataField().isEmpty())
        setCurrentRow(indexOfKey(keyValue()));
}

// Mouse and arrow keys both come through here, so the read-only test covers both. The row is
// selected only after the key is stored and the query moved; a refusal restores the stored key's
// row.
void DBLookupListBox::choose(int index)
{
    if (index < 0 || index >= keys().size())
        return;
    const QVariant key = keys().at(index);
    if (!dataField().isEmpty()) {
        if (readOnly() || !m_link.edit() || !field()) {
            dataChange();
            return;
        }
        field()->setValue(key);
    }
    locateKey(key);
    const QSignalBlocker block(this);
    setCurrentRow(index);
}

void DBLookupListBox::keyDown(int &key, Qt::KeyboardModifiers shift)
{
    ui::ListBox::keyDown(key, shift);
    int to = -1;
    if (key == Qt::Key_Up)
        to = currentRow() - 1;
    else if (key == Qt::Key_Down)
        to = currentRow() + 1;
    // The key is consumed after choose(), or the base list would move a second row. In a list of
    // 3, Down on row 2 gives 3, which is out of range, so nothing is chosen.
    if (to >= 0 && to < count()) {
        choose(to);
        key = 0;
    }
}

void DBLookupListBox::mousePressEvent(QMouseEvent *e)
{
    // The base class's press handling is not called, so a click selects only through choose().
    // Below the last item the row is -1: nothing is chosen, but a left click still fires OnClick.
    const int row = indexAt(e->position().toPoint()).row();
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (row >= 0)
        ui::guarded(this, [&] { choose(row); });
    if (e->button() == Qt::LeftButton)
        ui::guarded(this, [this] { ui::fire(OnClick, this); });
}

// ---- DBCheckBox -------------------------------------------------------------------------

DBCheckBox::DBCheckBox(QWidget *parent, const QString &caption) : ui::CheckBox(parent, caption)
{
    m_link.setControl(this);
    m_link.OnDataChange = [this] { dataChange(); };
    m_link.OnUpdateData = [this] { updateData(); };
}

void DBCheckBox::dataChange()
{
    db::Field *f = field();
    bool on = false;
    if (f && !f->isNull()) {
        if (f->dataType() == db::ftBoolean)
            on = f->asBoolean();
        else {
            const QString v = f->asString();
            // Several texts may mean checked: with "Y;1" both "y" and "1" tick the box. A null
            // field or another text leaves it unticked.
            for (const QString &c : m_checked.split(QLatin1Char(';')))
                if (v.compare(c, Qt::CaseInsensitive) == 0)
                    on = true;
        }
    }
    setChecked(on);
}

void DBCheckBox::updateData()
{
    db::Field *f = field();
    if (!f)
        return;
    if (f->dataType() == db::ftBoolean)
        f->setAsBoolean(isChecked());
    else
        f->setAsString((isChecked() ? m_checked : m_unchecked).section(QLatin1Char(';'), 0, 0));
}

void DBCheckBox::nextCheckState()
{
    // Edit mode is obtained before the mark changes, so a refused click leaves the box as it was.
    if (readOnly() || !m_link.edit())
        return;
    ui::CheckBox::nextCheckState();
    m_link.modified();
    ui::guarded(this, [this] { m_link.updateRecord(); });
}

// ---- DBText, DBImage --------------------------------------------------------------------

DBText::DBText(QWidget *parent) : ui::Label(parent)
{
    m_link.setControl(this);
    m_link.OnDataChange = [this] { dataChange(); };
}

void DBText::dataChange()
{
    db::Field *f = field();
    setText(f ? f->displayText() : QString());
    if (f)
        setAlignment(qtAlignment(f->alignment()));
}

DBImage::DBImage(QWidget *parent) : ui::Image(parent)
{
    m_link.setControl(this);
    m_link.OnDataChange = [this] { dataChange(); };
}

void DBImage::dataChange()
{
    db::Field *f = field();
    QPixmap p;
    // A null field, or bytes that are no readable image, leaves the pixmap null, which replaces
    // the previous row's picture.
    if (f && !f->isNull())
        p.loadFromData(f->asBytes());
    setPicture(p);
}

bool DBImage::setFieldPicture(const QPixmap &picture, const char *format)
{
    if (readOnly() || !m_link.edit() || !field())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded into memory first, so a failed save leaves the field's value untouched. A null
    // picture skips encoding and clears the field instead of storing empty bytes.
    if (!picture.isNull() && !picture.save(&buffer, format))
        return false;
    if (picture.isNull())
        field()->clear();
    else
        field()->setAsBytes(bytes);
    return true;
}

} // namespace dbui
