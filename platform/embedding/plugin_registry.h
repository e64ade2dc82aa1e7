#pragma once

#include "platform/embedding/plugin_registrar.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kaliro::embedding {

// The engine's registry: one registrar per plugin name. Destroying the registry
// destroys the registered plugins, the last registered first.
class PluginRegistry {
public:
    explicit PluginRegistry(BinaryMessenger& messenger);
    ~PluginRegistry();
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;

    // The handle passed to a plugin library's registration function.
    KaliroPluginRegistrarRef registrarForPlugin(const std::string& pluginName);

    // Plugin names in the order their registrars were first asked for.
    std::vector<std::string> pluginNames() const { return m_order; }
    std::size_t pluginCount() const;

private:
    class Registrar;

    BinaryMessenger& m_messenger;
    std::map<std::string, std::unique_ptr<Registrar>> m_registrars;
    std::vector<std::string> m_order;
};

}  // namespace kaliro::embedding
