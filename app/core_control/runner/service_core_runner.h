#pragma once

#include "app/core_control/runner/core_runner.h"

namespace kaliro::core_control {

// Has the core library run the core in its privileged service. Each call goes to
// the library on a short-lived thread of its own, which opens the library itself.
// Holds nothing: the service outlives this process.
class ServiceCoreRunner : public CoreRunner {
public:
    // Needs `configPath`, whose file must already hold the complete configuration;
    // `config` is not used.
    QFuture<void> start(const std::optional<zuel::ElvoConfig>& config, const std::optional<QString>& configPath) override;
    QFuture<void> stop() override;
};

}  // namespace kaliro::core_control
