/*
 * Plays the filtering platform in memory. Calls that return a code first ask failure() for a
 * planned error; a session's objects stay in m_sessions until its handle is closed, for tests to
 * read. Wrong use of handles, transactions or app ids shows up as a failed expectation, not as a
 * returned code.
 */
#include "host/tests/recording_filtering_engine.h"

#include <gtest/gtest.h>

namespace kaliro::host::testing {

std::uint32_t RecordingFilteringEngine::failure(Call call)
{
    const auto found = m_failures.find(call);
    // The count falls with each call of that kind: planned for occurrence 2, the first call leaves
    // 1 and succeeds, the second reaches 0 and fails. The entry is then erased, so a plan fires
    // once.
    if (found == m_failures.end() || --found->second.occurrence > 0)
        return 0;
    // Read before the erase, which invalidates the iterator.
    const std::uint32_t code = found->second.code;
    m_failures.erase(found);
    return code;
}

RecordingFilteringEngine::Session& RecordingFilteringEngine::session(Handle engine)
{
    const auto found = m_sessions.find(engine);
    // A call on a closed or unknown handle is the guard's fault, not the platform's.
    EXPECT_NE(found, m_sessions.end()) << "call on a handle that is not open";
    // The caller needs some session to refer to, so a wrong handle gets one under the null key,
    // which engineOpen does not hand out because handles count up from 1.
    return found != m_sessions.end() ? found->second : m_sessions[nullptr];
}

std::wstring RecordingFilteringEngine::appIdPath(kaliro::dns_guard::FilteringAppId id) const
{
    // Ids are matched by address, not by text, so two ids for the same file stay distinct.
    for (const std::wstring& path : m_appIds) {
        if (&path == id.blob)
            return path;
    }
    return {};
}

std::uint32_t RecordingFilteringEngine::engineOpen(const kaliro::dns_guard::SessionRecord& record, Handle& engine)
{
    if (const std::uint32_t code = failure(Call::engineOpen))
        return code;
    engine = reinterpret_cast<Handle>(m_nextHandle++);
    m_sessions[engine].record = record;
    return 0;
}

std::uint32_t RecordingFilteringEngine::engineClose(Handle engine)
{
    // A failing close still ends the session, as the platform does with a dead handle.
    const std::uint32_t code = failure(Call::engineClose);
    EXPECT_EQ(m_sessions.erase(engine), 1u) << "closing a handle that is not open";
    return code;
}

std::uint32_t RecordingFilteringEngine::transactionBegin(Handle engine)
{
    if (const std::uint32_t code = failure(Call::transactionBegin))
        return code;
    session(engine).inTransaction = true;
    return 0;
}

std::uint32_t RecordingFilteringEngine::transactionCommit(Handle engine)
{
    if (const std::uint32_t code = failure(Call::transactionCommit))
        return code;
    Session& open = session(engine);
    EXPECT_TRUE(open.inTransaction) << "commit without a transaction";
    open.inTransaction = false;
    // Objects enter the session as they are added, before the commit; this flag is what tells a
    // finished block from a partial one.
    open.committed = true;
    return 0;
}

std::uint32_t RecordingFilteringEngine::providerAdd(Handle engine, const kaliro::dns_guard::ProviderRecord& provider)
{
    if (const std::uint32_t code = failure(Call::providerAdd))
        return code;
    session(engine).providers.push_back(provider);
    return 0;
}

std::uint32_t RecordingFilteringEngine::subLayerAdd(Handle engine, const kaliro::dns_guard::SublayerRecord& sublayer)
{
    if (const std::uint32_t code = failure(Call::subLayerAdd))
        return code;
    session(engine).sublayers.push_back(sublayer);
    return 0;
}

std::uint32_t RecordingFilteringEngine::getAppIdFromFileName(const std::wstring& fileName, kaliro::dns_guard::FilteringAppId& appId)
{
    if (const std::uint32_t code = failure(Call::getAppIdFromFileName))
        return code;
    // A deque keeps its elements in place when it grows at the end, so the address handed out
    // stays valid. Nothing is removed, so a freed id can still be traced to its path.
    m_appIds.push_back(fileName);
    appId.blob = &m_appIds.back();
    return 0;
}

void RecordingFilteringEngine::freeAppId(kaliro::dns_guard::FilteringAppId appId)
{
    EXPECT_FALSE(appIdPath(appId).empty()) << "freeing an app id this engine did not make";
    ++m_freed;
}

std::uint32_t RecordingFilteringEngine::filterAdd(Handle engine, const kaliro::dns_guard::FilterRecord& filter)
{
    if (const std::uint32_t code = failure(Call::filterAdd))
        return code;
    session(engine).filters.push_back(filter);
    return 0;
}

std::string RecordingFilteringEngine::formatSystemMessage(std::uint32_t code)
{
    switch (code) {
    case kAccessDenied:
        return "Access is denied.\r\n";
    case kTimeout:
        return "The operation timed out.\r\n";
    default:
        return {};
    }
}

}  // namespace kaliro::host::testing
