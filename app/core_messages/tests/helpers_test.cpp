/*
 * Exercises the small helpers that work on generated protobuf messages: naming the member set in a
 * oneof, range-checked number conversion, enum lookup, and equality and hashing of messages. The
 * oneof and range tests run over local tables, and the others work through single examples. A last
 * test compares the method names and streaming kinds of two gRPC services with fixed lists, so a
 * change to the service definitions has to be repeated there. The tests are independent of one
 * another.
 */
#include "app/core_messages/enum_reading.h"
#include "app/core_messages/field_range.h"
#include "app/core_messages/message_identity.h"
#include "app/core_messages/oneof_case.h"
#include "zuel/api.grpc.pb.h"
#include "zuel/clientgrpc.grpc.pb.h"
#include "zuel/config.pb.h"
#include "zuel/dns.pb.h"
#include "zuel/router.pb.h"
#include "zuel/transport.pb.h"
#include "zuel/transport/protocols/splithttp.pb.h"
#include "zuel/userlogger.pb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kaliro::core_messages {
namespace {

// TransportConfig has two oneofs, protocol and security. Setting a member clears its predecessor
// in the same oneof but leaves the other oneof alone, which is why reality survives the later
// switch to websocket.
TEST(CoreMessagesOneof, SettingAMemberReplacesTheOneSetBefore)
{
    zuel::TransportConfig transport;
    // Calling the mutable accessor is enough to select a member, even when none of its fields is
    // set.
    transport.mutable_tcp();
    transport.mutable_tls()->set_servername("a.example");
    transport.mutable_reality()->set_servername("b.example");
    transport.mutable_websocket()->set_path("/ws");

    EXPECT_FALSE(transport.has_tls());
    EXPECT_EQ(transport.security_case(), zuel::TransportConfig::kReality);
    EXPECT_FALSE(transport.has_tcp());
    EXPECT_EQ(oneofCaseText(transport, "protocol"), "TransportConfig_Protocol.websocket");
    EXPECT_EQ(oneofCaseText(transport, "security"), "TransportConfig_Security.reality");

    // The replaced member is gone from the wire too.
    zuel::TransportConfig parsed;
    ASSERT_TRUE(parsed.ParseFromString(transport.SerializeAsString()));
    EXPECT_FALSE(parsed.has_tls());
    EXPECT_EQ(parsed.reality().servername(), "b.example");
}

// The text is the message name, an underscore, the oneof's name with a capital, a dot and the
// member, as in TransportConfig_Security.tls. With no member set, the last part is notSet.
TEST(CoreMessagesOneof, CaseTextForEveryReadCaseEnum)
{
    // Messages are built on demand behind the base class, so rows for different message types
    // share one table.
    struct Case {
        std::function<std::unique_ptr<google::protobuf::Message>()> build;
        const char* oneof;
        const char* text;
    };
    const std::vector<Case> cases = {
        {[] { return std::make_unique<zuel::TransportConfig>(); }, "protocol", "TransportConfig_Protocol.notSet"},
        {[] { return std::make_unique<zuel::TransportConfig>(); }, "security", "TransportConfig_Security.notSet"},
        {[] {
             auto t = std::make_unique<zuel::TransportConfig>();
             t->mutable_splithttp();
             return t;
         },
         "protocol", "TransportConfig_Protocol.splithttp"},
        {[] {
             auto t = std::make_unique<zuel::TransportConfig>();
             t->mutable_httpupgrade();
             return t;
         },
         "protocol", "TransportConfig_Protocol.httpupgrade"},
        {[] {
             auto t = std::make_unique<zuel::TransportConfig>();
             t->mutable_tls();
             return t;
         },
         "security", "TransportConfig_Security.tls"},
        {[] { return std::make_unique<zuel::transport::protocols::splithttp::DownConfig>(); }, "security",
         "DownConfig_Security.notSet"},
        {[] {
             auto d = std::make_unique<zuel::transport::protocols::splithttp::DownConfig>();
             d->mutable_reality();
             return d;
         },
         "security", "DownConfig_Security.reality"},
        {[] { return std::make_unique<zuel::userlogger::UserLogMessage>(); }, "message",
         "UserLogMessage_Message.notSet"},
        {[] {
             auto m = std::make_unique<zuel::userlogger::UserLogMessage>();
             m->mutable_routemessage();
             return m;
         },
         "message", "UserLogMessage_Message.routeMessage"},
        {[] {
             auto m = std::make_unique<zuel::userlogger::UserLogMessage>();
             // Selecting fallback decides the text; the sid stored inside it has no influence.
             m->mutable_fallback()->set_sid(3);
             return m;
         },
         "message", "UserLogMessage_Message.fallback"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The built message is a temporary that lives until the end of the full expression, so the
        // reference stays valid for the whole call.
        EXPECT_EQ(oneofCaseText(*c.build(), c.oneof), c.text);
    }
    // A name that is no oneof of the message is an error, kept apart from notSet, which stands for
    // a known oneof without a member.
    EXPECT_THROW(oneofCaseText(zuel::TransportConfig(), "transport"), std::invalid_argument);
    EXPECT_THROW(oneofCaseText(zuel::TransportConfig(), ""), std::invalid_argument);
}

// The table probes both sides of each limit. For example, 2147483648 fits uint32 but not int32,
// while -1 fits int32 but not uint32.
TEST(CoreMessagesRange, ConvertsOnlyValuesTheFieldCanHold)
{
    // The limits are held as 64-bit values so that kUint32Max + 1 and kInt32Min - 1 in the table
    // are computed without overflow.
    constexpr std::int64_t kUint32Max = std::numeric_limits<std::uint32_t>::max();
    constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int64_t value;
        bool fitsUint32;
        bool fitsInt32;
    };
    const Case cases[] = {
        {0, true, true},
        {-1, false, true},
        {kUint32Max, true, false},
        {kUint32Max + 1, false, false},
        {kInt32Max, true, true},
        {kInt32Max + 1, true, false},
        {kInt32Min, false, true},
        {kInt32Min - 1, false, false},
        {std::numeric_limits<std::int64_t>::min(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The branches can do without braces because the gtest macros are written to work inside
        // an unbraced if and else.
        if (c.fitsUint32)
            EXPECT_EQ(checkedUint32(c.value, "port"), static_cast<std::uint32_t>(c.value));
        else
            EXPECT_THROW(checkedUint32(c.value, "port"), std::out_of_range);
        if (c.fitsInt32)
            EXPECT_EQ(checkedInt32(c.value, "interval"), static_cast<std::int32_t>(c.value));
        else
            EXPECT_THROW(checkedInt32(c.value, "interval"), std::out_of_range);
    }
    // This number is too large even for int64, so it cannot be a row of the table and is checked
    // on its own as an unsigned 64-bit argument.
    EXPECT_THROW(checkedUint32(std::numeric_limits<std::uint64_t>::max(), "port"), std::out_of_range);
}

TEST(CoreMessagesRange, ErrorNamesTheField)
{
    try {
        checkedUint32(-1, "ProxyInboundConfig.port");
        // Reached only if the call above did not throw, which would otherwise let the test pass
        // without checking the message.
        FAIL();
    } catch (const std::out_of_range& error) {
        EXPECT_NE(std::string(error.what()).find("ProxyInboundConfig.port"), std::string::npos) << error.what();
    }
}

// enumFromNumber gives an empty optional for a number the enum does not define, while readEnum
// returns an enum value directly.
TEST(CoreMessagesEnum, LookupYieldsNothingForUndefinedNumbers)
{
    // Network has a gap at 1 although 4 is defined, so comparing with the largest value would not
    // be enough.
    EXPECT_EQ(enumFromNumber<zuel::Network>(1), std::nullopt);
    EXPECT_EQ(enumFromNumber<zuel::Network>(4), zuel::UNIX);
    EXPECT_EQ(enumFromNumber<zuel::DnsType>(1), zuel::DnsType_AAAA);
    // DnsType defines 0 and 1, so 2 and -1 are the nearest numbers outside it on either side.
    EXPECT_EQ(enumFromNumber<zuel::DnsType>(2), std::nullopt);
    EXPECT_EQ(enumFromNumber<zuel::DnsType>(-1), std::nullopt);
    EXPECT_EQ(readEnum<zuel::Tun46Setting>(2), zuel::DYNAMIC);
    EXPECT_EQ(readEnum<zuel::Tun46Setting>(3), zuel::FOUR_ONLY);
}

// Protobuf maps have no fixed iteration order, so ordinary serialization may give different bytes
// for equal messages. Anything that compares or hashes the bytes needs the deterministic form.
TEST(CoreMessagesIdentity, EqualMessagesHashAlikeWhateverTheirMapOrder)
{
    zuel::PolicyConfig a;
    (*a.mutable_userpolicymap())[1].set_buffersize(4);
    (*a.mutable_userpolicymap())[2].set_buffersize(8);
    // Same two entries as in a, inserted the other way round.
    zuel::PolicyConfig b;
    (*b.mutable_userpolicymap())[2].set_buffersize(8);
    (*b.mutable_userpolicymap())[1].set_buffersize(4);

    EXPECT_TRUE(messagesEqual(a, b));
    EXPECT_EQ(serializeDeterministic(a), serializeDeterministic(b));
    EXPECT_EQ(messageHash(a), messageHash(b));

    // A single changed field must break equality, and for this pair the hash must change with it.
    b.set_sessionstats(true);
    EXPECT_FALSE(messagesEqual(a, b));
    EXPECT_NE(messageHash(a), messageHash(b));
}

// Two messages that agree in their known fields still differ if one of them carries a field the
// schema does not define.
TEST(CoreMessagesIdentity, UnknownFieldsCount)
{
    zuel::Record a;
    a.set_domain("example.com");
    zuel::Record b;
    // Serialized messages can be extended by appending fields. 0x48 is 9 * 8 + 0, tag 9 holding a
    // varint, and the byte after it is the value 1.
    ASSERT_TRUE(b.ParseFromString(a.SerializeAsString() + std::string("\x48\x01", 2))); // tag 9
    EXPECT_FALSE(messagesEqual(a, b));
}

// A gRPC path is made of the full service name and the method name, so renaming either one breaks
// callers that use the old path.
TEST(CoreMessagesServices, MethodPathsAndKinds)
{
    struct Method {
        const char* name;
        bool serverStreaming;
    };
    // The assertions in this lambda leave only the lambda, so a failure for the first service does
    // not keep the second from being checked.
    const auto check = [](const google::protobuf::ServiceDescriptor* service, const std::vector<Method>& methods) {
        // With equal counts and distinct names, finding every listed method also shows that the
        // service has no others.
        ASSERT_EQ(service->method_count(), static_cast<int>(methods.size()));
        for (const Method& expected : methods) {
            SCOPED_TRACE(expected.name);
            const google::protobuf::MethodDescriptor* method = service->FindMethodByName(expected.name);
            ASSERT_NE(method, nullptr);
            EXPECT_EQ(method->server_streaming(), expected.serverStreaming);
            EXPECT_FALSE(method->client_streaming());
        }
    };
    EXPECT_EQ(std::string(zuel::api::Api::service_full_name()), "zuel.api.Api");
    // The gRPC service class offers no descriptor here, so the service is looked up through the
    // file that declares the Receipt message of the same package.
    check(zuel::api::Receipt::descriptor()->file()->FindServiceByName("Api"),
          {{"UpdateElvoStatus", false}, {"UpdateSubscription", false}, {"Download", false},
           {"ProcessGeoFiles", false}, {"HandlerUsable", false}, {"RttTest", false}, {"SpeedTest", true},
           {"GeoIP", false}, {"Decode", false}, {"ParseClashRuleFile", false}, {"RunRealiScanner", false},
           {"MonitorServer", true}, {"GetServerPublicKey", false}, {"ServerAction", false}, {"Deploy", false},
           {"GenerateX25519KeyPair", false}, {"GenerateCert", false}, {"UploadLog", false}});
    EXPECT_EQ(std::string(zuel::clientgrpc::ClientService::service_full_name()), "zuel.clientgrpc.ClientService");
    check(zuel::clientgrpc::Receipt::descriptor()->file()->FindServiceByName("ClientService"),
          {{"NotifyHandlerChange", false}, {"UpdateGeo", false}, {"Communicate", true}, {"RttTest", false},
           {"SetOutboundHandlerSpeed", false}, {"UpdateSelectorBalancer", false}, {"ChangeSelector", false},
           {"UpdateSelectorFilter", false}, {"AddGeoDomain", false}, {"RemoveGeoDomain", false},
           {"ChangeRoutingMode", false}, {"SwitchFakeDns", false}, {"AddInbound", false},
           {"RemoveInbound", false}, {"SetSubscriptionInterval", false}, {"SetAutoSubscriptionUpdate", false},
           {"ToggleLogAppId", false}, {"ToggleUserLog", false}, {"UserLogStream", true}});
}

} // namespace
} // namespace kaliro::core_messages
