/*
 * Turns a stored rule into form choices and back again. The constructor reads the action from the
 * rule's two target tags, and the node or selector behind a tag is resolved later, when setNodes
 * or setSelectors brings the rows. Edits go into the working copy, while the name, action and
 * chosen target stay in members of their own until buildRule writes them into it. Changes a view
 * draws end in notify.
 */
#include "app/routing/control/router_rule_form_model.h"

#include "app/routing/control/rule_targets.h"
#include "app/routing/rules/built_in_rules.h"
#include "app/store/row_values.h"

#include <algorithm>

namespace kaliro::routing {

namespace {

QString proxySelectorName() { return QString::fromUtf8(kProxySelectorTag); }

}  // namespace

RouterRuleFormModel::RouterRuleFormModel(const std::optional<zuel::RuleConfig>& rule)
{
    // The selector tag is looked at first, so it decides when both tags are set. Two empty tags
    // mean block. Any other outbound tag, such as "42", leaves the action at node with nothing
    // chosen until setNodes finds that id.
    if (rule) {
        m_name = QString::fromStdString(rule->rulename());
        m_rule.CopyFrom(*rule);
        if (!rule->selectortag().empty()) {
            m_action = OutboundType::selector;
            if (rule->selectortag() == kProxySelectorTag)
                m_chosenSelector = proxySelectorPlaceholder();
        } else if (rule->outboundtag() == kDirectOutboundTag) {
            m_chosenNode = directPseudoNode();
        } else if (rule->outboundtag().empty()) {
            m_action = OutboundType::block;
        }
    }
    // Also notifies, which does nothing here because `changed` cannot be set before construction
    // ends.
    refreshConditionKinds();
}

void RouterRuleFormModel::notify()
{
    if (changed)
        changed();
}

void RouterRuleFormModel::selectAction(OutboundType action)
{
    if (action == m_action)
        return;
    m_action = action;
    notify();
}

void RouterRuleFormModel::setNodes(QList<store::OutboundHandler> nodes)
{
    m_nodes = std::move(nodes);
    // Preselects only while nothing is chosen. The rule keeps a node as its decimal id, so tag
    // "42" picks the row with id 42; if no row matches, the choice stays empty and buildRule asks
    // for one.
    if (m_action == OutboundType::node && !m_chosenNode) {
        const QString tag = QString::fromStdString(m_rule.outboundtag());
        const auto found = std::find_if(m_nodes.cbegin(), m_nodes.cend(),
                                        [&](const store::OutboundHandler& node) { return QString::number(node.id) == tag; });
        if (found != m_nodes.cend())
            m_chosenNode = *found;
    }
    notify();
}

void RouterRuleFormModel::setSelectors(QList<store::HandlerSelector> selectors)
{
    // The placeholder stands for the stored default selector.
    selectors.removeIf([](const store::HandlerSelector& selector) { return selector.name == proxySelectorName(); });
    m_selectors = std::move(selectors);
    // Selectors are matched by name, not by id, since the name is what the rule stores. The
    // default selector was already chosen in the constructor and needs no lookup.
    if (m_action == OutboundType::selector && !m_chosenSelector) {
        const QString tag = QString::fromStdString(m_rule.selectortag());
        const auto found = std::find_if(m_selectors.cbegin(), m_selectors.cend(),
                                        [&](const store::HandlerSelector& selector) { return selector.name == tag; });
        if (found != m_selectors.cend())
            m_chosenSelector = *found;
    }
    notify();
}

// Entry 0 is the built-in choice, so the node at list index 2 is entry 3. The index must lie below
// nodeEntryCount(), and a reference into the list lasts only until the next setNodes.
const store::OutboundHandler& RouterRuleFormModel::nodeEntry(int index) const
{
    return index == 0 ? directPseudoNode() : m_nodes.at(index - 1);
}

const store::HandlerSelector& RouterRuleFormModel::selectorEntry(int index) const
{
    return index == 0 ? proxySelectorPlaceholder() : m_selectors.at(index - 1);
}

std::optional<int> RouterRuleFormModel::chosenNodeEntry() const
{
    if (!m_chosenNode)
        return std::nullopt;
    if (m_chosenNode->id == directPseudoNode().id)
        return 0;
    // Looked up by id on each call, so the entry stays right after setNodes replaces the list. A
    // chosen node that is no longer listed gives none here but remains chosen, and buildRule still
    // writes its id.
    for (int i = 0; i < m_nodes.size(); ++i)
        if (m_nodes[i].id == m_chosenNode->id)
            return i + 1;
    return std::nullopt;
}

std::optional<int> RouterRuleFormModel::chosenSelectorEntry() const
{
    if (!m_chosenSelector)
        return std::nullopt;
    // The placeholder is recognised by comparing the whole row, the others by name alone.
    if (*m_chosenSelector == proxySelectorPlaceholder())
        return 0;
    for (int i = 0; i < m_selectors.size(); ++i)
        if (m_selectors[i].name == m_chosenSelector->name)
            return i + 1;
    return std::nullopt;
}

void RouterRuleFormModel::chooseNode(int entry)
{
    // Copies the row, so the choice does not depend on the list it came from.
    m_chosenNode = nodeEntry(entry);
    m_nodeError.clear();
    notify();
}

void RouterRuleFormModel::chooseSelector(int entry)
{
    m_chosenSelector = selectorEntry(entry);
    m_selectorError.clear();
    notify();
}

void RouterRuleFormModel::setMatchAll(bool on)
{
    m_rule.set_matchall(on);
    if (on) {
        // Clear also resets the flag set above, hence the second set. The form's name, action and
        // chosen target survive because they are kept outside the rule, and buildRule writes them
        // back.
        m_rule.Clear();
        m_rule.set_matchall(true);
    }
    // After a clear all four kinds become false; this call also does the notifying.
    refreshConditionKinds();
}

void RouterRuleFormModel::setFakeIp(bool on)
{
    m_rule.set_fakeip(on);
    notify();
}

bool RouterRuleFormModel::hasNetwork(zuel::Network network) const
{
    return std::find(m_rule.networks().begin(), m_rule.networks().end(), network) != m_rule.networks().end();
}

void RouterRuleFormModel::setNetwork(zuel::Network network, bool on)
{
    auto* networks = m_rule.mutable_networks();
    if (on) {
        networks->Add(network);
    } else {
        // Switching off a network the rule does not have changes nothing.
        const auto found = std::find(networks->begin(), networks->end(), network);
        if (found != networks->end())
            networks->erase(found);
    }
    notify();
}

// The flags are derived from the rule and go stale when its lists change without this call.
// Domain, ip and app each have two sources, so a rule with only domain tags still counts as having
// a domain condition.
void RouterRuleFormModel::refreshConditionKinds()
{
    m_kinds[int(ConditionKind::inbound)] = !m_rule.inboundtags().empty();
    m_kinds[int(ConditionKind::domain)] = !m_rule.geodomains().empty() || !m_rule.domaintags().empty();
    m_kinds[int(ConditionKind::ip)] = !m_rule.dstcidrs().empty() || !m_rule.dstiptags().empty();
    m_kinds[int(ConditionKind::app)] = !m_rule.appids().empty() || !m_rule.apptags().empty();
    notify();
}

// Whether a panel is open is independent of whether the rule has that condition.
void RouterRuleFormModel::togglePanel(ConditionKind kind)
{
    m_openPanels[int(kind)] = !m_openPanels[int(kind)];
    notify();
}

std::optional<zuel::RuleConfig> RouterRuleFormModel::buildRule(const QString& pendingInboundTag)
{
    // Runs before the checks, so the tag is part of the working copy even when a later check
    // returns none.
    if (!pendingInboundTag.isEmpty()) {
        m_rule.add_inboundtags(pendingInboundTag.toStdString());
        refreshConditionKinds();
    }
    m_nameError = m_name.isEmpty() ? QStringLiteral("请输入规则名称") : QString();
    if (!m_nameError.isEmpty()) {
        notify();
        return std::nullopt;
    }
    switch (m_action) {
    case OutboundType::node:
        // The constructor gives the selector tag precedence, so one left behind would make the
        // saved rule reopen as a selector rule.
        m_rule.clear_selectortag();
        if (!m_chosenNode) {
            m_nodeError = QStringLiteral("请选择一个节点");
            notify();
            return std::nullopt;
        }
        // The direct choice is stored as its own tag rather than as the pseudo node's id of -1; a
        // real node 42 is stored as "42".
        m_rule.set_outboundtag(m_chosenNode->id == directPseudoNode().id ? std::string(kDirectOutboundTag)
                                                                         : std::to_string(m_chosenNode->id));
        break;
    case OutboundType::block:
        // Both tags empty is the form in which the constructor recognises block.
        m_rule.clear_outboundtag();
        m_rule.clear_selectortag();
        break;
    case OutboundType::selector:
        m_rule.clear_outboundtag();
        if (!m_chosenSelector) {
            m_selectorError = QStringLiteral("请选择一个选择器");
            notify();
            return std::nullopt;
        }
        m_rule.set_selectortag(*m_chosenSelector == proxySelectorPlaceholder() ? std::string(kProxySelectorTag)
                                                                               : m_chosenSelector->name.toStdString());
        break;
    }
    m_rule.set_rulename(m_name.toStdString());
    // Redraws on success too, so a name error from an earlier attempt disappears. The caller
    // receives a copy that later edits do not touch.
    notify();
    return m_rule;
}

}  // namespace kaliro::routing
