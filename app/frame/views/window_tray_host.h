#pragma once

#include "app/base/preference_store.h"
#include "app/core_control/api_client/elvo_status.h"
#include "app/core_control/controller/core_controller.h"
#include "app/core_control/proxy_state/proxy_state_controller.h"
#include "app/frame/tray/tray_icon_facility.h"
#include "app/frame/tray/window_tray_host_state.h"
#include "app/frame/window/app_exit.h"
#include "app/frame/window/exit_cleanup.h"
#include "app/frame/window/window_frame.h"

#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace kaliro::frame {

// What the window and tray need of the rest of the application once it has started.
struct ShellDependencies {
    PreferenceStore& prefs;
    core_control::CoreController& core;
    core_control::ProxyStateController& proxyState;
    // Polls the core runner and gives its status (ElvoWindowsImpl::status()).
    std::function<core_control::ElvoStatus()> pollRunner;
    std::function<bool()> runningAsAdmin;
};

// Wraps the application's routed views. Once the application has started, it runs
// the window and tray host: the tray icon, the window's events, and the exit.
class WindowTrayHost final : public QWidget {
    Q_OBJECT
public:
    WindowTrayHost(WindowFrame& window, QWidget* parent = nullptr);
    ~WindowTrayHost() override;

    // Replaces the wrapped view.
    void setContent(QWidget* content);
    // Starts the tray (the system tray unless one is given) and the exit. Once only.
    void start(ShellDependencies dependencies, std::unique_ptr<TrayIconFacility> tray = nullptr);

    WindowTrayHostState* state() const { return m_state.get(); }
    AppExit* exit() const { return m_exit.get(); }

private:
    WindowFrame& m_window;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    std::unique_ptr<CoreControllerExitControl> m_exitControl;
    std::unique_ptr<ExitCleanup> m_cleanup;
    std::unique_ptr<AppExit> m_exit;
    std::unique_ptr<TrayIconFacility> m_tray;
    std::unique_ptr<WindowTrayHostState> m_state;
};

}  // namespace kaliro::frame
