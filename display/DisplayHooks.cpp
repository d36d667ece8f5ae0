/*
 * Keeps the hooks in a function-local static, created at the first call, and checks the owner's
 * rows before it looks at the hook, so an empty list gives its message even while no hook is set.
 */
#include "display/DisplayHooks.h"

#include "components/ZQQueryUnit.h"
#include "lib/ZQFileUnit.h"

#include <QWidget>

TDisplayHooks &DisplayHooks()
{
    static TDisplayHooks hooks;
    return hooks;
}

void OpenDetailAttachments(bool pictures, const TDetailAttachmentHandOver &handOver, QWidget *pressed)
{
    TZQQuery *owner = handOver.OwnerDataSet;
    if (!owner || !owner->GetActive() || owner->isEmpty()) {
        MessageWarn(QStringLiteral("没有") + DetailTitleName + QStringLiteral(",不能有") + DetailTitleName
                    + (pictures ? QStringLiteral("图片资料") : QStringLiteral("电子文档")));
        return;
    }
    const auto &hook = pictures ? DisplayHooks().OpenDetailPictureList : DisplayHooks().OpenDetailFileList;
    if (!hook)
        return;
    // The button must outlive the hook's window, because both exits enable it again.
    pressed->setEnabled(false);
    try {
        hook(handOver);
    } catch (...) {
        pressed->setEnabled(true);
        throw;
    }
    pressed->setEnabled(true);
}
