/*
 * Tests the weekly geo refresh at two levels. A table feeds fixed local times to the pure planning
 * function and checks both the immediate update and the first delay. The fixture tests then drive
 * GeoDataManager with a settable clock, a timer that records its starts, a local set of served
 * files and a core whose calls can be held. They follow one path: schedule, fire the timer,
 * download, process, and store the time of the update.
 */
#include "app/routing/geo/tests/geo_server_fixture.h"
#include "app/routing/geo/tests/geo_test_files.h"
#include "app/routing/geo/weekly_geo_schedule.h"
#include "tests/support/test_wait.h"

#include <QTimeZone>

using namespace kaliro;
using namespace kaliro::routing;
using namespace kaliro::routing::geotest;
using namespace std::chrono;

namespace {

// The week is reckoned in a zone with summer time, so that its changes show.
const QTimeZone kBerlin("Europe/Berlin");

QDateTime at(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), kBerlin);
}

TEST(WeeklyGeoSchedule, PlansTheNextFridayAndAnUpdateOnAStaleFriday)
{
    // Without time zone data the zone would be invalid and the summer time rows would prove
    // nothing.
    ASSERT_TRUE(kBerlin.isValid());
    struct Case {
        const char* name;
        QDateTime now;
        std::optional<QDateTime> last;
        int randomHour;
        bool updateNow;
        milliseconds firstDelay;
    };
    // 2026-12-18 is a Friday.
    const QDateTime friday10 = at(2026, 12, 18, 10);
    // Friday 10:00 is 10 hours past its midnight, so the next run is 168 - 10 = 158 hours away,
    // plus the random hours: 161 with 3 of them. Thursday 23:00 is 1 hour before midnight, so 11
    // random hours give 12.
    const std::vector<Case> cases = {
        {"Friday, updated 23 hours ago", friday10, friday10.addSecs(-23 * 3600), 0, false, hours(24 * 7 - 10)},
        {"Friday, updated exactly a day ago", friday10, friday10.addSecs(-24 * 3600), 3, true, hours(24 * 7 - 10 + 3)},
        {"Friday, never updated", friday10, std::nullopt, 11, true, hours(24 * 7 - 10 + 11)},
        {"Thursday 23:00", at(2026, 12, 17, 23), std::nullopt, 0, false, hours(1)},
        {"Thursday 23:00, the latest hour", at(2026, 12, 17, 23), std::nullopt, 11, false, hours(12)},
        {"Saturday, never updated", at(2026, 12, 19, 10), std::nullopt, 0, false, hours(24 * 6 - 10)},
        {"Friday at midnight exactly", at(2026, 12, 18, 0), std::nullopt, 2, true, hours(2)},
        // Summer time starts on Sunday 2026-03-29 and ends on 2026-10-25: across a
        // change the calendar's Friday midnight is an hour nearer or farther.
        {"Wednesday before summer time", at(2026, 3, 25, 12), std::nullopt, 0, false, hours(36)},
        {"Saturday before summer time starts", at(2026, 3, 28, 0), std::nullopt, 0, false, hours(24 * 6 - 1)},
        // On a Friday the next run is seven elapsed days on, so across the change it
        // comes at 01:00 of the next Friday's local time.
        {"Friday before summer time starts", at(2026, 3, 27, 10), at(2026, 3, 27, 9), 0, false, hours(24 * 7 - 10)},
        {"Saturday before summer time ends", at(2026, 10, 24, 0), std::nullopt, 0, false, hours(24 * 6 + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WeeklyGeoPlan plan = planWeeklyGeoUpdate(c.now, c.last, c.randomHour);
        EXPECT_EQ(plan.updateNow, c.updateNow);
        // Comparing plain minute counts makes a failure print readable numbers.
        EXPECT_EQ(duration_cast<minutes>(plan.firstDelay).count(), duration_cast<minutes>(c.firstDelay).count());
    }
}

class WeeklyUpdateTest : public GeoServerTest {};

TEST_F(WeeklyUpdateTest, TheTimerFiresOnceThenEveryWeekAndTicksJoinARunningUpdate)
{
    serve("/a/geosite.dat", {200, fullGeosite()});
    serve("/a/geoip.dat", {200, fullGeoip()});
    now = at(2026, 12, 17, 23);  // Thursday
    randomHour = 4;
    GeoDataManager geo(downloader, prefs, client, setDao, support.path(), facilities(mirrorsAt({"a"})));
    geo.scheduleWeeklyUpdate();
    EXPECT_EQ(hits("/a/geosite.dat"), 0) << "no update on a Thursday";
    // One hour to Friday's midnight plus the 4 random hours.
    ASSERT_EQ(timer->starts, (std::vector<milliseconds>{hours(5)}));

    // The tick joins an update already under way: one download, one processing.
    core.hold("Api.ProcessGeoFiles");
    // With the processing call held, this update cannot finish before the timer fires, so the tick
    // is certain to overlap it.
    auto running = geo.downloadAndProcessGeo().result();
    timer->fire();
    // Wait until the run has reached the core; releasing earlier could let it pass without ever
    // being held.
    ASSERT_TRUE(testenv::waitUntil([&] { return core.heldCalls("Api.ProcessGeoFiles") == 1; }));
    core.release("Api.ProcessGeoFiles");
    EXPECT_EQ(testenv::failureOf(running), QString());
    EXPECT_EQ(hits("/a/geosite.dat"), 1);
    EXPECT_EQ(core.callCount("Api.ProcessGeoFiles"), 1);
    // The tick restarts the timer with the full period and adds no random hours again: the first
    // delay has already shifted the whole series.
    EXPECT_EQ(timer->starts, (std::vector<milliseconds>{hours(5), hours(24 * 7)})) << "then a 7-day period";

    // The next tick is an update of its own.
    now = now.addDays(7);
    timer->fire();
    // The stored time serves as the signal of completion. The clock has moved by a week, so the
    // value left by the first update cannot satisfy this.
    ASSERT_TRUE(testenv::waitUntil([&] { return prefs.lastGeoUpdate() == now; }));
    EXPECT_EQ(hits("/a/geosite.dat"), 2);
    EXPECT_EQ(timer->starts.size(), 3u);
}

TEST_F(WeeklyUpdateTest, AStaleFridayUpdatesAtOnceAndStillAimsAtTheNextFriday)
{
    serve("/a/geosite.dat", {200, fullGeosite()});
    serve("/a/geoip.dat", {200, fullGeoip()});
    now = at(2026, 12, 18, 10);
    GeoDataManager geo(downloader, prefs, client, setDao, support.path(), facilities(mirrorsAt({"a"})));
    geo.scheduleWeeklyUpdate();
    ASSERT_TRUE(testenv::waitUntil([&] { return prefs.lastGeoUpdate() == now; }));
    // The immediate update does not replace the planned one: the timer still gets 158 hours, from
    // Friday 10:00 to the next Friday's midnight.
    EXPECT_EQ(timer->starts, (std::vector<milliseconds>{hours(24 * 7 - 10)}));
}

TEST_F(WeeklyUpdateTest, WithoutMirrorsNothingIsScheduled)
{
    now = at(2026, 12, 18, 10);
    GeoDataManager geo(downloader, prefs, client, setDao, support.path(), facilities(GeoMirrors()));
    geo.scheduleWeeklyUpdate();
    EXPECT_TRUE(timer->starts.empty());
    // Not even a callback is installed, so a stray tick could start nothing.
    EXPECT_FALSE(timer->onTimeout);
}

}  // namespace
