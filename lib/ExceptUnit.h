#pragma once
// The application's exception handler: exceptions that reach the message loop are reported
// once, mapped database errors and conversion errors as a warning in Chinese, everything else
// in an error box with the exception's class name; the silent abort shows nothing.

#include "platform/core/Exceptions.h"

#include <QString>
#include <exception>

class QObject;

void AppException(QObject *sender, const std::exception &error);
// Makes AppException the handler of every exception that escapes an event handler.
void InstallAppExceptionHandler();

// Its steps.
void ReportEngineError(const core::EngineError &error);
void MapEngineError(const core::EngineError &error, int entryIndex);
void ReportConvertError(const core::ConvertError &error);
void ReportException(const std::exception &error);
void ShowUnhandledError(const QString &text);

// The class name the error box shows for an exception.
QString ExceptionClassName(const std::exception &error);

// What a step's failure message says when the cause is the connection to the database: the
// step's own text, then that the connection was lost and is open again (the step did not
// happen, it may be done again), or that the server is full, with the server's own reason.
// Other failures keep the step's text alone.
QString DatabaseFailureText(const std::exception &error, const QString &text);
// The line that says the connection was lost and is open again.
QString ConnectionLostText();
// What a user is told when the stored row is no longer the one his window read.
QString RecordChangedText();
// The line that says the server is full, with its own reason.
QString ServerFullText(const QString &reason);
