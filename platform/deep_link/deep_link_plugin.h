#pragma once

#include "platform/embedding/binary_messenger.h"
#include "platform/embedding/plugin_registrar.h"
#include "platform/embedding/standard_message_codec.h"

#include <memory>

// Registers the deep-link plugin over the process's link queue (slot 1 of the host).
extern "C" void DeepLinkPluginRegisterWithRegistrar(KaliroPluginRegistrarRef registrar);

namespace kaliro::deep_link {

class AppLinkQueue;

// Hands the queued links to the application, one at a time and in order, once it has
// said it listens. A link nobody answered goes back to the queue until the application
// listens again.
class DeepLinkPlugin : public embedding::Plugin {
public:
    DeepLinkPlugin(embedding::BinaryMessenger& messenger, AppLinkQueue& queue);
    ~DeepLinkPlugin() override;

private:
    void deliverNext();

    embedding::BinaryMessenger& m_messenger;
    AppLinkQueue& m_queue;
    embedding::StandardMessageCodec m_codec;
    bool m_listening = false;
    bool m_delivering = false;
    // Replies may arrive after the plugin is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace kaliro::deep_link
