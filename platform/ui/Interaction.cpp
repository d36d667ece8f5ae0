/*
 * Runs the program's modal dialogs with Qt's own widgets and lets another implementation take
 * their place. Callers get the dialogs from interaction(), which gives the installed replacement
 * or, while none is set, one shared object built at first use. A request is turned into a dialog
 * on the stack, run until it is closed, and its outcome translated back into ui values such as
 * mrYes or a FileAnswer. The free messageBox() packs its arguments into a request and takes the
 * same path, so a replacement sees those calls too.
 */
#include "platform/ui/Interaction.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPushButton>

namespace ui {
namespace {

class RealInteraction : public Interaction {
public:
    int messageBox(const MessageRequest &r) override
    {
        // With neither an owner nor an active window this stays null and the box has no parent.
        QWidget *owner = r.owner ? r.owner : QApplication::activeWindow();
        QMessageBox box(owner);
        // While one of the program's windows stays on top (a progress window), the box does too:
        // behind it the box would wait unseen and the program look hung.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint)) {
                // Set before exec(), because changing the flags of a visible widget hides it.
                box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
                break;
            }
        box.setWindowTitle(r.caption);
        // Otherwise QMessageBox would guess the format and could read angle brackets in a message
        // as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(messageBoxText(r.text));
        switch (r.icon) {
        case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
        case MessageIcon::None: break;
        }
        struct Entry { int flag; const char *caption; QMessageBox::ButtonRole role; int result; };
        // Row order decides which button counts as the first when defaultButton is 0, however the
        // caller combined the flags: for mbRetry | mbCancel it is Cancel. The position on screen
        // follows from the role instead.
        static const Entry entries[] = {
            {mbYes, "是(&Y)", QMessageBox::YesRole, mrYes},
            {mbNo, "否(&N)", QMessageBox::NoRole, mrNo},
            {mbOK, "确定", QMessageBox::AcceptRole, mrOk},
            {mbCancel, "取消", QMessageBox::RejectRole, mrCancel},
            {mbAbort, "中止(&A)", QMessageBox::RejectRole, mrAbort},
            {mbRetry, "重试(&R)", QMessageBox::AcceptRole, mrRetry},
            {mbIgnore, "忽略(&I)", QMessageBox::AcceptRole, mrIgnore},
        };
        QList<QPair<QAbstractButton *, int>> buttons;
        for (const Entry &e : entries) {
            if (!(r.buttons & e.flag))
                continue;
            QPushButton *b = box.addButton(QString::fromUtf8(e.caption), e.role);
            buttons.append({b, e.result});
            if (r.defaultButton == e.flag || (r.defaultButton == 0 && buttons.size() == 1))
                box.setDefaultButton(b);
            // Esc means Cancel, or No where Cancel is not offered, so a Yes/No box dismissed with
            // Esc gives mrNo.
            if (e.flag == mbCancel || (e.flag == mbNo && !(r.buttons & mbCancel)))
                box.setEscapeButton(b);
        }
        // A lone button also answers Esc: dismissing a plain mbOK box returns mrOk.
        if (buttons.size() == 1)
            box.setEscapeButton(buttons.first().first);
        // A short text would make the box narrower than its title; the window manager then cuts
        // the title ("提…息"). Room for the title and the title bar's buttons.
        if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
            // The spacer spans a new row of its own and has no height, so it only forces a width:
            // a caption 200 pixels wide asks for at least 320. The layout takes ownership of it.
            const int titleWidth = box.fontMetrics().horizontalAdvance(r.caption) + 120;
            grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                          grid->rowCount(), 0, 1, grid->columnCount());
        }
        box.exec();
        // The buttons carry custom captions, so exec()'s return value is no ModalResult; the
        // clicked button is looked up by pointer instead.
        for (const auto &b : buttons)
            if (box.clickedButton() == b.first)
                return b.second;
        return (r.buttons & mbCancel) ? mrCancel : mrNone;
    }

    // A cancelled dialog leaves the answer as constructed: accepted is false and files is empty,
    // so file() gives an empty string. Folder requests ignore both multiple and overwritePrompt.
    FileAnswer fileDialog(const FileRequest &r) override
    {
        FileAnswer a;
        // A dialog with no folder of its own starts in the user's home, never in the folder the
        // program happened to be started from.
        const QString start = r.directory.isEmpty() ? QDir::homePath() : r.directory;
        QFileDialog dialog(r.owner, r.caption, start, r.filter);
        switch (r.kind) {
        case FileRequest::Open:
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(r.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
            break;
        case FileRequest::Save:
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            if (!r.overwritePrompt)
                dialog.setOption(QFileDialog::DontConfirmOverwrite);
            break;
        case FileRequest::Folder:
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            break;
        }
        if (!r.fileName.isEmpty())
            dialog.selectFile(r.fileName);
        // Added only to a name typed without a suffix: with "jpg", "photo" becomes "photo.jpg".
        if (!r.defaultSuffix.isEmpty())
            dialog.setDefaultSuffix(r.defaultSuffix);
        if (dialog.exec() == QDialog::Accepted) {
            a.accepted = true;
            a.files = dialog.selectedFiles();
            a.selectedFilter = dialog.selectedNameFilter();
        }
        return a;
    }

    std::optional<QColor> colorDialog(QWidget *owner, const QColor &initial) override
    {
        QColor c = QColorDialog::getColor(initial, owner);
        // A cancelled colour dialog returns an invalid colour, so a value handed back from here is
        // always valid.
        if (!c.isValid())
            return std::nullopt;
        return c;
    }

    // False means either that no printer was given or that the user cancelled. PrinterSetup shares
    // the print dialog with Print. Accepted settings go into the caller's printer object.
    bool printerDialog(const PrinterRequest &r) override
    {
        if (!r.printer)
            return false;
        if (r.kind == PrinterRequest::PageSetup) {
            QPageSetupDialog d(r.printer, r.owner);
            return d.exec() == QDialog::Accepted;
        }
        QPrintDialog d(r.printer, r.owner);
        return d.exec() == QDialog::Accepted;
    }

    // The code passes through unchanged, so QDialog's own Accepted (1) and Rejected (0) read as
    // mrOk and mrNone.
    int runModal(QDialog *form) override
    {
        int r = form->exec();
        return r;
    }
};

RealInteraction &real()
{
    static RealInteraction instance;
    return instance;
}

// Not owned: whoever installs a replacement keeps it alive until it is swapped out again.
Interaction *current = nullptr;

} // namespace

Interaction &interaction() { return current ? *current : real(); }

// Passing the returned pointer back in later undoes the change, also when replacements are nested;
// it is null if the real dialogs were in force.
Interaction *setInteraction(Interaction *replacement)
{
    Interaction *previous = current;
    current = replacement;
    return previous;
}

Interaction &realInteraction() { return real(); }

QString messageBoxText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            out += c;
            continue;
        }
        out += QLatin1Char('\n');
        // Only the opposite character completes a pair, so blank lines survive: CR LF gives one
        // break, LF LF gives two, and CR CR LF gives two as well.
        const QChar partner = c == QLatin1Char('\r') ? QLatin1Char('\n') : QLatin1Char('\r');
        if (i + 1 < text.size() && text[i + 1] == partner)
            ++i;
    }
    return out;
}

int messageBox(QWidget *owner, const QString &text, const QString &caption, MessageIcon icon,
               int buttons, int defaultButton)
{
    MessageRequest r;
    r.owner = owner;
    r.text = text;
    r.caption = caption;
    r.icon = icon;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return interaction().messageBox(r);
}

} // namespace ui
