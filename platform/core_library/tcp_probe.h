#pragma once

#include <cstdint>
#include <string>

namespace kaliro::devcore {

struct ProbeResult {
    uint32_t milliseconds = 0;  // at least 1 on success
    std::string peerAddress;    // the address that answered
};

// Opens a TCP connection to host:port and times it. Throws std::runtime_error with
// the reason when the name does not resolve or no address accepts within the timeout.
// A run's connection log records it as a connection through `outboundTag`.
ProbeResult probeTcp(const std::string& host, uint32_t port, int timeoutMs = 5000, const std::string& outboundTag = "direct");

}  // namespace kaliro::devcore
