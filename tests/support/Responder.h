#pragma once
// Scripted responder for every modal interaction. A test creates one (it installs itself and
// restores the previous interaction when destroyed), queues the answers in the order the code
// will ask, runs the code and reads back what was shown. An interaction with no queued answer,
// or of another kind than the next answer, fails the test with its text instead of waiting.

#include "platform/ui/Interaction.h"

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

namespace testsupport {

struct Shown {
    enum Kind { Message, File, Color, Printer, Form };
    Kind kind = Message;
    QString caption;
    QString text;                       // message text, or the form's class name
    ui::MessageIcon icon = ui::MessageIcon::None;
    int buttons = 0;
    ui::FileRequest::Kind fileKind = ui::FileRequest::Open;
};

class Responder : public ui::Interaction {
public:
    Responder();
    ~Responder() override;

    // Queue answers.
    Responder &message(int result);                              // the next message box
    Responder &message(int result, const QString &expectedText); // and check its text
    Responder &file(const QString &path);                        // an open/save dialog accepted
    Responder &files(const QStringList &paths);
    Responder &folder(const QString &path);                      // a folder dialog accepted
    Responder &cancelFile();                                     // any file/folder dialog cancelled
    Responder &color(std::optional<QColor> c);
    Responder &printer(bool accepted);
    // A printer dialog whose script changes the printer as the user would and answers.
    Responder &printerScript(std::function<bool(QPrinter *)> script);
    // A modal form: the script gets the form (already shown, non-modally) and returns its result.
    Responder &form(std::function<int(QDialog *)> script);

    // With lenient set, a message box that has no queued answer gets its first button (OK,
    // Yes) instead of failing the test; it is still recorded.
    void setLenient(bool on) { m_lenient = on; }

    const QList<Shown> &shown() const { return m_shown; }
    QStringList messageTexts() const;
    bool allAnswered() const { return m_answers.empty(); }
    void clear() { m_shown.clear(); m_answers.clear(); }

    int messageBox(const ui::MessageRequest &request) override;
    ui::FileAnswer fileDialog(const ui::FileRequest &request) override;
    std::optional<QColor> colorDialog(QWidget *owner, const QColor &initial) override;
    bool printerDialog(const ui::PrinterRequest &request) override;
    int runModal(QDialog *form) override;

private:
    struct Answer {
        Shown::Kind kind = Shown::Message;
        int result = 0;
        std::optional<QString> expectedText;
        ui::FileAnswer fileAnswer;
        bool folderOnly = false;
        std::optional<QColor> colorAnswer;
        std::function<int(QDialog *)> script;
        std::function<bool(QPrinter *)> printerScript;
    };
    std::optional<Answer> take(Shown::Kind kind, const QString &what);

    std::deque<Answer> m_answers;
    QList<Shown> m_shown;
    bool m_lenient = false;
    ui::Interaction *m_previous = nullptr;
};

} // namespace testsupport
