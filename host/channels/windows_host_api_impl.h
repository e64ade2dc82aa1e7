#pragma once

#include "host/dns_guard/dns_leak_guard.h"
#include "host/channels/windows_host_api.h"

#include <functional>
#include <memory>

namespace zuel {

// The host's answers: the DNS-leak guard for the block, the process token (on Linux the
// effective user) for the elevation check.
class WindowsHostApiImpl final : public WindowsHostApi {
public:
    using ElevationQuery = std::function<bool()>;

    // The elevation query is the process's own unless a test gives another.
    explicit WindowsHostApiImpl(std::unique_ptr<kaliro::dns_guard::DnsLeakGuard> guard, ElevationQuery elevation = {});

    // A runtime error of the guard becomes the error whose code is its text. An index
    // outside 0 to 4294967295 is refused before the guard is touched.
    kaliro::embedding::ChannelStatus disableDNS(std::int64_t interfaceIndex) override;
    // A failure to end the block is reported the same way.
    kaliro::embedding::ChannelStatus undoDisableDNS() override;
    kaliro::embedding::ChannelResult<bool> isRunningAsAdmin() override;

    kaliro::dns_guard::DnsLeakGuard& guard() { return *m_guard; }

private:
    std::unique_ptr<kaliro::dns_guard::DnsLeakGuard> m_guard;
    ElevationQuery m_elevation;
};

}  // namespace zuel
