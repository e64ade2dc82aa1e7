/*
 * Receives links over a message channel and passes each to the callback given at construction. The
 * constructor installs the message handler and then tells the other end that it listens; from then
 * on a message goes through answer(), which decodes it, calls the callback and encodes the reply.
 * The destructor takes the handler off again, so the messenger has to outlive the listener.
 */
#include "app/frame/deep_link/deep_link_listener.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/core_control/channels/channel_call.h"
#include "platform/deep_link/deep_link_channels.h"
#include "platform/embedding/channel_error.h"
#include "platform/embedding/channel_names.h"

#include <QCoreApplication>

namespace kaliro::frame {

using embedding::ChannelList;
using embedding::ChannelValue;

DeepLinkListener::DeepLinkListener(embedding::BinaryMessenger& messenger, std::function<void(const QString& link)> onLink)
    : m_messenger(messenger), m_onLink(std::move(onLink))
{
    // The handler is in place before the listen call goes out, because that call releases the
    // links kept so far and they would otherwise find nobody to take them.
    m_messenger.setMessageHandler(embedding::channelName(deep_link::kLinkMethod),
        [this](embedding::ChannelMessage message, embedding::ChannelReply reply) { reply(answer(message)); });
    // The reply may come after this listener is gone: the call keeps no part of it.
    static const embedding::StandardMessageCodec callCodec;
    flow(QCoreApplication::instance(),
         core_control::ChannelCall(m_messenger, callCodec).sendForNothing(embedding::channelName(deep_link::kListenMethod), ChannelValue()))
        .onFailure([](const std::exception_ptr& error) {
            appLogger().debug(QStringLiteral("Deep links are not available: ") + errorText(error));
        });
}

DeepLinkListener::~DeepLinkListener()
{
    // The handler holds a bare `this`, so it must not stay installed after the listener is gone.
    m_messenger.setMessageHandler(embedding::channelName(deep_link::kLinkMethod), {});
}

embedding::ChannelMessage DeepLinkListener::answer(const embedding::ChannelMessage& message) const
{
    try {
        const ChannelValue request = m_codec.decodeMessage(message);
        const auto* arguments = request.getIf<ChannelList>();
        // Another type, an empty list or two entries all leave `link` null; front() is reached
        // only when there is exactly one entry.
        const auto* link = arguments && arguments->size() == 1 ? arguments->front().getIf<std::string>() : nullptr;
        if (!link)
            return m_codec.encodeMessage(embedding::wrapErrorMessage("onLink expects one text"));
        m_onLink(QString::fromStdString(*link));
        return m_codec.encodeMessage(embedding::wrapResult(ChannelValue()));
    } catch (const std::exception& e) {
        // An exception from the decoding or from the callback becomes an error reply instead of
        // passing into the messenger.
        return m_codec.encodeMessage(embedding::wrapErrorMessage(e.what()));
    }
}

}  // namespace kaliro::frame
