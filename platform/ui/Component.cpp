/*
 * Records ownership in two places: a hidden child object on the owner holds its components in
 * order, and one process-wide hash maps a component back to its owner. setOwner() updates both,
 * after which components() and the lookups built on it read the list, while owner() reads the
 * hash. Both hold QPointers, so a deleted object reads as null instead of leaving a dangling
 * address.
 */
#include "platform/ui/Component.h"

#include "platform/ui/Form.h"

#include <QHash>
#include <QWidget>

namespace ui {
namespace {
constexpr const char *TagProperty = "Tag";

// The owner's list lives in a hidden child, so it goes with the owner.
class ComponentList : public QObject {
public:
    explicit ComponentList(QObject *owner) : QObject(owner) { setObjectName(QStringLiteral("ui_components")); }
    QList<QPointer<QObject>> items;
};

ComponentList *listOf(const QObject *owner, bool create)
{
    if (!owner)
        return nullptr;
    // ComponentList declares no Q_OBJECT, so it has to be recognised with dynamic_cast;
    // qobject_cast could not tell it apart.
    for (QObject *c : owner->children())
        if (auto *l = dynamic_cast<ComponentList *>(c))
            return l;
    return create ? new ComponentList(const_cast<QObject *>(owner)) : nullptr;
}

QHash<const QObject *, QPointer<QObject>> &owners()
{
    static QHash<const QObject *, QPointer<QObject>> map;
    return map;
}
} // namespace

int tag(const QObject *component)
{
    return component ? component->property(TagProperty).toInt() : 0;
}

void setTag(QObject *component, int t)
{
    if (component)
        component->setProperty(TagProperty, t);
}

void setOwner(QObject *component, QObject *owner)
{
    if (!component)
        return;
    QObject *old = ui::owner(component);
    if (old == owner)
        return;
    if (ComponentList *l = listOf(old, false))
        l->items.removeAll(component);
    if (!owner) {
        owners().remove(component);
        return;
    }
    // A component that moves from one owner to another already has an entry, and with it the
    // destroyed handler, so no further connection is made.
    const bool known = owners().contains(component);
    owners().insert(component, owner);
    if (!known)
        QObject::connect(component, &QObject::destroyed, [component] { owners().remove(component); });
    listOf(owner, true)->items.append(component);
}

QObject *owner(const QObject *component)
{
    auto it = owners().constFind(component);
    return it == owners().constEnd() ? nullptr : it->data();
}

void ownByParentForm(QObject *component, QObject *parent)
{
    for (QObject *p = parent; p; p = p->parent()) {
        if (auto *f = dynamic_cast<Form *>(p)) {
            setOwner(component, f);
            return;
        }
    }
}

QList<QObject *> components(const QObject *owner)
{
    // Destroyed components remain in the list as null entries; they are skipped here, so callers
    // get live pointers.
    QList<QObject *> out;
    if (ComponentList *l = listOf(owner, false))
        for (const QPointer<QObject> &p : l->items)
            if (p)
                out.append(p.data());
    return out;
}

int componentCount(const QObject *owner) { return int(components(owner).size()); }

QObject *findComponent(const QObject *owner, const QString &name)
{
    for (QObject *c : components(owner))
        if (c->objectName() == name)
            return c;
    return nullptr;
}

} // namespace ui
