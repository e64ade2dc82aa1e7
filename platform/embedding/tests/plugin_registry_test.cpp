/*
 * Checks that a plugin registry keeps one registrar per name and that added plugins live until the
 * registry goes. Each RecordingPlugin writes its name to a shared log when destroyed, so the log
 * shows both when the plugins die and in what order.
 */
#include "platform/embedding/plugin_registry.h"

#include "platform/embedding/queued_binary_messenger.h"

#include <gtest/gtest.h>

using namespace kaliro::embedding;

namespace {

struct RecordingPlugin final : Plugin {
    RecordingPlugin(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~RecordingPlugin() override { m_log.push_back(m_name); }
    std::vector<std::string>& m_log;
    std::string m_name;
};

}  // namespace

TEST(PluginRegistry, OneRegistrarPerNameOwningItsPlugins)
{
    QueuedBinaryMessenger messenger;
    // Declared outside the inner block because the plugins write to it while the registry is being
    // destroyed.
    std::vector<std::string> destroyed;
    {
        PluginRegistry registry(messenger);
        KaliroPluginRegistrarRef first = registry.registrarForPlugin("First");
        EXPECT_EQ(registry.registrarForPlugin("First"), first);
        KaliroPluginRegistrarRef second = registry.registrarForPlugin("Second");
        EXPECT_NE(second, first);

        PluginRegistrar* registrar = PluginRegistrar::fromHandle(first);
        EXPECT_EQ(&registrar->messenger(), &messenger);
        registrar->addPlugin(std::make_unique<RecordingPlugin>(destroyed, "first"));
        PluginRegistrar::fromHandle(second)->addPlugin(std::make_unique<RecordingPlugin>(destroyed, "second"));

        EXPECT_EQ(registry.pluginNames(), (std::vector<std::string>{"First", "Second"}));
        EXPECT_EQ(registry.pluginCount(), 2u);
        EXPECT_TRUE(destroyed.empty());
    }
    // Plugins go in reverse order of registration: "Second" came last, so its plugin is destroyed
    // first.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"second", "first"}));
}
