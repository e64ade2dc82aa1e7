#pragma once

#include "app/nodes/node_list/node_list_controller.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <functional>
#include <type_traits>

namespace kaliro::nodes::bench {

// Untimed set-up steps: the event loop runs until `done` holds.
inline void waitUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

template <typename T>
T wait(QFuture<T> future)
{
    waitUntil([&] { return future.isFinished(); });
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// Timed steps: the event loop runs, without polling, until a state of the list has
// been delivered after which `done` holds. States reach subscribers in the order they
// subscribed, so a view subscribed before has taken the state when `done` is asked.
inline void awaitState(const NodeListController& list, const std::function<bool()>& done)
{
    QEventLoop loop;
    bool met = false;
    const StreamSubscription subscription = list.stream().subscribe(&loop, [&](const NodeListState&) {
        if (!met && done()) {
            met = true;
            loop.quit();
        }
    });
    if (!met)
        loop.exec();
}

}  // namespace kaliro::nodes::bench
