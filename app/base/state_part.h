#pragma once

#include "app/base/replay_stream.h"

#include <functional>
#include <memory>
#include <optional>

namespace kaliro {

// Follows one part of a stream's values: `onChange` runs with the first part and
// then only when the part differs from the last one it ran with, so a view that
// shows the part rebuilds only when what it shows changes.
template <typename T, typename Part>
[[nodiscard]] StreamSubscription followPart(const ReplayStream<T>& stream, QObject* context,
                                            std::function<Part(const T&)> select, std::function<void(const Part&)> onChange)
{
    auto last = std::make_shared<std::optional<Part>>();
    return stream.subscribe(context, [last, select = std::move(select), onChange = std::move(onChange)](const T& value) {
        Part part = select(value);
        if (*last == part)
            return;
        *last = part;
        onChange(**last);
    });
}

}  // namespace kaliro
