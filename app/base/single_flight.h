#pragma once

#include "app/base/shared_result.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace kaliro {

// One run of an asynchronous job shared by concurrent callers: while a run is under
// way every call gets a future of its own (a QFuture keeps only one continuation),
// and when it ends, either way, all of them see the same outcome; the next call
// after that starts a new run. A job that throws before it hands back its future
// fails that run. The end of a run is handled on the context's thread, so the
// owner's state is only touched there.
class SingleFlight {
public:
    using Job = std::function<QFuture<void>()>;

    explicit SingleFlight(QObject* context) : m_context(context) {}
    Q_DISABLE_COPY_MOVE(SingleFlight)

    // A future of the run under way, none when there is none.
    std::optional<QFuture<void>> join() const
    {
        return m_running ? std::optional(m_running->future()) : std::nullopt;
    }
    // Joins the run under way, or starts `job` as a new one.
    QFuture<void> run(const Job& job);

private:
    QObject* m_context;
    std::shared_ptr<SharedResult<void>> m_running;
};

}  // namespace kaliro
