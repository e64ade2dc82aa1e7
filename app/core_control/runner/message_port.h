#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace kaliro::core_control {

template <typename Message>
class MessagePort;

namespace detail {
template <typename Message>
struct PortState {
    std::mutex mutex;
    bool closed = false;        // guarded by mutex; also read on the receiving thread
    QObject* context = nullptr; // lives on the receiving thread until close()
    std::function<void(Message)> handler;

    bool isClosed()
    {
        std::lock_guard lock(mutex);
        return closed;
    }
};
}  // namespace detail

// Where messages for one port are sent: a plain value that may be copied to, and
// used from, any thread. Sending to a closed port drops the message.
template <typename Message>
class PortAddress {
public:
    PortAddress() = default;

    // Queues `message` to the port's thread; false when the port is closed.
    bool send(Message message) const
    {
        if (!m_state)
            return false;
        std::lock_guard lock(m_state->mutex);
        // Under the lock, so close() cannot delete the context in between.
        if (m_state->closed)
            return false;
        QMetaObject::invokeMethod(
            m_state->context,
            [state = m_state, message = std::move(message)]() mutable {
                if (!state->isClosed())
                    state->handler(std::move(message));
            },
            Qt::QueuedConnection);
        return true;
    }

    bool valid() const { return static_cast<bool>(m_state); }
    bool operator==(const PortAddress& other) const { return m_state == other.m_state; }

private:
    friend class MessagePort<Message>;
    explicit PortAddress(std::shared_ptr<detail::PortState<Message>> state) : m_state(std::move(state)) {}
    std::shared_ptr<detail::PortState<Message>> m_state;
};

// The receiving end of a message queue between threads: made on the thread that
// receives, it calls `handler` there, one message at a time, in sending order.
// Closing it (or destroying it) drops every message not yet handled.
template <typename Message>
class MessagePort {
public:
    explicit MessagePort(std::function<void(Message)> handler) : m_state(std::make_shared<detail::PortState<Message>>())
    {
        m_state->context = new QObject;
        m_state->handler = std::move(handler);
    }
    ~MessagePort() { close(); }
    MessagePort(const MessagePort&) = delete;
    MessagePort& operator=(const MessagePort&) = delete;

    PortAddress<Message> address() const { return PortAddress<Message>(m_state); }

    // Must run on the receiving thread. The handler may close its own port.
    void close()
    {
        QObject* context = nullptr;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->closed)
                return;
            m_state->closed = true;
            context = std::exchange(m_state->context, nullptr);
        }
        // Later, not now: close() may run inside a message delivered to this context.
        context->deleteLater();
    }

    bool closed() const { return m_state->isClosed(); }

private:
    std::shared_ptr<detail::PortState<Message>> m_state;
};

}  // namespace kaliro::core_control
