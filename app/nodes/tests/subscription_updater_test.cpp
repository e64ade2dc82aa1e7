/*
 * Checks when the subscription updater arms its timer and for how long, with a clock and a timer
 * that the tests move by hand. A test writes preferences and, where needed, rows, calls build to
 * set up the updater, lets the pending work settle, then compares armed() and the last wait the
 * timer recorded with what it expects. Preferences and rows have to be in place before build,
 * because the first schedule is computed from them. Where a pass runs, its answer comes from a
 * function in the options.
 */
#include "app/nodes/tests/updater_fixture.h"

#include "app/base/app_logger.h"
#include "app/core_control/config/outbound_sections.h"
#include "app/nodes/update_result.h"
#include "platform/core_library/testing/dev_core_handle.h"

#include <stdexcept>

using namespace kaliro;
using namespace std::chrono;
using core_control::ElvoStatus;
using kaliro::testenv::failureOf;
using kaliro::testenv::get;
using kaliro::testenv::waitUntil;
using Armed = nodes::SubscriptionUpdater::Armed;

namespace {

using UpdateCall = std::function<QFuture<zuel::api::UpdateSubscriptionResponse>(const zuel::api::UpdateSubscriptionRequest&)>;

// The response is copied into the returned function, so every call gets the same answer. calls is
// kept as a bare pointer and must outlive the updater that holds the function.
UpdateCall answering(zuel::api::UpdateSubscriptionResponse response, int* calls = nullptr)
{
    return [response, calls](const zuel::api::UpdateSubscriptionRequest&) {
        if (calls)
            ++*calls;
        return QtFuture::makeReadyFuture(response);
    };
}

// The error arrives through the returned future, not as a throw from the call. message is captured
// as a pointer, so it has to be a string literal or something equally long-lived.
UpdateCall failing(const char* message)
{
    return [message](const zuel::api::UpdateSubscriptionRequest&) {
        return failedFuture<zuel::api::UpdateSubscriptionResponse>(std::runtime_error(message));
    };
}

class ScheduleTest : public nodes::testing::UpdaterTest {};

}  // namespace

TEST_F(ScheduleTest, TimerFollowsStoredTimesSettingsRunnerAndUserActions)
{
    using Fixture = ScheduleTest;
    struct Case {
        const char* name;
        // A negative value puts last_update ahead of the clock: -30 * 1440 stores a time 30 days
        // in the future.
        std::vector<qint64> minutesAgo;  // each subscription's last_update before now
        qint64 interval;
        bool autoUpdate;
        ElvoStatus initial;
        std::function<void(Fixture&)> act;
        Armed armed;
        // A one-shot waits for the earliest last_update plus the interval, less the present time,
        // held between 0 and 1440 minutes: {100, 20} with 300 leaves 300 - 100 = 200, while {400}
        // leaves -100 and so gives 0. A last_update 30 days in the future counts as due and gives
        // 0 too.
        qint64 waitMinutes;  // the last wait the timer was started with, when armed
        UpdateCall update = answering({});
    };
    auto change = [](ElvoStatus s) { return [s](Fixture& f) { f.runner->change(s); }; };
    auto runAll = [](Fixture& f) { get(f.updater->runPeriodic()); };
    const Case cases[] = {
        {"no rows: one interval from now", {}, 300, true, ElvoStatus::disconnected, {}, Armed::oneShot, 300},
        {"the earliest last_update is the base", {100, 20}, 300, true, ElvoStatus::disconnected, {}, Armed::oneShot, 200},
        {"overdue runs at once", {400}, 300, true, ElvoStatus::disconnected, {}, Armed::oneShot, 0},
        {"the one-shot's expiry ends periodic",
         {400},
         300,
         true,
         ElvoStatus::disconnected,
         [](Fixture& f) {
             // The fake timer expires only when told to. The pass it starts ends asynchronously,
             // so the switch to periodic has to be waited for.
             f.timer->fire();
             waitUntil([&] { return f.updater->armed() == Armed::periodic; });
         },
         Armed::periodic,
         300},
        {"an interval below 10 counts as 10", {}, 5, true, ElvoStatus::disconnected, {}, Armed::oneShot, 10},
        {"a last update 30 days ahead is due now", {-30 * 1440}, 300, true, ElvoStatus::disconnected, {}, Armed::oneShot, 0},
        {"a due time days ahead waits a day at a time", {}, 3 * 1440, true, ElvoStatus::disconnected, {}, Armed::oneShot, 1440},
        {"switched off: nothing at start", {}, 300, false, ElvoStatus::disconnected, {}, Armed::none, 0},
        {"the core runs: nothing at start", {}, 300, true, ElvoStatus::connected, {}, Armed::none, 0},
        {"the core stops: armed", {}, 300, true, ElvoStatus::connected, change(ElvoStatus::disconnected), Armed::oneShot, 300},
        {"the core stops while off: nothing", {}, 300, false, ElvoStatus::connected, change(ElvoStatus::disconnected), Armed::none, 0},
        {"the core connects: cancelled", {}, 300, true, ElvoStatus::disconnected, change(ElvoStatus::connected), Armed::none, 0},
        {"other statuses leave it", {}, 300, true, ElvoStatus::disconnected, change(ElvoStatus::connecting), Armed::oneShot, 300},
        {"restart recomputes from the stored times",
         {30},
         300,
         true,
         ElvoStatus::disconnected,
         [](Fixture& f) {
             // The row is 30 minutes old, so the shorter interval of 60 leaves 60 - 30 = 30; under
             // the interval of 300 the wait was 270.
             f.prefs.setUpdateInterval(60);
             f.updater->restart();
         },
         Armed::oneShot,
         30},
        {"restart with nothing armed does nothing",
         {},
         300,
         false,
         ElvoStatus::disconnected,
         [](Fixture& f) { f.updater->restart(); },
         Armed::none,
         0},
        {"update all leaves one interval between runs", {}, 120, true, ElvoStatus::disconnected, runAll, Armed::periodic, 120},
        {"update all while switched off arms nothing", {}, 120, false, ElvoStatus::disconnected, runAll, Armed::none, 0},
        {"update all beside the running core arms nothing", {}, 120, true, ElvoStatus::connected, runAll, Armed::none, 0},
        {"a failed update all still re-arms",
         {},
         120,
         true,
         ElvoStatus::disconnected,
         runAll,
         Armed::periodic,
         120,
         failing("core not ready")},
        {"a stop during the read cancels the arm",
         {},
         300,
         false,
         ElvoStatus::disconnected,
         [](Fixture& f) {
             // start() reads the stored times before it arms, so a stop() right behind it lands
             // while that read is still open. The end of the read must then arm nothing.
             f.updater->start();
             f.updater->stop();
         },
         Armed::none,
         0},
        {"switched on while the core runs: nothing",
         {},
         300,
         true,
         ElvoStatus::connected,
         [](Fixture& f) { f.updater->followAutoUpdate(true); },
         Armed::none,
         0},
        {"switched off: cancelled",
         {},
         300,
         true,
         ElvoStatus::disconnected,
         [](Fixture& f) { f.updater->followAutoUpdate(false); },
         Armed::none,
         0},
    };
    // One fixture serves all cases, so each empties the table, sets both preferences and builds
    // again before it acts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        get(database.remove(store::Query<store::SubscriptionsTable>()));
        int n = 0;
        for (qint64 ago : c.minutesAgo)
            storeSubscription(QStringLiteral("https://127.0.0.1/%1").arg(++n), kNow - ago * 60'000);
        prefs.setUpdateInterval(c.interval);
        prefs.setAutoUpdate(c.autoUpdate);
        nodes::SubscriptionUpdaterOptions options;
        options.update = c.update;
        build(c.initial, std::move(options));
        settle();
        if (c.act)
            c.act(*this);
        settle();
        EXPECT_EQ(updater->armed(), c.armed);
        EXPECT_EQ(timer->record().active, c.armed != Armed::none);
        if (c.armed != Armed::none) {
            ASSERT_FALSE(timer->record().starts.empty());
            EXPECT_EQ(timer->record().starts.back(), duration_cast<milliseconds>(minutes(c.waitMinutes)));
        }
    }
}

TEST_F(ScheduleTest, AWaitOfDaysIsCheckedAgainstTheClockEachDayAndRunsWhenDue)
{
    int calls = 0;
    // 4260 minutes is 71 hours, which the one-day limit splits into waits of 24, 24 and 23 hours.
    // With no rows the interval counts from the start.
    prefs.setUpdateInterval(3 * 1440 - 60);
    prefs.setAutoUpdate(true);
    nodes::SubscriptionUpdaterOptions options;
    options.update = answering({}, &calls);
    build(ElvoStatus::disconnected, std::move(options));
    settle();
    const milliseconds day = hours(24);
    for (const milliseconds expected : {day, day, day - minutes(60)}) {
        ASSERT_TRUE(timer->record().active);
        EXPECT_EQ(timer->record().starts.back(), expected);
        // Firing does not move the clock, so it is advanced by the recorded wait first; the
        // updater compares it with the due time to choose between another wait and a pass.
        clock += timer->record().starts.back().count();
        EXPECT_EQ(calls, 0);
        timer->fire();
    }
    ASSERT_TRUE(waitUntil([&] { return updater->armed() == Armed::periodic; }));
    EXPECT_EQ(calls, 1);
    // The wait after the pass is again cut to one day, though the interval is 71 hours.
    EXPECT_EQ(timer->record().starts.back(), day);
}

TEST_F(ScheduleTest, StartsDuringOneReadArmOneTimer)
{
    prefs.setAutoUpdate(false);
    build();
    updater->start();
    updater->start();
    updater->start();
    settle();
    EXPECT_EQ(updater->armed(), Armed::oneShot);
    EXPECT_EQ(timer->record().starts.size(), 1u);
    // Armed: a further start keeps the timer it has.
    updater->start();
    settle();
    EXPECT_EQ(timer->record().starts.size(), 1u);
}

// Each refresh is one new state: a late subscriber gets the latest, a change listener
// only the refreshes after it was added, and a cancelled one nothing.
TEST_F(ScheduleTest, EveryRefreshPublishesTheNextState)
{
    build();
    // This refresh comes before both subscriptions: the state stream still delivers it as 1, while
    // changes counts just the two later ones.
    updater->notifyUpdated();
    QList<quint64> seen;
    auto states =
        updater->stateStream().subscribe(updater.get(), [&](const nodes::SubscriptionUpdaterState& state) { seen << state.refreshes; });
    int changes = 0;
    auto listening = updater->listenForHandlerChanges(updater.get(), [&] { ++changes; });
    int cancelledChanges = 0;
    auto cancelled = updater->listenForHandlerChanges(updater.get(), [&] { ++cancelledChanges; });
    cancelled.cancel();

    updater->notifyUpdated();
    updater->notifyUpdated();
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (QList<quint64>{1, 2, 3}));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(cancelledChanges, 0);
}
