#pragma once

#include "platform/embedding/channel_value.h"
#include "platform/embedding/codec_byte_stream.h"

#include <cstddef>
#include <cstdint>

namespace kaliro::embedding {

// Type codes of the standard message codec. Code 5 and the other codes below 128
// that are not listed are rejected; codes from 128 belong to custom types.
enum class ChannelTypeCode : std::uint8_t {
    null = 0,
    trueValue = 1,
    falseValue = 2,
    int32 = 3,
    int64 = 4,
    float64 = 6,
    string = 7,
    uint8List = 8,
    int32List = 9,
    int64List = 10,
    float64List = 11,
    list = 12,
    map = 13,
    float32List = 14,
};
inline constexpr std::uint8_t kFirstCustomTypeCode = 128;

// Writes and reads the values of the standard message codec. A serializer with custom
// types derives from this one: its writeValue handles its own custom values and passes
// the rest on, its readValueOfType reads its own codes and passes the rest on.
class StandardCodecSerializer {
public:
    virtual ~StandardCodecSerializer() = default;

    // The serializer without custom types (one per library, created on first use).
    static const StandardCodecSerializer& instance();

    virtual void writeValue(const ChannelValue& value, ByteWriter& out) const;
    // Reads the value whose type code has just been read. Throws ChannelCodecError.
    virtual ChannelValue readValueOfType(std::uint8_t type, ByteReader& in) const;

    // Reads one type code and its value; lists, maps and custom values count as one
    // level of nesting each.
    ChannelValue readValue(ByteReader& in) const;

    // A size below 254 is one byte; 254 is followed by a uint16, 255 by a uint32.
    static void writeSize(std::size_t size, ByteWriter& out);
    static std::size_t readSize(ByteReader& in);
};

}  // namespace kaliro::embedding
