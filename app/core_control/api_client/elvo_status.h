#pragma once

#include "app/base/replay_stream.h"

#include <QString>

#include <functional>

namespace kaliro::core_control {

// The core runner's run status, in this index order.
enum class ElvoStatus { disconnected, connecting, connected, disconnecting, reconnecting, unknown };

// "ElvoStatus." followed by the value's name.
QString elvoStatusText(ElvoStatus status);

// Where the runner's status stream is followed from: a new subscriber first gets the
// latest status, then every later one, on the context object's thread.
class ElvoStatusSource {
public:
    virtual ~ElvoStatusSource() = default;
    [[nodiscard]] virtual StreamSubscription subscribeStatus(QObject* context, std::function<void(ElvoStatus)> onStatus) = 0;
};

}  // namespace kaliro::core_control
