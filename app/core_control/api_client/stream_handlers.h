#pragma once

#include <exception>
#include <functional>

namespace kaliro::core_control {

// What a server-streaming call reports, on its context's thread. Apart from
// ServerStream so that interfaces can take it without including gRPC.
template <typename Response>
struct StreamHandlers {
    std::function<void(const Response&)> onMessage;
    std::function<void(const std::exception_ptr&)> onError;  // the call failed (GrpcError), or could not open
    std::function<void()> onDone;                            // the server ended the call
};

}  // namespace kaliro::core_control
