#pragma once

#include "app/core_control/controller/controller_links.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <QObject>

namespace kaliro::nodes {

// The app-wide holder of the subscription panel's state, over its own node store access
// and the subscription updater. The root creates it and closes it when it goes.
//
// Not built yet: its state (the subscriptions and their refresh progress), the events
// of the subscription panel (add, edit, delete, refresh one or all) and their messages.
class SubscriptionsController : public QObject {
    Q_OBJECT
public:
    SubscriptionsController(store::OutboundHandlerDao dao, core_control::SubscriptionUpdaterLink& updater,
        QObject* parent = nullptr);

    // Ends the handling of events; closing twice is harmless.
    void close() { m_closed = true; }

private:
    store::OutboundHandlerDao m_dao;
    core_control::SubscriptionUpdaterLink& m_updater;
    bool m_closed = false;
};

}  // namespace kaliro::nodes
