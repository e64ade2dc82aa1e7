#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace kaliro::devcore {

// How a method answers for one key of its request: the first hop's address for
// Api.HandlerUsable and the RttTests, an IP for Api.GeoIP, a handler's tag for
// Api.SpeedTest. Tests script these to fix each node's outcome without a server of
// its own.
struct KeyAnswer {
    // ownWork: the method's own work after the delay; omit: a stream sends nothing
    // for the key, a list reply ends before it.
    enum class Kind { ownWork, reply, failure, omit };
    Kind kind = Kind::ownWork;
    // reply: the method's serialized response (for Api.GeoIP the country text).
    std::string reply;
    int code = 0;  // failure: the gRPC status code and message
    std::string message;
    std::chrono::milliseconds delay{0};  // waited before answering
};

class KeyScript {
public:
    static KeyScript& instance();

    void script(const std::string& method, const std::string& key, KeyAnswer answer);
    // What is scripted for the key; the delay has already been waited when this returns.
    std::optional<KeyAnswer> answer(const std::string& method, const std::string& key) const;
    void reset();

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, std::string>, KeyAnswer> m_answers;
};

}  // namespace kaliro::devcore
