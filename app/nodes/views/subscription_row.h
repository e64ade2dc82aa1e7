#pragma once

#include "app/store/rows.h"

#include <QFrame>

#include <functional>

class QMenu;

namespace kaliro::nodes {

class SubscriptionsController;
class SubscriptionUpdateButton;

// What a subscription row does besides updating: edit it, pin or unpin it, delete it.
struct SubscriptionRowActions {
    std::function<void(const store::Subscription&)> edit;
    std::function<void(const store::Subscription&)> toggleOnTop;
    std::function<void(const store::Subscription&)> remove;
};

// One subscription of the panel: its name, description and last refresh, and its
// own update button; outlined, highlighted while pinned. A click edits it; the right
// button opens its menu (Edit, Top or Untop, Delete at once).
class SubscriptionRow final : public QFrame {
    Q_OBJECT
public:
    SubscriptionRow(const store::Subscription& subscription, SubscriptionsController& controller,
                    SubscriptionRowActions actions, QWidget* parent = nullptr);

    const store::Subscription& subscription() const { return m_subscription; }
    SubscriptionUpdateButton& updateButton() { return *m_update; }
    // The row's menu, as the right button opens it.
    QMenu* buildMenu();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    store::Subscription m_subscription;
    SubscriptionRowActions m_actions;
    SubscriptionUpdateButton* m_update;
};

}  // namespace kaliro::nodes
