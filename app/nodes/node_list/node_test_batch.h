#pragma once

#include "app/base/tick_batch.h"
#include "app/store/companions.h"
#include "app/store/dao/node_values.h"

#include <QFuture>
#include <QList>

#include <chrono>
#include <functional>

namespace kaliro::nodes {

// `usability`: the area update's test, whose result the core controller has stored
// already; it marks no row as testing.
enum class NodeTest { latency, speed, usability };

// One node's test result, as the list applies it: the new values of its row when
// the row is shown, the columns to store, and what to do once they are stored.
struct NodeTestOutcome {
    qint64 id = 0;
    NodeTest test = NodeTest::latency;  // whose id set and row mark the result ends
    store::OutboundHandlerChanges shown{};
    QString shownServerIp{};  // the exit address a usability test found
    store::OutboundHandlersCompanion stored{};  // nothing set: nothing to write
    std::function<QFuture<void>()> afterStored{};
};

// The test results of one tick, applied together: one sort, one state and one write
// transaction per tick instead of one per node (a thousand synced commits take seconds).
using NodeTestBatch = TickBatch<NodeTestOutcome>;

}  // namespace kaliro::nodes
