#include "platform/ui/Application.h"

#include "platform/core/Exceptions.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

namespace ui {
namespace {
ExceptionHandler &handlerSlot()
{
    static ExceptionHandler handler;
    return handler;
}
} // namespace

void setExceptionHandler(ExceptionHandler handler) { handlerSlot() = std::move(handler); }
ExceptionHandler exceptionHandler() { return handlerSlot(); }

void handleException(QObject *sender, const std::exception &error)
{
    if (dynamic_cast<const core::Abort *>(&error))
        return;
    if (handlerSlot()) {
        try {
            handlerSlot()(sender, error);
        } catch (...) {
            // The handler reports and returns; it must never take the program down.
        }
        return;
    }
    std::fprintf(stderr, "unhandled exception: %s\n", error.what());
}

bool guarded(QObject *sender, const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception &e) {
        handleException(sender, e);
    } catch (...) {
        core::Error unknown(QStringLiteral("Unknown exception"));
        handleException(sender, unknown);
    }
    return false;
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // Every text of the system is Chinese, so the toolkit's own dialogs and buttons (file and
    // folder dialogs, the printer dialog) speak Chinese too, whatever the desktop's language.
    auto *translator = new QTranslator(this);
    if (translator->load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        handleException(receiver, e);
    } catch (...) {
        core::Error unknown(QStringLiteral("Unknown exception"));
        handleException(receiver, unknown);
    }
    return false;
}

} // namespace ui
