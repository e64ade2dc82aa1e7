#pragma once

#include "app/base/replay_stream.h"

#include <QObject>

#include <functional>
#include <vector>

namespace kaliro::core_control {

class CoreStoreAccess;

// The watches of the six set tables while a core is connected: every change after
// the first result (the content the running core already has) calls `onChange`.
class SetTableWatches {
public:
    SetTableWatches(QObject* context, CoreStoreAccess& store, std::function<void()> onChange);

    // Watches the tables, unless they are watched.
    void watch();
    void cancel() { m_watches.clear(); }
    bool active() const { return !m_watches.empty(); }

private:
    QObject* m_context;
    CoreStoreAccess& m_store;
    std::function<void()> m_onChange;
    std::vector<StreamSubscription> m_watches;
};

}  // namespace kaliro::core_control
