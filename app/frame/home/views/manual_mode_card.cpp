/*
 * Lets the user choose single or multiple nodes, a balance strategy and the chain of land nodes in
 * one card. The chips and the chain list send changes to the controller as events, and
 * showSettings() brings the state back to the widgets. The controller is captured by reference and
 * the node list by pointer, so both must outlive the card; the node list may be null.
 */
#include "app/frame/home/views/manual_mode_card.h"

#include "app/base/localization.h"
#include "app/base/state_part.h"
#include "app/base/views/choice_chip_row.h"
#include "app/nodes/selectors/views/node_chain_list.h"
#include "app/nodes/selectors/views/node_chain_title.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kaliro::frame {
namespace {

using core_control::ProxyState;
using Mode = ProxySelectorManualNodeSelectionMode;

QLabel* subtitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textStyle", QStringLiteral("subtitle"));
    return label;
}

}  // namespace

ManualModeCard::ManualModeCard(core_control::ProxyStateController& controller,
                               nodes::selectors::SelectorViewContext selectorViews, nodes::NodeSelectionLink* nodeList,
                               QWidget* parent)
    : Card(parent, Level::inner)
{
    addHeading(tr2(QStringLiteral("Manual Mode"), QStringLiteral("手动模式")));
    auto* modes = new ChoiceChipRow(this);
    m_single = modes->addChip(tr2(QStringLiteral("Single Node"), QStringLiteral("单节点")), [&controller, nodeList] {
        // The mode event goes out first; then the node list, if there is one, is made to keep to a
        // single selection.
        controller.add(core_control::ManualNodeSelectionModeChangedEvent{Mode::single});
        if (nodeList)
            nodeList->enforceSingleSelection();
    });
    m_multiple = modes->addChip(tr2(QStringLiteral("Multiple Nodes"), QStringLiteral("多节点")), [&controller] {
        controller.add(core_control::ManualNodeSelectionModeChangedEvent{Mode::multiple});
    });
    body()->addWidget(modes);

    // The subtitle and the strategy chips share one widget, so a single setVisible() hides or
    // shows both.
    m_balance = new QWidget(this);
    auto* balance = new QVBoxLayout(m_balance);
    balance->setContentsMargins(0, 4, 0, 0);
    balance->setSpacing(6);
    balance->addWidget(subtitle(tr2(QStringLiteral("Balance Strategy"), QStringLiteral("负载均衡")), m_balance));
    auto* strategies = new ChoiceChipRow(m_balance);
    m_random = strategies->addChip(tr2(QStringLiteral("Random"), QStringLiteral("随机")), [&controller] {
        controller.add(core_control::BalanceStrategyChangedEvent{BalanceStrategy::RANDOM});
    });
    m_memory = strategies->addChip(tr2(QStringLiteral("Memory"), QStringLiteral("记忆")), [&controller] {
        controller.add(core_control::BalanceStrategyChangedEvent{BalanceStrategy::MEMORY});
    });
    balance->addWidget(strategies);
    body()->addWidget(m_balance);

    body()->addLayout(nodes::selectors::makeNodeChainTitle(this));
    // The list edits its own copy and reports the whole new chain, which the event carries.
    m_chain = new nodes::selectors::NodeChainList(
        std::move(selectorViews),
        [&controller](const QList<qint64>& ids) { controller.add(core_control::LandHandlersChangedEvent{ids}); }, this);
    body()->addWidget(m_chain);

    // Comes last because showSettings() uses the chips and the chain list.
    m_subscription = followPart<ProxyState, core_control::ManualSelectorSettings>(
        controller.stateStream(), this, [](const ProxyState& state) { return state.manualSettings; },
        [this](const core_control::ManualSelectorSettings& settings) { showSettings(settings); });
}

void ManualModeCard::showSettings(const core_control::ManualSelectorSettings& settings)
{
    const bool multiple = settings.nodeSelectionMode == Mode::multiple;
    m_single->setSelected(!multiple);
    m_multiple->setSelected(multiple);
    m_balance->setVisible(multiple);
    // The strategy chips are set even while their row is hidden, so the choice is right once it
    // shows.
    m_random->setSelected(settings.balanceStrategy == BalanceStrategy::RANDOM);
    m_memory->setSelected(settings.balanceStrategy == BalanceStrategy::MEMORY);
    // A chain edited in the list comes back through the state, and equal ids in the same order
    // leave the list alone. If the list holds 3, 5 and the state brings 3, 5, nothing happens; 5,
    // 3 would replace its content.
    if (settings.landHandlerIds != m_chain->ids())
        m_chain->setIds(settings.landHandlerIds);
}

}  // namespace kaliro::frame
