/*
 * Maps each run status to a fixed text through a switch without a default, so compilers that check
 * enum switches can report an enumerator left out.
 */
#include "app/core_control/api_client/elvo_status.h"

namespace kaliro::core_control {

QString elvoStatusText(ElvoStatus status)
{
    switch (status) {
    case ElvoStatus::disconnected: return QStringLiteral("ElvoStatus.disconnected");
    case ElvoStatus::connecting: return QStringLiteral("ElvoStatus.connecting");
    case ElvoStatus::connected: return QStringLiteral("ElvoStatus.connected");
    case ElvoStatus::disconnecting: return QStringLiteral("ElvoStatus.disconnecting");
    case ElvoStatus::reconnecting: return QStringLiteral("ElvoStatus.reconnecting");
    case ElvoStatus::unknown: return QStringLiteral("ElvoStatus.unknown");
    }
    // Reached only by a number cast to the enum that matches no enumerator, such as 9.
    return QStringLiteral("ElvoStatus.unknown");
}

}  // namespace kaliro::core_control
