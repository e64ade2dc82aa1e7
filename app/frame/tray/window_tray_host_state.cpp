/*
 * Ties the window, the tray icon, the preferences and the core's status together. Each status that
 * arrives is kept in m_status and redraws the icon and the menu. A menu click comes back as an id,
 * is looked up in m_menu and runs that entry's action, which sends a connect or disconnect event
 * or quits. Window moves and resizes go straight to the preferences.
 */
#include "app/frame/tray/window_tray_host_state.h"

#include "app/base/app_logger.h"

namespace kaliro::frame {

using core_control::ZuelStatus;

WindowTrayHostState::WindowTrayHostState(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    initTray();
    connect(&m_deps.window, &WindowFrame::closeRequested, this, &WindowTrayHostState::onCloseRequested);
    connect(&m_deps.window, &WindowFrame::moved, this, &WindowTrayHostState::onMoved);
    connect(&m_deps.window, &WindowFrame::resized, this, &WindowTrayHostState::onResized);
    connect(&m_deps.tray, &TrayIconFacility::leftButtonPressed, this, [this] { m_deps.window.showAndFocus(); });
    connect(&m_deps.tray, &TrayIconFacility::rightButtonPressed, this, [this] { m_deps.tray.popUpMenu(); });
    connect(&m_deps.tray, &TrayIconFacility::menuItemClicked, this, &WindowTrayHostState::onMenuItemClicked);
    // Gives the tray a menu even if no status has come yet: refreshMenu then falls back on
    // m_status, which starts as unknown.
    refreshMenu();
}

WindowTrayHostState::~WindowTrayHostState()
{
    // Takes back what initTray turned on: once this object is gone, its slot no longer answers a
    // close request.
    m_deps.window.setPreventClose(false);
}

void WindowTrayHostState::initTray()
{
    m_statusSubscription = m_deps.status.subscribe(this, [this](ZuelStatus status) {
        m_status = status;
        updateTrayIcon(status);
        updateTrayMenu(status);
    });
    m_deps.window.setPreventClose(true);
    appLogger().debug(QStringLiteral("tray manager initialized"));
}

void WindowTrayHostState::refreshMenu()
{
    updateTrayMenu(m_deps.status.latest().value_or(m_status));
}

void WindowTrayHostState::updateTrayIcon(ZuelStatus status)
{
    m_deps.tray.setIcon(trayIconFile(status));
    m_deps.tray.setToolTip(QStringLiteral("Kaliro"));
}

void WindowTrayHostState::updateTrayMenu(ZuelStatus status)
{
    appLogger().debug(QStringLiteral("update menu status: ") + core_control::zuelStatusText(status));
    // The actions are copied into the menu's items and may outlive this object; the guarded
    // pointer turns a late call into nothing.
    QPointer<WindowTrayHostState> self(this);
    TrayMenuActions actions;
    actions.connect = [self] {
        if (self)
            self->m_deps.proxyEvents(core_control::ConnectEvent{});
    };
    actions.disconnect = [self] {
        if (self)
            self->m_deps.proxyEvents(core_control::DisconnectEvent{});
    };
    actions.quit = m_deps.quit;
    // m_menu has to be the menu the tray shows, because onMenuItemClicked looks ids up in it. Ids
    // are unique in the process, so a click on an entry of a replaced menu finds no item.
    m_menu = buildTrayMenu(status, actions);
    m_deps.tray.setMenu(m_menu);
}

void WindowTrayHostState::onCloseRequested()
{
    // Hiding never stops the core or removes the system proxy: that is for the exit.
    // Without a tray nothing would bring a hidden window back or end the program, so
    // the close request is the program's exit (its clean-up first).
    if (m_deps.trayAvailable)
        m_deps.window.hide();
    else
        m_deps.quit();
}

void WindowTrayHostState::onMoved(QPoint position)
{
    appLogger().debug(QStringLiteral("window move x: %1, y: %2").arg(position.x()).arg(position.y()));
    m_deps.prefs.setWindowX(position.x());
    m_deps.prefs.setWindowY(position.y());
}

void WindowTrayHostState::onResized(QSize size)
{
    m_deps.prefs.setWindowWidth(size.width());
    m_deps.prefs.setWindowHeight(size.height());
}

void WindowTrayHostState::onMenuItemClicked(int id)
{
    // A copy: the action may rebuild the menu.
    const TrayMenuItem* item = findTrayMenuItem(m_menu, id);
    if (!item || item->disabled || !item->action)
        return;
    const auto action = item->action;
    action();
}

}  // namespace kaliro::frame
