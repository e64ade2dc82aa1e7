#pragma once

#include "zuel/config.pb.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace kaliro::core_control {

// Starts and stops one run of the proxy core. Which of the arguments a runner
// needs depends on where it runs the core.
class CoreRunner {
public:
    virtual ~CoreRunner() = default;
    virtual QFuture<void> start(const std::optional<zuel::ElvoConfig>& config, const std::optional<QString>& configPath) = 0;
    virtual QFuture<void> stop() = 0;
};

}  // namespace kaliro::core_control
