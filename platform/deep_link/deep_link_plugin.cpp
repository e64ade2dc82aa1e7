/*
 * Moves links from the queue to the application over a message channel. deliverNext is the single
 * way out; it is tried when the application says it listens, when the queue keeps a new link and
 * after an answered delivery. m_listening and m_delivering gate it, so one link is in flight at a
 * time and the order holds.
 */
#include "platform/deep_link/deep_link_plugin.h"

#include "platform/deep_link/app_link_queue.h"
#include "platform/deep_link/deep_link_channels.h"
#include "platform/embedding/channel_error.h"
#include "platform/embedding/channel_names.h"

namespace kaliro::deep_link {

using embedding::ChannelList;
using embedding::ChannelValue;

DeepLinkPlugin::DeepLinkPlugin(embedding::BinaryMessenger& messenger, AppLinkQueue& queue)
    : m_messenger(messenger), m_queue(queue)
{
    m_messenger.setMessageHandler(embedding::channelName(kListenMethod),
        [this](embedding::ChannelMessage, embedding::ChannelReply reply) {
            m_listening = true;
            reply(m_codec.encodeMessage(embedding::wrapResult(ChannelValue())));
            deliverNext();
        });
    m_queue.setListener([this] { deliverNext(); });
}

DeepLinkPlugin::~DeepLinkPlugin()
{
    *m_alive = false;
    // The listener and the handler both capture this, so they must be removed before the object is
    // gone.
    m_queue.setListener({});
    m_messenger.setMessageHandler(embedding::channelName(kListenMethod), {});
}

void DeepLinkPlugin::deliverNext()
{
    // A call made while a link is in flight can be dropped, since the reply to that link calls
    // deliverNext again.
    if (!m_listening || m_delivering)
        return;
    std::optional<std::string> link = m_queue.take();
    if (!link)
        return;
    m_delivering = true;
    m_messenger.send(embedding::channelName(kLinkMethod), m_codec.encodeMessage(ChannelList{ChannelValue(*link)}),
        [this, alive = m_alive, link = *link](embedding::ChannelMessage reply) {
            // Checked before any member is touched: alive is the callback's own share of the flag.
            if (!*alive)
                return;
            m_delivering = false;
            if (reply.empty()) {
                // Nobody took it: kept until the application listens again.
                m_listening = false;
                // Back at the front, so it is the first link sent after the next listen call.
                m_queue.putBack(link);
                return;
            }
            deliverNext();
        });
}

}  // namespace kaliro::deep_link

void DeepLinkPluginRegisterWithRegistrar(KaliroPluginRegistrarRef handle)
{
    auto* registrar = kaliro::embedding::PluginRegistrar::fromHandle(handle);
    registrar->addPlugin(
        std::make_unique<kaliro::deep_link::DeepLinkPlugin>(registrar->messenger(), kaliro::deep_link::appLinkQueue()));
}
