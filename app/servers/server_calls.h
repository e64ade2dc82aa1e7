#pragma once

#include "app/base/shared_result.h"
#include "app/servers/server_core_api.h"
#include "app/servers/server_secrets.h"
#include "app/store/rows.h"

#include <QFuture>
#include <QHash>
#include <QObject>

#include <chrono>
#include <memory>

namespace kaliro {
class SecretStore;
}

namespace kaliro::servers {

// "SHA256:" and the unpadded Base64 of the key's SHA-256, as SSH tools print it.
QString hostKeyFingerprint(const QByteArray& hostKey);

// Asks the user whether a server's host key, seen for the first time, may be trusted.
// The views answer with a dialog over the window.
class HostKeyApproval {
public:
    virtual ~HostKeyApproval() = default;
    // True to trust the key.
    virtual QFuture<bool> approve(const QString& address, const QString& fingerprint) = 0;
};

// The server operations of the core API client: each waits for the core (at most
// the ready timeout, then "Core is not ready"), builds the server's SSH configuration
// from its row and its secure entry, and makes the call. Errors of the core reach the
// caller unchanged. UI thread; neither reference is owned.
class ServerCalls : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReadyTimeout{30000};

    // Without `approval` every unknown host key is declined.
    ServerCalls(ServerCoreApi& api, SecretStore& secrets, HostKeyApproval* approval, QObject* parent = nullptr);

    void setReadyTimeout(std::chrono::milliseconds timeout) { m_readyTimeout = timeout; }
    ServerCoreApi& api() { return *m_api; }
    SecretStore& secrets() { return *m_secrets; }

    // The server's entry; fails with "Storage not found" when it has none.
    QFuture<ServerAuthSecret> readServerAuthSecret(const store::SshServer& server);
    // Address, port, user, password, key and passphrase from the entry (a shared key
    // by name, a key file read here), and the host key: the stored one, or on first
    // use the one the server sends, once the user accepted it; the accepted key is
    // written to the entry before the build goes on. The host-key request carries
    // address, port and user only. One question per server at a time: builds that
    // need the same server's key meanwhile wait for that answer.
    QFuture<zuel::api::ServerSshConfig> buildServerSshConfig(const store::SshServer& server);

    // Builds the configuration, then opens the stream (interval 5 s) without waiting
    // for the core: before it is ready the stream fails at once.
    std::unique_ptr<MonitorStreamHandle> monitorServer(const store::SshServer& server, QObject* context,
                                                       core_control::StreamHandlers<zuel::api::MonitorServerResponse> handlers);
    QFuture<void> restartServer(const store::SshServer& server);
    QFuture<void> shutdownServer(const store::SshServer& server);
    // `hysteriaConfig` is sent only when given.
    QFuture<void> deploy(const store::SshServer& server, const QByteArray& xrayConfig, const std::optional<QByteArray>& hysteriaConfig,
                         const QHash<QString, QByteArray>& files);
    QFuture<zuel::api::GenerateX25519KeyPairResponse> generateX25519KeyPair();
    QFuture<zuel::api::GenerateCertResponse> generateCert(const QString& domain);
    QFuture<QList<zuel::api::RealiScannerResult>> runRealiScanner(const QString& address);

    // Finishes when the core is ready, or fails with "Core is not ready" after the
    // ready timeout (or with the core's start error).
    QFuture<void> waitForCore();

private:
    // Runs `call(*this)` once the core is ready; a flow to continue.
    template <typename F>
    auto afterCore(F call);
    QFuture<void> serverAction(const store::SshServer& server, zuel::api::ServerAction action);
    QFuture<QByteArray> learnHostKey(const store::SshServer& server, ServerAuthSecret secret);

    ServerCoreApi* m_api;
    SecretStore* m_secrets;
    HostKeyApproval* m_approval;
    std::chrono::milliseconds m_readyTimeout = kReadyTimeout;
    // The host-key questions open now, by storage key.
    QHash<QString, std::shared_ptr<SharedResult<QByteArray>>> m_hostKeyQuestions;
};

}  // namespace kaliro::servers
