#pragma once

#include "zuel/api.grpc.pb.h"

#include <grpcpp/grpcpp.h>

namespace kaliro::devcore {

// The server management methods without SSH. Scripts answer per sshConfig.address
// (addr for the scan): a reply, a failure, a delay. Unscripted: the host key is an
// Ed25519 key in SSH's wire form made once per address; a call with an SSH
// configuration fails as an SSH client would unless its serverPubKey is that key;
// the monitor streams this machine's own readings; an action is recorded and never
// acts; a deployment is checked (no placeholder left, the JSON parses) and recorded,
// writing nothing; certificates and X25519 pairs are real; the scan answers only what
// is scripted (a scan would reach outside).
grpc::Status answerGetServerPublicKey(const zuel::api::GetServerPublicKeyRequest& request, zuel::api::GetServerPublicKeyResponse* response);
grpc::Status answerServerAction(const zuel::api::ServerActionRequest& request, zuel::api::ServerActionResponse* response);
grpc::Status answerDeploy(const zuel::api::DeployRequest& request, zuel::api::DeployResponse* response);
grpc::Status answerGenerateX25519KeyPair(zuel::api::GenerateX25519KeyPairResponse* response);
grpc::Status answerGenerateCert(const zuel::api::GenerateCertRequest& request, zuel::api::GenerateCertResponse* response);
grpc::Status answerRunRealiScanner(const zuel::api::RunRealiScannerRequest& request, zuel::api::RunRealiScannerResponse* response);
grpc::Status streamMonitorServer(grpc::ServerContext& context, const zuel::api::MonitorServerRequest& request,
                                 grpc::ServerWriter<zuel::api::MonitorServerResponse>& writer);

// This machine's readings as one sample: CPU over `window`, memory and disk in MiB,
// network speeds over the time since `previous` (none: zero).
struct MachineCounters {
    unsigned long long received = 0;
    unsigned long long sent = 0;
    std::chrono::steady_clock::time_point at;
};
zuel::api::MonitorServerResponse machineSample(std::chrono::milliseconds window, MachineCounters& counters, bool first);

}  // namespace kaliro::devcore
