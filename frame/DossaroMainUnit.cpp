/*
 * Takes the client from launch to its event loop and down again. StartDossaro returns the main
 * window only when the logon or set-up dialog ended with mrOk; its failures leave through one
 * lambda that frees what has been made so far. StopDossaro serves that path and the normal end
 * alike, so it has to cope with parts that were never made.
 */
#include "frame/DossaroMainUnit.h"

#include "components/ComponentServicesUnit.h"
#include "frame/AboutFormUnit.h"
#include "frame/EnrolFormUnit.h"
#include "frame/LogonFormUnit.h"
#include "frame/MainFormUnit.h"
#include "frame/ShowFormUnit.h"
#include "lib/DMUnit.h"
#include "lib/ExceptUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Database.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Services.h"

#include <QApplication>
#include <QPointer>
#include <cmath>

TMainForm *StartDossaro()
{
    // What the database server's list of sessions calls this program's connections (the
    // workstation's number follows once it is known).
    db::Database::setApplicationName(QStringLiteral("Dossaro"));
    RegisterComponentServices();
    CheckScreenResolution();
    // The guarded pointer turns null when the splash window is destroyed, so end() can be used
    // both before and after that.
    QPointer<TShowForm> splash = ui::createForm<TShowForm>(nullptr);
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    auto end = [&]() -> TMainForm * {
        if (splash)
            splash->free();
        StopDossaro();
        return nullptr;
    };
    if (!ReadConnectionSettings())
        return end();
    // The data module's constructor returns no result, so the flag is cleared just before it and
    // read just after.
    DatabaseFailed = false;
    ui::setApplicationTitle(QStringLiteral("档案管理系统"));
    new TDM(qApp);
    if (DatabaseFailed)
        return end();

    TMainForm *main = ui::createForm<TMainForm>(nullptr);
    if (!main->StartedOk())
        return end();
    AboutForm = ui::createForm<TAboutForm>(nullptr);
    splash->WaitForTimer();
    splash->free();

    const double systemUsers = QueryNumber(DossaroSQLDataBase,
        QStringLiteral("SELECT COUNT(USE_ID) FROM SYS_USER_TABLE WHERE SYS_USER = :SYS"),
        {{QStringLiteral("SYS"), QStringLiteral("是")}});
    // A count of 0 opens the set-up, 1 or more the logon.
    ui::Form *dialog = systemUsers > 0 ? static_cast<ui::Form *>(ui::createForm<TLogonForm>(nullptr))
                                       : static_cast<ui::Form *>(ui::createForm<TEnrolForm>(nullptr));
    const int result = dialog->showModal();
    dialog->free();
    if (result != ui::mrOk)
        return end();
    return main;
}

void StopDossaro()
{
    if (AboutForm) {
        AboutForm->free();
        AboutForm = nullptr;
    }
    if (MainForm) {
        if (ui::mainWindow() == MainForm)
            ui::setMainWindow(nullptr);
        MainForm->free();
    }
    delete DM;
}

int DossaroMain()
{
    InstallAppExceptionHandler();
    TMainForm *main = StartDossaro();
    if (!main) {
        ClearSessionGlobals();   // the program ends: its text globals go
        return 0;
    }
    main->OnMainClosed = [] { QCoreApplication::quit(); };
    // The loop must end through OnMainClosed; otherwise Qt could quit as soon as the last visible
    // window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    main->show();
    const int result = QApplication::exec();
    StopDossaro();
    ClearSessionGlobals();
    return result;
}
