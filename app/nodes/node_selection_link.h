#pragma once

#include "app/base/preference_enums.h"

namespace kaliro::nodes {

// What the home panel's node selection tells the node list: the selector mode the
// user chose, and that single-node selection now keeps only one selected node.
// The node list controller implements it; the home panel holds it without owning it.
class NodeSelectionLink {
public:
    virtual ~NodeSelectionLink() = default;
    virtual void selectorModeChanged(ProxySelectorMode mode) = 0;
    virtual void enforceSingleSelection() = 0;
};

}  // namespace kaliro::nodes
