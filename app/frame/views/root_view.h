#pragma once

#include "app/frame/views/window_tray_host.h"
#include "app/frame/window/window_frame.h"

#include <QWidget>

#include <memory>

namespace kaliro {

class MessageBarHost;
class WidgetNotifier;

// The application's root view inside the host's window: makes the window frameless
// and draws its chrome (the 48-high drag strip with the window buttons, the resize
// grips), the message bar with the application's notifier, and the theme and
// language of the preferences. For now its page shows the application's name; the
// frame's navigation and pages take its place.
class RootView final : public QWidget {
    Q_OBJECT
public:
    explicit RootView(QWidget* parent);
    ~RootView() override;

    frame::WindowFrame& windowFrame() { return *m_window; }
    frame::WindowTrayHost& windowTrayHost() { return *m_host; }

    // The application has started: the tray, the window's events and the exit begin.
    void startShell(frame::ShellDependencies dependencies, std::unique_ptr<frame::TrayIconFacility> tray = nullptr);
    // Takes the language and theme from the preferences again (the settings pages
    // call it after a change) and rebuilds the views in them.
    void applySettings();

private:
    void buildPage();

    std::unique_ptr<frame::WindowFrame> m_window;
    QWidget* m_strip = nullptr;
    frame::WindowTrayHost* m_host = nullptr;
    MessageBarHost* m_messageBar = nullptr;
    std::unique_ptr<WidgetNotifier> m_notifier;
};

}  // namespace kaliro
