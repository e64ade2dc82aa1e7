#include "host/dns_guard/wfp_dns_leak_guard.h"

#include "host/dns_guard/dns_guard_records.h"

#include <cstdio>
#include <stdexcept>

namespace kaliro::dns_guard {

namespace {

// The error text is the call's name followed directly by the system's text for its code.
[[noreturn]] void fail(FilteringEngine& engine, const char* call, std::uint32_t code)
{
    throw std::runtime_error(call + engine.formatSystemMessage(code));
}

bool addedOrThere(std::uint32_t code)
{
    return code == 0 || code == kFilteringAlreadyExists;
}

}  // namespace

FilteringEngine::Handle openWfpEngine(FilteringEngine& engine, const SessionRecord& session, const ProviderRecord& provider,
                                      const SublayerRecord& sublayer)
{
    FilteringEngine::Handle handle = nullptr;
    if (const std::uint32_t code = engine.engineOpen(session, handle); code != 0)
        fail(engine, "FwpmEngineOpen0", code);
    // Closing the session also ends its open transaction and drops what it added.
    auto failClosing = [&](const char* call, std::uint32_t code) {
        engine.engineClose(handle);
        fail(engine, call, code);
    };
    if (const std::uint32_t code = engine.transactionBegin(handle); code != 0)
        failClosing("FwpmTransactionBegin0", code);
    if (const std::uint32_t code = engine.providerAdd(handle, provider); !addedOrThere(code))
        failClosing("FwpmProviderAdd0", code);
    if (const std::uint32_t code = engine.subLayerAdd(handle, sublayer); !addedOrThere(code))
        failClosing("FwpmSubLayerAdd0", code);
    if (const std::uint32_t code = engine.transactionCommit(handle); code != 0)
        failClosing("FwpmTransactionCommit0", code);
    return handle;
}

WfpDnsLeakGuard::WfpDnsLeakGuard(std::unique_ptr<FilteringEngine> engine) : m_engine(std::move(engine)) {}

void WfpDnsLeakGuard::closeSession()
{
    // A close that fails while a new block replaces the old one leaves nothing to act on:
    // the new session is opened regardless.
    if (m_session)
        m_engine->engineClose(*m_session);
    m_session.reset();
}

void WfpDnsLeakGuard::disableDNS(std::int64_t interfaceIndex)
{
    closeSession();
    FilteringEngine& engine = *m_engine;
    const FilteringEngine::Handle handle = openWfpEngine(engine, dnsGuardSession(), dnsGuardProvider(), dnsGuardSublayer());

    std::printf("GetCurrentProcessAppId\n");
    const std::wstring path = engine.executablePath();
    FilteringAppId appId;
    const std::uint32_t appIdCode = engine.getAppIdFromFileName(path, appId);
    std::printf("App ID path: %ls\n", path.c_str());
    std::fflush(stdout);
    // Without its own app id the filters would block the program's own DNS too.
    if (appIdCode != 0) {
        engine.engineClose(handle);
        fail(engine, "FwpmGetAppIdFromFileName0", appIdCode);
    }

    const auto index = static_cast<std::uint32_t>(interfaceIndex);
    std::uint32_t code = engine.filterAdd(handle, dnsGuardFilter(FilteringLayer::aleAuthConnectV4, appId, index));
    if (code == 0)
        code = engine.filterAdd(handle, dnsGuardFilter(FilteringLayer::aleAuthConnectV6, appId, index));
    engine.freeAppId(appId);
    if (code != 0) {
        engine.engineClose(handle);
        fail(engine, "FwpmFilterAdd0", code);
    }
    m_session = handle;
}

void WfpDnsLeakGuard::undoDisableDNS()
{
    if (!m_session)
        return;
    const FilteringEngine::Handle handle = *m_session;
    m_session.reset();
    if (const std::uint32_t code = m_engine->engineClose(handle); code != 0)
        fail(*m_engine, "FwpmEngineClose0", code);
}

}  // namespace kaliro::dns_guard
