#pragma once

#include <QMetaType>
#include <QString>

namespace kaliro::core_control {

// The core's run state as the runner reports it, in this index order. The core
// controller's status mirrors the first six by index and name.
enum class ElvoStatus { disconnected, connecting, connected, disconnecting, reconnecting, unknown };

// "ElvoStatus." followed by the value's name.
QString elvoStatusText(ElvoStatus status);

// One report on the runner's status stream; equal when the statuses are equal.
struct ElvoStatusUpdate {
    ElvoStatus status = ElvoStatus::unknown;
    bool operator==(const ElvoStatusUpdate&) const = default;
};

}  // namespace kaliro::core_control
