/*
 * Builds the two in-memory rows that the rule form puts first in its pickers and compares choices
 * against.
 */
#include "app/routing/control/rule_targets.h"

#include "app/routing/rules/built_in_rules.h"

namespace kaliro::routing {

const store::OutboundHandler& directPseudoNode()
{
    static const store::OutboundHandler node = [] {
        store::HandlerConfig config;
        config.mutable_outbound()->set_tag("直连");
        store::OutboundHandler row(std::move(config));
        // The form recognises the direct choice by this id and stores kDirectOutboundTag in its
        // place.
        row.id = -1;
        return row;
    }();
    return node;
}

const store::HandlerSelector& proxySelectorPlaceholder()
{
    static const store::HandlerSelector selector = [] {
        store::HandlerSelector row;
        // Same text as the tag a rule stores for the default selector.
        row.name = QString::fromUtf8(kProxySelectorTag);
        row.config = store::SelectorConfig();
        return row;
    }();
    return selector;
}

}  // namespace kaliro::routing
