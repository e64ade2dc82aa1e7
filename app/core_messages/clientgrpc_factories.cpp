/*
 * Builds the request messages for a running core, one with the fixed proxy-share tag and one with
 * the caller's switch; sending them is left to the caller.
 */
#include "app/core_messages/clientgrpc_factories.h"

#include <string>

namespace kaliro::core_messages {

zuel::clientgrpc::RemoveInboundRequest makeRemoveInboundRequest()
{
    zuel::clientgrpc::RemoveInboundRequest request;
    request.set_tag(std::string(kProxyShareInboundTag));
    return request;
}

zuel::clientgrpc::ToggleUserLogRequest makeToggleUserLogRequest(bool enable)
{
    zuel::clientgrpc::ToggleUserLogRequest request;
    request.set_enable(enable);
    return request;
}

} // namespace kaliro::core_messages
