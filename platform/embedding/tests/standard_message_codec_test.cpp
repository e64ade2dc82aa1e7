/*
 * Pins down the binary form of channel values: exact bytes for each type in both directions, the
 * errors for malformed input, the nesting limit and the way a serializer adds its own types. The
 * tables pair a case name with a value or raw bytes, and SCOPED_TRACE puts that name into a
 * failure. PairSerializer shows the extension path, where one code is handled by the override and
 * everything else goes to the base class. A short check of how channel names are built closes the
 * tests.
 */
#include "platform/embedding/channel_error.h"
#include "platform/embedding/channel_names.h"
#include "platform/embedding/standard_message_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kaliro::embedding;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes ints so that the tables can mix numbers and character literals without a cast on each one;
// every value is cut to its low eight bits.
Bytes bytes(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Takes `a` by value, so the caller's array stays as it is and the copy is extended and returned.
Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ExactCase {
    const char* name;
    ChannelValue value;
    Bytes encoded;
};

// Each row is checked both ways, so `encoded` must be the one form the encoder writes and not just
// a form the decoder accepts. Longer forms of a size have their own test below.
std::vector<ExactCase> exactCases()
{
    // Numbers are little-endian: in 1 << 40 the set bit lands in the sixth value byte. Padding
    // aligns the payload to an offset in the whole message: a lone 1.5 has its code at offset 0
    // and needs seven zeros to reach 8, while inside the list its code is at offset 3 and four
    // zeros are enough. Sizes up to 253 take one byte; 254 announces a uint16 and 255 a uint32, so
    // 65536 is written as 255, 0, 0, 1, 0.
    return {
        {"null", nullptr, bytes({0})},
        {"true", true, bytes({1})},
        {"false", false, bytes({2})},
        {"int32", std::int32_t{-2}, bytes({3, 0xfe, 0xff, 0xff, 0xff})},
        {"int64", std::int64_t{1} << 40, bytes({4, 0, 0, 0, 0, 0, 1, 0, 0})},
        {"float64 padded to 8", 1.5, bytes({6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f})},
        {"string as UTF-8", "h\xc3\xa9", bytes({7, 3, 'h', 0xc3, 0xa9})},
        {"empty string", "", bytes({7, 0})},
        {"uint8 array", Bytes{1, 2}, bytes({8, 2, 1, 2})},
        {"int32 array padded to 4", std::vector<std::int32_t>{1, -1}, bytes({9, 2, 0, 0, 1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff})},
        {"int64 array padded to 8", std::vector<std::int64_t>{1}, bytes({10, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0})},
        {"float64 array padded to 8", std::vector<double>{0.5}, bytes({11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xe0, 0x3f})},
        {"float32 array padded to 4", std::vector<float>{1.0f}, bytes({14, 1, 0, 0, 0, 0, 0x80, 0x3f})},
        {"empty float32 array still padded", std::vector<float>{}, bytes({14, 0, 0, 0})},
        {"list", ChannelList{std::int32_t{7}, "a", nullptr}, bytes({12, 3, 3, 7, 0, 0, 0, 7, 1, 'a', 0})},
        {"empty list", ChannelList{}, bytes({12, 0})},
        {"map keeps pair order", ChannelMap{{"k", true}, {std::int32_t{1}, nullptr}}, bytes({13, 2, 7, 1, 'k', 1, 3, 1, 0, 0, 0, 0})},
        {"padding counts from the message start", ChannelList{true, 1.5},
         bytes({12, 2, 1, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f})},
        {"error reply", wrapErrorMessage("boom"), bytes({12, 3, 7, 4, 'b', 'o', 'o', 'm', 7, 5, 'E', 'r', 'r', 'o', 'r', 0})},
        {"size 253 in one byte", std::string(253, 'x'), concat(bytes({7, 253}), Bytes(253, 'x'))},
        {"size 254 as uint16", std::string(254, 'x'), concat(bytes({7, 254, 254, 0}), Bytes(254, 'x'))},
        {"size 65535 as uint16", Bytes(65535, 9), concat(bytes({8, 254, 0xff, 0xff}), Bytes(65535, 9))},
        {"size 65536 as uint32", Bytes(65536, 9), concat(bytes({8, 255, 0, 0, 1, 0}), Bytes(65536, 9))},
    };
}

}  // namespace

TEST(StandardMessageCodec, EncodesEachTypeToItsExactBytesAndBack)
{
    const StandardMessageCodec codec;
    for (const ExactCase& c : exactCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codec.encodeMessage(c.value), c.encoded);
        EXPECT_EQ(codec.decodeMessage(c.encoded), c.value) << describe(codec.decodeMessage(c.encoded));
    }
}

TEST(StandardMessageCodec, KeepsSpecialDoublesBitForBit)
{
    const StandardMessageCodec codec;
    for (double value : {-0.0, double(INFINITY), -double(INFINITY), 1e-310}) {
        const ChannelValue decoded = codec.decodeMessage(codec.encodeMessage(value));
        // The sign is compared separately because -0.0 == 0.0 holds, so the next check alone would
        // accept a lost minus sign.
        EXPECT_EQ(std::signbit(decoded.as<double>()), std::signbit(value));
        EXPECT_EQ(decoded.as<double>(), value);
    }
    // NaN is unequal to itself, so it can't go through the loop's equality check.
    const ChannelValue nan = codec.decodeMessage(codec.encodeMessage(double(NAN)));
    EXPECT_TRUE(std::isnan(nan.as<double>()));
}

TEST(StandardMessageCodec, EmptyMessageIsNull)
{
    // Zero bytes decode to null without an error, although an encoded null is the single byte 0.
    EXPECT_TRUE(StandardMessageCodec().decodeMessage({}).isNull());
}

TEST(StandardMessageCodec, AcceptsSizesInALongerFormThanNeeded)
{
    // The encoder would write this size as the single byte 1. The decoder also takes it as a
    // uint16 after 254 or a uint32 after 255.
    EXPECT_EQ(StandardMessageCodec().decodeMessage(bytes({7, 254, 1, 0, 'a'})), ChannelValue("a"));
    EXPECT_EQ(StandardMessageCodec().decodeMessage(bytes({7, 255, 1, 0, 0, 0, 'a'})), ChannelValue("a"));
}

TEST(StandardMessageCodec, RejectsMalformedAndTruncatedInput)
{
    struct Case {
        const char* name;
        Bytes input;
    };
    // The huge sizes claim far more than the input holds: 0x3fffffff int32 elements would need
    // 0xfffffffc bytes, and four follow. Other rows stop one step short, such as an int64 with
    // seven of its eight bytes, or carry a byte too many after a complete value.
    const std::vector<Case> cases = {
        {"type code 5", bytes({5, 0, 0, 0, 0})},
        {"unknown code below 128", bytes({15})},
        {"code 127", bytes({127})},
        {"custom code without a custom type", bytes({129, 12, 0})},
        {"truncated int32", bytes({3, 1, 2})},
        {"truncated int64", bytes({4, 1, 2, 3, 4, 5, 6, 7})},
        {"float64 padding past the end", bytes({6, 0, 0})},
        {"float64 value past the end", bytes({6, 0, 0, 0, 0, 0, 0, 0, 1})},
        {"string shorter than its size", bytes({7, 5, 'a'})},
        {"uint16 size cut off", bytes({7, 254, 1})},
        {"uint32 size cut off", bytes({7, 255, 1, 0})},
        {"huge string size", bytes({7, 255, 0xff, 0xff, 0xff, 0xff, 'a'})},
        {"huge uint8 array", bytes({8, 255, 0xff, 0xff, 0xff, 0x7f})},
        {"huge int32 array", bytes({9, 255, 0xff, 0xff, 0xff, 0x3f, 0, 0, 1, 2, 3, 4})},
        {"int64 array one element short", bytes({10, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0})},
        {"float32 array padding cut off", bytes({14, 1, 0})},
        {"huge list", bytes({12, 255, 0xff, 0xff, 0xff, 0xff, 0})},
        {"list missing an element", bytes({12, 2, 0})},
        {"map missing a value", bytes({13, 1, 0})},
        {"huge map", bytes({13, 255, 0xff, 0xff, 0xff, 0x7f, 0, 0})},
        {"bytes after the value", bytes({0, 0})},
        {"list of an unknown code", bytes({12, 1, 5})},
    };
    const StandardMessageCodec codec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(codec.decodeMessage(c.input), ChannelCodecError);
    }
}

TEST(StandardMessageCodec, CapsNestingAtSixtyFourLevels)
{
    // Builds `depth` lists of one element around a null; depth 2 gives 12, 1, 12, 1, 0. The null
    // inside is not counted as a level, since 64 lists around it are still accepted.
    auto nestedLists = [](int depth) {
        Bytes out;
        for (int i = 0; i < depth; ++i) {
            out.push_back(12);
            out.push_back(1);
        }
        out.push_back(0);
        return out;
    };
    const StandardMessageCodec codec;
    EXPECT_NO_THROW(codec.decodeMessage(nestedLists(64)));
    EXPECT_THROW(codec.decodeMessage(nestedLists(65)), ChannelCodecError);

    // Each round opens a map of one pair with a null key, and the next map is its value. The final
    // 0 is the innermost value, so the bytes are well formed and only the 65 levels can cause the
    // error.
    Bytes maps;
    for (int i = 0; i < 65; ++i)
        maps.insert(maps.end(), {13, 1, 0});
    maps.push_back(0);
    EXPECT_THROW(codec.decodeMessage(maps), ChannelCodecError);
}

namespace {

// A custom type as an application serializer adds one: code 129 followed by a list.
struct Pair final : CustomChannelValue {
    Pair(std::string a, std::string b) : first(std::move(a)), second(std::move(b)) {}
    std::uint8_t typeCode() const override { return 129; }
    bool equals(const CustomChannelValue& other) const override
    {
        // The cast needs `other` to be a Pair, so this may be called only for values that share
        // type code 129.
        const auto& o = static_cast<const Pair&>(other);
        return first == o.first && second == o.second;
    }
    std::string first;
    std::string second;
};

// Both overrides handle code 129 and leave all other values to the base class. The code byte is
// written here but already consumed when readValueOfType() is called, which is why only the list
// remains to be read.
class PairSerializer final : public StandardCodecSerializer {
public:
    void writeValue(const ChannelValue& value, ByteWriter& out) const override
    {
        if (const auto* pair = static_cast<const Pair*>(value.custom(129))) {
            out.putByte(129);
            // The qualified call writes the list in the standard form and does not enter this
            // override again for it.
            StandardCodecSerializer::writeValue(ChannelList{pair->first, pair->second}, out);
            return;
        }
        StandardCodecSerializer::writeValue(value, out);
    }
    ChannelValue readValueOfType(std::uint8_t type, ByteReader& in) const override
    {
        // The base class also does the refusing: a code it doesn't know, such as 130, ends in
        // ChannelCodecError.
        if (type != 129)
            return StandardCodecSerializer::readValueOfType(type, in);
        const ChannelValue fields = readValue(in);
        const auto& list = fields.as<ChannelList>();
        return std::make_shared<const Pair>(list.at(0).as<std::string>(), list.at(1).as<std::string>());
    }
};

}  // namespace

TEST(StandardMessageCodec, CustomTypeCodesGoToTheSerializersHook)
{
    const PairSerializer serializer;
    const StandardMessageCodec codec(serializer);
    const ChannelValue value = ChannelList{std::make_shared<const Pair>("a", "b")};

    const Bytes encoded = codec.encodeMessage(value);
    // Read in order: a list of one (12, 1), the custom code 129, then a list of two (12, 2) with
    // the strings "a" and "b", each as 7, 1 and its character.
    EXPECT_EQ(encoded, bytes({12, 1, 129, 12, 2, 7, 1, 'a', 7, 1, 'b'}));
    // The decoded Pair is a different object from the one encoded, so equality has to compare the
    // contents and not the pointers.
    EXPECT_EQ(codec.decodeMessage(encoded), value);
    EXPECT_FALSE(codec.decodeMessage(encoded) == ChannelValue(ChannelList{std::make_shared<const Pair>("a", "c")}));
    EXPECT_THROW(codec.decodeMessage(bytes({130})), ChannelCodecError);

    // Without the hook, neither direction knows the type.
    EXPECT_THROW(StandardMessageCodec().encodeMessage(value), ChannelCodecError);
    EXPECT_THROW(StandardMessageCodec().decodeMessage(encoded), ChannelCodecError);
}

TEST(ChannelNames, PrefixNameAndOptionalSuffix)
{
    // The prefix is added even though the name itself starts with "kaliro.", so that word appears
    // twice.
    EXPECT_EQ(channelName("kaliro.WindowsHostApi.disableDNS"), "kaliro.channel.kaliro.WindowsHostApi.disableDNS");
    EXPECT_EQ(channelName("a.B.c", "two"), "kaliro.channel.a.B.c.two");
}
