/*
 * Wraps node and chain configs into store rows. A new row is built from the config alone; an
 * edited row is built the same way and then takes over the few fields of the old row that must
 * survive.
 */
#include "app/nodes/editor/node_rows.h"

namespace kaliro::nodes::editor {

namespace {

// A new row saved over the edited one: it keeps the id and the selection.
store::OutboundHandler over(const store::OutboundHandler& edited, store::OutboundHandler row)
{
    // Fields not copied here keep what the new row was constructed with, so a field that should
    // survive an edit has to be added here or in the caller.
    row.id = edited.id;
    row.selected = edited.selected;
    return row;
}

}  // namespace

store::OutboundHandler newNodeRow(const zuel::OutboundHandlerConfig& config)
{
    zuel::HandlerConfig handler;
    *handler.mutable_outbound() = config;
    return store::OutboundHandler(std::move(handler));
}

store::OutboundHandler editedNodeRow(const store::OutboundHandler& edited, const zuel::OutboundHandlerConfig& config)
{
    store::OutboundHandler row = over(edited, newNodeRow(config));
    // Copied here and not in over(), because an edited chain shares that helper and drops its
    // subscription link.
    row.subId = edited.subId;
    return row;
}

store::OutboundHandler newChainRow(const zuel::ChainHandlerConfig& chain)
{
    zuel::HandlerConfig handler;
    *handler.mutable_chain() = chain;
    return store::OutboundHandler(std::move(handler));
}

store::OutboundHandler editedChainRow(const store::OutboundHandler& edited, const zuel::ChainHandlerConfig& chain)
{
    return over(edited, newChainRow(chain));
}

}  // namespace kaliro::nodes::editor
