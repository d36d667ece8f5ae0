#pragma once
// Registered window messages, window handles and finding windows.
//
// A registered message name maps to one Qt event type for the whole program (the same name gives
// the same number). postMessage() queues it for a window with two integer arguments; a ui::Form
// receives it in OnWindowMessage (through windowMessage()), any other widget through an event
// filter on WindowMessageEvent. Messages are always posted, never sent.
//
// Window handles are stable integers (never reused while the program runs) that resolve back to
// the live window or to nothing once it is destroyed, so a stale handle is detectable.

#include <QEvent>
#include <QString>
#include <QtGlobal>

class QWidget;

namespace ui {

using WindowHandle = qint32;

// The system command message and its commands, as Form delivers them on window state changes.
constexpr int WM_SYSCOMMAND = 0x0112;
constexpr qintptr SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_RESTORE = 0xF120;

struct WindowMessage {
    int message = 0;
    qintptr wParam = 0;
    qintptr lParam = 0;
    qintptr result = 0;
    bool handled = false;
};

class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(int message, qintptr wParam, qintptr lParam);
    WindowMessage message;
};

// The event type of a registered message name (always >= QEvent::User).
int registerWindowMessage(const QString &name);
// The name a message number was registered under, or empty.
QString windowMessageName(int message);

// Queues the message for target. False when target is nullptr.
bool postMessage(QWidget *target, int message, qintptr wParam, qintptr lParam);
bool postMessage(WindowHandle target, int message, qintptr wParam, qintptr lParam);

// The application's main window (set by the program once it is created).
void setMainWindow(QWidget *w);
QWidget *mainWindow();
bool postToMainWindow(int message, qintptr wParam, qintptr lParam);

// The handle of a window (given on first request), and back. 0 is never a handle.
WindowHandle handleOf(QWidget *window);
QWidget *windowFromHandle(WindowHandle handle);
inline bool isWindowHandle(WindowHandle h) { return windowFromHandle(h) != nullptr; }

// The window class name: the C++ class name of the window's dynamic type without namespaces
// ("TArchiveForm"), or the one set with setWindowClassName.
QString windowClassName(const QWidget *window);
void setWindowClassName(QWidget *window, const QString &name);

// The first top-level window with that class name and caption; an empty argument matches any.
QWidget *findWindow(const QString &className, const QString &caption);

// Shows, restores when minimised, raises and activates the window.
void bringToForeground(QWidget *window);
void restoreWindow(QWidget *window);
bool isMinimized(const QWidget *window);

} // namespace ui
