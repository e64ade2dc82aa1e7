#pragma once

#include "zuel/tls.pb.h"

#include <grpcpp/grpcpp.h>

#include <QString>

#include <memory>

namespace kaliro::core_control {

// The credentials of both core channels: TLS presenting the application's
// certificate and key, accepting whatever certificate the server presents.
std::shared_ptr<grpc::ChannelCredentials> mutualTlsCredentials(const zuel::tls::Certificate& certificate);

// The options of both core channels.
grpc::ChannelArguments coreChannelArguments();

// A channel to 127.0.0.1:port (or `host`) with the credentials and options above.
// gRPC connects lazily, so this does not contact the server yet.
std::shared_ptr<grpc::Channel> createCoreChannel(const QString& host, int port, const zuel::tls::Certificate& certificate);

}  // namespace kaliro::core_control
