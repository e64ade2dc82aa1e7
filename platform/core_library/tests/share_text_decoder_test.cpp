#include "platform/core_library/share_links/share_text_decoder.h"

#include "zuel/proxy.pb.h"

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <QByteArray>

#include <functional>

using kaliro::devcore::decodeShareText;
using google::protobuf::util::MessageDifferencer;

namespace {

// The node as the node editor would store it: one port as a range, the settings packed as Any.
zuel::OutboundHandlerConfig node(const std::string& tag, const std::string& address, uint32_t port,
                                 const google::protobuf::Message& settings,
                                 const std::function<void(zuel::TransportConfig&)>& transport = nullptr)
{
    zuel::OutboundHandlerConfig config;
    config.set_tag(tag);
    config.set_address(address);
    auto* range = config.add_ports();
    range->set_from(port);
    range->set_to(port);
    config.mutable_protocol()->PackFrom(settings);
    if (transport)
        transport(*config.mutable_transport());
    return config;
}

zuel::proxy::VlessClientConfig vless(const std::string& id, const std::string& flow = {})
{
    zuel::proxy::VlessClientConfig settings;
    settings.set_id(id);
    settings.set_flow(flow);
    settings.set_encryption("none");
    return settings;
}

zuel::proxy::VmessClientConfig vmess(const std::string& id, uint32_t alterId, zuel::proxy::SecurityType security)
{
    zuel::proxy::VmessClientConfig settings;
    settings.set_id(id);
    settings.set_alterid(alterId);
    settings.set_security(security);
    return settings;
}

zuel::proxy::TrojanClientConfig trojan(const std::string& password)
{
    zuel::proxy::TrojanClientConfig settings;
    settings.set_password(password);
    return settings;
}

zuel::proxy::ShadowsocksClientConfig shadowsocks(zuel::proxy::CipherType cipher, const std::string& password)
{
    zuel::proxy::ShadowsocksClientConfig settings;
    settings.set_ciphertype(cipher);
    settings.set_password(password);
    return settings;
}

zuel::proxy::SocksClientConfig socks(const std::string& name, const std::string& password)
{
    zuel::proxy::SocksClientConfig settings;
    settings.set_name(name);
    settings.set_password(password);
    return settings;
}

// What the editor gives a new Hysteria2 node.
zuel::proxy::Hysteria2ClientConfig hysteria2(const std::string& auth, const std::string& sni, const std::string& obfsPassword,
                                             bool salamander)
{
    zuel::proxy::Hysteria2ClientConfig settings;
    settings.set_auth(auth);
    settings.mutable_tlsconfig()->set_servername(sni);
    auto* quic = settings.mutable_quic();
    quic->set_maxidletimeout(30);
    quic->set_keepaliveperiod(10);
    quic->set_initialstreamreceivewindowbytes(8388608);
    quic->set_maxstreamreceivewindowbytes(8388608);
    quic->set_initialconnectionreceivewindowbytes(20971520);
    quic->set_maxconnectionreceivewindowbytes(20971520);
    settings.set_fastopen(true);
    settings.mutable_bandwidth();
    if (salamander)
        settings.mutable_obfs()->mutable_salamander()->set_password(obfsPassword);
    else
        settings.mutable_obfs();
    return settings;
}

zuel::tls::TlsConfig tls(const std::string& sni, const std::string& fingerprint = {}, std::vector<std::string> alpn = {})
{
    zuel::tls::TlsConfig config;
    config.set_servername(sni);
    config.set_imitate(fingerprint);
    for (const std::string& protocol : alpn)
        config.add_nextprotocol(protocol);
    return config;
}

zuel::tls::TlsConfig insecure(zuel::tls::TlsConfig config)
{
    config.set_allowinsecure(true);
    return config;
}

std::string percentEncoded(const std::string& text)
{
    return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
}

std::string base64(const std::string& text, QByteArray::Base64Options options = QByteArray::Base64Encoding)
{
    return QByteArray::fromStdString(text).toBase64(options).toStdString();
}

// The settings an Any holds, or none when they do not unpack.
std::unique_ptr<google::protobuf::Message> unpacked(const google::protobuf::Any& any)
{
    const std::string name = any.type_url().substr(any.type_url().rfind('/') + 1);
    const auto* type = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(name);
    if (!type)
        return nullptr;
    std::unique_ptr<google::protobuf::Message> settings(google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
    if (!any.UnpackTo(settings.get()))
        return nullptr;
    return settings;
}

const std::string kId = "0b5e1a7c-3d2f-4a8b-9c6d-1e2f3a4b5c6d";

struct LinkCase {
    const char* name;
    std::string link;
    zuel::OutboundHandlerConfig expected;
};

std::vector<LinkCase> linkCases()
{
    const std::string vmessWs = R"({"v":"2","ps":"VMess 节点","add":"127.0.0.2","port":"8443","id":")" + kId
                                + R"(","aid":"0","scy":"chacha20-poly1305","net":"ws","type":"none","host":"v.example","path":"/v","tls":"tls","sni":"v.example","alpn":"h2","fp":"chrome"})";
    const std::string vmessGrpc = R"({"ps":"g","add":"127.0.0.2","port":443,"id":")" + kId
                                  + R"(","aid":2,"net":"grpc","path":"svc","tls":""})";
    const std::string vmessInsecure = R"({"ps":"i","add":"127.0.0.2","port":443,"id":")" + kId
                                      + R"(","net":"tcp","type":"none","tls":"tls","sni":"i.example","allowInsecure":true})";
    const std::string xhttpExtra = R"({"headers":{"X-Cdn":"edge"},"xPaddingBytes":"100-1000","noGRPCHeader":true,)"
                                   R"("scMaxEachPostBytes":1000000,"scMinPostsIntervalMs":{"from":10,"to":50},"unknown":[1],)"
                                   R"("xmux":{"maxConcurrency":"16-32","cMaxReuseTimes":{"from":64,"to":128},"hKeepAlivePeriod":30},)"
                                   R"("downloadSettings":{"address":"127.0.0.7","port":8443,"security":"tls",)"
                                   R"("tlsSettings":{"serverName":"d.example","allowInsecure":true,"alpn":["h2"]},)"
                                   R"("xhttpSettings":{"host":"d.example","path":"/down","extra":{"xPaddingBytes":7}}}})";
    return {
        {"vless reality over raw",
         "vless://" + kId
             + "@127.0.0.1:443?encryption=none&flow=xtls-rprx-vision&security=reality&sni=www.example.com&fp=chrome&pbk=PUBKEY"
               "&sid=6ba8&spx=%2F&type=tcp&headerType=none#Reality%20%E8%8A%82%E7%82%B9",
         node("Reality 节点", "127.0.0.1", 443, vless(kId, "xtls-rprx-vision"),
              [](zuel::TransportConfig& t) {
                  t.mutable_tcp();
                  auto* r = t.mutable_reality();
                  r->set_servername("www.example.com");
                  r->set_fingerprint("chrome");
                  r->set_pbk("PUBKEY");
                  r->set_sid("6ba8");
                  r->set_spiderx("/");
              })},
        {"vless websocket tls with alpn",
         "vless://" + kId
             + "@127.0.0.1:443?type=ws&host=cdn.example.com&path=%2Fws%3Fed%3D2048&security=tls&sni=cdn.example.com"
               "&alpn=h2%2Chttp%2F1.1&fp=firefox#ws",
         node("ws", "127.0.0.1", 443, vless(kId),
              [](zuel::TransportConfig& t) {
                  t.mutable_websocket()->set_host("cdn.example.com");
                  t.mutable_websocket()->set_path("/ws?ed=2048");
                  *t.mutable_tls() = tls("cdn.example.com", "firefox", {"h2", "http/1.1"});
              })},
        {"vless grpc", "vless://" + kId + "@127.0.0.1:443?type=grpc&serviceName=svc&security=tls&sni=a.example#g",
         node("g", "127.0.0.1", 443, vless(kId),
              [](zuel::TransportConfig& t) {
                  t.mutable_grpc()->set_servicename("svc");
                  *t.mutable_tls() = tls("a.example");
              })},
        {"vless http upgrade without a name", "vless://" + kId + "@127.0.0.1:8080?type=httpupgrade&host=h.example&path=/up",
         node("127.0.0.1:8080", "127.0.0.1", 8080, vless(kId),
              [](zuel::TransportConfig& t) {
                  t.mutable_httpupgrade()->mutable_config()->set_host("h.example");
                  t.mutable_httpupgrade()->mutable_config()->set_path("/up");
              })},
        {"vless xhttp", "vless://" + kId + "@127.0.0.1:443?type=xhttp&host=x.example&path=/x&mode=stream-one#x",
         node("x", "127.0.0.1", 443, vless(kId),
              [](zuel::TransportConfig& t) {
                  t.mutable_splithttp()->set_host("x.example");
                  t.mutable_splithttp()->set_path("/x");
                  t.mutable_splithttp()->set_mode("stream-one");
              })},
        {"vless xhttp with its extra settings", "vless://" + kId + "@127.0.0.1:443?type=xhttp&path=/x&mode=auto&extra=" + percentEncoded(xhttpExtra) + "#xe",
         node("xe", "127.0.0.1", 443, vless(kId),
              [](zuel::TransportConfig& t) {
                  auto* split = t.mutable_splithttp();
                  split->set_path("/x");
                  split->set_mode("auto");
                  (*split->mutable_headers())["X-Cdn"] = "edge";
                  split->mutable_xpaddingbytes()->set_from(100);
                  split->mutable_xpaddingbytes()->set_to(1000);
                  split->set_nogrpcheader(true);
                  split->mutable_scmaxeachpostbytes()->set_from(1000000);
                  split->mutable_scmaxeachpostbytes()->set_to(1000000);
                  split->mutable_scminpostsintervalms()->set_from(10);
                  split->mutable_scminpostsintervalms()->set_to(50);
                  auto* xmux = split->mutable_xmux();
                  xmux->mutable_maxconcurrency()->set_from(16);
                  xmux->mutable_maxconcurrency()->set_to(32);
                  xmux->mutable_cmaxreusetimes()->set_from(64);
                  xmux->mutable_cmaxreusetimes()->set_to(128);
                  xmux->set_hkeepaliveperiod(30);
                  auto* down = split->mutable_downloadsettings();
                  down->set_address("127.0.0.7");
                  down->set_port(8443);
                  *down->mutable_tls() = insecure(tls("d.example", "", {"h2"}));
                  down->mutable_xhttpconfig()->set_host("d.example");
                  down->mutable_xhttpconfig()->set_path("/down");
                  down->mutable_xhttpconfig()->set_mode("auto");
                  down->mutable_xhttpconfig()->mutable_xpaddingbytes()->set_from(7);
                  down->mutable_xhttpconfig()->mutable_xpaddingbytes()->set_to(7);
              })},
        {"vless mkcp", "vless://" + kId + "@127.0.0.1:443?type=kcp&seed=s33d#k",
         node("k", "127.0.0.1", 443, vless(kId), [](zuel::TransportConfig& t) { t.mutable_kcp()->set_seed("s33d"); })},
        {"vless h2", "vless://" + kId + "@127.0.0.1:443?type=h2&host=a.example,b.example&path=/h2&security=tls#h",
         node("h", "127.0.0.1", 443, vless(kId),
              [](zuel::TransportConfig& t) {
                  t.mutable_http()->add_host("a.example");
                  t.mutable_http()->add_host("b.example");
                  t.mutable_http()->set_path("/h2");
                  *t.mutable_tls() = tls("");
              })},
        {"vless IPv6 address", "vless://" + kId + "@[::1]:443#six",
         node("six", "::1", 443, vless(kId), [](zuel::TransportConfig& t) { t.mutable_tcp(); })},
        {"vmess websocket tls, padded Base64", "vmess://" + base64(vmessWs),
         node("VMess 节点", "127.0.0.2", 8443, vmess(kId, 0, zuel::proxy::SecurityType_CHACHA20_POLY1305),
              [](zuel::TransportConfig& t) {
                  t.mutable_websocket()->set_host("v.example");
                  t.mutable_websocket()->set_path("/v");
                  *t.mutable_tls() = tls("v.example", "chrome", {"h2"});
              })},
        {"vmess grpc with numbers, URL-safe Base64 without padding",
         "vmess://" + base64(vmessGrpc, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
         node("g", "127.0.0.2", 443, vmess(kId, 2, zuel::proxy::SecurityType_AUTO),
              [](zuel::TransportConfig& t) { t.mutable_grpc()->set_servicename("svc"); })},
        {"trojan is TLS unless told otherwise", "trojan://p%40ss@127.0.0.3:443?sni=t.example#T",
         node("T", "127.0.0.3", 443, trojan("p@ss"),
              [](zuel::TransportConfig& t) {
                  t.mutable_tcp();
                  *t.mutable_tls() = tls("t.example");
              })},
        {"trojan allowing an insecure certificate", "trojan://pw@127.0.0.3:443?sni=t.example&allowInsecure=1#ai",
         node("ai", "127.0.0.3", 443, trojan("pw"),
              [](zuel::TransportConfig& t) {
                  t.mutable_tcp();
                  *t.mutable_tls() = insecure(tls("t.example"));
              })},
        {"vmess allowing an insecure certificate, as a JSON switch", "vmess://" + base64(vmessInsecure),
         node("i", "127.0.0.2", 443, vmess(kId, 0, zuel::proxy::SecurityType_AUTO),
              [](zuel::TransportConfig& t) {
                  t.mutable_tcp();
                  *t.mutable_tls() = insecure(tls("i.example"));
              })},
        {"trojan websocket without security", "trojan://pw@127.0.0.3:443?security=none&type=ws&path=/t#t",
         node("t", "127.0.0.3", 443, trojan("pw"), [](zuel::TransportConfig& t) { t.mutable_websocket()->set_path("/t"); })},
        {"shadowsocks, Base64 user info",
         "ss://" + base64("aes-256-gcm:secret", QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
             + "@127.0.0.4:8388#SS",
         node("SS", "127.0.0.4", 8388, shadowsocks(zuel::proxy::AES_256_GCM, "secret"),
              [](zuel::TransportConfig& t) { t.mutable_tcp(); })},
        {"shadowsocks, plain user info", "ss://chacha20-ietf-poly1305:p%3Ass@127.0.0.4:8388/#plain",
         node("plain", "127.0.0.4", 8388, shadowsocks(zuel::proxy::CHACHA20_POLY1305, "p:ss"),
              [](zuel::TransportConfig& t) { t.mutable_tcp(); })},
        {"shadowsocks, the old all-Base64 form", "ss://" + base64("aes-128-gcm:pa#ss@127.0.0.4:8388") + "#Old%20one",
         node("Old one", "127.0.0.4", 8388, shadowsocks(zuel::proxy::AES_128_GCM, "pa#ss"),
              [](zuel::TransportConfig& t) { t.mutable_tcp(); })},
        {"socks, Base64 account", "socks://" + base64("user:pass") + "@127.0.0.5:1080#S",
         node("S", "127.0.0.5", 1080, socks("user", "pass"), [](zuel::TransportConfig& t) { t.mutable_tcp(); })},
        {"socks5, plain account", "socks5://user:p%20w@127.0.0.5:1080#S5",
         node("S5", "127.0.0.5", 1080, socks("user", "p w"), [](zuel::TransportConfig& t) { t.mutable_tcp(); })},
        {"socks without account", "socks://127.0.0.5:1080#open",
         node("open", "127.0.0.5", 1080, socks("", ""), [](zuel::TransportConfig& t) { t.mutable_tcp(); })},
        {"hysteria2 with salamander", "hysteria2://auth%2Fx@127.0.0.6:8443/?sni=h.example&obfs=salamander&obfs-password=ob#H2",
         node("H2", "127.0.0.6", 8443, hysteria2("auth/x", "h.example", "ob", true))},
        {"hysteria2 insecure, obfuscation none", "hysteria2://a@127.0.0.6:8443?sni=h.example&insecure=1&obfs=none#Hi",
         node("Hi", "127.0.0.6", 8443, [] {
             zuel::proxy::Hysteria2ClientConfig settings = hysteria2("a", "h.example", "", false);
             settings.mutable_tlsconfig()->set_allowinsecure(true);
             return settings;
         }())},
        {"hy2 on the default port", "hy2://a@127.0.0.6#short", node("short", "127.0.0.6", 443, hysteria2("a", "", "", false))},
    };
}

}  // namespace

TEST(ShareTextDecoder, DecodesEachProtocolAsTheEditorStoresIt)
{
    for (const LinkCase& c : linkCases()) {
        SCOPED_TRACE(c.name);
        const zuel::api::DecodeResponse decoded = decodeShareText(c.link);
        ASSERT_EQ(decoded.handlers_size(), 1) << (decoded.failednodes_size() ? decoded.failednodes(0) : "");
        std::string differences;
        MessageDifferencer differencer;
        differencer.ReportDifferencesToString(&differences);
        // Any holds bytes: compare the settings themselves, then the rest.
        zuel::OutboundHandlerConfig got = decoded.handlers(0);
        zuel::OutboundHandlerConfig expected = c.expected;
        ASSERT_EQ(got.protocol().type_url(), expected.protocol().type_url());
        const std::unique_ptr<google::protobuf::Message> gotSettings = unpacked(got.protocol());
        ASSERT_TRUE(gotSettings);
        EXPECT_TRUE(differencer.Compare(*unpacked(expected.protocol()), *gotSettings)) << differences;
        got.clear_protocol();
        expected.clear_protocol();
        EXPECT_TRUE(differencer.Compare(expected, got)) << differences;
        EXPECT_EQ(decoded.failednodes_size(), 0);
    }
}

TEST(ShareTextDecoder, LinksThatMakeNoNodeAreListedAsFailed)
{
    const std::string link = "vless://" + kId + "@127.0.0.1:443";
    const std::string lines[] = {
        "vless://@127.0.0.1:443#no-id",
        "vless://" + kId + "@127.0.0.1#no-port",
        "vless://" + kId + "@127.0.0.1:",
        "vless://" + kId + "@127.0.0.1:70000",
        "vless://" + kId + "@127.0.0.1:-1",
        "vless://" + kId + "@:443",
        "vless://" + kId + "@[::1:443",
        link + "?flow=xtls-rprx-direct",
        link + "?security=reality&sni=r.example",
        link + "?security=xtls",
        link + "?type=quic",
        link + "?type=tcp&headerType=http&host=h.example",
        link + "?type=xhttp&extra=" + percentEncoded("{not json"),
        link + "?type=xhttp&extra=" + percentEncoded(R"({"xPaddingBytes":"9-1"})"),
        link + "?type=xhttp&extra=" + percentEncoded(R"({"noGRPCHeader":"yes"})"),
        link + "?type=xhttp&extra=" + percentEncoded(R"({"downloadSettings":{"security":"reality"}})"),
        link + "#%FF%FE",
        "vmess://not base64!",
        "vmess://" + base64("[1,2]"),
        "vmess://" + base64(R"({"add":"127.0.0.2","port":1.5,"id":"i"})"),
        "vmess://" + base64(R"({"add":"127.0.0.2","port":)"),
        "vmess://" + base64(R"({"add":"127.0.0.2","port":443,"id":"i","scy":"aes-128-cfb"})"),
        "vmess://" + base64(R"({"add":"127.0.0.2","port":443,"id":"i","aid":"-1"})"),
        "vmess://" + base64(R"({"add":"127.0.0.2","port":443,"id":"i","aid":1e300})"),
        // `net` names the transport; `type` is TCP's header, which plain TCP cannot stand in for.
        "vmess://" + base64(R"({"add":"127.0.0.2","port":443,"id":"i","net":"tcp","type":"http","host":"h.example"})"),
        "trojan://@127.0.0.3:443",
        "ss://" + base64("no-colon") + "@127.0.0.4:8388",
        "ss://aes-256-cfb:pw@127.0.0.4:8388",
        "ss://" + base64("aes-256-gcm:pw") + "@127.0.0.4:8388?plugin=obfs-local",
        "ss://" + base64("aes-256-gcm:pw"),
        "hysteria2://a@127.0.0.6:443?obfs=other",
        "http://127.0.0.1/sub",
        "just some text",
    };
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    const zuel::api::DecodeResponse decoded = decodeShareText(text);
    EXPECT_EQ(decoded.handlers_size(), 0);
    ASSERT_EQ(decoded.failednodes_size(), static_cast<int>(std::size(lines)));
    for (int i = 0; i < decoded.failednodes_size(); ++i)
        EXPECT_EQ(decoded.failednodes(i), lines[i]);
}

TEST(ShareTextDecoder, ReadsLinesPlainOrInBase64)
{
    const std::string first = "trojan://pw@127.0.0.3:443#one";
    const std::string second = "socks://127.0.0.5:1080#two";
    const std::string plain = "\r\n  " + first + "\r\n\n\t" + second + "  \r\nnot a link\n";
    std::string wrapped = base64(plain);
    for (size_t at = 76; at < wrapped.size(); at += 77)
        wrapped.insert(at, "\n");
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"plain lines", plain},
        {"standard Base64", base64(plain)},
        {"URL-safe Base64 without padding", base64(plain, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)},
        {"Base64 in lines of 76", wrapped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const zuel::api::DecodeResponse decoded = decodeShareText(c.text);
        ASSERT_EQ(decoded.handlers_size(), 2);
        EXPECT_EQ(decoded.handlers(0).tag(), "one");
        EXPECT_EQ(decoded.handlers(1).tag(), "two");
        EXPECT_EQ(std::vector<std::string>(decoded.failednodes().begin(), decoded.failednodes().end()),
                  std::vector<std::string>{"not a link"});
    }
    // Base64 inside Base64 is decoded once only: the inner text is one failed line.
    EXPECT_EQ(decodeShareText(base64(base64(first))).failednodes(0), base64(first));
    EXPECT_EQ(decodeShareText("").handlers_size() + decodeShareText(" \n\r\n").failednodes_size(), 0);
}

// Subscription bodies are outside bytes: whatever they hold, the reply must stay a valid message.
TEST(ShareTextDecoder, BoundsAndReplacesWhatIsNotText)
{
    const zuel::api::DecodeResponse bytes = decodeShareText("vless://\xff\xfe@127.0.0.1:443\n");
    ASSERT_EQ(bytes.failednodes_size(), 1);
    EXPECT_EQ(bytes.failednodes(0), "vless://\xEF\xBF\xBD\xEF\xBF\xBD@127.0.0.1:443");
    zuel::api::DecodeResponse reparsed;
    EXPECT_TRUE(reparsed.ParseFromString(bytes.SerializeAsString()));

    const std::string longLine = "trojan://pw@127.0.0.3:443#" + std::string(kaliro::devcore::kMaxShareLinkBytes, 'n');
    EXPECT_EQ(decodeShareText(longLine).failednodes_size(), 1);
    EXPECT_THROW(decodeShareText(std::string(kaliro::devcore::kMaxShareTextBytes + 1, '\n')), std::length_error);
}
