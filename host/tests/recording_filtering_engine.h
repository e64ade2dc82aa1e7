#pragma once

#include "host/dns_guard/filtering_engine.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace kaliro::host::testing {

// A filtering platform that keeps each open session's objects, drops them when the
// session closes, and can fail any call with a given code.
class RecordingFilteringEngine final : public kaliro::dns_guard::FilteringEngine {
public:
    enum class Call { engineOpen, engineClose, transactionBegin, transactionCommit, providerAdd, subLayerAdd, getAppIdFromFileName, filterAdd };

    struct Session {
        kaliro::dns_guard::SessionRecord record;
        bool inTransaction = false;
        bool committed = false;
        std::vector<kaliro::dns_guard::ProviderRecord> providers;
        std::vector<kaliro::dns_guard::SublayerRecord> sublayers;
        std::vector<kaliro::dns_guard::FilterRecord> filters;
    };

    static constexpr std::uint32_t kAccessDenied = 5;
    static constexpr std::uint32_t kTimeout = 0x80320012;
    static constexpr const wchar_t* kExecutable = L"C:\\Program Files\\Kaliro\\kaliro.exe";

    // The `occurrence`-th next call of that kind (1: the very next) returns `code`.
    void failCall(Call call, std::uint32_t code, int occurrence = 1) { m_failures[call] = {code, occurrence}; }

    const std::map<Handle, Session>& openSessions() const { return m_sessions; }
    // The path an app id was made from; empty for an id this engine did not make.
    std::wstring appIdPath(kaliro::dns_guard::FilteringAppId id) const;
    int appIdsFreed() const { return m_freed; }
    int appIdsMade() const { return static_cast<int>(m_appIds.size()); }

    std::uint32_t engineOpen(const kaliro::dns_guard::SessionRecord& session, Handle& engine) override;
    std::uint32_t engineClose(Handle engine) override;
    std::uint32_t transactionBegin(Handle engine) override;
    std::uint32_t transactionCommit(Handle engine) override;
    std::uint32_t providerAdd(Handle engine, const kaliro::dns_guard::ProviderRecord& provider) override;
    std::uint32_t subLayerAdd(Handle engine, const kaliro::dns_guard::SublayerRecord& sublayer) override;
    std::uint32_t getAppIdFromFileName(const std::wstring& fileName, kaliro::dns_guard::FilteringAppId& appId) override;
    void freeAppId(kaliro::dns_guard::FilteringAppId appId) override;
    std::uint32_t filterAdd(Handle engine, const kaliro::dns_guard::FilterRecord& filter) override;
    std::string formatSystemMessage(std::uint32_t code) override;
    std::wstring executablePath() override { return kExecutable; }

private:
    struct Failure {
        std::uint32_t code = 0;
        int occurrence = 0;
    };

    // 0, or the code this call is to fail with.
    std::uint32_t failure(Call call);
    Session& session(Handle engine);

    std::map<Call, Failure> m_failures;
    std::map<Handle, Session> m_sessions;
    std::uintptr_t m_nextHandle = 1;
    std::deque<std::wstring> m_appIds;
    int m_freed = 0;
};

}  // namespace kaliro::host::testing
