/*
 * Sends a null message on the shutdown channel and turns the raw reply into a single callback.
 * replyError sorts the reply into success or an error, and that result picks which callback runs.
 */
#include "host/channels/message_app_api.h"

#include "host/channels/channel_codec_serializer.h"
#include "platform/embedding/channel_names.h"

namespace zuel {

using namespace kaliro::embedding;

namespace {

// The error a reply carries, or the connection error when it carries no complete one.
std::optional<ChannelError> replyError(const ChannelMessage& reply, const std::string& channel)
{
    if (reply.empty())
        return createConnectionError(channel);
    ChannelValue decoded;
    try {
        decoded = channelCodec().decodeMessage(reply);
    } catch (const ChannelCodecError&) {
        return createConnectionError(channel);
    }
    const auto* list = decoded.getIf<ChannelList>();
    if (!list)
        return createConnectionError(channel);
    // An empty list or a single element is success, so the indexing below always has two elements
    // to read.
    if (list->size() <= 1)
        return std::nullopt;
    const auto* code = (*list)[0].getIf<std::string>();
    const auto* message = (*list)[1].getIf<std::string>();
    // Two elements lack the details: ["code", "text"] gives the connection error, while ["code",
    // "text", null] is passed on as the application's own error.
    if (list->size() == 2 || !code || !message)
        return createConnectionError(channel);
    return ChannelError(*code, *message, (*list)[2]);
}

}  // namespace

MessageAppApi::MessageAppApi(BinaryMessenger& messenger, std::string suffix) : m_messenger(messenger), m_suffix(std::move(suffix)) {}

void MessageAppApi::notifyShutdown(std::function<void()> onSuccess, std::function<void(const ChannelError&)> onError)
{
    const std::string channel = channelName("kaliro.MessageAppApi.notifyShutdown", m_suffix);
    // The callback owns copies of the channel name and both functions and does not hold `this`, so
    // a reply may arrive after this object is gone.
    m_messenger.send(channel, channelCodec().encodeMessage(nullptr),
        [channel, onSuccess = std::move(onSuccess), onError = std::move(onError)](ChannelMessage reply) {
            if (const auto error = replyError(reply, channel)) {
                if (onError)
                    onError(*error);
            } else if (onSuccess) {
                onSuccess();
            }
        });
}

}  // namespace zuel
