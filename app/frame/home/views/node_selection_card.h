#pragma once

#include "app/base/views/card.h"
#include "app/core_control/proxy_state/proxy_state_controller.h"
#include "app/nodes/node_selection_link.h"
#include "app/nodes/selectors/views/selector_view_context.h"

namespace kaliro {
class ChoiceChip;
}
namespace kaliro::nodes::selectors {
class SelectorEditor;
}

namespace kaliro::frame {

class ManualModeCard;

// How the proxy selector picks nodes: automatically (by the stored selector "代理",
// edited here by its selector form) or by the user's hand.
class NodeSelectionCard : public Card {
    Q_OBJECT
public:
    // On the home panel the card is there only while the routing mode uses the
    // selector; on the selectors page it always stands for the selector "代理".
    enum class Placement { homePanel, selectorsPage };

    // `nodeList` (not owned, may be null) hears the selector mode the user chose;
    // `selectorViews` serve the selector form and the chain list.
    NodeSelectionCard(core_control::ProxyStateController& controller, nodes::selectors::SelectorViewContext selectorViews,
                      nodes::NodeSelectionLink* nodeList, Placement placement, QWidget* parent = nullptr);

private:
    void showSelector(const zuel::SelectorConfig& selector);

    core_control::ProxyStateController& m_controller;
    nodes::selectors::SelectorViewContext m_selectorViews;
    ChoiceChip* m_auto;
    ChoiceChip* m_manual;
    ManualModeCard* m_manualCard;
    // The form of the automatic selector, made once the stored selector is read.
    nodes::selectors::SelectorEditor* m_selectorForm = nullptr;
    bool m_automatic = false;
    StreamSubscription m_subscription;
    StreamSubscription m_selectorSubscription;
};

}  // namespace kaliro::frame
