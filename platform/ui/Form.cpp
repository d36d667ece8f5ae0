/*
 * Implements the form, a QDialog with settable hooks, and the application-wide filter that routes
 * keys. The first form constructed installs the filter, which shows key events to the form's and
 * the control's hooks before the widget gets them. OnCreate waits for afterConstruction(), run at
 * the latest on the first show, because hooks can only be assigned once the constructor is done.
 * Closing goes through closeEvent(), which asks the hooks and then hides, minimizes or releases
 * the form, or ends the run begun by showModal().
 */
#include "platform/ui/Form.h"

#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace ui {

// ---- key routing ----------------------------------------------------------------------------

namespace detail {
namespace {

// Qt numbers the printable ASCII keys by their upper-case character, so 'a' (0x61) becomes 0x41,
// which is Qt::Key_A. Other characters, apart from three control codes, give Key_unknown.
int keyForChar(QChar c)
{
    ushort u = c.toUpper().unicode();
    if (u >= 0x20 && u < 0x7F)
        return u;
    if (u == 8) return Qt::Key_Backspace;
    if (u == 13) return Qt::Key_Return;
    if (u == 27) return Qt::Key_Escape;
    return Qt::Key_unknown;
}

class KeyRouter : public QObject {
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Events from resend() pass untouched; routing them again would run the hooks twice for
        // one key.
        if (m_resending || (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease))
            return false;
        auto *w = qobject_cast<QWidget *>(o);
        if (!w)
            return false;
        auto *ke = static_cast<QKeyEvent *>(e);
        // A key that a child ignored travels on to its parents; route it only once.
        if (ke == m_lastEvent && m_lastReceiver && w == m_lastReceiver->parentWidget()) {
            // Moves the mark up one level, so that the next ancestor is recognised too.
            m_lastReceiver = w;
            return false;
        }
        m_lastEvent = ke;
        m_lastReceiver = w;
        const QPointer<QWidget> receiver(w);
        bool eaten = false;
        if (!guarded(w, [&] { eaten = route(w, ke); }))
            return true;
        // A modal window that a handler ran meanwhile has routed keys of its own.
        m_lastEvent = ke;
        m_lastReceiver = receiver;
        return eaten;
    }

private:
    // Returns true when the original event must not reach the widget. The key code goes to the
    // form, then the control; if it comes through unchanged, the character goes to the control,
    // then the form. Handlers may delete the widget, hence the guards.
    bool route(QWidget *w, QKeyEvent *e)
    {
        QPointer<QWidget> guard(w);
        Form *form = parentForm(w);
        QPointer<Form> formGuard(form);
        Control *control = controlFor(w);
        const bool preview = form && form->keyPreview();
        if (e->type() == QEvent::KeyRelease) {
            int key = e->key();
            if (preview && form->OnKeyUp)
                form->OnKeyUp(form, key, e->modifiers());
            return key == 0;
        }
        int key = e->key();
        const int original = key;
        if (preview)
            form->keyDown(key, e->modifiers());
        if (key != 0 && control && guard)
            control->keyDown(key, e->modifiers());
        if (!guard)
            return true;
        if (key == 0)
            return true;
        // The rewritten key replaces the original. It is sent without text and skips the character
        // handlers.
        if (key != original) {
            resend(w, QKeyEvent(QEvent::KeyPress, key, e->modifiers()));
            return true;
        }
        // Tab and Shift+Tab move the focus; they never reach the character handlers, which
        // could otherwise reject them and keep the focus in a box that takes only digits.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false;
        const QString text = e->text();
        if (text.size() != 1)
            return false;
        QChar ch = text.at(0);
        const QChar typed = ch;
        if (control)
            control->keyPress(ch);
        if (preview && formGuard && ch != QChar(0))
            formGuard->keyPress(ch);
        if (!guard)
            return true;
        // Tested before the control codes below, because an untouched Ctrl+C, which carries
        // character 3, must still reach the widget.
        if (ch == typed)
            return false;
        if (ch == QChar(0) || (ch.unicode() < 0x20 && ch.unicode() != 8 && ch.unicode() != 13
                               && ch.unicode() != 27))
            return true;   // rejected: nothing is inserted
        // Backspace, Enter and Esc get here too and act as real keys. For 'a' changed to 'B' the
        // widget gets key 0x42 with the text "B"; Shift is dropped because the text already has
        // its final case.
        resend(w, QKeyEvent(QEvent::KeyPress, keyForChar(ch), e->modifiers() & ~Qt::ShiftModifier,
                            QString(ch)));
        return true;
    }

    void resend(QWidget *w, QKeyEvent ev)
    {
        m_resending = true;
        QApplication::sendEvent(w, &ev);
        m_resending = false;
    }

    bool m_resending = false;
    QEvent *m_lastEvent = nullptr;
    QPointer<QWidget> m_lastReceiver;
};
} // namespace

// Every form constructor calls this, but only the first call with an application object installs
// the filter; a second filter would run the hooks twice.
void installKeyRouter()
{
    static KeyRouter *router = nullptr;
    if (router || !qApp)
        return;
    router = new KeyRouter;
    router->setParent(qApp);
    qApp->installEventFilter(router);
}
} // namespace detail

// ---- form -----------------------------------------------------------------------------------

Form *parentForm(const QWidget *w)
{
    // The widget may itself be the form. The walk stops at the first window, so a widget in a
    // plain dialog does not count as part of the form owning that dialog.
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (auto *f = dynamic_cast<Form *>(const_cast<QWidget *>(p)))
            return f;
        if (p->isWindow())
            break;
    }
    return nullptr;
}

Form::Form(QWidget *owner) : QDialog(owner)
{
    detail::installKeyRouter();
    // Deletion belongs to free(), which fires OnDestroy while the form is still whole.
    setAttribute(Qt::WA_DeleteOnClose, false);
    applyFlags();
}

Form::~Form() = default;

void Form::afterConstruction()
{
    if (m_created)
        return;
    // Set before the hook, since an OnCreate that shows the form comes back here through
    // showEvent().
    m_created = true;
    fire(OnCreate, this);
}

// Deletes the form at once, so callers must not touch it afterwards. The flag keeps an OnDestroy
// hook that calls free() from deleting twice.
void Form::free()
{
    if (m_destroying)
        return;
    m_destroying = true;
    fire(OnDestroy, this);
    // Owned windows go first, each through its own destroy hook.
    QList<QPointer<Form>> owned;
    // Collected first, because each deletion changes children(). The guarded pointers skip a form
    // that another one's destroy hook has already deleted.
    for (QObject *c : children())
        if (auto *f = qobject_cast<Form *>(c))
            owned.append(f);
    for (const QPointer<Form> &f : owned)
        if (f)
            f->free();
    delete this;
}

void Form::release()
{
    // Waits for the event loop, so handlers now on the stack finish with the form alive. The call
    // lapses if the form is deleted first.
    QTimer::singleShot(0, this, [this] { free(); });
}

void Form::applyFlags()
{
    // Changing the flags hides a visible window, so it is shown again at the end, which runs
    // showEvent() and OnShow once more.
    const bool wasVisible = isVisible();
    Qt::WindowFlags f = Qt::Dialog | Qt::CustomizeWindowHint;
    switch (m_borderStyle) {
    case BorderStyle::None:
        f = Qt::Dialog | Qt::FramelessWindowHint;
        break;
    case BorderStyle::Single:
    case BorderStyle::Sizeable:
        f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
             | Qt::WindowCloseButtonHint;
        if (m_borderStyle == BorderStyle::Sizeable)
            f |= Qt::WindowMaximizeButtonHint;
        break;
    case BorderStyle::Dialog:
        f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        break;
    case BorderStyle::ToolWindow:
    case BorderStyle::SizeToolWin:
        f = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    }
    if (!m_borderIcons)
        f &= ~(Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
               | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint);
    if (m_stayOnTop)
        f |= Qt::WindowStaysOnTopHint;
    setWindowFlags(f);
    setSizeGripEnabled(m_borderStyle == BorderStyle::Sizeable || m_borderStyle == BorderStyle::SizeToolWin);
    // A border that cannot be dragged freezes the current size; changing to a sizeable one has to
    // lift those limits again.
    if (m_borderStyle != BorderStyle::Sizeable && m_borderStyle != BorderStyle::SizeToolWin)
        setFixedSize(size());
    else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (wasVisible)
        show();
}

void Form::setBorderStyle(BorderStyle s)
{
    if (s == m_borderStyle)
        return;
    m_borderStyle = s;
    applyFlags();
}

void Form::setBorderIcons(bool on)
{
    if (on == m_borderIcons)
        return;
    m_borderIcons = on;
    applyFlags();
}

void Form::setStayOnTop(bool on)
{
    if (on == m_stayOnTop)
        return;
    m_stayOnTop = on;
    applyFlags();
}

void Form::setClientSize(int width, int height)
{
    if (m_borderStyle == BorderStyle::Sizeable || m_borderStyle == BorderStyle::SizeToolWin)
        resize(width, height);
    else
        setFixedSize(width, height);
}

void Form::setBounds(int l, int t, int width, int height)
{
    setClientSize(width, height);
    move(l, t);
}

void Form::setBounds(QWidget *control, int l, int t, int width, int height)
{
    ui::setBounds(control, l, t, width, height);
}

// Centres the form on the chosen area. Without an owner or main window the area stays empty and
// the screen takes over. A form of 800 by 600 on a 1920 by 1080 screen at 0,0 goes to 560,240.
void Form::applyPosition()
{
    QRect area;
    switch (m_position) {
    case Position::Designed:
    case Position::Default:
        return;
    case Position::ScreenCenter:
        if (QScreen *s = screen())
            area = s->geometry();
        break;
    case Position::OwnerFormCenter:
        if (QWidget *o = owner())
            area = o->window()->frameGeometry();
        break;
    case Position::MainFormCenter:
        if (QWidget *m = mainWindow())
            area = m->frameGeometry();
        break;
    }
    if (area.isEmpty() && screen())
        area = screen()->geometry();
    const QSize sz = frameGeometry().size().expandedTo(size());
    move(area.x() + (area.width() - sz.width()) / 2, area.y() + (area.height() - sz.height()) / 2);
}

WindowState Form::windowStateKind() const
{
    if (windowState() & Qt::WindowMinimized)
        return WindowState::Minimized;
    if (windowState() & Qt::WindowMaximized)
        return WindowState::Maximized;
    return WindowState::Normal;
}

void Form::setWindowStateKind(WindowState s)
{
    switch (s) {
    case WindowState::Normal: setWindowState(Qt::WindowNoState); break;
    case WindowState::Minimized: setWindowState(Qt::WindowMinimized); break;
    case WindowState::Maximized: setWindowState(Qt::WindowMaximized); break;
    }
}

// Hooks may delete the form during the run, so afterwards members are touched only while self is
// set. The stored result is used when runModal() returns mrNone.
int Form::showModal()
{
    afterConstruction();
    m_modalResult = mrNone;
    m_freeAfterModal = false;
    m_modalRunning = true;
    QPointer<Form> self(this);
    int result = mrNone;
    try {
        result = interaction().runModal(this);
    } catch (...) {
        if (self)
            m_modalRunning = false;
        throw;
    }
    if (!self)
        return result;
    m_modalRunning = false;
    if (result == mrNone)
        result = m_modalResult;
    m_modalResult = result;
    if (isVisible())
        hide();
    // Set by closeEvent() for caFree. The release is deferred, so the caller can still read the
    // form right after this returns.
    if (m_freeAfterModal)
        release();
    return result;
}

// During a modal run, a result other than mrNone asks to close; closeEvent() may refuse and reset
// it. Otherwise it is only stored.
void Form::setModalResult(int result)
{
    m_modalResult = result;
    if (result != mrNone && m_modalRunning)
        close();
}

Button *Form::defaultButton() const
{
    // findChildren() also descends into owned forms, whose buttons must not answer for this one.
    for (Button *b : findChildren<Button *>())
        if (b->isDefault() && parentForm(b) == this)
            return b;
    return nullptr;
}

Button *Form::cancelButton() const
{
    for (Button *b : findChildren<Button *>())
        if (b->isCancel() && parentForm(b) == this)
            return b;
    return nullptr;
}

QWidget *Form::activeControl() const
{
    QWidget *f = focusWidget();
    if (f && f->window() == this)
        return f;
    return nullptr;
}

void Form::setActiveControl(QWidget *control)
{
    if (control && control->window() == this)
        control->setFocus(Qt::OtherFocusReason);
}

void Form::selectNext(bool forward)
{
    focusNextPrevChild(forward);
}

namespace {

// True when no part of the widget lies inside the visible area of every parent up to its window.
bool outOfView(const QWidget *w, const QWidget *window)
{
    // Carries the rectangle up through the parents, cutting it to each. A control 80 wide at x 500
    // in a parent 400 wide covers 500 to 579 against 0 to 399, so nothing is left and it is out of
    // view.
    QRect r = w->rect();
    for (const QWidget *c = w; c && c != window; c = c->parentWidget()) {
        const QWidget *parent = c->parentWidget();
        if (!parent)
            break;
        r = r.translated(c->pos()) & parent->rect();
        if (r.isEmpty())
            return true;
    }
    return false;
}

} // namespace

bool Form::focusNextPrevChild(bool next)
{
    // The toolkit's own tab walk, with the controls out of view taken out of it for the moment.
    QList<QPair<QPointer<QWidget>, Qt::FocusPolicy>> parked;
    for (QWidget *w : findChildren<QWidget *>()) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->window() == this && outOfView(w, this)) {
            parked.append({w, w->focusPolicy()});
            w->setFocusPolicy(Qt::NoFocus);
        }
    }
    const bool moved = QDialog::focusNextPrevChild(next);
    // Focus hooks can run during the walk and delete a widget, so each pointer is checked before
    // its policy is restored.
    for (const auto &[w, policy] : parked)
        if (w)
            w->setFocusPolicy(policy);
    return moved;
}

void Form::keyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void Form::keyPress(QChar &key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void Form::windowMessage(WindowMessage &message)
{
    if (OnWindowMessage)
        OnWindowMessage(this, message);
}

bool Form::event(QEvent *e)
{
    if (e->type() >= QEvent::User && e->type() <= QEvent::MaxUser) {
        if (auto *m = dynamic_cast<WindowMessageEvent *>(e)) {
            windowMessage(m->message);
            return true;
        }
    }
    switch (e->type()) {
    case QEvent::WindowActivate:
        fire(OnActivate, this);
        break;
    case QEvent::WindowDeactivate:
        fire(OnDeactivate, this);
        break;
    default:
        break;
    }
    return QDialog::event(e);
}

void Form::showEvent(QShowEvent *e)
{
    afterConstruction();
    // Later shows keep the place the user moved the form to.
    if (!m_shownOnce) {
        m_shownOnce = true;
        applyPosition();
    }
    QDialog::showEvent(e);
    fire(OnShow, this);
}

void Form::hideEvent(QHideEvent *e)
{
    QDialog::hideEvent(e);
    // A spontaneous hide comes from the window system, not from the program.
    if (!e->spontaneous())
        fire(OnHide, this);
}

// The action is caHide unless OnClose sets another. A refusal, a hook that raises or caNone keeps
// the form open and puts a modal result back to mrNone, so the modal run goes on.
void Form::closeEvent(QCloseEvent *e)
{
    // A hook that raises (the silent abort included) refuses the close.
    e->ignore();
    bool canClose = true;
    CloseAction action = caHide;
    const bool asked = guarded(this, [&] {
        if (OnCloseQuery)
            OnCloseQuery(this, canClose);
        if (canClose && OnClose)
            OnClose(this, action);
    });
    if (!asked || !canClose) {
        if (m_modalRunning)
            m_modalResult = mrNone;
        return;
    }
    if (action == caNone) {
        e->ignore();
        if (m_modalRunning)
            m_modalResult = mrNone;
        return;
    }
    // While modal, every action except caNone ends the run, caMinimize included. Closing without a
    // result counts as mrCancel. caFree is only noted, because showModal() is still using the
    // form.
    if (m_modalRunning) {
        if (m_modalResult == mrNone)
            m_modalResult = mrCancel;
        if (action == caFree)
            m_freeAfterModal = true;
        e->accept();
        QDialog::done(m_modalResult);
        return;
    }
    switch (action) {
    case caMinimize:
        e->ignore();
        showMinimized();
        return;
    case caFree:
        e->accept();
        hide();
        release();
        return;
    default:
        e->accept();
        hide();
        return;
    }
}

// A focused push button takes Enter ahead of the Default button. With no button to click, Enter
// and Esc are ignored without calling QDialog, whose own Esc handling would close the form.
void Form::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            break;
        QWidget *f = focusWidget();
        if (auto *b = qobject_cast<QPushButton *>(f); b && b->isEnabled() && b->isVisible()) {
            b->click();
            return;
        }
        if (Button *d = defaultButton(); d && d->isEnabled() && d->isVisible()) {
            d->performClick();
            return;
        }
        e->ignore();
        return;
    }
    case Qt::Key_Escape:
        if (Button *c = cancelButton(); c && c->isEnabled() && c->isVisible()) {
            c->performClick();
            return;
        }
        e->ignore();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(e);
}

void Form::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    fire(OnResize, this);
}

// Reports a state change as WM_SYSCOMMAND after it has happened. The old state is compared so that
// only entering a state counts: normal to maximized gives SC_MAXIMIZE, maximized to normal
// SC_RESTORE. With cmd still 0 nothing is sent.
void Form::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange)
        return;
    auto *sc = static_cast<QWindowStateChangeEvent *>(e);
    const Qt::WindowStates now = windowState();
    qintptr cmd = 0;
    if ((now & Qt::WindowMinimized) && !(sc->oldState() & Qt::WindowMinimized))
        cmd = SC_MINIMIZE;
    else if ((now & Qt::WindowMaximized) && !(sc->oldState() & Qt::WindowMaximized))
        cmd = SC_MAXIMIZE;
    else if (!(now & (Qt::WindowMinimized | Qt::WindowMaximized))
             && (sc->oldState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        cmd = SC_RESTORE;
    if (cmd) {
        WindowMessage m;
        m.message = WM_SYSCOMMAND;
        m.wParam = cmd;
        windowMessage(m);
    }
}

} // namespace ui
