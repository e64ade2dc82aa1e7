#pragma once

#include "zuel/config.pb.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace kaliro::core_control {

// What the application calls to start and stop the core: forwards to the
// registered ElvoWindowsPlatform. Has no state.
class ElvoWindowsFacade {
public:
    static QFuture<void> start(const std::optional<zuel::ElvoConfig>& config, const std::optional<QString>& configPath);
    static QFuture<void> stop();
};

}  // namespace kaliro::core_control
