#include "app/routing/control/router_rule_edits.h"

namespace kaliro::routing {

void insertRuleAtTop(zuel::RouterConfig& config, zuel::RuleConfig rule)
{
    auto* rules = config.mutable_rules();
    *rules->Add() = std::move(rule);
    for (int i = rules->size() - 1; i > 0; --i)
        rules->SwapElements(i, i - 1);
}

void removeRule(zuel::RouterConfig& config, int position)
{
    auto* rules = config.mutable_rules();
    if (position < 0 || position >= rules->size())
        return;
    rules->DeleteSubrange(position, 1);
}

void moveRule(zuel::RouterConfig& config, int from, int to)
{
    auto* rules = config.mutable_rules();
    if (from < 0 || from >= rules->size() || to < 0 || to > rules->size())
        return;
    // The gap before `to` is, once the rule is out of the list, one place higher
    // when the rule came from above it.
    if (from < to)
        --to;
    for (int i = from; i < to; ++i)
        rules->SwapElements(i, i + 1);
    for (int i = from; i > to; --i)
        rules->SwapElements(i, i - 1);
}

}  // namespace kaliro::routing
