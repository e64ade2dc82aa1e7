// Windows only: the plugins of the Windows program.
#include "host/windows/register_plugins_windows.h"

#include "platform/deep_link/deep_link_plugin.h"
#include "plugins/elvo_windows/elvo_windows_plugin_c_api.h"

namespace kaliro::win32host {

// The order is fixed: plugins that watch the window (the window frame) must come early,
// and the application relies on every channel being in place before its entry runs.
// Slots without a call belong to plugin libraries that are not built for Windows here.
void registerPlugins(embedding::PluginRegistry& registry)
{
    // 1: deep-link forwarding between instances. Its sending side is SendAppLink; the
    //    main window's WM_COPYDATA and the entry fill the queue it hands over.
    DeepLinkPluginRegisterWithRegistrar(registry.registrarForPlugin("DeepLinkPlugin"));
    // 2: window frame of the main window.
    // 3: file saving.
    // 4: Firebase core.
    // 5: secure storage.
    // 6: clipboard.
    // 7: screen information.
    // 8: SQLite libraries.
    // 9: system proxy.
    // 10: elevation check, linked at load time.
    ElvoWindowsPluginCApiRegisterWithRegistrar(registry.registrarForPlugin("ElvoWindowsPluginCApi"));
    // 11: tray icon.
    // 12: URL launching.
    // 13: window management.
}

}  // namespace kaliro::win32host
