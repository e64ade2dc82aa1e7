#pragma once

#include "app/base/replay_stream.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace kaliro::frame {

class AutoUpdateService;

// What the settings tile shows.
struct AutoUpdateTileLook {
    enum class Activity { idle, checking, downloading, available, failed };
    bool autoUpdate = true;
    Activity activity = Activity::idle;
    // The line under the description (empty while idle).
    QString activityText;
    // "Check and Update" is pressable.
    bool canCheck = true;
    bool operator==(const AutoUpdateTileLook&) const = default;
};

// The logic of the settings tile, widget-free: the switch, the on-demand check and
// what the tile shows, from the service and the last on-demand check's failure.
// The switch also runs the subscription switch's steps (`switchSubscriptionUpdates`),
// since one preference turns both updates on and off.
class AutoUpdateTileState : public QObject {
    Q_OBJECT
public:
    AutoUpdateTileState(AutoUpdateService& service, std::function<void(bool)> switchSubscriptionUpdates,
                        QObject* parent = nullptr);

    AutoUpdateTileLook look() const;

    void setAutoUpdate(bool enable);
    // "Check and Update": a check (joining one under way); "No new versions" when the
    // feed was read and offers nothing newer, the failure's reason when it could not
    // be read. A newer release shows in the tile and, where installers are
    // downloaded, in the install prompt.
    void checkAndUpdate();

signals:
    // The look may have changed.
    void changed();

private:
    AutoUpdateService& m_service;
    std::function<void(bool)> m_switchSubscriptionUpdates;
    std::optional<QString> m_failure;
    StreamSubscription m_listener;
};

}  // namespace kaliro::frame
