#pragma once

#include "platform/embedding/channel_value.h"
#include "platform/embedding/standard_codec_serializer.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kaliro::embedding {

// Whole messages of the standard codec: one value per message, little-endian, all
// padding counted from the start of the message.
class StandardMessageCodec {
public:
    explicit StandardMessageCodec(const StandardCodecSerializer& serializer = StandardCodecSerializer::instance())
        : m_serializer(serializer)
    {
    }

    std::vector<std::uint8_t> encodeMessage(const ChannelValue& value) const;
    // An empty message decodes to null. Bytes after the value, an unknown type code,
    // a size beyond the message's end or nesting deeper than 64 levels throw
    // ChannelCodecError.
    ChannelValue decodeMessage(std::span<const std::uint8_t> message) const;

private:
    const StandardCodecSerializer& m_serializer;
};

}  // namespace kaliro::embedding
