/*
 * Wraps a system tray icon and sorts its activations into clicks, double clicks and a popup menu.
 * A press starts a timer whose timeout reports the click, unless a double click has set a mark in
 * the meantime. Icon and hint are kept in members and reach the tray only while it is visible;
 * showing it applies both first.
 */
#include "server/ZQTrayIconUnit.h"

#include "platform/text/Gbk.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

ZQTrayIcon::ZQTrayIcon(QObject *owner) : QObject(owner)
{
    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(false);
    m_clickTimer->setInterval(QApplication::doubleClickInterval());
    connect(m_clickTimer, &QTimer::timeout, this, [this] { ClickTimerTimer(); });
    m_tray = new QSystemTrayIcon(this);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger: LeftButtonDown(); break;
        case QSystemTrayIcon::DoubleClick: LeftButtonDoubleClick(); break;
        case QSystemTrayIcon::Context: RightButtonDown(); break;
        default: break;
        }
    });
    // During construction the virtual LoadDefaultIcon resolves to this class's version; an
    // override takes effect from the next IconHandle call.
    m_tray->setIcon(IconHandle());
}

ZQTrayIcon::~ZQTrayIcon()
{
    if (m_visible)
        m_tray->hide();
}

QIcon ZQTrayIcon::LoadDefaultIcon() const
{
    // Styles need a QApplication; with a plain QCoreApplication or none, the icon stays empty.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    return {};
}

QIcon ZQTrayIcon::IconHandle() const
{
    return m_icon.isNull() ? LoadDefaultIcon() : m_icon;
}

QString ZQTrayIcon::TipText() const
{
    // The limit counts bytes: Chinese characters take two each in GBK, so 31 of them fit.
    return text::cutToGbkBytes(m_hint, 63);
}

void ZQTrayIcon::modifyIcon()
{
    m_tray->setIcon(IconHandle());
    m_tray->setToolTip(TipText());
}

void ZQTrayIcon::SetIcon(const QIcon &icon)
{
    m_icon = icon;
    if (m_visible)
        m_tray->setIcon(IconHandle());
}

void ZQTrayIcon::SetHint(const QString &hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    if (m_visible)
        m_tray->setToolTip(TipText());
}

void ZQTrayIcon::SetIconVisible(bool on)
{
    // Repeated calls with the same value stop here, so the counters count real changes only.
    if (on == m_visible)
        return;
    m_visible = on;
    if (on) {
        modifyIcon();
        m_tray->show();
        ++m_adds;
    } else {
        m_tray->hide();
        ++m_deletes;
    }
}

QWidget *ZQTrayIcon::TaskWindow() const
{
    if (m_taskWindow)
        return m_taskWindow;
    auto *owner = qobject_cast<QWidget *>(parent());
    return owner ? owner->window() : nullptr;
}

void ZQTrayIcon::SetHideTask(bool on)
{
    if (on == m_hideTask)
        return;
    m_hideTask = on;
    if (QWidget *window = TaskWindow())
        window->setVisible(!on);
}

void ZQTrayIcon::SetPopupMenu(QMenu *menu)
{
    m_popup = menu;   // a destroyed menu leaves the pointer empty
}

void ZQTrayIcon::LeftButtonDown()
{
    // A press while the timer runs restarts it, so two quick presses give one timeout.
    m_clickTimer->start();
}

void ZQTrayIcon::LeftButtonDoubleClick()
{
    m_doubleClickMark = true;
    ui::fire(OnDblClick, this);
}

void ZQTrayIcon::RightButtonDown()
{
    if (m_popup)
        m_popup->popup(QCursor::pos());
}

void ZQTrayIcon::ClickTimerTimer()
{
    // The timer repeats, so it must be stopped here or one press would keep firing clicks.
    m_clickTimer->stop();
    if (!m_doubleClickMark)
        ui::fire(OnClick, this);
    // Cleared on each timeout, so a double click suppresses one click report and not the next.
    m_doubleClickMark = false;
}
