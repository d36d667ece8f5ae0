#pragma once
// Small platform services the windows call.

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

// Hourglass cursor while the object lives (nestable).
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

QSize screenSize();
// The part of the screen that windows may take: the screen less the desktop's panels.
QRect workArea();
void processMessages();

// The program's title (the single-instance key reads it). Window titles are exactly their
// captions: the title is never added to them.
QString applicationTitle();
void setApplicationTitle(const QString &title);
// Ends the message loop once control is back in it.
void terminate();
bool terminated();

// The temporary folder, ending with a '/'.
QString tempFolder();
QString computerName();
// The first IPv4 address of a host name as dotted text ("127.0.0.1"); a dotted address is
// returned as it is; empty when it cannot be resolved.
QString resolveHostName(const QString &hostName);
// Opens a file or URL with the desktop's handler. False when that failed.
bool shellOpen(const QString &fileOrUrl);

// The display-mode change of the start-up (narrow screens): this platform never changes the
// display; it writes a warning and returns false.
bool changeDisplayMode(int width, int height, int bitsPerPixel);

// Input methods. A control names the input method to switch to, but the input method
// belongs to the desktop (IBus, Fcitx) and a program can only enable or disable it per
// control. So the name is kept per control (for the windows that read it back) and only the mode
// has an effect: ImeMode::Disable turns input methods off for the control, every other mode
// leaves them on.
enum class ImeMode { DontCare, Disable, Close, Open };
QStringList installedInputMethods();   // the desktop's input-method framework, if any
QString activeInputMethod();           // its name while one is configured, else empty
void setImeName(QWidget *control, const QString &name);
QString imeName(const QWidget *control);
void setImeMode(QWidget *control, ImeMode mode);
ImeMode imeMode(const QWidget *control);
// The input-method rule of an edit control that takes the focus: a typed control (numbers,
// dates) names no input method and takes none; a text control keeps the input method that is
// active (its name becomes the control's), else the configured one, unless its mode disables
// input methods.
void enterInputMethod(QWidget *control, bool typed);

} // namespace ui
