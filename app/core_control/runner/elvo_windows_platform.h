#pragma once

#include "app/core_control/runner/elvo_status_update.h"
#include "app/base/replay_stream.h"
#include "zuel/config.pb.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace kaliro::core_control {

// The core platform object of the elvo_windows package: starts and stops the core,
// reports its run state, and answers whether the process runs elevated. One
// implementation is registered at process start (ElvoWindowsImpl). As a status
// source it passes on the status stream (the core API client follows it).
class ElvoWindowsPlatform : public ElvoStatusSource {
public:
    ~ElvoWindowsPlatform() override = default;

    virtual QFuture<void> start(const std::optional<zuel::ElvoConfig>& config, const std::optional<QString>& configPath) = 0;
    virtual QFuture<void> stop() = 0;
    // Reads the library's state and updates the status; called before every
    // decision that depends on it (there is no polling timer).
    virtual void pollStatus() = 0;
    // pollStatus(), then the current status.
    virtual ElvoStatus status() = 0;
    // Replay-latest: a new listener first receives the latest update. Repeated
    // equal updates are published; listeners drop them themselves.
    virtual const ReplayStream<ElvoStatusUpdate>& statusStream() const = 0;
    virtual QFuture<bool> isRunningAsAdmin() = 0;

    [[nodiscard]] StreamSubscription subscribeStatus(QObject* context, std::function<void(ElvoStatus)> onStatus) override
    {
        return statusStream().subscribe(context, [onStatus = std::move(onStatus)](const ElvoStatusUpdate& update) {
            onStatus(update.status);
        });
    }

    // The registered instance, or null before registration. It lives until the
    // process ends; setInstance returns the previous one (tests swap their own in).
    static ElvoWindowsPlatform* instance();
    static ElvoWindowsPlatform* setInstance(ElvoWindowsPlatform* platform);
};

}  // namespace kaliro::core_control
