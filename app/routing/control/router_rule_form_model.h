#pragma once

#include "app/store/rows.h"
#include "zuel/router.pb.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace kaliro::routing {

// The action chosen in the rule form.
enum class OutboundType { node, selector, block };

// The four condition panels, in the form's order.
enum class ConditionKind { inbound = 0, domain, ip, app };

// What the rule form edits, without widgets: a private copy of the rule (the given
// rule is never changed), the action, the node and selector choices with their
// errors, and which condition kinds the rule has. Every condition control writes into
// the copy at once; buildRule finishes it at Save. `changed` runs after every change a
// view would draw.
class RouterRuleFormModel {
public:
    explicit RouterRuleFormModel(const std::optional<zuel::RuleConfig>& rule = std::nullopt);

    std::function<void()> changed;

    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    // The working copy, for the condition editors, which change it in place and then
    // call refreshConditionKinds.
    zuel::RuleConfig& rule() { return m_rule; }
    const zuel::RuleConfig& rule() const { return m_rule; }

    OutboundType action() const { return m_action; }
    // Choosing the chip already chosen changes nothing; the node and selector choices
    // stay as they were.
    void selectAction(OutboundType action);

    // The rows of one read each; they may arrive in either order, and a choice the user
    // has already made is never replaced by the preselection.
    void setNodes(QList<store::OutboundHandler> nodes);
    void setSelectors(QList<store::HandlerSelector> selectors);
    // directPseudoNode, then every node in store order.
    int nodeEntryCount() const { return 1 + int(m_nodes.size()); }
    const store::OutboundHandler& nodeEntry(int index) const;
    std::optional<int> chosenNodeEntry() const;
    // proxySelectorPlaceholder, then every selector not named "代理".
    int selectorEntryCount() const { return 1 + int(m_selectors.size()); }
    const store::HandlerSelector& selectorEntry(int index) const;
    std::optional<int> chosenSelectorEntry() const;
    void chooseNode(int entry);
    void chooseSelector(int entry);
    const QString& nodeError() const { return m_nodeError; }
    const QString& selectorError() const { return m_selectorError; }

    // On: every field of the rule is cleared first (also those the form has no control
    // for); off changes nothing else.
    void setMatchAll(bool on);
    void setFakeIp(bool on);
    bool hasNetwork(zuel::Network network) const;
    // On appends the network, off removes its first occurrence.
    void setNetwork(zuel::Network network, bool on);

    void refreshConditionKinds();
    bool hasCondition(ConditionKind kind) const { return m_kinds[int(kind)]; }
    bool isPanelOpen(ConditionKind kind) const { return m_openPanels[int(kind)]; }
    void togglePanel(ConditionKind kind);

    // Shown under the name field after a Save with an empty name.
    const QString& nameError() const { return m_nameError; }
    // At Save: `pendingInboundTag`, a tag typed in the inbound field and not yet added,
    // joins inboundTags first (the field's check, which never fails). Then the name
    // check, then the action's choice; the first that fails gives none with its error.
    std::optional<zuel::RuleConfig> buildRule(const QString& pendingInboundTag = {});

private:
    void notify();

    QString m_name;
    zuel::RuleConfig m_rule;
    OutboundType m_action = OutboundType::node;
    QList<store::OutboundHandler> m_nodes;
    QList<store::HandlerSelector> m_selectors;
    std::optional<store::OutboundHandler> m_chosenNode;
    std::optional<store::HandlerSelector> m_chosenSelector;
    QString m_nodeError;
    QString m_selectorError;
    QString m_nameError;
    std::array<bool, 4> m_kinds{};
    std::array<bool, 4> m_openPanels{};
};

}  // namespace kaliro::routing
