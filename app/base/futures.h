#pragma once

#include "app/base/error.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QString>

#include <exception>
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

// Runs `then(outcome)` on the UI thread once `future` has finished, whether it
// succeeded or failed; nothing runs once `receiver` is gone, nor when the future was
// cancelled. The continuation's context is the application object, which outlives
// every receiver (in Qt 6.4 a continuation whose context dies first aborts).
// `then` must not throw.
template <typename T, typename F>
void whenFinished(QFuture<T> future, QObject* receiver, F then)
{
    QPointer<QObject> guard(receiver);
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || !receiver)
        return;  // the process is ending: nobody is left to continue
    future.then(application, [guard, then = std::move(then)](QFuture<T> done) mutable {
        if (!guard)
            return;
        Outcome<T> outcome;
        try {
            if constexpr (std::is_void_v<T>)
                done.waitForFinished();
            else
                outcome.value = done.result();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        then(std::move(outcome));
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

}  // namespace kaliro
