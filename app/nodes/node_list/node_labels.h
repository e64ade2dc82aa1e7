#pragma once

#include "app/store/rows.h"
#include "app/store/scratch_arena.h"

#include <QString>

namespace kaliro::nodes {

// The node's display name: the tag of its outbound or chain configuration.
QString nodeName(const store::OutboundHandler& node);

// "VMess/WS/TLS", or the hop labels of a chain joined by "→"; cached on the row.
QString protocolLabel(const store::OutboundHandler& node);
// The same, worked out (when the row has no label yet) without keeping a parse of a
// configuration kept as the bytes read: see SharedMessage::peek.
QString protocolLabel(const store::OutboundHandler& node, store::ScratchArena& scratch);

// "address:port" (or the port ranges), or the hop addresses of a chain joined by "→".
QString nodeAddressText(const store::OutboundHandler& node);

// The port of a node as the node editor shows it: the ranges "a-b" ("a" when both
// ends are equal) joined by ",", else the port, else "".
QString formatPortField(const zuel::OutboundHandlerConfig& config);

}  // namespace kaliro::nodes
