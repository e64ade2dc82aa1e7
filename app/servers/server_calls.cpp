/*
 * Carries out work on SSH servers through the core: restart, shutdown, deployment and monitoring,
 * besides calls that need no login such as making keys and certificates. The actions and the
 * deployment wait for the core, build the SSH configuration from the server's stored secret and
 * send the request; monitorServer starts with the configuration. When no host key is stored, the
 * server is asked for it, HostKeyApproval decides on its fingerprint, and an accepted key is saved
 * for later calls. Steps that need ServerCalls after a wait hold it by QPointer and fail once it
 * is gone.
 */
#include "app/servers/server_calls.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/secrets/secret_store.h"

#include <QCryptographicHash>
#include <QTimer>

#include <atomic>

namespace kaliro::servers {

namespace {

// The key text wins over the path when both are set. The caller must have checked that one of them
// is, because the path is dereferenced without a test.
QByteArray keyBytes(const std::optional<QString>& text, const std::optional<QString>& path)
{
    if (text)
        return text->toUtf8();
    return readKeyFile(*path);
}

// What the build has gathered before the host key: the request without it, and the
// entry it was read from.
struct KeyedConfig {
    zuel::api::ServerSshConfig config;
    ServerAuthSecret secret;
};

}  // namespace

QString hostKeyFingerprint(const QByteArray& hostKey)
{
    // Hashes the key bytes and drops the Base64 padding, in the style of OpenSSH fingerprints. The
    // 32-byte digest gives 43 characters after the prefix.
    const QByteArray digest = QCryptographicHash::hash(hostKey, QCryptographicHash::Sha256);
    return QStringLiteral("SHA256:") + QString::fromLatin1(digest.toBase64(QByteArray::OmitTrailingEquals));
}

// approval may be null; a host key that is not stored yet is then refused. api and secrets are not
// owned and have to outlive this object.
ServerCalls::ServerCalls(ServerCoreApi& api, SecretStore& secrets, HostKeyApproval* approval, QObject* parent)
    : QObject(parent), m_api(&api), m_secrets(&secrets), m_approval(approval)
{}

// Runs call once the core is ready and returns the chain itself, so that callers can append steps
// before taking the future. call receives the object as its argument instead of capturing this,
// because the object may be destroyed during the wait; the chain then fails and call does not run.
template <typename F>
auto ServerCalls::afterCore(F call)
{
    QPointer<ServerCalls> self(this);
    return flow(this, waitForCore()).then([self, call = std::move(call)]() mutable {
        if (!self)
            throw Error(QStringLiteral("Core is not ready"));
        return call(*self);
    });
}

QFuture<void> ServerCalls::waitForCore()
{
    Completer<void> done;
    // Decides the race between the core's answer and the timer. exchange returns the previous
    // value, so the first to arrive sees false and settles the result, and the second sees true
    // and does nothing.
    auto settled = std::make_shared<std::atomic<bool>>(false);
    whenFinished(m_api->ready(), this, [done, settled](Outcome<void> outcome) {
        if (!settled->exchange(true))
            done.settle(std::move(outcome));
    });
    QTimer::singleShot(m_readyTimeout, this, [done, settled] {
        if (!settled->exchange(true))
            done.fail(QStringLiteral("Core is not ready"));
    });
    return done.future();
}

// Needs only the secret store, so unlike the requests to the core it does not wait for the core.
QFuture<ServerAuthSecret> ServerCalls::readServerAuthSecret(const store::SshServer& server)
{
    return flow(this, m_secrets->read(server.storageKey))
        .then([](std::optional<QString> text) {
            if (!text)
                throw Error(QStringLiteral("Storage not found"));
            return parseServerAuthSecret(*text);
        })
        .future();
}

// Works in two stages: the first fills in the login data and, for key logins, the key; the second
// adds the host key, either the stored one or one learned now. Without a stored host key the
// result can wait on the user's decision.
QFuture<zuel::api::ServerSshConfig> ServerCalls::buildServerSshConfig(const store::SshServer& server)
{
    QPointer<ServerCalls> self(this);
    SecretStore* secrets = m_secrets;
    return flow(this, m_secrets->read(server.storageKey))
        .then([server, secrets](std::optional<QString> text) -> QFuture<KeyedConfig> {
            if (!text)
                throw Error(QStringLiteral("Auth secret not found"));
            const ServerAuthSecret s = parseServerAuthSecret(*text);
            KeyedConfig keyed;
            keyed.secret = s;
            zuel::api::ServerSshConfig& c = keyed.config;
            c.set_address(server.address.toStdString());
            c.set_port(quint32(s.port));
            c.set_username(s.user.toStdString());
            // This comes before the branch on the login method, so a stored password is passed on
            // for sudo with key logins too.
            if (s.password)
                c.set_sudopassword(s.password->toStdString());
            if (s.passphrase)
                c.set_sshkeypassphrase(s.passphrase->toStdString());
            // A password login ends the first stage here, even when the entry also holds key
            // fields.
            if (server.authMethod == store::AuthMethod::password)
                return QtFuture::makeReadyFuture(keyed);
            // The server's own key has priority. The common key is looked up only when the entry
            // has neither key text nor a key path.
            if (s.sshKey || s.sshKeyPath) {
                const QByteArray key = keyBytes(s.sshKey, s.sshKeyPath);
                c.set_sshkey(key.constData(), size_t(key.size()));
                return QtFuture::makeReadyFuture(keyed);
            }
            if (!s.globalSshKeyName)
                throw Error(QStringLiteral("Common ssh key not found"));
            // The common key is another entry of the same store. This step uses only the captured
            // store and configuration, and with the application as context it does not depend on
            // this object.
            return flow(QCoreApplication::instance(), secrets->read(commonSshKeyStorageKey(*s.globalSshKeyName)))
                .then([keyed](std::optional<QString> shared) mutable {
                if (!shared)
                    throw Error(QStringLiteral("Common ssh key not found"));
                const ServerAuthSecret common = parseServerAuthSecret(*shared);
                if (!common.sshKey && !common.sshKeyPath)
                    throw Error(QStringLiteral("invalid common ssh key"));
                const QByteArray key = keyBytes(common.sshKey, common.sshKeyPath);
                keyed.config.set_sshkey(key.constData(), size_t(key.size()));
                // A passphrase belongs to its key. The one set earlier came from the server's
                // entry, so it is replaced by the common key's, or cleared when that key has none;
                // otherwise it would be sent along with a key it does not fit.
                if (common.passphrase)
                    keyed.config.set_sshkeypassphrase(common.passphrase->toStdString());
                else
                    keyed.config.clear_sshkeypassphrase();
                return keyed;
            })
                .future();
        })
        .then([self, server](KeyedConfig keyed) -> QFuture<zuel::api::ServerSshConfig> {
            const std::optional<QString>& stored = keyed.secret.pubKey;
            // Empty text counts as no stored key and leads to the question below, not to a
            // configuration with an empty host key.
            if (stored && !stored->isEmpty()) {
                // With this option a damaged entry fails. Qt's default would skip the invalid
                // characters and give the bytes of some other key.
                const auto decoded = QByteArray::fromBase64Encoding(stored->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded)
                    throw Error(QStringLiteral("The stored host key is not valid Base64"));
                keyed.config.set_serverpubkey(decoded.decoded.constData(), size_t(decoded.decoded.size()));
                return QtFuture::makeReadyFuture(keyed.config);
            }
            if (!self)
                throw Error(QStringLiteral("Core is not ready"));
            // The accepted key comes back directly, so the configuration is completed without
            // reading the entry again.
            return flow(QCoreApplication::instance(), self->learnHostKey(server, keyed.secret))
                .then([config = keyed.config](const QByteArray& key) mutable {
                    config.set_serverpubkey(key.constData(), size_t(key.size()));
                    return config;
                })
                .future();
        })
        .future();
}

// Fetches the server's host key, has it approved and writes it to the server's entry. The result
// is given after the write, so a failed write fails the call even though the key was accepted.
QFuture<QByteArray> ServerCalls::learnHostKey(const store::SshServer& server, ServerAuthSecret secret)
{
    // Calls for the same entry share the open question, so monitoring and a deployment that start
    // together ask the user once and get the same answer.
    if (auto open = m_hostKeyQuestions.value(server.storageKey))
        return open->future();
    auto answer = std::make_shared<SharedResult<QByteArray>>();
    // Entered before the first asynchronous step starts, so that a call arriving in the meantime
    // finds it.
    m_hostKeyQuestions.insert(server.storageKey, answer);

    zuel::api::GetServerPublicKeyRequest request;
    // The probe has address, port and user name only. The password and the SSH key stay out of a
    // request made before the host key is accepted.
    zuel::api::ServerSshConfig* probe = request.mutable_sshconfig();
    probe->set_address(server.address.toStdString());
    probe->set_port(quint32(secret.port));
    probe->set_username(secret.user.toStdString());

    QPointer<ServerCalls> self(this);
    // Filled from the reply and read by the steps after it, since the approval step hands on only
    // yes or no.
    auto key = std::make_shared<QByteArray>();
    const auto learned = flow(this, waitForCore())
                             .then([self, request] {
                                 if (!self)
                                     throw Error(QStringLiteral("Core is not ready"));
                                 return self->m_api->getServerPublicKey(request);
                             })
                             .then([self, key, address = server.address](zuel::api::GetServerPublicKeyResponse reply) -> QFuture<bool> {
                                 *key = QByteArray::fromStdString(reply.publickey());
                                 if (key->isEmpty())
                                     throw Error(QStringLiteral("The server sent no host key"));
                                 // Without an approval object nobody can answer, which counts as a
                                 // refusal.
                                 if (!self || !self->m_approval)
                                     return QtFuture::makeReadyFuture(false);
                                 return self->m_approval->approve(address, hostKeyFingerprint(*key));
                             })
                             .then([self, key, secret, storageKey = server.storageKey](bool accepted) mutable -> QFuture<void> {
                                 if (!accepted)
                                     throw Error(tr2(QStringLiteral("Host key not accepted"), QStringLiteral("未接受服务器公钥")));
                                 if (!self)
                                     throw Error(QStringLiteral("Core is not ready"));
                                 // The whole entry is rewritten from the secret read earlier, with
                                 // only the host key changed. It is stored as Base64, the form
                                 // buildServerSshConfig decodes on the next call.
                                 secret.pubKey = QString::fromLatin1(key->toBase64());
                                 return self->m_secrets->write(storageKey, QString::fromUtf8(serverAuthSecretJson(secret)));
                             })
                             .then([key] { return *key; });
    whenFinished(learned.future(), this, [self, answer, storageKey = server.storageKey](Outcome<QByteArray> outcome) {
        // The question is removed before its answer is given. A caller that tries again after a
        // refusal or an error thus opens a new question instead of joining the settled one.
        if (self)
            self->m_hostKeyQuestions.remove(storageKey);
        if (outcome.ok())
            answer->succeed(std::move(*outcome.value));
        else
            answer->fail(outcome.error);
    });
    return answer->future();
}

// Returns a handle at once, while the stream opens only after the configuration is built, which
// may include a host key question. Destroying the handle cancels the stream, so the caller keeps
// it for as long as it wants data.
std::unique_ptr<MonitorStreamHandle> ServerCalls::monitorServer(const store::SshServer& server, QObject* context,
                                                                core_control::StreamHandlers<zuel::api::MonitorServerResponse> handlers)
{
    // Cancelling before the configuration is built keeps the stream from opening.
    struct Pending final : MonitorStreamHandle {
        // Held by both the handle and the callback below. The callback stores the opened stream
        // here for the handle to cancel, and the flag remains readable after the handle is gone,
        // so a late callback opens nothing.
        struct Shared {
            bool cancelled = false;
            std::unique_ptr<MonitorStreamHandle> stream;
        };
        std::shared_ptr<Shared> shared = std::make_shared<Shared>();
        ~Pending() override { cancel(); }
        void cancel() override
        {
            shared->cancelled = true;
            if (shared->stream)
                shared->stream->cancel();
        }
    };
    auto pending = std::make_unique<Pending>();
    auto shared = pending->shared;
    QPointer<ServerCalls> self(this);
    QPointer<QObject> guard(context);
    whenFinished(buildServerSshConfig(server), context,
                 [self, shared, guard, handlers = std::move(handlers)](Outcome<zuel::api::ServerSshConfig> built) {
                     // Comes before the error branch, so after a cancel or the end of the context
                     // the handlers hear nothing, not even of a failed build.
                     if (shared->cancelled || !guard)
                         return;
                     if (!built.ok()) {
                         if (handlers.onError)
                             handlers.onError(built.error);
                         return;
                     }
                     if (!self) {
                         if (handlers.onError)
                             handlers.onError(std::make_exception_ptr(Error(QStringLiteral("Core is not ready"))));
                         return;
                     }
                     zuel::api::MonitorServerRequest request;
                     *request.mutable_sshconfig() = *built.value;
                     request.set_interval(5);
                     // The stream goes into the shared state, where a later cancel through the
                     // handle finds it.
                     shared->stream = self->m_api->monitorServer(request, guard.data(), handlers);
                 });
    return pending;
}

// Waits for the core first and builds the configuration second, so a host key question does not
// come up while the core is still starting. The last step drops the reply's content and leaves
// only success or failure.
QFuture<void> ServerCalls::serverAction(const store::SshServer& server, zuel::api::ServerAction action)
{
    QPointer<ServerCalls> self(this);
    return afterCore([server](ServerCalls& calls) { return calls.buildServerSshConfig(server); })
        .then([self, action](zuel::api::ServerSshConfig config) {
            if (!self)
                throw Error(QStringLiteral("Core is not ready"));
            zuel::api::ServerActionRequest request;
            request.set_action(action);
            *request.mutable_sshconfig() = std::move(config);
            return self->m_api->serverAction(request);
        })
        .then([](zuel::api::ServerActionResponse) {})
        .future();
}

QFuture<void> ServerCalls::restartServer(const store::SshServer& server) { return serverAction(server, zuel::api::ACTION_RESTART); }

QFuture<void> ServerCalls::shutdownServer(const store::SshServer& server) { return serverAction(server, zuel::api::ACTION_SHUTDOWN); }

// Without hysteriaConfig that field of the request stays unset, as in the REALITY deployment.
// files maps a remote path to the content meant for it; the order does not matter, since the
// request holds a map as well.
QFuture<void> ServerCalls::deploy(const store::SshServer& server, const QByteArray& xrayConfig,
                                  const std::optional<QByteArray>& hysteriaConfig, const QHash<QString, QByteArray>& files)
{
    QPointer<ServerCalls> self(this);
    return afterCore([server](ServerCalls& calls) { return calls.buildServerSshConfig(server); })
        .then([self, xrayConfig, hysteriaConfig, files](zuel::api::ServerSshConfig config) {
            if (!self)
                throw Error(QStringLiteral("Core is not ready"));
            zuel::api::DeployRequest request;
            *request.mutable_sshconfig() = std::move(config);
            request.set_xrayconfig(xrayConfig.toStdString());
            if (hysteriaConfig)
                request.set_hysteriaconfig(hysteriaConfig->toStdString());
            for (auto it = files.cbegin(); it != files.cend(); ++it)
                (*request.mutable_files())[it.key().toStdString()] = it.value().toStdString();
            return self->m_api->deploy(request);
        })
        .then([](zuel::api::DeployResponse) {})
        .future();
}

// No server is involved, so no secret is read and the core only has to be ready. The same holds
// for generateCert and runRealiScanner.
QFuture<zuel::api::GenerateX25519KeyPairResponse> ServerCalls::generateX25519KeyPair()
{
    return afterCore([](ServerCalls& calls) { return calls.m_api->generateX25519KeyPair(); }).future();
}

QFuture<zuel::api::GenerateCertResponse> ServerCalls::generateCert(const QString& domain)
{
    return afterCore([domain](ServerCalls& calls) {
               zuel::api::GenerateCertRequest request;
               request.set_domain(domain.toStdString());
               return calls.m_api->generateCert(request);
           })
        .future();
}

QFuture<QList<zuel::api::RealiScannerResult>> ServerCalls::runRealiScanner(const QString& address)
{
    return afterCore([address](ServerCalls& calls) {
               zuel::api::RunRealiScannerRequest request;
               request.set_addr(address.toStdString());
               return calls.m_api->runRealiScanner(request);
           })
        .then([](zuel::api::RunRealiScannerResponse reply) {
            // Copies the reply's repeated field into a Qt list in the same order. A scan that
            // found nothing gives an empty list, not an error.
            QList<zuel::api::RealiScannerResult> results;
            for (const auto& r : reply.results())
                results.append(r);
            return results;
        })
        .future();
}

}  // namespace kaliro::servers
