#pragma once

#include "host/dns_guard/filtering_records.h"

#include <cstdint>
#include <string>

namespace kaliro::dns_guard {

// The filtering platform's management calls the DNS-leak guard makes, one for one (the
// Fwpm*0 functions); each returns the call's result code, 0 for success. On Windows this
// is fwpuclnt; the tests give a recording stand-in.
class FilteringEngine {
public:
    using Handle = void*;

    virtual ~FilteringEngine() = default;

    virtual std::uint32_t engineOpen(const SessionRecord& session, Handle& engine) = 0;
    virtual std::uint32_t engineClose(Handle engine) = 0;
    virtual std::uint32_t transactionBegin(Handle engine) = 0;
    virtual std::uint32_t transactionCommit(Handle engine) = 0;
    virtual std::uint32_t providerAdd(Handle engine, const ProviderRecord& provider) = 0;
    virtual std::uint32_t subLayerAdd(Handle engine, const SublayerRecord& sublayer) = 0;
    virtual std::uint32_t getAppIdFromFileName(const std::wstring& fileName, FilteringAppId& appId) = 0;
    virtual void freeAppId(FilteringAppId appId) = 0;
    virtual std::uint32_t filterAdd(Handle engine, const FilterRecord& filter) = 0;

    // The system's text for a result code, with its own line end; empty when it has none.
    virtual std::string formatSystemMessage(std::uint32_t code) = 0;
    // The program's own executable file.
    virtual std::wstring executablePath() = 0;
};

// FWP_E_ALREADY_EXISTS: an object with that key is there already.
inline constexpr std::uint32_t kFilteringAlreadyExists = 0x80320009;

}  // namespace kaliro::dns_guard
