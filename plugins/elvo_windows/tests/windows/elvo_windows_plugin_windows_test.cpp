// Windows test program for the plugin DLL: registers it through its one export with a
// small synchronous messenger and registrar, asks the channel and checks the reply form.
// Built by the cross compiler with the rest of the tests; run it on Windows, where it
// prints the answer and exits with 0 when the reply is [bool].
#include "plugins/elvo_windows/elvo_windows_plugin_c_api.h"

#include "platform/embedding/channel_names.h"
#include "platform/embedding/standard_message_codec.h"

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace kaliro::embedding;

namespace {

class DirectMessenger final : public BinaryMessenger {
public:
    void send(const std::string& channel, ChannelMessage message, BinaryReplyCallback onReply) override
    {
        const auto found = m_handlers.find(channel);
        if (found == m_handlers.end()) {
            if (onReply)
                onReply({});
            return;
        }
        found->second(std::move(message), ChannelReply(std::move(onReply)));
    }
    void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) override
    {
        if (handler)
            m_handlers[channel] = std::move(handler);
        else
            m_handlers.erase(channel);
    }

private:
    std::map<std::string, BinaryMessageHandler> m_handlers;
};

class OwningRegistrar final : public PluginRegistrar {
public:
    explicit OwningRegistrar(BinaryMessenger& messenger) : m_messenger(messenger) {}
    BinaryMessenger& messenger() override { return m_messenger; }
    void addPlugin(std::unique_ptr<Plugin> plugin) override { m_plugins.push_back(std::move(plugin)); }
    std::size_t pluginCount() const { return m_plugins.size(); }

private:
    BinaryMessenger& m_messenger;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
};

}  // namespace

int main()
{
    DirectMessenger messenger;
    OwningRegistrar registrar(messenger);
    ElvoWindowsPluginCApiRegisterWithRegistrar(registrar.handle());
    if (registrar.pluginCount() != 1) {
        std::fprintf(stderr, "the plugin did not register\n");
        return 1;
    }
    ChannelValue reply;
    messenger.send(channelName("elvo_windows.ElvoWindowsApi.isRunningAsAdmin"), StandardMessageCodec().encodeMessage(nullptr),
        [&reply](ChannelMessage bytes) { reply = StandardMessageCodec().decodeMessage(bytes); });
    const auto* list = reply.getIf<ChannelList>();
    if (!list || list->size() != 1 || !list->front().is<bool>()) {
        std::fprintf(stderr, "unexpected reply %s\n", describe(reply).c_str());
        return 1;
    }
    std::printf("elevated: %s\n", list->front().as<bool>() ? "true" : "false");
    return 0;
}
