#pragma once

#include "host/windows/embedding_windows.h"
#include "host/channels/message_app_api.h"
#include "host/windows/win32_window_windows.h"

#include <functional>
#include <memory>
#include <string>

namespace kaliro::win32host {

struct AppWindowHooks {
    // Receives each link another start of the program handed over (the entry gives it
    // to the deep-link plugin's queue); false when the link was not kept, which the
    // sending start is told.
    std::function<bool(const std::string& link)> appLinkReceived;
    // Runs once the plugins are registered.
    std::function<void()> pluginsRegistered;
};

// The main window: hosts the engine's view, registers the plugins, installs the host
// channel API and the shutdown notice, and is shown after the application's first frame.
class AppWindow final : public Win32Window {
public:
    AppWindow(Embedding& embedding, EngineProject project, AppWindowHooks hooks = {});
    ~AppWindow() override;

protected:
    bool onCreate() override;
    void onDestroy() override;
    LRESULT messageHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool receiveAppLink(const COPYDATASTRUCT& data);

    EngineProject m_project;
    AppWindowHooks m_hooks;
    std::unique_ptr<ViewController> m_viewController;
    std::unique_ptr<zuel::MessageAppApi> m_messageAppApi;
};

}  // namespace kaliro::win32host
