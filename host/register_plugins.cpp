#include "host/register_plugins.h"

#include "platform/deep_link/deep_link_plugin.h"
#include "plugins/elvo_windows/elvo_windows_plugin_c_api.h"
#include "platform/system_proxy/system_proxy_plugin.h"

namespace kaliro::host {

// The order is fixed: plugins that watch the window (the window frame) must come early,
// and the application relies on every channel being in place before its entry runs.
// Slots without a call belong to plugin libraries that are not part of this program on
// this platform; each is registered here, in its slot, once its library exists.
void registerPlugins(embedding::PluginRegistry& registry)
{
    DeepLinkPluginRegisterWithRegistrar(registry.registrarForPlugin("DeepLinkPlugin"));  // 1: deep-link forwarding.
    // 2: window frame of the main window.
    // 3: file saving.
    // 4: Firebase core.
    // 5: secure storage.
    // 6: clipboard.
    // 7: screen information.
    // 8: SQLite libraries.
    SystemProxyPluginRegisterWithRegistrar(registry.registrarForPlugin("SystemProxyPlugin"));  // 9: system proxy.
    // 10: elevation check.
    ElvoWindowsPluginCApiRegisterWithRegistrar(registry.registrarForPlugin("ElvoWindowsPluginCApi"));
    // 11: tray icon.
    // 12: URL launching.
    // 13: window management.
}

}  // namespace kaliro::host
