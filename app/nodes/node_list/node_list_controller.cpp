/*
 * Keeps the state of the node list and publishes a new one after each change. User actions and
 * calls from the core and the updater enter through add(), which hands each event to its handle()
 * overload at once. Handlers that need the store or the core continue in flow() chains and read
 * m_state again when the answer arrives, since other events may have changed it by then. New
 * states leave through emitState(), the one place that replaces m_state after construction. After
 * close(), events are dropped and late answers publish nothing.
 */
#include "app/nodes/node_list/node_list_controller.h"

#include "app/core_control/api_client/core_client.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/nodes/node_list/node_columns.h"
#include "app/nodes/node_list/node_sort.h"
#include "app/store/dao/node_values.h"

#include "zuel/clientgrpc.pb.h"

#include <cmath>

namespace kaliro::nodes {
namespace {

// Rows are this high in the list: a drag over the check boxes marks a run of rows.
constexpr double kRowHeight = 50;
constexpr std::chrono::milliseconds kDragThrottle(100);
// Test results are applied at most once per tick.
constexpr std::chrono::milliseconds kTestResultTick(100);
// Node calls of latency tests and area updates at once.
constexpr int kNodeCallsAtOnce = 32;

}  // namespace

// A timer is created only where none was passed in. m_dragThrottle and m_testBatch take theirs by
// reference, so the two owning pointers must stay declared before them in the class: members are
// initialized in declaration order.
NodeListController::NodeListController(store::OutboundHandlerDao dao, NodeListCore& core, core_control::CoreClient& client,
                                       core_control::SubscriptionUpdaterLink& updater, PreferenceStore& prefs,
                                       SingleShotTimer* throttleTimer, SingleShotTimer* tickTimer, QObject* parent)
    : QObject(parent),
      m_dao(dao),
      m_core(core),
      m_prefs(prefs),
      m_ownThrottleTimer(throttleTimer ? nullptr : std::make_unique<QtSingleShotTimer>()),
      m_dragThrottle(throttleTimer ? *throttleTimer : *m_ownThrottleTimer, kDragThrottle,
                     [this](const DragCheckEvent& e) { dragCheck(e); }),
      m_client(client),
      m_ownTickTimer(tickTimer ? nullptr : std::make_unique<QtSingleShotTimer>()),
      m_testBatch(tickTimer ? *tickTimer : *m_ownTickTimer, kTestResultTick,
                  [this](QList<NodeTestOutcome> outcomes) { applyTestOutcomes(std::move(outcomes)); }),
      m_nodeCalls(this, kNodeCallsAtOnce)
{
    m_state.sort = validSort(m_prefs.nodeListSort());
    m_state.columnFlags = NodeColumnFlags::fromPreferences(m_prefs);
    // Gives the stream a first state with the stored sort and columns, before any node is loaded.
    m_stream.publish(m_state);
    m_core.attachNodeList(this);
    m_updaterSubscription = updater.listenForHandlerChanges(this, [this] { add(RefreshNodesEvent{}); });
}

NodeListController::~NodeListController() { close(); }

// May be called more than once; the destructor calls it as well. The core passed to the
// constructor is used here, so it has to outlive this object.
void NodeListController::close()
{
    if (m_closed)
        return;
    // Set before detaching, so that any event or state arriving during the steps below is already
    // ignored.
    m_closed = true;
    m_core.detachNodeList(this);
    m_updaterSubscription.cancel();
    m_inUseSubscription.cancel();
    m_subscriptionWatchSubscription.cancel();
    m_nodeGroupWatchSubscription.cancel();
    m_speedTests.clear();
}

// The event lives only as long as this call, while most handlers finish later. What a continuation
// needs from it must therefore be captured by value.
void NodeListController::add(NodeListEvent event)
{
    if (m_closed)
        return;
    // The overload is picked by the event's type. An event type added to the variant needs its own
    // handle(), or this line does not compile.
    std::visit([this](auto& e) { handle(e); }, event);
}

void NodeListController::reloadNode(qint64 id) { add(ReloadNodeEvent{id}); }
void NodeListController::selectorModeChanged(ProxySelectorMode mode) { add(SelectorModeChangedEvent{mode}); }
void NodeListController::enforceSingleSelection() { add(EnforceSingleSelectionEvent{}); }

// The single exit for states. Continuations that finish after close() end here without effect.
void NodeListController::emitState(NodeListState state)
{
    if (m_closed)
        return;
    m_state = std::move(state);
    // m_latencyFailedIds is authoritative: whatever the given state holds in this field is
    // overwritten.
    m_state.latencyFailedIds = m_latencyFailedIds;
    m_stream.publish(m_state);
}

NodeRows NodeListController::sorted(NodeRows rows) const { return sortNodes(std::move(rows), m_state.sort, m_state.inUseNodeId); }

// The group is read when the query starts, and the running tests when the rows arrive. Tests begun
// or ended during the read are thus taken into account.
QFuture<NodeRows> NodeListController::loadGroupNodes()
{
    const std::optional<store::NodeListGroup>& group = m_state.selectedGroup;
    const bool all = !group || std::holds_alternative<store::AllNodesGroup>(*group);
    return flow(this, all ? m_dao.queryNodes() : m_dao.nodesOfGroup(*group))
        .then([this](const QList<store::OutboundHandler>& stored) {
            NodeRows rows = rowsOf(stored);
            if (m_speedTestingIds.isEmpty() && m_latencyTestingIds.isEmpty())
                return rows;
            // Rows whose test still runs keep their spinners.
            for (NodeRow& row : rows) {
                const bool speed = m_speedTestingIds.contains(row->id);
                const bool latency = m_latencyTestingIds.contains(row->id);
                if (!speed && !latency)
                    continue;
                // Rows are shared with states already published, so a changed row is a new object
                // and the old one is left untouched.
                store::OutboundHandler node = *row;
                node.speedTesting = speed;
                node.latencyTesting = latency;
                row = makeRow(std::move(node));
            }
            return rows;
        })
        .future();
}

// Sorting happens when the rows arrive, with the sort order and the node in use of that moment.
// The future lets callers do further steps once the rows are on screen.
QFuture<void> NodeListController::reload()
{
    return flow(this, loadGroupNodes()).then([this](NodeRows rows) { emitChanges({.nodes = sorted(std::move(rows))}); }).future();
}

// Runs on its own: callers do not wait for the core, and a failure is logged without ending their
// chain.
void NodeListController::tellCore()
{
    flow(this, m_core.notifyHandlerChange()).onFailure([this](const std::exception_ptr& e) { logFailure(QStringLiteral("notify the core"), e); });
}

// The text completes the sentence "Node list: cannot ...", so callers pass a verb phrase such as
// "add a node".
void NodeListController::logFailure(const QString& what, const std::exception_ptr& error) const
{
    appLogger().warning(QStringLiteral("Node list: cannot %1").arg(what), errorText(error));
}

void NodeListController::handle(const LoadNodeListEvent&)
{
    // No group is shown yet: the rows of every node.
    flow(this, reload())
        .then([this] {
            // The start-up timing (scripts/measure_startup.py) waits for this line.
            appLogger().debug(QStringLiteral("Node list loaded: %1 nodes").arg(m_state.nodes.size()));
            // Started after the first rows are shown, so a node reported as in use finds rows to
            // move. followGroups may then restore the remembered group and load again.
            followInUse();
            followGroups();
        })
        .onFailure([this](const std::exception_ptr& e) { logFailure(QStringLiteral("load the nodes"), e); });
}

void NodeListController::followInUse()
{
    m_inUseSubscription = m_core.handlerInUseStream().subscribe(this, [this](const zuel::clientgrpc::HandlerBeingUsed& used) {
        const qint64 id4 = nodeIdInUse(used.tag4());
        const qint64 id6 = nodeIdInUse(used.tag6());
        // Both nodes are moved to the front, but only id4 is kept as inUseNodeId, which later
        // sorts are given.
        emitChanges({.nodes = moveInUseToFront(m_state.nodes, id4, id6), .inUseNodeId = id4});
    });
}

// Shows the current group again, then looks up areas for nodes without a country code. That second
// query covers the whole store, not just the shown group.
void NodeListController::handle(const RefreshNodesEvent&)
{
    store::NodeQuery withoutCountry;
    withoutCountry.countryCode = QString();
    flow(this, reload())
        .then([this, withoutCountry] { return m_dao.queryNodes(withoutCountry); })
        .then([this](const QList<store::OutboundHandler>& nodes) { findAreas(updateAreas(rowsOf(nodes))); })
        .onFailure([this](const std::exception_ptr& e) { logFailure(QStringLiteral("reload the nodes"), e); });
}

// The row is looked up after the store has answered, because the list may have changed while
// waiting. If the node is gone from the store or not on screen, no state is emitted.
void NodeListController::handle(const ReloadNodeEvent& e)
{
    flow(this, m_dao.nodeById(e.id))
        .then([this, id = e.id](const std::optional<store::OutboundHandler>& stored) {
            if (!stored)
                return;
            NodeRows rows = m_state.nodes;
            const qsizetype i = indexOfNode(rows, id);
            if (i < 0)
                return;
            rows[i] = makeRow(*stored);
            emitChanges({.nodes = sorted(std::move(rows))});
        })
        .onFailure([this](const std::exception_ptr& e) { logFailure(QStringLiteral("reload a node"), e); });
}

void NodeListController::handle(const SortEvent& e)
{
    m_prefs.setNodeListSort(e.sort);
    // Sorts with e.sort directly; sorted() would still use the old order, as m_state.sort changes
    // only with this very state.
    emitChanges({.nodes = sortNodes(m_state.nodes, e.sort, m_state.inUseNodeId), .sort = e.sort});
}

void NodeListController::handle(const ColumnFlagsEvent& e)
{
    NodeColumnFlags flags = m_state.columnFlags;
    // A flag the event leaves out keeps its value in both the state and the preferences. One that
    // is given is written to both, so they stay in step.
    const auto apply = [](const std::optional<bool>& given, bool& flag, auto store) {
        if (given) {
            flag = *given;
            store(*given);
        }
    };
    apply(e.showProtocol, flags.showProtocol, [this](bool v) { m_prefs.setSmScreenShowProtocol(v); });
    apply(e.showOk, flags.showOk, [this](bool v) { m_prefs.setSmScreenShowOk(v); });
    apply(e.showLatency, flags.showLatency, [this](bool v) { m_prefs.setSmScreenShowLatency(v); });
    apply(e.showSpeed, flags.showSpeed, [this](bool v) { m_prefs.setSmScreenShowSpeed(v); });
    apply(e.showActive, flags.showActive, [this](bool v) { m_prefs.setSmScreenShowActive(v); });
    emitChanges({.columnFlags = flags});
}

namespace {

// Rows that already have the wanted mark are reused as they are; only the others are copied.
NodeRows withMarks(const NodeRows& rows, bool marked)
{
    NodeRows out;
    out.reserve(rows.size());
    for (const NodeRow& row : rows)
        out.push_back(row->marked == marked ? row : makeRow(store::copyWith(*row, {.marked = marked})));
    return out;
}

}  // namespace

// Marks are cleared on entering the mode, not on leaving it. Those left over from the last time
// are therefore gone when the mode starts again.
void NodeListController::handle(const MultiSelectEvent& e)
{
    if (e.on)
        emitChanges({.nodes = withMarks(m_state.nodes, false), .multiSelect = true});
    else
        emitChanges({.multiSelect = false});
}

void NodeListController::handle(const CheckAllEvent&) { emitChanges({.nodes = withMarks(m_state.nodes, true)}); }

// Flips the mark of the current row, not of e.row, which may come from an older state.
void NodeListController::handle(const ToggleCheckEvent& e)
{
    NodeRows rows = m_state.nodes;
    const qsizetype i = indexOfNode(rows, e.row->id);
    if (i < 0)
        return;
    rows[i] = makeRow(store::copyWith(*rows[i], {.marked = !rows[i]->marked}));
    emitChanges({.nodes = std::move(rows)});
}

void NodeListController::handle(const DragCheckEvent& e) { m_dragThrottle.add(e); }

// Called by m_dragThrottle, possibly later than the event, so the starting row is looked up by id
// again.
void NodeListController::dragCheck(const DragCheckEvent& e)
{
    NodeRows rows = m_state.nodes;
    const qsizetype i = indexOfNode(rows, e.row->id);
    // Rounding up counts a partly covered row. A drag of 120 gives 120 / 50 = 2.4, so 3 rows from
    // the starting one; a drag of exactly 100 gives 2. Zero or an upward drag gives no run, and
    // nothing is marked.
    const qsizetype run = static_cast<qsizetype>(std::ceil(e.dy / kRowHeight));
    if (i < 0 || run <= 0)
        return;
    // A drag past the last row marks up to the last row.
    const qsizetype end = std::min(i + run, rows.size());
    // Only sets marks. Dragging back over fewer rows does not take them away.
    for (qsizetype k = i; k < end; ++k)
        if (!rows[k]->marked)
            rows[k] = makeRow(store::copyWith(*rows[k], {.marked = true}));
    emitChanges({.nodes = std::move(rows)});
}

// Takes the marked rows of the shown group. Nodes that are already members are skipped, and the
// marks stay as they are.
void NodeListController::handle(const AddCheckedToGroupEvent& e)
{
    QList<qint64> ids;
    for (const NodeRow& row : m_state.nodes)
        if (row->marked)
            ids.push_back(row->id);
    flow(this, m_dao.addNodesToGroup(e.groupName, ids, store::OutboundHandlerDao::ExistingMember::skip))
        .onFailure([this](const std::exception_ptr& error) {
            logFailure(QStringLiteral("add nodes to a group"), error);
            showSnackbar(tr2(QStringLiteral("Failed to add to group"), QStringLiteral("添加至分组失败")));
        });
}

// The state is published again unchanged, so that views rebuild after the mode switch.
void NodeListController::handle(const SelectorModeChangedEvent&) { emitState(m_state); }

}  // namespace kaliro::nodes
