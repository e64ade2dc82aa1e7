/*
 * Holds one content view without margins and, once start is called, builds the tray, the clean-up,
 * the exit and the tray state, and links them. Each of these refers to ones made before it. The
 * header's member order matters for the same reason: the state is destroyed before the tray, and
 * the exit before the clean-up.
 */
#include "app/frame/views/window_tray_host.h"

#include "app/frame/views/system_tray_icon.h"

#include <QVBoxLayout>

namespace kaliro::frame {

WindowTrayHost::WindowTrayHost(WindowFrame& window, QWidget* parent)
    : QWidget(parent), m_window(window), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

WindowTrayHost::~WindowTrayHost()
{
    // Unregisters the exit before the members are destroyed, and only if it is this host's own.
    if (appExit() == m_exit.get())
        setAppExit(nullptr);
}

void WindowTrayHost::setContent(QWidget* content)
{
    // The old view may be the one whose action asked for the new one: it goes later.
    if (m_content) {
        m_layout->removeWidget(m_content);
        // Deletion waits for the event loop, so the old view is hidden now.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_layout->addWidget(content);
}

void WindowTrayHost::start(ShellDependencies deps, std::unique_ptr<TrayIconFacility> tray)
{
    if (m_state)
        return;
    // Must be read before the move below, which leaves tray null. A tray passed in counts as
    // available without asking the system.
    const bool trayAvailable = tray || SystemTrayIcon::available();
    m_tray = tray ? std::move(tray) : std::make_unique<SystemTrayIcon>();
    m_exitControl = std::make_unique<CoreControllerExitControl>(deps.core);
    m_cleanup = std::make_unique<ExitCleanup>(
        ExitCleanup::Options{*m_exitControl, deps.prefs, std::move(deps.pollRunner), std::move(deps.runningAsAdmin)});
    m_exit = std::make_unique<AppExit>(*m_cleanup, m_window);
    m_exit->setRemoveTrayIcon([tray = m_tray.get()] { tray->remove(); });
    setAppExit(m_exit.get());
    m_state = std::make_unique<WindowTrayHostState>(WindowTrayHostState::Dependencies{
        m_window, *m_tray, deps.prefs, deps.core.statusStream(),
        [proxyState = &deps.proxyState](const core_control::ProxyStateEvent& event) { proxyState->add(event); },
        [] { exitApp(); }, trayAvailable});
}

}  // namespace kaliro::frame
