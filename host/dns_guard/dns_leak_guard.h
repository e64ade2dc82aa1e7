#pragma once

#include <cstdint>

namespace kaliro::dns_guard {

// Blocks port-53 traffic of every other program outside one network interface (the
// tunnel's). On Windows this is the filtering-platform guard; elsewhere a stand-in.
class DnsLeakGuard {
public:
    virtual ~DnsLeakGuard() = default;
    // Ends any earlier block and puts a new one in force outside `interfaceIndex` (0 to
    // 4294967295). Throws std::runtime_error with the failure's text; after a failure
    // no block is in force.
    virtual void disableDNS(std::int64_t interfaceIndex) = 0;
    // Lifts the block, if any. Throws std::runtime_error with the failure's text when the
    // platform could not end it; the guard is inactive afterwards either way.
    virtual void undoDisableDNS() = 0;
};

}  // namespace kaliro::dns_guard
