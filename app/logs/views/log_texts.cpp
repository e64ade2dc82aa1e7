#include "app/logs/views/log_texts.h"

#include "app/base/localization.h"

namespace kaliro::logs {

QString connectionStatusLabel(core_control::ZuelStatus status)
{
    using core_control::ZuelStatus;
    switch (status) {
    case ZuelStatus::disconnected: return tr2(QStringLiteral("Disconnected"), QStringLiteral("未连接"));
    case ZuelStatus::connecting: return tr2(QStringLiteral("Connecting"), QStringLiteral("连接中"));
    case ZuelStatus::connected: return tr2(QStringLiteral("Connected"), QStringLiteral("已连接"));
    case ZuelStatus::disconnecting: return tr2(QStringLiteral("Disconnecting"), QStringLiteral("正在断开连接"));
    case ZuelStatus::reconnecting: return tr2(QStringLiteral("Reconnecting"), QStringLiteral("重连中"));
    case ZuelStatus::unknown: return tr2(QStringLiteral("Unknown"), QStringLiteral("未知"));
    case ZuelStatus::preparing: return tr2(QStringLiteral("Preparing"), QStringLiteral("准备中"));
    }
    return {};
}

}  // namespace kaliro::logs
