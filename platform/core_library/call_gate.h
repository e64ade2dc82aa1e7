#pragma once

#include "platform/core_library/call_script.h"
#include "platform/core_library/key_script.h"
#include "platform/core_library/mutual_tls_server.h"
#include "platform/core_library/run_logs.h"

#include <google/protobuf/message.h>
#include <grpcpp/grpcpp.h>

#include <optional>
#include <string>

namespace kaliro::devcore {

// The common start of every gRPC method: the peer must have presented the client
// certificate the server was given; the call is recorded; a scripted hold waits and
// a scripted failure becomes the call's status (and a line of the run's error output);
// a run at DEBUG notes the call in its debug log.
inline std::optional<grpc::Status> enterCall(const grpc::ServerContext& context, const std::string& clientCertPem,
                                             const std::string& method, const google::protobuf::Message& request)
{
    if (!peerPresented(context, clientCertPem))
        return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "client certificate does not match");
    RunLogs::instance().served(method);
    if (auto failure = CallScript::instance().enter(method, request.SerializeAsString())) {
        RunLogs::instance().error(method + ": " + failure->message);
        return grpc::Status(static_cast<grpc::StatusCode>(failure->code), failure->message);
    }
    return std::nullopt;
}

// A unary method's scripted answer for `key` (its delay already waited), or none when
// the method does its own work: nothing or only a delay is scripted, or an omission,
// which only streams and lists know.
template <typename Response>
std::optional<grpc::Status> scriptedAnswer(const std::string& method, const std::string& key, Response* response)
{
    const std::optional<KeyAnswer> answer = KeyScript::instance().answer(method, key);
    if (!answer)
        return std::nullopt;
    switch (answer->kind) {
    case KeyAnswer::Kind::reply:
        if (!response->ParseFromString(answer->reply))
            return grpc::Status(grpc::StatusCode::INTERNAL, "the scripted reply of " + method + " does not parse");
        return grpc::Status::OK;
    case KeyAnswer::Kind::failure:
        return grpc::Status(static_cast<grpc::StatusCode>(answer->code), answer->message);
    case KeyAnswer::Kind::ownWork:
    case KeyAnswer::Kind::omit:
        break;
    }
    return std::nullopt;
}

}  // namespace kaliro::devcore
