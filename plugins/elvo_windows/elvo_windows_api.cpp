/*
 * Connects an ElvoWindowsApi object to its message channel. setUp() binds the handler, which calls
 * the object, turns its result, its error or an exception into one reply value, and encodes that
 * with the shared codec.
 */
#include "plugins/elvo_windows/elvo_windows_api.h"

#include "plugins/elvo_windows/channel_codec_serializer.h"
#include "platform/embedding/channel_names.h"

#include <exception>

namespace elvo_windows {

using namespace kaliro::embedding;

const ChannelCodecSerializer& ChannelCodecSerializer::getInstance()
{
    static const ChannelCodecSerializer serializer;
    return serializer;
}

const StandardMessageCodec& channelCodec()
{
    // Built on first use from the shared serializer and then used for every reply.
    static const StandardMessageCodec codec(ChannelCodecSerializer::getInstance());
    return codec;
}

void ElvoWindowsApi::setUp(BinaryMessenger& messenger, ElvoWindowsApi* api, std::string_view suffix)
{
    const std::string channel = channelName("elvo_windows.ElvoWindowsApi.isRunningAsAdmin", suffix);
    if (!api) {
        messenger.setMessageHandler(channel, {});
        return;
    }
    // Only the pointer is captured, so setUp() has to be called with null before the object is
    // destroyed.
    messenger.setMessageHandler(channel, [api](ChannelMessage, ChannelReply reply) { handleIsRunningAsAdmin(*api, reply); });
}

void ElvoWindowsApi::handleIsRunningAsAdmin(ElvoWindowsApi& api, const ChannelReply& reply)
{
    ChannelValue answer;
    try {
        const ChannelResult<bool> result = api.isRunningAsAdmin();
        if (const auto* error = std::get_if<ChannelError>(&result))
            answer = wrapChannelError(*error);
        else
            answer = wrapResult(std::get<bool>(result));
    } catch (const std::exception& e) {
        answer = wrapErrorMessage(e.what());
    } catch (...) {
        answer = wrapErrorMessage("Unknown error");
    }
    // Sent after the try block, so an exception from encoding or replying is not caught above and
    // answered a second time.
    reply(channelCodec().encodeMessage(answer));
}

}  // namespace elvo_windows
