/*
 * Passes the server calls on to the `CoreClient` and adds no state, retries or error handling of
 * its own. Most calls go through `CoreClient::call`, which gets the request and a small lambda
 * naming the RPC to start on the async stub; `ready` and `geoIP` use client methods of their own.
 * Monitoring differs: it yields a stream of responses to the caller's handlers, and the returned
 * handle controls how long it runs.
 */
#include "app/servers/core_client_server_api.h"

#include "app/core_control/api_client/core_client.h"

namespace kaliro::servers {

namespace {

// Ties a monitoring stream to the lifetime of its handle, so whoever holds the handle ends the
// stream by dropping it.
class GrpcMonitorStream final : public MonitorStreamHandle {
public:
    explicit GrpcMonitorStream(std::shared_ptr<core_control::ServerStream<zuel::api::MonitorServerResponse>> stream)
        : m_stream(std::move(stream))
    {}
    // The class is final, so the virtual call in the destructor reaches this very `cancel()`.
    // After an explicit `cancel()` the stream is cancelled a second time here.
    ~GrpcMonitorStream() override { cancel(); }
    void cancel() override { m_stream->cancel(); }

private:
    // Shared ownership keeps the stream object valid for `cancel()` as long as the handle exists.
    std::shared_ptr<core_control::ServerStream<zuel::api::MonitorServerResponse>> m_stream;
};

}  // namespace

QFuture<void> CoreClientServerApi::ready() { return m_client->ready(); }

std::unique_ptr<MonitorStreamHandle>
CoreClientServerApi::monitorServer(const zuel::api::MonitorServerRequest& request, QObject* context,
                                   core_control::StreamHandlers<zuel::api::MonitorServerResponse> handlers)
{
    // The caller has to keep the result: a discarded handle is destroyed at once and cancels the
    // stream it just opened.
    return std::make_unique<GrpcMonitorStream>(m_client->monitorServer(request, context, std::move(handlers)));
}

QFuture<zuel::api::GetServerPublicKeyResponse> CoreClientServerApi::getServerPublicKey(const zuel::api::GetServerPublicKeyRequest& request)
{
    // The response type is named explicitly, as it cannot be deduced from the request. It has to
    // match the RPC in the lambda, whose `args` are supplied by `call`.
    return m_client->call<zuel::api::GetServerPublicKeyResponse>(request,
                                                                 [](auto* async, auto... args) { async->GetServerPublicKey(args...); });
}

QFuture<zuel::api::ServerActionResponse> CoreClientServerApi::serverAction(const zuel::api::ServerActionRequest& request)
{
    return m_client->call<zuel::api::ServerActionResponse>(request, [](auto* async, auto... args) { async->ServerAction(args...); });
}

QFuture<zuel::api::DeployResponse> CoreClientServerApi::deploy(const zuel::api::DeployRequest& request)
{
    return m_client->call<zuel::api::DeployResponse>(request, [](auto* async, auto... args) { async->Deploy(args...); });
}

QFuture<zuel::api::GenerateX25519KeyPairResponse> CoreClientServerApi::generateX25519KeyPair()
{
    // This RPC takes no input from the caller, so an empty request is sent.
    return m_client->call<zuel::api::GenerateX25519KeyPairResponse>(
        zuel::api::GenerateX25519KeyPairRequest(), [](auto* async, auto... args) { async->GenerateX25519KeyPair(args...); });
}

QFuture<zuel::api::GenerateCertResponse> CoreClientServerApi::generateCert(const zuel::api::GenerateCertRequest& request)
{
    return m_client->call<zuel::api::GenerateCertResponse>(request, [](auto* async, auto... args) { async->GenerateCert(args...); });
}

QFuture<zuel::api::RunRealiScannerResponse> CoreClientServerApi::runRealiScanner(const zuel::api::RunRealiScannerRequest& request)
{
    return m_client->call<zuel::api::RunRealiScannerResponse>(request, [](auto* async, auto... args) { async->RunRealiScanner(args...); });
}

QFuture<zuel::api::GeoIPResponse> CoreClientServerApi::geoIP(const zuel::api::GeoIPRequest& request) { return m_client->geoIP(request); }

}  // namespace kaliro::servers
