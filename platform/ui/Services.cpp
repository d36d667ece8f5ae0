/*
 * Wraps desktop and application services: wait cursor, screen size, quitting, temporary folder,
 * host names, opening files and input methods. Much of it is a thin layer over Qt. The state kept
 * here is the terminated flag and the title; input method settings are stored as dynamic
 * properties on each control and disappear with it. enterInputMethod() combines those settings
 * with the environment to switch a control's input method on or off.
 */
#include "platform/ui/Services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QScreen>
#include <QSysInfo>
#include <QUrl>
#include <QWidget>

namespace ui {
namespace {
bool &terminatedFlag()
{
    static bool flag = false;
    return flag;
}
constexpr const char *ImeNameProperty = "ui_imeName";
constexpr const char *ImeModeProperty = "ui_imeMode";
} // namespace

// Qt stacks override cursors, so nested WaitCursor objects work as long as each one is destroyed.
WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

QSize screenSize()
{
    QScreen *s = QApplication::primaryScreen();
    return s ? s->geometry().size() : QSize(1024, 768);
}

QRect workArea()
{
    QScreen *s = QApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(QPoint(0, 0), screenSize());
}

// Event handlers run inside this call, so the caller can be re-entered before it returns.
void processMessages() { QApplication::processEvents(QEventLoop::AllEvents); }

namespace {
QString &titleStore()
{
    static QString title;
    return title;
}
} // namespace

// Kept apart from the toolkit's application display name, which the window system would append
// to every window title.
QString applicationTitle() { return titleStore(); }
void setApplicationTitle(const QString &title) { titleStore() = title; }

// The flag is set at once, so a loop that polls terminated() can stop early, while the quit is
// queued and runs only when control is back in the event loop.
void terminate()
{
    terminatedFlag() = true;
    QMetaObject::invokeMethod(qApp, [] { QApplication::quit(); }, Qt::QueuedConnection);
}

bool terminated() { return terminatedFlag(); }

QString tempFolder()
{
    QString t = QDir::tempPath();
    if (!t.endsWith(QLatin1Char('/')))
        t += QLatin1Char('/');
    return t;
}

QString computerName() { return QSysInfo::machineHostName(); }

// A literal address, IPv6 included, is returned without a lookup. A name blocks the caller until
// the lookup ends and yields its first IPv4 address, or an empty string if there is none.
QString resolveHostName(const QString &hostName)
{
    QHostAddress direct;
    if (direct.setAddress(hostName))
        return direct.toString();
    if (hostName.trimmed().isEmpty())
        return {};
    const QHostInfo info = QHostInfo::fromName(hostName);
    for (const QHostAddress &a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString();
    return {};
}

bool shellOpen(const QString &fileOrUrl)
{
    if (fileOrUrl.isEmpty())
        return false;
    QUrl url;
    // An existing path comes first and is made absolute. Other text must be a URL with a scheme,
    // so a missing "docs/a.txt" is refused below.
    if (QFileInfo::exists(fileOrUrl))
        url = QUrl::fromLocalFile(QFileInfo(fileOrUrl).absoluteFilePath());
    else
        url = QUrl(fileOrUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return false;   // nothing on this desktop can show it
    return QDesktopServices::openUrl(url);
}

bool changeDisplayMode(int width, int height, int bitsPerPixel)
{
    qWarning("display mode %dx%d at %d bits was asked for; this platform leaves the display as it is",
             width, height, bitsPerPixel);
    return false;
}

// Holds at most one entry, the active method.
QStringList installedInputMethods()
{
    QString name = activeInputMethod();
    return name.isEmpty() ? QStringList() : QStringList{name};
}

QString activeInputMethod()
{
    QString im = qEnvironmentVariable("QT_IM_MODULE");
    if (im.isEmpty()) {
        const QString xm = qEnvironmentVariable("XMODIFIERS");
        // For "@im=abc" the marker is found at 0 and the text from index 4, "abc", is the name.
        const int at = xm.indexOf(QLatin1String("@im="));
        if (at >= 0)
            im = xm.mid(at + 4);
    }
    return im;
}

void setImeName(QWidget *control, const QString &name)
{
    if (control)
        control->setProperty(ImeNameProperty, name);
}

QString imeName(const QWidget *control)
{
    return control ? control->property(ImeNameProperty).toString() : QString();
}

// The stored mode outlasts later switching of the attribute, and enterInputMethod() reads it back.
void setImeMode(QWidget *control, ImeMode mode)
{
    if (!control)
        return;
    control->setProperty(ImeModeProperty, int(mode));
    control->setAttribute(Qt::WA_InputMethodEnabled, mode != ImeMode::Disable);
}

ImeMode imeMode(const QWidget *control)
{
    QVariant v = control ? control->property(ImeModeProperty) : QVariant();
    return v.isValid() ? ImeMode(v.toInt()) : ImeMode::DontCare;
}

void enterInputMethod(QWidget *control, bool typed)
{
    if (!control)
        return;
    // Direct typing clears the name and disables the input method but leaves the stored mode
    // alone, so a later call with typed false can enable it again.
    if (typed) {
        setImeName(control, QString());
        control->setAttribute(Qt::WA_InputMethodEnabled, false);
        return;
    }
    const QString active = activeInputMethod();
    if (!active.isEmpty())
        setImeName(control, active);
    control->setAttribute(Qt::WA_InputMethodEnabled, imeMode(control) != ImeMode::Disable);
}

} // namespace ui
