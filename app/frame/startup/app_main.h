#pragma once

#include "app/frame/startup/init_app.h"

#include <QString>

#include <functional>

namespace kaliro::frame {

// How main ends: the root view on success; on a failed start-up the reason shown and
// the program ended with a non-zero code.
struct MainHooks {
    std::function<void()> runRootApp;
    // Shows the reason the start-up failed (a message box in the program).
    std::function<void(const QString& reason)> showFatalError;
    // Ends the program with this exit code (the host's event loop in the program).
    std::function<void(int code)> exitProgram;

    // The message box and the event loop's exit; runRootApp is the caller's.
    static MainHooks forProgram(std::function<void()> runRootApp);
};

// The application's ordinary entry: awaits initApp over `services`, then runs the root
// view. When initApp fails the failure is logged ("Start-up failed"), shown, and the
// program ends with exit code 1. Command-line arguments are not read.
QFuture<void> main(AppServices& services, StartupEnvironment environment, MainHooks hooks);

// The text shown when the start-up failed.
QString startupFailureText(const QString& reason);

// A test-only switch: KALIRO_TEST_LOG_LEVEL (a level name such as "debug") raises the
// application logger's filter, which is off otherwise.
void applyTestLogLevel();

}  // namespace kaliro::frame
