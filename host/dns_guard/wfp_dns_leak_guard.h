#pragma once

#include "host/dns_guard/dns_leak_guard.h"
#include "host/dns_guard/filtering_engine.h"
#include "host/dns_guard/filtering_records.h"

#include <memory>
#include <optional>
#include <string>

namespace kaliro::dns_guard {

// The DNS-leak guard on the filtering platform: one dynamic session holding a provider, a
// sublayer and two filters (IPv4 and IPv6 connect authorisation) that block port 53 of
// every other program outside the tunnel's interface. The platform ends the session, and
// with it the block, when the handle is closed or the process ends however it ends.
class WfpDnsLeakGuard final : public DnsLeakGuard {
public:
    explicit WfpDnsLeakGuard(std::unique_ptr<FilteringEngine> engine);

    void disableDNS(std::int64_t interfaceIndex) override;
    // Throws std::runtime_error when closing the session failed; the handle is forgotten
    // either way.
    void undoDisableDNS() override;

    bool active() const { return m_session.has_value(); }

private:
    void closeSession();

    std::unique_ptr<FilteringEngine> m_engine;
    std::optional<FilteringEngine::Handle> m_session;
};

// Opens a new session in which the provider and the sublayer exist (either may be there
// already); throws std::runtime_error naming the failing call, with the session closed.
FilteringEngine::Handle openWfpEngine(FilteringEngine& engine, const SessionRecord& session, const ProviderRecord& provider,
                                      const SublayerRecord& sublayer);

}  // namespace kaliro::dns_guard
