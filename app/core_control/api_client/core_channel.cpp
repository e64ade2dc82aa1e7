#include "app/core_control/api_client/core_channel.h"

#include "app/core_control/api_client/grpc_call.h"

#include <grpcpp/security/tls_certificate_provider.h>
#include <grpcpp/security/tls_certificate_verifier.h>
#include <grpcpp/security/tls_credentials_options.h>

#include <climits>

namespace kaliro::core_control {

namespace {
// The core decodes up to 4 MiB of text at once (a longer paste goes in parts,
// decode_parts.h), and its nodes come back larger than their links: past gRPC's
// default message limit of 4 MiB, which failed pastes of about 27,000 links.
constexpr int kMaxMessageBytes = 64 * 1024 * 1024;
}  // namespace

std::shared_ptr<grpc::ChannelCredentials> mutualTlsCredentials(const zuel::tls::Certificate& certificate)
{
    using namespace grpc::experimental;
    TlsChannelCredentialsOptions options;
    options.set_certificate_provider(
        std::make_shared<StaticDataCertificateProvider>(std::vector<IdentityKeyCertPair>{{certificate.key(), certificate.certificate()}}));
    options.watch_identity_key_cert_pairs();
    // Any server certificate is accepted. The core receives only the application's
    // client certificate, never a key of it, and in service mode it starts in
    // another process from the configuration file alone, so it has no certificate
    // the application could pin. The core still authenticates the application.
    options.set_verify_server_certs(false);
    options.set_certificate_verifier(std::make_shared<NoOpCertificateVerifier>());
    options.set_check_call_host(false);
    return TlsCredentials(options);
}

grpc::ChannelArguments coreChannelArguments()
{
    grpc::ChannelArguments arguments;
    arguments.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, 300 * 1000);
    // Keep-alive without pings: the first ping would come after INT_MAX ms.
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, INT_MAX);
    arguments.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 20 * 1000);
    arguments.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 0);
    // gRPC C++ has no connection timeout of its own; the minimum reconnect back-off
    // is also the least time it gives one connection attempt, so it stands in for
    // the 3000 s connection timeout.
    arguments.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, 3000 * 1000);
    arguments.SetMaxReceiveMessageSize(kMaxMessageBytes);
    arguments.SetMaxSendMessageSize(kMaxMessageBytes);
    return arguments;
}

std::shared_ptr<grpc::Channel> createCoreChannel(const QString& host, int port, const zuel::tls::Certificate& certificate)
{
    // Here rather than where the clients are made: it is the process's first gRPC work
    // (tens of milliseconds), and channels are made off the UI thread.
    keepCallbackQueueAlive();
    const std::string target = host.toStdString() + ":" + std::to_string(port);
    return grpc::CreateCustomChannel(target, mutualTlsCredentials(certificate), coreChannelArguments());
}

}  // namespace kaliro::core_control
