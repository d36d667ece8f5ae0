#pragma once
// TZQBaseForm: the root of the family of child and edit windows. It sets the program-wide date
// format, gives its companion the look and the database, joins the form to the main window's
// registry through the companion, forwards window messages to it, locks groups of the main
// window's menu and tool bar while it is open, and sets the form font once.
//
// Handlers are virtual: a derived window that declares a handler of the same name replaces the
// base's and calls the base handler itself (the creation and show handlers call it first).

#include "frame/ZQChildUnit.h"
#include "frame/ZQSetFormUnit.h"
#include "lib/OtherFunUnit.h"
#include "lib/ZQFileUnit.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TZQQuery;
class TZQDataSource;
namespace net { class TcpClient; }


class TZQBaseForm : public ui::Form {
    Q_OBJECT
public:
    explicit TZQBaseForm(QWidget *owner = nullptr);

    TZQChild *ZQChild;
    TZQSetForm *ZQSetForm;

    QString ComposeName;
    QString ProgramName;
    bool ForwardMessages = false;
    bool FontApplied = false;
    bool CheckMode = false;
    TPrintFieldsArray PrintFields1, PrintFields2;
    TUserRights Rights{};
    ui::ToolBar *LockToolBar = nullptr;
    ui::ToolBar *LockToolBar2 = nullptr;
    ui::MainMenu *LockMainMenu = nullptr;
    QObject *LockMenu2 = nullptr;
    bool Closing = false;
    bool LockGroupB = false;
    // The document-protocol connection handed over by the opener (none for most windows).
    net::TcpClient *FileServerClient = nullptr;

    virtual void FormCreate(QObject *sender);
    virtual void FormShow(QObject *sender);
    virtual void FormClose(QObject *sender, ui::CloseAction &action);
    virtual void FormDestroy(QObject *sender);

    void SetupQuery(TZQQuery *query);
    void SetupDataSource(TZQDataSource *dataSource);

    // The window procedure: messages go to the companion while ForwardMessages is set.
    void windowMessage(ui::WindowMessage &message) override;

protected:
    void lockMenus(bool enable);
};
