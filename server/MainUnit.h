#pragma once
// The file server's main window "virizevid文件服务器": the database state, the service's
// settings, the change of storage folder (for system users only), the way to the tray and back,
// and the document service itself with its 5-second timer (the deletion pass, and the database
// state as the service finds it: a database that went away shows as "不能连接数据库" until it
// answers again).

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "server/DepotDatabase.h"
#include "server/DocumentService.h"
#include "server/TransferStore.h"

#include <memory>

class ZQTrayIcon;

namespace depot {

class TMainForm : public ui::Form {
    Q_OBJECT
public:
    // database: the service's own database work; nullptr makes it from the data module's
    // connection, on a thread of its own.
    explicit TMainForm(QWidget *owner = nullptr, std::unique_ptr<DepotDatabase> database = nullptr);
    ~TMainForm() override;

    ui::Panel *Panel1;
    ui::Memo *Memo1;
    ui::Label *Label1;
    ui::Label *Label2;
    ui::SpeedButton *SpeedButton1;
    ui::SpeedButton *SpeedButton3;
    ui::SpeedButton *SpeedButton4;
    ZQTrayIcon *ZQTrayIcon1;
    // Whether the desktop shows tray icons (tests replace it).
    std::function<bool()> TrayAvailable;
    ui::PopupMenu *PopupMenu;
    ui::MenuItem *N20;
    ui::Timer *Timer;

    TransferStore *Store() const { return m_store.get(); }
    DocumentService *IdTCPServer1() const { return m_service.get(); }
    // Activates the service on the port; false when it cannot be opened.
    bool StartService(quint16 port);

    void FormCreate(QObject *sender);
    void FormShow(QObject *sender);
    void FormCloseQuery(QObject *sender, bool &canClose);
    void FormDestroy(QObject *sender);
    void SpeedButton1Click(QObject *sender);
    void SpeedButton3Click(QObject *sender);
    void SpeedButton4Click(QObject *sender);
    void ZQTrayIconClick(QObject *sender);
    void ZQTrayIconDblClick(QObject *sender);
    void N20Click(QObject *sender);
    void TimerTimer(QObject *sender);
    // The panel's caption: "已经连接数据库" or "不能连接数据库".
    void ShowDatabaseState(bool connected);

    // The administrator check of the storage-folder change.
    bool AdministratorCheck();

private:
    // The notice of the ports the server's machine must open.
    static QString portNotice(const QString &port);
    // The port the service listens on, else the configured one.
    QString listeningPort() const;
    void showSettings(bool withPort);

    std::unique_ptr<DepotDatabase> m_database;
    std::unique_ptr<TransferStore> m_store;
    std::unique_ptr<DocumentService> m_service;
};

extern TMainForm *MainForm;

} // namespace depot
