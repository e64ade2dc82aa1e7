#include "app/routing/geo/weekly_geo_schedule.h"

namespace kaliro::routing {

WeeklyGeoPlan planWeeklyGeoUpdate(const QDateTime& now, const std::optional<QDateTime>& lastUpdate, int randomHour)
{
    constexpr int kFriday = 5;
    constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
    WeeklyGeoPlan plan;
    const int weekday = now.date().dayOfWeek();
    plan.updateNow = weekday == kFriday && (!lastUpdate || lastUpdate->msecsTo(now) >= kDayMs);

    // Midnight of the coming Friday by the calendar, in now's own time zone.
    QDateTime next = now;
    next.setDate(now.date().addDays((kFriday - weekday + 7) % 7));
    next.setTime(QTime(0, 0));
    // On a Friday that midnight has passed: a whole week on, counted in elapsed time.
    if (now > next)
        next = next.addMSecs(kGeoUpdatePeriod.count());
    plan.firstDelay = std::chrono::milliseconds(now.msecsTo(next)) + std::chrono::hours(randomHour);
    return plan;
}

}  // namespace kaliro::routing
