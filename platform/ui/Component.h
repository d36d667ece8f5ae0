#pragma once
// The component model the windows rely on: every form keeps its components (controls and
// non-visual helpers alike) in creation order; each has a Name (the Qt objectName), an integer
// Tag and an owner. Class tests are C++ casts, so descendants pass them.
//
// Our controls register with the form they are created in (the window of their parent) by
// themselves; anything else joins with setOwner(). A component that is destroyed leaves the list.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace ui {

int tag(const QObject *component);
void setTag(QObject *component, int tag);

inline QString name(const QObject *component) { return component ? component->objectName() : QString(); }
inline void setName(QObject *component, const QString &name) { component->setObjectName(name); }

// Appends component to owner's list (removing it from a previous owner's list first).
void setOwner(QObject *component, QObject *owner);
QObject *owner(const QObject *component);

// Registers component with the form that holds parent (the nearest ui::Form among parent and its
// ancestors), if any. Our controls call it from their constructors.
void ownByParentForm(QObject *component, QObject *parent);

// The owner's live components in creation order.
QList<QObject *> components(const QObject *owner);
int componentCount(const QObject *owner);
// The first component of that name (exact comparison), or nullptr.
QObject *findComponent(const QObject *owner, const QString &name);

template <class T> T *findComponent(const QObject *owner, const QString &name)
{
    return dynamic_cast<T *>(findComponent(owner, name));
}

// Components that are a T (or derive from T), in creation order.
template <class T> QList<T *> componentsOf(const QObject *owner)
{
    QList<T *> out;
    for (QObject *c : components(owner))
        if (T *t = dynamic_cast<T *>(c))
            out.append(t);
    return out;
}

// Components that are a T with the given Tag.
template <class T> QList<T *> componentsWithTag(const QObject *owner, int tagValue)
{
    QList<T *> out;
    for (T *t : componentsOf<T>(owner))
        if (tag(t) == tagValue)
            out.append(t);
    return out;
}

template <class T> bool is(const QObject *o) { return dynamic_cast<const T *>(o) != nullptr; }

} // namespace ui
