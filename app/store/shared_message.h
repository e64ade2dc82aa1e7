#pragma once

#include <QByteArrayView>

#include "app/store/scratch_arena.h"

#include <google/protobuf/message_lite.h>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace kaliro::store {

// The one message that the copies of a SharedMessage share: either built in memory,
// or the bytes a read found, parsed when it is first used. Ten thousand nodes read for
// the list are mostly never looked into beyond the few rows on screen; their bytes
// cost a fifth of the parsed messages' memory and no parse.
class HeldMessage {
public:
    // `stored` must outlive this (both belong to the read's StoredMessages).
    explicit HeldMessage(QByteArrayView stored) : m_stored(stored), m_fromStore(true) {}
    ~HeldMessage()
    {
        if (m_fromStore)
            delete m_parsed.load(std::memory_order_acquire);
    }
    HeldMessage(const HeldMessage&) = delete;
    HeldMessage& operator=(const HeldMessage&) = delete;

    // Whether this holds the bytes a read found (then stored() is what the file holds).
    bool fromStore() const { return m_fromStore; }
    QByteArrayView stored() const { return m_stored; }

    // The message, of the type of `prototype`. Any thread may ask first: each parses
    // the same bytes, the first to finish publishes its message, the others drop theirs.
    // The read checked the bytes, so they parse.
    const google::protobuf::MessageLite& message(const google::protobuf::MessageLite& prototype) const;
    // The message as message() gives it once parsed; until then a parse of the bytes
    // into `scratch` that this does not keep, valid until scratch's next use.
    const google::protobuf::MessageLite& peek(const google::protobuf::MessageLite& prototype, ScratchArena& scratch) const;
    // The built message itself, to change in place while no one else holds it.
    google::protobuf::MessageLite& built() { return *m_parsed.load(std::memory_order_relaxed); }

protected:
    // A message built in memory, owned by the derived holder.
    explicit HeldMessage(google::protobuf::MessageLite* built) : m_parsed(built) {}

private:
    QByteArrayView m_stored;
    bool m_fromStore = false;
    mutable std::atomic<google::protobuf::MessageLite*> m_parsed{nullptr};
};

// A message built in memory, in the same allocation as its holder.
template <typename M>
class BuiltMessage final : public HeldMessage {
public:
    explicit BuiltMessage(M message) : HeldMessage(&m_message), m_message(std::move(message)) {}

private:
    M m_message;
};

// A message held as a value that copies cheaply: copies share one immutable message,
// and changing it through edit() gives the changed holder a message of its own
// first, so no other holder sees the change. The node list and the store's reads pass
// thousands of rows around; a deep copy of every node's configuration per copy of a
// row is what this avoids. A default (or moved-from) holder holds the empty message.
//
// A holder from a read keeps the stored bytes and parses them at the first get() (on
// whichever thread): reading may share a row across threads, as before.
template <typename M>
class SharedMessage {
public:
    SharedMessage() = default;
    SharedMessage(M message) : m_held(std::make_shared<BuiltMessage<M>>(std::move(message))) {}
    // Takes `held` as it is, shared with whatever else owns it (a read's StoredMessages).
    explicit SharedMessage(std::shared_ptr<HeldMessage> held) : m_held(std::move(held)) {}

    const M& get() const
    {
        return m_held ? static_cast<const M&>(m_held->message(M::default_instance())) : M::default_instance();
    }
    const M& operator*() const { return get(); }
    const M* operator->() const { return &get(); }
    operator const M&() const { return get(); }
    // The message without keeping a parse of it, valid until scratch's next use: for a
    // value worked out once from each of thousands of rows (a sort key), most of which
    // are never looked into again.
    const M& peek(ScratchArena& scratch) const
    {
        return m_held ? static_cast<const M&>(m_held->peek(M::default_instance(), scratch)) : M::default_instance();
    }

    // The message to change in place. A holder that is the only owner of a message
    // built in memory changes it in place; otherwise it changes a copy of its own
    // (stored bytes are never changed: the other rows of their read point into them).
    M& edit()
    {
        if (!m_held || m_held->fromStore() || m_held.use_count() > 1)
            m_held = std::make_shared<BuiltMessage<M>>(get());
        return static_cast<M&>(m_held->built());
    }

    // The bytes a read found, while this holds them unchanged: what to store again
    // instead of a new serialization of the same message.
    std::optional<QByteArrayView> storedBytes() const
    {
        if (m_held && m_held->fromStore())
            return m_held->stored();
        return std::nullopt;
    }

    // Whether both hold the very same message (then they are equal without comparing).
    bool sharesWith(const SharedMessage& other) const { return m_held == other.m_held; }

private:
    std::shared_ptr<HeldMessage> m_held;
};

}  // namespace kaliro::store
