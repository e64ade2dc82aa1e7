/*
 * Keeps plugins alive through one registrar per name and tears them down in reverse order. Every
 * registrar passes on the same messenger, which must outlive the registry.
 */
#include "platform/embedding/plugin_registry.h"

namespace kaliro::embedding {

class PluginRegistry::Registrar final : public PluginRegistrar {
public:
    explicit Registrar(BinaryMessenger& messenger) : m_messenger(messenger) {}
    ~Registrar() override
    {
        // Popped one by one because the vector's own destruction does not promise last-to-first
        // order.
        while (!m_plugins.empty())
            m_plugins.pop_back();
    }

    BinaryMessenger& messenger() override { return m_messenger; }
    void addPlugin(std::unique_ptr<Plugin> plugin) override
    {
        if (plugin)
            m_plugins.push_back(std::move(plugin));
    }
    std::size_t pluginCount() const { return m_plugins.size(); }

private:
    BinaryMessenger& m_messenger;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
};

PluginRegistry::PluginRegistry(BinaryMessenger& messenger) : m_messenger(messenger) {}

PluginRegistry::~PluginRegistry()
{
    // The map is sorted by name, so the request order is taken from m_order and walked backwards.
    for (auto name = m_order.rbegin(); name != m_order.rend(); ++name)
        m_registrars.erase(*name);
}

KaliroPluginRegistrarRef PluginRegistry::registrarForPlugin(const std::string& pluginName)
{
    // A new name yields a null entry, which marks the first request; later requests return the
    // same handle.
    auto& registrar = m_registrars[pluginName];
    if (!registrar) {
        registrar = std::make_unique<Registrar>(m_messenger);
        m_order.push_back(pluginName);
    }
    return registrar->handle();
}

std::size_t PluginRegistry::pluginCount() const
{
    std::size_t count = 0;
    for (const auto& [name, registrar] : m_registrars)
        count += registrar->pluginCount();
    return count;
}

}  // namespace kaliro::embedding
