#include "app/core_messages/any_packing.h"
#include "app/servers/deployment.h"
#include "app/servers/deployment_tracker.h"
#include "app/servers/tests/servers_fixture.h"

#include "zuel/handler.pb.h"
#include "zuel/proxy.pb.h"
#include "zuel/transport.pb.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>

namespace kaliro::servers::testing {
namespace {

// Hands out the scripted numbers in turn (clamped into the asked range), then lo.
RandomBetween scripted(std::vector<int> numbers)
{
    auto queue = std::make_shared<std::deque<int>>(numbers.begin(), numbers.end());
    return [queue](int lo, int hi) {
        if (queue->empty())
            return lo;
        const int n = queue->front();
        queue->pop_front();
        return std::clamp(n, lo, hi);
    };
}

struct DeployFixture {
    FlakySecretStore secrets;
    ScriptedCore core;
    ServerCalls calls{core, secrets, nullptr};
    store::SshServer server = serverRow(store::AuthMethod::password);
    DeployFixture(const QString& user = QStringLiteral("root"))
    {
        server.name = QStringLiteral("东京");
        ServerAuthSecret s;
        s.user = user;
        s.pubKey = QStringLiteral("AAAA");
        secrets.put(server.storageKey, QString::fromUtf8(serverAuthSecretJson(s)));
    }
};

const zuel::OutboundHandlerConfig& outboundOf(const store::OutboundHandler& node) { return node.config->outbound(); }

QStringList tags(const QList<store::OutboundHandler>& nodes)
{
    QStringList t;
    for (const auto& n : nodes)
        t.append(QString::fromStdString(outboundOf(n).tag()));
    return t;
}

void expectParsesWithoutPlaceholder(const std::string& text, bool json)
{
    const QString filled = QString::fromStdString(text);
    EXPECT_FALSE(filled.contains(QRegularExpression(QStringLiteral("__[A-Z_]+__")))) << text;
    if (json) {
        QJsonParseError error;
        QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    }
}

TEST(RandomPorts, AreTenDistinctInRangeInTheOrderFirstDrawn)
{
    const QList<int> ports = randomPorts(scripted({5000, 5000, 1, 60000, 2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007}));
    EXPECT_EQ(ports, (QList<int>{5000, 1024, 49152, 2000, 2001, 2002, 2003, 2004, 2005, 2006}));
    const QList<int> drawn = randomPorts(systemRandom());
    EXPECT_EQ(QSet<int>(drawn.begin(), drawn.end()).size(), 10);
    for (int p : drawn) {
        EXPECT_GE(p, 1024);
        EXPECT_LE(p, 49152);
    }
}

TEST(RandomDomainName, DrawsEachOfTheThreeForms)
{
    EXPECT_EQ(randomDomainName(scripted({2, 0, 0})), QStringLiteral("get-hub.com"));
    EXPECT_EQ(randomDomainName(scripted({23, 1, 20})), QStringLiteral("softexpert.com"));
    EXPECT_EQ(randomDomainName(scripted({19, 2, 998})), QStringLiteral("cloud998.com"));
}

TEST(DeployTemplates, CheckAndEscapeWhatTheyAreFilledWith)
{
    struct Case {
        const char* name;
        std::function<void()> check;
        QString failure;  // empty: passes
    };
    const Case cases[] = {
        {"wildcard target", [] { EXPECT_EQ(checkedDomain(QStringLiteral("*.example.com")), QStringLiteral("example.com")); }, {}},
        {"target with a quote", [] { checkedDomain(QStringLiteral("a\".com")); }, QStringLiteral("Invalid Address")},
        {"path without slash", [] { checkXhttpPath(QStringLiteral("x")); }, QStringLiteral("Invalid Path")},
        {"path with a quote", [] { checkXhttpPath(QStringLiteral("/a\"b")); }, QStringLiteral("Invalid Path")},
        {"path with a blank", [] { checkXhttpPath(QStringLiteral("/a b")); }, QStringLiteral("Invalid Path")},
        {"path with a backslash", [] { checkXhttpPath(QStringLiteral("/a\\")); }, QStringLiteral("Invalid Path")},
        {"path fine", [] { checkXhttpPath(QStringLiteral("/up-down")); }, {}},
        {"port 0", [] { checkPort(0); }, QStringLiteral("Invalid Port")},
        {"port 65536", [] { checkPort(65536); }, QStringLiteral("Invalid Port")},
        {"user ..", [] { checkLoginUser(QStringLiteral("..")); }, QStringLiteral("The login user cannot name a home directory")},
        {"user with a slash", [] { checkLoginUser(QStringLiteral("a/b")); }, QStringLiteral("The login user cannot name a home directory")},
        {"user with a newline", [] { checkLoginUser(QStringLiteral("a\nb")); },
         QStringLiteral("The login user cannot name a home directory")},
        {"template left open",
         [] {
             fillTemplate(QStringLiteral("__A__ __B__"), {{QStringLiteral("__A__"), QStringLiteral("1")}});
         },
         QStringLiteral("The template keeps the placeholder __B__")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString failure;
        try {
            c.check();
        } catch (const Error& e) {
            failure = e.text();
        }
        EXPECT_EQ(failure, c.failure);
    }
    EXPECT_EQ(escapedForQuotedLiteral(QStringLiteral("a\"b\\c\n")), QStringLiteral("a\\\"b\\\\c\\n"));
}

TEST(DeployDualCore, FillsBothTemplatesSendsTheCertificateAndBuildsFourNodes)
{
    DeployFixture f;
    Deployer deployer(f.calls, scripted({1100, 1101, 1102, 1103, 1104, 2200, 2201, 2202, 2203, 2204, 2, 0, 0}));
    const QList<store::OutboundHandler> nodes = get(deployer.deployDualCore(f.server));

    ASSERT_EQ(f.core.deployRequests.size(), 1);
    const zuel::api::DeployRequest& sent = f.core.deployRequests[0];
    expectParsesWithoutPlaceholder(sent.xrayconfig(), true);
    expectParsesWithoutPlaceholder(sent.hysteriaconfig(), false);
    EXPECT_NE(sent.xrayconfig().find("\"1100,1101,1102,1103,1104\""), std::string::npos);
    EXPECT_NE(sent.xrayconfig().find("\"2200,2201,2202,2203,2204\""), std::string::npos);
    EXPECT_NE(sent.hysteriaconfig().find("/home/root/kaliro/certs/cert.pem"), std::string::npos);
    EXPECT_EQ(sent.files().at("/home/root/kaliro/certs/cert.pem"), "CERT");
    EXPECT_EQ(sent.files().at("/home/root/kaliro/certs/key.pem"), "KEY");
    EXPECT_EQ(f.core.certDomains, QStringList{QStringLiteral("get-hub.com")});

    EXPECT_EQ(tags(nodes), (QStringList{"东京 vmess", "东京 ss", "东京 hysteria", "东京 vless"}));
    const auto& vmess = outboundOf(nodes[0]);
    ASSERT_EQ(vmess.ports_size(), 5);
    EXPECT_EQ(vmess.ports(4).from(), 1104u);
    EXPECT_EQ(vmess.ports(4).to(), 1104u);
    EXPECT_EQ(outboundOf(nodes[1]).ports(0).from(), 2200u);
    zuel::proxy::VlessClientConfig vless;
    core_messages::unpackAnyInto(outboundOf(nodes[3]).protocol(), vless);
    EXPECT_EQ(vless.flow(), "xtls-rprx-vision");
    const zuel::tls::TlsConfig& tls = outboundOf(nodes[3]).transport().tls();
    EXPECT_EQ(tls.servername(), "get-hub.com");
    EXPECT_TRUE(tls.allowinsecure());
    ASSERT_EQ(tls.pinnedpeercertificatechainsha256_size(), 1);
    EXPECT_EQ(tls.pinnedpeercertificatechainsha256(0), std::string(32, '\x07'));
    const QString uuid = QString::fromStdString(vless.id());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")).match(uuid).hasMatch());
    EXPECT_NE(sent.xrayconfig().find(uuid.toStdString()), std::string::npos);
}

TEST(DeployDualCore, FailsOnEachStepAndRefusesAnUnpinnedCertificate)
{
    struct Case {
        const char* name;
        std::function<void(DeployFixture&)> arrange;
        QString failure;
    };
    const Case cases[] = {
        {"credentials missing", [](DeployFixture& f) { get(f.secrets.memory.remove(f.server.storageKey)); },
         QStringLiteral("Storage not found")},
        {"certificate fails",
         [](DeployFixture& f) {
             f.core.certReplies.push_back({std::nullopt, QStringLiteral("no entropy")});
         },
         QStringLiteral("no entropy")},
        {"certificate without hash",
         [](DeployFixture& f) {
             f.core.certReplies.push_back({zuel::api::GenerateCertResponse(), {}});
         },
         QStringLiteral("The certificate came without its hash")},
        {"installation fails",
         [](DeployFixture& f) {
             f.core.deployReplies.push_back({std::nullopt, QStringLiteral("apt failed")});
         },
         QStringLiteral("apt failed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeployFixture f;
        c.arrange(f);
        Deployer deployer(f.calls, systemRandom());
        EXPECT_EQ(failureOf(deployer.deployDualCore(f.server)), c.failure);
    }
    DeployFixture hostile(QStringLiteral("../etc"));
    Deployer deployer(hostile.calls, systemRandom());
    EXPECT_EQ(failureOf(deployer.deployDualCore(hostile.server)), QStringLiteral("The login user cannot name a home directory"));
    EXPECT_TRUE(hostile.core.deployRequests.isEmpty());
}

TEST(DeployRealityXhttp, BuildsFourNodesOrEightWithACdnDomain)
{
    struct Case {
        const char* name;
        std::optional<QString> cdn;
        const char* listen;
        QStringList tags;
    };
    const QStringList reality{"东京 reality", "东京 reality packet-up", "东京 reality stream-one", "东京 reality stream-up"};
    const Case cases[] = {
        {"no cdn", std::nullopt, "127.0.0.1", reality},
        {"cdn typed then erased", QString(), "127.0.0.1", reality},
        {"cdn", QStringLiteral("cdn.example.net"), "0.0.0.0",
         reality + QStringList{"东京 cdn packet-up", "东京 cdn stream-one", "东京 cdn stream-up", "东京 cdn上行reality下行"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeployFixture f;
        Deployer deployer(f.calls, systemRandom());
        RealityParams params;
        params.targetSite = QStringLiteral("*.target.example");
        params.xhttpPort = 8080;
        params.xhttpPath = QStringLiteral("/xh");
        params.cdnDomain = c.cdn;
        const QList<store::OutboundHandler> nodes = get(deployer.deployRealityXhttp(f.server, params));
        EXPECT_EQ(tags(nodes), c.tags);

        ASSERT_EQ(f.core.deployRequests.size(), 1);
        const zuel::api::DeployRequest& sent = f.core.deployRequests[0];
        expectParsesWithoutPlaceholder(sent.xrayconfig(), true);
        EXPECT_TRUE(sent.hysteriaconfig().empty());
        EXPECT_TRUE(sent.files().empty());
        const QJsonDocument xray = QJsonDocument::fromJson(QByteArray::fromStdString(sent.xrayconfig()));
        EXPECT_EQ(xray["inbounds"][1]["listen"].toString(), QLatin1String(c.listen));
        EXPECT_EQ(xray["inbounds"][1]["port"].toInt(), 8080);
        EXPECT_EQ(xray["inbounds"][0]["streamSettings"]["realitySettings"]["privateKey"].toString(), QStringLiteral("private\"key\\text"));
        EXPECT_EQ(xray["inbounds"][0]["streamSettings"]["realitySettings"]["dest"].toString(), QStringLiteral("target.example:443"));

        const auto& first = outboundOf(nodes[0]);
        EXPECT_EQ(first.port(), 443u);
        EXPECT_EQ(first.transport().reality().servername(), "target.example");
        EXPECT_EQ(first.transport().reality().pbk(), "PUBLIC-key_text");
        EXPECT_EQ(first.transport().reality().fingerprint(), "chrome");
        const auto& streamUp = outboundOf(nodes[3]).transport().splithttp();
        EXPECT_EQ(streamUp.mode(), "stream-up");
        EXPECT_EQ(streamUp.downloadsettings().address(), "203.0.113.5");
        EXPECT_TRUE(streamUp.downloadsettings().has_reality());
        if (nodes.size() == 8) {
            const auto& mixed = outboundOf(nodes[7]);
            EXPECT_EQ(mixed.address(), "cdn.example.net");
            EXPECT_EQ(mixed.transport().tls().servername(), "cdn.example.net");
            EXPECT_EQ(mixed.transport().splithttp().host(), "cdn.example.net");
            EXPECT_EQ(mixed.transport().splithttp().downloadsettings().address(), "203.0.113.5");
            EXPECT_TRUE(mixed.transport().splithttp().downloadsettings().has_reality());
            EXPECT_TRUE(mixed.transport().splithttp().downloadsettings().xhttpconfig().host().empty());
            EXPECT_TRUE(outboundOf(nodes[6]).transport().splithttp().downloadsettings().has_tls());
        }
    }
}

TEST(DeployRealityXhttp, RefusesHostileParametersBeforeTheCore)
{
    struct Case {
        const char* name;
        RealityParams params;
        QString failure;
    };
    const auto with = [](auto change) {
        RealityParams p;
        p.targetSite = QStringLiteral("target.example");
        change(p);
        return p;
    };
    const Case cases[] = {
        {"target escapes the string", with([](RealityParams& p) { p.targetSite = QStringLiteral("x\",\"a.com"); }),
         QStringLiteral("Invalid Address")},
        {"cdn not a domain", with([](RealityParams& p) { p.cdnDomain = QStringLiteral("cdn..net"); }), QStringLiteral("Invalid Address")},
        {"path with a quote", with([](RealityParams& p) { p.xhttpPath = QStringLiteral("/\"}"); }), QStringLiteral("Invalid Path")},
        {"xhttp port 0", with([](RealityParams& p) { p.xhttpPort = 0; }), QStringLiteral("Invalid Port")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeployFixture f;
        Deployer deployer(f.calls, systemRandom());
        EXPECT_EQ(failureOf(deployer.deployRealityXhttp(f.server, c.params)), c.failure);
        EXPECT_EQ(f.core.keyPairCalls, 0);
        EXPECT_TRUE(f.core.deployRequests.isEmpty());
    }
}

TEST(DeploymentTracker, RefusesASecondRunOnTheSameServerAndAlwaysClearsTheMark)
{
    DeploymentTracker tracker;
    QSignalSpy changes(&tracker, &DeploymentTracker::changed);
    store::SshServer a = serverRow(store::AuthMethod::password);
    store::SshServer b = a;
    b.id = 2;
    Completer<QList<store::OutboundHandler>> first;
    const auto running = tracker.deploy(a, [&] { return first.future(); });
    EXPECT_TRUE(tracker.isDeploying(1));
    EXPECT_EQ(failureOf(tracker.deploy(a, [] { return QtFuture::makeReadyFuture(QList<store::OutboundHandler>()); })),
              QStringLiteral("Server is under deployment"));
    const auto other = tracker.deploy(b, [] { return failedFuture<QList<store::OutboundHandler>>(Error(QStringLiteral("ssh down"))); });
    EXPECT_EQ(failureOf(other), QStringLiteral("ssh down"));
    EXPECT_FALSE(tracker.isDeploying(2));
    EXPECT_TRUE(tracker.isDeploying(1));
    const auto throwing = tracker.deploy(b, []() -> QFuture<QList<store::OutboundHandler>> { throw Error(QStringLiteral("no template")); });
    EXPECT_EQ(failureOf(throwing), QStringLiteral("no template"));
    EXPECT_FALSE(tracker.isDeploying(2));

    first.succeed(QList<store::OutboundHandler>{store::OutboundHandler()});
    EXPECT_EQ(get(running).size(), 1);
    EXPECT_TRUE(tracker.ids().isEmpty());
    EXPECT_EQ(changes.count(), 6);
}

}  // namespace
}  // namespace kaliro::servers::testing
