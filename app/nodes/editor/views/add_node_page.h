#pragma once

#include "app/nodes/editor/views/chain_hop_inserter.h"
#include "app/nodes/subscriptions_state.h"
#include "app/store/rows.h"

#include "zuel/handler.pb.h"

#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace kaliro::nodes {
class SubscriptionForm;
}

namespace kaliro::nodes::editor {

class ChainEditor;
class NodeEditor;

// What "Input Manually" opens: the tabs "Node" (a new single node), "Subscription"
// (a subscription's name and link) and "Chain Proxy" (a new chain), as a page or a
// dialog hosts it. The host's Save button calls trySave(), which acts on the tab
// shown; nothing is stored here.
class AddNodePage final : public QWidget {
    Q_OBJECT
public:
    enum class Tab { node, subscription, chainProxy };

    AddNodePage(Tab initial, HopSource source, QWidget* parent = nullptr);

    Tab currentTab() const;
    void showTab(Tab tab);
    QTabBar* tabBar() const { return m_tabs; }
    NodeEditor* nodeEditor() const { return m_node; }
    ChainEditor* chainEditor() const { return m_chain; }
    SubscriptionForm* subscriptionForm() const { return m_subscriptionForm; }

    // The Node tab's node (as nodeSaved) once every field passes; the Subscription
    // tab's input (as subscriptionSaved) once its link passes; the Chain Proxy tab's
    // chain (as chainSaved) once it builds with at least two hops. False while the
    // tab shown refuses, with its messages shown.
    bool trySave();

signals:
    void nodeSaved(const store::OutboundHandler& node);
    void chainSaved(const zuel::ChainHandlerConfig& chain);
    void subscriptionSaved(const nodes::SubscriptionInput& input);

private:
    QTabBar* m_tabs;
    QStackedWidget* m_pages;
    NodeEditor* m_node;
    // Keeps what the form wrote while the page is open.
    SubscriptionInput m_subscription;
    SubscriptionForm* m_subscriptionForm;
    ChainEditor* m_chain;
};

}  // namespace kaliro::nodes::editor
