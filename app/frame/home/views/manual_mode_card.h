#pragma once

#include "app/base/views/card.h"
#include "app/core_control/proxy_state/proxy_state_controller.h"
#include "app/nodes/node_selection_link.h"
#include "app/nodes/selectors/views/selector_view_context.h"

class QLabel;

namespace kaliro {
class ChoiceChip;
}
namespace kaliro::nodes::selectors {
class NodeChainList;
}

namespace kaliro::frame {

// The manual node choice: one node or several, the balance strategy of several, and
// the chain of landing nodes.
class ManualModeCard : public Card {
    Q_OBJECT
public:
    // `nodeList` (not owned, may be null) hears that single selection keeps one node;
    // `selectorViews` serve the chain list of landing nodes.
    ManualModeCard(core_control::ProxyStateController& controller, nodes::selectors::SelectorViewContext selectorViews,
                   nodes::NodeSelectionLink* nodeList, QWidget* parent = nullptr);

private:
    void showSettings(const core_control::ManualSelectorSettings& settings);

    ChoiceChip* m_single;
    ChoiceChip* m_multiple;
    QWidget* m_balance;
    ChoiceChip* m_random;
    ChoiceChip* m_memory;
    nodes::selectors::NodeChainList* m_chain;
    StreamSubscription m_subscription;
};

}  // namespace kaliro::frame
