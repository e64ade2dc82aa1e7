#pragma once

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>

namespace kaliro::devcore {

// Server credentials for one of the library's servers: it presents fresh material
// of its own and requires a client certificate that verifies against
// `clientCertPem`, the application's self-signed certificate.
std::shared_ptr<grpc::ServerCredentials> mutualTlsServerCredentials(const std::string& clientCertPem);

// Starts a server for `service` on `address`. The port must really be free: gRPC
// otherwise binds it a second time through SO_REUSEPORT, and the application's
// port attempts would mean nothing. Throws std::runtime_error when it cannot listen.
std::unique_ptr<grpc::Server> startMutualTlsServer(const std::string& address, const std::string& clientCertPem,
                                                   grpc::Service* service);

// Whether the peer of a call presented exactly `clientCertPem`. The TLS layer has
// verified the chain; this also rules out another certificate signed with the same key.
bool peerPresented(const grpc::ServerContext& context, const std::string& clientCertPem);

}  // namespace kaliro::devcore
