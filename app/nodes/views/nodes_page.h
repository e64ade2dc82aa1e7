#pragma once

#include "app/base/layout_model.h"
#include "app/base/replay_stream.h"
#include "app/core_control/proxy_state/proxy_state.h"
#include "app/nodes/node_list/node_list_state.h"
#include "app/nodes/views/node_list_actions.h"
#include "app/nodes/views/subscriptions_panel.h"
#include "app/nodes/views/text_input_dialog.h"

#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace kaliro::nodes {

class GroupBar;
class MultiSelectBar;
class NodeTableHeader;
class NodeTableView;
class NodesMenu;
class SubscriptionUpdateButton;

// The add-nodes card of the tool row (filled: the large form the empty list shows).
using AddNodesButtonFactory = std::function<QWidget*(bool filled, QWidget* parent)>;

// The page of the "/node" route. Its Node segment: the tool row (groups, the selected
// subscription's update button, tests, add, menu), the table header, the node rows
// and, in multi-select mode, the bar acting on marked nodes; its Subscription
// segment: the subscriptions panel, once showSubscriptions() has given it.
// It only observes the node list's and the proxy's states and posts events; the
// window width is read from the layout model whenever the page is laid out.
// Before the first node-list state the table area is blank; an empty list or group
// shows a line saying so above the add-nodes card.
class NodesPage : public QWidget {
    Q_OBJECT
public:
    NodesPage(NodeListActions actions, const ReplayStream<NodeListState>& nodeList,
              const ReplayStream<core_control::ProxyState>& proxy, const LayoutModel& layout,
              AddNodesButtonFactory addNodesButton, AskText askText = defaultAskText(), QWidget* parent = nullptr);

    static AskText defaultAskText();

    GroupBar& groupBar() { return *m_groupBar; }
    NodesMenu& menu() { return *m_menu; }
    NodeTableHeader& header() { return *m_header; }
    NodeTableView& table() { return *m_table; }
    MultiSelectBar& multiSelectBar() { return *m_multiSelectBar; }
    bool showsEmptyList() const;

    // Adds the segmented control "Node" / "Subscription" above the page and the
    // subscription update button to the tool row. The page opens on "Node".
    void showSubscriptions(SubscriptionsPanelContext context);
    enum class Segment { nodes, subscriptions };
    void showSegment(Segment segment);
    Segment segment() const;
    // The tool row's button, while the selected group is a subscription.
    SubscriptionUpdateButton* selectedSubscriptionButton() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    NodeListActions m_actions;
    const LayoutModel& m_layout;
    std::optional<NodeListState> m_state;
    core_control::ProxyState m_proxy;
    bool m_rebuildQueued = false;
    GroupBar* m_groupBar;
    QHBoxLayout* m_tools;
    SubscriptionUpdateButton* m_subscriptionButton = nullptr;
    QWidget* m_segmentBar;
    QPushButton* m_nodesChip;
    QPushButton* m_subscriptionsChip;
    QStackedWidget* m_segments;
    std::optional<SubscriptionsPanelContext> m_panelContext;
    SubscriptionsPanel* m_panel = nullptr;
    QToolButton* m_latencyButton;
    QToolButton* m_speedButton;
    NodesMenu* m_menu;
    NodeTableHeader* m_header;
    NodeTableView* m_table;
    MultiSelectBar* m_multiSelectBar;
    QStackedWidget* m_body;
    QWidget* m_emptyList;
    StreamSubscription m_nodeListSubscription;
    StreamSubscription m_proxySubscription;
};

}  // namespace kaliro::nodes
