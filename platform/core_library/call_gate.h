#pragma once

#include "platform/core_library/call_script.h"
#include "platform/core_library/mutual_tls_server.h"

#include <google/protobuf/message.h>
#include <grpcpp/grpcpp.h>

#include <optional>
#include <string>

namespace kaliro::devcore {

// The common start of every gRPC method: the peer must have presented the client
// certificate the server was given; the call is recorded; a scripted hold waits and
// a scripted failure becomes the call's status.
inline std::optional<grpc::Status> enterCall(const grpc::ServerContext& context, const std::string& clientCertPem,
                                             const std::string& method, const google::protobuf::Message& request)
{
    if (!peerPresented(context, clientCertPem))
        return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "client certificate does not match");
    if (auto failure = CallScript::instance().enter(method, request.SerializeAsString()))
        return grpc::Status(static_cast<grpc::StatusCode>(failure->code), failure->message);
    return std::nullopt;
}

inline grpc::Status notSupported(const std::string& method)
{
    return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, method + " is not supported by the development core");
}

}  // namespace kaliro::devcore
