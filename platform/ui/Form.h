#pragma once
// The base of every window: a fixed-layout dialog (the windows are laid out for 1024 x 768 with
// absolute geometry) with a modal result, key preview, Default and Cancel buttons, close actions
// and close refusal, and the create/show/activate/close/destroy hooks the base forms rely on.
//
// Life of a form: construct it with its owner (it becomes an owned top-level window that stays
// above its owner and minimises with it), then afterConstruction() fires OnCreate once (create
// forms with ui::createForm<T>() which does both; a form shown before that fires OnCreate at its
// first show). showModal() runs it modally through ui::interaction() and returns the modal
// result; show() shows it without waiting. close() asks OnCloseQuery, then OnClose decides the
// action (hide by default, free, minimise, none). free() fires OnDestroy and then deletes the
// form (owned forms first run their own free()); release() does the same once control is back
// in the event loop. A plain delete skips OnDestroy.
//
// Keys: with keyPreview on, the form sees every key before the focused control (OnKeyDown for
// keys, OnKeyPress for characters after the control's own filter, so a key the control rejected
// reaches the form as code 15). Enter clicks the focused push button or else the Default button;
// Esc clicks the Cancel button (a button may be both). Without a Cancel button Esc does nothing.
//
// Window messages: registered messages posted to the form and the system commands minimise,
// maximise and restore (from window state changes) reach OnWindowMessage; see Messages.h.

#include "platform/ui/Events.h"
#include "platform/ui/Interaction.h"

#include <QDialog>
#include <QList>
#include <QPointer>

namespace ui {

class Button;
struct WindowMessage;
using MessageEvent = std::function<void(QObject *sender, WindowMessage &message)>;

enum class BorderStyle { None, Single, Sizeable, Dialog, ToolWindow, SizeToolWin };
enum class Position { Designed, ScreenCenter, OwnerFormCenter, MainFormCenter, Default };
enum class WindowState { Normal, Minimized, Maximized };

class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget *owner = nullptr);
    ~Form() override;

    // Fires OnCreate (once). ui::createForm calls it.
    void afterConstruction();
    bool created() const { return m_created; }
    // OnDestroy, then delete (see above).
    void free();
    void release();
    bool destroying() const { return m_destroying; }

    QWidget *owner() const { return parentWidget(); }

    // Caption and geometry. Left/Top are the window's position on the screen; the sizes are the
    // client area.
    QString caption() const { return windowTitle(); }
    void setCaption(const QString &c) { setWindowTitle(c); }
    void setBounds(int left, int top, int width, int height);
    // Places a control of the form (the free ui::setBounds, visible inside form members).
    static void setBounds(QWidget *control, int left, int top, int width, int height);
    void setClientSize(int width, int height);
    int left() const { return pos().x(); }
    int top() const { return pos().y(); }
    void setLeft(int x) { move(x, pos().y()); }
    void setTop(int y) { move(pos().x(), y); }

    BorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(BorderStyle s);
    // Without border icons the title bar has no system menu and no minimise, maximise or
    // close button: the dialog is left only by its own buttons.
    bool borderIcons() const { return m_borderIcons; }
    void setBorderIcons(bool on);
    bool stayOnTop() const { return m_stayOnTop; }
    void setStayOnTop(bool on);
    Position position() const { return m_position; }
    void setPosition(Position p) { m_position = p; }
    // Places the form now by its position rule (done by itself at the first show).
    void applyPosition();
    WindowState windowStateKind() const;
    void setWindowStateKind(WindowState s);

    // Modal run through ui::interaction(); returns the modal result.
    int showModal();
    bool inModalRun() const { return m_modalRunning; }
    int modalResult() const { return m_modalResult; }
    // A non-zero result while the form runs modally closes it (through OnCloseQuery and OnClose).
    void setModalResult(int result);

    bool keyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool on) { m_keyPreview = on; }

    // The Default and Cancel buttons (ui::Button::setDefault/setCancel register themselves).
    Button *defaultButton() const;
    Button *cancelButton() const;

    // The control that has or last had the focus inside this form.
    QWidget *activeControl() const;
    void setActiveControl(QWidget *control);
    // Moves the focus to the next (or previous) control in tab order inside this form. Tab and
    // Shift+Tab move the same way. A control placed outside the visible part of its panel (where
    // windows park the editors they do not use) never takes the focus this way.
    void selectNext(bool forward = true);

    // Key steps: the default implementations call the hooks. Overridable by derived forms.
    virtual void keyDown(int &key, Qt::KeyboardModifiers shift);
    virtual void keyPress(QChar &key);

    NotifyEvent OnCreate, OnShow, OnHide, OnActivate, OnDeactivate, OnDestroy, OnResize;
    CloseQueryEvent OnCloseQuery;
    CloseEvent OnClose;
    KeyEvent OnKeyDown, OnKeyUp;
    KeyPressEvent OnKeyPress;
    MessageEvent OnWindowMessage;

    // Delivers a message to OnWindowMessage (used for posted registered messages).
    virtual void windowMessage(WindowMessage &message);

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void applyFlags();

    bool m_created = false;
    bool m_destroying = false;
    bool m_shownOnce = false;
    bool m_keyPreview = false;
    bool m_stayOnTop = false;
    bool m_borderIcons = true;
    bool m_modalRunning = false;
    bool m_freeAfterModal = false;
    int m_modalResult = mrNone;
    BorderStyle m_borderStyle = BorderStyle::Single;
    Position m_position = Position::Designed;
};

// Constructs a form and fires its OnCreate.
template <class T, class... A> T *createForm(A &&...args)
{
    T *f = new T(std::forward<A>(args)...);
    f->afterConstruction();
    return f;
}

// The form (window) that holds w, or nullptr.
Form *parentForm(const QWidget *w);

} // namespace ui
