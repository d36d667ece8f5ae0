/*
 * Gives windows numbered messages, integer handles and lookup by class and caption, built on Qt
 * events and widgets. A registered name keeps its number, which is also the event type under which
 * postMessage() queues a WindowMessageEvent. Handles live in two maps that handleOf() fills and
 * the window's destroyed signal clears, and windowFromHandle() reads them back. The tables have no
 * lock, so they belong to the GUI thread.
 */
#include "platform/ui/Messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <typeinfo>
#if defined(__GNUC__)
#include <cxxabi.h>
#include <cstdlib>
#endif

namespace ui {
namespace {
QHash<QString, int> &messageNumbers()
{
    static QHash<QString, int> map;
    return map;
}

// Two directions of one relation. The raw pointer in handles serves only as a key and is not
// dereferenced, while the QPointer in windows turns null by itself when the widget dies. next only
// grows, so a number is not given out twice.
struct HandleTable {
    QHash<WindowHandle, QPointer<QWidget>> windows;
    QHash<const QWidget *, WindowHandle> handles;
    WindowHandle next = 0x10000;
};
HandleTable &table()
{
    static HandleTable t;
    return t;
}

// Turns null when the main window is deleted, after which postToMainWindow() returns false.
QPointer<QWidget> &mainWindowSlot()
{
    static QPointer<QWidget> w;
    return w;
}
constexpr const char *ClassProperty = "ui_windowClass";
} // namespace

WindowMessageEvent::WindowMessageEvent(int m, qintptr w, qintptr l) : QEvent(QEvent::Type(m))
{
    message.message = m;
    message.wParam = w;
    message.lParam = l;
}

int registerWindowMessage(const QString &name)
{
    auto it = messageNumbers().constFind(name);
    if (it != messageNumbers().constEnd())
        return *it;
    int n = QEvent::registerEventType();
    messageNumbers().insert(name, n);
    return n;
}

QString windowMessageName(int message)
{
    return messageNumbers().key(message);
}

bool postMessage(QWidget *target, int message, qintptr wParam, qintptr lParam)
{
    if (!target)
        return false;
    // The event must come from the heap, since Qt's queue takes ownership of it. Qt discards it if
    // the target is destroyed before delivery.
    QCoreApplication::postEvent(target, new WindowMessageEvent(message, wParam, lParam));
    return true;
}

bool postMessage(WindowHandle target, int message, qintptr wParam, qintptr lParam)
{
    return postMessage(windowFromHandle(target), message, wParam, lParam);
}

void setMainWindow(QWidget *w) { mainWindowSlot() = w; }
QWidget *mainWindow() { return mainWindowSlot().data(); }

bool postToMainWindow(int message, qintptr wParam, qintptr lParam)
{
    return postMessage(mainWindow(), message, wParam, lParam);
}

WindowHandle handleOf(QWidget *window)
{
    if (!window)
        return 0;
    HandleTable &t = table();
    auto it = t.handles.constFind(window);
    // A new widget can get the address of a deleted one, so the entry counts only if its handle
    // still resolves to this same window.
    if (it != t.handles.constEnd() && t.windows.value(*it) == window)
        return *it;
    WindowHandle h = t.next++;
    t.windows.insert(h, window);
    t.handles.insert(window, h);
    QObject::connect(window, &QObject::destroyed, [window, h] {
        HandleTable &tt = table();
        tt.windows.remove(h);
        // The address may already stand for a newer handle; that entry must stay.
        if (tt.handles.value(window) == h)
            tt.handles.remove(window);
    });
    return h;
}

QWidget *windowFromHandle(WindowHandle handle)
{
    if (handle <= 0)
        return nullptr;
    return table().windows.value(handle).data();
}

QString windowClassName(const QWidget *window)
{
    if (!window)
        return {};
    // A name set by setWindowClassName() wins over the C++ type.
    QVariant v = window->property(ClassProperty);
    if (v.isValid())
        return v.toString();
    // The dynamic C++ type, without namespaces, so that a form class needs no Q_OBJECT for it.
    const char *raw = typeid(*window).name();
    QString name;
#if defined(__GNUC__)
    int status = 0;
    char *demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    // When demangling fails the raw name is used. The demangled buffer is malloc'ed, hence the
    // free() below, which accepts null.
    name = QString::fromLatin1(status == 0 && demangled ? demangled : raw);
    std::free(demangled);
#else
    name = QString::fromLatin1(raw);
    if (name.startsWith(QLatin1String("class ")))
        name = name.mid(6);
#endif
    const int colons = int(name.lastIndexOf(QLatin1String("::")));
    if (colons >= 0)
        name = name.mid(colons + 2);
    return name;
}

void setWindowClassName(QWidget *window, const QString &name)
{
    if (window)
        window->setProperty(ClassProperty, name);
}

// Hidden windows match too, as visibility is not tested. With several matches, the order of Qt's
// top-level list decides.
QWidget *findWindow(const QString &className, const QString &caption)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isWindow() || w->testAttribute(Qt::WA_DontShowOnScreen))
            continue;
        if (!className.isEmpty() && windowClassName(w) != className)
            continue;
        if (!caption.isNull() && !caption.isEmpty() && w->windowTitle() != caption)
            continue;
        return w;
    }
    return nullptr;
}

bool isMinimized(const QWidget *window)
{
    return window && (window->windowState() & Qt::WindowMinimized);
}

void restoreWindow(QWidget *window)
{
    if (!window)
        return;
    // Clears only the minimised bit, so a window that was maximised before comes back maximised.
    if (isMinimized(window))
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (!window->isVisible())
        window->show();
}

void bringToForeground(QWidget *window)
{
    if (!window)
        return;
    restoreWindow(window);
    window->raise();
    window->activateWindow();
}

} // namespace ui
