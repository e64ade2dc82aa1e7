#pragma once

#include "platform/embedding/standard_message_codec.h"

namespace zuel {

// The host program's serializer: the standard one, with no custom types.
class ChannelCodecSerializer final : public kaliro::embedding::StandardCodecSerializer {
public:
    // One instance per library, created on first use.
    static const ChannelCodecSerializer& getInstance();
};

// The standard message codec over the host's serializer.
const kaliro::embedding::StandardMessageCodec& channelCodec();

}  // namespace zuel
