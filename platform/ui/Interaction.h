#pragma once
// The one seam for every modal interaction: message boxes, file, folder, colour and printer
// dialogs and modal forms all go through interaction(). Nothing else in the code calls
// QMessageBox, QFileDialog, QColorDialog or QPrintDialog or exec()s a form itself, so that tests
// can install a scripted responder instead of waiting on a real modal window.

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;
class QDialog;
class QPrinter;

namespace ui {

// Modal results. Their numbers are fixed: windows store and compare them as integers.
enum ModalResult : int {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
    mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11
};

enum class MessageIcon { None, Information, Warning, Error, Question };

// Button sets of a message box (flags).
enum MessageButton : int {
    mbYes = 0x01, mbNo = 0x02, mbOK = 0x04, mbCancel = 0x08,
    mbAbort = 0x10, mbRetry = 0x20, mbIgnore = 0x40
};
constexpr int mbOKCancel = mbOK | mbCancel;
constexpr int mbYesNo = mbYes | mbNo;
constexpr int mbYesNoCancel = mbYes | mbNo | mbCancel;

struct MessageRequest {
    QWidget *owner = nullptr;
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::None;
    int buttons = mbOK;
    int defaultButton = 0;      // a MessageButton, 0 = the first one
};

struct FileRequest {
    enum Kind { Open, Save, Folder };
    Kind kind = Open;
    QWidget *owner = nullptr;
    QString caption;
    QString directory;          // where the dialog starts; empty: the user's home
    QString fileName;
    QString filter;             // Qt filter syntax: "图片文件 (*.bmp *.jpg);;所有文件 (*)"
    QString defaultSuffix;
    bool multiple = false;
    bool overwritePrompt = true;
};

struct FileAnswer {
    bool accepted = false;
    QStringList files;          // the chosen files, or the chosen folder
    QString selectedFilter;
    QString file() const { return files.isEmpty() ? QString() : files.first(); }
};

struct PrinterRequest {
    enum Kind { Print, PageSetup, PrinterSetup };
    Kind kind = Print;
    QWidget *owner = nullptr;
    QPrinter *printer = nullptr;
};

class Interaction {
public:
    virtual ~Interaction() = default;
    virtual int messageBox(const MessageRequest &request) = 0;           // a ModalResult
    virtual FileAnswer fileDialog(const FileRequest &request) = 0;
    virtual std::optional<QColor> colorDialog(QWidget *owner, const QColor &initial) = 0;
    virtual bool printerDialog(const PrinterRequest &request) = 0;
    virtual int runModal(QDialog *form) = 0;                              // a ModalResult
};

// The interaction in force: the real one unless a test installed another.
Interaction &interaction();
// Installs another interaction (nullptr restores the real one). Returns the previous one.
Interaction *setInteraction(Interaction *replacement);

// The real dialogs, for the responder to fall back on where a test asks for it.
Interaction &realInteraction();

// The text a message box shows: a CR LF or LF CR pair is one line break, as a lone CR or LF is.
QString messageBoxText(const QString &text);

// Shorthand for the common message box.
int messageBox(QWidget *owner, const QString &text, const QString &caption, MessageIcon icon,
               int buttons = mbOK, int defaultButton = 0);

} // namespace ui
