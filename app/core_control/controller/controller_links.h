#pragma once

#include "app/base/replay_stream.h"

#include <QObject>

#include <functional>

namespace kaliro::core_control {

// The node list, as the core controller reaches it: the core changed or re-tested a
// stored node, and the list reloads that row (a ReloadNodeEvent of the node list).
class NodeReloadTarget {
public:
    virtual ~NodeReloadTarget() = default;
    virtual void reloadNode(qint64 id) = 0;
};

// The subscription updater, as the core controller reaches it.
class SubscriptionUpdaterLink {
public:
    virtual ~SubscriptionUpdaterLink() = default;
    // The core wrote subscriptions into the shared database: the updater's listeners
    // and the store's watchers of the subscriptions table re-read them.
    virtual void notifyUpdated() = 0;
    // Calls `onChange` on `context`'s thread after every refresh that changed stored nodes.
    [[nodiscard]] virtual StreamSubscription listenForHandlerChanges(QObject* context, std::function<void()> onChange) = 0;
};

}  // namespace kaliro::core_control
