#pragma once

#include "app/core_control/api_client/elvo_status.h"

namespace kaliro::core_control {

// One report on the runner's status stream; equal when the statuses are equal.
struct ElvoStatusUpdate {
    ElvoStatus status = ElvoStatus::unknown;
    bool operator==(const ElvoStatusUpdate&) const = default;
};

}  // namespace kaliro::core_control
