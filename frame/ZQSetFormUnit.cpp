/*
 * Walks the components of the owning widget and hands an input method name to the kinds of control
 * it knows. ApplyImeName does the work in one pass over a chain of dynamic casts, where the first
 * matching type decides how the name is set; components of other types are passed over.
 */
#include "frame/ZQSetFormUnit.h"

#include "components/ZQDataSourceUnit.h"
#include "components/ZQEditUnit.h"
#include "components/ZQLEditUnit.h"
#include "lib/FindFormUnit.h"
#include "lib/FindSimpleFormUnit.h"
#include "platform/dbui/DBGrid.h"
#include "platform/ui/Component.h"
#include "platform/ui/Services.h"

#include <QWidget>

TZQSetForm::TZQSetForm(QWidget *owner) : QObject(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("ZQSetForm"));
    if (owner)
        ui::setOwner(this, owner);
}

void TZQSetForm::ApplyImeName(const QString &name)
{
    // The QPointer turns null when the widget is destroyed, so a late call does nothing.
    if (!m_owner)
        return;
    for (QObject *c : ui::components(m_owner)) {
        // The tag exempts widgets alone; a component that is no widget gets the name whatever its
        // tag.
        if (c->isWidgetType() && ComponentTag(c) == 100)
            continue;
        // An edit of type etString gets the name, while one of type etInteger, for example, gets
        // an empty name, which also replaces a name set earlier.
        auto byType = [&](TZQEditFamily *e) { e->SetImeName(e->EditType == etString ? name : QString()); };
        if (auto *g = dynamic_cast<dbui::DBGrid *>(c))
            ui::setImeName(g, name);
        else if (auto *e = dynamic_cast<TZQListBox *>(c))
            e->SetImeName(name);
        else if (auto *e = dynamic_cast<TZQDBLookupListBox *>(c))
            e->SetImeName(name);
        else if (auto *e = dynamic_cast<TZQDBLookupComboBox *>(c))
            e->SetImeName(name);
        else if (auto *e = dynamic_cast<TZQEdit *>(c))
            byType(e);
        else if (auto *e = dynamic_cast<TZQComboBox *>(c))
            byType(e);
        else if (auto *e = dynamic_cast<TZQCustomComboEdit *>(c))
            byType(e);
        else if (auto *e = dynamic_cast<TZQLCustomComboEdit *>(c))
            byType(e);
        else if (auto *e = dynamic_cast<TZQDBEdit *>(c))
            byType(e);
        else if (auto *e = dynamic_cast<TZQDBComboBox *>(c))
            byType(e);
        else if (auto *f = dynamic_cast<TFindFormDialog *>(c))
            f->ImeName = name;
        else if (auto *f = dynamic_cast<TFindSimpleFormDialog *>(c))
            f->ImeName = name;
    }
}
