#pragma once

#include "app/base/replay_stream.h"
#include "app/nodes/subscriptions_state.h"

#include <QToolButton>

namespace kaliro {
class BusySpinner;
}

namespace kaliro::nodes {

class SubscriptionsController;

// A subscription's own update button: the refresh icon, or a spinner while its
// update runs; usable only while neither it nor an update of all runs. Pressing it
// posts UpdateSubscriptionEvent.
class SubscriptionUpdateButton final : public QToolButton {
    Q_OBJECT
public:
    SubscriptionUpdateButton(SubscriptionsController& controller, store::Subscription subscription, QWidget* parent = nullptr);

    // The tool row's button follows the selected subscription.
    void setSubscription(store::Subscription subscription);
    bool busy() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showState();

    SubscriptionsController& m_controller;
    store::Subscription m_subscription;
    SubscriptionsState m_state;
    BusySpinner* m_spinner;
    StreamSubscription m_stateSubscription;
};

}  // namespace kaliro::nodes
