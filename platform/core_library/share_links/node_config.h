#pragma once

#include "zuel/handler.pb.h"

#include <google/protobuf/message.h>

#include <string>

namespace kaliro::devcore {

// A node as the node editor stores it: the name (the address and port when the link
// names none), the address, the port as the range from it to itself, and the
// protocol settings packed as Any.
zuel::OutboundHandlerConfig nodeConfig(const std::string& name, const std::string& address, uint32_t port,
                                       const google::protobuf::Message& settings);

}  // namespace kaliro::devcore
