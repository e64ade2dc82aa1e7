/*
 * Wraps the serializer into whole messages, with a fresh writer or reader each time so that
 * padding counts from offset zero.
 */
#include "platform/embedding/standard_message_codec.h"

namespace kaliro::embedding {

std::vector<std::uint8_t> StandardMessageCodec::encodeMessage(const ChannelValue& value) const
{
    ByteWriter out;
    m_serializer.writeValue(value, out);
    return out.take();
}

ChannelValue StandardMessageCodec::decodeMessage(std::span<const std::uint8_t> message) const
{
    if (message.empty())
        return {};
    ByteReader in(message);
    ChannelValue value = m_serializer.readValue(in);
    // One message holds exactly one value, so leftover bytes are an error.
    if (!in.atEnd())
        throw ChannelCodecError("Message corrupted: bytes after the value");
    return value;
}

}  // namespace kaliro::embedding
