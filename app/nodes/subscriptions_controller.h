#pragma once

#include "app/base/replay_stream.h"
#include "app/nodes/subscriptions_state.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <QFuture>
#include <QObject>

#include <exception>
#include <functional>
#include <optional>

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::nodes {

class SubscriptionRefresher;

// Who else follows the refresh switch and interval: the running core (the core
// controller's live changes, which reach the core only while it is connected) and the
// application's own update check, which shares the `autoUpdate` key. Absent in
// processes without them.
struct RefreshSwitchLinks {
    std::function<QFuture<void>(bool)> setAutoSubscriptionUpdate;
    std::function<QFuture<void>(int)> setSubscriptionInterval;
    std::function<void(bool)> setSelfUpdate;
};

// The app-wide holder of the subscription panel's state: adds, edits and updates
// subscriptions and records which updates run. Events are handled as they arrive,
// several at once; each state change copies the latest state. The result message
// of an update comes from the updater, not from here. UI thread; made and closed by
// the app root.
class SubscriptionsController : public QObject {
    Q_OBJECT
public:
    SubscriptionsController(store::OutboundHandlerDao dao, SubscriptionRefresher& updater, PreferenceStore& prefs,
                            RefreshSwitchLinks core = {}, QObject* parent = nullptr);

    void add(SubscriptionsEvent event);
    const SubscriptionsState& state() const { return m_state; }
    // Replay-latest: the initial state, then every emitted one.
    const ReplayStream<SubscriptionsState>& stream() const { return m_stream; }
    // Ends the handling of events; closing twice is harmless.
    void close() { m_closed = true; }

    // The automatic refresh switch: stores `autoUpdate` (which also turns the
    // application's own update check on and off), tells the running core, and arms
    // or cancels the updater's schedule while the core does not run.
    void switchAutoUpdate(bool on);
    // The interval slider let go: stores `updateInterval`, tells the running core and
    // recomputes an armed schedule.
    void changeUpdateInterval(int minutes);

private:
    void handle(const AddSubscriptionEvent& e);
    void handle(const EditSubscriptionEvent& e);
    void handle(const UpdateSubscriptionEvent& e);
    void handle(const UpdateAllSubscriptionsEvent&);
    // Marks `id` busy while `update` runs, then hands its failure to `onFailure`.
    void whileUpdating(qint64 id, QFuture<void> update, std::function<void(const std::exception_ptr&)> onFailure);
    void setBusy(qint64 id, bool busy);
    void emitState(SubscriptionsState state);
    void logPushFailure(const QString& tag, QFuture<void> push);

    store::OutboundHandlerDao m_dao;
    SubscriptionRefresher& m_updater;
    PreferenceStore& m_prefs;
    RefreshSwitchLinks m_core;
    SubscriptionsState m_state;
    ReplayStream<SubscriptionsState> m_stream{SubscriptionsState{}};
    bool m_closed = false;
};

// The event the edit dialog posts for `row` when it closed with `input`: none when it
// closed without a result or with the row's own name and link.
std::optional<EditSubscriptionEvent> editEventFor(const store::Subscription& row, const std::optional<SubscriptionInput>& input);

}  // namespace kaliro::nodes
