#include "platform/core_library/mutual_tls_server.h"

#include "platform/core_library/tls_material.h"

#include <grpc/grpc_security_constants.h>

#include <stdexcept>

namespace kaliro::devcore {

namespace {
// What the application may send and be sent: a decode of the most text the decoder
// takes (kMaxShareTextBytes) answers with more than gRPC's default limit of 4 MiB.
constexpr int kMaxMessageBytes = 64 * 1024 * 1024;
}  // namespace

std::shared_ptr<grpc::ServerCredentials> mutualTlsServerCredentials(const std::string& clientCertPem)
{
    const TlsMaterial own = generateTlsMaterial();
    grpc::SslServerCredentialsOptions options(GRPC_SSL_REQUEST_AND_REQUIRE_CLIENT_CERTIFICATE_AND_VERIFY);
    options.pem_root_certs = clientCertPem;
    options.pem_key_cert_pairs.push_back({own.keyPem, own.certificatePem});
    return grpc::SslServerCredentials(options);
}

std::unique_ptr<grpc::Server> startMutualTlsServer(const std::string& address, const std::string& clientCertPem,
                                                   grpc::Service* service)
{
    grpc::ServerBuilder builder;
    int boundPort = 0;
    builder.AddListeningPort(address, mutualTlsServerCredentials(clientCertPem), &boundPort);
    builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
    builder.SetMaxReceiveMessageSize(kMaxMessageBytes);
    builder.SetMaxSendMessageSize(kMaxMessageBytes);
    builder.RegisterService(service);
    std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server || boundPort == 0)
        throw std::runtime_error("failed to listen on " + address);
    return server;
}

bool peerPresented(const grpc::ServerContext& context, const std::string& clientCertPem)
{
    const auto auth = context.auth_context();
    if (!auth)
        return false;
    const auto values = auth->FindPropertyValues("x509_pem_cert");
    return values.size() == 1 && sameCertificate(std::string(values.front().data(), values.front().size()), clientCertPem);
}

}  // namespace kaliro::devcore
