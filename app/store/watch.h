#pragma once

#include "app/base/replay_stream.h"
#include "app/store/store_error.h"

#include <QList>

#include <memory>
#include <optional>

namespace kaliro::store {

// What a watch emits: the rows of its query, or the error that the query failed with.
template <typename R>
struct WatchResult {
    QList<R> rows;
    std::optional<StoreError> error;
};

namespace detail {
struct WatchEntry;
}

// A query that re-runs whenever a reported change touches one of its tables (after
// widening by the cascades). Emits its first result at once. The query keeps
// re-running while any copy of the Watch exists.
template <typename R>
class Watch {
public:
    Watch(std::shared_ptr<detail::WatchEntry> entry, ReplayStream<WatchResult<R>> stream)
        : m_entry(std::move(entry)), m_stream(std::move(stream))
    {
    }

    const ReplayStream<WatchResult<R>>& stream() const { return m_stream; }

    // Delivers on `context`'s thread; the latest result first.
    [[nodiscard]] StreamSubscription subscribe(QObject* context, std::function<void(const QList<R>&)> onRows,
                                               std::function<void(const StoreError&)> onError = {}) const
    {
        return m_stream.subscribe(context, [onRows = std::move(onRows), onError = std::move(onError)](const WatchResult<R>& result) {
            if (!result.error)
                onRows(result.rows);
            else if (onError)
                onError(*result.error);
        });
    }

private:
    std::shared_ptr<detail::WatchEntry> m_entry;
    ReplayStream<WatchResult<R>> m_stream;
};

}  // namespace kaliro::store
