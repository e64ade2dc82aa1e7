// Windows test program for the plugin DLL, run under wine: registers it through its one
// export with a small synchronous messenger and registrar, asks the channel with
// requests of several forms and checks that each gets one reply [bool], the same answer
// the host's own elevation query gives in this process. Exit code 0 when all held.
#include "plugins/elvo_windows/elvo_windows_plugin_c_api.h"
#include "plugins/elvo_windows/process_elevation.h"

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
    // The host asks through the same query, compiled into this program.
    const bool hostAnswer = kaliro::processIsElevated();
    const StandardMessageCodec codec;
    // The request is not read: whatever it holds, the answer is the same.
    const struct {
        const char* name;
        ChannelMessage request;
    } requests[] = {
        {"null", codec.encodeMessage(nullptr)},
        {"no bytes", {}},
        {"arguments", codec.encodeMessage(ChannelList{ChannelValue(1), ChannelValue("x")})},
    };
    int failed = 0;
    for (const auto& request : requests) {
        std::vector<ChannelValue> replies;
        messenger.send(channelName("elvo_windows.ElvoWindowsApi.isRunningAsAdmin"), request.request,
            [&](ChannelMessage bytes) { replies.push_back(codec.decodeMessage(bytes)); });
        const bool held = replies.size() == 1 && replies.front() == ChannelValue(ChannelList{ChannelValue(hostAnswer)});
        if (!held) {
            ++failed;
            std::fprintf(stderr, "request %s: %zu replies, first %s, host %s\n", request.name, replies.size(),
                         replies.empty() ? "none" : describe(replies.front()).c_str(), hostAnswer ? "true" : "false");
        }
    }
    std::printf("elevated: %s, %d failed requests\n", hostAnswer ? "true" : "false", failed);
    return failed == 0 ? 0 : 1;
}
