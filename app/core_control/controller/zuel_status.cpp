/*
 * Turns run statuses into their texts and maps the runner's status onto the application's by
 * index.
 */
#include "app/core_control/controller/zuel_status.h"

namespace kaliro::core_control {

QString zuelStatusText(ZuelStatus status)
{
    switch (status) {
    case ZuelStatus::disconnected: return QStringLiteral("ZuelStatus.disconnected");
    case ZuelStatus::connecting: return QStringLiteral("ZuelStatus.connecting");
    case ZuelStatus::connected: return QStringLiteral("ZuelStatus.connected");
    case ZuelStatus::disconnecting: return QStringLiteral("ZuelStatus.disconnecting");
    case ZuelStatus::reconnecting: return QStringLiteral("ZuelStatus.reconnecting");
    case ZuelStatus::unknown: return QStringLiteral("ZuelStatus.unknown");
    case ZuelStatus::preparing: return QStringLiteral("ZuelStatus.preparing");
    }
    // Reached only by a value outside the enumerators, which the cast in zuelStatusOf would let
    // through unchecked.
    return QStringLiteral("ZuelStatus.unknown");
}

ZuelStatus zuelStatusOf(ElvoStatus status)
{
    // Index 2 becomes `connected`, for example, so reordering either enum silently changes the
    // result.
    return static_cast<ZuelStatus>(static_cast<int>(status));
}

}  // namespace kaliro::core_control
