/*
 * Lets a test steer and observe calls from another thread. Each call passes through `enter`, which
 * records it, blocks while its method is held, then takes a scripted failure. One mutex guards all
 * the maps, and one condition variable serves the waiters of all methods.
 */
#include "platform/core_library/call_script.h"

namespace kaliro::devcore {

CallScript& CallScript::instance()
{
    static CallScript* script = new CallScript;  // server threads may still use it at exit
    return *script;
}

std::optional<ScriptedFailure> CallScript::enter(const std::string& method, const std::string& request)
{
    std::unique_lock lock(m_mutex);
    ++m_counts[method];
    m_lastRequests[method] = request;
    if (m_held[method]) {
        ++m_waiting[method];
        // Waiting gives up the mutex, so `release`, `reset` and `failNext` can run meanwhile. The
        // failure is looked up afterwards, so one scripted during the hold still applies.
        m_released.wait(lock, [&] { return !m_held[method]; });
        --m_waiting[method];
    }
    auto it = m_failures.find(method);
    if (it == m_failures.end())
        return std::nullopt;
    ScriptedFailure failure = it->second.failure;
    // With `times` 2, the count goes 2, 1, 0 and the third call succeeds. A negative count is
    // never lowered.
    if (it->second.remaining > 0 && --it->second.remaining == 0)
        m_failures.erase(it);
    return failure;
}

void CallScript::failNext(const std::string& method, ScriptedFailure failure, int32_t times)
{
    std::lock_guard lock(m_mutex);
    if (times == 0)
        m_failures.erase(method);
    else
        m_failures[method] = {std::move(failure), times};
}

void CallScript::hold(const std::string& method)
{
    std::lock_guard lock(m_mutex);
    m_held[method] = true;
}

void CallScript::release(const std::string& method)
{
    {
        std::lock_guard lock(m_mutex);
        m_held[method] = false;
    }
    // Wakes all waiters, since they may belong to different methods; each rechecks its own flag.
    m_released.notify_all();
}

int32_t CallScript::callCount(const std::string& method) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_counts.find(method);
    return it == m_counts.end() ? 0 : it->second;
}

int32_t CallScript::heldCalls(const std::string& method) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_waiting.find(method);
    return it == m_waiting.end() ? 0 : it->second;
}

std::optional<std::string> CallScript::lastRequest(const std::string& method) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_lastRequests.find(method);
    // No record differs from a recorded empty request.
    if (it == m_lastRequests.end())
        return std::nullopt;
    return it->second;
}

void CallScript::reset()
{
    {
        std::lock_guard lock(m_mutex);
        m_failures.clear();
        m_held.clear();
        m_counts.clear();
        m_lastRequests.clear();
    }
    m_released.notify_all();
}

}  // namespace kaliro::devcore
