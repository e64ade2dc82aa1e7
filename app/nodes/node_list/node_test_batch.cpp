/*
 * Gathers test outcomes and passes them on as one list per tick; calling flush directly delivers
 * them early.
 */
#include "app/nodes/node_list/node_test_batch.h"

namespace kaliro::nodes {

NodeTestBatch::NodeTestBatch(SingleShotTimer& timer, std::chrono::milliseconds tick, Apply apply)
    : m_timer(timer), m_tick(tick), m_apply(std::move(apply))
{
    m_timer.setOnTimeout([this] { flush(); });
}

void NodeTestBatch::add(NodeTestOutcome outcome)
{
    m_pending.push_back(std::move(outcome));
    // Later outcomes don't restart a running timer, so a steady stream cannot postpone delivery.
    if (!m_timer.isActive())
        m_timer.start(m_tick);
}

void NodeTestBatch::flush()
{
    m_timer.stop();
    if (m_pending.isEmpty())
        return;
    QList<NodeTestOutcome> due;
    // Emptied before the callback, so outcomes added during it wait for the next flush.
    due.swap(m_pending);
    m_apply(std::move(due));
}

}  // namespace kaliro::nodes
