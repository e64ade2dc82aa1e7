/*
 * Builds a card with a row of mode chips, a row of balance strategy chips and a section for the
 * node chain, and keeps it in step with the proxy state. Data goes round in one direction: a click
 * handler posts an event to the controller, and the manual settings come back through the state
 * stream to showSettings, which marks the chips and shows or hides the strategy block. The
 * handlers themselves leave the chips and the block alone, so the state decides what is drawn.
 */
#include "app/frame/home/manual_mode_card.h"

#include "app/base/localization.h"
#include "app/base/state_part.h"
#include "app/base/views/choice_chip_row.h"
#include "app/base/views/theme_icons.h"
#include "app/frame/home/placeholder_label.h"

#include <QHBoxLayout>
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

// The click handlers keep a reference to `controller` and a copy of the `nodeList` pointer, so
// both must live at least as long as the chips can be clicked.
ManualModeCard::ManualModeCard(core_control::ProxyStateController& controller, nodes::NodeSelectionLink* nodeList,
                               QWidget* parent)
    : Card(parent, Level::inner)
{
    addHeading(tr2(QStringLiteral("Manual Mode"), QStringLiteral("手动模式")));
    auto* modes = new ChoiceChipRow(this);
    // The mode event is posted before the node list is told to cut its selection down to one node.
    // The "Multiple Nodes" handler needs no such call, because one selected node is also a valid
    // choice there.
    m_single = modes->addChip(tr2(QStringLiteral("Single Node"), QStringLiteral("单节点")), [&controller, nodeList] {
        controller.add(core_control::ManualNodeSelectionModeChangedEvent{Mode::single});
        if (nodeList)
            nodeList->enforceSingleSelection();
    });
    m_multiple = modes->addChip(tr2(QStringLiteral("Multiple Nodes"), QStringLiteral("多节点")), [&controller] {
        controller.add(core_control::ManualNodeSelectionModeChangedEvent{Mode::multiple});
    });
    body()->addWidget(modes);

    // Title and strategy chips share one container, so that a single setVisible call hides them
    // together.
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

    auto* chainTitle = new QHBoxLayout;
    chainTitle->setContentsMargins(0, 4, 0, 0);
    chainTitle->setSpacing(4);
    chainTitle->addWidget(subtitle(tr2(QStringLiteral("Node Chain"), QStringLiteral("代理链")), this));
    auto* help = new QLabel(this);
    help->setObjectName(QStringLiteral("nodeChainHelp"));
    help->setPixmap(themedIcon(QStringLiteral("help"), palette().color(QPalette::PlaceholderText), 16).pixmap(16, 16));
    help->setToolTip(tr2(QStringLiteral("Nodes selected will use the following nodes in a node chain. The last node in the "
                                        "chain is the landing node."),
                         QStringLiteral("选中的节点将使用以下节点组成代理链。链的最后一个节点为落地节点。")));
    chainTitle->addWidget(help);
    chainTitle->addStretch(1);
    body()->addLayout(chainTitle);
    body()->addWidget(makePlaceholder(tr2(QStringLiteral("The list of the node chain's nodes will be here."),
                                          QStringLiteral("代理链的节点列表将显示在这里。")),
                                      QStringLiteral("nodeChainListPlaceholder"), this));

    // Subscribing comes last because showSettings uses the four chips and m_balance, which have no
    // value until the lines above assign them. The first function cuts the manual settings out of
    // the state, the second draws them.
    m_subscription = followPart<ProxyState, core_control::ManualSelectorSettings>(
        controller.stateStream(), this, [](const ProxyState& state) { return state.manualSettings; },
        [this](const core_control::ManualSelectorSettings& settings) { showSettings(settings); });
}

void ManualModeCard::showSettings(const core_control::ManualSelectorSettings& settings)
{
    // Whatever is not `multiple` is drawn as single. With `multiple` and RANDOM, "Multiple Nodes"
    // and "Random" are selected and the block is visible; with `single` and RANDOM the block is
    // hidden, yet "Random" is still marked and is right when the block returns.
    const bool multiple = settings.nodeSelectionMode == Mode::multiple;
    m_single->setSelected(!multiple);
    m_multiple->setSelected(multiple);
    m_balance->setVisible(multiple);
    m_random->setSelected(settings.balanceStrategy == BalanceStrategy::RANDOM);
    m_memory->setSelected(settings.balanceStrategy == BalanceStrategy::MEMORY);
}

}  // namespace kaliro::frame
