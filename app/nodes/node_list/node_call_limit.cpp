/*
 * Queues node calls and starts them first in, first out: add() and the end of a running call both
 * lead to startNext(), which fills the free places.
 */
#include "app/nodes/node_list/node_call_limit.h"

#include "app/base/futures.h"

namespace kaliro::nodes {

void NodeCallLimit::add(std::function<QFuture<void>()> start)
{
    m_waiting.push_back(std::move(start));
    startNext();
}

void NodeCallLimit::startNext()
{
    while (m_running < m_limit && !m_waiting.empty()) {
        std::function<QFuture<void>()> start = std::move(m_waiting.front());
        m_waiting.pop_front();
        // Counted before start() runs, so a call added from inside it finds this place taken.
        ++m_running;
        whenFinished(start(), m_context, [this](const Outcome<void>&) {
            --m_running;
            startNext();
        });
    }
}

}  // namespace kaliro::nodes
