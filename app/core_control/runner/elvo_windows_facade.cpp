/*
 * Passes each start and stop to the platform registered at that moment, looked up anew on every
 * call. With none registered, the caller gets an already failed future, so both cases are handled
 * in the same way.
 */
#include "app/core_control/runner/elvo_windows_facade.h"

#include "app/core_control/runner/elvo_windows_platform.h"
#include "app/core_control/runner/core_runner_error.h"
#include "app/base/futures.h"

namespace kaliro::core_control {
namespace {
const QString kNotRegistered = QStringLiteral("elvo_windows is not registered");
}

QFuture<void> ElvoWindowsFacade::start(const std::optional<zuel::ElvoConfig>& config, const std::optional<QString>& configPath)
{
    if (auto* platform = ElvoWindowsPlatform::instance())
        return platform->start(config, configPath);
    return failedFuture(CoreRunnerError(kNotRegistered));
}

QFuture<void> ElvoWindowsFacade::stop()
{
    if (auto* platform = ElvoWindowsPlatform::instance())
        return platform->stop();
    return failedFuture(CoreRunnerError(kNotRegistered));
}

}  // namespace kaliro::core_control
