#pragma once

#include "app/base/views/card.h"
#include "app/core_control/proxy_state/proxy_state_controller.h"
#include "app/nodes/node_selection_link.h"

class QLabel;

namespace kaliro {
class ChoiceChip;
}

namespace kaliro::frame {

class ManualModeCard;

// How the proxy selector picks nodes: automatically (by the stored selector "代理")
// or by the user's hand. There only while the routing mode uses that selector.
class NodeSelectionCard : public Card {
    Q_OBJECT
public:
    // `nodeList` (not owned, may be null) hears the selector mode the user chose.
    NodeSelectionCard(core_control::ProxyStateController& controller, nodes::NodeSelectionLink* nodeList,
                      QWidget* parent = nullptr);

private:
    ChoiceChip* m_auto;
    ChoiceChip* m_manual;
    ManualModeCard* m_manualCard;
    QLabel* m_selectorForm;
    StreamSubscription m_subscription;
};

}  // namespace kaliro::frame
