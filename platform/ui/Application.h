#pragma once
// The application object and the hook for exceptions that escape an event handler.
//
// Qt does not let exceptions cross its event loop, so every event delivery goes through
// Application::notify, which catches what escapes and hands it to the one installed handler.
// The silent abort (core::Abort) is swallowed there and reaches no handler. Code that runs
// outside event delivery (a lambda called from a timer, a queued call) wraps itself in guarded().

#include <QApplication>
#include <exception>
#include <functional>

namespace core { class Error; }

namespace ui {

// Receives every escaping exception except the silent abort. `sender` is the object whose
// event was being delivered, or nullptr.
using ExceptionHandler = std::function<void(QObject *sender, const std::exception &error)>;

void setExceptionHandler(ExceptionHandler handler);
ExceptionHandler exceptionHandler();

// Hands an exception to the handler (nothing for a silent abort). Without an installed handler
// the exception is written to stderr and dropped.
void handleException(QObject *sender, const std::exception &error);

// Runs fn and hands whatever it throws to the handler. Returns false when fn threw.
bool guarded(QObject *sender, const std::function<void()> &fn);

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace ui
