/*
 * Maps a core status to the label, middle content and two flags of the connection button, with the
 * language chosen at the time of the call.
 */
#include "app/frame/home/views/connection_look.h"

#include "app/base/localization.h"

namespace kaliro::frame {

using core_control::ZuelStatus;

ConnectionLook connectionLook(ZuelStatus status)
{
    const auto text = [](const char* english, const char* chinese) {
        return tr2(QString::fromUtf8(english), QString::fromUtf8(chinese));
    };
    // The last two values are activePair and pressable, given by position; swapped, they would
    // still compile. Disconnecting, for one, is active but not pressable.
    switch (status) {
    case ZuelStatus::disconnected: return {text("Start", "启动"), ConnectionContent::idleIcon, false, true};
    case ZuelStatus::connecting: return {text("Connecting", "连接中"), ConnectionContent::progressRing, false, false};
    case ZuelStatus::connected: return {text("Disconnect", "断开"), ConnectionContent::connectedIcon, true, true};
    case ZuelStatus::disconnecting:
        return {text("Disconnecting", "正在断开连接"), ConnectionContent::progressRing, true, false};
    case ZuelStatus::reconnecting: return {text("Reconnecting", "重连中"), ConnectionContent::progressRing, false, false};
    case ZuelStatus::preparing: return {text("Preparing", "准备中"), ConnectionContent::progressRing, false, false};
    // With no default label the compiler can warn about a status left out; a value outside the
    // enumerators also gets the unknown look.
    case ZuelStatus::unknown: break;
    }
    return {text("Unknown", "未知"), ConnectionContent::unknownIcon, false, false};
}

}  // namespace kaliro::frame
