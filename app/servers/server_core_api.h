#pragma once

#include "app/core_control/api_client/stream_handlers.h"

#include "zuel/api.pb.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>

namespace kaliro::servers {

// A running monitor stream; dropping the handle or cancel() ends it, and nothing
// is delivered after that.
class MonitorStreamHandle {
public:
    virtual ~MonitorStreamHandle() = default;
    virtual void cancel() = 0;
};

// The core API methods server management uses, as plain calls: the program's form
// goes through the CoreClient, tests script the replies. Replies fail with the
// core's error (GrpcError in the program) unchanged.
class ServerCoreApi {
public:
    virtual ~ServerCoreApi() = default;
    // Finishes when the core's API server can take calls.
    virtual QFuture<void> ready() = 0;
    // Opens at once; fails at once (through onError) before the core is ready.
    virtual std::unique_ptr<MonitorStreamHandle> monitorServer(const zuel::api::MonitorServerRequest& request, QObject* context,
                                                               core_control::StreamHandlers<zuel::api::MonitorServerResponse> handlers) = 0;
    virtual QFuture<zuel::api::GetServerPublicKeyResponse> getServerPublicKey(const zuel::api::GetServerPublicKeyRequest& request) = 0;
    virtual QFuture<zuel::api::ServerActionResponse> serverAction(const zuel::api::ServerActionRequest& request) = 0;
    virtual QFuture<zuel::api::DeployResponse> deploy(const zuel::api::DeployRequest& request) = 0;
    virtual QFuture<zuel::api::GenerateX25519KeyPairResponse> generateX25519KeyPair() = 0;
    virtual QFuture<zuel::api::GenerateCertResponse> generateCert(const zuel::api::GenerateCertRequest& request) = 0;
    virtual QFuture<zuel::api::RunRealiScannerResponse> runRealiScanner(const zuel::api::RunRealiScannerRequest& request) = 0;
    virtual QFuture<zuel::api::GeoIPResponse> geoIP(const zuel::api::GeoIPRequest& request) = 0;
};

}  // namespace kaliro::servers
