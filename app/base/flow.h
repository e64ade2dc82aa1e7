#pragma once

#include "app/base/futures.h"

#include <QFuture>
#include <QObject>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace kaliro {

template <typename T>
class Flow;

namespace flow_detail {

// What a step hands on: a future is waited for, anything else is the value itself.
template <typename R>
struct Next {
    using type = R;
    static constexpr bool isFuture = false;
};
template <typename U>
struct Next<QFuture<U>> {
    using type = U;
    static constexpr bool isFuture = true;
};

template <typename T, typename Step>
struct StepResult {
    using type = std::invoke_result_t<Step&, T>;
};
template <typename Step>
struct StepResult<void, Step> {
    using type = std::invoke_result_t<Step&>;
};

}  // namespace flow_detail

// Asynchronous steps written one after the other instead of nested. Each `then` step
// runs once the flow so far has succeeded and gets its value; it returns a value, a
// QFuture (which the flow waits for), or nothing. A failure (a failed future, a step
// that throws) skips the steps after it and reaches the end of the flow: the handler
// given to `onFailure`, or whoever waits on `future()`.
//
// Steps run on the UI thread with the application object as the continuations'
// context and a QPointer guard on `context` (in Qt 6.4 a continuation whose context
// dies first aborts): once `context` is gone no step runs any more and the flow's
// future is cancelled. A QFuture runs only the last continuation attached to it, so
// every Flow value is continued once: by then(), onFailure() or future().
template <typename T>
class Flow {
public:
    Flow(QObject* context, QFuture<T> future) : m_context(context), m_future(std::move(future)) {}

    template <typename Step>
    auto then(Step step) const
    {
        using Result = typename flow_detail::StepResult<T, Step>::type;
        using Next = flow_detail::Next<Result>;
        using U = typename Next::type;
        Completer<U> next;
        QObject* context = m_context;
        whenFinished(m_future, context, [context, next, step = std::move(step)](Outcome<T> outcome) mutable {
            (void)context; // read only by steps that return a future
            if (!outcome.ok())
                return next.fail(outcome.error);
            try {
                if constexpr (Next::isFuture)
                    whenFinished(run(step, outcome), context, [next](Outcome<U> sent) { next.settle(std::move(sent)); });
                else if constexpr (std::is_void_v<U>) {
                    run(step, outcome);
                    next.succeed();
                } else
                    next.succeed(run(step, outcome));
            } catch (...) {
                next.fail(std::current_exception());
            }
        });
        return Flow<U>(context, next.future());
    }

    // Ends the flow: `handler(error)` runs if a step failed.
    void onFailure(std::function<void(const std::exception_ptr&)> handler) const
    {
        whenFinished(m_future, m_context, [handler = std::move(handler)](Outcome<T> outcome) {
            if (!outcome.ok())
                handler(outcome.error);
        });
    }

    // Ends the flow: its outcome, for a caller to wait on.
    QFuture<T> future() const { return m_future; }

private:
    template <typename Step>
    static decltype(auto) run(Step& step, Outcome<T>& outcome)
    {
        if constexpr (std::is_void_v<T>)
            return step();
        else
            return step(std::move(*outcome.value));
    }

    QObject* m_context;
    QFuture<T> m_future;
};

// The start of a flow: `future`, continued on the UI thread while `context` lives.
template <typename T>
Flow<T> flow(QObject* context, QFuture<T> future)
{
    return Flow<T>(context, std::move(future));
}

}  // namespace kaliro
