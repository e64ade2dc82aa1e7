#pragma once

#include <QList>

#include <chrono>
#include <exception>
#include <functional>

namespace kaliro {
class SingleShotTimer;
}

namespace kaliro::core_control {

// What a server-streaming call reports, on its context's thread. Apart from
// ServerStream so that interfaces can take it without including gRPC.
template <typename Response>
struct StreamHandlers {
    std::function<void(const Response&)> onMessage;
    std::function<void(const std::exception_ptr&)> onError;  // the call failed (GrpcError), or could not open
    std::function<void()> onDone;                            // the server ended the call
};

// What a paced server stream reports: the records of one tick in one call, then its end.
template <typename Response>
struct BatchedStreamHandlers {
    std::function<void(QList<Response>)> onMessages;
    std::function<void(const std::exception_ptr&)> onError;
    std::function<void()> onDone;
};

// A paced stream's tick: its records are handed over together when `timer`, of the
// context's thread, has run `every` from the first record that found the inbox empty.
struct StreamPace {
    SingleShotTimer& timer;
    std::chrono::milliseconds every;
};

}  // namespace kaliro::core_control
