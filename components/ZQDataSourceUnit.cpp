/*
 * Drives a window's buttons and input controls from the state of its data set. HookStateChange()
 * puts StateChanged() ahead of the window's own handler. While ActiveColor is set, each change
 * recolours and locks the owner's components, enables or disables the buttons, and then cuts them
 * down by the Right flags. A control's treatment depends on its class, found by name through
 * isA(), and on its tag: applyOrdinary() reads the tag as it stands, applyMode() splits tags at
 * 500 into master and detail. In these methods locked means that the data set is not being edited.
 */
#include "components/ZQDataSourceUnit.h"

#include "components/ZQEditUnit.h"
#include "components/ZQLEditUnit.h"
#include "platform/db/Query.h"
#include "platform/dbui/DBControls.h"
#include "platform/ui/Component.h"
#include "platform/ui/Controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QWidget>

namespace {

// Class tests by class name, so that a descendant passes for its ancestor. Names are compared
// without their namespace.
bool isA(const QObject *o, const char *className)
{
    // Walks from the object's own class up through its ancestors; a null object gives false. The
    // character before a suffix match must be a colon, so "ui::Label" matches "Label" but
    // "WebLabel" does not.
    const QLatin1String wanted(className);
    for (const QMetaObject *m = o ? o->metaObject() : nullptr; m; m = m->superClass()) {
        const QLatin1String name(m->className());
        if (name == wanted)
            return true;
        if (name.size() > wanted.size() + 2 && name.endsWith(wanted)
            && name.at(name.size() - wanted.size() - 1) == QLatin1Char(':'))
            return true;
    }
    return false;
}

bool isGrid(const QObject *o) { return isA(o, "TZQDBGrid") || isA(o, "TZQNDBGrid"); }
bool isDBEdit(const QObject *o) { return isA(o, "TZQDBEdit"); }
bool isComboEdit(const QObject *o) { return isA(o, "TZQDBComboEdit") || isA(o, "TZQComboEdit"); }
bool isDBComboEdit(const QObject *o) { return isA(o, "TZQDBComboEdit") || isA(o, "TZQLDBComboEdit"); }
// The L family is kept apart from isComboEdit(): its button state is not managed here, only its
// read-only flag.
bool isLComboEdit(const QObject *o) { return isA(o, "TZQLDBComboEdit") || isA(o, "TZQLComboEdit"); }

void setReadOnly(QObject *o, bool on)
{
    // The first matching cast decides. The program's own edits are tested before the general
    // bases, so their own setters are used.
    if (auto *edit = dynamic_cast<TZQCustomComboEdit *>(o)) {
        edit->SetReadOnly(on);
        return;
    }
    if (auto *edit = dynamic_cast<TZQLCustomComboEdit *>(o)) {
        edit->SetReadOnly(on);
        return;
    }
    if (auto *data = dynamic_cast<dbui::DataControl *>(o)) {
        data->setReadOnly(on);
        return;
    }
    if (auto *combo = dynamic_cast<ui::ComboBox *>(o)) {
        combo->setReadOnly(on);
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(o)) {
        line->setReadOnly(on);
        return;
    }
    // Controls of the data-aware layer that keep their own flag.
    o->setProperty("readOnly", on);
}

void setButtonEnabled(QObject *o, bool on)
{
    // Other classes are silently passed over, so callers need not check first.
    if (auto *edit = dynamic_cast<TZQCustomComboEdit *>(o))
        edit->SetButtonEnabled(on);
}

void setControlEnabled(QObject *o, bool on)
{
    if (auto *w = qobject_cast<QWidget *>(o))
        w->setEnabled(on);
}

// Colour, colour restored on exit, focus colour.
void recolour(QObject *o, ui::Color colour, ui::Color focus)
{
    auto *w = qobject_cast<QWidget *>(o);
    if (!w)
        return;
    SetControlColor(w, colour);
    // The focus colours must follow the state too, since the edit applies them itself when focus
    // comes and goes.
    if (auto *family = dynamic_cast<TZQEditFamily *>(o)) {
        family->ColorNotOnFocus = colour;
        family->ColorOnFocus = focus;
    }
}

void enable(QWidget *button, bool on)
{
    if (button)
        button->setEnabled(on);
}

void andEnabled(QWidget *button, bool right)
{
    // Can only take enabling away, never give it, so the state step must have set the button
    // beforehand.
    if (button)
        button->setEnabled(button->isEnabled() && right);
}

} // namespace

int ComponentTag(const QObject *component)
{
    return ui::tag(component);
}

bool IsEditFamilyControl(const QObject *c)
{
    // Plain Qt edits and combos are recognised by cast, the remaining classes by name.
    return qobject_cast<const QLineEdit *>(c) || qobject_cast<const QComboBox *>(c)
           || isA(c, "QListWidget") || isA(c, "TZQDBLookupComboBox") || isA(c, "TZQDBLookupListBox")
           || isComboEdit(c) || isLComboEdit(c);
}

void SetControlColor(QWidget *control, ui::Color color)
{
    if (!control)
        return;
    if (auto *c = dynamic_cast<ui::Control *>(control))
        c->setColor(color);
    else
        ui::setWidgetColor(control, color);
}

QString ControlText(const QWidget *control)
{
    if (auto *line = qobject_cast<const QLineEdit *>(control))
        return line->text();
    if (auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->currentText();
    // A control that is neither a line edit nor a combo box, or a null one, gives an empty string.
    return {};
}

// ---------------------------------------------------------------------------------------------

TZQDataSource::TZQDataSource(QObject *owner) : dbui::DataSource(owner), m_owner(owner)
{
    setAutoEdit(false);
    if (owner)
        ui::setOwner(this, owner);
}

TZQDataSource::~TZQDataSource() = default;

bool TZQDataSource::browsing() const
{
    return !editing();
}

void TZQDataSource::HookStateChange()
{
    // The window's handler is saved once, so repeated calls do not chain the hook to itself.
    // Assign OnStateChange before the first call: a later assignment would replace the hook.
    if (!m_hooked) {
        m_windowStateChange = OnStateChange;
        OnStateChange = [this](QObject *) { StateChanged(); };
        m_hooked = true;
    }
    // Applies the present state at once instead of waiting for the next change.
    StateChanged();
}

void TZQDataSource::StateChanged()
{
    // With ActiveColor off, controls and buttons are left alone and just the window's handler
    // runs.
    if (ActiveColor) {
        ApplyStateColors();
        const bool browse = browsing();
        // These buttons work while browsing; the save and cancel group below is their opposite.
        // Unassigned buttons are null and skipped by enable().
        for (QWidget *b : {Button_Add.data(), Button_New.data(), Button_Edit.data(),
                           Button_Delete.data(), Button_Prior.data(), Button_Next.data(),
                           Button_First.data(), Button_Last.data(), Button_Print.data(),
                           Button_Find.data(), Button_Check.data(), Button_Close.data(),
                           ButtonNew.data(), ButtonAdd.data(), ButtonEdit.data(), ButtonPrint.data(),
                           ButtonCheck.data(), ButtonFind.data(), ButtonOther.data(),
                           ButtonDelete.data(), ButtonPrior.data(), ButtonNext.data(),
                           ButtonFirst.data(), ButtonLast.data(), SpeedButton1.data(),
                           SpeedButton2.data(), SpeedButton3.data(), SpeedButton4.data(),
                           SpeedButton5.data()})
            enable(b, browse);
        for (QWidget *b : {Button_Save.data(), Button_Cancel.data(), ButtonCancel.data(),
                           ButtonSave.data()})
            enable(b, !browse);
        // Must follow both loops, because the rights narrow what the state has allowed: an edit
        // button without RightEdit ends up disabled even while browsing.
        ApplyRights();
    }
    // Runs last, so the window can still override what was set above.
    if (m_windowStateChange)
        m_windowStateChange(this);
}

void TZQDataSource::ApplyRights()
{
    // Buttons for moving, finding, closing, saving and cancelling have no right of their own and
    // keep the state's setting.
    for (QWidget *b : {ButtonNew.data(), ButtonAdd.data(), Button_Add.data(), Button_New.data()})
        andEnabled(b, RightAdd);
    for (QWidget *b : {ButtonEdit.data(), Button_Edit.data()})
        andEnabled(b, RightEdit);
    for (QWidget *b : {ButtonDelete.data(), Button_Delete.data()})
        andEnabled(b, RightDelete);
    for (QWidget *b : {ButtonPrint.data(), Button_Print.data()})
        andEnabled(b, RightPrint);
    for (QWidget *b : {ButtonCheck.data(), Button_Check.data()})
        andEnabled(b, RightCheck);
}

void TZQDataSource::ApplyStateColors()
{
    const bool locked = browsing();
    const ui::Color colour = locked ? BrowseColor : EditColor;
    // While browsing, the focus colour equals the browse colour, so entering a locked field does
    // not make it look editable.
    const ui::Color focus = locked ? BrowseColor : ColorOnFocus;
    for (QObject *c : ui::components(m_owner)) {
        if (!qobject_cast<QWidget *>(c))
            continue;
        if (!IS_MASTER_CHANGE && !IS_DETAIL_CHANGE)
            applyOrdinary(c, locked, colour, focus);
        else
            applyMode(c, locked, colour, focus, !IS_MASTER_CHANGE);
    }
}

void TZQDataSource::applyOrdinary(QObject *c, bool locked, ui::Color colour, ui::Color focus)
{
    const int code = ComponentTag(c);
    // Grids are disabled during editing, which keeps the user from moving to another record there.
    // Tag 1 exempts a grid.
    if (isGrid(c) && code != 1)
        setControlEnabled(c, locked);
    switch (code) {
    // Tags 5 and 30 mark controls usable only while browsing; neither colour nor read-only state
    // is touched.
    case 30:
    case 5:
        setControlEnabled(c, locked);
        return;
    case 100:
        return;
    // Tags 3 and 4 keep a data edit read-only in both states, with its colour unchanged; other
    // classes with these tags are left alone.
    case 3:
    case 4:
        if (isDBEdit(c)) {
            setReadOnly(c, true);
            qobject_cast<QWidget *>(c)->setFocusPolicy(Qt::ClickFocus);   // out of the Tab order
        }
        return;
    case 2:
        if (isDBEdit(c))
            setReadOnly(c, true);
        break;
    default:
        break;
    }
    applyByClass(c, code, locked, colour, focus);
}

void TZQDataSource::applyMode(QObject *c, bool locked, ui::Color colour, ui::Color focus, bool detail)
{
    const int tagValue = ComponentTag(c);
    // Done before the tag filter, so grids of both groups are disabled during editing.
    if (isGrid(c) && tagValue != 1)
        setControlEnabled(c, locked);
    // In detail mode tag 502 passes and becomes code 2, while tag 2 is skipped. In master mode it
    // is the reverse: 2 passes unchanged and 502 is skipped.
    if (detail ? tagValue < 500 : tagValue >= 500)
        return;
    const int code = detail ? tagValue - 500 : tagValue;
    switch (code) {
    case 3:
    case 4:
        if (isDBEdit(c)) {
            setReadOnly(c, true);
            qobject_cast<QWidget *>(c)->setFocusPolicy(Qt::ClickFocus);
        }
        break;
    case 5:
        if (detail || isComboEdit(c) || isLComboEdit(c))
            break;   // edits with a button left alone; 505 has no meaning
        applyByClass(c, code, locked, colour, focus);
        break;
    case 2:
        if (isDBEdit(c))
            setReadOnly(c, true);
        applyByClass(c, code, locked, colour, focus);
        break;
    default:
        applyByClass(c, code, locked, colour, focus);
        break;
    }
    // The data-bound edits with a button end up following the state (code 2 aside).
    if (isDBComboEdit(c))
        setReadOnly(c, code == 2 ? true : locked);
}

void TZQDataSource::applyByClass(QObject *c, int code, bool locked, ui::Color colour, ui::Color focus)
{
    if (isA(c, "TZQEdit") || isDBEdit(c)) {
        setReadOnly(c, code == 2 ? true : locked);
    } else if (isComboEdit(c)) {
        // The code pairs the text with the button. Code 2 never allows typing but offers the
        // button while editing; code 6 allows typing while editing and the button while browsing;
        // code 7 offers only the button, while browsing. Otherwise both are available while
        // editing.
        switch (code) {
        case 2: setReadOnly(c, true); setButtonEnabled(c, !locked); break;
        case 6: setReadOnly(c, locked); setButtonEnabled(c, locked); break;
        case 7: setReadOnly(c, true); setButtonEnabled(c, locked); break;
        default: setReadOnly(c, locked); setButtonEnabled(c, !locked); break;
        }
    } else if (isLComboEdit(c)) {
        setReadOnly(c, code == 2 || code == 7 ? true : locked);
    } else if (isA(c, "TZQDBComboBox")) {
        setReadOnly(c, code == 2 ? true : locked);
    } else if (isA(c, "TZQDBLookupListBox") || isA(c, "TZQDBLookupComboBox")) {
        setReadOnly(c, code == 2 || code == 200 ? false : locked);
    } else if (isA(c, "TZQListBox") || isA(c, "TZQComboBox")) {
        setControlEnabled(c, code == 2 ? true : locked);
    } else {
        // Classes not named above leave before recolour(), so labels, panels and the like keep
        // their colours.
        return;
    }
    recolour(c, colour, focus);
}
