/*
 * Turns the host's registrar handle into a PluginRegistrar and registers the plugin on it; a
 * handle that yields null registers nothing.
 */
#include "plugins/elvo_windows/elvo_windows_plugin_c_api.h"

#include "plugins/elvo_windows/elvo_windows_plugin.h"

void ElvoWindowsPluginCApiRegisterWithRegistrar(KaliroPluginRegistrarRef registrar)
{
    if (auto* target = kaliro::embedding::PluginRegistrar::fromHandle(registrar))
        elvo_windows::ElvoWindowsPlugin::registerWithRegistrar(*target);
}
