/*
 * Installs a proxy server on a remote machine and gives the client nodes that connect to it.
 * Deployer picks a procedure by preset kind; each prepares what it can locally, has the core make
 * a certificate or a key pair, hands the filled template to ServerCalls::deploy and only then
 * builds the nodes. The free functions supply the parts: random ports and names, input checks,
 * placeholder filling and node building. Template and nodes are filled from the same values, so a
 * change on one side needs its match on the other.
 */
#include "app/servers/deployment.h"

#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/localization.h"
#include "app/base/ordered_json.h"
#include "app/core_messages/any_packing.h"
#include "app/nodes/editor/port_field.h"
#include "app/routing/rules/domain_validation.h"
#include "app/servers/server_calls.h"

#include "zuel/handler.pb.h"
#include "zuel/proxy.pb.h"
#include "zuel/transport.pb.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <array>

namespace kaliro::servers {

namespace {

// Words are drawn by index with the bound taken from the array's size, so the lists can grow or
// shrink without a change in randomDomainName.
constexpr std::array kPrefixes{"my",  "the",    "get", "go",  "find", "search", "buy",  "shop",  "best", "top", "new",  "free",
                               "pro", "online", "web", "net", "tech", "info",   "data", "cloud", "app",  "dev", "code", "soft"};
constexpr std::array kSuffixes{"hub",  "zone", "spot", "place", "space", "site",  "store",   "shop",  "market", "center", "point",
                               "base", "lab",  "pro",  "plus",  "max",   "prime", "premium", "elite", "pro",    "expert"};

using zuel::transport::protocols::splithttp::DownConfig;
using zuel::transport::protocols::splithttp::SplitHttpConfig;
using zuel::transport::security::reality::RealityConfig;

// Wraps the outbound in a HandlerConfig, the form a row holds. The other fields are set
// explicitly, so the result does not depend on the row type's defaults.
store::OutboundHandler nodeOf(zuel::OutboundHandlerConfig outbound)
{
    zuel::HandlerConfig config;
    *config.mutable_outbound() = std::move(outbound);
    store::OutboundHandler row;
    row.id = 0;
    row.selected = false;
    row.speed = 0;
    row.ping = 0;
    row.ok = 0;
    row.config = std::move(config);
    return row;
}

// Sets what the nodes have in common and leaves the port to the caller: addPorts for a list,
// addSinglePort or set_port for one.
zuel::OutboundHandlerConfig outbound(const QString& tag, const QString& address, const google::protobuf::Message& protocol)
{
    zuel::OutboundHandlerConfig o;
    o.set_tag(tag.toStdString());
    o.set_address(address.toStdString());
    *o.mutable_protocol() = core_messages::packAny(protocol);
    return o;
}

// Takes the comma-joined text made by deployDualCore and adds one entry for each parsed range;
// text that does not parse throws instead of giving a node without ports.
void addPorts(zuel::OutboundHandlerConfig& o, const QString& joined)
{
    const auto ranges = nodes::editor::parsePortRanges(joined);
    if (!ranges)
        throw Error(QStringLiteral("Invalid port list"));
    for (const auto& range : *ranges)
        *o.add_ports() = range;
}

// A single port is a range with equal ends: 443 becomes from 443 to 443.
void addSinglePort(zuel::OutboundHandlerConfig& o, int port)
{
    auto* range = o.add_ports();
    range->set_from(quint32(port));
    range->set_to(quint32(port));
}

// An empty host or mode is left unset. The REALITY legs pass no host and the download legs pass no
// mode.
SplitHttpConfig xhttp(const QString& host, const QString& path, const QString& mode)
{
    SplitHttpConfig g;
    if (!host.isEmpty())
        g.set_host(host.toStdString());
    g.set_path(path.toStdString());
    if (!mode.isEmpty())
        g.set_mode(mode.toStdString());
    return g;
}

}  // namespace

RandomBetween systemRandom()
{
    // bounded(n) draws from 0 to n - 1, so the added 1 makes hi reachable: for 1024..49152 the
    // span is 48129 and the largest result 1024 + 48128 = 49152. The caller must keep lo at or
    // below hi.
    return [](int lo, int hi) { return lo + int(QRandomGenerator::global()->bounded(quint32(hi - lo + 1))); };
}

QList<int> randomPorts(const RandomBetween& random)
{
    QList<int> ports;
    // A repeated port is drawn again, so the loop ends only after ten different values. A
    // generator supplied by a test has to yield that many.
    while (ports.size() < 10) {
        const int port = random(1024, 49152);
        if (!ports.contains(port))
            ports.append(port);
    }
    return ports;
}

// The draws come in a fixed order: prefix, form, then suffix or number. A scripted generator
// therefore gives a known name: 0, 0, 0 makes "my-hub.com" and 0, 2, 42 makes "my42.com".
QString randomDomainName(const RandomBetween& random)
{
    const QString prefix = QLatin1String(kPrefixes[size_t(random(0, int(kPrefixes.size()) - 1))]);
    switch (random(0, 2)) {
    case 0:
        return prefix + QLatin1Char('-') + QLatin1String(kSuffixes[size_t(random(0, int(kSuffixes.size()) - 1))]) + QStringLiteral(".com");
    case 1: return prefix + QLatin1String(kSuffixes[size_t(random(0, int(kSuffixes.size()) - 1))]) + QStringLiteral(".com");
    default: return prefix + QString::number(random(0, 998)) + QStringLiteral(".com");
    }
}

QString escapedForQuotedLiteral(const QString& text)
{
    QByteArray quoted;
    appendJsonString(quoted, text);
    // appendJsonString writes the surrounding quotes too; cutting the first and last byte leaves
    // the escaped inside. For a"b the six bytes "a\"b" become the four bytes a\"b.
    return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
}

QString substitutePlaceholders(QString text, const std::vector<std::pair<QString, QString>>& values)
{
    // Each pair works on the result of the pairs before it, so the order matters when a value
    // contains the text of a later placeholder. All occurrences are replaced, and a placeholder
    // the text does not have is passed over.
    for (const auto& [placeholder, value] : values)
        text.replace(placeholder, value);
    return text;
}

QString fillTemplate(const QString& original, const std::vector<std::pair<QString, QString>>& values)
{
    const QString text = substitutePlaceholders(original, values);
    // Matches upper-case letters, digits and underscores between double underscores, such as
    // __KEY_PATH__. The search runs over the filled text, so an inserted value of that shape
    // throws as well.
    static const QRegularExpression left(QStringLiteral("__[A-Z0-9_]+__"));
    const QRegularExpressionMatch match = left.match(text);
    if (match.hasMatch())
        throw Error(QStringLiteral("The template keeps the placeholder %1").arg(match.captured()));
    return text;
}

QString checkedDomain(const QString& domain)
{
    // Only one leading "*." goes: "*.example.com" is used as "example.com", while
    // "*.*.example.com" reaches the check as "*.example.com".
    const QString bare = domain.startsWith(QLatin1String("*.")) ? domain.mid(2) : domain;
    if (!routing::isValidDomain(bare))
        throw Error(tr2(QStringLiteral("Invalid Address"), QStringLiteral("地址有误")));
    return bare;
}

void checkXhttpPath(const QString& path)
{
    // An empty path fails here already, since it has no leading slash. The loop can only turn ok
    // to false, so one bad character anywhere rejects the path.
    bool ok = path.startsWith(QLatin1Char('/'));
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c.isSpace() || c.category() == QChar::Other_Control)
            ok = false;
    }
    if (!ok)
        throw Error(tr2(QStringLiteral("Invalid Path"), QStringLiteral("路径有误")));
}

void checkPort(int port)
{
    if (port < 1 || port > 65535)
        throw Error(tr2(QStringLiteral("Invalid Port"), QStringLiteral("端口有误")));
}

void checkLoginUser(const QString& user)
{
    // The name becomes one segment after "/home/". An empty name, a dot name or a slash would lead
    // to another directory: ".." would give "/home/../kaliro/certs".
    bool ok = !user.isEmpty() && user != QLatin1String(".") && user != QLatin1String("..") && !user.contains(QLatin1Char('/'));
    for (const QChar c : user) {
        if (c.category() == QChar::Other_Control)
            ok = false;
    }
    if (!ok)
        throw Error(QStringLiteral("The login user cannot name a home directory"));
}

// deployDualCore uses each of these paths twice, inside the templates and as the key of the
// uploaded file. Both uses must come from the same function, or the installed configuration names
// a file that was not put there.
QString remoteCertificatePath(const QString& user) { return QStringLiteral("/home/") + user + QStringLiteral("/kaliro/certs/cert.pem"); }

QString remoteKeyPath(const QString& user) { return QStringLiteral("/home/") + user + QStringLiteral("/kaliro/certs/key.pem"); }

// Builds the client side of the four inbounds. The one uuid serves as vmess and vless id, as
// Shadowsocks password and as Hysteria auth, so it must be the one filled into the templates; the
// port lists must likewise be the deployed ones.
QList<store::OutboundHandler> dualCoreNodes(const QString& name, const QString& address, const QString& uuid, const QString& vmessPorts,
                                            const QString& ssPorts, const QString& certDomain, const QByteArray& certHash)
{
    zuel::tls::TlsConfig tls;
    tls.set_servername(certDomain.toStdString());
    tls.set_allowinsecure(true);
    // The hash from generateCert's reply goes in as the same bytes, neither decoded nor encoded
    // again. It ties the node to the certificate uploaded by this deployment.
    tls.add_pinnedpeercertificatechainsha256(certHash.toStdString());

    zuel::proxy::VmessClientConfig vmess;
    vmess.set_id(uuid.toStdString());
    zuel::OutboundHandlerConfig vmessNode = outbound(name + QStringLiteral(" vmess"), address, vmess);
    addPorts(vmessNode, vmessPorts);

    zuel::proxy::ShadowsocksClientConfig ss;
    ss.set_ciphertype(zuel::proxy::CHACHA20_POLY1305);
    ss.set_password(uuid.toStdString());
    zuel::OutboundHandlerConfig ssNode = outbound(name + QStringLiteral(" ss"), address, ss);
    addPorts(ssNode, ssPorts);

    // Hysteria takes the TLS settings inside its protocol message, while the vless node below
    // takes the same settings in its transport.
    zuel::proxy::Hysteria2ClientConfig hysteria;
    hysteria.set_auth(uuid.toStdString());
    *hysteria.mutable_tlsconfig() = tls;
    zuel::OutboundHandlerConfig hysteriaNode = outbound(name + QStringLiteral(" hysteria"), address, hysteria);
    addSinglePort(hysteriaNode, 443);

    zuel::proxy::VlessClientConfig vless;
    vless.set_id(uuid.toStdString());
    vless.set_flow("xtls-rprx-vision");
    vless.set_encryption("none");
    zuel::OutboundHandlerConfig vlessNode = outbound(name + QStringLiteral(" vless"), address, vless);
    // Sharing port 443 with the Hysteria node causes no clash, because Hysteria runs over UDP and
    // this vless node over TCP.
    addSinglePort(vlessNode, 443);
    *vlessNode.mutable_transport()->mutable_tls() = tls;

    return {nodeOf(vmessNode), nodeOf(ssNode), nodeOf(hysteriaNode), nodeOf(vlessNode)};
}

// Gives four nodes over REALITY, and with a CDN domain four more, eight in all. They share the
// vless settings and port 443 and differ in name, address and transport. An empty cdnDomain would
// still count as given, so deployRealityXhttp resets it before calling this.
QList<store::OutboundHandler> realityNodes(const QString& name, const QString& address, const QString& uuid, const RealityParams& params,
                                           const QString& publicKey)
{
    RealityConfig reality;
    reality.set_servername(params.targetSite.toStdString());
    reality.set_pbk(publicKey.toStdString());
    reality.set_fingerprint("chrome");
    zuel::proxy::VlessClientConfig vless;
    vless.set_id(uuid.toStdString());
    vless.set_encryption("none");
    const QString& path = params.xhttpPath;

    QList<store::OutboundHandler> nodes;
    // The address is a parameter of its own because the REALITY nodes connect to the server itself
    // and the CDN nodes to the CDN domain.
    auto add = [&](const QString& suffix, const QString& to, const zuel::TransportConfig& transport) {
        zuel::OutboundHandlerConfig o = outbound(name + suffix, to, vless);
        o.set_port(443);
        *o.mutable_transport() = transport;
        nodes.append(nodeOf(std::move(o)));
    };
    // Describes the download leg of a stream-up node. It points to the server's address on port
    // 443 and has no TLS or REALITY settings yet; the caller adds the one it needs.
    auto downTo = [&](const SplitHttpConfig& leg) {
        DownConfig down;
        down.set_address(address.toStdString());
        down.set_port(443);
        *down.mutable_xhttpconfig() = leg;
        return down;
    };

    zuel::TransportConfig t;
    *t.mutable_reality() = reality;
    add(QStringLiteral(" reality"), address, t);
    for (const char* mode : {"packet-up", "stream-one"}) {
        zuel::TransportConfig x;
        *x.mutable_splithttp() = xhttp(QString(), path, QLatin1String(mode));
        *x.mutable_reality() = reality;
        add(QStringLiteral(" reality ") + QLatin1String(mode), address, x);
    }
    {
        zuel::TransportConfig x;
        SplitHttpConfig g = xhttp(QString(), path, QStringLiteral("stream-up"));
        // The download leg carries its own path and REALITY settings next to those of the upload,
        // so a change to one leg has to be repeated for the other.
        DownConfig down = downTo(xhttp(QString(), path, QString()));
        *down.mutable_reality() = reality;
        *g.mutable_downloadsettings() = down;
        *x.mutable_splithttp() = g;
        *x.mutable_reality() = reality;
        add(QStringLiteral(" reality stream-up"), address, x);
    }
    if (!params.cdnDomain)
        return nodes;

    const QString& cdn = *params.cdnDomain;
    zuel::tls::TlsConfig cdnTls;
    // The CDN nodes use ordinary TLS under the CDN's name, with no pinned hash, in place of the
    // REALITY settings for the target site.
    cdnTls.set_servername(cdn.toStdString());
    for (const char* mode : {"packet-up", "stream-one"}) {
        zuel::TransportConfig x;
        *x.mutable_splithttp() = xhttp(cdn, path, QLatin1String(mode));
        *x.mutable_tls() = cdnTls;
        add(QStringLiteral(" cdn ") + QLatin1String(mode), cdn, x);
    }
    {
        zuel::TransportConfig x;
        SplitHttpConfig g = xhttp(cdn, path, QStringLiteral("stream-up"));
        DownConfig down = downTo(xhttp(cdn, path, QString()));
        *down.mutable_tls() = cdnTls;
        *g.mutable_downloadsettings() = down;
        *x.mutable_splithttp() = g;
        *x.mutable_tls() = cdnTls;
        add(QStringLiteral(" cdn stream-up"), cdn, x);
    }
    {
        // The two directions take different ways here: uploads go to the CDN domain over its TLS,
        // downloads come from the server's address over REALITY. So the upload leg names the CDN
        // as host and the download leg names none.
        zuel::TransportConfig x;
        SplitHttpConfig g = xhttp(cdn, path, QStringLiteral("stream-up"));
        DownConfig down = downTo(xhttp(QString(), path, QString()));
        *down.mutable_reality() = reality;
        *g.mutable_downloadsettings() = down;
        *x.mutable_splithttp() = g;
        *x.mutable_tls() = cdnTls;
        add(QStringLiteral(" cdn上行reality下行"), cdn, x);
    }
    return nodes;
}

QString readDeployTemplate(const QString& fileName)
{
    // The ":/" prefix reads from Qt's resource system, not from the disk, so a template has to be
    // registered as a resource under this path.
    QFile file(QStringLiteral(":/assets/configs/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("The template assets/configs/%1 is missing").arg(fileName));
    return QString::fromUtf8(file.readAll());
}

// Keeps calls as a pointer it does not own; the object has to outlive this one and the deployments
// it started.
Deployer::Deployer(ServerCalls& calls, RandomBetween random, QObject* parent)
    : QObject(parent), m_calls(&calls), m_random(std::move(random))
{}

QFuture<QList<store::OutboundHandler>> Deployer::deploy(const store::SshServer& server, const DeployPreset& preset)
{
    // Any kind other than dualCore takes the REALITY procedure, so a new PresetKind needs a branch
    // of its own here.
    if (preset.kind == PresetKind::dualCore)
        return deployDualCore(server);
    return deployRealityXhttp(server, preset.reality);
}

QFuture<QList<store::OutboundHandler>> Deployer::deployDualCore(const store::SshServer& server)
{
    // State shared by the chained steps, which run after this method has returned. Ports, uuid and
    // raw templates are set before the chain starts, the first step adds the user, the filled
    // templates and the domain, and the second adds the certificate hash.
    struct Work {
        QString vmessPorts;
        QString ssPorts;
        QString xray;
        QString hysteria;
        QString uuid;
        QString user;
        QString domain;
        QByteArray certHash;
    };
    auto work = std::make_shared<Work>();
    try {
        const QList<int> ports = randomPorts(m_random);
        QStringList vmess;
        QStringList ss;
        // Ports 0 to 4 go to vmess and 5 to 9 to Shadowsocks. randomPorts gives distinct values,
        // so no port is in both lists.
        for (int i = 0; i < 5; ++i) {
            vmess.append(QString::number(ports[i]));
            ss.append(QString::number(ports[i + 5]));
        }
        work->vmessPorts = vmess.join(QLatin1Char(','));
        work->ssPorts = ss.join(QLatin1Char(','));
        work->xray = readDeployTemplate(QStringLiteral("1_xray.json"));
        work->hysteria = readDeployTemplate(QStringLiteral("1_hysteria.yaml"));
        work->uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    } catch (...) {
        // An error in the synchronous part comes back as a failed future, so the caller has one
        // way of failing to handle.
        return failedFuture<QList<store::OutboundHandler>>(std::current_exception());
    }
    ServerCalls* calls = m_calls;
    const RandomBetween random = m_random;
    return flow(this, m_calls->readServerAuthSecret(server))
        .then([work, calls, random](ServerAuthSecret secret) {
            // Comes first because the user name goes into the remote paths built below, and a
            // refusal here leaves the server untouched.
            checkLoginUser(secret.user);
            work->user = secret.user;
            const QString cert = escapedForQuotedLiteral(remoteCertificatePath(secret.user));
            const QString key = escapedForQuotedLiteral(remoteKeyPath(secret.user));
            work->xray = fillTemplate(work->xray, {{QStringLiteral("__VMESS_PORT__"), work->vmessPorts},
                                                   {QStringLiteral("__SS_PORT__"), work->ssPorts},
                                                   {QStringLiteral("__UUID__"), work->uuid},
                                                   {QStringLiteral("__CERTIFICATE_PATH__"), cert},
                                                   {QStringLiteral("__KEY_PATH__"), key}});
            // A placeholder left over in either template throws in this step, before the core
            // makes a certificate and before anything is installed.
            work->hysteria = fillTemplate(work->hysteria, {{QStringLiteral("__UUID__"), work->uuid},
                                                           {QStringLiteral("__CERTIFICATE_PATH__"), cert},
                                                           {QStringLiteral("__KEY_PATH__"), key}});
            work->domain = randomDomainName(random);
            return calls->generateCert(work->domain);
        })
        .then([work, calls, server](zuel::api::GenerateCertResponse cert) {
            // The nodes pin this hash, so a reply without it ends the procedure before the
            // deployment request is sent.
            if (cert.certhash().empty())
                throw Error(QStringLiteral("The certificate came without its hash"));
            work->certHash = QByteArray::fromStdString(cert.certhash());
            QHash<QString, QByteArray> files;
            files.insert(remoteCertificatePath(work->user), QByteArray::fromStdString(cert.cert()));
            files.insert(remoteKeyPath(work->user), QByteArray::fromStdString(cert.key()));
            return calls->deploy(server, work->xray.toUtf8(), work->hysteria.toUtf8(), files);
        })
        .then([work, server] {
            return dualCoreNodes(server.name, server.address, work->uuid, work->vmessPorts, work->ssPorts, work->domain, work->certHash);
        })
        .future();
}

QFuture<QList<store::OutboundHandler>> Deployer::deployRealityXhttp(const store::SshServer& server, const RealityParams& given)
{
    // The checks rewrite this copy, and everything after them reads it. Template and nodes thus
    // agree on the target site without its "*.".
    RealityParams params = given;
    QString xray;
    QString uuid;
    try {
        params.targetSite = checkedDomain(params.targetSite);
        // An empty CDN field means no CDN. Resetting it matters later, where the mere presence of
        // a value selects the listen address and adds the CDN nodes.
        if (params.cdnDomain && params.cdnDomain->isEmpty())
            params.cdnDomain.reset();
        if (params.cdnDomain)
            params.cdnDomain = checkedDomain(*params.cdnDomain);
        checkXhttpPath(params.xhttpPath);
        checkPort(params.xhttpPort);
        xray = readDeployTemplate(QStringLiteral("2_xray.json"));
        uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The key pair's placeholders are filled once the core made the pair.
        xray = substitutePlaceholders(xray,
                                      {{QStringLiteral("__UUID__"), uuid},
                                       {QStringLiteral("__PORT__"), QStringLiteral("443")},
                                       {QStringLiteral("__SERVER_NAME__"), escapedForQuotedLiteral(params.targetSite)},
                                       {QStringLiteral("__DEST__"), escapedForQuotedLiteral(params.targetSite + QStringLiteral(":443"))}});
    } catch (...) {
        return failedFuture<QList<store::OutboundHandler>>(std::current_exception());
    }
    ServerCalls* calls = m_calls;
    // Set by the first step and read by the second. The private key goes only into the server's
    // template, the public key only into the nodes.
    auto publicKey = std::make_shared<QString>();
    return flow(this, m_calls->generateX25519KeyPair())
        .then([calls, server, params, xray, publicKey](zuel::api::GenerateX25519KeyPairResponse pair) {
            *publicKey = QString::fromStdString(pair.pub());
            const QString filled = fillTemplate(
                xray, {{QStringLiteral("__PRIVATE_KEY__"), escapedForQuotedLiteral(QString::fromStdString(pair.pri()))},
                       {QStringLiteral("__XHTTP_PATH__"), escapedForQuotedLiteral(params.xhttpPath)},
                       {QStringLiteral("__XHTTP_PORT__"), QString::number(params.xhttpPort)},
                       {QStringLiteral("__XHTTP_LISTEN__"), params.cdnDomain ? QStringLiteral("0.0.0.0") : QStringLiteral("127.0.0.1")}});
            // REALITY needs no certificate of its own, so there are no files to upload, and this
            // preset has no Hysteria configuration.
            return calls->deploy(server, filled.toUtf8(), std::nullopt, {});
        })
        .then([server, params, publicKey, uuid] { return realityNodes(server.name, server.address, uuid, params, *publicKey); })
        .future();
}

}  // namespace kaliro::servers
