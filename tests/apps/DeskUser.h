#pragma once
// The user of a desktop that a test runs as a process of its own: what he answers on the way
// (the logon with the seeded administrator "A01"/"pw", "全部数据" in a find dialog, the first
// choice of a choice dialog, the first button of a message box), each message box and each other
// form reported to the calling test; and the event loop run for a while.

#include "components/SelectItemFormUnit.h"
#include "components/ZQEditUnit.h"
#include "frame/LogonFormUnit.h"
#include "lib/FindFormUnit.h"
#include "platform/ui/Interaction.h"
#include "tests/support/Desktops.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>

namespace desktest {

class DeskUser : public ui::Interaction {
public:
    DeskUser() { m_previous = ui::setInteraction(this); }
    ~DeskUser() override { ui::setInteraction(m_previous); }
    int messageBox(const ui::MessageRequest &r) override
    {
        testsupport::report(QStringLiteral("message ") + r.text.simplified());
        if (r.buttons & ui::mbOK) return ui::mrOk;
        if (r.buttons & ui::mbYes) return ui::mrYes;
        return ui::mrCancel;
    }
    ui::FileAnswer fileDialog(const ui::FileRequest &) override { return {}; }
    std::optional<QColor> colorDialog(QWidget *, const QColor &) override { return std::nullopt; }
    bool printerDialog(const ui::PrinterRequest &) override { return false; }
    int runModal(QDialog *form) override
    {
        form->show();
        QCoreApplication::processEvents();
        if (auto *logon = qobject_cast<TLogonForm *>(form)) {
            logon->UserIDBox->setText(QStringLiteral("A01"));
            logon->PasswordEdit->setText(QStringLiteral("pw"));
            logon->ButtonOK->performClick();
            return logon->modalResult();
        }
        if (auto *find = qobject_cast<TZQFindForm *>(form)) {
            find->AllDataButtonClick();
            return find->modalResult();
        }
        if (auto *choice = qobject_cast<TSelectItemForm *>(form)) {
            choice->RadioGroup->setItemIndex(0);
            choice->Button1Click(choice);
            return choice->modalResult();
        }
        testsupport::report(QStringLiteral("form ") + QString::fromLatin1(form->metaObject()->className()));
        return ui::mrCancel;
    }

private:
    ui::Interaction *m_previous = nullptr;
};

inline void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

} // namespace desktest
