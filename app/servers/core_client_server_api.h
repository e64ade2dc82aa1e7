/*
 * Implements the server calls of `ServerCoreApi` on top of a `CoreClient`, so code written against
 * the interface needs no knowledge of the client. One-shot calls give a future with the response,
 * while monitoring gives a handle that the caller owns.
 */
#pragma once

#include "app/servers/server_core_api.h"

namespace kaliro::core_control {
class CoreClient;
}

namespace kaliro::servers {

// The server calls over the application's CoreClient (not owned).
class CoreClientServerApi final : public ServerCoreApi {
public:
    // Keeps the address of `client`, which must outlive this object.
    explicit CoreClientServerApi(core_control::CoreClient& client) : m_client(&client) {}

    QFuture<void> ready() override;
    std::unique_ptr<MonitorStreamHandle> monitorServer(const zuel::api::MonitorServerRequest& request, QObject* context,
                                                       core_control::StreamHandlers<zuel::api::MonitorServerResponse> handlers) override;
    QFuture<zuel::api::GetServerPublicKeyResponse> getServerPublicKey(const zuel::api::GetServerPublicKeyRequest& request) override;
    QFuture<zuel::api::ServerActionResponse> serverAction(const zuel::api::ServerActionRequest& request) override;
    QFuture<zuel::api::DeployResponse> deploy(const zuel::api::DeployRequest& request) override;
    QFuture<zuel::api::GenerateX25519KeyPairResponse> generateX25519KeyPair() override;
    QFuture<zuel::api::GenerateCertResponse> generateCert(const zuel::api::GenerateCertRequest& request) override;
    QFuture<zuel::api::RunRealiScannerResponse> runRealiScanner(const zuel::api::RunRealiScannerRequest& request) override;
    QFuture<zuel::api::GeoIPResponse> geoIP(const zuel::api::GeoIPRequest& request) override;

private:
    // Set from a reference and never reassigned, so it is used without null checks.
    core_control::CoreClient* m_client;
};

}  // namespace kaliro::servers
