#pragma once
// Event hooks as the windows use them: plain std::function members that a component can read,
// replace and chain (keep the old one, install its own, call the old one from it).

#include <QChar>
#include <QtGlobal>
#include <functional>

class QObject;

namespace ui {

enum CloseAction { caNone, caHide, caFree, caMinimize };

using NotifyEvent = std::function<void(QObject *sender)>;
using CloseQueryEvent = std::function<void(QObject *sender, bool &canClose)>;
using CloseEvent = std::function<void(QObject *sender, CloseAction &action)>;
// key: a Qt::Key; a handler sets it to 0 to swallow the key or to another key to rewrite it.
using KeyEvent = std::function<void(QObject *sender, int &key, Qt::KeyboardModifiers shift)>;
// key: the character typed (Enter 13, Esc 27, Backspace 8). 0 swallows it; a control character
// such as 15 (the code the typed edits give a rejected key) inserts nothing; another printable
// character is typed instead.
using KeyPressEvent = std::function<void(QObject *sender, QChar &key)>;
using AllowEvent = std::function<void(QObject *sender, bool &allow)>;

// Calls a hook when it is set.
template <class F, class... A> void fire(const F &hook, A &&...args)
{
    if (hook)
        hook(std::forward<A>(args)...);
}

// Rejected-key code of the typed edits.
constexpr char16_t RejectedKey = 15;

} // namespace ui
