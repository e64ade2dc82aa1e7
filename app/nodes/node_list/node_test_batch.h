#pragma once

#include "app/base/single_shot_timer.h"
#include "app/store/companions.h"
#include "app/store/dao/node_values.h"

#include <QFuture>
#include <QList>

#include <chrono>
#include <functional>

namespace kaliro::nodes {

enum class NodeTest { latency, speed };

// One node's test result, as the list applies it: the new values of its row when
// the row is shown, the columns to store, and what to do once they are stored.
struct NodeTestOutcome {
    qint64 id = 0;
    NodeTest test = NodeTest::latency;  // whose id set and row mark the result ends
    store::OutboundHandlerChanges shown{};
    store::OutboundHandlersCompanion stored{};  // nothing set: nothing to write
    std::function<QFuture<void>()> afterStored{};
};

// Holds the test results that arrive within one tick, so that they are applied
// together in arrival order: one sort, one state and one write transaction per tick
// instead of one per node (a thousand synced commits take seconds). The first
// result of a tick starts the timer; its end applies them. UI thread.
class NodeTestBatch {
public:
    using Apply = std::function<void(QList<NodeTestOutcome>)>;

    NodeTestBatch(SingleShotTimer& timer, std::chrono::milliseconds tick, Apply apply);

    void add(NodeTestOutcome outcome);
    // Applies what is waiting now, before a step that must come after it.
    void flush();

private:
    SingleShotTimer& m_timer;
    std::chrono::milliseconds m_tick;
    Apply m_apply;
    QList<NodeTestOutcome> m_pending;
};

}  // namespace kaliro::nodes
