#pragma once

#include "zuel/clientgrpc.pb.h"

#include <string_view>

namespace kaliro::core_messages {

// The tag of the inbound that shares the proxy with the local network.
inline constexpr std::string_view kProxyShareInboundTag = "proxyShare";

// Removes the proxy-share inbound: the only inbound the application ever removes.
zuel::clientgrpc::RemoveInboundRequest makeRemoveInboundRequest();

// Switches the connection log of a running core on or off. A core starts with the
// log its configuration says; switching it on later needs this request, or the log
// stays empty until the next start.
zuel::clientgrpc::ToggleUserLogRequest makeToggleUserLogRequest(bool enable);

} // namespace kaliro::core_messages
