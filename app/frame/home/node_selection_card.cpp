/*
 * Lets the user switch between automatic and manual node selection and shows the part of the card
 * that belongs to the choice. Clicks post a mode event to the controller; the state stream then
 * delivers a NodeSelectionPart, and one callback derives the chip selection and the visibility of
 * both sections and of the card itself from it. The nested manual card gets the same controller
 * and node list and follows the state by its own subscription, so here it is just shown or hidden.
 */
#include "app/frame/home/node_selection_card.h"

#include "app/base/localization.h"
#include "app/base/state_part.h"
#include "app/base/views/choice_chip_row.h"
#include "app/frame/home/manual_mode_card.h"
#include "app/frame/home/placeholder_label.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kaliro::frame {
namespace {

using core_control::ProxyState;

// What the card draws from. Equality covers the three fields, and selectorLoaded holds merely
// whether a configuration is there, so an edit inside that configuration gives an equal part.
struct NodeSelectionPart {
    std::optional<bool> usesProxySelector;
    ProxySelectorMode mode = ProxySelectorMode::manual;
    bool selectorLoaded = false;
    bool operator==(const NodeSelectionPart&) const = default;
};

}  // namespace

NodeSelectionCard::NodeSelectionCard(core_control::ProxyStateController& controller, nodes::NodeSelectionLink* nodeList,
                                     QWidget* parent)
    : Card(parent)
{
    addHeading(tr2(QStringLiteral("Proxy"), QStringLiteral("代理")));
    auto* subtitle = addHeading(tr2(QStringLiteral("Node Selection"), QStringLiteral("节点选择")), "subtitle");
    subtitle->setObjectName(QStringLiteral("nodeSelectionSubtitle"));
    auto* chips = new ChoiceChipRow(this);
    m_auto = chips->addChip(tr2(QStringLiteral("Auto"), QStringLiteral("自动")), [&controller] {
        controller.add(core_control::ProxySelectorModeChangedEvent{ProxySelectorMode::automatic});
    });
    // Choosing "Manual" also tells the node list, after the event is posted. The "Auto" handler
    // posts its event and leaves the list alone.
    m_manual = chips->addChip(tr2(QStringLiteral("Manual"), QStringLiteral("手动")), [&controller, nodeList] {
        controller.add(core_control::ProxySelectorModeChangedEvent{ProxySelectorMode::manual});
        if (nodeList)
            nodeList->selectorModeChanged(ProxySelectorMode::manual);
    });
    body()->addWidget(chips);
    m_manualCard = new ManualModeCard(controller, nodeList, this);
    body()->addWidget(m_manualCard);
    m_selectorForm = makePlaceholder(tr2(QStringLiteral("The editor of the automatic selector \"代理\" will be here."),
                                         QStringLiteral("自动选择器“代理”的编辑器将显示在这里。")),
                                     QStringLiteral("selectorFormPlaceholder"), this);
    body()->addWidget(m_selectorForm);

    // Hidden until a state says otherwise, so the card does not appear before it is known whether
    // the selector is used. This stands before the subscription, or it could undo what the first
    // state has set.
    setVisible(false);
    m_subscription = followPart<ProxyState, NodeSelectionPart>(
        controller.stateStream(), this,
        [](const ProxyState& state) {
            return NodeSelectionPart{state.usesProxySelector, state.proxySelectorMode, state.autoSelectorConfig.has_value()};
        },
        [this](const NodeSelectionPart& part) {
            // Automatic mode with no configuration loaded selects "Auto" and hides both sections:
            // the manual card because of the mode, the form because there is nothing to edit.
            const bool automatic = part.mode == ProxySelectorMode::automatic;
            m_auto->setSelected(automatic);
            m_manual->setSelected(!automatic);
            m_manualCard->setVisible(!automatic);
            m_selectorForm->setVisible(automatic && part.selectorLoaded);
            // Unknown (a custom mode not read yet) counts as not used.
            setVisible(part.usesProxySelector.value_or(false));
        });
}

}  // namespace kaliro::frame
