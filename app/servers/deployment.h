#pragma once

#include "app/servers/deploy_presets.h"
#include "app/store/rows.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kaliro::servers {

class ServerCalls;

// A whole number drawn uniformly from lo..hi inclusive.
using RandomBetween = std::function<int(int lo, int hi)>;
// The system's generator.
RandomBetween systemRandom();

// Ten distinct ports from 1024..49152, in the order first drawn.
QList<int> randomPorts(const RandomBetween& random);
// "get-hub.com", "bestlab.com", "cloud42.com".
QString randomDomainName(const RandomBetween& random);

// `text` escaped for a place inside a JSON string or a YAML double-quoted string
// (without the quotes).
QString escapedForQuotedLiteral(const QString& text);
// Replaces each placeholder, in order, by plain substitution.
QString substitutePlaceholders(QString text, const std::vector<std::pair<QString, QString>>& values);
// The same, then throws Error when a placeholder ("__NAME__") is left.
QString fillTemplate(const QString& text, const std::vector<std::pair<QString, QString>>& values);

// The checks before a template is filled; each throws Error with the text shown.
// A leading "*." is dropped from a domain first; the result is the domain used.
QString checkedDomain(const QString& domain);
void checkXhttpPath(const QString& path);
void checkPort(int port);
// The login user becomes part of remote paths.
void checkLoginUser(const QString& user);

// "/home/" + user + "/kaliro/certs/cert.pem" and ".../key.pem".
QString remoteCertificatePath(const QString& user);
QString remoteKeyPath(const QString& user);

// The nodes of a finished deployment, in order (new rows: only the config is set).
QList<store::OutboundHandler> dualCoreNodes(const QString& name, const QString& address, const QString& uuid, const QString& vmessPorts,
                                            const QString& ssPorts, const QString& certDomain, const QByteArray& certHash);
QList<store::OutboundHandler> realityNodes(const QString& name, const QString& address, const QString& uuid, const RealityParams& params,
                                           const QString& publicKey);

// Reads a template of the application's assets ("1_xray.json"); throws Error when it is missing.
QString readDeployTemplate(const QString& fileName);

// The two procedures: fill the templates, have the core make the certificate or key
// pair and install, then give the nodes. UI thread.
class Deployer : public QObject {
    Q_OBJECT
public:
    Deployer(ServerCalls& calls, RandomBetween random = systemRandom(), QObject* parent = nullptr);

    QFuture<QList<store::OutboundHandler>> deploy(const store::SshServer& server, const DeployPreset& preset);
    QFuture<QList<store::OutboundHandler>> deployDualCore(const store::SshServer& server);
    QFuture<QList<store::OutboundHandler>> deployRealityXhttp(const store::SshServer& server, const RealityParams& params);

private:
    ServerCalls* m_calls;
    RandomBetween m_random;
};

}  // namespace kaliro::servers
