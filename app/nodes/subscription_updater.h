#pragma once

#include "app/base/listener_list.h"
#include "app/core_control/controller/controller_links.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <QObject>

#include <functional>

namespace kaliro {
class PreferenceStore;
}
namespace kaliro::core_control {
class CoreClient;
}
namespace kaliro::store {
class AppDatabase;
}

namespace kaliro::nodes {

// Refreshes subscriptions through the core's API server while the core does not run,
// and tells its listeners (the node list, the core controller) after every refresh.
// One instance for the process (the global subscriptionUpdater). UI thread.
//
// Not built yet: the schedule (timer from updateInterval and the last update time),
// following the core's run status, updateOne/updateAll and the messages they show.
class SubscriptionUpdater : public QObject, public core_control::SubscriptionUpdaterLink {
    Q_OBJECT
public:
    SubscriptionUpdater(core_control::CoreClient& coreClient, store::AppDatabase& database, store::OutboundHandlerDao nodes,
                        PreferenceStore& prefs, QObject* parent = nullptr);

    // Listeners run in the order they were added; one that throws is reported and the
    // others still run.
    [[nodiscard]] StreamSubscription addListener(ListenerList::Listener listener) { return m_listeners.add(std::move(listener)); }
    void notifyListeners() { m_listeners.notify(); }

    // The core wrote subscriptions into the shared file: listeners first, then the
    // store's watches of the subscriptions table re-read it.
    void notifyUpdated() override;
    // A refresh changes stored nodes, so every notification counts as one.
    [[nodiscard]] StreamSubscription listenForHandlerChanges(QObject* context, std::function<void()> onChange) override;

private:
    core_control::CoreClient& m_coreClient;
    store::AppDatabase& m_database;
    store::OutboundHandlerDao m_nodes;
    PreferenceStore& m_prefs;
    ListenerList m_listeners{QStringLiteral("subscription updater listener")};
};

}  // namespace kaliro::nodes
