#pragma once
// ZQTrayIcon: an icon with a tip in the notification area that reports single and double clicks
// and pops up a menu on the right button. A single click is reported one double-click time
// after the press, so that a double click is reported alone and not as a click as well.

#include "platform/ui/Events.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class QTimer;

class ZQTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit ZQTrayIcon(QObject *owner = nullptr);
    ~ZQTrayIcon() override;

    QIcon Icon() const { return m_icon; }
    void SetIcon(const QIcon &icon);
    bool HideTask() const { return m_hideTask; }
    void SetHideTask(bool on);
    QString Hint() const { return m_hint; }
    void SetHint(const QString &hint);
    bool IconVisible() const { return m_visible; }
    void SetIconVisible(bool on);
    QMenu *PopupMenu() const { return m_popup; }
    void SetPopupMenu(QMenu *menu);

    ui::NotifyEvent OnClick, OnDblClick;

    // The icon shown: Icon, or the fallback while Icon is empty.
    QIcon IconHandle() const;
    // The tip as the notification area gets it: at most 63 bytes of GBK.
    QString TipText() const;
    // The program's window that HideTask hides and shows again (with it its taskbar button);
    // without one, the window of the widget that owns the icon.
    void SetTaskWindow(QWidget *window) { m_taskWindow = window; }
    QWidget *TaskWindow() const;

    // The notification-area events (also what tests drive).
    void LeftButtonDown();
    void LeftButtonDoubleClick();
    void RightButtonDown();

    // How often the icon was put into and taken out of the notification area.
    int AddCount() const { return m_adds; }
    int DeleteCount() const { return m_deletes; }

protected:
    virtual QIcon LoadDefaultIcon() const;

private:
    void ClickTimerTimer();
    void modifyIcon();

    QIcon m_icon;
    bool m_hideTask = false;
    QString m_hint;
    bool m_visible = false;
    QPointer<QMenu> m_popup;
    QPointer<QWidget> m_taskWindow;
    bool m_doubleClickMark = false;
    QTimer *m_clickTimer;
    QSystemTrayIcon *m_tray;
    int m_adds = 0;
    int m_deletes = 0;
};
