#pragma once

#include "host/dns_guard/dns_leak_guard.h"

#include <optional>

namespace kaliro::dns_guard {

// Linux has no filtering platform for the guard: this keeps the requested block as
// state and prints it, and blocks nothing.
class LinuxDnsLeakGuard final : public DnsLeakGuard {
public:
    void disableDNS(std::int64_t interfaceIndex) override;
    void undoDisableDNS() override;

    // The interface outside which DNS would be blocked; absent while no block is requested.
    std::optional<std::uint32_t> blockedOutsideInterface() const { return m_interface; }

private:
    std::optional<std::uint32_t> m_interface;
};

}  // namespace kaliro::dns_guard
