/*
 * Asks for a review status in a modal form that is created for each call and freed afterwards.
 */
#include "archive/ReviewStatusUnit.h"

#include "components/ZQEditUnit.h"
#include "frame/admin/SetStatusFormUnit.h"
#include "lib/ZQFun.h"

bool ReviewStatusChoiceAvailable()
{
    return true;
}

bool ChooseReviewStatus(const QString &current, QString &chosen)
{
    auto *form = ui::createForm<TSetStatusForm>(nullptr);
    form->ZQComboBox1->setItems({QStringLiteral("未审核"), QStringLiteral("已审核")});
    form->ZQComboBox1->setItemIndex(-1);
    form->CurrentStatus = current;
    ForceFocus(form);
    const bool ok = form->showModal() == ui::mrOk;
    // After a cancel, chosen keeps the caller's value; the text must be read before the form is
    // freed.
    if (ok)
        chosen = form->ZQComboBox1->text();
    form->free();
    return ok;
}
