#pragma once

#include "app/core_control/controller/zuel_status.h"

#include <QString>

namespace kaliro::frame {

// What the connection button shows in the middle.
enum class ConnectionContent { idleIcon, progressRing, connectedIcon, unknownIcon };

// The connection button's look for one core status, in the current language.
struct ConnectionLook {
    QString label;
    ConnectionContent content = ConnectionContent::unknownIcon;
    // Drawn in the theme's colour pair of an active connection (connected, and
    // disconnecting from it) rather than the resting pair.
    bool activePair = false;
    // Only a settled core can be started or stopped.
    bool pressable = false;
};

ConnectionLook connectionLook(core_control::ZuelStatus status);

}  // namespace kaliro::frame
