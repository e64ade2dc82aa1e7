#pragma once

#include "app/base/error.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace kaliro {

// How a future ended: its value, or the error it failed with.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool ok() const { return !error; }
};
template <>
struct Outcome<void> {
    std::exception_ptr error;
    bool ok() const { return !error; }
};

// Whether a finished future was cancelled without an error: it has nothing to hand on.
template <typename T>
bool cancelledWithoutError(QFuture<T> finished)
{
    if (!finished.isCanceled())
        return false;
    try {
        finished.waitForFinished();  // rethrows its failure
    } catch (...) {
        return false;
    }
    return true;
}

// How a finished future ended. A future cancelled without an error has no outcome.
template <typename T>
std::optional<Outcome<T>> finishedOutcome(QFuture<T> finished)
{
    Outcome<T> outcome;
    try {
        finished.waitForFinished();  // rethrows its failure
        if (finished.isCanceled())
            return std::nullopt;
        if constexpr (!std::is_void_v<T>)
            outcome.value = finished.result();
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

namespace futures_detail {

// Keeps the watchers of the waits that have not ended, so that those still waiting
// when the application object goes are deleted with it. UI thread only.
void keepWatcher(QObject* watcher);
void forgetWatcher(QObject* watcher);
// Deletes a watcher once the signal it is emitting has returned.
void deleteWatcherSoon(QObject* watcher);
// Runs `attach` on the UI thread: at once when called there, queued otherwise.
void onUiThread(std::function<void()> attach);

template <typename T>
class WaitWatcher final : public QFutureWatcher<T> {
public:
    WaitWatcher() { keepWatcher(this); }
    ~WaitWatcher() override { forgetWatcher(this); }
};

}  // namespace futures_detail

// Runs `then(done)` with the finished future itself on the UI thread, cancelled or
// not: at once when it has already finished and this is the UI thread, else from the
// event loop. Nothing runs once `receiver` is gone. `then` must not throw.
//
// Waits through a QFutureWatcher, not a continuation: in Qt 6.4 a .then() that
// attaches to a future at the moment another thread finishes it can run its
// continuation twice (it runs it at once, then stores it, and the finishing thread
// runs the stored one again), which crashes on the moved-from promise. The watcher's
// attach and the future's finish share one lock. So every wait on a future that
// another thread may finish goes through here or whenFinished.
template <typename T, typename F>
void onceFinished(QFuture<T> future, QObject* receiver, F then)
{
    QPointer<QObject> guard(receiver);
    if (!QCoreApplication::instance() || !receiver)
        return;  // the process is ending: nobody is left to continue
    futures_detail::onUiThread([future = std::move(future), guard, then = std::move(then)]() mutable {
        if (future.isFinished()) {
            // As a continuation on a finished future would: the steps of a flow whose
            // futures are all there run in one go.
            if (guard)
                then(std::move(future));
            return;
        }
        auto* watcher = new futures_detail::WaitWatcher<T>;
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, guard, then = std::move(then)]() mutable {
            futures_detail::deleteWatcherSoon(watcher);
            if (guard)
                then(watcher->future());
        });
        watcher->setFuture(future);
    });
}

// Runs `then(outcome)` on the UI thread once `future` has finished, whether it
// succeeded or failed, as onceFinished does; nothing runs when the future was
// cancelled without an error.
template <typename T, typename F>
void whenFinished(QFuture<T> future, QObject* receiver, F then)
{
    onceFinished(std::move(future), receiver, [then = std::move(then)](QFuture<T> done) mutable {
        if (std::optional<Outcome<T>> outcome = finishedOutcome(std::move(done)))
            then(std::move(*outcome));
    });
}

// A promise shared by the steps of one asynchronous operation. Its future is
// cancelled when the last copy goes before it was settled.
template <typename T>
class Completer {
public:
    Completer() : m_promise(std::make_shared<QPromise<T>>()) { m_promise->start(); }
    QFuture<T> future() const { return m_promise->future(); }

    template <typename U = T, typename = std::enable_if_t<!std::is_void_v<U>>>
    void succeed(U value) const
    {
        m_promise->addResult(std::move(value));
        m_promise->finish();
    }
    template <typename U = T, typename = std::enable_if_t<std::is_void_v<U>>>
    void succeed() const
    {
        m_promise->finish();
    }
    void fail(std::exception_ptr error) const
    {
        m_promise->setException(error);
        m_promise->finish();
    }
    void fail(const QString& text) const { fail(std::make_exception_ptr(Error(text))); }
    // Settles with `outcome`.
    void settle(Outcome<T> outcome) const
    {
        if (!outcome.ok())
            fail(outcome.error);
        else if constexpr (std::is_void_v<T>)
            succeed();
        else
            succeed(std::move(*outcome.value));
    }

private:
    std::shared_ptr<QPromise<T>> m_promise;
};

// A future that has failed with `error`.
template <typename T = void>
QFuture<T> failedFuture(std::exception_ptr error)
{
    Completer<T> completer;
    completer.fail(std::move(error));
    return completer.future();
}
template <typename T = void, typename E, typename = std::enable_if_t<std::is_base_of_v<std::exception, E>>>
QFuture<T> failedFuture(E error)
{
    return failedFuture<T>(std::make_exception_ptr(std::move(error)));
}

// A future that has succeeded.
inline QFuture<void> doneFuture()
{
    return QtFuture::makeReadyFuture();
}

// `work(value)` run on a pooled thread once `future` has succeeded, with the value
// read in place; the returned future has its result, or the failure of either. In
// place of .then(QtFuture::Launch::Async, ...), which can race the thread that
// finishes `future` (see onceFinished).
template <typename T, typename F>
auto thenOnPool(QFuture<T> future, F work)
{
    using R = std::invoke_result_t<F&, const T&>;
    Completer<R> result;
    onceFinished(std::move(future), QCoreApplication::instance(), [result, work = std::move(work)](QFuture<T> done) mutable {
        QThreadPool::globalInstance()->start([result, work = std::move(work), done]() mutable {
            try {
                done.waitForFinished();  // rethrows its failure
                if (done.isCanceled())
                    return;  // nothing to work on: the result is cancelled too
                if constexpr (std::is_void_v<R>) {
                    work(*done.constBegin());
                    result.succeed();
                } else
                    result.succeed(work(*done.constBegin()));
            } catch (...) {
                result.fail(std::current_exception());
            }
        });
    });
    return result.future();
}

// `future` with a failure of type E replaced by the error `replace(error)` gives (a null
// one keeps the failure), continued on the UI thread; in place of .onFailed(), which
// can race the thread that finishes `future` (see onceFinished).
template <typename E, typename T, typename F>
QFuture<T> withFailureReplaced(QFuture<T> future, F replace)
{
    Completer<T> replaced;
    whenFinished(std::move(future), QCoreApplication::instance(), [replaced, replace = std::move(replace)](Outcome<T> outcome) mutable {
        if (!outcome.ok()) {
            try {
                std::rethrow_exception(outcome.error);
            } catch (const E& error) {
                if (std::exception_ptr other = replace(error))
                    outcome.error = other;
            } catch (...) {
            }
        }
        replaced.settle(std::move(outcome));
    });
    return replaced.future();
}

}  // namespace kaliro
