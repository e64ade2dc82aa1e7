#include "fuzz/decoder_property.h"

#include "platform/embedding/binary_messenger.h"
#include "platform/embedding/standard_message_codec.h"

#include <cstdio>
#include <cstdlib>

namespace kaliro::fuzz {

void checkDecoderInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kaliro::embedding;
    const StandardMessageCodec codec;
    ChannelValue value;
    try {
        value = codec.decodeMessage({data, size});
    } catch (const ChannelCodecError&) {
        return;
    }
    // Padding and sizes written in a longer form than needed are not kept, so the first
    // encoding may differ from the input; from then on the bytes must be stable.
    const ChannelMessage once = codec.encodeMessage(value);
    const ChannelMessage twice = codec.encodeMessage(codec.decodeMessage(once));
    if (once != twice) {
        std::fprintf(stderr, "re-encoding changed the message\n");
        std::abort();
    }
}

}  // namespace kaliro::fuzz
