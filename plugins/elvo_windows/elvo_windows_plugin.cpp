/*
 * Answers the channel's question by calling a stored query, which is the process's own elevation
 * check when an empty one is given.
 */
#include "plugins/elvo_windows/elvo_windows_plugin.h"

#include "plugins/elvo_windows/process_elevation.h"

#include <memory>

namespace elvo_windows {

ElvoWindowsPlugin::ElvoWindowsPlugin(ElevationQuery query) : m_query(query ? std::move(query) : kaliro::processIsElevated) {}

void ElvoWindowsPlugin::registerWithRegistrar(kaliro::embedding::PluginRegistrar& registrar, ElevationQuery query)
{
    auto plugin = std::make_unique<ElvoWindowsPlugin>(std::move(query));
    // The handler keeps this raw pointer; moving the unique_ptr afterwards leaves the plugin at
    // the same address.
    setUp(registrar.messenger(), plugin.get());
    registrar.addPlugin(std::move(plugin));
}

kaliro::embedding::ChannelResult<bool> ElvoWindowsPlugin::isRunningAsAdmin()
{
    return m_query();
}

}  // namespace elvo_windows
