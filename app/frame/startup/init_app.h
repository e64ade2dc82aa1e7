#pragma once

#include "app/frame/backend/backend_client.h"
#include "app/frame/platform/start_on_boot.h"

#include <QFuture>

#include <functional>
#include <memory>

class QWidget;

namespace kaliro::frame {

// What the start-up sequence takes from the world around it; tests replace the clock
// and the start-on-boot facility, and keep the back-end's session in memory.
struct StartupEnvironment {
    // The host's main window (the parent widget's window()).
    QWidget* window = nullptr;
    // Wall-clock milliseconds since the epoch.
    std::function<qint64()> clock;
    std::shared_ptr<StartOnBoot> startOnBoot;
    BackendConfig backend;
    // The back-end client's session store, browser, clock and renewal timer.
    BackendEnvironment backendEnvironment;
    QString executablePath;

    // The program's own: the system clock, the platform's facility, the build's back-end.
    static StartupEnvironment forProgram(QWidget* window);
};

class AppServices;

// The start-up sequence: every app-wide instance made into `services` in its fixed
// order, the window restored, the elevation learnt, the background work begun.
// `services` must outlive what the sequence starts. Fails with the error of the first
// unguarded step that failed (back-end client, preferences, log sharing, support
// directory, the database's first read, the window, the admin check, the auto-update
// service); the sequence does not go on past it.
QFuture<void> initApp(AppServices& services, StartupEnvironment environment);

}  // namespace kaliro::frame
