/*
 * Reorders the protobuf rule lists of a custom mode in place, with one set of templates serving
 * both router and DNS rules. Each overload takes the message's mutable list and hands it on, so
 * the caller's message is changed directly.
 */
#include "app/routing/control/router_rule_edits.h"

namespace kaliro::routing {
namespace {

template <typename Rule>
void insertAtTop(google::protobuf::RepeatedPtrField<Rule>* rules, Rule rule)
{
    *rules->Add() = std::move(rule);
    // The new rule walks up from the end by neighbour swaps, so the others keep their order: [A,
    // B] plus N goes A B N, A N B, N A B.
    for (int i = rules->size() - 1; i > 0; --i)
        rules->SwapElements(i, i - 1);
}

template <typename Rule>
void removeAt(google::protobuf::RepeatedPtrField<Rule>* rules, int position)
{
    if (position < 0 || position >= rules->size())
        return;
    rules->DeleteSubrange(position, 1);
}

template <typename Rule>
void move(google::protobuf::RepeatedPtrField<Rule>* rules, int from, int to)
{
    if (from < 0 || from >= rules->size() || to < 0 || to > rules->size())
        return;
    // The gap before `to` is, once the rule is out of the list, one place higher
    // when the rule came from above it.
    if (from < to)
        --to;
    // In [A, B, C, D], moving 1 to 3 lowers `to` to 2 and gives A C B D; moving 3 to 1 runs the
    // other loop and gives A D B C.
    for (int i = from; i < to; ++i)
        rules->SwapElements(i, i + 1);
    for (int i = from; i > to; --i)
        rules->SwapElements(i, i - 1);
}

}  // namespace

void insertRuleAtTop(zuel::RouterConfig& config, zuel::RuleConfig rule) { insertAtTop(config.mutable_rules(), std::move(rule)); }
void removeRule(zuel::RouterConfig& config, int position) { removeAt(config.mutable_rules(), position); }
void moveRule(zuel::RouterConfig& config, int from, int to) { move(config.mutable_rules(), from, to); }

void insertRuleAtTop(zuel::DnsRules& rules, zuel::DnsRuleConfig rule) { insertAtTop(rules.mutable_rules(), std::move(rule)); }
void removeRule(zuel::DnsRules& rules, int position) { removeAt(rules.mutable_rules(), position); }
void moveRule(zuel::DnsRules& rules, int from, int to) { move(rules.mutable_rules(), from, to); }

}  // namespace kaliro::routing
