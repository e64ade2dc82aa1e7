#pragma once

#include <QFuture>
#include <QObject>

#include <deque>
#include <functional>

namespace kaliro::nodes {

// Runs at most `limit` node calls at once, the others in the order they were added:
// a test of a thousand nodes would otherwise open a thousand calls (and as many
// connections through the core) in one go. UI thread.
class NodeCallLimit {
public:
    // `context`: the owner; once it is gone no further call starts.
    NodeCallLimit(QObject* context, int limit) : m_context(context), m_limit(limit) {}

    // `start` begins one call; its future ends when the call's result is handled.
    void add(std::function<QFuture<void>()> start);
    int running() const { return m_running; }

private:
    void startNext();

    QObject* m_context;
    int m_limit;
    int m_running = 0;
    std::deque<std::function<QFuture<void>()>> m_waiting;
};

}  // namespace kaliro::nodes
