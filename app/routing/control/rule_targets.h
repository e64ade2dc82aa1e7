#pragma once

#include "app/store/rows.h"

namespace kaliro::routing {

// "Go direct" in the rule form's node picker: a row only in memory, id -1, whose
// outbound tag "直连" is its name. Made once, on first use.
const store::OutboundHandler& directPseudoNode();

// The default proxy selector "代理" in the selector picker: a row only in memory with
// an empty configuration. Made once, on first use.
const store::HandlerSelector& proxySelectorPlaceholder();

}  // namespace kaliro::routing
