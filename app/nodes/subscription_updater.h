#pragma once

#include "app/base/replay_stream.h"
#include "app/base/single_shot_timer.h"
#include "app/core_control/api_client/elvo_status.h"
#include "app/nodes/subscription_refresher.h"
#include "app/nodes/update_result.h"
#include "app/store/dao/outbound_handler_dao.h"

#include "zuel/api.pb.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>

namespace kaliro {
class PreferenceStore;
}
namespace kaliro::core_control {
class CoreClient;
class ElvoWindowsPlatform;
}  // namespace kaliro::core_control
namespace kaliro::store {
class AppDatabase;
}

namespace kaliro::nodes {

// What the updater tells of: how many refreshes have changed the stored subscriptions
// and nodes since it was made; each new number is one refresh.
struct SubscriptionUpdaterState {
    quint64 refreshes = 0;
    bool operator==(const SubscriptionUpdaterState&) const = default;
};

// What the updater waits with and asks through; each absent one is the program's.
struct SubscriptionUpdaterOptions {
    // Milliseconds since the epoch; none: the system clock.
    std::function<qint64()> now;
    // The schedule's one timer; none: a QTimer.
    std::unique_ptr<SingleShotTimer> timer;
    // Api.UpdateSubscription; none: the core client's.
    std::function<QFuture<zuel::api::UpdateSubscriptionResponse>(const zuel::api::UpdateSubscriptionRequest&)> update;
};

// Refreshes subscriptions through the core's API server on a timer while the core
// does not run (while it runs the core refreshes them itself), and carries out every
// update the user asks for. After each update it shows the result, publishes its new
// state (the node list and the core controller follow it) and tells the store's
// watches. One instance for the process (the global subscriptionUpdater). UI thread.
class SubscriptionUpdater : public QObject, public SubscriptionRefresher {
    Q_OBJECT
public:
    // The schedule's state: nothing armed, waiting for the next due time, or one
    // interval between runs.
    enum class Armed { none, oneShot, periodic };
    // Opens the failure dialog of a result; the frame installs it.
    using FailureDetailPresenter = std::function<void(const UpdateResult&)>;

    // Arms the schedule when `autoUpdate` is on and the core does not run, and
    // follows the runner's status from then on.
    SubscriptionUpdater(core_control::CoreClient& coreClient, store::AppDatabase& database, store::OutboundHandlerDao nodes,
                        PreferenceStore& prefs, core_control::ElvoWindowsPlatform& runner, SubscriptionUpdaterOptions options = {},
                        QObject* parent = nullptr);

    // Replays the latest state; delivered on the subscriber's context.
    const ReplayStream<SubscriptionUpdaterState>& stateStream() const { return m_state; }

    // The core wrote subscriptions into the shared file: the next state first, then the
    // store's watches of the subscriptions table re-read it.
    void notifyUpdated() override;
    // A refresh changes stored nodes: each state published after the call is one change.
    [[nodiscard]] StreamSubscription listenForHandlerChanges(QObject* context, std::function<void()> onChange) override;

    // Arms the next due time unless a timer is armed.
    void start();
    // Cancels the armed timer and a due time still being read.
    void stop();
    void restart() override;
    // Reads the stored times, then arms a one-shot timer to the next due time: the
    // earliest `last_update` (now when there is none) plus the interval; now when that
    // `last_update` lies ahead of now. The timer waits at most a day at a time. A stop() or
    // a newer scheduleNext() while the store is read cancels the arm.
    QFuture<void> scheduleNext();
    // The base of the next due time.
    QFuture<QDateTime> lastUpdateTime();
    QFuture<void> runPeriodic() override;
    // One pass through the core: the request (all, or the one id) with the direct
    // handler and the fastest usable node to download through, then the result
    // message and notifyUpdated(). Fails with the core's error, showing nothing.
    QFuture<void> updateSubscriptions(bool all, qint64 id);
    QFuture<void> updateOne(qint64 id) override { return updateSubscriptions(false, id); }
    void followAutoUpdate(bool on) override;

    void setFailureDetailPresenter(FailureDetailPresenter presenter) { m_presentFailures = std::move(presenter); }
    Armed armed() const { return m_armed; }

    // `updateInterval` in minutes as the timers use it: at least 10.
    int intervalMinutes() const;

private:
    void onStatus(core_control::ElvoStatus status);
    void arm(Armed kind, std::chrono::milliseconds delay);
    // Runs the due update, or waits again while the due time has not come.
    void onTimeout();
    void showResult(const zuel::api::UpdateSubscriptionResponse& response);

    store::AppDatabase& m_database;
    store::OutboundHandlerDao m_nodes;
    PreferenceStore& m_prefs;
    core_control::ElvoWindowsPlatform& m_runner;
    std::function<qint64()> m_now;
    std::unique_ptr<SingleShotTimer> m_timer;
    std::function<QFuture<zuel::api::UpdateSubscriptionResponse>(const zuel::api::UpdateSubscriptionRequest&)> m_update;
    FailureDetailPresenter m_presentFailures;
    Armed m_armed = Armed::none;
    // When the armed schedule is due, milliseconds since the epoch.
    qint64 m_dueAt = 0;
    // Bumped by every stop() and scheduleNext(): a due time read under an older
    // number is not armed, so there is never a second timer.
    quint64 m_generation = 0;
    core_control::ElvoStatus m_lastStatus = core_control::ElvoStatus::unknown;
    StreamSubscription m_statusSubscription;
    ReplayStream<SubscriptionUpdaterState> m_state{SubscriptionUpdaterState{}};
};

}  // namespace kaliro::nodes
