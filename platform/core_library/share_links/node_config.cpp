/*
 * Builds the outbound entry that link decoders return, leaving its transport unset for those that
 * need one.
 */
#include "platform/core_library/share_links/node_config.h"

namespace kaliro::devcore {

zuel::OutboundHandlerConfig nodeConfig(const std::string& name, const std::string& address, uint32_t port,
                                       const google::protobuf::Message& settings)
{
    zuel::OutboundHandlerConfig config;
    // The host comes without brackets, so ::1 with port 443 gives the tag "::1:443".
    config.set_tag(name.empty() ? address + ":" + std::to_string(port) : name);
    config.set_address(address);
    auto* range = config.add_ports();
    range->set_from(port);
    range->set_to(port);
    config.mutable_protocol()->PackFrom(settings);
    return config;
}

}  // namespace kaliro::devcore
