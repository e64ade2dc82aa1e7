// Windows only: the host program's main window. Pure Win32.
#include "host/windows/app_window_windows.h"

#include "host/windows/app_link_windows.h"
#include "host/dns_guard/filtering_engine_windows.h"
#include "host/windows/register_plugins_windows.h"
#include "host/windows/shutdown_notice_windows.h"
#include "host/dns_guard/wfp_dns_leak_guard.h"
#include "host/channels/windows_host_api_impl.h"

namespace kaliro::win32host {

namespace {

// Created once, never destroyed: the host channel handlers refer to it until the end.
zuel::WindowsHostApiImpl& hostApi()
{
    static auto* api = new zuel::WindowsHostApiImpl(std::make_unique<kaliro::dns_guard::WfpDnsLeakGuard>(kaliro::dns_guard::createWindowsFilteringEngine()));
    return *api;
}

}  // namespace

AppWindow::AppWindow(Embedding& embedding, EngineProject project, AppWindowHooks hooks)
    : Win32Window(embedding), m_project(std::move(project)), m_hooks(std::move(hooks))
{
}

AppWindow::~AppWindow()
{
    onDestroy();
}

bool AppWindow::onCreate()
{
    if (!Win32Window::onCreate())
        return false;
    const RECT frame = getClientArea();
    // Starting the engine loads the application library.
    m_viewController = embedding().createViewController(frame.right - frame.left, frame.bottom - frame.top, m_project);
    if (!m_viewController || !m_viewController->engine() || !m_viewController->viewWindow())
        return false;
    ViewEngine& engine = *m_viewController->engine();
    registerPlugins(engine.pluginRegistry());
    if (m_hooks.pluginsRegistered)
        m_hooks.pluginsRegistered();
    setChildContent(m_viewController->viewWindow());
    // Hidden until the application has drawn; the redraw makes sure a frame is still to
    // come even when the first one was rendered before the callback was set.
    engine.setNextFrameCallback([this] { show(); });
    m_viewController->forceRedraw();
    zuel::WindowsHostApi::setUp(engine.messenger(), &hostApi());
    m_messageAppApi = std::make_unique<zuel::MessageAppApi>(engine.messenger());
    setShutdownNotifier(m_messageAppApi.get());
    // Links come from other starts of the program, which need not run elevated as this
    // one may; only this window lets their message through.
    ChangeWindowMessageFilterEx(windowHandle(), WM_COPYDATA, MSGFLT_ALLOW, nullptr);
    return true;
}

void AppWindow::onDestroy()
{
    // The sender goes first: it refers to the engine's messenger.
    if (m_messageAppApi) {
        setShutdownNotifier(nullptr);
        m_messageAppApi.reset();
    }
    m_viewController.reset();
}

bool AppWindow::receiveAppLink(const COPYDATASTRUCT& data)
{
    // Without an engine there is no deep-link plugin to hand the link on.
    const auto link = appLinkFromCopyData(data);
    if (!link || !m_viewController || !m_viewController->engine() || !m_hooks.appLinkReceived)
        return false;
    return m_hooks.appLinkReceived(*link);
}

LRESULT AppWindow::messageHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_viewController) {
        if (const auto handled = m_viewController->handleTopLevelWindowProc(window, message, wParam, lParam))
            return *handled;
    }
    switch (message) {
    case WM_FONTCHANGE:
        if (m_viewController && m_viewController->engine())
            m_viewController->engine()->reloadSystemFonts();
        break;
    case WM_COPYDATA:
        if (lParam)
            return receiveAppLink(*reinterpret_cast<const COPYDATASTRUCT*>(lParam)) ? TRUE : FALSE;
        return FALSE;
    default:
        break;
    }
    return Win32Window::messageHandler(window, message, wParam, lParam);
}

}  // namespace kaliro::win32host
