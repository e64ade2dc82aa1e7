/*
 * Keeps a tool button in step with one subscription's update. It holds its own copies of the
 * controller's state and of the subscription; when either is replaced, showState() derives the
 * enabled state, icon and spinner from the pair again.
 */
#include "app/nodes/views/subscription_update_button.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"
#include "app/nodes/subscriptions_controller.h"
#include "app/base/views/busy_spinner.h"
#include "app/nodes/views/node_icons.h"

#include <QApplication>

namespace kaliro::nodes {

SubscriptionUpdateButton::SubscriptionUpdateButton(SubscriptionsController& controller, store::Subscription subscription,
                                                   QWidget* parent)
    : QToolButton(parent), m_controller(controller), m_subscription(std::move(subscription)), m_spinner(new BusySpinner(16, this))
{
    setProperty("variant", QStringLiteral("icon"));
    setToolTip(tr2(QStringLiteral("Update"), QStringLiteral("更新")));
    setIconSize({20, 20});
    // The subscription is read at the time of the click, so a press after setSubscription()
    // updates the new one.
    connect(this, &QToolButton::clicked, this, [this] { m_controller.add(UpdateSubscriptionEvent{m_subscription}); });
    m_stateSubscription = controller.stream().subscribe(this, [this](const SubscriptionsState& state) {
        m_state = state;
        showState();
    });
    // Taken directly, so that the button starts out right whatever the stream delivers on
    // subscribing.
    m_state = controller.state();
    showState();
}

void SubscriptionUpdateButton::setSubscription(store::Subscription subscription)
{
    m_subscription = std::move(subscription);
    showState();
}

bool SubscriptionUpdateButton::busy() const { return m_state.isUpdating(m_subscription.id); }

void SubscriptionUpdateButton::showState()
{
    const bool running = busy();
    setEnabled(m_state.canUpdate(m_subscription.id));
    // The icon is blanked while the spinner runs, as both sit in the middle of the button.
    setIcon(running ? QIcon() : themedIcon(icons::refresh, QApplication::palette().color(QPalette::Text), 20));
    m_spinner->setVisible(running);
}

void SubscriptionUpdateButton::resizeEvent(QResizeEvent* event)
{
    QToolButton::resizeEvent(event);
    // Centred by hand, as no layout holds the spinner: a button 36 wide and a spinner 16 wide give
    // x = 10.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

}  // namespace kaliro::nodes
