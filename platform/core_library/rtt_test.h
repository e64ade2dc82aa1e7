#pragma once

#include "platform/core_library/call_gate.h"
#include "platform/core_library/tcp_probe.h"

#include <grpcpp/grpcpp.h>

#include <exception>
#include <string>

namespace kaliro::devcore {

// The RttTest of both services (their messages differ only in package): the answer
// scripted for the address, else the time a TCP connect to it takes.
template <typename Request, typename Response>
grpc::Status answerRttTest(const std::string& method, const Request& request, Response* response)
{
    if (auto scripted = scriptedAnswer(method, request.addr(), response))
        return *scripted;
    try {
        response->set_ping(probeTcp(request.addr(), request.port()).milliseconds);
    } catch (const std::exception& e) {
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, e.what());
    }
    return grpc::Status::OK;
}

}  // namespace kaliro::devcore
