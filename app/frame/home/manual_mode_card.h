#pragma once

#include "app/base/views/card.h"
#include "app/core_control/proxy_state/proxy_state_controller.h"
#include "app/nodes/node_selection_link.h"

class QLabel;

namespace kaliro {
class ChoiceChip;
}

namespace kaliro::frame {

// The manual node choice: one node or several, the balance strategy of several, and
// the chain of landing nodes.
class ManualModeCard : public Card {
    Q_OBJECT
public:
    // `nodeList` (not owned, may be null) hears that single selection keeps one node.
    ManualModeCard(core_control::ProxyStateController& controller, nodes::NodeSelectionLink* nodeList,
                   QWidget* parent = nullptr);

private:
    void showSettings(const core_control::ManualSelectorSettings& settings);

    ChoiceChip* m_single;
    ChoiceChip* m_multiple;
    QWidget* m_balance;
    ChoiceChip* m_random;
    ChoiceChip* m_memory;
    StreamSubscription m_subscription;
};

}  // namespace kaliro::frame
