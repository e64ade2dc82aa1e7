/*
 * Builds the card that switches the proxy selector between automatic and manual and shows the
 * settings of the chosen mode. The chips' click handlers leave the card's own parts alone: they
 * send an event to the controller, and the card follows when the state stream reports the new
 * mode. One subscription to that stream drives chips and visibility, the other brings the stored
 * automatic selector, which creates the form the first time and refreshes it later. Edits in the
 * form travel back to the controller as events.
 */
#include "app/frame/home/views/node_selection_card.h"

#include "app/base/localization.h"
#include "app/base/state_part.h"
#include "app/base/views/choice_chip_row.h"
#include "app/frame/home/views/manual_mode_card.h"
#include "app/nodes/selectors/views/selector_editor.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kaliro::frame {
namespace {

using core_control::AutoSelectorChangedEvent;
using core_control::ProxyState;

struct NodeSelectionPart {
    std::optional<bool> usesProxySelector;
    ProxySelectorMode mode = ProxySelectorMode::manual;
    bool operator==(const NodeSelectionPart&) const = default;
};

// The stored automatic selector, compared by its bytes.
std::optional<std::string> serializedSelector(const ProxyState& state)
{
    // No stored selector must stay distinct from a stored one with default fields only, which
    // serializes to an empty string.
    if (!state.autoSelectorConfig)
        return std::nullopt;
    return state.autoSelectorConfig->SerializeAsString();
}

}  // namespace

NodeSelectionCard::NodeSelectionCard(core_control::ProxyStateController& controller,
                                     nodes::selectors::SelectorViewContext selectorViews, nodes::NodeSelectionLink* nodeList,
                                     Placement placement, QWidget* parent)
    : Card(parent), m_controller(controller), m_selectorViews(std::move(selectorViews))
{
    addHeading(tr2(QStringLiteral("Proxy"), QStringLiteral("代理")));
    auto* subtitle = addHeading(tr2(QStringLiteral("Node Selection"), QStringLiteral("节点选择")), "subtitle");
    subtitle->setObjectName(QStringLiteral("nodeSelectionSubtitle"));
    auto* chips = new ChoiceChipRow(this);
    m_auto = chips->addChip(tr2(QStringLiteral("Auto"), QStringLiteral("自动")), [&controller] {
        controller.add(core_control::ProxySelectorModeChangedEvent{ProxySelectorMode::automatic});
    });
    m_manual = chips->addChip(tr2(QStringLiteral("Manual"), QStringLiteral("手动")), [&controller, nodeList] {
        controller.add(core_control::ProxySelectorModeChangedEvent{ProxySelectorMode::manual});
        // Only this chip tells the node list; the automatic chip sends its controller event alone.
        if (nodeList)
            nodeList->selectorModeChanged(ProxySelectorMode::manual);
    });
    body()->addWidget(chips);
    m_manualCard = new ManualModeCard(controller, m_selectorViews, nodeList, this);
    body()->addWidget(m_manualCard);

    const bool alwaysShown = placement == Placement::selectorsPage;
    // Set before the stream is followed, so a card on the home panel starts hidden and appears
    // once the state says the selector is used.
    setVisible(alwaysShown);
    m_subscription = followPart<ProxyState, NodeSelectionPart>(
        controller.stateStream(), this,
        [](const ProxyState& state) { return NodeSelectionPart{state.usesProxySelector, state.proxySelectorMode}; },
        [this, alwaysShown](const NodeSelectionPart& part) {
            m_automatic = part.mode == ProxySelectorMode::automatic;
            m_auto->setSelected(m_automatic);
            m_manual->setSelected(!m_automatic);
            m_manualCard->setVisible(!m_automatic);
            // The form may not exist yet. showSelector applies m_automatic when it creates the
            // form, so the two subscriptions may deliver in either order.
            if (m_selectorForm)
                m_selectorForm->setVisible(m_automatic);
            // Unknown (a custom mode not read yet) counts as not used.
            setVisible(alwaysShown || part.usesProxySelector.value_or(false));
        });
    m_selectorSubscription = followPart<ProxyState, std::optional<std::string>>(
        controller.stateStream(), this, serializedSelector, [this](const std::optional<std::string>&) {
            // The serialized bytes serve only to detect a change; the selector itself is read from
            // the current state. When none is stored, a form already made stays as it is.
            if (m_controller.state().autoSelectorConfig)
                showSelector(*m_controller.state().autoSelectorConfig);
        });
}

void NodeSelectionCard::showSelector(const zuel::SelectorConfig& selector)
{
    if (m_selectorForm) {
        // Another form of the same selector stored it (the selectors page's or the
        // home panel's); this one's own changes come back equal.
        if (m_selectorForm->editing().config().SerializeAsString() != selector.SerializeAsString())
            m_selectorForm->setConfig(selector);
        return;
    }
    // The form edits its own copy and hands each stored change to the controller.
    const auto send = [this](bool strategyOrLand, bool balance, bool filter) {
        // The flags are captured by value because the form calls this inner function long after
        // `send` has gone out of scope.
        return [this, strategyOrLand, balance, filter](const zuel::SelectorConfig& stored) {
            m_controller.add(AutoSelectorChangedEvent{stored, strategyOrLand, balance, filter});
        };
    };
    // Each callback raises one flag, in the order strategy or landing, filter, balance. The second
    // is send(false, false, true) because filter is the last parameter of `send`, so swapping
    // callbacks would label a change wrongly.
    m_selectorForm = new nodes::selectors::SelectorEditor(
        m_selectorViews, selector, {send(true, false, false), send(false, false, true), send(false, true, false)}, this);
    m_selectorForm->setObjectName(QStringLiteral("selectorForm"));
    m_selectorForm->setVisible(m_automatic);
    body()->addWidget(m_selectorForm);
}

}  // namespace kaliro::frame
