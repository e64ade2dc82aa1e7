#pragma once

#include "app/core_control/channels/message_app_api.h"
#include "app/frame/window/exit_cleanup.h"
#include "app/frame/window/window_frame.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace kaliro::frame {

// Ends the application: the clean-up, then (when the system proxy could not be
// removed) a dialog the user must close, then the tray icon goes and the window
// closes, which ends the host program. Also the application's answer to the host's
// notice that the session ends.
class AppExit final : public QObject, public core_control::ShutdownNoticeReceiver {
    Q_OBJECT
public:
    // `removeTrayIcon` takes the tray icon away (empty while there is none).
    AppExit(ExitCleanup& cleanup, WindowFrame& window, QObject* parent = nullptr);
    ~AppExit() override;

    void setRemoveTrayIcon(std::function<void()> removeTrayIcon) { m_removeTrayIcon = std::move(removeTrayIcon); }

    // Tray "Quit" and the self-updater's install prompt. A second call while an exit
    // runs joins it.
    QFuture<void> exitApp();

    // The session ends: prevent-close is lifted at once, so the host's close (at most
    // 5 seconds later) always ends the program; then the core controller takes note
    // and the clean-up runs before the notice is answered.
    QFuture<void> notifyShutdown() override;

private:
    ExitCleanup& m_cleanup;
    QPointer<WindowFrame> m_window;
    std::function<void()> m_removeTrayIcon;
    std::optional<QFuture<void>> m_exiting;
};

// The running application's exit, set by the root view while it lives; null before.
AppExit* appExit();
void setAppExit(AppExit* exit);
// appExit()->exitApp(), or a finished future when there is no root yet.
QFuture<void> exitApp();

}  // namespace kaliro::frame
