#pragma once

#include "app/core_control/config/config_environment.h"
#include "app/base/preference_store.h"

#include "zuel/config.pb.h"

#include <optional>

namespace kaliro::core_control {

// The ports of the core that runs now. A rebuild while it runs keeps them, so that
// the stored configuration goes on describing the running core.
struct RunningCorePorts {
    quint32 grpcPort = 0;
    std::optional<quint32> socksPort;  // of the "socks" inbound, when it has one
    std::optional<quint32> httpPort;   // of the "http" inbound, when it has one

    static RunningCorePorts of(const zuel::ElvoConfig& running);
};

// A stored port as the core takes it; outside 1 to 65535 the build fails with a
// message that names the setting.
quint32 checkedPort(qint64 port, const QString& setting);

// "socks" and "http" on 127.0.0.1 in system-proxy mode, then the LAN proxy share
// when it is on.
zuel::InboundManagerConfig buildInbounds(const PreferenceStore& prefs, ConfigEnvironment& environment,
                                         const std::optional<RunningCorePorts>& running);

// The TUN block in TUN mode (the driver must be in place before it is used).
std::optional<zuel::TunConfig> buildTunSection(const PreferenceStore& prefs, const QString& wintunDirectory);
bool wantsTun(const PreferenceStore& prefs);

std::optional<zuel::WfpConfig> buildWfp(const PreferenceStore& prefs);

}  // namespace kaliro::core_control
