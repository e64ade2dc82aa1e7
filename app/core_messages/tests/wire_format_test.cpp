// The core, the configuration file and the store hold exactly these bytes, so a
// wrong tag, kind or packedness in the schema shows up here first.
#include "app/core_messages/any_packing.h"
#include "app/core_messages/enum_reading.h"
#include "wire_bytes.h"
#include "zuel/api.pb.h"
#include "zuel/config.pb.h"
#include "zuel/dns.pb.h"
#include "zuel/handler.pb.h"
#include "zuel/proxy.pb.h"
#include "zuel/router.pb.h"
#include "zuel/selector.pb.h"
#include "zuel/tls.pb.h"
#include "zuel/transport/security/reality.pb.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kaliro::core_messages {
namespace {

using testing::boxed;
using testing::fromHex;
using testing::toHex;

// expectedHex has to be written the way toHex prints, in lower case with single spaces, because it
// is compared as text.
struct WireCase {
    const char* name;
    std::function<std::unique_ptr<google::protobuf::Message>()> build;
    std::string expectedHex;
};

// Puts readable ASCII between two hex parts and returns the whole in toHex form, which keeps type
// URLs legible in the table.
std::string hexOfAsciiPrefixed(std::string_view hexPrefix, std::string_view ascii, std::string_view hexSuffix = {})
{
    return toHex(fromHex(hexPrefix) + std::string(ascii) + fromHex(hexSuffix));
}

std::vector<WireCase> wireCases()
{
    return {
        {"empty root configuration", [] { return boxed(zuel::ElvoConfig()); }, ""},
        {"packed uint32 ports",
         [] {
             // 0x22 is 4 * 8 + 2, tag 4 with a length, and four bytes follow. 1080 is 8 * 128 +
             // 56, written low part first as b8 08.
             zuel::ProxyInboundConfig inbound;
             inbound.add_ports(1080);
             inbound.add_ports(1081);
             return boxed(inbound);
         },
         "22 04 b8 08 b9 08"},
        {"packed enum networks (tag above 15)",
         [] {
             // Tag 16 with a length is 16 * 8 + 2 = 130, which no longer fits a single varint byte
             // and becomes 82 01.
             zuel::RuleConfig rule;
             rule.add_networks(zuel::TCP);
             rule.add_networks(zuel::UDP);
             return boxed(rule);
         },
         "82 01 02 02 03"},
        {"packed DNS types start at 0",
         [] {
             // A zero inside a packed list is written out, unlike a single field left at zero, so
             // the A entry is not lost.
             zuel::DnsRuleConfig rule;
             rule.add_includedtypes(zuel::DnsType_A);
             rule.add_includedtypes(zuel::DnsType_AAAA);
             return boxed(rule);
         },
         "62 02 00 01"},
        {"packed signed 64-bit spiderY",
         [] {
             // As a plain signed varint, -1 takes ten bytes, hence the length 0a. A zigzag type
             // would write one byte, 01.
             zuel::transport::security::reality::RealityConfig reality;
             reality.add_spidery(-1);
             return boxed(reality);
         },
         "d2 01 0a ff ff ff ff ff ff ff ff ff 01"},
        {"packed uint32 store ids of a selector",
         [] {
             // Fields come out by tag number, not in the order they were set: the filter with tag
             // 2 precedes landHandlers with tag 6. 300 is encoded as ac 02.
             zuel::SelectorConfig selector;
             selector.add_landhandlers(300);
             selector.mutable_filter()->add_handlerids(5);
             return boxed(selector);
         },
         "12 03 32 01 05 32 02 ac 02"},
        {"repeated bytes stay unpacked",
         [] {
             // Values of type bytes carry their own lengths and cannot be packed, so tag byte 4a
             // appears once for each value.
             zuel::tls::TlsConfig tls;
             tls.add_pinnedpeercertificatechainsha256("\x01");
             tls.add_pinnedpeercertificatechainsha256("\x02");
             return boxed(tls);
         },
         "4a 01 01 4a 01 02"},
        {"map string to bytes",
         [] {
             // A map entry travels as a small message with the key at tag 1 and the value at tag
             // 2; here it takes 3 + 4 = 7 bytes.
             zuel::api::DeployRequest request;
             (*request.mutable_files())["a"] = "xy";
             return boxed(request);
         },
         "22 07 0a 01 61 12 02 78 79"},
        {"map uint32 to message",
         [] {
             zuel::PolicyConfig policy;
             (*policy.mutable_userpolicymap())[7].set_buffersize(1);
             return boxed(policy);
         },
         "5a 06 08 07 12 02 08 01"},
        {"negative int32 takes ten bytes",
         [] {
             // A negative int32 is extended to 64 bits before encoding, so it is as long as a
             // negative int64.
             zuel::PolicyConfig policy;
             policy.set_defaultbuffersize(-1);
             return boxed(policy);
         },
         "60 ff ff ff ff ff ff ff ff ff 01"},
        {"subscription tags start at 21",
         [] {
             zuel::SubscriptionConfig subscription;
             subscription.set_interval(300);
             return boxed(subscription);
         },
         "b0 01 ac 02"},
        {"root tags after the gaps",
         [] {
             // 7a is tag 15 with a length, and 90 02 is 272 = 34 * 8, tag 34 holding a varint.
             zuel::ElvoConfig config;
             config.mutable_grpc()->set_port(1);
             config.set_usereallatency(true);
             return boxed(config);
         },
         "7a 02 10 01 90 02 01"},
        {"capitalised Fingerprint at tag 21",
         [] {
             zuel::transport::security::reality::RealityConfig reality;
             reality.set_fingerprint("c");
             return boxed(reality);
         },
         "aa 01 01 63"},
        {"Any of a message without fields is the URL alone",
         [] {
             // The type URL has 44 characters, which is 2c. Its own tag and length add two, giving
             // 2e for the whole Any.
             zuel::OutboundHandlerConfig handler;
             *handler.mutable_protocol() = packAny(zuel::proxy::FreedomConfig());
             return boxed(handler);
         },
         hexOfAsciiPrefixed("42 2e 0a 2c", "type.googleapis.com/zuel.proxy.FreedomConfig")},
        {"Any with a packed value",
         [] {
             // After the URL of 48 characters, tag 2 holds the six serialized bytes of the inner
             // message: 3a 04 and the text "none".
             zuel::proxy::VlessClientConfig vless;
             vless.set_encryption("none");
             return boxed(packAny(vless));
         },
         hexOfAsciiPrefixed("0a 30", "type.googleapis.com/zuel.proxy.VlessClientConfig", "12 06 3a 04 6e 6f 6e 65")},
    };
}

// Comparing bytes from plain serialization works because the map cases in the table have a single
// entry, so map order cannot vary.
TEST(CoreMessagesWire, SerializesToExactBytesAndBack)
{
    for (const WireCase& wireCase : wireCases()) {
        SCOPED_TRACE(wireCase.name);
        const auto message = wireCase.build();
        const std::string bytes = message->SerializeAsString();
        EXPECT_EQ(toHex(bytes), wireCase.expectedHex);

        std::unique_ptr<google::protobuf::Message> parsed(message->New());
        ASSERT_TRUE(parsed->ParseFromString(bytes));
        EXPECT_EQ(parsed->SerializeAsString(), bytes);
    }
}

TEST(CoreMessagesWire, ParserAcceptsUnpackedRepeatedNumbers)
{
    zuel::ProxyInboundConfig inbound;
    // 0x20 is tag 4 as a plain varint, repeated for each number, where the packed form uses 0x22
    // once. Parsers must accept both.
    ASSERT_TRUE(inbound.ParseFromString(fromHex("20 b8 08 20 b9 08")));
    ASSERT_EQ(inbound.ports_size(), 2);
    EXPECT_EQ(inbound.ports(0), 1080u);
    EXPECT_EQ(inbound.ports(1), 1081u);
}

TEST(CoreMessagesWire, LastMapEntryForAKeyWins)
{
    zuel::PolicyConfig policy;
    // Two entries for key 7 follow each other, with buffer sizes 1 and 2. The later one replaces
    // the earlier, so one entry with 2 remains.
    ASSERT_TRUE(policy.ParseFromString(fromHex("5a 06 08 07 12 02 08 01 5a 06 08 07 12 02 08 02")));
    ASSERT_EQ(policy.userpolicymap().size(), 1u);
    EXPECT_EQ(policy.userpolicymap().at(7).buffersize(), 2);
}

TEST(CoreMessagesWire, MalformedBytesFailToParse)
{
    const char* const malformed[] = {
        "0a 05 61",    // length beyond the end
        "0f 00",       // wire type 7 does not exist
        "b0 01",       // tag without its value
    };
    for (const char* hex : malformed) {
        SCOPED_TRACE(hex);
        zuel::ElvoConfig config;
        EXPECT_FALSE(config.ParseFromString(fromHex(hex)));
    }
}

TEST(CoreMessagesWire, FieldsOfANewerSchemaSurviveParseChangeSerialize)
{
    // Tag 2 is not defined by ElvoConfig: a newer core may have written it.
    zuel::ElvoConfig config;
    ASSERT_TRUE(config.ParseFromString(fromHex("12 01 78 9a 01 01 61")));
    EXPECT_EQ(config.dbpath(), "a");

    config.set_dbpath("b");
    // The changed field is written first and the unknown one after it, so the order differs from
    // the input although nothing is lost.
    EXPECT_EQ(toHex(config.SerializeAsString()), "9a 01 01 62 12 01 78");
}

TEST(CoreMessagesWire, UndefinedEnumNumberReadsAsZeroAndSurvives)
{
    zuel::LoggerConfig logger;
    ASSERT_TRUE(logger.ParseFromString(fromHex("08 09")));
    // The message still holds the raw 9; readEnum only maps it to DEBUG for the reader and does
    // not alter what is stored.
    EXPECT_EQ(readEnum(logger.loglevel()), zuel::DEBUG);

    logger.set_consolewriter(true);
    EXPECT_EQ(toHex(logger.SerializeAsString()), "08 09 18 01");
}

TEST(CoreMessagesWire, UndefinedNumberInsidePackedEnumListSurvives)
{
    // Network has no value 1.
    zuel::RuleConfig rule;
    // The list holds three bytes: 2, the undefined 1, and 3. If the parser dropped the 1, the size
    // check and the final bytes would both fail.
    ASSERT_TRUE(rule.ParseFromString(fromHex("82 01 03 02 01 03")));
    ASSERT_EQ(rule.networks_size(), 3);
    EXPECT_EQ(readEnum<zuel::Network>(rule.networks(0)), zuel::TCP);
    EXPECT_EQ(readEnum<zuel::Network>(rule.networks(1)), zuel::Unknown);

    rule.set_rulename("r");
    EXPECT_EQ(toHex(rule.SerializeAsString()), "82 01 03 02 01 03 aa 01 01 72");
}

} // namespace
} // namespace kaliro::core_messages
