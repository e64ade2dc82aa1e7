/*
 * Converts channel values to and from a type code followed by a payload. Writing picks the branch
 * from the variant's held type, reading from the code byte, and the two must mirror each other in
 * sizes, padding and element order. Containers recurse through the virtual methods, so a derived
 * serializer also sees values nested inside lists and maps. Sizes taken from the input are checked
 * against the remaining bytes before memory is reserved for them.
 */
#include "platform/embedding/standard_codec_serializer.h"

#include <limits>
#include <string>

namespace kaliro::embedding {

namespace {

void putCode(ChannelTypeCode code, ByteWriter& out)
{
    out.putByte(static_cast<std::uint8_t>(code));
}

// Writes code, size, padding, then elements. Two int64 values at the start of a message put the
// code at offset 0, the size at 1, six padding bytes from 2 and the elements from 8, 24 bytes in
// all.
template <typename Element, typename Put>
void writeArray(ChannelTypeCode code, const std::vector<Element>& elements, std::size_t alignment, ByteWriter& out, Put put)
{
    putCode(code, out);
    StandardCodecSerializer::writeSize(elements.size(), out);
    if (alignment > 1)
        out.alignTo(alignment);
    for (const Element& element : elements)
        put(out, element);
}

template <typename Element, typename Read>
std::vector<Element> readArray(ByteReader& in, std::size_t alignment, Read read)
{
    const std::size_t size = StandardCodecSerializer::readSize(in);
    if (alignment > 1)
        in.alignTo(alignment);
    // Comes after the padding is skipped, so only element bytes are counted, and before reserve,
    // so a huge size in a short message throws instead of allocating. sizeof(Element) works as the
    // encoded width because the element types used here are encoded at their full 4 or 8 bytes.
    in.requireElements(size, sizeof(Element));
    std::vector<Element> elements;
    elements.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        elements.push_back(read(in));
    return elements;
}

}  // namespace

const StandardCodecSerializer& StandardCodecSerializer::instance()
{
    static const StandardCodecSerializer serializer;
    return serializer;
}

void StandardCodecSerializer::writeSize(std::size_t size, ByteWriter& out)
{
    // 254 and 255 are markers, so 253 is the largest size held in one byte. Size 254 is written as
    // 254, 254, 0, and size 300 as 254, 44, 1.
    if (size < 254) {
        out.putByte(static_cast<std::uint8_t>(size));
    } else if (size <= std::numeric_limits<std::uint16_t>::max()) {
        out.putByte(254);
        out.putUint16(static_cast<std::uint16_t>(size));
    } else if (size <= std::numeric_limits<std::uint32_t>::max()) {
        out.putByte(255);
        out.putUint32(static_cast<std::uint32_t>(size));
    } else {
        throw ChannelCodecError("Value too large to encode");
    }
}

std::size_t StandardCodecSerializer::readSize(ByteReader& in)
{
    const std::uint8_t first = in.readByte();
    if (first < 254)
        return first;
    // A longer form than needed is accepted too: 254, 5, 0 reads as 5.
    if (first == 254)
        return in.readUint16();
    return in.readUint32();
}

void StandardCodecSerializer::writeValue(const ChannelValue& value, ByteWriter& out) const
{
    std::visit(
        [this, &out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                putCode(ChannelTypeCode::null, out);
            } else if constexpr (std::is_same_v<T, bool>) {
                putCode(v ? ChannelTypeCode::trueValue : ChannelTypeCode::falseValue, out);
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                putCode(ChannelTypeCode::int32, out);
                out.putInt32(v);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                putCode(ChannelTypeCode::int64, out);
                out.putInt64(v);
            } else if constexpr (std::is_same_v<T, double>) {
                putCode(ChannelTypeCode::float64, out);
                // Padding follows the code, not precedes it: with the code at offset 0, seven zero
                // bytes put the number at 8.
                out.alignTo(8);
                out.putFloat64(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                putCode(ChannelTypeCode::string, out);
                // The size counts bytes, not characters, and no terminator is written.
                writeSize(v.size(), out);
                out.putBytes(reinterpret_cast<const std::uint8_t*>(v.data()), v.size());
            } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
                putCode(ChannelTypeCode::uint8List, out);
                writeSize(v.size(), out);
                out.putBytes(v.data(), v.size());
            } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
                writeArray(ChannelTypeCode::int32List, v, 4, out, [](ByteWriter& o, std::int32_t e) { o.putInt32(e); });
            } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
                writeArray(ChannelTypeCode::int64List, v, 8, out, [](ByteWriter& o, std::int64_t e) { o.putInt64(e); });
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                writeArray(ChannelTypeCode::float64List, v, 8, out, [](ByteWriter& o, double e) { o.putFloat64(e); });
            } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                writeArray(ChannelTypeCode::float32List, v, 4, out, [](ByteWriter& o, float e) { o.putFloat32(e); });
            } else if constexpr (std::is_same_v<T, ChannelList>) {
                putCode(ChannelTypeCode::list, out);
                writeSize(v.size(), out);
                // Goes back through the virtual writeValue, so that a derived class can write its
                // custom values as elements.
                for (const ChannelValue& element : v)
                    writeValue(element, out);
            } else if constexpr (std::is_same_v<T, ChannelMap>) {
                putCode(ChannelTypeCode::map, out);
                writeSize(v.size(), out);
                for (const auto& [key, element] : v) {
                    writeValue(key, out);
                    writeValue(element, out);
                }
            } else {
                // Makes a new alternative in ChannelValue a compile error until it gets a branch
                // above.
                static_assert(std::is_same_v<T, std::shared_ptr<const CustomChannelValue>>);
                // Custom values that reach this class have no writer, so a derived class must
                // handle its own before passing the rest on. A null pointer is reported as type 0.
                throw ChannelCodecError("No serializer for custom type " + std::to_string(v ? v->typeCode() : 0));
            }
        },
        value.storage());
}

ChannelValue StandardCodecSerializer::readValue(ByteReader& in) const
{
    const std::uint8_t type = in.readByte();
    // Only types that can contain further values count towards the depth limit. The limit bounds
    // the recursion between readValue and readValueOfType: 64 lists inside each other decode, and
    // a 65th throws.
    const bool nests = type == static_cast<std::uint8_t>(ChannelTypeCode::list)
        || type == static_cast<std::uint8_t>(ChannelTypeCode::map) || type >= kFirstCustomTypeCode;
    if (!nests)
        return readValueOfType(type, in);
    // Must stay alive until the nested read returns; its destructor gives the level back, also
    // when that read throws.
    ByteReader::NestingScope scope(in);
    return readValueOfType(type, in);
}

ChannelValue StandardCodecSerializer::readValueOfType(std::uint8_t type, ByteReader& in) const
{
    // The enum has a fixed underlying type, so casting any byte to it is valid, and codes without
    // a case fall out of the switch.
    switch (static_cast<ChannelTypeCode>(type)) {
    case ChannelTypeCode::null:
        return {};
    case ChannelTypeCode::trueValue:
        return true;
    case ChannelTypeCode::falseValue:
        return false;
    case ChannelTypeCode::int32:
        return in.readInt32();
    case ChannelTypeCode::int64:
        return in.readInt64();
    case ChannelTypeCode::float64:
        in.alignTo(8);
        return in.readFloat64();
    case ChannelTypeCode::string: {
        const std::size_t size = readSize(in);
        // Checked before the string is allocated, since the size comes from the message.
        in.requireElements(size, 1);
        std::string text(size, '\0');
        in.readBytes(reinterpret_cast<std::uint8_t*>(text.data()), size);
        return text;
    }
    case ChannelTypeCode::uint8List: {
        const std::size_t size = readSize(in);
        in.requireElements(size, 1);
        std::vector<std::uint8_t> bytes(size);
        in.readBytes(bytes.data(), size);
        return bytes;
    }
    case ChannelTypeCode::int32List:
        return readArray<std::int32_t>(in, 4, [](ByteReader& r) { return r.readInt32(); });
    case ChannelTypeCode::int64List:
        return readArray<std::int64_t>(in, 8, [](ByteReader& r) { return r.readInt64(); });
    case ChannelTypeCode::float64List:
        return readArray<double>(in, 8, [](ByteReader& r) { return r.readFloat64(); });
    case ChannelTypeCode::float32List:
        return readArray<float>(in, 4, [](ByteReader& r) { return r.readFloat32(); });
    case ChannelTypeCode::list: {
        const std::size_t size = readSize(in);
        // Every element takes at least its type code.
        in.requireElements(size, 1);
        ChannelList list;
        list.reserve(size);
        for (std::size_t i = 0; i < size; ++i)
            list.push_back(readValue(in));
        return list;
    }
    case ChannelTypeCode::map: {
        const std::size_t size = readSize(in);
        // A key and its value take at least one type code each, hence 2: ten remaining bytes allow
        // at most five entries.
        in.requireElements(size, 2);
        ChannelMap map;
        map.reserve(size);
        for (std::size_t i = 0; i < size; ++i) {
            // Read in separate statements because the order of evaluating function arguments is
            // unspecified, and the key comes first in the message. Entries are appended as they
            // come, without comparing keys.
            ChannelValue key = readValue(in);
            ChannelValue element = readValue(in);
            map.emplace_back(std::move(key), std::move(element));
        }
        return map;
    }
    }
    // Reached by unlisted codes, including those from 128 that a derived class did not take
    // itself.
    throw ChannelCodecError("Unknown type code " + std::to_string(type));
}

}  // namespace kaliro::embedding
