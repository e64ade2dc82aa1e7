/*
 * Answers channel calls by passing DNS changes to the guard and the administrator question to a
 * replaceable query; an empty status means success.
 */
#include "host/windows_host_api_impl.h"

#include "plugins/elvo_windows/process_elevation.h"

#include <stdexcept>

namespace zuel {

// An empty query falls back to the real process check, so m_elevation can be called without a
// test.
WindowsHostApiImpl::WindowsHostApiImpl(std::unique_ptr<DnsLeakGuard> guard, ElevationQuery elevation)
    : m_guard(std::move(guard)), m_elevation(elevation ? std::move(elevation) : kaliro::processIsElevated)
{
}

kaliro::embedding::ChannelStatus WindowsHostApiImpl::disableDNS(std::int64_t interfaceIndex)
{
    try {
        m_guard->disableDNS(interfaceIndex);
    } catch (const std::runtime_error& e) {
        // The exception's text becomes the error the caller receives.
        return ChannelError(e.what());
    }
    return std::nullopt;
}

kaliro::embedding::ChannelStatus WindowsHostApiImpl::undoDisableDNS()
{
    m_guard->undoDisableDNS();
    return std::nullopt;
}

kaliro::embedding::ChannelResult<bool> WindowsHostApiImpl::isRunningAsAdmin()
{
    return m_elevation();
}

}  // namespace zuel
