#pragma once

#include "app/nodes/selectors/selector_editing.h"

#include "zuel/selector.pb.h"

#include <QString>

#include <functional>

namespace kaliro::core_control {
class CoreController;
}

namespace kaliro::nodes::selectors {

// Where the selectors page sends what it stored, for a running core to take it
// without a restart. Nothing waits for them: the core controller handles its own
// failures (it stops the core).
struct SelectorPushes {
    std::function<void(const zuel::SelectorConfig&)> changeSelector;
    std::function<void(const zuel::SelectorConfig&)> updateFilter;
    std::function<void(const QString& tag, zuel::BalanceStrategy)> updateBalancer;
    std::function<void(const QString& tag)> removeSelector;
};

// The core controller's pushes.
SelectorPushes corePushes(core_control::CoreController& controller);

// An editor's reports sent on as the matching pushes.
SelectorCallbacks pushingCallbacks(const SelectorPushes& pushes);

}  // namespace kaliro::nodes::selectors
