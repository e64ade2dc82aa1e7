/*
 * Builds protocol settings for the SOCKS inbound, VLESS and Hysteria2. The QUIC builder sends its
 * four window sizes through setReceiveWindowBytes, so a fresh configuration and a change of a
 * single window follow the same rule for the paired fields.
 */
#include "app/core_messages/proxy_factories.h"

#include <utility>

namespace kaliro::core_messages {

zuel::proxy::SocksServerConfig makeSocksServerConfig(std::optional<std::string> address)
{
    zuel::proxy::SocksServerConfig config;
    if (address)
        config.set_address(std::move(*address));
    config.set_udpenabled(true);
    return config;
}

zuel::proxy::VlessClientConfig makeVlessClientConfig(const VlessOptions& options)
{
    zuel::proxy::VlessClientConfig config;
    if (options.id)
        config.set_id(*options.id);
    if (options.flow)
        config.set_flow(*options.flow);
    config.set_encryption("none");
    return config;
}

void setReceiveWindowBytes(zuel::proxy::QuicConfig& config, QuicReceiveWindow window, std::uint64_t bytes)
{
    // There is no default branch, so a compiler that checks enum switches can report a window
    // added without a case. Each case must write both fields of its pair.
    switch (window) {
    case QuicReceiveWindow::initialStream:
        config.set_initialstreamreceivewindowbytes(bytes);
        // With bytes = 8388608 the 64-bit field holds 8388608 and this one 0, whatever it held
        // before.
        config.set_initialstreamreceivewindow(0);
        break;
    case QuicReceiveWindow::maxStream:
        config.set_maxstreamreceivewindowbytes(bytes);
        config.set_maxstreamreceivewindow(0);
        break;
    case QuicReceiveWindow::initialConnection:
        config.set_initialconnectionreceivewindowbytes(bytes);
        config.set_initialconnectionreceivewindow(0);
        break;
    case QuicReceiveWindow::maxConnection:
        config.set_maxconnectionreceivewindowbytes(bytes);
        config.set_maxconnectionreceivewindow(0);
        break;
    }
}

zuel::proxy::QuicConfig makeHysteria2QuicConfig(const QuicReceiveWindows& windows)
{
    zuel::proxy::QuicConfig config;
    config.set_maxidletimeout(30);
    config.set_keepaliveperiod(10);
    config.set_disablepathmtudiscovery(false);
    // A window left at its default of 0 is still written, as 0 in both fields.
    setReceiveWindowBytes(config, QuicReceiveWindow::initialStream, windows.initialStreamReceiveWindowBytes);
    setReceiveWindowBytes(config, QuicReceiveWindow::maxStream, windows.maxStreamReceiveWindowBytes);
    setReceiveWindowBytes(config, QuicReceiveWindow::initialConnection, windows.initialConnectionReceiveWindowBytes);
    setReceiveWindowBytes(config, QuicReceiveWindow::maxConnection, windows.maxConnectionReceiveWindowBytes);
    return config;
}

} // namespace kaliro::core_messages
