#pragma once

#include "app/base/views/outcome_chips.h"

#include "zuel/router.pb.h"

class QLabel;
class QWidget;

namespace kaliro::routing {

class NodeNameLookup;

// "Proxy" ("代理") for the default proxy selector, any other selector tag unchanged.
QString selectorDisplayName(const QString& selectorTag);

// Makes the outcome chips of rules in the colours of `widget`'s theme and the current
// language; the rule views call it before they show rule outcomes.
void initRuleChips(const QWidget* widget);

// The leading chip of a rule: "Direct" for "direct", "Block" when both tags are empty,
// the node's name (`nodeName`) for another outbound tag, else the selector's display
// name.
ChipStyle ruleTargetBadge(const zuel::RuleConfig& rule, const QString& nodeName);

// The chip as a label; a node's chip follows `nodes` (which it asks for the name).
QLabel* ruleTargetChip(const zuel::RuleConfig& rule, NodeNameLookup* nodes, QWidget* parent);

}  // namespace kaliro::routing
