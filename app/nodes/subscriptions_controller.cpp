#include "app/nodes/subscriptions_controller.h"

namespace kaliro::nodes {

SubscriptionsController::SubscriptionsController(store::OutboundHandlerDao dao,
    core_control::SubscriptionUpdaterLink& updater, QObject* parent)
    : QObject(parent), m_dao(std::move(dao)), m_updater(updater)
{
}

}  // namespace kaliro::nodes
