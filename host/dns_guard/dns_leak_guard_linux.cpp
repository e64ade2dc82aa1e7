/*
 * Stores the requested interface index, narrowed to 32 bits, and flushes a printed line at each
 * change; lifting when nothing is stored returns without printing.
 */
#include "host/dns_guard/dns_leak_guard_linux.h"

#include <cstdio>

namespace kaliro::dns_guard {

void LinuxDnsLeakGuard::disableDNS(std::int64_t interfaceIndex)
{
    m_interface = static_cast<std::uint32_t>(interfaceIndex);
    std::printf("DNS block requested outside interface %u (not enforced on Linux)\n", *m_interface);
    std::fflush(stdout);
}

void LinuxDnsLeakGuard::undoDisableDNS()
{
    if (!m_interface)
        return;
    m_interface.reset();
    std::printf("DNS block lifted\n");
    std::fflush(stdout);
}

}  // namespace kaliro::dns_guard
