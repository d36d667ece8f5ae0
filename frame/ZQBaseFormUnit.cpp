/*
 * Carries a child window from creation to destruction. The create handler attaches the session
 * companion and resets the flags, the show handler disables the menu items to be locked, and the
 * destroy handler enables them again once the close handler has set Closing. Window messages also
 * go to ZQChild while ForwardMessages is on, from creation to close. The events call virtual
 * methods, so descendants override the handlers without rewiring them.
 */
#include "frame/ZQBaseFormUnit.h"

#include "components/ZQQueryUnit.h"
#include "frame/ZQFormStepsUnit.h"
#include "lib/DMUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"

#include <QDate>

TZQBaseForm::TZQBaseForm(QWidget *owner) : ui::Form(owner)
{
    setBorderStyle(ui::BorderStyle::Single);
    setPosition(ui::Position::OwnerFormCenter);
    setKeyPreview(true);
    QFont f = font();
    f.setFamily(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    ZQChild = new TZQChild(this);
    ZQSetForm = new TZQSetForm(this);
    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
    OnClose = [this](QObject *s, ui::CloseAction &a) { FormClose(s, a); };
    OnDestroy = [this](QObject *s) { FormDestroy(s); };
}

void TZQBaseForm::FormCreate(QObject *)
{
    ZQSetForm->DataBaseName = DossaroSQLDataBase;
    AttachSessionCompanion(ZQChild);
    ZQSetForm->ApplyImeName(InputMethodName);
    ForwardMessages = true;
    ReadServerDate();
    Closing = false;
    // A value set before this handler is lost, so an opener that wants the other group sets it
    // after creation and before the show.
    LockGroupB = false;
}

void TZQBaseForm::lockMenus(bool enable)
{
    SetMenuItemsEnabled(LockToolBar, LockMainMenu, enable, MainMenuLockCount, MainMenuLockCount2, LockGroupB);
    SetPopupItemsEnabled(LockToolBar2, LockMenu2, enable, PopupLockCount, PopupLockCount2, LockGroupB);
}

void TZQBaseForm::FormShow(QObject *)
{
    lockMenus(Closing);
    if (!FontApplied) {
        QFont f = font();
        f.setFamily(QStringLiteral("宋体"));
        // Nine points are 12 pixels at 96 dots per inch (9 / 72 x 96), the size set in the
        // constructor. FontApplied keeps a second show from undoing a later font change.
        f.setPointSize(9);
        setFont(f);
        FontApplied = true;
    }
}

void TZQBaseForm::FormClose(QObject *, ui::CloseAction &action)
{
    action = ui::caFree;
    ForwardMessages = false;
    Closing = true;
}

void TZQBaseForm::FormDestroy(QObject *)
{
    lockMenus(Closing);
}

void TZQBaseForm::windowMessage(ui::WindowMessage &message)
{
    if (ForwardMessages)
        ZQChild->HandleMessage(message);
    ui::Form::windowMessage(message);
}

void TZQBaseForm::SetupQuery(TZQQuery *query)
{
    if (!query)
        return;
    SetupSessionQuery(query);
    // Taken from this computer's clock as eight digits without separators, not from the server
    // date read in FormCreate.
    query->DayText = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    query->setDatabaseName(DossaroSQLDataBase);
}

void TZQBaseForm::SetupDataSource(TZQDataSource *dataSource)
{
    if (dataSource)
        SetupRightsDataSource(dataSource, Rights);
}
