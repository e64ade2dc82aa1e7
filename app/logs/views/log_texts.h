#pragma once

#include "app/core_control/controller/zuel_status.h"

#include <QString>

namespace kaliro::logs {

// A status line's text in the active language.
QString connectionStatusLabel(core_control::ZuelStatus status);

}  // namespace kaliro::logs
