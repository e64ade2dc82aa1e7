#pragma once

#include "app/frame/root/app_root_state.h"
#include "app/frame/views/shell_view_factories.h"
#include "app/frame/views/window_tray_host.h"
#include "app/frame/window/window_frame.h"

#include <QWidget>

#include <memory>

namespace kaliro {

class MessageBarHost;
class WidgetNotifier;

namespace frame {
class AppRouter;
class RouteConfig;
class RouterOutlet;
}

// The application's root view inside the host's window: makes the window frameless and
// keeps its resize grips, the message bar with the application's notifier, the language
// and theme of its state, and the router's output inside the one window and tray host.
// Every layout pass stores the width in the layout model and picks the route table.
// A change of language or theme restyles and relabels the live views in place, so open
// pages keep their state, and then makes every RebuiltView again (the views that take
// their texts and icon colours only when they are made).
class AppRoot final : public QWidget {
    Q_OBJECT
public:
    AppRoot(QWidget* parent, std::unique_ptr<frame::AppRootState> state, frame::ShellViewFactories factories,
        frame::RouteConfig& routes, frame::AppRouter& router);
    ~AppRoot() override;

    frame::AppRootState& state() { return *m_state; }
    frame::WindowFrame& windowFrame() { return *m_window; }
    frame::WindowTrayHost& windowTrayHost() { return *m_host; }
    frame::RouterOutlet& routerOutlet() { return *m_outlet; }

    // The application has started: the tray, the window's events and the exit begin.
    void startShell(frame::ShellDependencies dependencies, std::unique_ptr<frame::TrayIconFacility> tray = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLocale();
    void applyThemeMode();
    // After the change has been handled (the view that made it may still be on the stack).
    void rebuildViewsLater();

    std::unique_ptr<frame::WindowFrame> m_window;
    std::unique_ptr<frame::AppRootState> m_state;
    frame::ShellViewFactories m_factories;
    frame::RouteConfig& m_routes;
    frame::WindowTrayHost* m_host = nullptr;
    frame::RouterOutlet* m_outlet = nullptr;
    MessageBarHost* m_messageBar = nullptr;
    std::unique_ptr<WidgetNotifier> m_notifier;
    bool m_rebuildPending = false;
};

}  // namespace kaliro
