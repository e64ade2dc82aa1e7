#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kaliro::devcore {

// What tests have scripted for a method, and what the library saw of it. Methods
// are named as the export ("StartApiServer") or as service and method
// ("Api.RttTest", "ClientService.ChangeSelector").
struct ScriptedFailure {
    int code = 0;  // gRPC status code; ignored for exports
    std::string message;
};

class CallScript {
public:
    static CallScript& instance();

    // Records the call and its request, waits while the method is held, and
    // returns the failure scripted for this call, if any.
    std::optional<ScriptedFailure> enter(const std::string& method, const std::string& request = {});

    void failNext(const std::string& method, ScriptedFailure failure, int32_t times);
    void hold(const std::string& method);
    void release(const std::string& method);
    int32_t callCount(const std::string& method) const;
    // How many calls of `method` are waiting on a hold right now.
    int32_t heldCalls(const std::string& method) const;
    std::optional<std::string> lastRequest(const std::string& method) const;
    // Forgets every script and record and lets held calls go on.
    void reset();

private:
    struct Failure {
        ScriptedFailure failure;
        int32_t remaining;  // below 0: every call
    };
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::map<std::string, Failure> m_failures;
    std::map<std::string, bool> m_held;
    std::map<std::string, int32_t> m_counts;
    std::map<std::string, int32_t> m_waiting;  // kept by the waiters themselves, across resets
    std::map<std::string, std::string> m_lastRequests;
};

}  // namespace kaliro::devcore
