#include "platform/core_library/mutual_tls_server.h"

#include "platform/core_library/tls_material.h"

#include <grpc/grpc_security_constants.h>

#include <mutex>
#include <stdexcept>
#include <utility>

namespace kaliro::devcore {

namespace {
// What the application may send and be sent: a decode of the most text the decoder
// takes (kMaxShareTextBytes) answers with more than gRPC's default limit of 4 MiB.
constexpr int kMaxMessageBytes = 64 * 1024 * 1024;
constexpr int kIdleCallThreads = 40;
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
    // The application runs up to 32 node tests at once. With gRPC's default of two
    // idle threads, every call beyond them made a thread and ended it again (its stack
    // and allocation arena faulted in anew each time).
    builder.SetSyncServerOption(grpc::ServerBuilder::SyncServerOption::MAX_POLLERS, kIdleCallThreads);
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
    if (values.size() != 1)
        return false;
    const std::string presented(values.front().data(), values.front().size());
    // Parsing both certificates took most of the CPU of a usability test of 10,000
    // nodes (OpenSSL 3's decoders and their locks): the same text is the same
    // certificate, and a pair that compared equal once is remembered.
    if (presented == clientCertPem)
        return true;
    static std::mutex matchedMutex;
    static std::pair<std::string, std::string> matched;
    {
        std::lock_guard lock(matchedMutex);
        if (matched.first == presented && matched.second == clientCertPem)
            return true;
    }
    if (!sameCertificate(presented, clientCertPem))
        return false;
    std::lock_guard lock(matchedMutex);
    matched = {presented, clientCertPem};
    return true;
}

}  // namespace kaliro::devcore
