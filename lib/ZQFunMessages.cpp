// The message boxes, the focus helper and the small record helpers of ZQFun.
#include "lib/ZQFun.h"

#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QWidget>

namespace {

const QString WarnCaption = QStringLiteral("提示信息");
const QString ErrorCaption = QStringLiteral("错误信息");

// The box is owned by the window given when it exists (after giving it the focus), else by the
// application (no owner).
int show(QWidget *owner, const QString &text, const QString &caption, ui::MessageIcon icon,
         int buttons)
{
    if (owner)
        ForceFocus(owner);
    return ui::messageBox(owner, text, caption, icon, buttons);
}

} // namespace

QString TypeCodeOfFieldType(const QString &fieldType)
{
    if (fieldType == QLatin1String("Integer") || fieldType == QLatin1String("Float"))
        return QStringLiteral("N");
    if (fieldType == QLatin1String("Date"))
        return QStringLiteral("D");
    return QStringLiteral("C");
}

TFindConnectNamearray DefaultConnectNames()
{
    return {{QStringLiteral("Like"), QStringLiteral("相似")},
            {QStringLiteral("="), QStringLiteral("等于")},
            {QStringLiteral("<>"), QStringLiteral("不等于")},
            {QStringLiteral("<="), QStringLiteral("小于等于")},
            {QStringLiteral(">="), QStringLiteral("大于等于")}};
}

void ForceFocus(QWidget *window)
{
    if (!window)
        return;
    // There is no foreground thread to attach to: raising and activating is the whole job.
    QWidget *top = window->window();
    top->raise();
    top->activateWindow();
    window->setFocus(Qt::OtherFocusReason);
}

void MessageWarnTo(QWidget *owner, const QString &text)
{
    show(owner, text, WarnCaption, ui::MessageIcon::Warning, ui::mbOK);
}

void MessageErrorTo(QWidget *owner, const QString &text)
{
    show(owner, text, ErrorCaption, ui::MessageIcon::Error, ui::mbOK);
}

bool MessageAskTo(QWidget *owner, const QString &text)
{
    return show(owner, text + QStringLiteral(" ?"), WarnCaption, ui::MessageIcon::Question,
                ui::mbYesNo) == ui::mrYes;
}

void MessageWarn(const QString &text) { MessageWarnTo(QApplication::activeWindow(), text); }
void MessageError(const QString &text) { MessageErrorTo(QApplication::activeWindow(), text); }
bool MessageAsk(const QString &text) { return MessageAskTo(QApplication::activeWindow(), text); }
