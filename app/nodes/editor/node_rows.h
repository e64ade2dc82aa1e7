#pragma once

#include "app/store/rows.h"

#include "zuel/handler.pb.h"

namespace kaliro::nodes::editor {

// A node made in the editor: id 0, no subscription, no test results.
store::OutboundHandler newNodeRow(const zuel::OutboundHandlerConfig& config);

// The edited node saved back over its row: the id, selection and subscription
// stay, the test results and the country start again empty.
store::OutboundHandler editedNodeRow(const store::OutboundHandler& edited, const zuel::OutboundHandlerConfig& config);

// A chain made in the chain editor: a new node like newNodeRow.
store::OutboundHandler newChainRow(const zuel::ChainHandlerConfig& chain);

// The edited chain saved back over its row: the id and selection stay; its
// subscription link, test results and country go.
store::OutboundHandler editedChainRow(const store::OutboundHandler& edited, const zuel::ChainHandlerConfig& chain);

}  // namespace kaliro::nodes::editor
