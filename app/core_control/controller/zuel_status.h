#pragma once

#include "app/core_control/api_client/elvo_status.h"

#include <QString>

namespace kaliro::core_control {

// The core's run status as the application shows it, in this index order. The first
// six mirror the runner's ElvoStatus by index and name; `preparing` is the core
// controller's own state between a start request and the runner's first report.
enum class ZuelStatus { disconnected, connecting, connected, disconnecting, reconnecting, unknown, preparing };

// "ZuelStatus." followed by the value's name.
QString zuelStatusText(ZuelStatus status);

// The status of the same index.
ZuelStatus zuelStatusOf(ElvoStatus status);

}  // namespace kaliro::core_control
