#pragma once

#include <memory>
#include <utility>

namespace kaliro::store {

// A message held as a value that copies cheaply: copies share one immutable message,
// and changing it through edit() gives the changed holder a message of its own
// first, so no other holder sees the change. The node list and the store's reads pass
// thousands of rows around; a deep copy of every node's configuration per copy of a
// row is what this avoids. A default (or moved-from) holder holds the empty message.
template <typename M>
class SharedMessage {
public:
    SharedMessage() = default;
    SharedMessage(M message) : m_message(std::make_shared<M>(std::move(message))) {}
    // Takes `message` as it is, shared with whatever else owns it (a read's arena).
    explicit SharedMessage(std::shared_ptr<M> message) : m_message(std::move(message)) {}

    const M& get() const { return m_message ? *m_message : M::default_instance(); }
    const M& operator*() const { return get(); }
    const M* operator->() const { return &get(); }
    operator const M&() const { return get(); }

    // The message to change in place. A holder that is the message's only owner
    // changes it in place; otherwise it changes a copy of its own.
    M& edit()
    {
        if (!m_message || m_message.use_count() > 1)
            m_message = std::make_shared<M>(get());
        return *m_message;
    }

    // Whether both hold the very same message (then they are equal without comparing).
    bool sharesWith(const SharedMessage& other) const { return m_message == other.m_message; }

private:
    std::shared_ptr<M> m_message;
};

}  // namespace kaliro::store
