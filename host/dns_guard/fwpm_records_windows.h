#pragma once

// The filtering platform's FWPM_* records of the guard's portable records. Each holds the
// storage its record's pointers point into, so it is neither copied nor moved.
#include "host/dns_guard/filtering_platform_windows.h"
#include "host/dns_guard/filtering_records.h"

#include <string>
#include <vector>

namespace kaliro::dns_guard {

GUID toGuid(const FilteringGuid& key);

class FwpmSession {
public:
    explicit FwpmSession(const SessionRecord& session);
    FwpmSession(const FwpmSession&) = delete;
    FwpmSession& operator=(const FwpmSession&) = delete;
    const FWPM_SESSION0& record() const { return m_record; }

private:
    std::wstring m_name;
    FWPM_SESSION0 m_record{};
};

class FwpmProvider {
public:
    explicit FwpmProvider(const ProviderRecord& provider);
    FwpmProvider(const FwpmProvider&) = delete;
    FwpmProvider& operator=(const FwpmProvider&) = delete;
    const FWPM_PROVIDER0& record() const { return m_record; }

private:
    std::wstring m_name;
    FWPM_PROVIDER0 m_record{};
};

class FwpmSublayer {
public:
    explicit FwpmSublayer(const SublayerRecord& sublayer);
    FwpmSublayer(const FwpmSublayer&) = delete;
    FwpmSublayer& operator=(const FwpmSublayer&) = delete;
    const FWPM_SUBLAYER0& record() const { return m_record; }

private:
    std::wstring m_name;
    GUID m_providerKey{};
    FWPM_SUBLAYER0 m_record{};
};

// The app id blob of the record's app-id condition stays the engine's; it must outlive this.
class FwpmFilter {
public:
    explicit FwpmFilter(const FilterRecord& filter);
    FwpmFilter(const FwpmFilter&) = delete;
    FwpmFilter& operator=(const FwpmFilter&) = delete;
    const FWPM_FILTER0& record() const { return m_record; }

private:
    std::wstring m_name;
    std::wstring m_description;
    GUID m_providerKey{};
    std::vector<FWPM_FILTER_CONDITION0> m_conditions;
    FWPM_FILTER0 m_record{};
};

}  // namespace kaliro::dns_guard
