/*
 * Lays out a small fixed notice with four labels in one row, the number label left empty; it has
 * no close button, so the code that shows it must also take it away.
 */
#include "reports/REPmessFormUnit.h"

#include "platform/ui/Controls.h"

TREPmessform::TREPmessform(QWidget *owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("REPmessform"));
    setCaption(QStringLiteral("提示"));
    setBorderStyle(ui::BorderStyle::Dialog);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(237, 91);
    auto label = [&](const QString &text, int left, const QString &style) {
        auto *l = new ui::Label(this, text);
        // The first label is recognised by its position 24 and gets 90 instead of 40 for its
        // longer caption; moving it means changing this test too.
        ui::setBounds(l, left, 36, left == 24 ? 90 : 40, 20);
        l->setStyleSheet(style);
        return l;
    };
    Label1 = label(QStringLiteral("正在处理："), 24, QStringLiteral("color: blue; font-weight: bold;"));
    Label2 = label(QStringLiteral("第"), 118, QStringLiteral("color: black;"));
    Label3 = label(QString(), 140, QStringLiteral("color: red; font-weight: bold;"));
    Label4 = label(QStringLiteral("页"), 184, QStringLiteral("color: #C0C000;"));
}
