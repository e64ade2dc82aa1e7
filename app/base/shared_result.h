#pragma once

#include <QFuture>
#include <QPromise>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace kaliro {

// One result that several callers wait for. A QFuture keeps only one continuation
// (a second .then() on an unfinished future replaces the first, and that caller
// never continues), so each caller gets a future of its own here. Thread-safe.
template <typename T>
class SharedResult {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

public:
    QFuture<T> future()
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        std::unique_lock lock(m_mutex);
        if (!m_settled) {
            m_waiters.push_back(std::move(promise));
            return future;
        }
        const auto value = m_value;
        const auto error = m_error;
        lock.unlock();
        settle(*promise, value, error);
        return future;
    }

    template <typename U = T, typename = std::enable_if_t<!std::is_void_v<U>>>
    void succeed(U value)
    {
        finish(Stored(std::move(value)), nullptr);
    }
    template <typename U = T, typename = std::enable_if_t<std::is_void_v<U>>>
    void succeed()
    {
        finish(Stored{}, nullptr);
    }
    void fail(std::exception_ptr error) { finish(std::nullopt, std::move(error)); }

    bool isSettled() const
    {
        std::lock_guard lock(m_mutex);
        return m_settled;
    }

private:
    // Only the first outcome counts.
    void finish(std::optional<Stored> value, std::exception_ptr error)
    {
        std::vector<std::shared_ptr<QPromise<T>>> waiters;
        {
            std::lock_guard lock(m_mutex);
            if (m_settled)
                return;
            m_settled = true;
            m_value = value;
            m_error = error;
            waiters.swap(m_waiters);
        }
        for (const auto& waiter : waiters)
            settle(*waiter, value, error);
    }

    static void settle(QPromise<T>& promise, const std::optional<Stored>& value, const std::exception_ptr& error)
    {
        if (error)
            promise.setException(error);
        else if constexpr (!std::is_void_v<T>)
            promise.addResult(*value);
        promise.finish();
    }

    mutable std::mutex m_mutex;
    bool m_settled = false;
    std::optional<Stored> m_value;
    std::exception_ptr m_error;
    std::vector<std::shared_ptr<QPromise<T>>> m_waiters;
};

}  // namespace kaliro
