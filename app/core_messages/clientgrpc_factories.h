#pragma once

#include "zuel/clientgrpc.pb.h"

#include <string_view>

namespace kaliro::core_messages {

// The tag of the inbound that shares the proxy with the local network.
inline constexpr std::string_view kProxyShareInboundTag = "proxyShare";

// Removes the proxy-share inbound: the only inbound the application ever removes.
zuel::clientgrpc::RemoveInboundRequest makeRemoveInboundRequest();

// Switches the connection log off; the core is never asked to switch it on, it
// does so at start when its configuration says so.
zuel::clientgrpc::ToggleUserLogRequest makeToggleUserLogRequest();

} // namespace kaliro::core_messages
