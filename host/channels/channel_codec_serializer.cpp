/*
 * Holds the codec that the host's channels share and builds their connection error. Both statics
 * are created on first use; the codec's initializer asks for the serializer, so the serializer is
 * complete before it and destroyed after it.
 */
#include "host/channels/channel_codec_serializer.h"

#include "host/channels/channel_error.h"

namespace zuel {

const ChannelCodecSerializer& ChannelCodecSerializer::getInstance()
{
    static const ChannelCodecSerializer serializer;
    return serializer;
}

const kaliro::embedding::StandardMessageCodec& channelCodec()
{
    static const kaliro::embedding::StandardMessageCodec codec(ChannelCodecSerializer::getInstance());
    return codec;
}

ChannelError createConnectionError(std::string_view channelName)
{
    std::string message = "Unable to establish connection on channel: '";
    message += channelName;
    message += "'.";
    return ChannelError("channel-error", std::move(message), std::string());
}

}  // namespace zuel
