#pragma once

#include "app/base/framework_errors.h"

#include <QString>

#include <optional>

namespace kaliro::logs {

// An uncaught error of the UI framework: the message "FrameworkError: <exception>.
// line: <library>. summary: <summary>." at error level to the application logger and
// then to the diagnostic logger, with the exception as error and the details' stack
// text (or, without one, the caller's frames).
void logFrameworkError(const FrameworkErrorDetails& details);

// An uncaught error of the main thread: "workerErrorListener" with the error text and
// the report's stack text, used as text (none: no stack section).
struct UncaughtErrorReport {
    QString error;
    std::optional<QString> stack;
};
void logUncaughtError(const UncaughtErrorReport& report);

// Once per process: reportError's sink, the framework error handler, a Qt message
// handler that writes critical and fatal messages as framework errors (a fatal one is
// written before it is passed on) and passes every message on, and a terminate
// handler that writes the uncaught exception before the previous handler runs.
void installDiagnosticHooks();

}  // namespace kaliro::logs
