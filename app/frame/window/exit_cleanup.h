#pragma once

#include "app/base/preference_store.h"
#include "app/core_control/api_client/elvo_status.h"
#include "app/frame/window/exit_core_control.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kaliro::frame {

// How the clean-up before the program ends went; it never fails.
struct ExitCleanupOutcome {
    // Set when the system proxy is still set after two attempts to remove it.
    std::optional<QString> proxyRemovalError;
};

// The clean-up before the application ends (tray "Quit", the install prompt, the end
// of the desktop session): no further always-on restarts; a connected core in TUN
// mode of a process that is not elevated is stopped (the tunnel would die with the
// program); a system proxy the controller set is removed (tried twice). Each step's
// failure is reported under "_beforeExitCleanup" and the next step still runs.
// Hiding the window never runs it.
class ExitCleanup final : public QObject {
    Q_OBJECT
public:
    struct Options {
        ExitCoreControl& core;
        PreferenceStore& prefs;
        // Polls the core runner and gives its status (ElvoWindowsImpl::status()).
        std::function<core_control::ElvoStatus()> pollRunner;
        std::function<bool()> runningAsAdmin;
    };

    explicit ExitCleanup(Options options, QObject* parent = nullptr);

    QFuture<ExitCleanupOutcome> beforeExitCleanup();
    // The host says the session ends: the core controller takes note, then the clean-up runs.
    QFuture<ExitCleanupOutcome> cleanUpForSessionEnd();

private:
    QFuture<ExitCleanupOutcome> stopCore();
    QFuture<ExitCleanupOutcome> removeSystemProxy(int attempt);
    // Runs `step`, reports its failure, then goes on with `next`.
    QFuture<ExitCleanupOutcome> afterStep(const std::function<QFuture<void>()>& step,
                                          std::function<QFuture<ExitCleanupOutcome>(ExitCleanup&)> next);
    static void report(const QString& error);

    Options m_options;
};

}  // namespace kaliro::frame
