#pragma once

#include "app/core_control/proxy_state/proxy_state_controller.h"
#include "app/nodes/node_selection_link.h"
#include "app/nodes/selectors/views/selector_view_context.h"
#include "app/store/app_database.h"

#include <QScrollArea>

namespace kaliro::frame {

// Where the user makes the proxy choices: a scrolling column of the routing-mode,
// inbound, node-selection and fake-DNS cards, each following its part of the state.
class HomePanel : public QScrollArea {
    Q_OBJECT
public:
    // `nodeList` (not owned, may be null): the node list that hears the node-selection
    // choices; `nodeGroups`: its groups, for the node menus of the selector form and
    // the chain list.
    HomePanel(core_control::ProxyStateController& controller, store::AppDatabase& database,
              nodes::NodeSelectionLink* nodeList, nodes::selectors::NodeGroups nodeGroups, QWidget* parent = nullptr);
};

}  // namespace kaliro::frame
