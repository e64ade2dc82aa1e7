#pragma once

#include <QDateTime>

#include <chrono>
#include <optional>

namespace kaliro::routing {

// The full geo files are refreshed once a week, on Friday.
inline constexpr std::chrono::milliseconds kGeoUpdatePeriod = std::chrono::hours(24 * 7);

struct WeeklyGeoPlan {
    // Today is a Friday and the last update is absent or a day old or more.
    bool updateNow = false;
    // Until the first weekly update: the next Friday's midnight (local time) plus
    // `randomHour` hours, so that not every client asks the mirrors at once.
    std::chrono::milliseconds firstDelay{0};
    bool operator==(const WeeklyGeoPlan&) const = default;
};

// `now` in the time zone the week is reckoned in; `randomHour` in 0..11.
WeeklyGeoPlan planWeeklyGeoUpdate(const QDateTime& now, const std::optional<QDateTime>& lastUpdate, int randomHour);

}  // namespace kaliro::routing
