#include "app/nodes/editor/node_rows.h"

namespace kaliro::nodes::editor {

store::OutboundHandler newNodeRow(const zuel::OutboundHandlerConfig& config)
{
    zuel::HandlerConfig handler;
    *handler.mutable_outbound() = config;
    return store::OutboundHandler(std::move(handler));
}

store::OutboundHandler editedNodeRow(const store::OutboundHandler& edited, const zuel::OutboundHandlerConfig& config)
{
    store::OutboundHandler row = newNodeRow(config);
    row.id = edited.id;
    row.selected = edited.selected;
    row.subId = edited.subId;
    return row;
}

}  // namespace kaliro::nodes::editor
