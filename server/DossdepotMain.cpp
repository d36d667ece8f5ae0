#include "server/DossdepotMain.h"

#include "components/ComponentServicesUnit.h"
#include "components/ZQEditUnit.h"
#include "frame/ShowFormUnit.h"
#include "lib/DMUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Database.h"
#include "platform/ui/Services.h"
#include "server/DMUnit.h"
#include "server/MainUnit.h"

#include <QApplication>
#include <QPointer>
#include <cmath>

namespace depot {

TMainForm *StartDossdepot(quint16 defaultPort)
{
    // What the database server's list of sessions calls the file server's connections.
    db::Database::setApplicationName(QStringLiteral("Dossdepot"));
    RegisterComponentServices();
    SetServerEditRules(true);
    TShowForm *splash = ui::createForm<TShowForm>(nullptr);
    splash->SetFileServerTitle();
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    auto fail = [&]() -> TMainForm * {
        if (splash)
            splash->free();
        StopDossdepot();
        return nullptr;
    };
    if (!ReadConnectionSettings())
        return fail();
    ui::setApplicationTitle(QStringLiteral("Zeqovirizevid文件服务器"));
    DatabaseFailed = false;
    new TDM(qApp);
    if (DatabaseFailed || !DM->MainDatabase->connected())
        return fail();

    // The endpoint row's port, taken before the window shows it with the default filled in.
    const QString configuredPort = FileServerPort;
    TMainForm *form = ui::createForm<TMainForm>(nullptr);
    form->show();
    splash->WaitForTimer();
    splash->free();
    splash = nullptr;

    const double port = configuredPort.isEmpty() ? defaultPort : std::round(StrToMoney(configuredPort));
    const bool valid = configuredPort.isEmpty() || (port >= 1 && port <= 65535);
    // The office must learn which port failed and why (another program holds it, no right).
    QString reason;
    if (!valid)
        reason = QStringLiteral("端口\"%1\"不是1到65535之间的端口号").arg(configuredPort);
    else if (!form->StartService(quint16(port)))
        reason = QStringLiteral("不能打开端口%1: %2").arg(quint16(port)).arg(form->IdTCPServer1()->errorString());
    if (!reason.isEmpty()) {
        MessageWarn(QStringLiteral("文件服务器启动服务发生错误") + QLatin1Char('\n') + reason);
        return fail();
    }
    if (!DM->MainDatabase->connected())
        return fail();
    return form;
}

void StopDossdepot()
{
    if (MainForm)
        delete MainForm;   // the service stops, open files close
    delete DM;
}

int DossdepotMain()
{
    TMainForm *form = StartDossdepot();
    if (!form) {
        ClearSessionGlobals();   // the program ends: its text globals go
        return 0;
    }
    QApplication::setQuitOnLastWindowClosed(false);   // the window may live in the tray
    QObject::connect(form, &QObject::destroyed, qApp, [] { QCoreApplication::quit(); });
    const int result = QApplication::exec();
    StopDossdepot();
    ClearSessionGlobals();
    return result;
}

} // namespace depot
