#pragma once

#include "app/base/preference_store.h"
#include "app/base/replay_stream.h"
#include "app/core_control/controller/zuel_status_feed.h"
#include "app/core_control/proxy_state/proxy_state_events.h"
#include "app/frame/tray/tray_icon_facility.h"
#include "app/frame/tray/tray_menu.h"
#include "app/frame/window/window_frame.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace kaliro::frame {

// The one listener of the window's and the tray icon's events. Keeps the tray's
// icon and menu in step with the core's status, stores the window's geometry as it
// moves and resizes, and turns a close request into hiding, or, where there is no
// system tray to bring the window back or quit from, into the program's exit.
class WindowTrayHostState final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        WindowFrame& window;
        TrayIconFacility& tray;
        PreferenceStore& prefs;
        // The core's status, as the connection button follows it too.
        core_control::ZuelStatusFeed status;
        // Takes the tray's ConnectEvent and DisconnectEvent (ProxyStateController::add).
        std::function<void(const core_control::ProxyStateEvent&)> proxyEvents;
        // The tray's "Quit" (exitApp); also a close request's where there is no tray.
        std::function<void()> quit;
        // Whether the desktop has a system tray.
        bool trayAvailable = true;
    };

    // Runs initTray: follows the status, and turns prevent-close on.
    explicit WindowTrayHostState(Dependencies dependencies, QObject* parent = nullptr);
    ~WindowTrayHostState() override;

    // The dependencies changed (the language, say): the menu is built anew.
    void refreshMenu();

    const std::vector<TrayMenuItem>& menu() const { return m_menu; }
    core_control::ZuelStatus status() const { return m_status; }

private:
    void initTray();
    void updateTrayIcon(core_control::ZuelStatus status);
    void updateTrayMenu(core_control::ZuelStatus status);
    void onCloseRequested();
    void onMoved(QPoint position);
    void onResized(QSize size);
    void onMenuItemClicked(int id);

    Dependencies m_deps;
    core_control::ZuelStatus m_status = core_control::ZuelStatus::unknown;
    std::vector<TrayMenuItem> m_menu;
    StreamSubscription m_statusSubscription;
};

}  // namespace kaliro::frame
