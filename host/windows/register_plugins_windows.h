#pragma once

#include "platform/embedding/plugin_registry.h"

namespace kaliro::win32host {

// Registers the native plugins with the engine, in their fixed order.
void registerPlugins(embedding::PluginRegistry& registry);

}  // namespace kaliro::win32host
