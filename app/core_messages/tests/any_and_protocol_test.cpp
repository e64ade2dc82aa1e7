/*
 * Tests how messages are packed into and unpacked from an Any, and how a protocol is recognised by
 * its type URL. The two halves differ in strictness: unpacking looks only at the name after the
 * last slash, while recognition needs the whole URL. The failure tests for unpacking also check
 * that the target keeps what it held. Hand-made Anys come from anyWithUrl, regular ones from
 * packAny.
 */
#include "app/core_messages/any_packing.h"
#include "app/core_messages/message_error.h"
#include "app/core_messages/proxy_protocol.h"
#include "zuel/proxy.pb.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kaliro::core_messages {
namespace {

// Builds an Any from a freely chosen URL and bytes, so the two need not belong together. The value
// defaults to empty for tests that look only at the URL.
google::protobuf::Any anyWithUrl(std::string url, std::string value = {})
{
    google::protobuf::Any any;
    any.set_type_url(std::move(url));
    any.set_value(std::move(value));
    return any;
}

TEST(CoreMessagesAny, PackWritesStandardUrlAndUnpackReadsItBack)
{
    zuel::proxy::VmessClientConfig vmess;
    vmess.set_id("b831381d-6324-4d53-ad4f-8cda48b30811");
    vmess.set_security(zuel::proxy::SecurityType_AUTO);

    const google::protobuf::Any any = packAny(vmess);
    EXPECT_EQ(any.type_url(), "type.googleapis.com/zuel.proxy.VmessClientConfig");
    // Comparing serialized bytes covers both fields set above in one check.
    EXPECT_EQ(unpackAny<zuel::proxy::VmessClientConfig>(any).SerializeAsString(), vmess.SerializeAsString());
}

TEST(CoreMessagesAny, UnpackComparesOnlyTheNameAfterTheLastSlash)
{
    zuel::proxy::VlessClientConfig vless;
    vless.set_flow("xtls-rprx-vision");
    // The same valid bytes serve every row, so the URL alone decides whether a row is accepted.
    const std::string value = vless.SerializeAsString();

    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"type.googleapis.com/zuel.proxy.VlessClientConfig", true},
        {"example.com/a/b/zuel.proxy.VlessClientConfig", true},
        {"/zuel.proxy.VlessClientConfig", true},
        {"zuel.proxy.VlessClientConfig", false}, // no slash: the name is empty
        {"type.googleapis.com/zuel.proxy.vlessclientconfig", false},
        {"type.googleapis.com/zuel.proxy.VmessClientConfig", false},
        {"type.googleapis.com/", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Adds the URL to any failure message, since the assertions below are shared by all rows.
        SCOPED_TRACE(c.url);
        zuel::proxy::VlessClientConfig target;
        if (c.accepted) {
            unpackAnyInto(anyWithUrl(c.url, value), target);
            EXPECT_EQ(target.flow(), "xtls-rprx-vision");
        } else {
            EXPECT_THROW(unpackAnyInto(anyWithUrl(c.url, value), target), MessageError);
            // A size of 0 bytes shows that no field was set before the exception.
            EXPECT_EQ(target.ByteSizeLong(), 0u);
        }
    }
}

TEST(CoreMessagesAny, MismatchNamesBothTypesAndLeavesTargetUnchanged)
{
    zuel::proxy::VlessClientConfig target;
    target.set_id("kept");
    try {
        // The default Trojan message packs to an empty value, which holds nothing that could fail
        // to parse. The expected exception therefore has to come from the type name.
        unpackAnyInto(packAny(zuel::proxy::TrojanClientConfig()), target);
        FAIL() << "a Trojan settings message unpacked as VLESS";
    } catch (const MessageError& error) {
        const std::string text = error.what();
        // rfind with position 0 can match only at the start, so this is a starts-with test.
        EXPECT_EQ(text.rfind("The type of the Any message (", 0), 0u) << text;
        EXPECT_NE(text.find("zuel.proxy.TrojanClientConfig"), std::string::npos) << text;
        EXPECT_NE(text.find("zuel.proxy.VlessClientConfig"), std::string::npos) << text;
    }
    EXPECT_EQ(target.id(), "kept");
}

TEST(CoreMessagesAny, UnpackMergesIntoWhatTheTargetHolds)
{
    zuel::proxy::VlessClientConfig packed;
    packed.set_flow("xtls-rprx-vision");
    zuel::proxy::VlessClientConfig target;
    target.set_id("id-from-the-editor");

    // No id was set in packed, so its bytes carry none and the merge has nothing to overwrite the
    // target's id with.
    unpackAnyInto(packAny(packed), target);
    EXPECT_EQ(target.id(), "id-from-the-editor");
    EXPECT_EQ(target.flow(), "xtls-rprx-vision");
}

TEST(CoreMessagesAny, MalformedPackedBytesFailWithoutTouchingTarget)
{
    zuel::proxy::VlessClientConfig target;
    target.set_id("kept");
    // Field 6 claims five bytes, one follows.
    const auto any = anyWithUrl("type.googleapis.com/zuel.proxy.VlessClientConfig", std::string("\x32\x05\x61", 3));
    // The type name matches, so the failure has to come from parsing. The tag byte 0x32 is 6 * 8 +
    // 2: field 6, length-delimited.
    EXPECT_THROW(unpackAnyInto(any, target), MessageError);
    EXPECT_EQ(target.id(), "kept");
    EXPECT_EQ(target.flow(), "");
}

TEST(CoreMessagesProtocol, RecognisesOnlyTheExactFullTypeUrl)
{
    struct Case {
        std::string url;
        std::optional<ProxyProtocolLabel> label;
    };
    const Case cases[] = {
        {"type.googleapis.com/zuel.proxy.ShadowsocksClientConfig", ProxyProtocolLabel::shadowsocks},
        {"type.googleapis.com/zuel.proxy.VmessClientConfig", ProxyProtocolLabel::vmess},
        {"type.googleapis.com/zuel.proxy.TrojanClientConfig", ProxyProtocolLabel::trojan},
        {"type.googleapis.com/zuel.proxy.SocksClientConfig", ProxyProtocolLabel::socks},
        {"type.googleapis.com/zuel.proxy.VlessClientConfig", ProxyProtocolLabel::vless},
        {"type.googleapis.com/zuel.proxy.Hysteria2ClientConfig", ProxyProtocolLabel::hysteria2},
        {"type.googleapis.com/zuel.proxy.vmessclientconfig", std::nullopt},
        {"TYPE.GOOGLEAPIS.COM/zuel.proxy.VmessClientConfig", std::nullopt},
        {"example.com/zuel.proxy.VmessClientConfig", std::nullopt},
        {"zuel.proxy.VmessClientConfig", std::nullopt},
        {"type.googleapis.com/zuel.proxy.VmessClientConfig ", std::nullopt},
        {"type.googleapis.com/zuel.proxy.FreedomConfig", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const google::protobuf::Any any = anyWithUrl(c.url);
        if (c.label) {
            EXPECT_EQ(protocolLabelOf(any), *c.label);
            EXPECT_EQ(protocolTypeUrl(*c.label), c.url);
        } else {
            try {
                protocolLabelOf(any);
                // ADD_FAILURE records the miss and lets the loop go on, where FAIL would leave the
                // test at the first bad row.
                ADD_FAILURE() << "recognised";
            } catch (const MessageError& error) {
                EXPECT_EQ(std::string(error.what()), "unknown protocol: " + c.url);
            }
        }
    }
}

} // namespace
} // namespace kaliro::core_messages
