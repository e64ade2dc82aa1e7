#include "host/channels/windows_host_api_impl.h"

#include "plugins/elvo_windows/process_elevation.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace zuel {

namespace {

// A runtime error of the guard becomes the error whose code is its text.
template <typename Call>
kaliro::embedding::ChannelStatus guardStatus(Call call)
{
    try {
        call();
    } catch (const std::runtime_error& e) {
        return ChannelError(e.what());
    }
    return std::nullopt;
}

}  // namespace

WindowsHostApiImpl::WindowsHostApiImpl(std::unique_ptr<kaliro::dns_guard::DnsLeakGuard> guard, ElevationQuery elevation)
    : m_guard(std::move(guard)), m_elevation(elevation ? std::move(elevation) : kaliro::processIsElevated)
{
}

kaliro::embedding::ChannelStatus WindowsHostApiImpl::disableDNS(std::int64_t interfaceIndex)
{
    // An interface index is 32 bits wide: a larger one would silently name another interface.
    if (interfaceIndex < 0 || interfaceIndex > std::numeric_limits<std::uint32_t>::max())
        return ChannelError("invalid-argument", "Invalid interface index: " + std::to_string(interfaceIndex), nullptr);
    return guardStatus([&] { m_guard->disableDNS(interfaceIndex); });
}

kaliro::embedding::ChannelStatus WindowsHostApiImpl::undoDisableDNS()
{
    return guardStatus([&] { m_guard->undoDisableDNS(); });
}

kaliro::embedding::ChannelResult<bool> WindowsHostApiImpl::isRunningAsAdmin()
{
    return m_elevation();
}

}  // namespace zuel
