#pragma once

#include "app/base/replay_stream.h"
#include "app/core_control/controller/zuel_status.h"

#include <functional>
#include <optional>

namespace kaliro::core_control {

// The one source of the core's run status that its views follow (the tray and the
// connection button), so both show the same value. Made from the stream that
// publishes it (CoreController::statusStream()); a copy shares that stream.
class ZuelStatusFeed {
public:
    // Implicit: a status stream is the feed's source wherever a feed is wanted.
    ZuelStatusFeed(const ReplayStream<ZuelStatus>& stream) : m_stream(stream) {}  // NOLINT(google-explicit-constructor)

    // The current status first (when there is one), then every later one, on `context`'s thread.
    [[nodiscard]] StreamSubscription subscribe(QObject* context, std::function<void(ZuelStatus)> onStatus) const
    {
        return m_stream.subscribe(context, [onStatus = std::move(onStatus)](const ZuelStatus& status) { onStatus(status); });
    }
    std::optional<ZuelStatus> latest() const { return m_stream.latest(); }

private:
    ReplayStream<ZuelStatus> m_stream;
};

}  // namespace kaliro::core_control
