// Windows only: the DNS-leak guard's calls on fwpuclnt. Pure Win32.
#include "host/dns_guard/filtering_engine_windows.h"

#include "host/dns_guard/fwpm_records_windows.h"
#include "host/windows/utf8_windows.h"

#include <vector>

namespace kaliro::dns_guard {

// The guard compares against the portable constant without including the Windows headers, so the
// build stops here if it ever differs from the SDK's value.
static_assert(kFilteringAlreadyExists == static_cast<std::uint32_t>(FWP_E_ALREADY_EXISTS));

namespace {

// Each call that takes a record builds its FWPM form as a local, so the strings and keys it points
// to stay alive until the platform call returns. Result codes go back unchanged for the guard to
// judge.
class WindowsFilteringEngine final : public FilteringEngine {
public:
    std::uint32_t engineOpen(const SessionRecord& session, Handle& engine) override
    {
        const FwpmSession record(session);
        return FwpmEngineOpen0(nullptr, RPC_C_AUTHN_DEFAULT, nullptr, &record.record(), &engine);
    }
    std::uint32_t engineClose(Handle engine) override { return FwpmEngineClose0(engine); }
    std::uint32_t transactionBegin(Handle engine) override { return FwpmTransactionBegin0(engine, 0); }
    std::uint32_t transactionCommit(Handle engine) override { return FwpmTransactionCommit0(engine); }
    std::uint32_t providerAdd(Handle engine, const ProviderRecord& provider) override
    {
        const FwpmProvider record(provider);
        return FwpmProviderAdd0(engine, &record.record(), nullptr);
    }
    std::uint32_t subLayerAdd(Handle engine, const SublayerRecord& sublayer) override
    {
        const FwpmSublayer record(sublayer);
        return FwpmSubLayerAdd0(engine, &record.record(), nullptr);
    }
    // On success the platform allocates the blob; the caller owes it to freeAppId, but only after
    // the last filter using it has been added.
    std::uint32_t getAppIdFromFileName(const std::wstring& fileName, FilteringAppId& appId) override
    {
        FWP_BYTE_BLOB* blob = nullptr;
        const DWORD code = FwpmGetAppIdFromFileName0(fileName.c_str(), &blob);
        appId.blob = blob;
        return code;
    }
    void freeAppId(FilteringAppId appId) override
    {
        // FwpmFreeMemory0 nulls the pointer it is given, which here is a by-value copy: the
        // caller's id keeps the old address and must not be used or freed again.
        if (appId.blob)
            FwpmFreeMemory0(&appId.blob);
    }
    std::uint32_t filterAdd(Handle engine, const FilterRecord& filter) override
    {
        const FwpmFilter record(filter);
        return FwpmFilterAdd0(engine, &record.record(), nullptr, nullptr);
    }
    // The qualified name selects the free function; unqualified, the call would find this member
    // and recurse without end.
    std::string formatSystemMessage(std::uint32_t code) override { return kaliro::dns_guard::formatSystemMessage(code); }
    std::wstring executablePath() override { return getExecutablePath(); }
};

}  // namespace

std::unique_ptr<FilteringEngine> createWindowsFilteringEngine()
{
    return std::make_unique<WindowsFilteringEngine>();
}

std::string formatSystemMessage(std::uint32_t code)
{
    wchar_t* buffer = nullptr;
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    // With ALLOCATE_BUFFER the system writes the address of its own buffer through this parameter,
    // hence the cast. No arguments are passed, so IGNORE_INSERTS leaves placeholders such as %1 in
    // the text.
    if (FormatMessageW(flags, nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr) == 0)
        return {};
    std::string text = kaliro::win32host::utf8FromUtf16(buffer);
    LocalFree(buffer);
    return text;
}

std::wstring getExecutablePath()
{
    // A path longer than MAX_PATH is truncated without an error code on older systems, so
    // the buffer grows until the result is shorter than it.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        // A length equal to the buffer size means truncation. Doubling runs 260, 520, 1040 and so
        // on to 33280, the first size past this limit; if even that is too small, the path is
        // given up as empty.
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace kaliro::dns_guard
