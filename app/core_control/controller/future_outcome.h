#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kaliro::core_control {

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

// The text of an error as the user sees it.
inline QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Runs `then(outcome)` on the UI thread once `future` has finished, whether it
// succeeded or failed; nothing runs once `receiver` is gone. The continuation's
// context is the application object, which outlives every receiver (a continuation
// whose context dies first would abort). `then` must not throw.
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

// A promise shared by the steps of one asynchronous operation.
template <typename T>
class Completer {
public:
    Completer() : m_promise(std::make_shared<QPromise<T>>()) { m_promise->start(); }
    QFuture<T> future() const { return m_promise->future(); }

    template <typename U = T>
    void succeed(U value) const
    {
        m_promise->addResult(std::move(value));
        m_promise->finish();
    }
    void succeed() const { m_promise->finish(); }
    void fail(std::exception_ptr error) const
    {
        m_promise->setException(error);
        m_promise->finish();
    }
    void fail(const QString& text) const { fail(std::make_exception_ptr(std::runtime_error(text.toStdString()))); }

private:
    std::shared_ptr<QPromise<T>> m_promise;
};

template <typename T>
QFuture<T> failedFuture(std::exception_ptr error)
{
    Completer<T> completer;
    completer.fail(error);
    return completer.future();
}

inline QFuture<void> doneFuture()
{
    Completer<void> completer;
    completer.succeed();
    return completer.future();
}

}  // namespace kaliro::core_control
