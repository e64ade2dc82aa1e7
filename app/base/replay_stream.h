#pragma once

#include "app/base/queued_delivery.h"

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kaliro {

// A handle that keeps a stream subscription alive; destroying or cancelling it
// stops delivery, also of values already queued.
class StreamSubscription {
public:
    StreamSubscription() = default;
    explicit StreamSubscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    StreamSubscription(StreamSubscription&& other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    StreamSubscription& operator=(StreamSubscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    StreamSubscription(const StreamSubscription&) = delete;
    StreamSubscription& operator=(const StreamSubscription&) = delete;
    ~StreamSubscription() { cancel(); }

    void cancel()
    {
        if (auto c = std::exchange(m_cancel, {}))
            c();
    }
    bool active() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

// A long-lived value: the current value plus subscribers. A new subscriber first
// receives the latest value (if any), then every later one, in publishing order.
// Values are delivered queued on the thread of the subscriber's context object, so
// publishing from any thread is safe and a callback never runs inside publish(). A
// context may be destroyed once its subscription is cancelled (a subscription that is
// a member of its context, or declared after it, is cancelled first).
template <typename T>
class ReplayStream {
public:
    ReplayStream() : m_state(std::make_shared<State>()) {}
    explicit ReplayStream(T initial) : ReplayStream() { m_state->latest = std::move(initial); }

    void publish(T value)
    {
        std::vector<std::shared_ptr<Subscriber>> subscribers;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->latest = value;
            subscribers = m_state->subscribers;
        }
        for (const auto& s : subscribers)
            deliver(s, value);
    }

    std::optional<T> latest() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->latest;
    }

    [[nodiscard]] StreamSubscription subscribe(QObject* context, std::function<void(const T&)> onValue) const
    {
        auto subscriber = std::make_shared<Subscriber>(context, std::move(onValue));
        std::optional<T> replay;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->subscribers.push_back(subscriber);
            replay = m_state->latest;
        }
        if (replay)
            deliver(subscriber, *replay);
        std::weak_ptr<State> weakState = m_state;
        return StreamSubscription([weakState, subscriber] {
            subscriber->delivery.cancel();
            if (auto state = weakState.lock()) {
                std::lock_guard lock(state->mutex);
                std::erase(state->subscribers, subscriber);
            }
        });
    }

    std::size_t subscriberCount() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->subscribers.size();
    }

private:
    struct Subscriber {
        Subscriber(QObject* context, std::function<void(const T&)> onValue) : delivery(context), onValue(std::move(onValue)) {}
        QueuedDelivery delivery;
        std::function<void(const T&)> onValue;
    };
    struct State {
        mutable std::mutex mutex;
        std::optional<T> latest;
        std::vector<std::shared_ptr<Subscriber>> subscribers;
    };

    static void deliver(const std::shared_ptr<Subscriber>& subscriber, const T& value)
    {
        subscriber->delivery.post([subscriber, value] {
            if (subscriber->delivery.active())
                subscriber->onValue(value);
        });
    }

    std::shared_ptr<State> m_state;
};

}  // namespace kaliro
