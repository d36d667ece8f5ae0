/*
 * Builds the server's window in code and joins it to the database, the transfer store and the
 * document service. The constructor makes the controls and connects the handlers; FormCreate must
 * run before StartService can succeed, because it creates the store over the database and the
 * service over the store. From FormShow on, a timer drives the pending deletions and the database
 * display. The storage folder, address and port are globals that the handlers share, while the
 * store holds its own copy of the folder. FormDestroy stops the service before the destructor
 * frees the three objects.
 */
#include "server/MainUnit.h"

#include "frame/LogonFormUnit.h"
#include "lib/DirOpenFormUnit.h"
#include "lib/ZQFileUnit.h"
#include "lib/ZQFun.h"
#include "platform/db/Database.h"
#include "server/DMUnit.h"
#include "server/SqlDepotDatabase.h"
#include "server/ZQTrayIconUnit.h"

#include <QSystemTrayIcon>
#include <QApplication>
#include <QStyle>

namespace depot {

TMainForm *MainForm = nullptr;

TMainForm::TMainForm(QWidget *owner, std::unique_ptr<DepotDatabase> database)
    : ui::Form(owner), m_database(std::move(database))
{
    setObjectName(QStringLiteral("MainForm"));
    setCaption(QStringLiteral("virizevid文件服务器"));
    setBorderStyle(ui::BorderStyle::SizeToolWin);
    setPosition(ui::Position::ScreenCenter);
    setClientSize(430, 300);

    Panel1 = new ui::Panel(this);
    ui::setName(Panel1, QStringLiteral("Panel1"));
    ui::setBounds(Panel1, 0, 0, 430, 300);

    Memo1 = new ui::Memo(Panel1);
    ui::setName(Memo1, QStringLiteral("Memo1"));
    ui::setBounds(Memo1, 8, 8, 414, 124);   // the panel's caption (the database state) shows below it
    Memo1->setReadOnly(true);

    // The configured port may still be empty here, since FormShow fills in the default later, so
    // the label needs its own fallback.
    Label1 = new ui::Label(Panel1, portNotice(FileServerPort.isEmpty() ? QStringLiteral("9225") : FileServerPort));
    ui::setName(Label1, QStringLiteral("Label1"));
    ui::setBounds(Label1, 8, 176, 414, 20);
    Label2 = new ui::Label(Panel1, QStringLiteral("端口(文件传输连接用)"));
    ui::setName(Label2, QStringLiteral("Label2"));
    ui::setBounds(Label2, 8, 196, 414, 20);

    // The buttons share top and size; only the left edge differs. With a width of 120, the edges
    // 16, 155 and 294 leave gaps of 19 and end at 414, which gives the 430 wide panel a margin of
    // 16 on both sides.
    auto button = [this](const QString &name, const QString &caption, int left) {
        auto *b = new ui::SpeedButton(Panel1, caption);
        ui::setName(b, name);
        ui::setBounds(b, left, 250, 120, 32);
        return b;
    };
    SpeedButton1 = button(QStringLiteral("SpeedButton1"), QStringLiteral("设置文件位置"), 16);
    SpeedButton3 = button(QStringLiteral("SpeedButton3"), QStringLiteral("最小化窗口"), 155);
    SpeedButton4 = button(QStringLiteral("SpeedButton4"), QStringLiteral("关闭文件服务"), 294);
    SpeedButton1->OnClick = [this](QObject *s) { SpeedButton1Click(s); };
    SpeedButton3->OnClick = [this](QObject *s) { SpeedButton3Click(s); };
    SpeedButton4->OnClick = [this](QObject *s) { SpeedButton4Click(s); };

    PopupMenu = new ui::PopupMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    N20 = PopupMenu->add(QStringLiteral("显示窗口"), QStringLiteral("N20"));
    N20->OnClick = [this](QObject *s) { N20Click(s); };

    ZQTrayIcon1 = new ZQTrayIcon(this);
    ZQTrayIcon1->setObjectName(QStringLiteral("ZQTrayIcon"));
    // Asked again at each click of SpeedButton3, so a tray that appears or goes away while the
    // program runs is noticed.
    TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    ZQTrayIcon1->SetHint(QStringLiteral("Zeqo电子化档案系统文件服务器"));
    ZQTrayIcon1->SetIcon(QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon));
    ZQTrayIcon1->SetPopupMenu(PopupMenu);
    ZQTrayIcon1->SetTaskWindow(this);
    ZQTrayIcon1->OnClick = [this](QObject *s) { ZQTrayIconClick(s); };
    ZQTrayIcon1->OnDblClick = [this](QObject *s) { ZQTrayIconDblClick(s); };

    Timer = new ui::Timer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(5000);
    // Stays off until FormShow enables it, so the ticks begin with the window.
    Timer->setEnabled(false);
    Timer->OnTimer = [this](QObject *s) { TimerTimer(s); };

    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnShow = [this](QObject *s) { FormShow(s); };
    OnCloseQuery = [this](QObject *s, bool &c) { FormCloseQuery(s, c); };
    OnDestroy = [this](QObject *s) { FormDestroy(s); };
    // Closing the window ends the service (and the program's message loop).
    OnClose = [](QObject *, ui::CloseAction &action) { action = ui::caFree; };
    MainForm = this;
}

TMainForm::~TMainForm()
{
    // The reverse of FormCreate: the service works on the store, and the store keeps a plain
    // pointer to the database, so each user must go before what it uses.
    m_service.reset();
    m_store.reset();
    m_database.reset();
    // Another window may have taken the global since; its pointer is then left alone.
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::FormCreate(QObject *)
{
    if (!m_database) {
        // The service's database work runs on a connection of its own, owned by its own thread.
        const QString mainConnection =
            DM && DM->MainDatabase ? DM->MainDatabase->connection().connectionName() : QString();
        // Only the connection's name is captured, by value, because a Qt SQL connection may be
        // used only on the thread that made it. Without a data module the name is empty; cloneOf
        // then finds no connection and records that as the reason the database is unreachable.
        m_database = std::make_unique<OwnThreadDatabase>([mainConnection]() -> std::unique_ptr<DepotDatabase> {
            return SqlDepotDatabase::cloneOf(mainConnection);
        });
    }
    m_store = std::make_unique<TransferStore>(m_database.get());
    // Set before the service exists, so that no request meets a store without a folder, which
    // would refuse uploads and report files as missing.
    m_store->setStoreDir(FileServerDir);
    m_service = std::make_unique<DocumentService>(*m_store);
}

bool TMainForm::StartService(quint16 port)
{
    // Also false while FormCreate has not run. With port 0 the system picks the port, which is why
    // the label and the memo are written after the start.
    if (!m_service || !m_service->start(port))
        return false;
    // The window names the port the service really listens on.
    Label1->setCaption(portNotice(listeningPort()));
    showSettings(true);
    return true;
}

// The sentence runs on in Label2 just below, so the port has to stay at its end.
QString TMainForm::portNotice(const QString &port)
{
    return QStringLiteral("服务器电脑需要打开TCP协议的5432端口(PostgreSQL数据库连接用)和") + port;
}

QString TMainForm::listeningPort() const
{
    return m_service && m_service->isListening() ? QString::number(m_service->port()) : FileServerPort;
}

// Headings and values alternate, one to a line: six lines with the port, four without it.
void TMainForm::showSettings(bool withPort)
{
    QStringList lines;
    if (withPort)
        lines << QStringLiteral("服务器端口: ") << listeningPort();
    lines << QStringLiteral("服务器IP地址: ") << FileServerIp << QStringLiteral("电子档案保存位置: ") << FileServerDir;
    Memo1->setText(lines.join(QLatin1Char('\n')));
}

void TMainForm::FormShow(QObject *)
{
    // At first both the main connection and the service's own must be up; the timer later goes by
    // the service's own alone.
    ShowDatabaseState(DM && DM->MainDatabase && DM->MainDatabase->connected()
                      && (!m_database || m_database->unreachable().isEmpty()));
    // Must come before showSettings, which falls back to this global while the service is not
    // listening. SpeedButton1Click later saves the same value.
    if (FileServerPort.isEmpty())
        FileServerPort = QStringLiteral("9225");
    showSettings(true);
    Timer->setEnabled(true);
}

bool TMainForm::AdministratorCheck()
{
    TLogonForm *logon = ui::createForm<TLogonForm>(this, true);
    // The result is taken before the form is freed; anything but mrOk, such as a cancelled logon,
    // counts as a refusal.
    const int result = logon->showModal();
    logon->free();
    return result == ui::mrOk;
}

void TMainForm::SpeedButton1Click(QObject *)
{
    if (!AdministratorCheck())
        return;
    TOpenDirDialog dialog;
    dialog.Owner = this;
    dialog.InitialDir = FileServerDir;
    if (!dialog.Execute())
        return;
    const QString dir = dialog.GetDirName();
    if (dir.isEmpty() || dir == FileServerDir)
        return;
    FileServerDir = dir;
    // An upload already begun keeps the temporary and final paths it was given, so it still ends
    // in the old folder.
    m_store->setStoreDir(dir);   // under the store lock: new transfers use it at once
    MessageWarn(QStringLiteral("电子文件存放位置已经改变，原来位置的电子文件不会移到新的位置"));
    // The configured port stays as it is.
    if (SaveFileServerSettings(FileServerPort, FileServerIp, FileServerInternetIp, FileServerDir))
        showSettings(false);
    else
        MessageWarn(QStringLiteral("文件服务器参数保存过程发生错误"));
}

void TMainForm::SpeedButton3Click(QObject *)
{
    // Without a tray a hidden window could not be brought back: it is minimised instead.
    if (!TrayAvailable || !TrayAvailable()) {
        showMinimized();
        return;
    }
    // The icon comes first, because it and its menu are the way back to the hidden window.
    ZQTrayIcon1->SetIconVisible(true);
    hide();
}

void TMainForm::SpeedButton4Click(QObject *)
{
    close();
}

void TMainForm::FormCloseQuery(QObject *, bool &canClose)
{
    // A refusal keeps the window open and the service running; SpeedButton4 comes through here
    // too, since it only calls close().
    canClose = MessageAsk(QStringLiteral("是否关闭"));
}

void TMainForm::ZQTrayIconClick(QObject *)
{
    ZQTrayIcon1->SetIconVisible(false);
    show();
}

void TMainForm::ZQTrayIconDblClick(QObject *)
{
    show();
}

void TMainForm::N20Click(QObject *)
{
    ZQTrayIcon1->SetIconVisible(false);
    show();
}

void TMainForm::TimerTimer(QObject *)
{
    if (m_store)
        m_store->deletionPass();
    // The database's state as the service last found it; the probe asks it again meanwhile,
    // so that a lost database shows (and a returned one serves) without waiting for a request.
    if (m_database) {
        // Read before the probe, so what a probe finds shows at the next tick: a loss found at
        // second 10 appears at second 15.
        ShowDatabaseState(m_database->unreachable().isEmpty());
        m_database->probe();
    }
}

void TMainForm::ShowDatabaseState(bool connected)
{
    Panel1->setCaption(connected ? QStringLiteral("已经连接数据库") : QStringLiteral("不能连接数据库"));
}

void TMainForm::FormDestroy(QObject *)
{
    // Stopped while the store and the database still exist, since requests being served use both.
    if (m_service)
        m_service->stop();
}

} // namespace depot
