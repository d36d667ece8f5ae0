/*
 * Answers modal interactions from a first-in, first-out queue, so that code under test never waits
 * for a user. The queueing methods append an Answer and return the responder for chaining. The
 * ui::Interaction overrides first record what was shown, then call take() for the front answer and
 * turn it into their result. Mismatches are reported as non-fatal googletest failures and a
 * fallback value is returned, so the code under test runs on to its end.
 */
#include "tests/support/Responder.h"

#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

namespace testsupport {
namespace {
const char *kindName(Shown::Kind k)
{
    switch (k) {
    case Shown::Message: return "message box";
    case Shown::File: return "file dialog";
    case Shown::Color: return "colour dialog";
    case Shown::Printer: return "printer dialog";
    case Shown::Form: return "modal form";
    }
    return "?";
}
} // namespace

// Keeps the interaction it replaces, so nested responders must be destroyed in reverse order of
// creation to restore the right one.
Responder::Responder() { m_previous = ui::setInteraction(this); }

Responder::~Responder()
{
    ui::setInteraction(m_previous);
    // Each leftover answer is a failure of its own: the code asked fewer questions than the test
    // expected. Calling clear() beforehand drops them silently.
    for (const Answer &a : m_answers)
        ADD_FAILURE() << "queued answer for a " << kindName(a.kind) << " was never asked for";
}

Responder &Responder::message(int result)
{
    Answer a; a.kind = Shown::Message;
    a.result = result;
    m_answers.push_back(a);
    return *this;
}

Responder &Responder::message(int result, const QString &expectedText)
{
    Answer a; a.kind = Shown::Message;
    a.result = result;
    a.expectedText = expectedText;
    m_answers.push_back(a);
    return *this;
}

Responder &Responder::file(const QString &path) { return files({path}); }

Responder &Responder::files(const QStringList &paths)
{
    Answer a; a.kind = Shown::File;
    a.fileAnswer.accepted = true;
    a.fileAnswer.files = paths;
    m_answers.push_back(a);
    return *this;
}

Responder &Responder::folder(const QString &path)
{
    Answer a; a.kind = Shown::File;
    a.fileAnswer.accepted = true;
    a.fileAnswer.files = {path};
    a.folderOnly = true;
    m_answers.push_back(a);
    return *this;
}

Responder &Responder::cancelFile()
{
    // fileAnswer stays default-constructed, the same value fileDialog returns when nothing is
    // queued.
    Answer a; a.kind = Shown::File;
    m_answers.push_back(a);
    return *this;
}

Responder &Responder::color(std::optional<QColor> c)
{
    Answer a; a.kind = Shown::Color;
    a.colorAnswer = c;
    m_answers.push_back(a);
    return *this;
}

Responder &Responder::printer(bool accepted)
{
    Answer a; a.kind = Shown::Printer;
    // printerDialog reads this back as "result != 0", but only when the answer has no
    // printerScript.
    a.result = accepted ? 1 : 0;
    m_answers.push_back(a);
    return *this;
}

Responder &Responder::form(std::function<int(QDialog *)> script)
{
    Answer a; a.kind = Shown::Form;
    a.script = std::move(script);
    m_answers.push_back(a);
    return *this;
}

QStringList Responder::messageTexts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        if (s.kind == Shown::Message)
            out << s.text;
    return out;
}

// An empty queue returns nothing without a failure, leaving the report to the caller, because
// messageBox may be lenient. A wrong kind fails here even then, and the answer stays queued. With
// File, Message queued and a message box shown first, the box gets nothing, a later file dialog
// still takes File, and Message is left for the destructor to report.
std::optional<Responder::Answer> Responder::take(Shown::Kind kind, const QString &what)
{
    if (m_answers.empty()) {
        return std::nullopt;
    }
    if (m_answers.front().kind != kind) {
        ADD_FAILURE() << "expected a " << kindName(m_answers.front().kind) << " but a "
                      << kindName(kind) << " was shown: " << what.toStdString();
        return std::nullopt;
    }
    // Copied out first, because pop_front destroys the element.
    Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

int Responder::messageBox(const ui::MessageRequest &r)
{
    Shown s;
    s.kind = Shown::Message;
    s.caption = r.caption;
    s.text = r.text;
    s.icon = r.icon;
    s.buttons = r.buttons;
    // Recorded before the answer is looked up, so messageTexts() also lists boxes nobody expected.
    m_shown.append(s);
    auto a = take(Shown::Message, r.text);
    if (!a) {
        if (!m_lenient)
            ADD_FAILURE() << "unexpected message box: [" << r.caption.toStdString() << "] "
                          << r.text.toStdString();
        // Reached in strict mode as well, after the failure is noted. OK wins over Yes when both
        // buttons are offered; with neither, the result is mrCancel.
        if (r.buttons & ui::mbOK) return ui::mrOk;
        if (r.buttons & ui::mbYes) return ui::mrYes;
        return ui::mrCancel;
    }
    if (a->expectedText) {
        // A differing text fails the test but does not stop it; the queued result is still
        // returned.
        EXPECT_EQ(r.text.toStdString(), a->expectedText->toStdString());
    }
    return a->result;
}

ui::FileAnswer Responder::fileDialog(const ui::FileRequest &r)
{
    Shown s;
    s.kind = Shown::File;
    s.caption = r.caption;
    s.fileKind = r.kind;
    m_shown.append(s);
    auto a = take(Shown::File, r.caption);
    if (!a) {
        ADD_FAILURE() << "unexpected file dialog: " << r.caption.toStdString();
        return {};
    }
    return a->fileAnswer;
}

std::optional<QColor> Responder::colorDialog(QWidget *, const QColor &)
{
    Shown s;
    s.kind = Shown::Color;
    m_shown.append(s);
    auto a = take(Shown::Color, QStringLiteral("colour"));
    if (!a) {
        ADD_FAILURE() << "unexpected colour dialog";
        return std::nullopt;
    }
    return a->colorAnswer;
}

Responder &Responder::printerScript(std::function<bool(QPrinter *)> script)
{
    Answer a;
    a.kind = Shown::Printer;
    a.printerScript = std::move(script);
    m_answers.push_back(std::move(a));
    return *this;
}

bool Responder::printerDialog(const ui::PrinterRequest &request)
{
    Shown s;
    s.kind = Shown::Printer;
    m_shown.append(s);
    auto a = take(Shown::Printer, QStringLiteral("printer"));
    if (!a) {
        ADD_FAILURE() << "unexpected printer dialog";
        return false;
    }
    if (a->printerScript)
        return a->printerScript(request.printer);
    return a->result != 0;
}

// Never enters a modal event loop: the script drives the form and its return value becomes the
// modal result. An empty script counts as mrCancel. The form is only hidden afterwards, not
// deleted, so it remains the caller's.
int Responder::runModal(QDialog *form)
{
    Shown s;
    s.kind = Shown::Form;
    s.text = QString::fromLatin1(form->metaObject()->className());
    s.caption = form->windowTitle();
    m_shown.append(s);
    auto a = take(Shown::Form, s.text + QStringLiteral(" ") + s.caption);
    if (!a) {
        ADD_FAILURE() << "unexpected modal form: " << s.text.toStdString() << " "
                      << s.caption.toStdString();
        return ui::mrCancel;
    }
    form->show();
    // Delivers the pending show and layout events, so the script meets the form as it stands on
    // screen.
    QApplication::processEvents();
    int result = a->script ? a->script(form) : ui::mrCancel;
    form->hide();
    return result;
}

} // namespace testsupport
