#pragma once

#include "app/base/futures.h"
#include "app/base/preference_store.h"
#include "app/base/replay_stream.h"
#include "app/core_control/controller/controller_links.h"
#include "app/nodes/node_list/node_call_limit.h"
#include "app/nodes/node_list/node_list_core.h"
#include "app/nodes/node_list/node_list_events.h"
#include "app/nodes/node_list/node_list_state.h"
#include "app/nodes/node_list/node_test_batch.h"
#include "app/base/trailing_throttle.h"
#include "app/nodes/node_selection_link.h"
#include "app/store/dao/outbound_handler_dao.h"
#include "app/store/watch.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <map>
#include <memory>

namespace kaliro::core_control {
class CoreClient;
template <typename Response>
class ServerStream;
}
namespace zuel::api {
class SpeedTestResponse;
}

namespace kaliro::nodes {

// The app-wide holder of the node list: which group is shown, its rows in display
// order, their sort and check marks, the columns wanted on narrow windows and the
// node the core uses. Views post one event per user action and rebuild from the
// states it emits. Each event is handled at once, also while earlier handlers wait
// for the store or the core; every step works on the state current at that step.
// UI thread; one instance for the life of the process.
class NodeListController : public QObject, public core_control::NodeReloadTarget, public NodeSelectionLink {
    Q_OBJECT
public:
    // `client`: the API server's, for the node tests. `throttleTimer`: the window of
    // drag checks, `tickTimer`: the tick of test results; none: QTimers of the controller's.
    NodeListController(store::OutboundHandlerDao dao, NodeListCore& core, core_control::CoreClient& client,
                       core_control::SubscriptionUpdaterLink& updater, PreferenceStore& prefs,
                       SingleShotTimer* throttleTimer = nullptr, SingleShotTimer* tickTimer = nullptr, QObject* parent = nullptr);
    ~NodeListController() override;

    void add(NodeListEvent event);
    const NodeListState& state() const { return m_state; }
    // Replay-latest: the initial state, then every emitted one.
    const ReplayStream<NodeListState>& stream() const { return m_stream; }
    // Detaches from the core controller and ends the handling of events.
    void close();

    void reloadNode(qint64 id) override;
    void selectorModeChanged(ProxySelectorMode mode) override;
    void enforceSingleSelection() override;

private:
    void emitState(NodeListState state);
    void emitChanges(const NodeListStateChanges& changes) { emitState(m_state.copyWith(changes)); }
    NodeRows sorted(NodeRows rows) const;
    // loadGroupNodes, then sort, then emit.
    QFuture<void> reload();
    QFuture<NodeRows> loadGroupNodes();
    void tellCore();
    void logFailure(const QString& what, const std::exception_ptr& error) const;

    // List events.
    void handle(const LoadNodeListEvent&);
    void handle(const RefreshNodesEvent&);
    void handle(const ReloadNodeEvent& e);
    void handle(const SortEvent& e);
    void handle(const ColumnFlagsEvent& e);
    void handle(const MultiSelectEvent& e);
    void handle(const CheckAllEvent&);
    void handle(const ToggleCheckEvent& e);
    void handle(const DragCheckEvent& e);
    void handle(const AddCheckedToGroupEvent& e);
    void handle(const SelectorModeChangedEvent&);
    void dragCheck(const DragCheckEvent& e);
    void followInUse();

    // Group events (node_group_handlers.cpp).
    void handle(const SelectGroupEvent& e);
    void handle(const AddNodeGroupEvent& e);
    void handle(const DeleteNodeGroupEvent& e);
    void handle(const ToggleNodeGroupOnTopEvent& e);
    void handle(const ToggleSubscriptionOnTopEvent& e);
    void handle(const DeleteSubscriptionEvent& e);
    void followGroups();
    QList<store::NodeListGroup> buildGroups(const QList<store::OutboundHandlerGroup>& nodeGroups) const;
    bool showsGroupNamed(const QString& name) const;

    // Edit events (node_edit_handlers.cpp).
    void handle(const AddNodeEvent& e);
    void handle(const AddNodesEvent& e);
    void handle(const UpdateNodeEvent& e);
    void handle(const CopyNodeEvent& e);
    void handle(const DeleteNodesEvent& e);
    void handle(const DeleteUnusableNodesEvent&);
    void handle(const SelectNodeEvent& e);
    void handle(const EnforceSingleSelectionEvent&);
    void deleteStored(const QList<qint64>& ids);

    // Node tests (node_test_handlers.cpp).
    void handle(const LatencyTestEvent& e);
    void handle(const SpeedTestEvent& e);
    void handle(const TestAreaEvent&);
    void markTesting(const NodeRows& tested, bool listGiven, NodeTest test);
    QFuture<void> testLatency(const store::OutboundHandler& node, bool rtt);
    QFuture<int> rttOf(const store::OutboundHandler& node);
    void speedResult(int test, const zuel::api::SpeedTestResponse& result);
    void speedTestEnded(int test, const std::exception_ptr& error);
    void applyTestOutcomes(QList<NodeTestOutcome> outcomes);
    // The countries found by an area update, shown in the rows of their nodes, in
    // pieces; ends when every shown row has its country.
    QFuture<void> showCountries(QHash<qint64, QString> countries);
    void showCountryPiece(std::shared_ptr<QHash<qint64, QString>> countries, qsizetype perPiece, Completer<void> shown);
    // The area update: logs "updateCountry error" and fails with the error.
    QFuture<void> updateAreas(const NodeRows& rows);
    // Lets an area update run on its own (its failure is logged where it happens).
    void findAreas(QFuture<void> update);

    store::OutboundHandlerDao m_dao;
    NodeListCore& m_core;
    PreferenceStore& m_prefs;
    NodeListState m_state;
    ReplayStream<NodeListState> m_stream;
    bool m_closed = false;
    // Node tests running; a reload keeps their spinners.
    QSet<qint64> m_latencyTestingIds;
    QSet<qint64> m_speedTestingIds;
    // Published with every state as NodeListState::latencyFailedIds.
    QSet<qint64> m_latencyFailedIds;
    std::unique_ptr<SingleShotTimer> m_ownThrottleTimer;
    TrailingThrottle<DragCheckEvent> m_dragThrottle;
    core_control::CoreClient& m_client;
    std::unique_ptr<SingleShotTimer> m_ownTickTimer;
    NodeTestBatch m_testBatch;
    NodeCallLimit m_nodeCalls;
    // Running speed tests: their streams and the ids each still waits for.
    struct SpeedTestRun {
        std::shared_ptr<core_control::ServerStream<zuel::api::SpeedTestResponse>> stream;
        QSet<qint64> waiting;
    };
    std::map<int, SpeedTestRun> m_speedTests;
    int m_lastSpeedTest = 0;
    StreamSubscription m_updaterSubscription;
    StreamSubscription m_inUseSubscription;
    std::optional<store::Watch<store::SubscriptionGroup>> m_subscriptionWatch;
    std::optional<store::Watch<store::OutboundHandlerGroup>> m_nodeGroupWatch;
    StreamSubscription m_subscriptionWatchSubscription;
    StreamSubscription m_nodeGroupWatchSubscription;
    QList<store::NodeListGroup> m_subscriptionGroups;
};

}  // namespace kaliro::nodes
