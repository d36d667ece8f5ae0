/*
 * Stores a control's tab number as a dynamic property on the widget and relinks the numbered
 * siblings after every numbering, so the calls may come in any order.
 */
#include "platform/ui/TabOrder.h"

#include <QList>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace ui {

namespace {
const char *const kTabOrder = "dossaroTabOrder";
}

int tabOrder(const QWidget *control)
{
    if (!control)
        return -1;
    const QVariant v = control->property(kTabOrder);
    return v.isValid() ? v.toInt() : -1;
}

void setTabOrder(QWidget *control, int position)
{
    if (!control)
        return;
    control->setProperty(kTabOrder, position);
    QWidget *parent = control->parentWidget();
    if (!parent)
        return;
    QList<QWidget *> numbered;
    for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (tabOrder(w) >= 0)
            numbered.append(w);
    // findChildren gives creation order, so the stable sort keeps it among equal numbers.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const QWidget *a, const QWidget *b) { return tabOrder(a) < tabOrder(b); });
    // Neighbours are linked pairwise from the front: A=3, B=1, C=2 sorts to B, C, A and links B to
    // C, then C to A.
    for (int i = 1; i < numbered.size(); ++i)
        QWidget::setTabOrder(numbered[i - 1], numbered[i]);
}

} // namespace ui
