#pragma once

#include "app/base/futures.h"
#include "app/base/replay_stream.h"

#include <functional>
#include <list>
#include <memory>

namespace kaliro {

// Waits for values of replay-latest streams. Owns the subscriptions of the waits
// that have not ended, so that destroying it ends them (their futures are then
// cancelled).
class StreamWaits {
public:
    // The first value of `stream` (the current one included) that satisfies
    // `accept`, delivered on `context`'s thread.
    template <typename T>
    QFuture<T> firstValue(const ReplayStream<T>& stream, QObject* context, std::function<bool(const T&)> accept)
    {
        Completer<T> done;
        auto settled = std::make_shared<bool>(false);
        m_pending.emplace_back();
        auto position = std::prev(m_pending.end());
        *position = stream.subscribe(context, [this, done, settled, accept, position](const T& value) {
            if (*settled || !accept(value))
                return;
            *settled = true;
            done.succeed(value);
            // Ends this subscription; its callback (this lambda) stays alive until it returns.
            StreamSubscription ending = std::move(*position);
            m_pending.erase(position);
        });
        return done.future();
    }

private:
    std::list<StreamSubscription> m_pending;
};

}  // namespace kaliro
