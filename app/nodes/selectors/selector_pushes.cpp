/*
 * Builds the functions that join an editor to a running core: corePushes wraps the controller's
 * calls, and pushingCallbacks turns an editor's reports into such pushes.
 */
#include "app/nodes/selectors/selector_pushes.h"

#include "app/core_control/controller/core_controller.h"

namespace kaliro::nodes::selectors {

SelectorPushes corePushes(core_control::CoreController& controller)
{
    // The lambdas hold the controller by reference, so it must outlive every copy of these pushes.
    return SelectorPushes{
        [&controller](const zuel::SelectorConfig& s) { (void)controller.changeSelector(s); },
        [&controller](const zuel::SelectorConfig& s) { (void)controller.updateSelectorFilter(s); },
        [&controller](const QString& tag, zuel::BalanceStrategy b) { (void)controller.updateSelectorBalancer(tag, b); },
        [&controller](const QString& tag) { (void)controller.removeSelector(tag); },
    };
}

SelectorCallbacks pushingCallbacks(const SelectorPushes& pushes)
{
    // The entries are matched to the fields by position, and all three have the same type, so a
    // swapped pair would still compile.
    return SelectorCallbacks{
        [pushes](const zuel::SelectorConfig& s) {
            if (pushes.changeSelector)
                pushes.changeSelector(s);
        },
        [pushes](const zuel::SelectorConfig& s) {
            if (pushes.updateFilter)
                pushes.updateFilter(s);
        },
        [pushes](const zuel::SelectorConfig& s) {
            if (pushes.updateBalancer)
                pushes.updateBalancer(QString::fromStdString(s.tag()), s.balancestrategy());
        },
    };
}

}  // namespace kaliro::nodes::selectors
