// Stored node → form fields → built config: what the form shows comes back as
// typed, and what it does not show survives the round trip.
#include "app/core_messages/any_packing.h"
#include "app/core_messages/message_error.h"
#include "app/nodes/editor/node_fields.h"
#include "app/nodes/editor/node_rows.h"

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

namespace kaliro::nodes::editor {
namespace {

using google::protobuf::util::MessageDifferencer;

// std::get throws if the form of another protocol is active, so a call also checks which one is
// chosen. The reference belongs to the current form; fetch it again after setProtocol(), which
// starts a new one.
template <typename Form>
Form& formOf(NodeFields& fields)
{
    return *std::get<std::unique_ptr<Form>>(fields.protocolForm());
}

// Address and port may not be empty, so a save needs them whatever the protocol. This overwrites
// the port, so a test with its own port text must set it afterwards.
void fillCommon(NodeFields& fields)
{
    fields.name = QStringLiteral("node");
    fields.address = QStringLiteral("example.com");
    fields.port = QStringLiteral("443");
}

// validate() has to come first because it is the step that moves accepted texts into the stored
// messages; buildConfig() then assembles the result. An error is reported with its keys but does
// not stop the build.
zuel::OutboundHandlerConfig savedConfig(NodeFields& fields)
{
    const FieldErrors errors = fields.validate();
    EXPECT_TRUE(errors.isEmpty()) << errors.keys().join(",").toStdString();
    return fields.buildConfig();
}

TEST(NodeEditorConfig, NewNodeStartsAsVmessWithEmptyFields)
{
    NodeFields fields;
    EXPECT_EQ(fields.protocol(), ProxyProtocolLabel::vmess);
    EXPECT_TRUE(fields.name.isEmpty() && fields.address.isEmpty() && fields.port.isEmpty());
    EXPECT_FALSE(fields.mux);
    // Passing through formOf also proves that the VMess form is the active one.
    EXPECT_EQ(formOf<VmessFields>(fields).security(), zuel::proxy::SecurityType_AUTO);
    // transport() can be null, as it is for Hysteria2, and the next lines dereference it.
    ASSERT_NE(fields.transport(), nullptr);
    EXPECT_EQ(fields.transport()->kind(), zuel::TransportConfig::PROTOCOL_NOT_SET);
    EXPECT_EQ(fields.transport()->security().choice(), SecurityChoice::none);

    // Errors of the protocol's own form are merged in under the prefix "protocol.". The empty name
    // is the one common field that raises no error.
    const FieldErrors errors = fields.validate();
    EXPECT_EQ(errors.value("Address"), "Server address cannot be empty");
    EXPECT_EQ(errors.value("Port"), "Port cannot be empty");
    EXPECT_EQ(errors.value("protocol.UUID"), "UUID cannot be empty");
    EXPECT_FALSE(errors.contains("Name"));
}

// Each protocol's built config: the Any's type URL and the message its form wrote.
TEST(NodeEditorConfig, EachProtocolBuildsItsSettingsMessage)
{
    // fill runs on the form after the protocol is chosen, and check reads the packed settings.
    // hasTransport tells whether the config carries a transport at all.
    struct Case {
        ProxyProtocolLabel protocol;
        std::function<void(NodeFields&)> fill;
        std::function<void(const google::protobuf::Any&)> check;
        bool hasTransport;
    };
    const Case cases[] = {
        {ProxyProtocolLabel::vmess,
         [](NodeFields& f) {
             // The id must come back as typed, upper case included, and not normalised.
             formOf<VmessFields>(f).uuid = "A3482E88-686A-4A58-8126-99C9DF64B7BF";
             formOf<VmessFields>(f).setSecurity(zuel::proxy::SecurityType_NONE);
         },
         [](const google::protobuf::Any& any) {
             const auto m = core_messages::unpackAny<zuel::proxy::VmessClientConfig>(any);
             EXPECT_EQ(m.id(), "A3482E88-686A-4A58-8126-99C9DF64B7BF");
             EXPECT_EQ(m.security(), zuel::proxy::SecurityType_NONE);
             // An empty AlterId would be an error, so a new form has to start with a filled one,
             // which saves as 0.
             EXPECT_EQ(m.alterid(), 0u);
         },
         true},
        {ProxyProtocolLabel::trojan, [](NodeFields& f) { formOf<TrojanFields>(f).password = "secret"; },
         [](const google::protobuf::Any& any) {
             EXPECT_EQ(core_messages::unpackAny<zuel::proxy::TrojanClientConfig>(any).password(), "secret");
         },
         true},
        {ProxyProtocolLabel::vless,
         [](NodeFields& f) {
             formOf<VlessFields>(f).uuid = "00000000-0000-0000-0000-000000000000";
             formOf<VlessFields>(f).setFlow(VlessFlow::xtlsRprxVision);
         },
         [](const google::protobuf::Any& any) {
             const auto m = core_messages::unpackAny<zuel::proxy::VlessClientConfig>(any);
             // The enum choice is stored as its text. The encryption was never touched, so "none"
             // is what a new VLESS node starts with.
             EXPECT_EQ(m.flow(), "xtls-rprx-vision");
             EXPECT_EQ(m.encryption(), "none");
         },
         true},
        {ProxyProtocolLabel::shadowsocks,
         [](NodeFields& f) { formOf<ShadowsocksFields>(f).setCipher(zuel::proxy::CHACHA20_POLY1305); },
         [](const google::protobuf::Any& any) {
             const auto m = core_messages::unpackAny<zuel::proxy::ShadowsocksClientConfig>(any);
             EXPECT_EQ(m.ciphertype(), zuel::proxy::CHACHA20_POLY1305);
             // An empty password raises no error for this protocol, since savedConfig() expects
             // none.
             EXPECT_EQ(m.password(), "");
         },
         true},
        {ProxyProtocolLabel::socks, [](NodeFields& f) { formOf<SocksFields>(f).accountName = "me"; },
         [](const google::protobuf::Any& any) {
             EXPECT_EQ(core_messages::unpackAny<zuel::proxy::SocksClientConfig>(any).name(), "me");
         },
         true},
        {ProxyProtocolLabel::hysteria2, [](NodeFields& f) { formOf<Hysteria2Fields>(f).password = "auth"; },
         [](const google::protobuf::Any& any) {
             const auto m = core_messages::unpackAny<zuel::proxy::Hysteria2ClientConfig>(any);
             EXPECT_EQ(m.auth(), "auth");
             EXPECT_TRUE(m.fastopen());
             // Nothing but the password was filled in, so these are the starting values of a new
             // form. The windows are in bytes: 8 x 1048576 = 8388608 and 20 x 1048576 = 20971520.
             EXPECT_EQ(m.quic().maxidletimeout(), 30u);
             EXPECT_EQ(m.quic().keepaliveperiod(), 10u);
             EXPECT_EQ(m.quic().initialstreamreceivewindowbytes(), 8388608u);
             EXPECT_EQ(m.quic().maxconnectionreceivewindowbytes(), 20971520u);
             EXPECT_TRUE(m.has_obfs() && m.obfs().has_salamander()) << "an empty password still stores salamander";
         },
         false},
    };
    for (const Case& c : cases) {
        NodeFields fields;
        // The order matters: fill asks for this protocol's form, and std::get would throw while
        // the starting VMess form is still active.
        fields.setProtocol(c.protocol);
        fillCommon(fields);
        c.fill(fields);
        const zuel::OutboundHandlerConfig config = savedConfig(fields);
        // The type URL decides which form a stored node opens with, so it must match the chosen
        // protocol.
        EXPECT_EQ(config.protocol().type_url(), core_messages::protocolTypeUrl(c.protocol));
        c.check(config.protocol());
        EXPECT_EQ(config.has_transport(), c.hasTransport) << protocolDisplayLabel(c.protocol).toStdString();
        // Even a single port is saved in the list, as 443 to 443, and the separate single-port
        // field stays 0.
        ASSERT_EQ(config.ports_size(), 1);
        EXPECT_EQ(config.ports(0).from(), 443u);
        EXPECT_EQ(config.ports(0).to(), 443u);
        EXPECT_EQ(config.port(), 0u);
    }
}

// Builds a node that mixes values the form shows with ones it has no field for, so that a save
// which rebuilds messages from the form alone would lose something.
zuel::OutboundHandlerConfig storedVlessNode()
{
    zuel::OutboundHandlerConfig config;
    config.set_tag("stored");
    config.set_address("1.2.3.4");
    // The port is given in the single field and not as a range, so loading has to read that one
    // too.
    config.set_port(8443);
    config.set_enablemux(true);
    zuel::proxy::VlessClientConfig vless;
    vless.set_id("a3482e88-686a-4a58-8126-99c9df64b7bf");
    vless.set_flow("xtls-rprx-vision-udp443");
    // Differs from the "none" of a new node, so a save that put the default back would be noticed.
    vless.set_encryption("custom");
    // A field this build of the schema does not know (tag 99) must survive too.
    vless.GetReflection()->MutableUnknownFields(&vless)->AddVarint(99, 5);
    *config.mutable_protocol() = core_messages::packAny(vless);
    auto* transport = config.mutable_transport();
    transport->mutable_socket()->set_mark(7);
    auto* grpc = transport->mutable_grpc();
    grpc->set_servicename("svc");
    grpc->set_multimode(true);
    auto* tls = transport->mutable_tls();
    tls->set_servername("sni.example");
    tls->set_enablesessionresumption(true);
    return config;
}

// Opens the stored node and saves it without an edit. The port is the one part allowed to change
// its place.
TEST(NodeEditorConfig, EditingKeepsWhatTheFormDoesNotShow)
{
    const zuel::OutboundHandlerConfig stored = storedVlessNode();
    NodeFields fields(&stored);
    EXPECT_EQ(fields.name, "stored");
    EXPECT_EQ(fields.port, "8443");
    EXPECT_TRUE(fields.mux);
    EXPECT_EQ(formOf<VlessFields>(fields).flow(), VlessFlow::xtlsRprxVisionUdp443);
    EXPECT_EQ(fields.transport()->kind(), zuel::TransportConfig::kGrpc);

    // The expected result is the stored node with 8443 moved from the single field to the range
    // 8443 to 8443. Everything else must be equal, including the socket mark and the TLS settings.
    zuel::OutboundHandlerConfig expected = stored;
    expected.clear_port();
    auto* range = expected.add_ports();
    range->set_from(8443);
    range->set_to(8443);
    const zuel::OutboundHandlerConfig saved = savedConfig(fields);
    std::string difference;
    MessageDifferencer differ;
    // Compare() fills this string, which then names the differing fields in the failure output.
    differ.ReportDifferencesToString(&difference);
    EXPECT_TRUE(differ.Compare(expected, saved)) << difference;
    // Compares the packed bytes themselves, so the value under tag 99 is covered even though no
    // accessor can read it.
    EXPECT_EQ(saved.protocol().value(), stored.protocol().value()) << "unknown fields keep their bytes";
}

TEST(NodeEditorConfig, PortTextRoundTrip)
{
    NodeFields fields;
    fillCommon(fields);
    formOf<VmessFields>(fields).uuid = "00000000-0000-0000-0000-000000000000";
    // Set after fillCommon(), which would otherwise put 443 back.
    fields.port = QStringLiteral("1000-2000,3000");
    const zuel::OutboundHandlerConfig saved = savedConfig(fields);
    ASSERT_EQ(saved.ports_size(), 2);
    // Loading the saved node gives the same text, so a range with equal ends is shown as "3000"
    // and not as "3000-3000".
    EXPECT_EQ(NodeFields(&saved).port, QStringLiteral("1000-2000,3000"));
}

TEST(NodeEditorConfig, StoredVmessUnknownSecurityShowsAutoAndHysteria2FastOpenStaysOn)
{
    // The security is left unset in this message, and the form has to show a valid choice for it
    // all the same.
    zuel::OutboundHandlerConfig vmessNode;
    *vmessNode.mutable_protocol() = core_messages::packAny(zuel::proxy::VmessClientConfig{});
    NodeFields vmess(&vmessNode);
    EXPECT_EQ(formOf<VmessFields>(vmess).security(), zuel::proxy::SecurityType_AUTO);

    zuel::OutboundHandlerConfig hysteriaNode;
    zuel::proxy::Hysteria2ClientConfig hysteria2;
    // An older-style window given in units of 1048576 bytes: 8 is shown as 8388608. Saving moves
    // it to the bytes field and clears this one, so the two cannot disagree.
    hysteria2.mutable_quic()->set_initialstreamreceivewindow(8);
    *hysteriaNode.mutable_protocol() = core_messages::packAny(hysteria2);
    *hysteriaNode.mutable_transport() = zuel::TransportConfig{};
    NodeFields fields(&hysteriaNode);
    auto& form = formOf<Hysteria2Fields>(fields);
    // The stored message never set fast open, yet the form has it on.
    EXPECT_TRUE(form.fastOpen());
    EXPECT_EQ(form.windows[0], QStringLiteral("8388608"));
    // The stored node has neither address nor port, so without this the save would report errors.
    fillCommon(fields);
    const auto saved = core_messages::unpackAny<zuel::proxy::Hysteria2ClientConfig>(savedConfig(fields).protocol());
    EXPECT_EQ(saved.quic().initialstreamreceivewindowbytes(), 8388608u);
    EXPECT_EQ(saved.quic().initialstreamreceivewindow(), 0u);
    // The node came with an empty transport, and building drops it because Hysteria2 has none.
    // buildConfig() can be called again after a save.
    EXPECT_FALSE(fields.buildConfig().has_transport());
}

TEST(NodeEditorConfig, ProtocolChoicesSurviveSwitchingAwayAndBack)
{
    NodeFields fields;
    fillCommon(fields);
    // A choice made through a setter goes into the protocol's message at once. Text stays in the
    // form object until validate(), so it is lost when the form is replaced.
    formOf<VmessFields>(fields).setSecurity(zuel::proxy::SecurityType_ZERO);
    formOf<VmessFields>(fields).uuid = "typed but never checked";
    fields.transport()->setKind(zuel::TransportConfig::kKcp);
    fields.setProtocol(ProxyProtocolLabel::hysteria2);
    // Hysteria2 has no transport form, so callers must test this pointer after changing the
    // protocol.
    EXPECT_EQ(fields.transport(), nullptr);
    fields.setProtocol(ProxyProtocolLabel::vmess);
    EXPECT_EQ(formOf<VmessFields>(fields).security(), zuel::proxy::SecurityType_ZERO);
    // The new form reads its texts from the message, which never received the unchecked one.
    EXPECT_TRUE(formOf<VmessFields>(fields).uuid.isEmpty());
    EXPECT_EQ(fields.transport()->kind(), zuel::TransportConfig::PROTOCOL_NOT_SET) << "starts again from the stored one";
}

TEST(NodeEditorConfig, UnloadableStoredNodes)
{
    zuel::OutboundHandlerConfig other;
    other.mutable_protocol()->set_type_url("type.googleapis.com/zuel.proxy.FreedomConfig");
    // EXPECT_THROW checks the type alone. The inner catch compares the text and throws again, so
    // both are tested.
    EXPECT_THROW(
        {
            try {
                NodeFields fields(&other);
            } catch (const core_messages::MessageError& e) {
                EXPECT_STREQ(e.what(), "unknown protocol: type.googleapis.com/zuel.proxy.FreedomConfig");
                throw;
            }
        },
        core_messages::MessageError);

    zuel::OutboundHandlerConfig vless;
    zuel::proxy::VlessClientConfig settings;
    // The protocol is known here but the flow is not among the choices, so the constructor throws
    // a different exception type than above.
    settings.set_flow("xtls-rprx-direct");
    *vless.mutable_protocol() = core_messages::packAny(settings);
    try {
        NodeFields fields(&vless);
        // Reached when nothing was thrown; without it the test would pass silently in that case.
        ADD_FAILURE() << "an unknown flow cannot be shown";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid VlessFlow: xtls-rprx-direct");
    }
}

TEST(NodeEditorConfig, TransportSwitchesAndSecurity)
{
    zuel::OutboundHandlerConfig stored;
    *stored.mutable_protocol() = core_messages::packAny(zuel::proxy::TrojanClientConfig{});
    // Both the transport and the security start from stored values, so the test can tell a part
    // restored from the message from one that starts empty.
    stored.mutable_transport()->mutable_tcp()->set_acceptproxyprotocol(true);
    stored.mutable_transport()->mutable_tls()->set_servername("stored.example");
    NodeFields fields(&stored);
    TransportFields& transport = *fields.transport();

    // The stored transport holds no KCP settings, so that form is blank. Going back to TCP reads
    // the stored settings again.
    transport.setKind(zuel::TransportConfig::kKcp);
    auto& kcp = *std::get<std::unique_ptr<KcpFields>>(transport.subForm());
    for (const QString& value : kcp.values)
        EXPECT_TRUE(value.isEmpty());
    transport.setKind(zuel::TransportConfig::kTcp);
    EXPECT_TRUE(std::get<std::unique_ptr<TcpFields>>(transport.subForm())->acceptProxyProtocol);

    SecurityFields& security = transport.security();
    // tls() is a pointer that depends on the choice, so it is checked here and fetched again after
    // each switch instead of being kept.
    ASSERT_NE(security.tls(), nullptr);
    // As with the protocols, a setter writes through at once and survives the round trip, while
    // the unchecked server name falls back to the stored one.
    security.tls()->setAllowInsecure(true);
    security.tls()->serverName = QStringLiteral("typed, never checked");
    security.setChoice(SecurityChoice::reality);
    security.setChoice(SecurityChoice::tls);
    EXPECT_TRUE(security.tls()->allowInsecure());
    EXPECT_EQ(security.tls()->serverName, QStringLiteral("stored.example"));

    // Choosing nothing has to remove the stored TCP and TLS parts from the result, not merely hide
    // them.
    security.setChoice(SecurityChoice::none);
    transport.setKind(zuel::TransportConfig::PROTOCOL_NOT_SET);
    fillCommon(fields);
    formOf<TrojanFields>(fields).password = "p";
    // Copied by value because the config returned by savedConfig() is a temporary; a reference
    // into it would dangle after this line.
    const zuel::TransportConfig built = savedConfig(fields).transport();
    EXPECT_EQ(built.protocol_case(), zuel::TransportConfig::PROTOCOL_NOT_SET);
    EXPECT_EQ(built.security_case(), zuel::TransportConfig::SECURITY_NOT_SET);
}

TEST(NodeEditorConfig, StoredHttpTransportIsKeptWhileChosen)
{
    zuel::OutboundHandlerConfig stored;
    *stored.mutable_protocol() = core_messages::packAny(zuel::proxy::SocksClientConfig{});
    // The kind is never changed here, so the HTTP settings must pass through with their host. The
    // SOCKS form also saves without an account name.
    stored.mutable_transport()->mutable_http()->add_host("h.example");
    NodeFields fields(&stored);
    fillCommon(fields);
    EXPECT_EQ(savedConfig(fields).transport().http().host(0), "h.example");
}

TEST(NodeEditorConfig, WebsocketHeadersAndHttpUpgrade)
{
    zuel::transport::protocols::websocket::WebsocketConfig stored;
    // Not touched through the form, so it has to survive from the stored message.
    stored.set_usebrowserforwarding(true);
    auto* header = stored.add_header();
    header->set_key("Host");
    header->set_value("a");
    WebsocketFields fields(stored);
    // A header that was typed but not added still goes into the built config, after the stored
    // one.
    fields.pendingKey = QStringLiteral("Referer");
    fields.pendingValue = QStringLiteral("1");
    auto built = fields.buildConfig();
    ASSERT_EQ(built.header_size(), 2);
    EXPECT_EQ(built.header(1).key(), "Referer");
    EXPECT_TRUE(built.usebrowserforwarding());
    EXPECT_EQ(built.maxearlydata(), 0);

    // The build above did not move the pending header into the list: with the key gone, the next
    // build is back to the one stored header.
    fields.pendingKey.clear();
    fields.pendingValue = QStringLiteral("value only");
    EXPECT_EQ(fields.buildConfig().header_size(), 1) << "a pending header without a key is dropped";
    // Adding clears both pending texts, which is why the second call finds nothing to add.
    fields.addPendingHeader();
    EXPECT_EQ(fields.headers.size(), 2) << "the add button takes a value without a key";
    fields.addPendingHeader();
    EXPECT_EQ(fields.headers.size(), 2) << "nothing to add";

    // The HTTP upgrade settings wrap a WebSocket config, and the form reuses the WebSocket fields
    // for it.
    zuel::transport::protocols::httpupgrade::HttpUpgradeConfig upgrade;
    upgrade.mutable_config()->set_path("/up");
    HttpUpgradeFields upgradeFields(upgrade);
    EXPECT_EQ(upgradeFields.websocket.path, "/up");
    upgradeFields.websocket.maxEarlyData = QStringLiteral("2048");
    // "2048" is converted by buildConfig() itself, as validate() was not called.
    EXPECT_EQ(upgradeFields.buildConfig().config().maxearlydata(), 2048);
}

TEST(NodeEditorConfig, EditedRowKeepsIdentityAndClearsResults)
{
    // Every field gets a value other than its cleared state, so a kept and a cleared one can be
    // told apart.
    store::OutboundHandler edited;
    edited.id = 12;
    edited.selected = true;
    edited.subId = 3;
    edited.countryCode = QStringLiteral("JP");
    edited.ping = 80;
    edited.ok = 1;
    edited.speed = 2.5;
    edited.serverIp = QStringLiteral("9.9.9.9");
    zuel::OutboundHandlerConfig config;
    config.set_tag("edited");
    // The id, the selection and subId stay with the row. The country, address, ping, ok and speed
    // go back to empty or zero, as they were obtained with the settings being replaced.
    const store::OutboundHandler row = editedNodeRow(edited, config);
    EXPECT_EQ(row.id, 12);
    EXPECT_TRUE(row.selected);
    EXPECT_EQ(row.subId, std::optional<qint64>(3));
    EXPECT_TRUE(row.countryCode.isEmpty() && row.serverIp.isEmpty());
    EXPECT_EQ(row.ping, 0);
    EXPECT_EQ(row.ok, 0);
    EXPECT_EQ(row.speed, 0.0);
    EXPECT_EQ(row.config->outbound().tag(), "edited");

    const store::OutboundHandler fresh = newNodeRow(config);
    // A new row carries no identity of its own: the id is 0 and subId is absent, not 0.
    EXPECT_EQ(fresh.id, 0);
    EXPECT_FALSE(fresh.subId.has_value());
}

}  // namespace
}  // namespace kaliro::nodes::editor
